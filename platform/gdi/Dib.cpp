/*
 * Builds the sections behind bitmaps, gives each 1-, 4- and 8-bit depth its default colour table,
 * and maps colours to what a section can store. NewDibSection checks the size and depth, then
 * allocates zero-filled rows and copies in the default table. CreateDIBSection reads a header
 * block, checks its compression and masks, calls NewDibSection, and then replaces the default
 * table with the one that follows the header. A failed allocation gives null, never an exception.
 */
#include "platform/gdi/Dib.h"

#include <cstring>
#include <new>

#include "platform/gdi/Graphics.h"

namespace {

// 1 bit gives black and white, and 4 bits the fixed sixteen colours. 8 bits gives 33 greys in
// steps of 8, then a 6x6x6 cube in steps of 51, padded with black to 256 entries. Any other depth
// gives an empty table.
std::vector<RGBQUAD> MakeTable(int bitCount) {
  std::vector<RGBQUAD> t;
  auto add = [&t](int r, int g, int b) { t.push_back(RGBQUAD{BYTE(b), BYTE(g), BYTE(r), 0}); };
  if (bitCount == 1) {
    add(0, 0, 0);
    add(255, 255, 255);
  } else if (bitCount == 4) {
    static const int rgb[16][3] = {{0, 0, 0},   {255, 255, 255}, {132, 130, 132}, {198, 195, 198},
                                   {132, 0, 0}, {255, 0, 0},     {132, 130, 0},   {255, 255, 0},
                                   {0, 255, 0}, {0, 130, 0},     {0, 130, 132},   {0, 255, 255},
                                   {0, 0, 132}, {0, 0, 255},     {132, 0, 132},   {255, 0, 255}};
    for (const auto& c : rgb) add(c[0], c[1], c[2]);
  } else if (bitCount == 8) {
    for (int i = 0; i <= 32; ++i) add((8 * i) % 256, (8 * i) % 256, (8 * i) % 256);
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) add(r * 51, g * 51, b * 51);
    while (t.size() < 256) add(0, 0, 0);
  }
  return t;
}

TColor QuadColor(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

}  // namespace

const std::vector<RGBQUAD>& DefaultColorTable(int bitCount) {
  // Each table is built once, on first use; depths without a palette share the empty one.
  static const std::vector<RGBQUAD> t1 = MakeTable(1), t4 = MakeTable(4), t8 = MakeTable(8), none;
  switch (bitCount) {
    case 1:
      return t1;
    case 4:
      return t4;
    case 8:
      return t8;
    default:
      return none;
  }
}

int DibSection::NearestIndex(TColor c) const {
  const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  int best = 0;
  // -1 means no candidate yet; the strict < keeps the lowest index on a tie. An empty table yields
  // index 0.
  long bestDist = -1;
  for (int i = 0; i < int(colors.size()); ++i) {
    const int dr = colors[i].rgbRed - r, dg = colors[i].rgbGreen - g, db = colors[i].rgbBlue - b;
    const long d = long(dr) * dr + long(dg) * dg + long(db) * db;
    if (bestDist < 0 || d < bestDist) {
      bestDist = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

TColor DibSection::Fit(TColor c) const {
  switch (bitCount) {
    case 1:
    case 4:
    case 8:
      return colors.empty() ? clBlack : QuadColor(colors[NearestIndex(c)]);
    case 16: {
      // Keeps each channel's top 5 bits and copies their top 2 bits into the low 3, so 255 stays
      // 255 (31 gives 248|7) and 200 becomes 206.
      const int r = GetRValue(c) >> 3, g = GetGValue(c) >> 3, b = GetBValue(c) >> 3;
      return RGB((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
    }
    default:
      return c & 0xFFFFFF;
  }
}

HBITMAP NewDibSection(int width, int height, int bitCount) {
  // Checked before anything is allocated, so an oversized request costs no memory.
  if (width < 1 || height < 1 || width > kMaxDibSide || height > kMaxDibSide) return nullptr;
  if (!SupportedDibDepth(bitCount)) return nullptr;
  try {
    auto dib = std::make_shared<DibSection>();
    dib->width = width;
    dib->height = height;
    dib->bitCount = bitCount;
    dib->stride = DibStride(width, bitCount);
    dib->colors = DefaultColorTable(bitCount);
    dib->bits.assign(std::size_t(dib->stride) * std::size_t(height), 0);
    return dib;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HBITMAP CreateDIBSection(const void* bitmapInfo, UINT usage, BYTE** bits) {
  if (bits) *bits = nullptr;
  if (!bitmapInfo || usage != DIB_RGB_COLORS) return nullptr;
  BITMAPINFOHEADER h;
  std::memcpy(&h, bitmapInfo, sizeof h);
  // Only the first 40 bytes are copied into h; biSize decides where the masks and the colour table
  // lie.
  if (h.biSize < kInfoHeaderBytes || h.biSize > sizeof(BITMAPV5HEADER)) return nullptr;
  const int bitCount = int(h.biPlanes) * int(h.biBitCount);
  if (h.biPlanes != 1) return nullptr;
  const BYTE* after = static_cast<const BYTE*>(bitmapInfo) + h.biSize;
  if (h.biCompression == BI_BITFIELDS) {
    DWORD masks[3];
    // A 40-byte header keeps its three masks behind it; larger headers hold them inside.
    const bool behind = h.biSize == kInfoHeaderBytes;
    std::memcpy(masks, behind ? after : static_cast<const BYTE*>(bitmapInfo) + kInfoHeaderBytes,
                sizeof masks);
    if (!PlainMasks(bitCount, masks[0], masks[1], masks[2])) return nullptr;
    if (behind) after += sizeof masks;
  } else if (h.biCompression != BI_RGB) {
    return nullptr;
  }
  HBITMAP dib = NewDibSection(h.biWidth, h.biHeight, bitCount);
  if (!dib) return nullptr;
  if (bitCount <= 8) {
    const int maxCount = FullColorCount(bitCount);
    // Only the low 16 bits of biClrUsed count; 0 means a full table, and larger counts are capped
    // (300 at 8 bits gives 256).
    int count = h.biClrUsed ? int(h.biClrUsed & 0xFFFF) : maxCount;
    if (count > maxCount) count = maxCount;
    // The table starts right after the header, or after the three masks a 40-byte header keeps
    // behind it.
    const auto* table = reinterpret_cast<const RGBQUAD*>(after);
    try {
      dib->colors.assign(table, table + count);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  if (bits) *bits = dib->bits.data();
  return dib;
}
