// Freehand tools (pencil, brush, eraser), the dropper, the fill and the spray.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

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

  TPointList<kStrokePoints> Points;
  int LastIndex = 0;

 protected:
  // Appends a position; false when the list is full and the position was dropped.
  bool AddPoint(int x, int y);

  // Sets the canvas's pen for ring `ring` of the stroke (0 the widest) and returns the colour
  // it paints. The pencil and the eraser have one ring.
  virtual TColor RingPen(TCanvas& canvas, int ring);
  // True when the stroke's pixels are those its segments paint one by one, taken together. A
  // dotted pen is not: it paints its gaps too, over the earlier segments.
  virtual bool SegmentsAddUp() const { return true; }
  // Adds what the newest segment paints with each of `rings` rings, reaching `reach`, to the
  // stroke's coverage.
  void CoverNewSegment(int rings, int reach);
  // What a move redraws when its drawing changed only `touched`: with the coverage at hand
  // that, else the whole image.
  TRect StrokeArea(const TRect& touched);
  // Paints, inside `area` of the work bitmap, the pixels whose last ring is `ring`, in that
  // ring's pen: from the coverage, or by stroking the whole point list once as one path (each
  // segment its own figure) when the coverage is missing or FullRedraw asks for it.
  void PaintRing(const TRect& area, int ring);

 private:
  bool HasCoverage() const;

  // The stroke painted once as a whole, pixel by pixel: 1 + the last (narrowest) ring whose
  // pen reaches the pixel from some segment, 0 where none does. Segments only add to it, so a
  // move composes its rectangle from it without looking at the earlier segments.
  std::vector<std::uint16_t> cover_;
  std::unique_ptr<TBitmap> mask_;  // where a new segment is drawn ring by ring to be read
  TRect extra_;  // what the last redraw painted beyond the segments (a dot, the end pixel)
};

class TZmBrush : public TZmPencil {
 public:
  using TZmPencil::TZmPencil;

  void OnMouseMove(TShiftState shift, int x, int y) override;
  void OnMouseUp(TShiftState shift, int x, int y) override;
  void SetValue(TColor color, int p2, int p3, int p4, int p5, int p6) override;

  BYTE SoftRings = 0;

 protected:
  TColor RingPen(TCanvas& canvas, int ring) override;
  bool SegmentsAddUp() const override;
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
  // `press`: the series starts a stroke rather than following another one.
  void RunLoop(int x, int y, bool press);
  void StartSeries(int x, int y, std::int64_t seed, bool press);
  void Burst();
  // What the current series can paint: every dot lies within its radius of the centre.
  TRect SeriesBox() const;

  int centreX_ = 0;
  int centreY_ = 0;
  bool pressed_ = false;  // between a press and its release
  bool running_ = false;
  bool restart_ = false;
  bool restartPress_ = false;  // the restart is a new press, not a move
  int restartX_ = 0;
  int restartY_ = 0;
  // Outlives the tool, so a loop whose tool was freed under it anyway can notice and return.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A random dot within distance R of (CX, CY), on a circle of whole radius 1..R.
void SprayPoint(int CX, int CY, int R, TPoint& P);
// Seeds the generator behind SprayPoint.
void SprayRandomize(std::uint32_t seed);
