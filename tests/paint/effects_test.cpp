// Opacity mixing, the shift constraint, the grid of the zoomed view and the selection frame.
#include <set>
#include <utility>

#include "paint/ov_FreehandTools.h"
#include "paint_fixture.h"

using paint_test::kBackground;
using paint_test::MakeBitmap;
using paint_test::PixelAt;
using paint_test::PutPixel;

namespace {

// All setup comes from PaintFixture; the tests here only add bitmaps and reserved-colour settings
// of their own.
class EffectsTest : public PaintFixture {};

// One-pixel work and snapshot bitmaps, blended with the given routine.
template <class Routine>
TColor BlendOne(Routine routine, TColor work, TColor snap, int opacity) {
  // Runs the routine over a 1 x 1 area of two 1 x 1 bitmaps. It returns the work pixel, since the
  // routine writes its result there.
  auto w = MakeBitmap(1, 1, work);
  auto s = MakeBitmap(1, 1, snap);
  routine(*w, *s, 1, 1, opacity);
  return PixelAt(*w, 0, 0);
}

// expected is the work pixel after work is mixed over snap at this opacity.
struct MixCase {
  int opacity;
  TColor work;
  TColor snap;
  TColor expected;
};

// Each channel becomes (work * opacity + snap * (100 - opacity)) / 100 with integer division. At
// 33, red is 255 * 33 / 100 = 84 and blue is 254 * 33 / 100 = 83. At 1, green is 255 * 99 / 100 =
// 252 and blue is (200 + 10 * 99) / 100 = 11.
TEST_F(EffectsTest, BlendMixesEachChannelRoundingDown) {
  const MixCase cases[] = {
      {50, RGB(255, 0, 100), RGB(0, 255, 100), RGB(127, 127, 100)},
      {33, RGB(255, 255, 255 - 1), RGB(0, 0, 0), RGB(84, 84, 83)},
      {1, RGB(255, 0, 200), RGB(0, 255, 10), RGB(2, 252, 11)},
      {99, RGB(0, 255, 7), RGB(255, 0, 7), RGB(2, 252, 7)},
      {75, RGB(10, 20, 30), RGB(250, 240, 230), RGB(70, 75, 80)},
      // Outside 1..99 a drawn pixel is opaque.
      {0, RGB(200, 10, 90), RGB(1, 2, 3), RGB(200, 10, 90)},
      {100, RGB(200, 10, 90), RGB(1, 2, 3), RGB(200, 10, 90)},
      {-20, RGB(200, 10, 90), RGB(1, 2, 3), RGB(200, 10, 90)},
      {250, RGB(200, 10, 90), RGB(1, 2, 3), RGB(200, 10, 90)},
  };
  for (const MixCase& c : cases)
    EXPECT_EQ(BlendOne(Blend, c.work, c.snap, c.opacity), c.expected) << "opacity " << c.opacity;
}

// Pure white in the work bitmap marks an undrawn pixel, so the snapshot shows through at every
// opacity, including those outside 1..99. A pixel one step off white is mixed by the same formula
// as any drawn pixel.
TEST_F(EffectsTest, BlendShowsSnapshotWhereWorkIsWhiteAtEveryOpacity) {
  for (int opacity : {-1, 0, 1, 50, 99, 100, 101}) {
    EXPECT_EQ(BlendOne(Blend, clWhite, RGB(9, 8, 7), opacity), RGB(9, 8, 7)) << opacity;
    // One channel off white is a drawn pixel.
    const TColor nearWhite = RGB(255, 254, 255);
    const TColor expected = opacity >= 1 && opacity <= 99
                                ? RGB((255 * opacity + 9 * (100 - opacity)) / 100,
                                      (254 * opacity + 8 * (100 - opacity)) / 100,
                                      (255 * opacity + 7 * (100 - opacity)) / 100)
                                : nearWhite;
    EXPECT_EQ(BlendOne(Blend, nearWhite, RGB(9, 8, 7), opacity), expected) << opacity;
  }
}

// SetReservedColors stores the fitted white in WhiteRGB. Blend then treats exactly that value as
// undrawn, while true clWhite becomes a drawn colour and stays as it is at opacity 100.
TEST_F(EffectsTest, BlendComparesWithTheFittedWhiteBytes) {
  // On a 16-bit display white comes back as something else; that value marks undrawn pixels.
  const TColor fitted = RGB(248, 252, 248);
  SetReservedColors(paint_test::kTrans, paint_test::kInvert, fitted, true);
  EXPECT_EQ(WhiteRGB.Red, 248);
  EXPECT_EQ(WhiteRGB.Green, 252);
  EXPECT_EQ(WhiteRGB.Blue, 248);
  EXPECT_EQ(BlendOne(Blend, fitted, RGB(1, 2, 3), 100), RGB(1, 2, 3));
  EXPECT_EQ(BlendOne(Blend, clWhite, RGB(1, 2, 3), 100), clWhite);
}

// Only x < 2 and y < 1 are mixed. Red (200 + 0) / 2 and blue (0 + 200) / 2 both give 100 at those
// two pixels.
TEST_F(EffectsTest, BlendTouchesOnlyTheGivenAreaAndNeverReadsPastTheBitmaps) {
  auto work = MakeBitmap(4, 3, RGB(200, 0, 0));
  auto snap = MakeBitmap(4, 3, RGB(0, 0, 200));
  Blend(*work, *snap, 2, 1, 50);
  EXPECT_EQ(paint_test::ChangedPixels(*work, RGB(200, 0, 0)),
            (std::vector<TPoint>{Point(0, 0), Point(1, 0)}));
  EXPECT_EQ(PixelAt(*work, 0, 0), RGB(100, 0, 100));

  // A zero height or width leaves every pixel as it was.
  Blend(*work, *snap, 0, 3, 50);
  Blend(*work, *snap, 4, 0, 50);
  EXPECT_EQ(PixelAt(*work, 2, 2), RGB(200, 0, 0));

  // Asked for more than the bitmaps hold (a tool that never began a stroke): only what exists.
  auto small = MakeBitmap(2, 2, clWhite);
  // The white 2 x 2 bitmap is undrawn everywhere, so all four pixels take the snapshot's colour
  // and none differ from it. The 64 x 64 area is cut to what both bitmaps hold.
  Blend(*small, *snap, 64, 64, 50);
  EXPECT_EQ(paint_test::ChangedPixels(*small, RGB(0, 0, 200)).size(), 0u);
  // With an empty work bitmap, both routines are only required to return.
  TBitmap empty;
  Blend(empty, *snap, 4, 3, 50);
  BlendChanged(empty, *snap, 4, 3, 50);
}

// Mixing a value with itself gives (v * p + v * (100 - p)) / 100 = v for any p, so repeated passes
// do not drift.
TEST_F(EffectsTest, BlendOfAnAlreadyBlendedPixelKeepsIt) {
  // Brush and spray blend the same bitmap again; equal values mix to themselves.
  for (int opacity : {1, 37, 50, 99})
    EXPECT_EQ(BlendOne(Blend, RGB(17, 130, 254), RGB(17, 130, 254), opacity), RGB(17, 130, 254));
}

// BlendChanged mixes only pixels that differ from the snapshot in some channel, with the same
// rounding, and only for opacities in 1..99. For example, (10, 20, 31) over (10, 20, 30) at 50
// gives blue (31 + 30) / 2 = 30.
TEST_F(EffectsTest, BlendChangedMixesOnlyPixelsThatDifferFromTheSnapshot) {
  const MixCase cases[] = {
      // Opaque settings change nothing.
      {0, RGB(255, 0, 0), RGB(0, 0, 0), RGB(255, 0, 0)},
      {100, RGB(255, 0, 0), RGB(0, 0, 0), RGB(255, 0, 0)},
      {50, RGB(10, 20, 30), RGB(10, 20, 30), RGB(10, 20, 30)},
      // One channel differing is enough to mix all three.
      {50, RGB(10, 20, 31), RGB(10, 20, 30), RGB(10, 20, 30)},
      {50, RGB(255, 100, 0), RGB(0, 100, 255), RGB(127, 100, 127)},
      // No white rule: white is mixed like any colour.
      {50, clWhite, RGB(0, 0, 0), RGB(127, 127, 127)},
  };
  for (const MixCase& c : cases)
    EXPECT_EQ(BlendOne(BlendChanged, c.work, c.snap, c.opacity), c.expected)
        << "opacity " << c.opacity;
}

// The dropper's own operations are empty, so it shows the base operations alone.
using Probe = TZmDropper;

// With Shift, the pointer's x is kept and y becomes StartY plus |x - StartX| toward the pointer's
// side. From (10, 10), pointer (15, 8) has dx 5 and lies above, so y = 10 - 5 = 5. On the start
// row or column the point is left alone.
TEST_F(EffectsTest, CheckShiftStateKeepsToTheDiagonalThroughTheStart) {
  struct Case {
    TShiftState shift;
    int x, y;
    int curX, curY;
  };
  const Case cases[] = {
      {0, 15, 8, 15, 8},          // no Shift: the pointer
      {ssAlt, 3, 4, 3, 4},        // Alt alone is no constraint
      {ssShift, 15, 8, 15, 5},    // right and up
      {ssShift, 13, 14, 13, 13},  // right and down
      {ssShift, 4, 20, 4, 16},    // left and down
      {ssShift, 6, 7, 6, 6},      // left and up
      {ssShift | ssAlt, 12, 30, 12, 12},
      {ssShift, 10, 25, -1, -1},  // start column: keeps the last point
      {ssShift, 30, 10, -1, -1},  // start row
  };
  auto tool = MakeTool<Probe>();
  for (const Case& c : cases) {
    // Each case is reset first, so a case that leaves the point alone shows as -1, -1.
    tool->StartX = 10;
    tool->StartY = 10;
    tool->CurX = -1;
    tool->CurY = -1;
    tool->CheckShiftState(c.shift, c.x, c.y);
    EXPECT_EQ(Point(tool->CurX, tool->CurY), Point(c.curX, c.curY)) << c.x << "," << c.y;
  }
}

// Equal arguments, a sign change, and both ends of the 32-bit range.
TEST_F(EffectsTest, IntMinAndIntMax) {
  EXPECT_EQ(IntMin(3, 3), 3);
  EXPECT_EQ(IntMax(3, 3), 3);
  EXPECT_EQ(IntMin(-1, 0), -1);
  EXPECT_EQ(IntMax(-1, 0), 0);
  EXPECT_EQ(IntMin(INT32_MIN, INT32_MAX), INT32_MIN);
  EXPECT_EQ(IntMax(INT32_MIN, INT32_MAX), INT32_MAX);
}

// The grid line colour expected from DrawGrid, in both solid and dotted modes.
constexpr TColor kGrid = RGB(192, 192, 192);

// Reference grid: lines lie at every multiple of cell, and nothing is drawn at or past cols * cell
// or rows * cell. With 16 cells of 8, the last column line is at x = 120, and x = 128 stays
// background.
bool OnGrid(int x, int y, int cols, int rows, int cell) {
  if (x >= cols * cell || y >= rows * cell) return false;
  return x % cell == 0 || y % cell == 0;
}

// The last argument false selects solid lines, so every grid pixel is kGrid and everything else
// keeps the background.
TEST_F(EffectsTest, DrawGridSolidLinesStopBeforeTheRightAndBottomEdges) {
  SetReservedColors(paint_test::kTrans, paint_test::kInvert, clWhite, false);
  auto bmp = MakeBitmap(136, 136, kBackground);
  DrawGrid(bmp->Canvas(), 16, 16, 8);
  for (int y = 0; y < 136; ++y)
    for (int x = 0; x < 136; ++x)
      ASSERT_EQ(PixelAt(*bmp, x, y), OnGrid(x, y, 16, 16, 8) ? kGrid : kBackground)
          << x << "," << y;
}

// Cells under 3 pixels, or zero columns or rows, draw nothing in either mode.
TEST_F(EffectsTest, DrawGridNeedsThreePixelCellsAndAPicture) {
  for (bool dotted : {true, false}) {
    SetReservedColors(paint_test::kTrans, paint_test::kInvert, clWhite, dotted);
    const int shapes[][3] = {{16, 16, 2}, {16, 16, 1}, {16, 16, 0}, {0, 16, 8}, {16, 0, 8}};
    for (const auto& s : shapes) {
      auto bmp = MakeBitmap(40, 40, kBackground);
      DrawGrid(bmp->Canvas(), s[0], s[1], s[2]);
      EXPECT_TRUE(paint_test::ChangedPixels(*bmp, kBackground).empty())
          << s[0] << "x" << s[1] << " cell " << s[2];
    }
  }
}

// Grid pixels may only be kGrid or background. Away from crossings, neighbouring pixels along each
// line must alternate.
TEST_F(EffectsTest, DrawGridDottedSetsEveryOtherPixelOfEachLine) {
  for (int cell : {3, 8}) {
    const int cols = 5, rows = 4;
    auto bmp = MakeBitmap(cols * cell + 4, rows * cell + 4, kBackground);
    DrawGrid(bmp->Canvas(), cols, rows, cell);
    for (int y = 0; y < bmp->Height(); ++y) {
      for (int x = 0; x < bmp->Width(); ++x) {
        const TColor c = PixelAt(*bmp, x, y);
        if (OnGrid(x, y, cols, rows, cell)) {
          ASSERT_TRUE(c == kGrid || c == kBackground) << x << "," << y;
        } else {
          ASSERT_EQ(c, kBackground) << x << "," << y;
        }
      }
    }
    // Away from the crossings, neighbours along a line differ: one set, one not.
    for (int i = 0; i < cols; ++i) {
      // Skips y where y or y + 1 falls on a crossing row, since a crossing pixel lies on two
      // lines.
      for (int y = 1; y + 1 < rows * cell; ++y) {
        if (y % cell == 0 || (y + 1) % cell == 0) continue;
        EXPECT_NE(PixelAt(*bmp, i * cell, y), PixelAt(*bmp, i * cell, y + 1))
            << "column line " << i << " at y " << y << " cell " << cell;
      }
    }
    for (int i = 0; i < rows; ++i) {
      for (int x = 1; x + 1 < cols * cell; ++x) {
        if (x % cell == 0 || (x + 1) % cell == 0) continue;
        EXPECT_NE(PixelAt(*bmp, x, i * cell), PixelAt(*bmp, x + 1, i * cell))
            << "row line " << i << " at x " << x << " cell " << cell;
      }
    }
  }
}

// The grid is the pen's MoveTo/LineTo pairs, pixel for pixel, clipped to the bitmap.
TEST_F(EffectsTest, DrawGridMatchesTheLinesOfItsPen) {
  // Grid shape and bitmap size. Some bitmaps are smaller than the grid, so clipping is compared
  // too.
  struct Case {
    int cols, rows, cell, bmpW, bmpH;
  };
  const Case cases[] = {{16, 16, 8, 136, 136}, {5, 4, 3, 20, 16}, {7, 3, 5, 40, 20},
                        {6, 6, 7, 30, 50},     {9, 2, 4, 36, 8},  {3, 3, 16, 48, 48}};
  for (bool dotted : {true, false}) {
    SetReservedColors(paint_test::kTrans, paint_test::kInvert, clWhite, dotted);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows) + " cell " +
                   std::to_string(c.cell) + (dotted ? " dotted" : " solid"));
      auto grid = MakeBitmap(c.bmpW, c.bmpH, kBackground);
      DrawGrid(grid->Canvas(), c.cols, c.rows, c.cell);
      auto lines = MakeBitmap(c.bmpW, c.bmpH, kBackground);
      TCanvas& canvas = lines->Canvas();
      // The reference canvas borrows the grid's pen handle so its dotted pattern matches. In solid
      // mode its colour is also set to kGrid.
      canvas.Pen().SetHandle(grid->Canvas().Pen().Handle());
      if (!dotted) canvas.Pen().SetColor(kGrid);
      // Lines run to rows * cell and cols * cell, and LineTo leaves out its end point, which
      // matches OnGrid leaving out the closing edge.
      for (int i = 0; i < c.cols; ++i) {
        canvas.MoveTo(i * c.cell, 0);
        canvas.LineTo(i * c.cell, c.rows * c.cell);
      }
      for (int i = 0; i < c.rows; ++i) {
        canvas.MoveTo(0, i * c.cell);
        canvas.LineTo(c.cols * c.cell, i * c.cell);
      }
      for (int y = 0; y < c.bmpH; ++y)
        for (int x = 0; x < c.bmpW; ++x)
          ASSERT_EQ(PixelAt(*grid, x, y), PixelAt(*lines, x, y)) << x << "," << y;
    }
  }
}

