// Rectangle and lasso selection, Move/Scale of the floating selection, the selection's
// hit test and the keyed paste of one bitmap over another.
#pragma once

#include <cstdint>
#include <memory>

#include "paint/ov_PaintClass.h"

// Handle codes of HitTestSelection and TZmMoveScale::HitCode.
enum : int {
  kHitInside = 0,
  kHitTop = 1,
  kHitLeft = 2,
  kHitRight = 3,
  kHitBottom = 4,
  kHitTopLeft = 5,
  kHitBottomLeft = 6,
  kHitTopRight = 7,
  kHitBottomRight = 8,
  kHitOutside = 9,
};

// The handle code of (X, Y) against R, with a tolerance of 5 units.
int HitTestSelection(const TRect& R, int X, int Y);

// Lays the top-left Width x Height pixels of Src over Dst; Src pixels of TransColor are keyed
// out. Both are 24-bit; the area is limited to what both bitmaps hold.
void PasteTransparent(TBitmap& Src, TBitmap& Dst, int Width, int Height, int Opacity);

// SetValue's P4 is the caller's selection bitmap. An integer cannot carry it here, so the three
// selection tools take it through an overload of SetValue; the integer form leaves it as it is.

class TZmMoveScale : public TZmPaint {
 public:
  using TZmPaint::TZmPaint;

  void OnMouseMove(TShiftState shift, int x, int y) override;
  void OnMouseDown(TShiftState shift, int x, int y) override;
  void OnMouseUp(TShiftState shift, int x, int y) override;
  void SetValue(TColor color, int p2, int p3, int p4, int p5, int p6) override;
  void SetValue(TColor color, int selLeft, int selTop, TBitmap* selBmp, int hitCode, int p6);

  TBitmap* SelBmp = nullptr;
  std::unique_ptr<TBitmap> OrigBmp;
  int SelLeft = 0;
  int SelTop = 0;
  int HitCode = kHitOutside;

 private:
  // Resizes the selection for a handle drag; false when the pointer rule refuses the move.
  bool Resize(int x, int y);
  void ComposeView();

  bool composed_ = false;  // ZoomBmp and the view hold this drag's picture
  TRect frame_;            // what the selection and its frame covered on the view last
};

class TZmSelectBas : public TZmPaint {
 public:
  using TZmPaint::TZmPaint;

  void OnMouseMove(TShiftState shift, int x, int y) override;
  void OnMouseDown(TShiftState shift, int x, int y) override;
  void OnMouseUp(TShiftState shift, int x, int y) override;
  void SetValue(TColor color, int p2, int p3, int p4, int p5, int p6) override;
  void SetValue(TColor color, int p2, int p3, TBitmap* selBmp, int p5, int p6);

  TBitmap* SelBmp = nullptr;

 private:
  bool pressed_ = false;  // a release without a press has no snapshot to select from
};

// Places in the lasso's vertex list; clicks past the last place are ignored.
constexpr int kLassoPoints = 65535;
// The SetValue marker that makes the next press start a new path.
constexpr int kLassoRestart = 129138;

class TZmSelectAdv : public TZmPaint {
 public:
  using TZmPaint::TZmPaint;

  void OnMouseMove(TShiftState shift, int x, int y) override;
  void OnMouseDown(TShiftState shift, int x, int y) override;
  void OnMouseUp(TShiftState shift, int x, int y) override;
  void SetValue(TColor color, int p2, int p3, int p4, int p5, int p6) override;
  void SetValue(TColor color, int p2, int p3, TBitmap* selBmp, int restartMarker, int p6);

  TBitmap* SelBmp = nullptr;
  TPointList<kLassoPoints> Points;
  std::uint32_t LastIndex = 0;
  int RestartMarker = 0;

 private:
  void Close();
  bool pressed_ = false;  // the current click was taken (its release may close the path)
};
