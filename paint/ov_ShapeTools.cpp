/*
 * Each shape tool fixes its start on mouse-down and calls BeginDrawState, then on every move
 * redraws the whole figure on WorkBmp inside the area that BeginFigure returns for the figure's
 * box, and closes with EndDrawArea. Mouse-up draws once more at the release point and calls
 * Commit. The curve tool instead keeps four points chosen by its Stage and runs its mouse-up, with
 * its commit, on every move. Rectangle, rounded rectangle and ellipse share PrepareFigure for
 * their box, pen and brush.
 */
#include "paint/ov_ShapeTools.h"

#include "paint/ov_BmpEffects.h"

namespace {

// Strokes in the transparent colour must replace pixels exactly, never half-mixed.
void TakeColor(TZmPaint& tool, TColor color) {
  tool.Color = color;
  if (color == TransColor) tool.Opacity = 100;
}

void SetStrokePen(TZmPaint& tool) {
  TPen& pen = tool.WorkBmp->Canvas().Pen();
  pen.SetColor(tool.Color);
  pen.SetWidth(tool.StrokeWidth);
}

}  // namespace

// ---- line ---------------------------------------------------------------------------------

void TZmLine::SetValue(TColor color, int, int, int p4, int, int) {
  TakeColor(*this, color);
  // Only the colour and p4, the stroke width, matter to the line tool.
  StrokeWidth = p4;
}

void TZmLine::OnMouseDown(TShiftState, int x, int y) {
  BeginCall();
  StartX = CurX = x;
  StartY = CurY = y;
  BeginDrawState();
}

void TZmLine::OnMouseMove(TShiftState, int x, int y) {
  BeginCall();
  const TRect area =
      BeginFigure(SegmentBox(Point(StartX, StartY), Point(x, y), PenReach(StrokeWidth)));
  SetStrokePen(*this);
  TCanvas& work = WorkBmp->Canvas();
  // There and back, so that both end pixels are set.
  work.MoveTo(StartX, StartY);
  work.LineTo(x, y);
  work.LineTo(StartX, StartY);
  EndDrawArea(area);
}

void TZmLine::OnMouseUp(TShiftState shift, int x, int y) {
  BeginCall();
  // Draws at the release point first, so the committed image holds the line where the button came
  // up.
  OnMouseMove(shift, x, y);
  Commit();
}

// ---- curve --------------------------------------------------------------------------------

void TZmCurve::SetValue(TColor color, int, int, int p4, int p5, int) {
  TakeColor(*this, color);
  StrokeWidth = p4;
  // Only the low byte is kept; a stage above 2 leaves down and move doing nothing, while mouse-up
  // still draws the Bezier.
  Stage = BYTE(p5);
}

void TZmCurve::OnMouseDown(TShiftState, int x, int y) {
  BeginCall();
  switch (Stage) {
    case 0:
      // The end point, Points[3], is set by the moves that follow in this stage.
      Points[0] = Point(x, y);
      BeginDrawState();
      break;
    case 1:
      Points[1] = Point(x, y);
      ResyncView();
      break;
    case 2:
      Points[2] = Point(x, y);
      ResyncView();
      break;
    default:
      break;
  }
}

void TZmCurve::OnMouseMove(TShiftState shift, int x, int y) {
  BeginCall();
  switch (Stage) {
    case 0:
      Points[3] = Point(x, y);
      break;
    case 1:
      Points[1] = Point(x, y);
      // Both control points sit at the pointer, so the curve bends toward one place until stage 2
      // moves the second one apart.
      Points[2] = Point(x, y);
      break;
    case 2:
      Points[2] = Point(x, y);
      break;
    default:
      break;
  }
  // Every move commits as well, so the image follows each step of the drag.
  OnMouseUp(shift, x, y);
}

