// Feeds arbitrary bytes to the BMP reader; whatever loads is written back out and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi/Graphics.h"

namespace {

// The pixel count a header claims. Run-length files claim large pictures in a few bytes, and
// the round trip below costs time and memory in proportion to the claim.
std::int64_t ClaimedPixels(const std::uint8_t* d, std::size_t size) {
  if (size < 26) return 0;
  const auto le = [d](std::size_t at, int bytes) {
    std::int64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | d[at + std::size_t(i)];
    return v;
  };
  if (le(14, 4) == 12) return le(18, 2) * le(20, 2);
  const std::int64_t w = std::int32_t(le(18, 4)), h = std::int32_t(le(22, 4));
  return (w < 0 ? -w : w) * (h < 0 ? -h : h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (ClaimedPixels(data, size) > (std::int64_t(1) << 22)) return 0;
  TBitmap bmp;
  std::string error;
  if (bmp.LoadFromMemory(data, size, &error)) {
    const std::vector<BYTE> saved = bmp.SaveToMemory();
    TBitmap back;
    if (bmp.Empty() || !back.LoadFromMemory(saved.data(), saved.size(), &error) ||
        back.Width() != bmp.Width() || back.Height() != bmp.Height())
      std::abort();
  } else if (error.empty()) {
    std::abort();  // a refusal always says why
  }
  return 0;
}
