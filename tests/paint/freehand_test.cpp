// Pencil, brush, eraser, dropper and fill on small images, checked pixel by pixel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "paint/ov_FreehandTools.h"
#include "paint_fixture.h"

namespace {

using paint_test::kTrans;
constexpr TColor kGrey = RGB(200, 200, 200);

// One channel of Blend's mix.
int Mix(int w, int s, int p) { return (w * p + s * (100 - p)) / 100; }
TColor MixColor(TColor w, TColor s, int p) {
  return RGB(Mix(GetRValue(w), GetRValue(s), p), Mix(GetGValue(w), GetGValue(s), p),
             Mix(GetBValue(w), GetBValue(s), p));
}

// Every pixel of a bitmap, row by row.
std::vector<TColor> All(const TBitmap& bmp) {
  std::vector<TColor> out;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) out.push_back(paint_test::PixelAt(bmp, x, y));
  return out;
}

class FreehandTest : public PaintFixture {
 protected:
  // The colours down column 15 of a horizontal stroke along row 10, rows 5 to 15.
  std::vector<TColor> BrushColumn(TColor color, int opacity, int core, int rings,
                                  int* opacityAfter = nullptr);
  // The fill map below, painted on a fresh image.
  void MakeFillImage();
};

// The brush's widths as the main window passes them: core width and soft rings in one value.
int BrushWidth(int core, int rings) { return core * 65536 + rings; }

// ---- pencil and eraser --------------------------------------------------------------------

TEST_F(FreehandTest, PencilClickWithoutMovementSetsExactlyThatPixel) {
  MakeImage(12, 12, 4, kGrey);
  auto pencil = MakeTool<TZmPencil>(100);
  pencil->SetValue(clBlack, 0, 0, 1, int(PS_GEOMETRIC), int(BS_SOLID));
  pencil->OnMouseDown(0, 5, 7);
  pencil->OnMouseUp(0, 5, 7);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      EXPECT_EQ(Image(x, y), (x == 5 && y == 7) ? clBlack : kGrey) << x << "," << y;
}

