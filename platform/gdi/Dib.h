// Device-independent bitmap sections: the pixel store behind every TBitmap.
// Rows are kept bottom-up and 4-byte aligned, exactly as in a BMP or icon
// block, so image data can move between files and sections with one copy.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "gdi_types.h"

struct DibSection {
  int width = 0;
  int height = 0;    // always positive; rows stored bottom-up
  int bitCount = 0;  // 1, 4, 8, 16 (5-5-5), 24 or 32 (BGRA, alpha in the fourth byte)
  int stride = 0;    // bytes of one stored row, a multiple of 4
  std::vector<RGBQUAD> colors;  // colour table of 1, 4 and 8 bits; empty otherwise
  std::vector<BYTE> bits;       // stride * height bytes

  // Row y counted from the top of the picture.
  BYTE* Row(int y) { return bits.data() + std::size_t(height - 1 - y) * std::size_t(stride); }
  const BYTE* Row(int y) const {
    return bits.data() + std::size_t(height - 1 - y) * std::size_t(stride);
  }

  // Colour of pixel (x, y); the caller keeps (x, y) inside the section.
  TColor Get(int x, int y) const;
  // Stores c; indexed sections take the nearest colour-table entry, 16 bits keep 5 bits a channel.
  void Put(int x, int y, TColor c);
  // The colour-table index nearest to c (lowest index on a tie).
  int NearestIndex(TColor c) const;
  // The value Put would store for c, read back as a colour (what the section can show).
  TColor Fit(TColor c) const;
};

using HBITMAP = std::shared_ptr<DibSection>;

// Largest side a section may have; larger requests fail.
constexpr int kMaxDibSide = 32768;

// Stride of a row of width pixels at bitCount bits.
int DibStride(int width, int bitCount);

// Makes a zero-filled section from a BITMAPINFOHEADER, BITMAPV4HEADER or BITMAPV5HEADER
// followed by its colour table. A negative height, an unknown depth or compression, or a side
// over kMaxDibSide gives null. BI_BITFIELDS is taken for the standard 5-5-5, 8-8-8 and 8-8-8-8
// masks only. bits, when given, receives the first byte of the pixels.
HBITMAP CreateDIBSection(const void* bitmapInfo, UINT usage, BYTE** bits);

// A zero-filled section of the given size and depth, with a colour table of the depth's
// default colours (black and white for 1 bit; see TBitmap for 4 and 8 bits).
HBITMAP NewDibSection(int width, int height, int bitCount);
