// The pixel count a BMP header claims. Run-length files claim large pictures in a few bytes, and
// the readers allocate, and the targets' round trips cost, in proportion to the claim.
#pragma once

#include <cstddef>
#include <cstdint>

inline std::int64_t ClaimedPixels(const std::uint8_t* d, std::size_t size) {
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
