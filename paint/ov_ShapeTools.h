// Rubber-band shapes: line, three-click curve, rectangle, rounded rectangle and ellipse.
#pragma once

#include <array>

#include "paint/ov_PaintClass.h"

class TZmLine : public TZmPaint {
 public:
  using TZmPaint::TZmPaint;

  void OnMouseMove(TShiftState shift, int x, int y) override;
  void OnMouseDown(TShiftState shift, int x, int y) override;
  void OnMouseUp(TShiftState shift, int x, int y) override;
  void SetValue(TColor color, int p2, int p3, int p4, int p5, int p6) override;
};

// Stage 0 drags the straight line, stage 1 both control points, stage 2 the second one.
class TZmCurve : public TZmPaint {
 public:
  using TZmPaint::TZmPaint;

  void OnMouseMove(TShiftState shift, int x, int y) override;
  void OnMouseDown(TShiftState shift, int x, int y) override;
  void OnMouseUp(TShiftState shift, int x, int y) override;
  void SetValue(TColor color, int p2, int p3, int p4, int p5, int p6) override;

  // Start, first control point, second control point, end.
  std::array<TPoint, 4> Points{};
  BYTE Stage = 0;
};

class TZmRectangle : public TZmPaint {
 public:
  using TZmPaint::TZmPaint;

  void OnMouseMove(TShiftState shift, int x, int y) override;
  void OnMouseDown(TShiftState shift, int x, int y) override;
  void OnMouseUp(TShiftState shift, int x, int y) override;
  void SetValue(TColor color, int p2, int p3, int p4, int p5, int p6) override;

  BYTE Filled = 0;

 protected:
  // Clears what the redraw covers (returned in `area`), sets pen and brush and returns the
  // figure's box for this move.
  TRect PrepareFigure(TShiftState shift, int x, int y, TRect& area);
};

class TZmRoundRect : public TZmRectangle {
 public:
  using TZmRectangle::TZmRectangle;

  void OnMouseMove(TShiftState shift, int x, int y) override;
  void OnMouseUp(TShiftState shift, int x, int y) override;
  void SetValue(TColor color, int p2, int p3, int p4, int p5, int p6) override;

  BYTE CornerWidth = 0;
  BYTE CornerHeight = 0;
};

class TZmEllipse : public TZmRectangle {
 public:
  using TZmRectangle::TZmRectangle;

  void OnMouseMove(TShiftState shift, int x, int y) override;
  void OnMouseUp(TShiftState shift, int x, int y) override;
};
