// One redraw of a stroke (blend, enlarge, grid, show) against a plain copy of as many view
// bytes, and its four steps on their own to show where the time goes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "paint/ov_BmpEffects.h"
#include "paint/ov_FreehandTools.h"
#include "paint/ov_PaintClass.h"
#include "platform/gdi/Graphics.h"

namespace {

// The dropper draws nothing of its own; the benchmark drives the shared cycle through it.
class CycleTool : public TZmDropper {
 public:
  using TZmDropper::TZmDropper;
  using TZmPaint::ShowWork;
};

// Only the 3 * w pixel bytes of each row are written, through ScanLine, with the byte x * 7 + y *
// 3 truncated to 8 bits. Bytes past 3 * w in a row are not touched.
std::unique_ptr<TBitmap> Bitmap24(int w, int h) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    BYTE* row = bmp->ScanLine(y);
    for (int x = 0; x < 3 * w; ++x) row[x] = BYTE(x * 7 + y * 3);
  }
  return bmp;
}

// The editor's bitmaps and a tool in the middle of a stroke at opacity 50.
struct Scene {
  // The reserved colours are set before the tool is built. The image is copied into WorkBmp only
  // after BeginDrawState, so every timed step below works on the picture's pattern.
  Scene(int side, int zoom)
      : image(Bitmap24(side, side)), view(Bitmap24(side * zoom, side * zoom)) {
    SetReservedColors(RGB(234, 234, 234), RGB(218, 109, 109), clWhite, true);
    // Opacity 50 here matches the 50 that BM_StepBlend passes to Blend, so the lone step and the
    // full cycle mix alike.
    tool = std::make_unique<CycleTool>(&image->Canvas(), &view->Canvas(), side, side, zoom, 50);
    tool->BeginDrawState();
    tool->WorkBmp->Canvas().CopyRect(Rect(0, 0, side, side), image->Canvas(),
                                     Rect(0, 0, side, side));
  }
  // Height times the 24-bit DibStride of the view width. This one figure is the byte count that
  // every benchmark in the file reports.
  std::size_t ViewBytes() const {
    return std::size_t(view->Height()) * std::size_t(DibStride(view->Width(), 24));
  }
  std::unique_ptr<TBitmap> image, view;
  std::unique_ptr<CycleTool> tool;
};

// Each benchmark reports the view's bytes per iteration, even the blend, which works on the side x
// side work bitmap. The bytes/s of each row is therefore read against BM_ViewMemcpy, not against
// the step's own traffic.
void SetBytes(benchmark::State& state, const Scene& s) {
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(s.ViewBytes()));
}

// Only EndDrawState repeats. The draw state is begun once, in Scene's constructor, before the
// first iteration.
void BM_DrawCycle(benchmark::State& state) {
  Scene s(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    s.tool->EndDrawState();
    benchmark::ClobberMemory();
  }
  SetBytes(state, s);
}

void BM_ViewMemcpy(benchmark::State& state) {
  Scene s(int(state.range(0)), int(state.range(1)));
  // Both buffers are exactly ViewBytes long, the source filled with 1s, so the copy moves the same
  // count the other benchmarks report.
  std::vector<BYTE> from(s.ViewBytes(), 1), to(s.ViewBytes());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, s);
}

void BM_StepBlend(benchmark::State& state) {
  Scene s(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    // The work bitmap is mixed with the snapshot at the tool's own size, for example 256 x 256 at
    // the first size.
    Blend(*s.tool->WorkBmp, *s.tool->SnapBmp, s.tool->Width, s.tool->Height, 50);
    benchmark::ClobberMemory();
  }
  SetBytes(state, s);
}

void BM_StepStretch(benchmark::State& state) {
  Scene s(int(state.range(0)), int(state.range(1)));
  // Side and zoom come from the tool, so the stretch fills the whole zoomed bitmap, for example
  // 256 * 8 = 2048 pixels square.
  const int side = s.tool->Width, zoom = s.tool->Zoom;
  for (auto _ : state) {
    s.tool->ZoomBmp->Canvas().CopyRect(Rect(0, 0, side * zoom, side * zoom),
                                       s.tool->WorkBmp->Canvas(), Rect(0, 0, side, side));
    benchmark::ClobberMemory();
  }
  SetBytes(state, s);
}

void BM_StepGrid(benchmark::State& state) {
  Scene s(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    DrawGrid(s.tool->ZoomBmp->Canvas(), s.tool->Width, s.tool->Height, s.tool->Zoom);
    benchmark::ClobberMemory();
  }
  SetBytes(state, s);
}

void BM_StepShow(benchmark::State& state) {
  Scene s(int(state.range(0)), int(state.range(1)));
  // Source and destination rectangles are the same, both the full view, so CopyRect copies one to
  // one with no stretching.
  const TRect r = Rect(0, 0, s.view->Width(), s.view->Height());
  for (auto _ : state) {
    s.view->Canvas().CopyRect(r, s.tool->ZoomBmp->Canvas(), r);
    benchmark::ClobberMemory();
  }
  SetBytes(state, s);
}

// The fastest repetition: on a shared machine the others only add time.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Two cases: 256 at zoom 8 gives a 2048-pixel view, and 48 at zoom 16 gives a 768-pixel one. The
// min statistic is added to the usual ones.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({256, 8})
      ->Args({48, 16})
      ->ComputeStatistics("min", Fastest)
      ->Unit(benchmark::kMicrosecond);
}

// All six share Sizes, so their rows line up case by case.
BENCHMARK(BM_DrawCycle)->Apply(Sizes);
BENCHMARK(BM_ViewMemcpy)->Apply(Sizes);
BENCHMARK(BM_StepBlend)->Apply(Sizes);
BENCHMARK(BM_StepStretch)->Apply(Sizes);
BENCHMARK(BM_StepGrid)->Apply(Sizes);
BENCHMARK(BM_StepShow)->Apply(Sizes);

}  // namespace