// Dotted mode leaves an alternate-style pen whose brush colour is kGrid, while Color() reads
// black. Solid mode leaves no handle and a 1-pixel solid pen of kGrid.
TEST_F(EffectsTest, DrawGridLeavesItsPenOnTheCanvas) {
  auto bmp = MakeBitmap(24, 24, kBackground);
  TPen& pen = bmp->Canvas().Pen();
  DrawGrid(bmp->Canvas(), 3, 3, 8);
  ASSERT_TRUE(pen.Handle() != nullptr);
  EXPECT_EQ(pen.Handle()->style & PS_STYLE_MASK, PS_ALTERNATE);
  EXPECT_EQ(pen.Handle()->brush.lbColor, kGrid);
  // The taken-over pen reads black, so a change of style makes a black pen.
  EXPECT_EQ(pen.Color(), clBlack);

  SetReservedColors(paint_test::kTrans, paint_test::kInvert, clWhite, false);
  DrawGrid(bmp->Canvas(), 3, 3, 8);
  EXPECT_TRUE(pen.Handle() == nullptr);
  EXPECT_EQ(pen.Color(), kGrid);
  EXPECT_EQ(pen.Style(), psSolid);
  EXPECT_EQ(pen.Width(), 1);
}

// The 6 x 6 squares of the frame's handles, by their centres.
bool InHandle(int x, int y, const std::vector<TPoint>& centres) {
  // Each handle spans centre - 3 to centre + 2 in both directions: six pixels.
  for (const TPoint& c : centres)
    if (x >= c.X - 3 && x < c.X + 3 && y >= c.Y - 3 && y < c.Y + 3) return true;
  return false;
}

