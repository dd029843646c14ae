// The draw cycle and the shape tools: what ends up in the image and on the view.
#include <algorithm>
#include <functional>
#include <memory>

#include "paint/ov_ShapeTools.h"
#include "paint_fixture.h"

using paint_test::kBackground;
using paint_test::kTrans;
using paint_test::MakeBitmap;
using paint_test::PixelAt;
using paint_test::PutPixel;

namespace {

constexpr TColor kInk = RGB(200, 30, 60);

// Smallest box holding every pixel of the image that is no longer kBackground.
TRect ChangedBox(const TBitmap& bmp) {
  TRect box = Rect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
  for (const TPoint& p : paint_test::ChangedPixels(bmp, kBackground)) {
    box.Left = std::min(box.Left, p.X);
    box.Top = std::min(box.Top, p.Y);
    box.Right = std::max(box.Right, p.X + 1);
    box.Bottom = std::max(box.Bottom, p.Y + 1);
  }
  return box;
}

class ShapesTest : public PaintFixture {
 protected:
  void SetUp() override {
    PaintFixture::SetUp();
    MakeImage(32, 32, 4);
  }

  // Press, one move, release: the way a drag reaches a tool.
  void Drag(TZmPaint& tool, TPoint from, TPoint to, TShiftState shift = 0) {
    tool.OnMouseDown(shift, from.X, from.Y);
    tool.OnMouseMove(shift, to.X, to.Y);
    tool.OnMouseUp(shift, to.X, to.Y);
  }

  // Every pixel a gradient of its own, so a mix or a copy from the wrong place shows.
  void PaintGradient() {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) PutPixel(*image, x, y, RGB(4 * x + 3, 4 * y + 5, 90));
  }
  static TColor Gradient(int x, int y) { return RGB(4 * x + 3, 4 * y + 5, 90); }
};

TEST_F(ShapesTest, LineSetsBothEndPixelsAndIgnoresShiftAndAlt) {
  struct Case {
    TPoint from, to;
    TShiftState shift;
  };
  const Case cases[] = {{{2, 2}, {6, 4}, 0},
                        {{6, 4}, {2, 2}, 0},
                        {{3, 1}, {3, 9}, 0},
                        {{9, 5}, {1, 5}, 0},
                        {{2, 2}, {6, 4}, ssShift},
                        {{2, 2}, {6, 4}, ssAlt},
                        {{0, 0}, {31, 13}, ssShift | ssAlt}};
  for (const Case& c : cases) {
    MakeImage(32, 32, 4);
    auto line = MakeTool<TZmLine>();
    line->SetValue(kInk, 0, 0, 1, 0, 0);
    Drag(*line, c.from, c.to, c.shift);
    const auto changed = paint_test::ChangedPixels(*image, kBackground);
    SCOPED_TRACE(paint_test::Picture(*image, kBackground, kInk));
    EXPECT_EQ(Image(c.from.X, c.from.Y), kInk);
    EXPECT_EQ(Image(c.to.X, c.to.Y), kInk);
    const int length = std::max(std::abs(c.to.X - c.from.X), std::abs(c.to.Y - c.from.Y)) + 1;
    EXPECT_EQ(int(changed.size()), length);
    for (const TPoint& p : changed) EXPECT_EQ(Image(p.X, p.Y), kInk);
  }
}

TEST_F(ShapesTest, RubberBandShowsOnTheViewAndReachesTheImageOnRelease) {
  SetReservedColors(kTrans, paint_test::kInvert, clWhite, false);
  auto line = MakeTool<TZmLine>();
  line->SetValue(kInk, 0, 0, 1, 0, 0);
  line->OnMouseDown(0, 1, 1);
  line->OnMouseMove(0, 1, 6);
  line->OnMouseMove(0, 8, 1);  // the first band is drawn over the same snapshot again
  EXPECT_TRUE(paint_test::ChangedPixels(*image, kBackground).empty());
  // Image pixel (x, y) is the block from (4x, 4y); its first row and column carry the grid.
  auto block = [&](int x, int y) { return View(4 * x + 2, 4 * y + 2); };
  EXPECT_EQ(block(5, 1), kInk);
  EXPECT_EQ(block(1, 4), kBackground);
  EXPECT_EQ(View(4 * 5, 4 * 1 + 2), RGB(192, 192, 192));
  EXPECT_EQ(View(4 * 5 + 3, 4 * 1 + 3), kInk);

  line->OnMouseUp(0, 8, 1);
  EXPECT_EQ(ChangedBox(*image), Rect(1, 1, 9, 2));
}

