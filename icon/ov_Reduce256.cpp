#include "icon/ov_Reduce256.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// The palette order is the one a plain exchange sort (swap i and j whenever count[j] > count[i])
// leaves in the first 256 places, ties included. Only those places are simulated, and the
// remaining keys go to their nearest palette colour through an exact distance transform.

namespace {

constexpr int kKeyCount = 32768;
constexpr int kPaletteSize = 256;
constexpr std::size_t kInfoBytes = sizeof(BITMAPINFOHEADER) + kPaletteSize * sizeof(RGBQUAD);

// Blue in bits 10-14, green in 5-9, red in 0-4.
inline int KeyOf(const BYTE* bgr) { return (bgr[0] >> 3) << 10 | (bgr[1] >> 3) << 5 | bgr[2] >> 3; }
inline int KeyBlue(int key) { return (key >> 10) & 31; }
inline int KeyGreen(int key) { return (key >> 5) & 31; }
inline int KeyRed(int key) { return key & 31; }

// Max tree over list positions: finds the next position holding a count strictly greater than v.
class MaxTree {
 public:
  explicit MaxTree(const std::vector<DWORD>& counts) {
    const int n = int(counts.size());
    while (size_ < n) size_ *= 2;
    node_.assign(std::size_t(2) * size_, 0);
    std::copy(counts.begin(), counts.end(), node_.begin() + size_);
    for (int i = size_ - 1; i > 0; --i) node_[i] = std::max(node_[2 * i], node_[2 * i + 1]);
  }

  void Set(int pos, DWORD v) {
    int i = pos + size_;
    node_[i] = v;
    for (i /= 2; i > 0; i /= 2) {
      const DWORD m = std::max(node_[2 * i], node_[2 * i + 1]);
      if (node_[i] == m) break;  // nothing above changes either
      node_[i] = m;
    }
  }

  // First position >= from whose count exceeds v, or -1. Unused leaves hold 0 and v >= 1.
  int FirstAbove(int from, DWORD v) const {
    if (from >= size_) return -1;
    int i = from + size_;
    while (node_[i] <= v) {
      while (i & 1) {
        i /= 2;
        if (i == 0) return -1;
      }
      ++i;
    }
    while (i < size_) {
      i *= 2;
      if (node_[i] <= v) ++i;
    }
    return i - size_;
  }