// Eight handles sit at the corners and side midpoints of r, each with a pen-coloured border one
// pixel wide and white inside. Outside the handles, only the outline may differ from the
// background, and every side must show both pen and white pixels.
void ExpectSelFrame(const TBitmap& bmp, const TRect& r, TColor pen) {
  // The halves use integer division, so on an odd size the middle handles sit left of or above the
  // true centre.
  const int hw = r.Width() / 2, hh = r.Height() / 2;
  const std::vector<TPoint> centres = {
      {r.Left, r.Top},     {r.Left, r.Top + hh},  {r.Left, r.Bottom}, {r.Left + hw, r.Bottom},
      {r.Right, r.Bottom}, {r.Right, r.Top + hh}, {r.Right, r.Top},   {r.Left + hw, r.Top}};
  for (const TPoint& c : centres)
    for (int y = c.Y - 3; y < c.Y + 3; ++y)
      for (int x = c.X - 3; x < c.X + 3; ++x) {
        const bool border = x == c.X - 3 || x == c.X + 2 || y == c.Y - 3 || y == c.Y + 2;
        ASSERT_EQ(PixelAt(bmp, x, y), border ? pen : clWhite)
            << "handle at " << c.X << "," << c.Y << ": " << x << "," << y;
      }

  // The outline lies one pixel inside r on every side.
  const int l = r.Left + 1, t = r.Top + 1, rt = r.Right - 1, b = r.Bottom - 1;
  std::set<std::pair<int, TColor>> sideColours;  // (side, colour) seen on the outline
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      if (InHandle(x, y, centres)) continue;
      const bool vertical = (x == l || x == rt) && y >= t && y <= b;
      const bool horizontal = (y == t || y == b) && x >= l && x <= rt;
      const TColor c = PixelAt(bmp, x, y);
      if (!vertical && !horizontal) {
        ASSERT_EQ(c, kBackground) << x << "," << y;
        continue;
      }
      ASSERT_TRUE(c == pen || c == clWhite) << x << "," << y;
      // Corner pixels count as part of the vertical side they lie on.
      const int side = x == l ? 0 : x == rt ? 1 : y == t ? 2 : 3;
      sideColours.insert({side, c});
    }
  for (int side = 0; side < 4; ++side) {
    EXPECT_EQ(sideColours.count({side, pen}), 1u) << "side " << side << " has no dots";
    EXPECT_EQ(sideColours.count({side, clWhite}), 1u) << "side " << side << " is not dotted";
  }
}