TEST_F(ShapesTest, RectangleBoxFollowsShiftAndAlt) {
  struct Step {
    TPoint to;
    TShiftState shift;
  };
  struct Case {
    const char* name;
    TPoint from;
    std::vector<Step> moves;  // the last one is also the release
    TRect box;                // right and bottom exclusive
  };
  const Case cases[] = {
      {"plain", {10, 10}, {{{20, 14}, 0}}, {10, 10, 20, 14}},
      {"up and left", {10, 10}, {{{4, 6}, 0}}, {4, 6, 10, 10}},
      {"shift square", {10, 10}, {{{20, 14}, ssShift}}, {10, 10, 20, 20}},
      {"shift up and left", {10, 10}, {{{7, 1}, ssShift}}, {7, 7, 10, 10}},
      {"shift on the start row keeps the box",
       {10, 10},
       {{{20, 14}, ssShift}, {{25, 10}, ssShift}},
       {10, 10, 20, 20}},
      {"shift on the start column keeps the box",
       {10, 10},
       {{{20, 14}, ssShift}, {{10, 3}, ssShift}},
       {10, 10, 20, 20}},
      {"alt centre", {10, 10}, {{{14, 13}, ssAlt}}, {6, 7, 14, 13}},
      {"shift and alt", {10, 10}, {{{13, 15}, ssShift | ssAlt}}, {7, 7, 13, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeImage(32, 32, 4);
    auto rect = MakeTool<TZmRectangle>();
    rect->SetValue(kInk, 0, 0, 1, 0, 0);
    rect->OnMouseDown(c.moves.front().shift, c.from.X, c.from.Y);
    for (const Step& s : c.moves) rect->OnMouseMove(s.shift, s.to.X, s.to.Y);
    rect->OnMouseUp(c.moves.back().shift, c.moves.back().to.X, c.moves.back().to.Y);
    EXPECT_EQ(ChangedBox(*image), c.box) << paint_test::Picture(*image, kBackground, kInk);
    // An outline: the pixel inside the corner stays.
    EXPECT_EQ(Image(c.box.Left + 1, c.box.Top + 1), kBackground);
  }
}

TEST_F(ShapesTest, OutlinesMixOnlyTheirEdgeAndLeaveTheInsideExactly) {
  using Make = std::function<std::unique_ptr<TZmRectangle>()>;
  const std::pair<const char*, Make> tools[] = {
      {"rectangle", [this]() { return MakeTool<TZmRectangle>(50); }},
      {"rounded", [this]() { return MakeTool<TZmRoundRect>(50); }},
      {"ellipse", [this]() { return MakeTool<TZmEllipse>(50); }},
  };
  for (const auto& [name, make] : tools) {
    for (int width : {1, 3}) {
      SCOPED_TRACE(std::string(name) + " width " + std::to_string(width));
      MakeImage(32, 32, 4);
      PaintGradient();
      auto tool = make();
      tool->SetValue(kInk, 0, 10, width, 0, 0);
      Drag(*tool, Point(4, 4), Point(28, 24));
      int mixed = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const TColor old = Gradient(x, y), now = Image(x, y);
          if (now == old) continue;
          ++mixed;
          ASSERT_EQ(now, RGB((200 + GetRValue(old)) / 2, (30 + GetGValue(old)) / 2,
                             (60 + GetBValue(old)) / 2))
              << x << "," << y;
        }
      EXPECT_GT(mixed, 40);
      // The middle of the figure is inside it.
      EXPECT_EQ(Image(16, 14), Gradient(16, 14));
    }
  }
}

TEST_F(ShapesTest, FilledFiguresPaintEdgeAndInsideInOneColour) {
  using Make = std::function<std::unique_ptr<TZmRectangle>()>;
  const std::pair<const char*, Make> tools[] = {
      {"rectangle", [this]() { return MakeTool<TZmRectangle>(); }},
      {"rounded", [this]() { return MakeTool<TZmRoundRect>(); }},
      {"ellipse", [this]() { return MakeTool<TZmEllipse>(); }},
  };
  for (const auto& [name, make] : tools) {
    SCOPED_TRACE(name);
    MakeImage(32, 32, 4);
    auto tool = make();
    tool->SetValue(kInk, 0, 10, 1, 1, 0);  // what the editor passes for the filled tools
    Drag(*tool, Point(4, 4), Point(28, 24));
    for (const TPoint& p : paint_test::ChangedPixels(*image, kBackground))
      ASSERT_EQ(Image(p.X, p.Y), kInk) << p.X << "," << p.Y;
    EXPECT_EQ(Image(16, 14), kInk);
    EXPECT_EQ(Image(16, 4), kInk);
    EXPECT_EQ(Image(16, 23), kInk);
    EXPECT_EQ(Image(16, 24), kBackground);
    EXPECT_EQ(ChangedBox(*image), Rect(4, 4, 28, 24));
  }
}

TEST_F(ShapesTest, RoundedCornersAreFiveByFiveWhateverTheWidth) {
  for (int width = 1; width <= 4; ++width) {
    for (int filled : {0, 1}) {
      MakeImage(32, 32, 4);
      auto tool = MakeTool<TZmRoundRect>();
      tool->SetValue(kInk, 0, 10, width, filled, 0);
      EXPECT_EQ(tool->CornerWidth, 5);
      EXPECT_EQ(tool->CornerHeight, 5);
      EXPECT_EQ(tool->StrokeWidth, width);
      EXPECT_EQ(tool->Filled, filled);
      Drag(*tool, Point(4, 4), Point(28, 24));
      // What the canvas draws with the same figure and a 5 x 5 corner ellipse.
      auto expected = MakeBitmap(32, 32, clWhite);
      TCanvas& c = expected->Canvas();
      c.Pen().SetColor(kInk);
      c.Pen().SetWidth(width);
      if (filled) c.Brush().SetColor(kInk);
      c.RoundRect(4, 4, 28, 24, 5, 5);
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
          const TColor e = PixelAt(*expected, x, y);
          ASSERT_EQ(Image(x, y), e == clWhite ? kBackground : e)
              << x << "," << y << " width " << width << " filled " << filled;
        }
    }
  }
}