// Every stage redraws against the first stage's snapshot, so the last drawing replaces the one
// before it, and commits: the image always holds the curve as it stands.
void TZmCurve::OnMouseUp(TShiftState, int, int) {
  BeginCall();
  // A curve stays inside the box of its four points; one more pixel for its rounding.
  const int reach = PenReach(StrokeWidth) + 1;
  TRect box = SegmentBox(Points[0], Points[3], reach);
  // Stage 0 draws only the straight segment, so only its ends bound it; later stages add the
  // control points' box.
  if (Stage != 0) box = AreaUnion(box, SegmentBox(Points[1], Points[2], reach));
  const TRect area = BeginFigure(box);
  SetStrokePen(*this);
  TCanvas& work = WorkBmp->Canvas();
  if (Stage == 0) {
    work.MoveTo(Points[0].X, Points[0].Y);
    work.LineTo(Points[3].X, Points[3].Y);
  } else {
    // Four points give one cubic segment from Points[0] to Points[3].
    work.PolyBezier(Points.data(), int(Points.size()));
  }
  EndDrawArea(area);
  Commit();
}

// ---- rectangle, rounded rectangle, ellipse ------------------------------------------------

void TZmRectangle::SetValue(TColor color, int, int, int p4, int p5, int) {
  TakeColor(*this, color);
  StrokeWidth = p4;
  Filled = BYTE(p5);
}

void TZmRectangle::OnMouseDown(TShiftState, int x, int y) {
  BeginCall();
  StartX = CurX = x;
  StartY = CurY = y;
  BeginDrawState();
}

TRect TZmRectangle::PrepareFigure(TShiftState shift, int x, int y, TRect& area) {
  // x and y reach the box only through CheckShiftState, as the box is built from CurX and CurY.
  CheckShiftState(shift, x, y);
  // With Alt the start is the centre: start (10,10) and pointer (15,20) give the box (5,0) to
  // (15,20).
  const TRect box = (shift & ssAlt) ? Rect(2 * StartX - CurX, 2 * StartY - CurY, CurX, CurY)
                                    : Rect(StartX, StartY, CurX, CurY);
  area = BeginFigure(
      SegmentBox(Point(box.Left, box.Top), Point(box.Right, box.Bottom), PenReach(StrokeWidth)));
  // An outline's inside stays white, the mark of an untouched pixel, so it shows the snapshot.
  if (Filled != 0) WorkBmp->Canvas().Brush().SetColor(Color);
  SetStrokePen(*this);
  return box;
}

void TZmRectangle::OnMouseMove(TShiftState shift, int x, int y) {
  BeginCall();
  TRect area;
  const TRect box = PrepareFigure(shift, x, y, area);
  WorkBmp->Canvas().Rectangle(box.Left, box.Top, box.Right, box.Bottom);
  EndDrawArea(area);
}

void TZmRectangle::OnMouseUp(TShiftState shift, int x, int y) {
  BeginCall();
  OnMouseMove(shift, x, y);
  Commit();
}

void TZmRoundRect::SetValue(TColor color, int p2, int p3, int p4, int p5, int p6) {
  // Colour, stroke width from p4 and the fill flag from p5 are read as for the rectangle.
  TZmRectangle::SetValue(color, p2, p3, p4, p5, p6);
  // The corner is half of p3 on both axes, cut to a byte: p3 = 30 gives 15, while p3 = 600 gives
  // 300, which wraps to 44.
  CornerWidth = CornerHeight = BYTE(p3 / 2);
}

void TZmRoundRect::OnMouseMove(TShiftState shift, int x, int y) {
  BeginCall();
  TRect area;
  const TRect box = PrepareFigure(shift, x, y, area);
  WorkBmp->Canvas().RoundRect(box.Left, box.Top, box.Right, box.Bottom, CornerWidth, CornerHeight);
  EndDrawArea(area);
}

void TZmRoundRect::OnMouseUp(TShiftState shift, int x, int y) {
  BeginCall();
  OnMouseMove(shift, x, y);
  Commit();
}

void TZmEllipse::OnMouseMove(TShiftState shift, int x, int y) {
  BeginCall();
  TRect area;
  const TRect box = PrepareFigure(shift, x, y, area);
  // The ellipse is drawn inside the same box the rectangle would take, with the same pen and fill.
  WorkBmp->Canvas().Ellipse(box.Left, box.Top, box.Right, box.Bottom);
  EndDrawArea(area);
}

void TZmEllipse::OnMouseUp(TShiftState shift, int x, int y) {
  BeginCall();
  OnMouseMove(shift, x, y);
  Commit();
}
