// Freehand tools (pencil, brush, eraser), the dropper, the fill and the spray.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "paint/ov_PaintClass.h"

// Places in a stroke's point list; positions past the last place are ignored until the release.
constexpr int kStrokePoints = 65535;

class TZmPencil : public TZmPaint {
 public:
  using TZmPaint::TZmPaint;

  void OnMouseMove(TShiftState shift, int x, int y) override;
  void OnMouseDown(TShiftState shift, int x, int y) override;
  void OnMouseUp(TShiftState shift, int x, int y) override;
  void SetValue(TColor color, int p2, int p3, int p4, int p5, int p6) override;

  std::array<TPoint, kStrokePoints> Points{};
  int LastIndex = 0;

 protected:
  // Appends a position; false when the list is full and the position was dropped.
  bool AddPoint(int x, int y);
  // Strokes every segment of the point list as its own figure with the work canvas's pen.
  void StrokePoints();
};

class TZmBrush : public TZmPencil {
 public:
  using TZmPencil::TZmPencil;

  void OnMouseMove(TShiftState shift, int x, int y) override;
  void OnMouseUp(TShiftState shift, int x, int y) override;
  void SetValue(TColor color, int p2, int p3, int p4, int p5, int p6) override;

  BYTE SoftRings = 0;
};

class TZmEraser : public TZmPencil {
 public:
  using TZmPencil::TZmPencil;

  void SetValue(TColor color, int p2, int p3, int p4, int p5, int p6) override;
};

// The main window reads the colour itself; the tool only keeps the tool slot filled.
class TZmDropper : public TZmPaint {
 public:
  using TZmPaint::TZmPaint;

  void OnMouseMove(TShiftState, int, int) override {}
  void OnMouseDown(TShiftState, int, int) override {}
  void OnMouseUp(TShiftState, int, int) override {}
  void SetValue(TColor, int, int, int, int, int) override {}
};

class TZmFill : public TZmPaint {
 public:
  using TZmPaint::TZmPaint;

  void OnMouseMove(TShiftState shift, int x, int y) override;
  void OnMouseDown(TShiftState shift, int x, int y) override;
  void OnMouseUp(TShiftState shift, int x, int y) override;
  void SetValue(TColor color, int p2, int p3, int p4, int p5, int p6) override;

 private:
  bool pressed_ = false;  // a release without a press has no snapshot to fill
};

// What the spray needs from the program between bursts. The program installs one whose
// ProcessMessages handles the waiting window events; the spray's own mouse handlers are then
// called from inside it.
class SprayHost {
 public:
  virtual ~SprayHost() = default;
  // Milliseconds of a steady clock; a series is also seeded from it.
  virtual std::int64_t Now();
  virtual void Pause(int ms);
  virtual void ProcessMessages() = 0;
};

// The host stays owned by the caller and must outlive every running spray. Null removes it;
// without a host a press sprays one burst and returns, as nothing could deliver the release.
void InstallSprayHost(SprayHost* host);

constexpr int kSprayInterval = 110;  // ms from one burst to the next

class TZmSpray : public TZmPaint {
 public:
  using TZmPaint::TZmPaint;
  ~TZmSpray() override;

  void OnMouseMove(TShiftState shift, int x, int y) override;
  void OnMouseDown(TShiftState shift, int x, int y) override;
  void OnMouseUp(TShiftState shift, int x, int y) override;
  void SetValue(TColor color, int p2, int p3, int p4, int p5, int p6) override;

  // True while the burst loop is on the call stack: the owner must not free the tool then.
  bool Busy() const override { return running_; }

  bool Stop = false;

 private:
  void RunLoop(int x, int y);
  void StartSeries(int x, int y, std::int64_t seed);
  void Burst();

  int centreX_ = 0;
  int centreY_ = 0;
  bool pressed_ = false;  // between a press and its release
  bool running_ = false;
  bool restart_ = false;
  int restartX_ = 0;
  int restartY_ = 0;
  // Outlives the tool, so a loop whose tool was freed under it anyway can notice and return.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A random dot within distance R of (CX, CY), on a circle of whole radius 1..R.
void SprayPoint(int CX, int CY, int R, TPoint& P);
// Seeds the generator behind SprayPoint.
void SprayRandomize(std::uint32_t seed);
