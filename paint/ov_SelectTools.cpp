/*
 * Implements the three selection tools and the routines they share. The rectangle and lasso tools
 * take a snapshot at the press and draw a rubber band on the view in inverting mode. On release
 * they cut their area from the snapshot into the caller's selection bitmap, with pixels outside
 * the area marked transparent, and they report the area's top-left through ResultLeft and
 * ResultTop. The move/scale tool gets that bitmap, and a hit code from HitTestSelection, through
 * SetValue. It copies the bitmap at each press and, on every move, shifts or stretches it and
 * composes it over the snapshot in the zoomed view.
 */
#include "paint/ov_SelectTools.h"

#include <algorithm>
#include <cstdlib>

#include "paint/ov_BmpEffects.h"

namespace {

bool Is24(const TBitmap& bmp) { return PixelFormatBits(bmp.PixelFormat()) == 24; }

// Fills Dst with the pixels of Src whose top-left is (left, top); whatever lies outside Src
// comes out as TransColor, so nothing is read beyond it.
void CopyArea(TBitmap& dst, const TBitmap& src, int left, int top) {
  const int w = dst.Width();
  const int h = dst.Height();
  for (int y = 0; y < h; ++y) {
    BYTE* d = dst.ScanLine(y);
    // The offsets are widened to long long so that adding them to a far-off top or left cannot
    // overflow.
    const long long sy = (long long)top + y;
    const BYTE* s = (sy >= 0 && sy < src.Height()) ? src.ScanLine(int(sy)) : nullptr;
    for (int x = 0; x < w; ++x) {
      const long long sx = (long long)left + x;
      if (s && sx >= 0 && sx < src.Width()) {
        std::copy_n(s + 3 * sx, 3, d + 3 * x);
      } else {
        PutTrans(d + 3 * x);
      }
    }
  }
}

// Sizes the caller's selection bitmap as a 24-bit bitmap.
void SizeSelection(TBitmap& sel, int w, int h) {
  if (sel.PixelFormat() != pf24bit) sel.SetPixelFormat(pf24bit);
  sel.SetSize(w, h);
}

// The view and the snapshot of the image (which holds no floating selection).
void SnapImage(TZmPaint& tool) {
  // Unlike TakeSnapshot, this leaves WorkBmp at its old size.
  tool.ZoomBmp->SetSize(tool.Width * tool.Zoom, tool.Height * tool.Zoom);
  tool.SnapBmp->SetSize(tool.Width, tool.Height);
  BitBlt(tool.SnapBmp->Canvas().Handle(), 0, 0, tool.Width, tool.Height, tool.ImageCanvas->Handle(),
         0, 0, SRCCOPY);
}

// The box of what a 1-pixel outline or line between two view points covers.
TRect SpanOf(int x1, int y1, int x2, int y2) {
  return Rect(IntMin(x1, x2) - 1, IntMin(y1, y2) - 1, IntMax(x1, x2) + 1, IntMax(y1, y2) + 1);
}

void StretchSnapshot(TZmPaint& tool) {
  // Copying the image-sized snapshot into the zoomed rectangle enlarges it Zoom times, which
  // restores a view free of any band or selection.
  tool.ZoomBmp->Canvas().CopyRect(Rect(0, 0, tool.Width * tool.Zoom, tool.Height * tool.Zoom),
                                  tool.SnapBmp->Canvas(), Rect(0, 0, tool.Width, tool.Height));
}

}  // namespace

// ---- shared routines ----------------------------------------------------------------------

