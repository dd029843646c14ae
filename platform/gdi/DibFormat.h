// Bitmap arithmetic as the BMP and icon formats lay pixels out, shared by the sections, the BMP
// reader and the icon files: row sizes, depths, colour tables, bit masks and packed indexes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/gdi_types.h"

// The plain BITMAPINFOHEADER; larger headers extend it.
constexpr std::size_t kInfoHeaderBytes = 40;

// The masks that mean the plain layouts: 5-5-5 for 16 bits, 8-8-8 (and alpha) for 24 and 32.
constexpr DWORD kRedMask555 = 0x7C00, kGreenMask555 = 0x03E0, kBlueMask555 = 0x001F;
constexpr DWORD kRedMask888 = 0xFF0000, kGreenMask888 = 0x00FF00, kBlueMask888 = 0x0000FF;
constexpr DWORD kAlphaMask8888 = 0xFF000000;

// Bytes of a row of width pixels at bitCount bits, rounded up to a multiple of 4. In 64 bits so
// that no side read from a file can overflow it.
constexpr std::int64_t RowStride(std::uint32_t width, std::uint32_t bitCount) {
  return std::int64_t(((std::uint64_t(width) * bitCount + 31) / 32) * 4);
}

// The row stride of a section, whose sides are small enough for an int.
constexpr int DibStride(int width, int bitCount) {
  return int(RowStride(std::uint32_t(width), std::uint32_t(bitCount)));
}

// The depths a section holds and an icon image may have.
constexpr bool SupportedDibDepth(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Entries of a full colour table of the depth (2 for 1 bit ... 256 for 8); 0 above 8 bits.
constexpr int FullColorCount(int bits) { return bits >= 1 && bits <= 8 ? 1 << bits : 0; }

// Whether the red, green and blue masks are the plain layout of the depth.
constexpr bool PlainMasks(int bitCount, DWORD red, DWORD green, DWORD blue) {
  if (bitCount == 16) return red == kRedMask555 && green == kGreenMask555 && blue == kBlueMask555;
  if (bitCount == 24 || bitCount == 32)
    return red == kRedMask888 && green == kGreenMask888 && blue == kBlueMask888;
  return false;
}

// Colour-table index of pixel x in a row of 1, 2, 4 or 8 bits; the leftmost pixel lies in the
// highest bits of its byte.
inline int GetPackedIndex(const BYTE* row, int x, int bits) {
  switch (bits) {
    case 8:
      return row[x];
    case 4:
      return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 2:
      return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
    default:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
  }
}

inline void PutPackedIndex(BYTE* row, int x, int bits, int index) {
  switch (bits) {
    case 8:
      row[x] = BYTE(index);
      break;
    case 4: {
      BYTE& v = row[x >> 1];
      v = (x & 1) ? BYTE((v & 0xF0) | (index & 0x0F)) : BYTE((v & 0x0F) | (index << 4));
      break;
    }
    case 2: {
      const int shift = 6 - 2 * (x & 3);
      BYTE& v = row[x >> 2];
      v = BYTE((v & ~(3 << shift)) | ((index & 3) << shift));
      break;
    }
    default: {
      const BYTE bit = BYTE(0x80 >> (x & 7));
      row[x >> 3] = index ? BYTE(row[x >> 3] | bit) : BYTE(row[x >> 3] & ~bit);
      break;
    }
  }
}
