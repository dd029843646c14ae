/*
 * Provides the shared machinery of the drawing tools: a snapshot of the image, a 24-bit work
 * bitmap the tool paints into, a blend of the two shown zoomed on the view, and a commit that
 * copies the changed work pixels back to the image. BeginDrawState must start a stroke; until it
 * has sized the bitmaps, EndDrawArea and Commit do nothing. RedrawArea gathers the pending
 * rectangle that Commit later copies. BeginCall, MarkView and MarkImage collect what each mouse
 * call changed, for the caller's repaint.
 */
#include "paint/ov_PaintClass.h"

#include <algorithm>
#include <cstdlib>

#include "paint/ov_BmpEffects.h"

namespace {

std::unique_ptr<TBitmap> NewTrueColorBitmap() {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  return bmp;
}

}  // namespace

TZmPaint::TZmPaint(TCanvas* imageCanvas, TCanvas* viewCanvas, int width, int height, int zoom,
                   int opacity)
    : ImageCanvas(imageCanvas),
      ViewCanvas(viewCanvas),
      Width(width),
      Height(height),
      Zoom(zoom),
      Opacity(opacity),
      ZoomBmp(NewTrueColorBitmap()),
      SnapBmp(NewTrueColorBitmap()),
      WorkBmp(NewTrueColorBitmap()) {}

TZmPaint::~TZmPaint() {
  ZoomBmp.reset();
  SnapBmp.reset();
  WorkBmp.reset();
}

void TZmPaint::CheckShiftState(TShiftState shift, int x, int y) {
  if ((shift & ssShift) == 0) {
    CurX = x;
    CurY = y;
    return;
  }
  // On the start point's row or column there is no quadrant: keep the last point.
  if (x == StartX || y == StartY) return;
  // The vertical offset takes the horizontal distance: start (10, 10) and pointer (14, 12) give d
  // = 4 and the point (14, 14); pointer (6, 8) gives (6, 6).
  const int d = std::abs(x - StartX);
  CurX = x;
  CurY = y > StartY ? StartY + d : StartY - d;
}

void TZmPaint::BeginDrawState() {
  // The view is marked unsynced so the stroke's first redraw covers the whole image, and boxes
  // left from an earlier stroke are dropped.
  TakeSnapshot();
  ResyncView();
  pending_ = TRect{};
  figure_ = TRect{};
}

void TZmPaint::TakeSnapshot() {
  ZoomBmp->SetSize(Width * Zoom, Height * Zoom);
  SnapBmp->SetSize(Width, Height);
  const TRect image = WholeImage();
  SnapBmp->Canvas().CopyRect(image, *ImageCanvas, image);
  WorkBmp->SetSize(Width, Height);
}

bool TZmPaint::StrokeBegun() const {
  return SnapBmp->Width() == Width && SnapBmp->Height() == Height && WorkBmp->Width() == Width &&
         WorkBmp->Height() == Height;
}

void TZmPaint::EndDrawState() { EndDrawArea(RedrawArea(WholeImage())); }

TRect TZmPaint::RedrawArea(const TRect& touched) {
  // Until the view is synced, the redraw covers the whole image, but pending still records only
  // the touched part (unless FullRedraw), as only that changed in the work bitmap.
  const TRect area =
      FullRedraw || !viewSynced_ ? WholeImage() : AreaIntersect(touched, WholeImage());
  pending_ = AreaUnion(pending_, FullRedraw ? area : AreaIntersect(touched, WholeImage()));
  return area;
}

TRect TZmPaint::BeginFigure(const TRect& box) {
  // The old figure's box joins the new one so that clearing also erases the figure drawn last:
  // (0,0,5,5) followed by (0,0,3,8) clears (0,0,5,8).
  const TRect area = RedrawArea(AreaUnion(figure_, box));
  figure_ = box;
  ClearWork(area);
  return area;
}

