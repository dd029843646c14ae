// The cost of one mouse move: a freehand move at the end of a short and of a long stroke (a
// spiral that never crosses itself, a zigzag that crosses itself all the time), a rubber-band
// rectangle and a selection drag, each as the tools draw it (only the changed rectangle) and
// with every move redrawing the whole image and view, in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "paint/ov_BmpEffects.h"
#include "paint/ov_FreehandTools.h"
#include "paint/ov_SelectTools.h"
#include "paint/ov_ShapeTools.h"
#include "platform/gdi/Graphics.h"

namespace {

// The fastest repetition: on a shared machine the others only add time.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

std::unique_ptr<TBitmap> Plain24(int w, int h, TColor c) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetSize(w, h);
  bmp->Canvas().Brush().SetColor(c);
  bmp->Canvas().FillRect(Rect(0, 0, w, h));
  return bmp;
}

constexpr int kSide = 256;
constexpr int kZoom = 8;

// A spiral out from the middle of the image in steps of about 2 pixels, its turns 24 pixels
// apart, as a long stroke that does not go over itself.
std::vector<TPoint> Spiral(int count) {
  std::vector<TPoint> pts;
  const double spacing = 24, step = 2;
  double theta = 2 * 3.14159265358979;
  for (int i = 0; i < count; ++i) {
    const double r = spacing * theta / (2 * 3.14159265358979);
    pts.push_back(Point(kSide / 2 + int(std::lround(r * std::cos(theta))),
                        kSide / 2 + int(std::lround(r * std::sin(theta)))));
    theta += step / r;
  }
  return pts;
}

enum Tool { kPencil, kBrush, kEraser };

std::unique_ptr<TZmPencil> MakeFreehand(Tool tool, TBitmap& image, TBitmap& view, int side = kSide,
                                        int zoom = kZoom) {
  const int geo = int(PS_GEOMETRIC), solid = int(BS_SOLID);
  TCanvas *ic = &image.Canvas(), *vc = &view.Canvas();
  std::unique_ptr<TZmPencil> t;
  switch (tool) {
    case kPencil:
      t = std::make_unique<TZmPencil>(ic, vc, side, side, zoom, 50);
      t->SetValue(RGB(200, 30, 30), 0, 0, 4, geo, solid);
      break;
    case kBrush:
      // The widest brush option: core 9, 5 soft rings.
      t = std::make_unique<TZmBrush>(ic, vc, side, side, zoom, 50);
      t->SetValue(RGB(200, 30, 30), 0, 0, 9 * 65536 + 5, geo, solid);
      break;
    case kEraser:
      t = std::make_unique<TZmEraser>(ic, vc, side, side, zoom, 100);
      t->SetValue(RGB(234, 234, 234), 0, 0, 4, geo, 0);
      break;
  }
  return t;
}

// Args: tool, points in the stroke before the move, 1 to redraw everything at every move. The
// short stroke is the end of the long one, so the move covers the same pixels in both.
void BM_FreehandMove(benchmark::State& state) {
  SetReservedColors(RGB(234, 234, 234), RGB(218, 109, 109), clWhite, true);
  auto image = Plain24(kSide, kSide, RGB(40, 80, 120));
  auto view = Plain24(kSide * kZoom, kSide * kZoom, clBlack);
  auto tool = MakeFreehand(Tool(state.range(0)), *image, *view);
  tool->FullRedraw = state.range(2) != 0;
  const int points = int(state.range(1));
  const std::vector<TPoint> spiral = Spiral(1001);
  const std::vector<TPoint> stroke(spiral.end() - points - 1, spiral.end());
  tool->OnMouseDown(0, stroke[0].X, stroke[0].Y);
  for (int i = 1; i < points; ++i)
    tool->OnMouseMove(0, stroke[std::size_t(i)].X, stroke[std::size_t(i)].Y);
  const TPoint next = stroke.back();
  for (auto _ : state) {
    tool->LastIndex = points - 1;  // the move adds the same point again and again
    tool->OnMouseMove(0, next.X, next.Y);
    benchmark::DoNotOptimize(view->ScanLine(0));
  }
}
BENCHMARK(BM_FreehandMove)
    ->ArgNames({"tool", "points", "full"})
    ->ArgsProduct({{kPencil, kBrush, kEraser}, {10, 1000}, {0, 1}})
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMicrosecond);

constexpr int kZigzagSide = 64;