// A 1-pixel stroke paints every point it passed, the release point included, also when the
// pointer reported the press point again before the release.
TEST_F(FreehandTest, PencilPaintsThePointsOfTheStrokeEndsIncluded) {
  struct Case {
    const char* name;
    std::vector<TPoint> moves;  // then the release at the last one
    std::vector<TPoint> painted;
  };
  const Case cases[] = {
      {"drag along a row", {{3, 2}, {4, 2}, {4, 2}}, {{2, 2}, {3, 2}, {4, 2}}},
      {"jump then release there", {{6, 2}, {6, 2}}, {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}}},
      {"click with a repeated move", {{2, 2}, {2, 2}}, {{2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeImage(8, 5, 1, kGrey);
    auto pencil = MakeTool<TZmPencil>(100);
    pencil->SetValue(clBlack, 0, 0, 1, int(PS_GEOMETRIC), int(BS_SOLID));
    pencil->OnMouseDown(0, 2, 2);
    for (std::size_t i = 0; i + 1 < c.moves.size(); ++i)
      pencil->OnMouseMove(0, c.moves[i].X, c.moves[i].Y);
    pencil->OnMouseUp(0, c.moves.back().X, c.moves.back().Y);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 8; ++x) {
        bool want = false;
        for (const TPoint& p : c.painted) want = want || (p.X == x && p.Y == y);
        EXPECT_EQ(Image(x, y), want ? clBlack : kGrey) << x << "," << y;
      }
  }
}

TEST_F(FreehandTest, PencilStrokeCrossingItselfKeepsOneMix) {
  MakeImage(12, 12, 1, kGrey);
  auto pencil = MakeTool<TZmPencil>(50);
  pencil->SetValue(clBlack, 0, 0, 1, int(PS_GEOMETRIC), int(BS_SOLID));
  pencil->OnMouseDown(0, 2, 2);
  pencil->OnMouseMove(0, 10, 10);
  pencil->OnMouseMove(0, 10, 2);
  pencil->OnMouseUp(0, 2, 10);
  const TColor half = MixColor(clBlack, kGrey, 50);
  int drawn = 0;
  for (TColor c : All(*image)) {
    if (c == kGrey) continue;
    EXPECT_EQ(c, half);
    ++drawn;
  }
  EXPECT_GT(drawn, 20);
  EXPECT_EQ(Image(6, 6), half);  // where the two diagonals cross
}

// Strokes in the transparent colour replace pixels exactly, whatever the opacity.
TEST_F(FreehandTest, TransparentStrokesAreOpaque) {
  struct Case {
    const char* name;
    bool eraser;
    TColor color;
    int opacity;
  };
  const Case cases[] = {
      {"pencil in TransColor", false, kTrans, 30},
      {"eraser", true, kTrans, 40},
      {"eraser at 0", true, kTrans, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeImage(10, 10, 2, kGrey);
    std::unique_ptr<TZmPencil> tool;
    if (c.eraser) {
      tool = MakeTool<TZmEraser>(c.opacity);
    } else {
      tool = MakeTool<TZmPencil>(c.opacity);
    }
    tool->SetValue(c.color, 0, 0, 2, int(PS_GEOMETRIC), 0);
    EXPECT_EQ(tool->Opacity, 100);
    tool->OnMouseDown(0, 1, 5);
    tool->OnMouseMove(0, 5, 5);
    tool->OnMouseUp(0, 8, 5);
    int drawn = 0;
    for (TColor px : All(*image)) {
      EXPECT_TRUE(px == kGrey || px == kTrans) << std::hex << px;
      drawn += px == kTrans;
    }
    EXPECT_GT(drawn, 8);
  }
}

TEST_F(FreehandTest, OpacityRuleOfSetValue) {
  struct Case {
    const char* name;
    int made;
    TColor color;
    int expected;
  };
  const Case cases[] = {
      {"pencil, plain colour", 40, clBlack, 40}, {"pencil, TransColor", 40, kTrans, 100},
      {"brush, TransColor", 40, kTrans, 100},    {"fill, TransColor", 40, kTrans, 40},
      {"spray, TransColor", 40, kTrans, 40},     {"eraser", 40, clBlack, 100},
  };
  MakeImage(4, 4, 1, kGrey);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    std::unique_ptr<TZmPaint> tool;
    if (name.rfind("pencil", 0) == 0) tool = MakeTool<TZmPencil>(c.made);
    if (name.rfind("brush", 0) == 0) tool = MakeTool<TZmBrush>(c.made);
    if (name.rfind("fill", 0) == 0) tool = MakeTool<TZmFill>(c.made);
    if (name.rfind("spray", 0) == 0) tool = MakeTool<TZmSpray>(c.made);
    if (name.rfind("eraser", 0) == 0) tool = MakeTool<TZmEraser>(c.made);
    tool->SetValue(c.color, 0, 0, 1, 0, 0);
    EXPECT_EQ(tool->Opacity, c.expected);
  }
}

TEST_F(FreehandTest, PointListFullIgnoresFurtherPositionsButStillCommits) {
  MakeImage(16, 16, 1, kGrey);
  auto pencil = MakeTool<TZmPencil>(100);
  pencil->SetValue(clBlack, 0, 0, 1, int(PS_GEOMETRIC), int(BS_SOLID));
  pencil->OnMouseDown(0, 1, 1);
  // A stroke that has used all but the last place, all of it on (1, 1).
  for (int i = 1; i < kStrokePoints - 1; ++i) pencil->Points[std::size_t(i)] = Point(1, 1);
  pencil->LastIndex = kStrokePoints - 2;
  pencil->OnMouseMove(0, 1, 10);   // takes the last place
  pencil->OnMouseMove(0, 14, 10);  // dropped
  pencil->OnMouseUp(0, 14, 14);    // dropped; the stroke so far is committed
  EXPECT_EQ(pencil->LastIndex, kStrokePoints - 1);
  EXPECT_EQ(pencil->Points.back(), Point(1, 10));
  EXPECT_EQ(Image(1, 5), clBlack);
  EXPECT_EQ(Image(8, 10), kGrey);
}

// A tool made anew while the button is held gets moves and the release without a press.
TEST_F(FreehandTest, MovesAndReleaseWithoutPressChangeNothing) {
  MakeImage(8, 8, 2, kGrey);
  std::vector<std::unique_ptr<TZmPaint>> tools;
  tools.push_back(MakeTool<TZmPencil>(100));
  tools.push_back(MakeTool<TZmBrush>(100));
  tools.push_back(MakeTool<TZmEraser>(100));
  tools.push_back(MakeTool<TZmFill>(100));
  for (auto& tool : tools) {
    tool->SetValue(clBlack, 0, 0, BrushWidth(3, 2), int(PS_GEOMETRIC), int(BS_SOLID));
    tool->OnMouseMove(0, 3, 3);
    tool->OnMouseUp(0, 4, 4);
  }
  for (TColor c : All(*image)) EXPECT_EQ(c, kGrey);
}

// ---- brush --------------------------------------------------------------------------------

std::vector<TColor> FreehandTest::BrushColumn(TColor color, int opacity, int core, int rings,
                                              int* opacityAfter) {
  MakeImage(30, 21, 2, kGrey);
  auto brush = MakeTool<TZmBrush>(opacity);
  brush->SetValue(color, 0, 0, BrushWidth(core, rings), int(PS_GEOMETRIC), int(BS_SOLID));
  brush->OnMouseDown(0, 5, 10);
  brush->OnMouseMove(0, 15, 10);
  brush->OnMouseUp(0, 25, 10);
  if (opacityAfter) *opacityAfter = brush->Opacity;
  std::vector<TColor> column;
  for (int y = 5; y <= 15; ++y) column.push_back(Image(15, y));
  return column;
}

TEST_F(FreehandTest, BrushRingsFadeOutwardsAroundAnOpaqueCore) {
  // Width 7, 5 and 3 rings at opacity 100: the outer band keeps 0.8 x 0.8 of the colour,
  // the middle one 0.8, the core all of it.
  const TColor outer = MixColor(MixColor(clBlack, kGrey, 80), kGrey, 80);
  const TColor middle = MixColor(clBlack, kGrey, 80);
  const std::vector<TColor> expected = {kGrey,   kGrey,  outer, middle, clBlack, clBlack,
                                        clBlack, middle, outer, kGrey,  kGrey};
  EXPECT_EQ(BrushColumn(clBlack, 100, 3, 2), expected);
}

TEST_F(FreehandTest, BrushBelowTwentyWorksAtTwentyWithAHardEdge) {
  // The ring blends run at 0, which is opaque; only the two blends at 20 mix.
  const TColor faint = MixColor(MixColor(clBlack, kGrey, 20), kGrey, 20);
  const std::vector<TColor> expected = {kGrey, kGrey, faint, faint, faint, faint,
                                        faint, faint, faint, kGrey, kGrey};
  int opacity = 0;
  EXPECT_EQ(BrushColumn(clBlack, 0, 3, 2, &opacity), expected);
  EXPECT_EQ(opacity, 20);
}

TEST_F(FreehandTest, BrushInTransColorIsOneOpaqueStrokeOfTheWidestRing) {
  const std::vector<TColor> expected = {kGrey,  kGrey,  kTrans, kTrans, kTrans, kTrans,
                                        kTrans, kTrans, kTrans, kGrey,  kGrey};
  EXPECT_EQ(BrushColumn(kTrans, 60, 3, 2), expected);
}

TEST_F(FreehandTest, BrushStrokeReachesTheReleasePoint) {
  MakeImage(30, 21, 1, kGrey);
  auto brush = MakeTool<TZmBrush>(100);
  brush->SetValue(clBlack, 0, 0, BrushWidth(3, 2), int(PS_GEOMETRIC), int(BS_SOLID));
  brush->OnMouseDown(0, 5, 10);
  brush->OnMouseMove(0, 12, 10);
  brush->OnMouseUp(0, 24, 4);
  EXPECT_EQ(Image(24, 4), clBlack);
  EXPECT_EQ(Image(5, 10), clBlack);
}

// ---- dropper ------------------------------------------------------------------------------

TEST_F(FreehandTest, DropperLeavesTheImageAlone) {
  MakeImage(6, 6, 2, kGrey);
  auto dropper = MakeTool<TZmDropper>(100);
  dropper->SetValue(0, 0, 0, 0, 0, 0);
  dropper->OnMouseDown(0, 2, 2);
  dropper->OnMouseMove(0, 3, 3);
  dropper->OnMouseUp(0, 3, 3);
  for (TColor c : All(*image)) EXPECT_EQ(c, kGrey);
}

// ---- fill ---------------------------------------------------------------------------------

// '.' grey, 'W' black, 'o' grey with one channel off by one.
const char* const kFillMap[] = {
    ".W..W...",  //
    "W...W...",  //
    "..o.W...",  //
    "....W...",  //
    "....W...",  //
};

TColor MapColor(int x, int y) {
  switch (kFillMap[y][x]) {
    case 'W':
      return clBlack;
    case 'o':
      return RGB(200, 200, 201);
    default:
      return kGrey;
  }
}

void FreehandTest::MakeFillImage() {
  MakeImage(8, 5, 2, kGrey);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 8; ++x) paint_test::PutPixel(*image, x, y, MapColor(x, y));
}

