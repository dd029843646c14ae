#include "paint/ov_PaintClass.h"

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

// The bitmaps go in the order they were made.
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
  const int d = std::abs(x - StartX);
  CurX = x;
  CurY = y > StartY ? StartY + d : StartY - d;
}

void TZmPaint::BeginDrawState() {
  ZoomBmp->SetSize(Width * Zoom, Height * Zoom);
  SnapBmp->SetSize(Width, Height);
  const TRect image = Rect(0, 0, Width, Height);
  SnapBmp->Canvas().CopyRect(image, *ImageCanvas, image);
  WorkBmp->SetSize(Width, Height);
}

bool TZmPaint::StrokeBegun() const {
  return SnapBmp->Width() == Width && SnapBmp->Height() == Height && WorkBmp->Width() == Width &&
         WorkBmp->Height() == Height;
}

void TZmPaint::EndDrawState() {
  // A tool made in the middle of a drag gets moves without a press: nothing to show yet.
  if (!StrokeBegun()) return;
  Blend(*WorkBmp, *SnapBmp, Width, Height, Opacity);
  ShowWork();
}

void TZmPaint::ClearWork() {
  TCanvas& work = WorkBmp->Canvas();
  work.Brush().SetColor(WhiteColor);
  work.FillRect(Rect(0, 0, Width, Height));
}

void TZmPaint::Commit() {
  if (!StrokeBegun()) return;
  const TRect image = Rect(0, 0, Width, Height);
  ImageCanvas->CopyRect(image, WorkBmp->Canvas(), image);
}

void TZmPaint::ShowWork() {
  const TRect view = Rect(0, 0, Width * Zoom, Height * Zoom);
  TCanvas& zoomed = ZoomBmp->Canvas();
  zoomed.CopyRect(view, WorkBmp->Canvas(), Rect(0, 0, Width, Height));
  DrawGrid(zoomed, Width, Height, Zoom);
  ViewCanvas->CopyRect(view, zoomed, view);
}