// Every shape tool drawn in the transparent colour, at an opacity that would otherwise mix.
TEST_F(ShapesTest, ShapesInTheTransparentColourAreExactAtEveryOpacity) {
  using Make = std::function<std::unique_ptr<TZmPaint>(int)>;
  struct Tool {
    const char* name;
    Make make;
    int p3, p5;
  };
  const Tool tools[] = {
      {"line", [this](int o) { return MakeTool<TZmLine>(o); }, 0, 0},
      {"curve", [this](int o) { return MakeTool<TZmCurve>(o); }, 0, 0},
      {"rectangle", [this](int o) { return MakeTool<TZmRectangle>(o); }, 0, 0},
      {"filled rectangle", [this](int o) { return MakeTool<TZmRectangle>(o); }, 0, 1},
      {"rounded", [this](int o) { return MakeTool<TZmRoundRect>(o); }, 10, 0},
      {"filled rounded", [this](int o) { return MakeTool<TZmRoundRect>(o); }, 10, 1},
      {"ellipse", [this](int o) { return MakeTool<TZmEllipse>(o); }, 0, 0},
      {"filled ellipse", [this](int o) { return MakeTool<TZmEllipse>(o); }, 0, 1},
  };
  for (const Tool& t : tools) {
    for (int opacity : {1, 50, 99}) {
      SCOPED_TRACE(std::string(t.name) + " at " + std::to_string(opacity));
      MakeImage(32, 32, 4);
      auto tool = t.make(opacity);
      tool->SetValue(kTrans, 0, t.p3, 2, t.p5, 0);
      EXPECT_EQ(tool->Opacity, 100);
      Drag(*tool, Point(3, 3), Point(25, 20));
      const auto changed = paint_test::ChangedPixels(*image, kBackground);
      EXPECT_GT(changed.size(), 20u);
      for (const TPoint& p : changed) ASSERT_EQ(Image(p.X, p.Y), kTrans) << p.X << "," << p.Y;
    }
  }
  // Any other colour keeps the opacity the tool was made with.
  auto line = MakeTool<TZmLine>(40);
  line->SetValue(kInk, 0, 0, 1, 0, 0);
  EXPECT_EQ(line->Opacity, 40);
}

class CurveTest : public ShapesTest {
 protected:
  void SetUp() override {
    ShapesTest::SetUp();
    curve = MakeTool<TZmCurve>();
  }
  // One click of the curve as the editor makes it: the stage, then press, moves, release.
  void Click(int stage, TPoint press, std::vector<TPoint> moves = {}) {
    curve->SetValue(kInk, 0, 0, 1, stage, 0);
    curve->OnMouseDown(0, press.X, press.Y);
    TPoint last = press;
    for (const TPoint& m : moves) {
      curve->OnMouseMove(0, m.X, m.Y);
      last = m;
    }
    curve->OnMouseUp(0, last.X, last.Y);
  }
  // The untouched image with just the Bezier of these points on it.
  std::unique_ptr<TBitmap> WithBezier(std::array<TPoint, 4> points) {
    auto bmp = MakeBitmap(W, H, kBackground);
    bmp->Canvas().Pen().SetColor(kInk);
    bmp->Canvas().PolyBezier(points.data(), 4);
    return bmp;
  }
  void ExpectImageIs(const TBitmap& expected) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        ASSERT_EQ(Image(x, y), PixelAt(expected, x, y))
            << x << "," << y << "\n"
            << paint_test::Picture(*image, kBackground, kInk) << "expected\n"
            << paint_test::Picture(expected, kBackground, kInk);
  }
  std::unique_ptr<TZmCurve> curve;
};

