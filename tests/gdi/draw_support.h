// Small bitmaps for the drawing tests, and pictures of which pixels a drawing changed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bitmap_fixture.h"
#include "platform/gdi/Graphics.h"

namespace draw_test {

constexpr TColor kBack = RGB(10, 20, 30);
constexpr TColor kInk = RGB(200, 40, 90);
constexpr TColor kPaper = RGB(60, 180, 120);

inline std::unique_ptr<TBitmap> MakeBitmap(int w, int h, TColor back = kBack,
                                           TPixelFormat pf = pf24bit) {
  return bmpfix::MakeBitmap(w, h, back, pf);
}

inline TColor At(const TBitmap& bmp, int x, int y) { return bmpfix::PixelAt(bmp, x, y); }

// One string per row: '.' for a pixel still of colour `back`, 'o' for `ink`, 'b' for `brush`
// and '?' for anything else.
inline std::vector<std::string> Picture(const TBitmap& bmp, TColor back = kBack, TColor ink = kInk,
                                        TColor brush = kPaper) {
  return bmpfix::ToRows(bmp, ".ob", {back, ink, brush});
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