// The fill reaches the 4-connected pixels of exactly the clicked colour.
bool Reached(int x, int y) { return kFillMap[y][x] == '.' && x < 4 && !(x == 0 && y == 0); }

TEST_F(FreehandTest, FillCoversTheConnectedAreaOfExactlyTheClickedColour) {
  struct Case {
    const char* name;
    TColor color;
    int opacity;
    TColor filled;
  };
  const Case cases[] = {
      {"opaque", clRed, 100, clRed},
      {"opacity 0 is opaque", clRed, 0, clRed},
      // Mixed twice: once by the fill's own mix, once by the show.
      {"opacity 50", clBlack, 50, MixColor(MixColor(clBlack, kGrey, 50), kGrey, 50)},
      {"TransColor mixes", kTrans, 50, MixColor(MixColor(kTrans, kGrey, 50), kGrey, 50)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFillImage();
    auto fill = MakeTool<TZmFill>(c.opacity);
    fill->SetValue(c.color, 0, 0, 0, 0, 0);
    fill->OnMouseDown(0, 3, 3);
    fill->OnMouseUp(0, 3, 3);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(Image(x, y), Reached(x, y) ? c.filled : MapColor(x, y)) << x << "," << y;
  }
}

TEST_F(FreehandTest, FillThatCannotChangeAnythingLeavesTheImage) {
  struct Case {
    const char* name;
    TColor color;
    int x;
    int y;
  };
  const Case cases[] = {
      {"same colour", kGrey, 3, 3},
      {"outside the image", clRed, 20, 3},
      {"left of the image", clRed, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFillImage();
    const std::vector<TColor> before = All(*image);
    auto fill = MakeTool<TZmFill>(100);
    fill->SetValue(c.color, 0, 0, 0, 0, 0);
    fill->OnMouseDown(0, c.x, c.y);
    fill->OnMouseUp(0, c.x, c.y);
    EXPECT_EQ(All(*image), before);
  }
}

}  // namespace