int HitTestSelection(const TRect& R, int X, int Y) {
  const long long L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
  const auto near = [](long long a, long long b) { return std::llabs(a - b) < 5; };
  // The middles are halfway without rounding, as in a floating-point division.
  const auto nearMid = [](long long offset, long long extent) {
    return std::abs(double(offset) - double(extent) / 2) < 5.0;
  };
  // Corners are tested before the middles, so a point near both takes the corner. For R =
  // (10,10,20,20), (12,11) lies within 4 of Left and Top and gives kHitTopLeft, though it is also
  // near the top middle.
  if (near(X, L) && near(Y, T)) return kHitTopLeft;
  if (near(X, L) && near(Y, B)) return kHitBottomLeft;
  if (near(Y, T) && near(X, Rt)) return kHitTopRight;
  if (near(Y, B) && near(X, Rt)) return kHitBottomRight;
  // With Left 0 and Right 11 the middle is 5.5, so X from 1 to 10 counts as the top or bottom
  // middle.
  if (nearMid(X - L, Rt - L) && near(Y, T)) return kHitTop;
  if (nearMid(X - L, Rt - L) && near(Y, B)) return kHitBottom;
  if (nearMid(Y - T, B - T) && near(X, L)) return kHitLeft;
  if (nearMid(Y - T, B - T) && near(X, Rt)) return kHitRight;
  // The inside test reaches 5 pixels beyond every edge, the margin the handles get too.
  if (L - 5 <= X && X < Rt + 5 && T - 5 <= Y && Y < B + 5) return kHitInside;
  return kHitOutside;
}

void PasteTransparent(TBitmap& Src, TBitmap& Dst, int Width, int Height, int Opacity) {
  // The loop steps three bytes a pixel, so both bitmaps must be 24-bit; otherwise nothing is
  // pasted.
  if (!Is24(Src) || !Is24(Dst)) return;
  const int w = std::min({Width, Src.Width(), Dst.Width()});
  const int h = std::min({Height, Src.Height(), Dst.Height()});
  // Only opacity 1..99 mixes; any other value, 0 included, copies the source pixel. At 30, source
  // 200 over 100 gives (6000 + 7000) / 100 = 130.
  const bool mix = Opacity >= 1 && Opacity <= 99;
  for (int y = 0; y < h; ++y) {
    const BYTE* s = Src.ScanLine(y);
    BYTE* d = Dst.ScanLine(y);
    for (int x = 0; x < w; ++x, s += 3, d += 3) {
      if (IsTrans(s)) continue;
      for (int c = 0; c < 3; ++c) {
        d[c] = mix ? BYTE((s[c] * Opacity + d[c] * (100 - Opacity)) / 100) : s[c];
      }
    }
  }
}

// ---- Move/Scale ---------------------------------------------------------------------------

void TZmMoveScale::SetValue(TColor color, int p2, int p3, int, int p5, int) {
  // p2 and p3 are the selection's top-left in image pixels and p5 is the press's hit code; the
  // tool always draws at full opacity.
  Color = color;
  SelLeft = p2;
  SelTop = p3;
  HitCode = p5;
  Opacity = 100;
}

void TZmMoveScale::SetValue(TColor color, int selLeft, int selTop, TBitmap* selBmp, int hitCode,
                            int p6) {
  SetValue(color, selLeft, selTop, 0, hitCode, p6);
  SelBmp = selBmp;
}

void TZmMoveScale::OnMouseDown(TShiftState, int x, int y) {
  BeginCall();
  // Only a press on the inside or on a handle starts a drag. Any other code leaves OrigBmp empty,
  // so the moves and the release that follow return at once.
  if (HitCode < kHitInside || HitCode >= kHitOutside || !SelBmp) return;
  StartX = CurX = x;
  StartY = CurY = y;
  SnapImage(*this);
  composed_ = false;  // between drags the view shows the selection another way
  // Every resize in this drag stretches from this copy, so repeated scaling does not compound the
  // losses of earlier steps.
  OrigBmp = std::make_unique<TBitmap>();
  OrigBmp->SetSize(SelBmp->Width(), SelBmp->Height());
  BitBlt(OrigBmp->Canvas().Handle(), 0, 0, SelBmp->Width(), SelBmp->Height(),
         SelBmp->Canvas().Handle(), 0, 0, SRCCOPY);
}