// A dense zigzag over a 64 x 64 image, as a long scribble leaves it: steps of 7 pixels across
// and about 2.6 down, both wrapping round inside a 44-pixel square, so that every move crosses
// many earlier segments.
std::vector<TPoint> Zigzag(int count) {
  std::vector<TPoint> pts;
  for (int i = 0; i < count; ++i) pts.push_back(Point(10 + (i * 7) % 44, 10 + (i * 13 / 5) % 44));
  return pts;
}

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// One tool in the middle of a stroke along the last `points` points of the zigzag.
struct ZigzagStroke {
  ZigzagStroke(Tool which, int count)
      : image(Plain24(kZigzagSide, kZigzagSide, RGB(40, 80, 120))),
        view(Plain24(kZigzagSide * kZoom, kZigzagSide * kZoom, clBlack)),
        tool(MakeFreehand(which, *image, *view, kZigzagSide, kZoom)),
        points(count) {
    const std::vector<TPoint> zigzag = Zigzag(1001);
    stroke.assign(zigzag.end() - points - 1, zigzag.end());
    tool->OnMouseDown(0, stroke[0].X, stroke[0].Y);
    for (int i = 1; i < points; ++i)
      tool->OnMouseMove(0, stroke[std::size_t(i)].X, stroke[std::size_t(i)].Y);
  }
  // The time of the move that adds the next point, added again at every call.
  double TimedMove() {
    const auto start = std::chrono::steady_clock::now();
    tool->LastIndex = points - 1;
    tool->OnMouseMove(0, stroke.back().X, stroke.back().Y);
    benchmark::DoNotOptimize(view->ScanLine(0));
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
  }
  std::unique_ptr<TBitmap> image, view;
  std::unique_ptr<TZmPencil> tool;
  int points;
  std::vector<TPoint> stroke;
};

// Args: tool. A move at the 1000th point of the zigzag on a 64 x 64 image at zoom 8 and, in the
// same run, at the 10th point (the end of the same zigzag, so both moves change the same
// pixels). `ratio` is the first over the second, medians of all iterations.
void BM_ZigzagMove(benchmark::State& state) {
  SetReservedColors(RGB(234, 234, 234), RGB(218, 109, 109), clWhite, true);
  ZigzagStroke shortStroke(Tool(state.range(0)), 10), longStroke(Tool(state.range(0)), 1000);
  std::vector<double> shortUs, longUs;
  for (auto _ : state) {
    shortUs.push_back(shortStroke.TimedMove());
    longUs.push_back(longStroke.TimedMove());
  }
  state.counters["move10_us"] = Median(shortUs);
  state.counters["move1000_us"] = Median(longUs);
  state.counters["ratio"] = Median(longUs) / Median(shortUs);
}
BENCHMARK(BM_ZigzagMove)
    ->ArgNames({"tool"})
    ->DenseRange(kPencil, kEraser)
    ->Unit(benchmark::kMicrosecond);

// Args: 1 to redraw everything. A 40 x 30 outline whose corner moves by a pixel.
void BM_RectangleMove(benchmark::State& state) {
  SetReservedColors(RGB(234, 234, 234), RGB(218, 109, 109), clWhite, true);
  auto image = Plain24(kSide, kSide, RGB(40, 80, 120));
  auto view = Plain24(kSide * kZoom, kSide * kZoom, clBlack);
  TZmRectangle rect(&image->Canvas(), &view->Canvas(), kSide, kSide, kZoom, 50);
  rect.SetValue(RGB(200, 30, 30), 0, 0, 2, 0, 0);
  rect.FullRedraw = state.range(0) != 0;
  rect.OnMouseDown(0, 100, 100);
  rect.OnMouseMove(0, 140, 130);
  int x = 140;
  for (auto _ : state) {
    x = x == 140 ? 141 : 140;
    rect.OnMouseMove(0, x, 130);
    benchmark::DoNotOptimize(view->ScanLine(0));
  }
}
BENCHMARK(BM_RectangleMove)
    ->ArgNames({"full"})
    ->Arg(0)
    ->Arg(1)
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMicrosecond);

// Args: 1 to compose the whole view. A 16 x 16 floating selection dragged by its body, a pixel
// to the right and back.
void BM_SelectionDrag(benchmark::State& state) {
  SetReservedColors(RGB(234, 234, 234), RGB(218, 109, 109), clWhite, true);
  auto image = Plain24(kSide, kSide, RGB(40, 80, 120));
  auto view = Plain24(kSide * kZoom, kSide * kZoom, clBlack);
  auto sel = Plain24(16, 16, RGB(200, 30, 30));
  TZmMoveScale move(&image->Canvas(), &view->Canvas(), kSide, kSide, kZoom, 100);
  move.SetValue(0, 100, 100, sel.get(), kHitInside, 0);
  move.FullRedraw = state.range(0) != 0;
  move.OnMouseDown(0, 105, 105);
  move.OnMouseMove(0, 105, 105);
  int x = 105;
  for (auto _ : state) {
    x = x == 105 ? 106 : 105;
    move.OnMouseMove(0, x, 105);
    benchmark::DoNotOptimize(view->ScanLine(0));
  }
}
BENCHMARK(BM_SelectionDrag)
    ->ArgNames({"full"})
    ->Arg(0)
    ->Arg(1)
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
