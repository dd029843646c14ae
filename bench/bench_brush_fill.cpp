// A brush move late in a long stroke that crosses itself all over the image, and a fill that
// floods a whole 256 x 256 image.
#include <benchmark/benchmark.h>

#include <memory>

#include "paint/ov_BmpEffects.h"
#include "paint/ov_FreehandTools.h"
#include "platform/gdi/Graphics.h"

namespace {

std::unique_ptr<TBitmap> Plain24(int w, int h, TColor c) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetSize(w, h);
  bmp->Canvas().Brush().SetColor(c);
  bmp->Canvas().FillRect(Rect(0, 0, w, h));
  return bmp;
}

struct Images {
  Images(int side, int zoom)
      : image(Plain24(side, side, RGB(40, 80, 120))),
        view(Plain24(side * zoom, side * zoom, clBlack)) {
    SetReservedColors(RGB(234, 234, 234), RGB(218, 109, 109), clWhite, true);
  }
  std::unique_ptr<TBitmap> image, view;
};

// Args: image side, zoom, opacity. The widest brush option: core 9, 5 soft rings.
void BM_BrushMoveOn1000PointStroke(benchmark::State& state) {
  const int side = int(state.range(0)), zoom = int(state.range(1));
  Images s(side, zoom);
  TZmBrush brush(&s.image->Canvas(), &s.view->Canvas(), side, side, zoom, int(state.range(2)));
  brush.SetValue(RGB(200, 30, 30), 0, 0, 9 * 65536 + 5, int(PS_GEOMETRIC), int(BS_SOLID));
  brush.OnMouseDown(0, 10, 10);
  // A zigzag over the image, as a long scribble leaves it, drawn move by move.
  auto at = [&](int i) {
    return Point(10 + (i * 7) % (side - 20), 10 + (i * 13 / 5) % (side - 20));
  };
  const int last = 999;
  for (int i = 1; i < last; ++i) brush.OnMouseMove(0, at(i).X, at(i).Y);
  for (auto _ : state) {
    brush.LastIndex = last - 1;  // the move adds the 1000th point
    brush.OnMouseMove(0, at(last).X, at(last).Y);
    benchmark::DoNotOptimize(brush.WorkBmp->ScanLine(0));
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_BrushMoveOn1000PointStroke)
    ->Args({64, 8, 100})
    ->Args({128, 4, 50})
    ->Args({256, 2, 50})
    ->Unit(benchmark::kMillisecond);

// Args: zoom, opacity. One click: snapshot, flood of all 65536 pixels, the two mixes, show,
// commit.
void BM_Fill256(benchmark::State& state) {
  const int side = 256, zoom = int(state.range(0));
  Images s(side, zoom);
  TZmFill fill(&s.image->Canvas(), &s.view->Canvas(), side, side, zoom, int(state.range(1)));
  TColor colour = RGB(10, 200, 10);
  for (auto _ : state) {
    // Another colour each time, so that every click floods the whole image anew.
    colour ^= RGB(1, 0, 0);
    fill.SetValue(colour, 0, 0, 0, 0, 0);
    fill.OnMouseDown(0, 128, 128);
    fill.OnMouseUp(0, 128, 128);
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_Fill256)->Args({1, 100})->Args({2, 50})->Unit(benchmark::kMillisecond);

}  // namespace