bool TZmMoveScale::Resize(int x, int y) {
  // The sides each handle drags: left, right, top, bottom.
  struct Sides {
    bool l, r, t, b;
  };
  // Indexed by the hit code; row 0 stands for inside.
  static const Sides kSides[] = {
      {false, false, false, false},  // inside: not a resize
      {false, false, true, false},  {true, false, false, false}, {false, true, false, false},
      {false, false, false, true},  {true, false, true, false},  {true, false, false, true},
      {false, true, true, false},   {false, true, false, true},
  };
  if (HitCode <= kHitInside || HitCode >= kHitOutside) return false;
  const Sides& s = kSides[HitCode];
  const int w = SelBmp->Width();
  const int h = SelBmp->Height();
  // The deltas run from the last accepted point, so a refused move is carried into the next
  // accepted one.
  const int dX = x - CurX;
  const int dY = y - CurY;
  // A dragged side follows only while the pointer stays 3 pixels inside the opposite side.
  if (s.r && !(x - 3 >= SelLeft)) return false;
  if (s.l && !(w + SelLeft >= x + 3)) return false;
  if (s.b && !(y - 3 >= SelTop)) return false;
  if (s.t && !(h + SelTop >= y + 3)) return false;
  // A left drag keeps the right edge in place: w 20, SelLeft 10, CurX 10 and x 14 give dX 4, width
  // 16 and SelLeft 14, with the right edge still at 30.
  const int nw = s.l ? w - dX : s.r ? w + dX : w;
  const int nh = s.t ? h - dY : s.b ? h + dY : h;
  // At zoom 1 the pointer rule alone would let a side reach 0 or less.
  if (nw < 1 || nh < 1) return false;
  if (s.l) SelLeft += dX;
  if (s.t) SelTop += dY;
  if (s.l || s.r) CurX = x;
  if (s.t || s.b) CurY = y;
  // Every resize of a drag is drawn afresh from the copy taken at its press.
  SelBmp->SetSize(nw, nh);
  TCanvas& canvas = SelBmp->Canvas();
  // Source copy mode makes the stretch replace the resized bitmap's contents.
  canvas.SetCopyMode(cmSrcCopy);
  canvas.CopyRect(Rect(0, 0, nw, nh), OrigBmp->Canvas(),
                  Rect(0, 0, OrigBmp->Width(), OrigBmp->Height()));
  return true;
}

