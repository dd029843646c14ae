// Shared by the drawing-tool tests: an image bitmap with a view bitmap for it, the reserved
// colours set, and pixel helpers that read the rows directly, not through a canvas.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bitmap_fixture.h"
#include "paint/ov_BmpEffects.h"
#include "paint/ov_PaintClass.h"
#include "platform/gdi/Graphics.h"

// Readable points and rectangles in failure messages.
inline void PrintTo(const TPoint& p, std::ostream* os) { *os << "(" << p.X << ", " << p.Y << ")"; }
inline void PrintTo(const TRect& r, std::ostream* os) {
  *os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

namespace paint_test {

constexpr TColor kTrans = RGB(234, 234, 234);
constexpr TColor kInvert = RGB(218, 109, 109);
constexpr TColor kWhite = clWhite;
// The image's colour before a stroke: none of the reserved colours, no channel at 0 or 255.
constexpr TColor kBackground = RGB(40, 80, 120);

inline std::unique_ptr<TBitmap> MakeBitmap(int w, int h, TColor fill) {
  return bmpfix::MakeBitmap(w, h, fill);
}

// Pixel of a bitmap; CLR_INVALID outside it.
inline TColor PixelAt(const TBitmap& bmp, int x, int y) { return bmpfix::PixelAt(bmp, x, y); }

inline void PutPixel(TBitmap& bmp, int x, int y, TColor c) {
  BYTE* p = bmp.ScanLine(y) + 3 * x;
  p[0] = BYTE(GetBValue(c));
  p[1] = BYTE(GetGValue(c));
  p[2] = BYTE(GetRValue(c));
}

// Positions whose colour is not `unchanged`, row by row.
inline std::vector<TPoint> ChangedPixels(const TBitmap& bmp, TColor unchanged) {
  std::vector<TPoint> out;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      if (PixelAt(bmp, x, y) != unchanged) out.push_back(Point(x, y));
  return out;
}

// The bitmap as text, one character a pixel: '.' for `background`, '#' for `ink`, '?' else.
// Handy in failure messages of small pictures.
inline std::string Picture(const TBitmap& bmp, TColor background, TColor ink) {
  std::string s;
  for (const std::string& row : bmpfix::ToRows(bmp, ".#", {background, ink})) s += row + '\n';
  return s;
}

}  // namespace paint_test

// An image of W x H pixels filled with kBackground and a view of W*Zoom x H*Zoom, with the
// reserved colours of a 24-bit display set. Tools are made on these two canvases.
class PaintFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetReservedColors(paint_test::kTrans, paint_test::kInvert, paint_test::kWhite, true);
    MakeImage(16, 16, 4);
  }

  void MakeImage(int w, int h, int zoom, TColor fill = paint_test::kBackground) {
    W = w;
    H = h;
    Zoom = zoom;
    image = paint_test::MakeBitmap(w, h, fill);
    view = paint_test::MakeBitmap(w * zoom, h * zoom, clBlack);
  }

  template <class Tool>
  std::unique_ptr<Tool> MakeTool(int opacity = 100) {
    return std::make_unique<Tool>(&image->Canvas(), &view->Canvas(), W, H, Zoom, opacity);
  }

  TColor Image(int x, int y) const { return paint_test::PixelAt(*image, x, y); }
  TColor View(int x, int y) const { return paint_test::PixelAt(*view, x, y); }

  int W = 0;
  int H = 0;
  int Zoom = 1;
  std::unique_ptr<TBitmap> image;
  std::unique_ptr<TBitmap> view;
};