TEST_F(EffectsTest, DrawSelFrameDrawsAnInsetDottedOutlineAndEightHandles) {
  struct Case {
    const char* name;
    bool gridFirst;
    bool dotted;
    TColor pen;
  };
  // The frame takes the pen the grid left on the canvas.
  const Case cases[] = {{"no grid", false, true, clBlack},
                        {"after the dotted grid", true, true, clBlack},
                        {"after the solid grid", true, false, kGrid}};
  const TRect r = Rect(10, 10, 50, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetReservedColors(paint_test::kTrans, paint_test::kInvert, clWhite, c.dotted);
    auto bmp = MakeBitmap(64, 48, kBackground);
    if (c.gridFirst) {
      DrawGrid(bmp->Canvas(), 8, 6, 8);
      // Copying a clean bitmap over the grid wipes the picture, so only the pen the grid left
      // behind can affect the frame.
      auto clean = MakeBitmap(64, 48, kBackground);
      BitBlt(bmp->Canvas().Handle(), 0, 0, 64, 48, clean->Canvas().Handle(), 0, 0, SRCCOPY);
    }
    DrawSelFrame(bmp->Canvas(), r);
    ExpectSelFrame(*bmp, r, c.pen);
    EXPECT_EQ(r, Rect(10, 10, 50, 30));
  }
}

TEST_F(EffectsTest, DrawSelFrameOfOddSizeTruncatesTheMiddleHandles) {
  auto bmp = MakeBitmap(64, 48, kBackground);
  // A 21 x 15 frame gives hw = 10 and hh = 7. The top middle handle centres at (19, 9) and the
  // left middle one at (9, 16).
  DrawSelFrame(bmp->Canvas(), Rect(9, 9, 30, 24));  // 21 x 15: middles at +10 and +7
  ExpectSelFrame(*bmp, Rect(9, 9, 30, 24), clBlack);
  // (16, 6) and (6, 13) are the top-left border pixels of those two middle handles.
  EXPECT_EQ(PixelAt(*bmp, 9 + 10 - 3, 6), clBlack);
  EXPECT_EQ(PixelAt(*bmp, 6, 9 + 7 - 3), clBlack);
}

}  // namespace
