// Flips, quarter turns and turns by any angle of the floating selection.
#include <functional>
#include <set>

#include "paint_fixture.h"

using paint_test::kTrans;
using paint_test::MakeBitmap;
using paint_test::PixelAt;
using paint_test::PutPixel;

namespace {

class RotateTest : public PaintFixture {};

// Every pixel a colour of its own, none of them the transparent colour.
std::unique_ptr<TBitmap> Numbered(int w, int h) {
  // RGB(x, y, 7) encodes each pixel's own coordinates in red and green, so after a turn or flip
  // any pixel can be traced back to where it started. Blue 7 marks a copied source pixel. The
  // black fill is overwritten everywhere.
  auto bmp = MakeBitmap(w, h, clBlack);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) PutPixel(*bmp, x, y, RGB(x, y, 7));
  return bmp;
}

// Sizes are compared first, so a bitmap whose width and height were swapped fails before any pixel
// is read.
bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (PixelAt(a, x, y) != PixelAt(b, x, y)) return false;
  return true;
}

// Every case starts from the same 10 x 4 bitmap. The table fixes the direction of each routine:
// Rotate90 sends the old top-left (0, 0) to (3, 0) and the old bottom-left (0, 3) to (0, 0), so
// the left column becomes the top row. RotateBitmap by 450 must match 90, and by -90 must match
// 270.
TEST_F(RotateTest, QuarterTurnsAndFlipsMoveTheCorners) {
  using Routine = std::function<void(TBitmap&)>;
  struct Case {
    const char* name;
    Routine routine;
    int width, height;
    // Where the old top-left and bottom-left pixels go.
    TPoint topLeft, bottomLeft;
  };
  const Case cases[] = {
      {"Rotate90", Rotate90, 4, 10, {3, 0}, {0, 0}},
      {"Rotate180", Rotate180, 10, 4, {9, 3}, {9, 0}},
      {"Rotate270", Rotate270, 4, 10, {0, 9}, {3, 9}},
      {"FlipHorizontal", FlipHorizontal, 10, 4, {9, 0}, {9, 3}},
      {"FlipVertical", FlipVertical, 10, 4, {0, 3}, {0, 0}},
      {"RotateBitmap 90", [](TBitmap& b) { RotateBitmap(b, 90); }, 4, 10, {3, 0}, {0, 0}},
      {"RotateBitmap 180", [](TBitmap& b) { RotateBitmap(b, 180); }, 10, 4, {9, 3}, {9, 0}},
      {"RotateBitmap 270", [](TBitmap& b) { RotateBitmap(b, 270); }, 4, 10, {0, 9}, {3, 9}},
      {"RotateBitmap 450", [](TBitmap& b) { RotateBitmap(b, 450); }, 4, 10, {3, 0}, {0, 0}},
      {"RotateBitmap -90", [](TBitmap& b) { RotateBitmap(b, -90); }, 4, 10, {0, 9}, {3, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The source is always 10 x 4, so quarter turns expect 4 x 10 and the other cases keep 10 x 4.
    auto bmp = Numbered(10, 4);
    c.routine(*bmp);
    ASSERT_EQ(bmp->Width(), c.width);
    ASSERT_EQ(bmp->Height(), c.height);
    // RGB(0, 0, 7) is the numbered colour of source pixel (0, 0), and RGB(0, 3, 7) that of source
    // pixel (0, 3).
    EXPECT_EQ(PixelAt(*bmp, c.topLeft.X, c.topLeft.Y), RGB(0, 0, 7));
    EXPECT_EQ(PixelAt(*bmp, c.bottomLeft.X, c.bottomLeft.Y), RGB(0, 3, 7));
    // Nothing lost, nothing made up: the same colours, each once.
    std::set<TColor> colours;
    for (int y = 0; y < bmp->Height(); ++y)
      for (int x = 0; x < bmp->Width(); ++x) colours.insert(PixelAt(*bmp, x, y));
    // The bitmap has 40 pixels. 40 distinct colours means no pixel was copied twice, and the count
    // for RGB(9, 3, 7) shows the far corner survived.
    EXPECT_EQ(colours.size(), 40u);
    EXPECT_EQ(colours.count(RGB(9, 3, 7)), 1u);
  }
}

// The 7 x 3 size is not square, so a routine that leaves one quarter turn over changes the size
// and SamePixels fails.
TEST_F(RotateTest, TurnsAndFlipsUndoThemselves) {
  using Routine = std::function<void(TBitmap&)>;
  const std::pair<const char*, Routine> cases[] = {
      {"Rotate180 twice", [](TBitmap& b) { Rotate180(b), Rotate180(b); }},
      {"FlipHorizontal twice", [](TBitmap& b) { FlipHorizontal(b), FlipHorizontal(b); }},
      {"FlipVertical twice", [](TBitmap& b) { FlipVertical(b), FlipVertical(b); }},
      {"Rotate90 then Rotate270", [](TBitmap& b) { Rotate90(b), Rotate270(b); }},
      {"Rotate90 four times",
       [](TBitmap& b) {
         for (int i = 0; i < 4; ++i) Rotate90(b);
       }},
      {"RotateBitmap 0", [](TBitmap& b) { RotateBitmap(b, 0); }},
      {"RotateBitmap 360", [](TBitmap& b) { RotateBitmap(b, 360); }},
      {"RotateBitmap 720", [](TBitmap& b) { RotateBitmap(b, 720); }},
  };
  for (const auto& [name, routine] : cases) {
    auto bmp = Numbered(7, 3);
    routine(*bmp);
    // The result is compared with a freshly built Numbered(7, 3), because routine changes the
    // bitmap in place.
    EXPECT_TRUE(SamePixels(*bmp, *Numbered(7, 3))) << name;
  }
}

// Each case checks only the new width and height, so these numbers fix the size of the bounding
// box for angles that are not multiples of 90. A change in how that box is rounded shows up here
// first.
TEST_F(RotateTest, RotateBitmapBoxSizes) {
  struct Case {
    int w, h, degrees;
    int newW, newH;
  };
  const Case cases[] = {
      {32, 32, 45, 44, 45},  {48, 48, 1, 47, 48},  // 48 cos 1 degree is 47.99: a column drops
      {16, 16, 135, 22, 22}, {10, 4, 100, 4, 10},
      {10, 4, 10, 9, 5},     {16, 16, 359, 15, 16},  // a quarter turn left, then 89 degrees
  };
  for (const Case& c : cases) {
    auto bmp = Numbered(c.w, c.h);
    RotateBitmap(*bmp, c.degrees);
    EXPECT_EQ(bmp->Width(), c.newW) << c.w << "x" << c.h << " by " << c.degrees;
    EXPECT_EQ(bmp->Height(), c.newH) << c.w << "x" << c.h << " by " << c.degrees;
  }
}

// At 45 degrees the 32 x 32 square becomes a diamond inside a 44 x 45 box. The box corners lie
// outside the diamond and must be the transparent colour.
TEST_F(RotateTest, RotateBitmapByFortyFiveDegrees) {
  auto bmp = Numbered(32, 32);
  RotateBitmap(*bmp, 45);
  ASSERT_EQ(bmp->Width(), 44);
  ASSERT_EQ(bmp->Height(), 45);
  // The old top-left pixel is the top corner of the diamond.
  EXPECT_EQ(PixelAt(*bmp, 22, 0), RGB(0, 0, 7));
  // (3, 3) lies just inside the box corner but still outside the diamond's edge.
  for (TPoint corner : {Point(0, 0), Point(43, 0), Point(0, 44), Point(43, 44), Point(3, 3)})
    EXPECT_EQ(PixelAt(*bmp, corner.X, corner.Y), kTrans) << corner.X << "," << corner.Y;
  // Whole source pixels only, none mixed; the middle of the picture is covered.
  int covered = 0;
  for (int y = 0; y < 45; ++y)
    for (int x = 0; x < 44; ++x) {
      const TColor c = PixelAt(*bmp, x, y);
      if (c == kTrans) continue;
      ++covered;
      // Blue 7 together with red and green below 32 shows each covered pixel is an unmixed copy of
      // some source pixel.
      ASSERT_EQ(GetBValue(c), 7) << x << "," << y;
      ASSERT_LT(GetRValue(c), 32);
      ASSERT_LT(GetGValue(c), 32);
    }
  EXPECT_NE(PixelAt(*bmp, 22, 22), kTrans);
  // 32 * 32 * 9 / 10 is 921 in integer arithmetic. A few source pixels may be lost to rounding,
  // but not whole gaps.
  EXPECT_GT(covered, 32 * 32 * 9 / 10);
}

TEST_F(RotateTest, UncoveredCornersTakeWhateverTheTransparentColourIs) {
  // The first argument is the transparent colour, as the checks below read it. Black is set so the
  // fill can be told apart from kTrans.
  SetReservedColors(clBlack, paint_test::kInvert, clWhite, true);
  auto bmp = MakeBitmap(16, 16, RGB(50, 60, 70));
  // 30 degrees is not a quarter turn, so the box grows and its corners are left uncovered.
  RotateBitmap(*bmp, 30);
  EXPECT_EQ(PixelAt(*bmp, 0, 0), clBlack);
  EXPECT_EQ(PixelAt(*bmp, bmp->Width() - 1, bmp->Height() - 1), clBlack);
  EXPECT_EQ(PixelAt(*bmp, bmp->Width() / 2, bmp->Height() / 2), RGB(50, 60, 70));
}

TEST_F(RotateTest, EmptyBitmapsStayEmpty) {
  // Both quarter angles and free angles are tried on a bitmap that has a pixel format but no size.
  // Flips are checked the same way below.
  for (int degrees : {0, 45, 90, 135, 180, 270, 300}) {
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    RotateBitmap(bmp, degrees);
    EXPECT_TRUE(bmp.Empty()) << degrees;
  }
  TBitmap bmp;
  FlipHorizontal(bmp);
  FlipVertical(bmp);
  EXPECT_TRUE(bmp.Empty());
}

}  // namespace