void TZmMoveScale::ComposeView() {
  const int w = SelBmp->Width();
  const int h = SelBmp->Height();
  // WorkBmp takes the selection's size: the snapshot under it (transparent where it leaves the
  // image), with the selection's opaque pixels on top.
  WorkBmp->SetSize(w, h);
  CopyArea(*WorkBmp, *SnapBmp, SelLeft, SelTop);
  PasteTransparent(*SelBmp, *WorkBmp, w, h, 100);
  TCanvas& zoom = ZoomBmp->Canvas();
  const TRect sel = Rect(SelLeft * Zoom, SelTop * Zoom, (SelLeft + w) * Zoom, (SelTop + h) * Zoom);
  // The handles reach 3 view pixels beyond the selection's corners.
  const TRect frame = Rect(sel.Left - 4, sel.Top - 4, sel.Right + 4, sel.Bottom + 4);
  // The first compose of a drag, or FullRedraw, redraws the whole view; later composes redo only
  // the old and the new frame.
  if (FullRedraw || !composed_) {
    StretchSnapshot(*this);
    zoom.CopyRect(sel, WorkBmp->Canvas(), Rect(0, 0, w, h));
    DrawGrid(zoom, Width, Height, Zoom);
    DrawSelFrame(zoom, sel);
    ShowZoom();
    composed_ = true;
  } else {
    // Only what the selection and its frame covered before and cover now is composed again,
    // in whole image pixels.
    const TRect changed = AreaIntersect(AreaUnion(frame_, frame), WholeView());
    // View pixels are rounded outward to whole image pixels: at Zoom 4, a change of (10,6,27,30)
    // becomes image (2,1,7,8) and view (8,4,28,32).
    const TRect image =
        AreaIntersect(Rect(changed.Left / Zoom, changed.Top / Zoom,
                           (changed.Right + Zoom - 1) / Zoom, (changed.Bottom + Zoom - 1) / Zoom),
                      WholeImage());
    const TRect view =
        Rect(image.Left * Zoom, image.Top * Zoom, image.Right * Zoom, image.Bottom * Zoom);
    // The snapshot restored here erases the selection's old place; then the part of the selection
    // inside the area is laid over it.
    zoom.CopyRect(view, SnapBmp->Canvas(), image);
    const TRect part = AreaIntersect(Rect(SelLeft, SelTop, SelLeft + w, SelTop + h), image);
    if (!AreaEmpty(part)) {
      zoom.CopyRect(
          Rect(part.Left * Zoom, part.Top * Zoom, part.Right * Zoom, part.Bottom * Zoom),
          WorkBmp->Canvas(),
          Rect(part.Left - SelLeft, part.Top - SelTop, part.Right - SelLeft, part.Bottom - SelTop));
    }
    DrawGridArea(zoom, Width, Height, Zoom, view);
    // The frame is drawn whole on ZoomBmp, but only the area reaches the view.
    DrawSelFrame(zoom, sel);
    BitBlt(ViewCanvas->Handle(), view.Left, view.Top, view.Width(), view.Height(), zoom.Handle(),
           view.Left, view.Top, SRCCOPY);
    MarkView(view);
  }
  // Kept for the next partial redraw, while ResultLeft and ResultTop report the selection's
  // current top-left.
  frame_ = frame;
  ResultLeft = SelLeft;
  ResultTop = SelTop;
}

void TZmMoveScale::OnMouseMove(TShiftState, int x, int y) {
  BeginCall();
  if (HitCode < kHitInside || HitCode >= kHitOutside || !OrigBmp || !SelBmp) return;
  // Dragging the inside shifts the selection by the pointer's step, and a handle resizes it. The
  // view is composed either way, even when the resize was refused.
  if (HitCode == kHitInside) {
    SelLeft += x - CurX;
    SelTop += y - CurY;
    CurX = x;
    CurY = y;
  } else {
    Resize(x, y);
  }
  ComposeView();
}

void TZmMoveScale::OnMouseUp(TShiftState shift, int x, int y) {
  BeginCall();
  // The release applies its position as a last move, then drops the press copy so that later moves
  // do nothing until the next press.
  OnMouseMove(shift, x, y);
  OrigBmp.reset();
}

// ---- rectangle selection ------------------------------------------------------------------

void TZmSelectBas::SetValue(TColor, int, int, int, int, int) { Opacity = 100; }

void TZmSelectBas::SetValue(TColor color, int p2, int p3, TBitmap* selBmp, int p5, int p6) {
  SetValue(color, p2, p3, 0, p5, p6);
  SelBmp = selBmp;
}

void TZmSelectBas::OnMouseDown(TShiftState, int x, int y) {
  BeginCall();
  pressed_ = true;
  StartX = CurX = x;
  StartY = CurY = y;
  SnapImage(*this);
  TCanvas& view = *ViewCanvas;
  view.Pen().SetWidth(1);
  // A dotted pen with a clear brush makes Rectangle draw only the band, leaving what is inside it
  // visible.
  view.Pen().SetStyle(psDot);
  view.Pen().SetColor(clBlack);
  view.Brush().SetColor(clWhite);
  view.Brush().SetStyle(bsClear);
}

