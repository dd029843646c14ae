// Device-independent bitmap sections: the pixel store behind every TBitmap.
// Rows are kept bottom-up and 4-byte aligned, exactly as in a BMP or icon
// block, so image data can move between files and sections with one copy.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/gdi/DibFormat.h"
#include "platform/gdi/gdi_types.h"

struct DibSection {
  int width = 0;
  int height = 0;               // always positive; rows stored bottom-up
  int bitCount = 0;             // 1, 4, 8, 16 (5-5-5), 24 or 32 (BGRA, alpha in the fourth byte)
  int stride = 0;               // bytes of one stored row, a multiple of 4
  std::vector<RGBQUAD> colors;  // colour table of 1, 4 and 8 bits; empty otherwise
  std::vector<BYTE> bits;       // stride * height bytes

  // Row y counted from the top of the picture.
  BYTE* Row(int y) { return bits.data() + std::size_t(height - 1 - y) * std::size_t(stride); }
  const BYTE* Row(int y) const {
    return bits.data() + std::size_t(height - 1 - y) * std::size_t(stride);
  }

  // Colour of pixel (x, y); the caller keeps (x, y) inside the section.
  TColor Get(int x, int y) const { return GetInRow(Row(y), x); }
  // Stores c; indexed sections take the nearest colour-table entry, 16 bits keep 5 bits a channel.
  void Put(int x, int y, TColor c) { PutInRow(Row(y), x, c); }
  // The same on a row as Row gives it, for loops that walk a row.
  TColor GetInRow(const BYTE* row, int x) const;
  void PutInRow(BYTE* row, int x, TColor c) {
    if (bitCount <= 8)
      PutIndex(row, x, NearestIndex(c));
    else
      PutTrueColor(row, x, c);
  }
  // Stores a colour-table index into a 1-, 4- or 8-bit row.
  void PutIndex(BYTE* row, int x, int index);
  // Stores c into a 16-, 24- or 32-bit row; a 32-bit pixel gets alpha 0, as a GDI write leaves it.
  void PutTrueColor(BYTE* row, int x, TColor c);
  // The colour-table index nearest to c (lowest index on a tie).
  int NearestIndex(TColor c) const;
  // The value Put would store for c, read back as a colour (what the section can show).
  TColor Fit(TColor c) const;
};

// Per-pixel accessors stay inline: the transfers call them for every pixel.
inline TColor DibSection::GetInRow(const BYTE* row, int x) const {
  switch (bitCount) {
    case 1:
    case 4:
    case 8: {
      const int index = GetPackedIndex(row, x, bitCount);
      if (index >= int(colors.size())) return clBlack;
      const RGBQUAD& q = colors[std::size_t(index)];
      return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    case 16: {
      const unsigned v = unsigned(row[2 * x]) | (unsigned(row[2 * x + 1]) << 8);
      const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
      return RGB((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
    }
    case 24:
      return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case 32:
      return RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    default:
      return clBlack;
  }
}

inline void DibSection::PutIndex(BYTE* row, int x, int index) {
  if (bitCount <= 8) PutPackedIndex(row, x, bitCount, index);
}

inline void DibSection::PutTrueColor(BYTE* row, int x, TColor c) {
  switch (bitCount) {
    case 16: {
      const unsigned v = (unsigned(GetRValue(c) >> 3) << 10) | (unsigned(GetGValue(c) >> 3) << 5) |
                         unsigned(GetBValue(c) >> 3);
      row[2 * x] = BYTE(v);
      row[2 * x + 1] = BYTE(v >> 8);
      break;
    }
    case 24:
      row[3 * x] = BYTE(GetBValue(c));
      row[3 * x + 1] = BYTE(GetGValue(c));
      row[3 * x + 2] = BYTE(GetRValue(c));
      break;
    case 32:
      row[4 * x] = BYTE(GetBValue(c));
      row[4 * x + 1] = BYTE(GetGValue(c));
      row[4 * x + 2] = BYTE(GetRValue(c));
      row[4 * x + 3] = 0;
      break;
    default:
      break;
  }
}

using HBITMAP = std::shared_ptr<DibSection>;

// Running out of memory is reported by results, as everywhere in the core: a section that cannot
// be allocated is null, and the routines that would have used it leave what they change as it was.

// Largest side a section may have; larger requests fail.
constexpr int kMaxDibSide = 32768;

// Makes a zero-filled section from a BITMAPINFOHEADER, BITMAPV4HEADER or BITMAPV5HEADER
// followed by its colour table. A negative height, an unknown depth or compression, or a side
// over kMaxDibSide gives null. BI_BITFIELDS is taken for the standard 5-5-5, 8-8-8 and 8-8-8-8
// masks only. bits, when given, receives the first byte of the pixels.
[[nodiscard]] HBITMAP CreateDIBSection(const void* bitmapInfo, UINT usage, BYTE** bits);

// A zero-filled section of the given size and depth, with a colour table of the depth's
// default colours (black and white for 1 bit; see TBitmap for 4 and 8 bits).
[[nodiscard]] HBITMAP NewDibSection(int width, int height, int bitCount);
