// Small bitmaps for the drawing tests, and pictures of which pixels a drawing changed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Graphics.h"

namespace draw_test {

constexpr TColor kBack = RGB(10, 20, 30);
constexpr TColor kInk = RGB(200, 40, 90);
constexpr TColor kPaper = RGB(60, 180, 120);

// A bitmap of w x h pixels at the given depth with every pixel set to `back` and the row padding
// bytes zero.
inline std::unique_ptr<TBitmap> MakeBitmap(int w, int h, TColor back = kBack,
                                           TPixelFormat pf = pf24bit) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf);
  bmp->SetSize(w, h);
  DibSection& d = *bmp->Handle();
  std::fill(d.bits.begin(), d.bits.end(), BYTE(0));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) d.Put(x, y, back);
  return bmp;
}

inline TColor At(const TBitmap& bmp, int x, int y) { return bmp.Handle()->Get(x, y); }

// One string per row: '.' for a pixel still of colour `back`, 'o' for `ink`, 'b' for `brush`
// and '?' for anything else.
inline std::vector<std::string> Picture(const TBitmap& bmp, TColor back = kBack, TColor ink = kInk,
                                        TColor brush = kPaper) {
  std::vector<std::string> rows;
  for (int y = 0; y < bmp.Height(); ++y) {
    std::string row;
    for (int x = 0; x < bmp.Width(); ++x) {
      const TColor c = At(bmp, x, y);
      row += c == back ? '.' : c == ink ? 'o' : c == brush ? 'b' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// Pixels that differ from `back`.
inline std::vector<TPoint> Changed(const TBitmap& bmp, TColor back = kBack) {
  std::vector<TPoint> pts;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      if (At(bmp, x, y) != back) pts.push_back(TPoint{x, y});
  return pts;
}

// True when the padding bytes at the end of every stored row are still zero.
inline bool PaddingClean(const TBitmap& bmp) {
  const DibSection& d = *bmp.Handle();
  const int used = (d.width * d.bitCount + 7) / 8;
  for (int y = 0; y < d.height; ++y)
    for (int i = used; i < d.stride; ++i)
      if (d.Row(y)[i] != 0) return false;
  return true;
}

}  // namespace draw_test