void TZmSelectBas::OnMouseMove(TShiftState, int x, int y) {
  BeginCall();
  if (!pressed_) return;
  TCanvas& view = *ViewCanvas;
  // Both the old and the new band go into the report, since the call erases one and draws the
  // other.
  MarkView(SpanOf(StartX * Zoom, StartY * Zoom, CurX * Zoom, CurY * Zoom));
  MarkView(SpanOf(StartX * Zoom, StartY * Zoom, x * Zoom, y * Zoom));
  // Drawing the old band again in inverting mode erases it.
  view.Pen().SetMode(pmNot);
  view.Rectangle(StartX * Zoom, StartY * Zoom, CurX * Zoom, CurY * Zoom);
  CurX = x;
  CurY = y;
  view.Rectangle(StartX * Zoom, StartY * Zoom, CurX * Zoom, CurY * Zoom);
  view.Pen().SetMode(pmCopy);
}

void TZmSelectBas::OnMouseUp(TShiftState, int x, int y) {
  BeginCall();
  if (!pressed_ || !SelBmp) return;
  pressed_ = false;
  // A release on the press's row or column selects nothing: the result is (-1, -1) with a 1x1
  // transparent bitmap.
  if (x == StartX || y == StartY) {
    ResultLeft = -1;
    ResultTop = -1;
    SizeSelection(*SelBmp, 1, 1);
    PutTrans(SelBmp->ScanLine(0));
    return;
  }
  // The release's column and row are the excluded edges: press (5,8) and release (2,12) give a 3x4
  // selection at (2,8).
  const int L = IntMin(x, StartX), Rt = IntMax(x, StartX);
  const int T = IntMin(y, StartY), B = IntMax(y, StartY);
  SizeSelection(*SelBmp, Rt - L, B - T);
  CopyArea(*SelBmp, *SnapBmp, L, T);
  // The view is rebuilt from the snapshot, which also removes the rubber band, and then the frame
  // is drawn around the selected area.
  StretchSnapshot(*this);
  TCanvas& zoom = ZoomBmp->Canvas();
  DrawGrid(zoom, Width, Height, Zoom);
  DrawSelFrame(zoom, Rect(L * Zoom, T * Zoom, Rt * Zoom, B * Zoom));
  ShowZoom();
  ResultLeft = L;
  ResultTop = T;
}

// ---- lasso --------------------------------------------------------------------------------

void TZmSelectAdv::SetValue(TColor, int, int, int, int p5, int) {
  // When p5 equals kLassoRestart, the next press starts a new polygon.
  RestartMarker = p5;
  Opacity = 100;
}

void TZmSelectAdv::SetValue(TColor color, int p2, int p3, TBitmap* selBmp, int restartMarker,
                            int p6) {
  SetValue(color, p2, p3, 0, restartMarker, p6);
  SelBmp = selBmp;
}

void TZmSelectAdv::OnMouseDown(TShiftState, int x, int y) {
  BeginCall();
  if (Finished) return;
  // A restart puts the press at vertex 0 and forgets the earlier vertices; any other press appends
  // one vertex.
  if (RestartMarker == kLassoRestart) {
    RestartMarker = 0;
    LastIndex = 0;
    Points[0] = Point(x, y);
  } else {
    if (LastIndex + 1 >= std::uint32_t(kLassoPoints)) return;  // list full: the click is ignored
    ++LastIndex;
    Points[LastIndex] = Point(x, y);
  }
  pressed_ = true;
  StartX = CurX = x;
  StartY = CurY = y;
  SnapImage(*this);
  // Sized here because SnapImage leaves WorkBmp as it was, and Close writes every pixel of it.
  WorkBmp->SetSize(Width, Height);
  TCanvas& view = *ViewCanvas;
  view.Pen().SetWidth(1);
  view.Pen().SetStyle(psSolid);
  view.Pen().SetColor(clRed);
  view.Brush().SetColor(clWhite);
  // The first vertex gets a small red square, 6 view pixels wide, marking where a closing click
  // must land.
  if (LastIndex == 0) {
    view.Rectangle(x * Zoom - 3, y * Zoom - 3, x * Zoom + 3, y * Zoom + 3);
    MarkView(Rect(x * Zoom - 3, y * Zoom - 3, x * Zoom + 3, y * Zoom + 3));
  }
}

