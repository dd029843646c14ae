// The 256-colour reduction done the slow, obvious way: a quadratic exchange sort by count and a
// search of the key list for every pixel. The tests and the benchmark hold the real one to it.
#pragma once

#include <cstring>
#include <utility>
#include <vector>

#include "platform/gdi/Graphics.h"

inline bool ReduceTo256ColorsLiteral(TBitmap& Bmp, void* Info, BYTE* Bits) {
  const int width = Bmp.Width();
  const int height = Bmp.Height();
  // Rows of the 8-bit result are padded to a multiple of four bytes: a width of 5 gives a stride
  // of 8.
  const int stride = ((width * 8 + 31) / 32) * 4;
  std::vector<BYTE> pixels(std::size_t(height) * std::size_t(stride), 0);
  std::vector<BYTE> header(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);

  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 8;
  std::memcpy(header.data(), &h, sizeof h);
  RGBQUAD* palette = reinterpret_cast<RGBQUAD*>(header.data() + sizeof h);

  std::vector<DWORD> counts(32768, 0);
  std::vector<WORD> keys(32768, 0);
  Bmp.SetPixelFormat(pf24bit);
  // Five bits of each channel, blue highest since a 24-bit scan line holds blue, green, red: bytes
  // (255, 8, 16) give 31*1024 + 1*32 + 2.
  auto keyOf = [](const BYTE* p) { return (p[0] / 8) * 1024 + (p[1] / 8) * 32 + p[2] / 8; };

  for (int y = 0; y < height && width > 0; ++y) {
    const BYTE* row = Bmp.ScanLine(y);
    for (int x = 0; x < width; ++x) counts[keyOf(row + 3 * x)] += 1;
  }

  // Moves the keys in use to the front, in key order; n is their number. Writing counts[n] is safe
  // because n never passes k.
  int n = 0;
  for (int k = 0; k < 32768; ++k) {
    if (counts[k] != 0) {
      counts[n] = counts[k];
      keys[n] = WORD(k);
      ++n;
    }
  }

  // Most frequent first; among equal counts the order is whatever the exchanges leave.
  for (int i = 0; i < n - 1; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (counts[j] > counts[i]) {
        std::swap(counts[i], counts[j]);
        std::swap(keys[i], keys[j]);
      }
    }
  }

  auto blue = [](int k) { return ((k >> 10) & 31) * 8; };
  auto green = [](int k) { return ((k >> 5) & 31) * 8; };
  auto red = [](int k) { return (k & 31) * 8; };
  // From here on, counts holds each key's palette index. A channel comes back as a multiple of 8,
  // so 255 reads 248.
  for (int p = 0; p < 256 && p < n; ++p) {
    palette[p] = RGBQUAD{BYTE(blue(keys[p])), BYTE(green(keys[p])), BYTE(red(keys[p])), 0};
    counts[p] = DWORD(p);
  }

  // Keys past the 256th take the nearest palette entry by squared distance, the lowest index on a
  // tie.
  for (int k = 256; k < n; ++k) {
    int best = 1000000000;
    int bestIndex = 0;
    for (int e = 0; e < 256; ++e) {
      const int db = blue(keys[k]) - palette[e].rgbBlue;
      const int dg = green(keys[k]) - palette[e].rgbGreen;
      const int dr = red(keys[k]) - palette[e].rgbRed;
      const int d = db * db + dg * dg + dr * dr;
      if (d < best) {
        best = d;
        bestIndex = e;
      }
    }
    counts[k] = DWORD(bestIndex);
  }

  for (int y = 0; y < height && width > 0; ++y) {
    const BYTE* row = Bmp.ScanLine(y);
    // Rows are stored bottom-up, so source row 0 lands last.
    BYTE* target = pixels.data() + std::size_t(height - 1 - y) * std::size_t(stride);
    for (int x = 0; x < width; ++x) {
      const int key = keyOf(row + 3 * x);
      // This search ends because every pixel's key was counted and is in the list.
      int k = 0;
      while (keys[k] != key) ++k;
      target[x] = BYTE(counts[k]);
    }
  }

  // Info must hold the header and 256 entries, and Bits must hold height times stride bytes.
  std::memcpy(Info, header.data(), header.size());
  std::memcpy(Bits, pixels.data(), pixels.size());
  return true;
}