TEST_F(CurveTest, ThreeClicksLeaveOnlyTheBezier) {
  Click(0, {2, 20}, {{10, 20}, {28, 20}});
  // A straight line without its end pixel, committed already.
  EXPECT_EQ(ChangedBox(*image), Rect(2, 20, 28, 21));
  EXPECT_EQ(Image(28, 20), kBackground);

  Click(1, {12, 4}, {{14, 2}});
  EXPECT_EQ(curve->Points[1], Point(14, 2));
  EXPECT_EQ(curve->Points[2], Point(14, 2));
  ExpectImageIs(*WithBezier({{{2, 20}, {14, 2}, {14, 2}, {28, 20}}}));

  Click(2, {20, 30}, {{24, 28}});
  ExpectImageIs(*WithBezier({{{2, 20}, {14, 2}, {24, 28}, {28, 20}}}));
  // The stage-0 line is gone where the curve does not run.
  EXPECT_EQ(Image(15, 20), kBackground);
}

TEST_F(CurveTest, EveryMoveCommitsIntoTheImage) {
  Click(0, {2, 20}, {{28, 20}});
  curve->SetValue(kInk, 0, 0, 1, 1, 0);
  curve->OnMouseDown(0, 12, 4);
  curve->OnMouseMove(0, 14, 2);
  ExpectImageIs(*WithBezier({{{2, 20}, {14, 2}, {14, 2}, {28, 20}}}));
}

TEST_F(CurveTest, ClicksWithoutMovesUseThePointsTheToolHeld) {
  // A new tool's end point is (0, 0): the first line runs there, its end pixel left out.
  Click(0, {5, 5});
  EXPECT_EQ(ChangedBox(*image), Rect(1, 1, 6, 6));
  EXPECT_EQ(Image(0, 0), kBackground);

  MakeImage(32, 32, 4);
  curve = MakeTool<TZmCurve>();
  Click(0, {2, 20}, {{28, 20}});
  Click(1, {12, 4}, {{14, 2}});
  // The second stage again, released where it was pressed: that point is the first control
  // point, the second keeps the value from before.
  Click(1, {6, 30});
  EXPECT_EQ(curve->Points[1], Point(6, 30));
  EXPECT_EQ(curve->Points[2], Point(14, 2));
  ExpectImageIs(*WithBezier({{{2, 20}, {6, 30}, {14, 2}, {28, 20}}}));
}

// A tool made while the button is held gets moves and a release without a press.
TEST_F(ShapesTest, ToolsWithoutAPressLeaveImageAndViewAlone) {
  using Make = std::function<std::unique_ptr<TZmPaint>()>;
  const Make makers[] = {
      [this]() { return MakeTool<TZmLine>(); },
      [this]() { return MakeTool<TZmCurve>(); },
      [this]() { return MakeTool<TZmRectangle>(50); },
      [this]() { return MakeTool<TZmRoundRect>(); },
      [this]() { return MakeTool<TZmEllipse>(); },
  };
  for (const Make& make : makers) {
    MakeImage(32, 32, 4);
    auto tool = make();
    tool->SetValue(kInk, 0, 10, 2, 1, 0);
    tool->OnMouseMove(0, 5, 6);
    tool->OnMouseMove(ssShift | ssAlt, 40, -3);
    tool->OnMouseUp(0, 7, 8);
    EXPECT_TRUE(paint_test::ChangedPixels(*image, kBackground).empty());
    EXPECT_TRUE(paint_test::ChangedPixels(*view, clBlack).empty());
  }
}

TEST_F(ShapesTest, DragsBeyondTheImageAreClipped) {
  auto rect = MakeTool<TZmRectangle>();
  rect->SetValue(kInk, 0, 0, 1, 1, 0);
  Drag(*rect, Point(20, 20), Point(90, -40));
  EXPECT_EQ(ChangedBox(*image), Rect(20, 0, 32, 20));
  EXPECT_EQ(Image(31, 0), kInk);
}

}  // namespace
