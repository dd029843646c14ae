// Block transfers on the editor's hot path: the zoomed view is composed and copied at every
// mouse move. A plain memcpy of the same bytes is the yardstick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/Graphics.h"

namespace {

std::unique_ptr<TBitmap> Bitmap(int w, int h, TPixelFormat pf = pf24bit) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf);
  bmp->SetSize(w, h);
  std::vector<BYTE>& bits = bmp->Handle()->bits;
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = BYTE(i * 7 + i / 97);
  return bmp;
}

void BM_MemcpyView(benchmark::State& state) {
  const int side = int(state.range(0));
  auto a = Bitmap(side, side), b = Bitmap(side, side);
  for (auto _ : state) {
    std::memcpy(b->Handle()->bits.data(), a->Handle()->bits.data(), a->Handle()->bits.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(a->Handle()->bits.size()));
}
BENCHMARK(BM_MemcpyView)->Arg(2048);

void BM_BitBltCopy24(benchmark::State& state) {
  const int side = int(state.range(0));
  auto src = Bitmap(side, side), dst = Bitmap(side, side);
  for (auto _ : state) {
    BitBlt(dst->Canvas().Handle(), 0, 0, side, side, src->Canvas().Handle(), 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(dst->Handle()->bits.size()));
}
BENCHMARK(BM_BitBltCopy24)->Arg(2048);

// 256 x 256 image shown at zoom 8: every pixel an 8 x 8 block.
void BM_EnlargeBy8(benchmark::State& state) {
  const int zoom = int(state.range(0));
  auto src = Bitmap(256, 256), dst = Bitmap(256 * zoom, 256 * zoom);
  for (auto _ : state) {
    dst->Canvas().CopyRect(Rect(0, 0, 256 * zoom, 256 * zoom), src->Canvas(), Rect(0, 0, 256, 256));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(dst->Handle()->bits.size()));
}
BENCHMARK(BM_EnlargeBy8)->Arg(8);

void BM_EnlargeUneven(benchmark::State& state) {
  auto src = Bitmap(256, 256), dst = Bitmap(2000, 2000);
  for (auto _ : state) {
    dst->Canvas().CopyRect(Rect(0, 0, 2000, 2000), src->Canvas(), Rect(0, 0, 256, 256));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(dst->Handle()->bits.size()));
}
BENCHMARK(BM_EnlargeUneven);

// Shrinking ANDs every source pixel into its target: a full read of the source.
void BM_ShrinkAnd(benchmark::State& state) {
  auto src = Bitmap(2048, 2048), dst = Bitmap(256, 256);
  for (auto _ : state) {
    dst->Canvas().CopyRect(Rect(0, 0, 256, 256), src->Canvas(), Rect(0, 0, 2048, 2048));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(src->Handle()->bits.size()));
}
BENCHMARK(BM_ShrinkAnd);

// The editor's icon preview: mask ANDed, then the 32-bit colour part XORed onto 24 bits.
void BM_MaskAndXor(benchmark::State& state) {
  auto mask = Bitmap(256, 256, pf1bit), colour = Bitmap(256, 256, pf32bit);
  auto view = Bitmap(256, 256);
  for (auto _ : state) {
    BitBlt(view->Canvas().Handle(), 0, 0, 256, 256, mask->Canvas().Handle(), 0, 0, SRCAND);
    BitBlt(view->Canvas().Handle(), 0, 0, 256, 256, colour->Canvas().Handle(), 0, 0, SRCINVERT);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MaskAndXor);

}  // namespace