void TZmPaint::EndDrawArea(const TRect& area) {
  // A tool made in the middle of a drag gets moves without a press: nothing to show yet.
  if (!StrokeBegun()) return;
  BlendRect(*WorkBmp, *SnapBmp, area, Opacity);
  ShowArea(area);
}

void TZmPaint::ClearWork() { ClearWork(WholeImage()); }

void TZmPaint::ClearWork(const TRect& area) {
  TCanvas& work = WorkBmp->Canvas();
  work.Brush().SetColor(WhiteColor);
  work.FillRect(area);
}

void TZmPaint::Commit() {
  if (!StrokeBegun()) return;
  const TRect area = pending_;
  pending_ = TRect{};
  if (AreaEmpty(area)) return;
  ImageCanvas->CopyRect(area, WorkBmp->Canvas(), area);
  MarkImage(area);
}

void TZmPaint::ShowWork() { ShowArea(WholeImage()); }

void TZmPaint::ShowArea(const TRect& area) {
  const TRect image = AreaIntersect(area, WholeImage());
  if (AreaEmpty(image) || Zoom < 1) return;
  const TRect view =
      Rect(image.Left * Zoom, image.Top * Zoom, image.Right * Zoom, image.Bottom * Zoom);
  // The direct zoomed draw is tried first; the copy goes through ZoomBmp only when it declines.
  if (!ShowZoomed(*ViewCanvas, *WorkBmp, image, Width, Height, Zoom)) {
    // A view of another depth goes through the zoomed bitmap and a converting copy.
    TCanvas& zoomed = ZoomBmp->Canvas();
    zoomed.CopyRect(view, WorkBmp->Canvas(), image);
    DrawGrid(zoomed, Width, Height, Zoom);
    ViewCanvas->CopyRect(view, zoomed, view);
  }
  // Only a whole-image show proves the view holds the work bitmap, which lets later redraws shrink
  // to their touched rectangle.
  if (image == WholeImage()) viewSynced_ = true;
  MarkView(view);
}

void TZmPaint::ShowZoom() {
  const TRect view = WholeView();
  BitBlt(ViewCanvas->Handle(), 0, 0, view.Right, view.Bottom, ZoomBmp->Canvas().Handle(), 0, 0,
         SRCCOPY);
  MarkView(view);
}

void TZmPaint::BeginCall() {
  changedView_ = TRect{};
  changedImage_ = TRect{};
}

void TZmPaint::MarkView(const TRect& r) {
  changedView_ = AreaUnion(changedView_, AreaIntersect(r, WholeView()));
}

void TZmPaint::MarkImage(const TRect& r) {
  changedImage_ = AreaUnion(changedImage_, AreaIntersect(r, WholeImage()));
}

bool AreaEmpty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

TRect AreaUnion(const TRect& a, const TRect& b) {
  // An empty side is ignored, so a union that starts from TRect{} is just the other rectangle.
  if (AreaEmpty(a)) return AreaEmpty(b) ? TRect{} : b;
  if (AreaEmpty(b)) return a;
  return Rect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
              std::max(a.Bottom, b.Bottom));
}

TRect SegmentBox(const TPoint& a, const TPoint& b, int reach) {
  // The +1 makes the last covered pixel's successor the excluded edge: (5,5) to (8,3) with reach 2
  // gives (3,1,11,8).
  return Rect(std::min(a.X, b.X) - reach, std::min(a.Y, b.Y) - reach,
              std::max(a.X, b.X) + reach + 1, std::max(a.Y, b.Y) + reach + 1);
}

// Width 5 reaches 5/2 + 2 = 4; widths 0 and 1 both reach 2.
int PenReach(int width) { return std::max(width, 1) / 2 + 2; }

TRect AreaIntersect(const TRect& a, const TRect& b) {
  const TRect r = Rect(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                       std::min(a.Bottom, b.Bottom));
  return AreaEmpty(r) ? TRect{} : r;
}
