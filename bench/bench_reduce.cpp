/*
 * Times ReduceTo256Colors against ReduceTo256ColorsLiteral on two 256 x 256 24-bit pictures. Each
 * picture comes from a generator that writes pixels through Put. The template then counts the
 * distinct 15-bit keys (5 top bits per channel) into a "keys" counter and times the reduction into
 * reused buffers. The literal version runs only two iterations.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "icon/ov_Reduce256.h"
#include "reduce_literal.h"

namespace {

constexpr int kSide = 256;

// Clamping lets noisy values below 0 or above 255 saturate rather than wrap. The bytes are stored
// blue, green, red.
void Put(TBitmap& bmp, int x, int y, int b, int g, int r) {
  BYTE* p = bmp.ScanLine(y) + 3 * x;
  p[0] = BYTE(std::clamp(b, 0, 255));
  p[1] = BYTE(std::clamp(g, 0, 255));
  p[2] = BYTE(std::clamp(r, 0, 255));
}

std::unique_ptr<TBitmap> NewPicture() {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetSize(kSide, kSide);
  return bmp;
}

// Every 15-bit key exactly twice, in shuffled places: all counts tie, so the palette is the 256
// lowest keys in one corner of the colour cube, the hardest case for the nearest search.
std::unique_ptr<TBitmap> AllKeysTwice() {
  std::vector<int> keys(kSide * kSide);
  // 65536 pixels over 32768 keys gives each key exactly two places.
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = int(i % 32768);
  std::shuffle(keys.begin(), keys.end(), std::mt19937(1));
  auto bmp = NewPicture();
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const int k = keys[std::size_t(y * kSide + x)];
      // Each 5-bit field times 8 plus a small offset stays inside its 8-step cell, so >> 3 returns
      // the field. Key 0 gives (3, 5, 1), and key 32767 gives (251, 253, 249).
      Put(*bmp, x, y, ((k >> 10) & 31) * 8 + 3, ((k >> 5) & 31) * 8 + 5, (k & 31) * 8 + 1);
    }
  }
  return bmp;
}

// A photo-like picture: smooth gradients with noise, uneven counts over thousands of keys.
std::unique_ptr<TBitmap> GradientWithNoise() {
  std::mt19937 rng(2);
  std::uniform_int_distribution<int> noise(-20, 20);
  auto bmp = NewPicture();
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      Put(*bmp, x, y, (x + y) / 2 + noise(rng), y + noise(rng), x + noise(rng));
  return bmp;
}

template <std::unique_ptr<TBitmap> (*Picture)(), bool (*Reduce)(TBitmap&, void*, BYTE*)>
void BM_Reduce(benchmark::State& state) {
  auto bmp = Picture();
  std::vector<bool> seen(32768);
  for (int y = 0; y < kSide; ++y) {
    const BYTE* row = bmp->ScanLine(y);
    for (int x = 0; x < kSide; ++x) {
      const BYTE* p = row + 3 * x;
      // Same bit layout as AllKeysTwice: blue's top 5 bits high, red's low. That picture therefore
      // counts 32768 keys.
      seen[std::size_t((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3)] = true;
    }
  }
  state.counters["keys"] = double(std::count(seen.begin(), seen.end(), true));
  // A 40 + 1024-byte buffer and one index byte per pixel, reused by every iteration.
  std::vector<BYTE> info(40 + 256 * 4);
  std::vector<BYTE> bits(std::size_t(kSide) * kSide);
  for (auto _ : state) {
    bool ok = Reduce(*bmp, info.data(), bits.data());
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(bits.data());
  }
}

// The slow literal versions are capped at two iterations, while the fast ones run as long as the
// library decides.
BENCHMARK(BM_Reduce<AllKeysTwice, ReduceTo256Colors>)
    ->Name("Reduce256/AllKeysTwice/fast")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reduce<AllKeysTwice, ReduceTo256ColorsLiteral>)
    ->Name("Reduce256/AllKeysTwice/literal")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_Reduce<GradientWithNoise, ReduceTo256Colors>)
    ->Name("Reduce256/GradientNoise/fast")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reduce<GradientWithNoise, ReduceTo256ColorsLiteral>)
    ->Name("Reduce256/GradientNoise/literal")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