 private:
  int size_ = 1;
  std::vector<DWORD> node_;
};

// Brings the list into the exchange sort's order at its first 256 places. In pass i the entry at
// i is swapped with each successive strictly greater record to its right, which rotates the
// entries along that chain of records; chains are short because their counts strictly rise.
void OrderLikeExchangeSort(std::vector<DWORD>& counts, std::vector<WORD>& keys) {
  const int n = int(counts.size());
  const int passes = std::min(kPaletteSize, n - 1);
  if (passes <= 0) return;
  MaxTree tree(counts);
  std::vector<int> chain;
  for (int i = 0; i < passes; ++i) {
    chain.clear();
    DWORD v = counts[i];
    for (int j = tree.FirstAbove(i + 1, v); j >= 0; j = tree.FirstAbove(j + 1, v)) {
      chain.push_back(j);
      v = counts[j];
    }
    if (chain.empty()) continue;
    const DWORD topCount = counts[chain.back()];
    const WORD topKey = keys[chain.back()];
    for (std::size_t m = chain.size() - 1; m > 0; --m) {
      counts[chain[m]] = counts[chain[m - 1]];
      keys[chain[m]] = keys[chain[m - 1]];
    }
    counts[chain[0]] = counts[i];
    keys[chain[0]] = keys[i];
    counts[i] = topCount;
    keys[i] = topKey;
    for (const int j : chain) tree.Set(j, counts[j]);
  }
}

// Nearest palette entry of every key, lowest index on a tie, as an exact separable transform
// over the 32 x 32 x 32 key grid. Each value packs (squared distance << 8 | palette index), so
// the smallest value is the nearest entry and, among equals, the lowest index; adding a squared
// offset to a group of values keeps their order, so the minimum can be taken one axis at a time.
// Distances are in 5-bit units: 1/64 of the 8-bit ones, with the same order and ties.
void MapToNearest(const std::vector<WORD>& paletteKeys, BYTE* table) {
  constexpr int kSide = 32;
  constexpr int kPlane = kSide * kSide;
  constexpr std::int32_t kNone = std::int32_t(1) << 28;
  int sq[kSide];
  for (int d = 0; d < kSide; ++d) sq[d] = (d * d) << 8;

  // Per blue plane: nearest entry of that plane, first along red, then along green.
  std::vector<std::int32_t> plane(kKeyCount, kNone);
  std::vector<std::int32_t> lines(kPlane);
  std::vector<bool> planeUsed(kSide, false), lineUsed(kSide);
  for (std::size_t p = 0; p < paletteKeys.size(); ++p) {
    planeUsed[std::size_t(KeyBlue(paletteKeys[p]))] = true;
  }
  for (int b = 0; b < kSide; ++b) {
    if (!planeUsed[std::size_t(b)]) continue;
    std::fill(lines.begin(), lines.end(), kNone);
    std::fill(lineUsed.begin(), lineUsed.end(), false);
    for (std::size_t p = 0; p < paletteKeys.size(); ++p) {
      const int k = paletteKeys[p];
      if (KeyBlue(k) != b) continue;
      const int g = KeyGreen(k), r0 = KeyRed(k);
      lineUsed[std::size_t(g)] = true;
      std::int32_t* line = &lines[std::size_t(g * kSide)];
      for (int r = 0; r < kSide; ++r) {
        line[r] = std::min(line[r], std::int32_t(sq[std::abs(r - r0)] | int(p)));
      }
    }
    std::int32_t* out = &plane[std::size_t(b * kPlane)];
    for (int g0 = 0; g0 < kSide; ++g0) {
      if (!lineUsed[std::size_t(g0)]) continue;
      const std::int32_t* src = &lines[std::size_t(g0 * kSide)];
      for (int g = 0; g < kSide; ++g) {
        std::int32_t* dst = out + g * kSide;
        const std::int32_t add = sq[std::abs(g - g0)];
        for (int r = 0; r < kSide; ++r) dst[r] = std::min(dst[r], src[r] + add);
      }
    }
  }

  // Across the blue planes.
  std::vector<std::int32_t> best(kPlane);
  for (int b = 0; b < kSide; ++b) {
    std::fill(best.begin(), best.end(), kNone);
    for (int b0 = 0; b0 < kSide; ++b0) {
      if (!planeUsed[std::size_t(b0)]) continue;
      const std::int32_t* src = &plane[std::size_t(b0 * kPlane)];
      const std::int32_t add = sq[std::abs(b - b0)];
      for (int i = 0; i < kPlane; ++i)
        best[std::size_t(i)] = std::min(best[std::size_t(i)], src[i] + add);
    }
    for (int i = 0; i < kPlane; ++i) table[b * kPlane + i] = BYTE(best[std::size_t(i)] & 0xFF);
  }
}

void WriteInfo(void* info, int width, int height, const std::vector<WORD>& paletteKeys) {
  BYTE block[kInfoBytes] = {};
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 8;
  std::memcpy(block, &h, sizeof h);
  for (std::size_t p = 0; p < paletteKeys.size(); ++p) {
    const int k = paletteKeys[p];
    const RGBQUAD q{BYTE(KeyBlue(k) * 8), BYTE(KeyGreen(k) * 8), BYTE(KeyRed(k) * 8), 0};
    std::memcpy(block + sizeof h + p * sizeof q, &q, sizeof q);
  }
  std::memcpy(info, block, sizeof block);
}

bool Reduce(TBitmap& bmp, void* info, BYTE* bits) {
  const int width = bmp.Width();
  const int height = bmp.Height();
  if (width < 0 || height < 0 || height > 65535) return false;
  const std::size_t stride = std::size_t(DibStride(width, 8));

  std::vector<DWORD> histogram(kKeyCount, 0);
  std::vector<BYTE> table(kKeyCount, 0);
  std::vector<DWORD> counts;
  std::vector<WORD> keys;
  counts.reserve(kKeyCount);
  keys.reserve(kKeyCount);

  bmp.SetPixelFormat(pf24bit);
  const int rows = width > 0 ? height : 0;
  if (rows > 0 && bmp.PixelFormat() != pf24bit) return false;
  for (int y = 0; y < rows; ++y) {
    const BYTE* row = bmp.ScanLine(y);
    if (!row) return false;
    for (int x = 0; x < width; ++x) ++histogram[KeyOf(row + 3 * x)];
  }

  for (int k = 0; k < kKeyCount; ++k) {
    if (histogram[k] == 0) continue;
    counts.push_back(histogram[k]);
    keys.push_back(WORD(k));
  }
  OrderLikeExchangeSort(counts, keys);

  const std::size_t paletteSize = std::min<std::size_t>(kPaletteSize, keys.size());
  const std::vector<WORD> paletteKeys(keys.begin(), keys.begin() + std::ptrdiff_t(paletteSize));
  if (keys.size() > paletteSize) {
    MapToNearest(paletteKeys, table.data());
  } else {
    for (std::size_t p = 0; p < paletteSize; ++p) table[paletteKeys[p]] = BYTE(p);
  }

  WriteInfo(info, width, height, paletteKeys);
  for (int y = 0; y < rows; ++y) {
    const BYTE* src = bmp.ScanLine(y);
    BYTE* dst = bits + std::size_t(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) dst[x] = table[KeyOf(src + 3 * x)];
    std::memset(dst + width, 0, stride - std::size_t(width));
  }
  return true;
}

}  // namespace

bool ReduceTo256Colors(TBitmap& Bmp, void* Info, BYTE* Bits) {
  try {
    return Reduce(Bmp, Info, Bits);
  } catch (const std::bad_alloc&) {
    return false;
  }
}