void TZmSelectAdv::OnMouseMove(TShiftState, int x, int y) {
  BeginCall();
  if (Finished) return;
  TCanvas& view = *ViewCanvas;
  // The rubber line runs from the newest vertex to the pointer; drawing the old line again with
  // pmNot erases it.
  MarkView(SpanOf(StartX * Zoom, StartY * Zoom, CurX * Zoom, CurY * Zoom));
  MarkView(SpanOf(StartX * Zoom, StartY * Zoom, x * Zoom, y * Zoom));
  view.Pen().SetMode(pmNot);
  view.MoveTo(StartX * Zoom, StartY * Zoom);
  view.LineTo(CurX * Zoom, CurY * Zoom);
  CurX = x;
  CurY = y;
  view.MoveTo(StartX * Zoom, StartY * Zoom);
  view.LineTo(CurX * Zoom, CurY * Zoom);
  view.Pen().SetMode(pmCopy);
}

void TZmSelectAdv::OnMouseUp(TShiftState, int x, int y) {
  BeginCall();
  if (Finished || !pressed_) return;
  pressed_ = false;
  ResultLeft = -1;
  ResultTop = -1;
  Finished = false;
  const TPoint& first = Points[0];
  // The release must lie within 1 pixel of vertex 0 on each axis. A LastIndex of 3 or more means
  // at least three vertices precede it, so presses at (0,0), (10,0), (10,10) and (1,1) close a
  // triangle.
  const bool nearFirst =
      std::llabs((long long)x - first.X) <= 1 && std::llabs((long long)y - first.Y) <= 1;
  // The closing click is the newest vertex and is not part of the polygon.
  if (LastIndex >= 3 && nearFirst && SelBmp) Close();
}

void TZmSelectAdv::Close() {
  // count leaves out the closing vertex at LastIndex.
  const int count = int(LastIndex);
  int minX = Points[0].X, maxX = minX, minY = Points[0].Y, maxY = minY;
  for (int i = 1; i < count; ++i) {
    minX = IntMin(minX, Points[std::size_t(i)].X);
    maxX = IntMax(maxX, Points[std::size_t(i)].X);
    minY = IntMin(minY, Points[std::size_t(i)].Y);
    maxY = IntMax(maxY, Points[std::size_t(i)].Y);
  }

  // What the even-odd fill with its outline covers, drawn white on black.
  TBitmap mask;
  mask.SetPixelFormat(pf24bit);
  mask.SetSize(Width, Height);
  TCanvas& mc = mask.Canvas();
  mc.Brush().SetColor(clBlack);
  mc.FillRect(Rect(0, 0, Width, Height));
  mc.Pen().SetColor(clWhite);
  mc.Brush().SetColor(clWhite);
  mc.Polygon(Points.data(), count);

  for (int y = 0; y < Height; ++y) {
    const BYTE* m = mask.ScanLine(y);
    const BYTE* s = SnapBmp->ScanLine(y);
    BYTE* w = WorkBmp->ScanLine(y);
    if (!m || !s || !w) continue;
    for (int x = 0; x < Width; ++x) {
      // A nonzero first byte marks a pixel the polygon covers: it takes the snapshot's colour, and
      // every other pixel takes the transparent marker.
      if (m[3 * x] != 0) {
        std::copy_n(s + 3 * x, 3, w + 3 * x);
      } else {
        PutTrans(w + 3 * x);
      }
    }
  }

  // The column maxX and the row maxY lie outside; a polygon on one line selects nothing.
  SizeSelection(*SelBmp, maxX - minX, maxY - minY);
  CopyArea(*SelBmp, *WorkBmp, minX, minY);
  ResultLeft = minX;
  ResultTop = minY;
  // Finished makes every later press, move and release of this tool return at once.
  Finished = true;
}
