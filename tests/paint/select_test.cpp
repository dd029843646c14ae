// Hit test, keyed paste, Move/Scale, rectangle selection and lasso.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "paint/ov_SelectTools.h"
#include "paint_fixture.h"

namespace {

using paint_test::kTrans;
using paint_test::PixelAt;
using paint_test::PutPixel;

// A colour of its own for every pixel, none of them reserved.
TColor Distinct(int x, int y) { return RGB(10 + x * 7, 10 + y * 7, 90); }

// Supplies a distinct image, a click helper and a lasso starter. Every tool writes its result into
// sel through the pointer given to SetValue.
class SelectTest : public PaintFixture {
 protected:
  // A test may change the transparent colour; the tests after it expect the usual one.
  void TearDown() override { SetReservedColors(kTrans, paint_test::kInvert, clWhite, true); }
  // MakeImage comes first, then every pixel is overwritten with Distinct, so a copied pixel shows
  // which image coordinate it came from.
  void MakeDistinctImage(int w, int h, int zoom) {
    MakeImage(w, h, zoom);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) PutPixel(*image, x, y, Distinct(x, y));
  }
  // A press and release at one point, as the lasso's vertices are clicked.
  static void Click(TZmPaint& tool, int x, int y) {
    tool.OnMouseDown(0, x, y);
    tool.OnMouseUp(0, x, y);
  }
  // The first SetValue sets up the tool with sel. Finished is forced false. The kLassoRestart call
  // arms the marker that, as LassoMarkerStartsANewPath shows, makes the next click start a fresh
  // vertex list at index 0.
  std::unique_ptr<TZmSelectAdv> StartLasso() {
    auto lasso = MakeTool<TZmSelectAdv>(40);
    lasso->SetValue(0, 0, 0, &sel, 0, 0);
    lasso->Finished = false;
    lasso->SetValue(0, 0, 0, &sel, kLassoRestart, 0);
    return lasso;
  }

  // Owned by the fixture, so it outlives each tool that points at it.
  TBitmap sel;  // the caller's selection bitmap
};

// ---- hit test -----------------------------------------------------------------------------

TEST(HitTestSelectionTest, CodesOfPointsAroundARectangle) {
  struct Case {
    TRect r;
    int x;
    int y;
    int code;
  };
  // r is a 10 x 10 selection at (10, 5) drawn at zoom 8. The cases fix the width of the handle
  // bands: with the right edge at 160, x = 164 still gives kHitRight but 165 is kHitOutside; on
  // the left, 74 is already outside.
  const TRect r = Rect(80, 40, 160, 120);
  // For the one-pixel rectangle the corner codes split at the middle: x = 4 gives the left corners
  // and x = 5 the right ones.
  const TRect pixel = Rect(0, 0, 8, 8);  // one image pixel at zoom 8
  const Case cases[] = {
      {r, 82, 43, kHitTopLeft},       {r, 120, 41, kHitTop},          {r, 100, 41, kHitInside},
      {r, 164, 80, kHitRight},        {r, 165, 80, kHitOutside},      {r, 75, 35, kHitInside},
      {r, 164, 124, kHitBottomRight}, {r, 76, 118, kHitBottomLeft},   {r, 158, 38, kHitTopRight},
      {r, 120, 117, kHitBottom},      {r, 84, 80, kHitLeft},          {r, 74, 80, kHitOutside},
      {r, 120, 125, kHitOutside},     {pixel, 4, 0, kHitTopLeft},     {pixel, 5, 4, kHitTopRight},
      {pixel, 4, 8, kHitBottomLeft},  {pixel, 5, 8, kHitBottomRight},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HitTestSelection(c.r, c.x, c.y), c.code) << c.x << "," << c.y;
}

TEST(HitTestSelectionTest, TinyRectangleHasNoMiddleCodes) {
  const TRect pixel = Rect(0, 0, 8, 8);
  // Scans 6 view pixels around the 8 x 8 rectangle. The check relies on the corner codes being
  // numbered from kHitTopLeft upward, so any side-handle code fails it.
  for (int y = -6; y <= 14; ++y)
    for (int x = -6; x <= 14; ++x) {
      const int code = HitTestSelection(pixel, x, y);
      EXPECT_TRUE(code == kHitInside || code == kHitOutside || code >= kHitTopLeft)
          << x << "," << y << " gave " << code;
    }
}

// ---- transparent paste --------------------------------------------------------------------

TEST(PasteTransparentTest, MixesKeysOutAndCopies) {
  // Resets the reserved colours so these cases do not depend on an earlier test that changed them.
  SetReservedColors(kTrans, paint_test::kInvert, clWhite, true);
  struct Case {
    TColor src;
    TColor dst;
    int opacity;
    TColor result;
  };
  // At opacity 50 each channel is averaged: (200 + 100) / 2 = 150, (100 + 100) / 2 = 100, (0 +
  // 100) / 2 = 50. At 33 over black, 255 * 33 / 100 = 84.15 gives 84. Opacities 0, 100 and 250 all
  // copy the source unchanged, and a transparent source leaves the destination as it was.
  const Case cases[] = {
      {RGB(200, 100, 0), RGB(100, 100, 100), 50, RGB(150, 100, 50)},
      {RGB(255, 255, 255), RGB(0, 0, 0), 33, RGB(84, 84, 84)},
      {RGB(200, 100, 0), RGB(100, 100, 100), 0, RGB(200, 100, 0)},
      {RGB(200, 100, 0), RGB(100, 100, 100), 100, RGB(200, 100, 0)},
      {RGB(200, 100, 0), RGB(100, 100, 100), 250, RGB(200, 100, 0)},
      {kTrans, RGB(1, 2, 3), 50, RGB(1, 2, 3)},
      {kTrans, RGB(1, 2, 3), 100, RGB(1, 2, 3)},
      {RGB(234, 234, 235), RGB(1, 2, 3), 100, RGB(234, 234, 235)},  // one channel off
  };
  for (const Case& c : cases) {
    auto src = paint_test::MakeBitmap(3, 2, c.src);
    auto dst = paint_test::MakeBitmap(3, 2, c.dst);
    PasteTransparent(*src, *dst, 3, 2, c.opacity);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(*dst, x, y), c.result) << c.opacity;
  }
}

TEST(PasteTransparentTest, StaysInsideBothBitmaps) {
  SetReservedColors(kTrans, paint_test::kInvert, clWhite, true);
  auto src = paint_test::MakeBitmap(2, 2, clBlack);
  auto dst = paint_test::MakeBitmap(4, 3, clWhite);
  // Asks for 10 x 10 while the source is 2 x 2 and the destination 4 x 3. Only the 4 overlapping
  // pixels may change, so the copy is clipped to both bitmaps.
  PasteTransparent(*src, *dst, 10, 10, 100);
  EXPECT_EQ(paint_test::ChangedPixels(*dst, clWhite).size(), 4u);
}

// ---- Move/Scale ---------------------------------------------------------------------------

struct Move {
  // The pointer position in image pixels, sent as a move or, for the last entry, as the release.
  int x;
  int y;
  int width;  // the selection after the move
  int height;
  // The ResultLeft and ResultTop expected after this move.
  int left;
  int top;
};

struct DragCase {
  const char* name;
  int zoom;
  int pressX;  // in view pixels, as the canvas gets them
  int pressY;
  int code;  // what the hit test gives for the press
  // Every entry but the last goes to OnMouseMove; the last goes to OnMouseUp.
  std::vector<Move> moves;
};

// A 10 x 10 selection at (5, 5) on a 32 x 32 image, dragged by a handle or its body.
TEST_F(SelectTest, MoveScaleFollowsThePointerOnlyThreePixelsInsideTheOppositeSide) {
  // The size changes by the pointer's travel from the press. For the right handle, the press at
  // view 118 is image 14; moving to 20 gives 10 + 6 = 16. A move to 7 is refused and 16 stays,
  // while 8 gives 4. For the body, the press at (8, 8) followed by a move to (5, 6) shifts the
  // selection to (2, 3). The selection may also move off the image, here to (-23, -23).
  const DragCase cases[] = {
      {"right handle",
       8,
       118,
       80,
       kHitRight,
       {{20, 10, 16, 10, 5, 5}, {7, 10, 16, 10, 5, 5}, {8, 10, 4, 10, 5, 5}}},
      {"right handle, a refused move then one that passes",
       8,
       118,
       80,
       kHitRight,
       {{20, 10, 16, 10, 5, 5}, {6, 10, 16, 10, 5, 5}, {9, 10, 5, 10, 5, 5}}},
      {"left handle",
       8,
       42,
       80,
       kHitLeft,
       {{2, 10, 13, 10, 2, 5}, {13, 10, 13, 10, 2, 5}, {12, 10, 3, 10, 12, 5}}},
      {"top handle", 8, 80, 42, kHitTop, {{10, 1, 10, 14, 5, 1}, {10, 12, 10, 3, 5, 12}}},
      {"bottom handle",
       8,
       80,
       118,
       kHitBottom,
       {{10, 20, 10, 16, 5, 5}, {10, 7, 10, 16, 5, 5}, {10, 8, 10, 4, 5, 5}}},
      {"top-left corner", 8, 41, 41, kHitTopLeft, {{3, 4, 12, 11, 3, 4}, {4, 12, 11, 3, 4, 12}}},
      {"bottom-right corner",
       8,
       119,
       119,
       kHitBottomRight,
       {{20, 18, 16, 14, 5, 5}, {20, 7, 16, 14, 5, 5}}},
      {"bottom-left corner", 8, 41, 119, kHitBottomLeft, {{3, 16, 12, 12, 3, 5}}},
      {"top-right corner", 8, 119, 41, kHitTopRight, {{17, 2, 13, 13, 5, 2}}},
      {"body", 8, 64, 64, kHitInside, {{5, 6, 10, 10, 2, 3}, {-20, -20, 10, 10, -23, -23}}},
      // At zoom 1 a press 4 pixels beyond the edge takes the handle; the selection still
      // keeps at least one pixel.
      {"zoom 1, far right handle",
       1,
       19,
       10,
       kHitRight,
       {{8, 10, 10, 10, 5, 5}, {9, 10, 10, 10, 5, 5}, {10, 10, 1, 10, 5, 5}}},
      {"zoom 1, far bottom handle",
       1,
       10,
       19,
       kHitBottom,
       {{10, 8, 10, 10, 5, 5}, {10, 10, 10, 1, 5, 5}}},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDistinctImage(32, 32, c.zoom);
    auto orig = paint_test::MakeBitmap(10, 10, RGB(1, 2, 3));
    sel.Assign(*orig);
    auto tool = MakeTool<TZmMoveScale>(30);
    // This first SetValue uses kHitOutside. The Opacity check shows the tool reports 100 whatever
    // MakeTool was given.
    tool->SetValue(clBlack, 5, 5, &sel, kHitOutside, 0);
    EXPECT_EQ(tool->Opacity, 100);
    const TRect r = Rect(5 * c.zoom, 5 * c.zoom, 15 * c.zoom, 15 * c.zoom);
    // Checks the press against the real hit test, so the table's code and HitTestSelection cannot
    // drift apart.
    ASSERT_EQ(HitTestSelection(r, c.pressX, c.pressY), c.code);
    // The hit code in this second SetValue tells the tool which handle, or the body, is being
    // dragged.
    tool->SetValue(clBlack, 5, 5, &sel, c.code, 0);
    // View coordinates become image pixels by integer division, e.g. 118 / 8 = 14 and 42 / 8 = 5.
    tool->OnMouseDown(0, c.pressX / c.zoom, c.pressY / c.zoom);
    for (std::size_t i = 0; i < c.moves.size(); ++i) {
      const Move& m = c.moves[i];
      SCOPED_TRACE(i);
      if (i + 1 < c.moves.size()) {
        tool->OnMouseMove(0, m.x, m.y);
      } else {
        tool->OnMouseUp(0, m.x, m.y);
      }
      EXPECT_EQ(sel.Width(), m.width);
      EXPECT_EQ(sel.Height(), m.height);
      EXPECT_EQ(tool->ResultLeft, m.left);
      EXPECT_EQ(tool->ResultTop, m.top);
    }
    // After the release the tool holds no press-time copy of the selection.
    EXPECT_EQ(tool->OrigBmp, nullptr);
  }
}

TEST_F(SelectTest, MoveScaleDoesNothingWithoutAHandle) {
  MakeDistinctImage(16, 16, 4);
  sel.Assign(*paint_test::MakeBitmap(4, 4, clBlack));
  // Samples the view's diagonal (i, i) for i below W * Zoom as a quick record of what the view
  // showed before.
  const std::vector<TColor> viewBefore = [&] {
    std::vector<TColor> v;
    for (int i = 0; i < W * Zoom; ++i) v.push_back(View(i, i));
    return v;
  }();
  auto tool = MakeTool<TZmMoveScale>();
  // kHitOutside means no handle is held, so the press, move and release must leave the size,
  // SelLeft and the view unchanged.
  tool->SetValue(clBlack, 2, 2, &sel, kHitOutside, 0);
  tool->OnMouseDown(0, 3, 3);
  tool->OnMouseMove(0, 8, 8);
  tool->OnMouseUp(0, 8, 8);
  EXPECT_EQ(sel.Width(), 4);
  EXPECT_EQ(tool->SelLeft, 2);
  for (int i = 0; i < W * Zoom; ++i) EXPECT_EQ(View(i, i), viewBefore[std::size_t(i)]);
}

// The view shows the image with the selection over it, its transparent pixels keyed out.
TEST_F(SelectTest, MoveScaleShowsTheSelectionKeyedOverTheImage) {
  MakeDistinctImage(16, 16, 8);
  auto pic = paint_test::MakeBitmap(3, 3, RGB(0, 0, 255));
  PutPixel(*pic, 1, 1, kTrans);
  sel.Assign(*pic);
  auto tool = MakeTool<TZmMoveScale>();
  tool->SetValue(clBlack, 2, 2, &sel, kHitInside, 0);
  tool->OnMouseDown(0, 3, 3);
  // The pointer travels (3, 1) from the press, moving the selection from (2, 2) to (5, 3).
  tool->OnMouseUp(0, 6, 4);  // the selection now lies at (5, 3)
  // Reads the centre of each 8 x 8 view block, away from block edges.
  const auto block = [&](int x, int y) { return View(x * 8 + 4, y * 8 + 4); };
  EXPECT_EQ(block(5, 3), RGB(0, 0, 255));
  EXPECT_EQ(block(7, 5), RGB(0, 0, 255));
  // Selection pixel (1, 1) lies over image (6, 4), so the image shows through there.
  EXPECT_EQ(block(6, 4), Distinct(6, 4));  // through the keyed-out pixel
  EXPECT_EQ(block(2, 2), Distinct(2, 2));  // where the selection was
  EXPECT_EQ(block(9, 9), Distinct(9, 9));
  // The selection itself keeps its transparent pixel; the image is not changed.
  EXPECT_EQ(PixelAt(sel, 1, 1), kTrans);
  EXPECT_EQ(Image(6, 4), Distinct(6, 4));
}

// Every resize of one drag is drawn from the picture taken at its press.
TEST_F(SelectTest, ResizesOfOneDragStartFromItsPressAndLaterDragsFromTheResult) {
  MakeDistinctImage(40, 40, 4);
  auto orig = paint_test::MakeBitmap(6, 4, clWhite);
  // A coloured diagonal on white, so different stretch paths leave visibly different pixels.
  for (int x = 0; x < 6; ++x) PutPixel(*orig, x, x % 4, RGB(250, 20 * x, 0));

  // Presses at the right edge (x equal to the current width) with kHitRight and the selection at
  // (0, 0). It moves through all but the last x and releases at the last one. Widths follow the
  // pointer: 6 to 14 gives 14, 6 to 3 gives 3, then 3 to 14 gives 14.
  const auto drag = [&](TBitmap& target, std::vector<int> xs) {
    auto tool = MakeTool<TZmMoveScale>();
    tool->SetValue(clBlack, 0, 0, &target, kHitRight, 0);
    tool->OnMouseDown(0, target.Width(), 2);
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) tool->OnMouseMove(0, xs[i], 2);
    tool->OnMouseUp(0, xs.back(), 2);
  };
  TBitmap viaWide, straight, twice;
  viaWide.Assign(*orig);
  straight.Assign(*orig);
  twice.Assign(*orig);
  drag(viaWide, {30, 14});  // 6 wide, to 30 and back to 14
  drag(straight, {14});
  drag(twice, {3});   // squeezed to 3 in one drag ...
  drag(twice, {14});  // ... and widened in the next
  ASSERT_EQ(viaWide.Width(), 14);
  ASSERT_EQ(straight.Width(), 14);
  ASSERT_EQ(twice.Width(), 14);

  // The expected pictures, stretched with the same block copy.
  TBitmap squeezed, expectTwice;
  squeezed.SetSize(3, 4);
  squeezed.Canvas().CopyRect(Rect(0, 0, 3, 4), orig->Canvas(), Rect(0, 0, 6, 4));
  expectTwice.SetSize(14, 4);
  expectTwice.Canvas().CopyRect(Rect(0, 0, 14, 4), squeezed.Canvas(), Rect(0, 0, 3, 4));
  bool differs = false;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 14; ++x) {
      // viaWide equals straight, so the 30-wide intermediate step is never the source of the final
      // picture.
      EXPECT_EQ(PixelAt(viaWide, x, y), PixelAt(straight, x, y)) << x << "," << y;
      // twice equals a 6 to 3 to 14 stretch, so its second drag starts from the squeezed result.
      EXPECT_EQ(PixelAt(twice, x, y), PixelAt(expectTwice, x, y)) << x << "," << y;
      differs |= PixelAt(twice, x, y) != PixelAt(straight, x, y);
    }
  // Shows the two paths really produce different pixels, so the equality checks above carry
  // meaning.
  EXPECT_TRUE(differs);
}

// ---- rectangle selection ------------------------------------------------------------------

TEST_F(SelectTest, RectangleSelectionTakesTheDraggedPixelsEitherWay) {
  struct Case {
    int x0, y0, x1, y1;
  };
  // Corners given in any order give the same 3 x 3 selection at (2, 2). The far corner is
  // exclusive: 2 to 5 takes 3 pixels. The move to (4, 4) in between must not change the result.
  for (const Case& c : {Case{2, 2, 5, 5}, Case{5, 5, 2, 2}, Case{5, 2, 2, 5}}) {
    MakeDistinctImage(12, 12, 4);
    auto tool = MakeTool<TZmSelectBas>(30);
    tool->SetValue(0, 0, 0, &sel, 0, 0);
    // The rectangle tool also reports full opacity whatever MakeTool was given.
    EXPECT_EQ(tool->Opacity, 100);
    tool->OnMouseDown(0, c.x0, c.y0);
    tool->OnMouseMove(0, 4, 4);
    tool->OnMouseMove(0, c.x1, c.y1);
    tool->OnMouseUp(0, c.x1, c.y1);
    EXPECT_EQ(tool->ResultLeft, 2);
    EXPECT_EQ(tool->ResultTop, 2);
    ASSERT_EQ(sel.Width(), 3);
    ASSERT_EQ(sel.Height(), 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(sel, x, y), Distinct(2 + x, 2 + y));
  }
}

TEST_F(SelectTest, RectangleSelectionWithoutWidthOrHeightSelectsNothing) {
  // Each end point shares x or y with the press at (2, 2), giving zero width or height.
  for (const TPoint& end : {Point(2, 9), Point(7, 2)}) {
    MakeDistinctImage(12, 12, 4);
    auto tool = MakeTool<TZmSelectBas>();
    tool->SetValue(0, 0, 0, &sel, 0, 0);
    tool->OnMouseDown(0, 2, 2);
    tool->OnMouseMove(0, end.X, end.Y);
    tool->OnMouseUp(0, end.X, end.Y);
    // With nothing selected the origin is -1, and sel becomes a single transparent pixel.
    EXPECT_EQ(tool->ResultLeft, -1);
    EXPECT_EQ(tool->ResultTop, -1);
    ASSERT_EQ(sel.Width(), 1);
    ASSERT_EQ(sel.Height(), 1);
    EXPECT_EQ(PixelAt(sel, 0, 0), kTrans);
  }
}

TEST_F(SelectTest, RectangleSelectionPastTheImageGetsTransparentPixelsThere) {
  MakeDistinctImage(8, 8, 2);
  auto tool = MakeTool<TZmSelectBas>();
  tool->SetValue(0, 0, 0, &sel, 0, 0);
  tool->OnMouseDown(0, 6, 5);
  // On the 8 x 8 image, 6 to 11 by 5 to 9 gives a 5 x 4 selection. Only columns 6 and 7 of rows 5
  // to 7 come from the image; the rest is transparent.
  tool->OnMouseUp(0, 11, 9);
  ASSERT_EQ(sel.Width(), 5);
  ASSERT_EQ(sel.Height(), 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      const bool inside = 6 + x < 8 && 5 + y < 8;
      EXPECT_EQ(PixelAt(sel, x, y), inside ? Distinct(6 + x, 5 + y) : kTrans) << x << "," << y;
    }
}

// The rubber band is drawn inverted, so the previous one disappears at each move.
TEST_F(SelectTest, RectangleRubberBandLeavesOnlyTheNewestOutline) {
  MakeImage(16, 16, 4, RGB(100, 100, 100));
  // A flat grey 64 x 64 view (16 image pixels at zoom 4), so only the band's drawing can change
  // it.
  view = paint_test::MakeBitmap(64, 64, RGB(100, 100, 100));  // the pen is black
  const std::vector<TColor> before = [&] {
    std::vector<TColor> v;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) v.push_back(View(x, y));
    return v;
  }();
  auto tool = MakeTool<TZmSelectBas>();
  tool->SetValue(0, 0, 0, &sel, 0, 0);
  tool->OnMouseDown(0, 2, 2);
  tool->OnMouseMove(0, 12, 12);
  tool->OnMouseMove(0, 6, 8);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // The last band runs from image (2, 2) to (6, 8), which at zoom 4 is view 8 to 24 by 8 to
      // 32. Every pixel off its outline must match the view before. This includes the outline
      // drawn for (12, 12), which the second inverted draw must have erased.
      const bool onBand =
          (x >= 8 && x < 24 && y >= 8 && y < 32) && (x == 8 || x == 23 || y == 8 || y == 31);
      if (!onBand) {
        EXPECT_EQ(View(x, y), before[std::size_t(y * 64 + x)]) << x << "," << y;
      }
    }
}

// ---- lasso --------------------------------------------------------------------------------

TEST_F(SelectTest, LassoClosesOnTheFirstVertexWithTheOutsideTransparent) {
  MakeDistinctImage(16, 16, 4);
  auto lasso = StartLasso();
  // Vertices (0, 0), (10, 0) and (0, 10) make a triangle whose box is 10 x 10 at the origin.
  Click(*lasso, 0, 0);
  Click(*lasso, 10, 0);
  Click(*lasso, 0, 10);
  EXPECT_FALSE(lasso->Finished);
  EXPECT_EQ(lasso->ResultLeft, -1);
  // A click one pixel diagonally from the first vertex closes the lasso. The close-rule cases show
  // that (2, 0) does not.
  Click(*lasso, 1, 1);
  EXPECT_TRUE(lasso->Finished);
  EXPECT_EQ(lasso->ResultLeft, 0);
  EXPECT_EQ(lasso->ResultTop, 0);
  ASSERT_EQ(sel.Width(), 10);
  ASSERT_EQ(sel.Height(), 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      // Pixels with x + y at most 8 lie inside the triangle and x + y of 12 or more lie outside.
      // The band between them, along the slanted edge, is left unchecked.
      if (x + y <= 8) {
        EXPECT_EQ(PixelAt(sel, x, y), Distinct(x, y)) << x << "," << y;
      } else if (x + y >= 12) {
        EXPECT_EQ(PixelAt(sel, x, y), kTrans) << x << "," << y;
      }
    }
  // Closed: further clicks change nothing.
  Click(*lasso, 5, 5);
  EXPECT_TRUE(lasso->Finished);
  EXPECT_EQ(sel.Width(), 10);
}

TEST_F(SelectTest, LassoCloseRule) {
  struct Case {
    const char* name;
    std::vector<TPoint> clicks;
    int closesAt;  // index of the closing click, -1 for none
    TRect box;     // the selection when it closes
  };
  // In the first case (2, 0) is added as a vertex and (0, 1) closes at index 4. In the second, (4,
  // 4) is near the first vertex but cannot close as only the third click; (2, 2) closes later, and
  // the box comes from the vertices (3, 3) to (9, 12), not from the closing click.
  const Case cases[] = {
      {"a click 2 pixels off the first vertex is a vertex",
       {{0, 0}, {10, 0}, {0, 10}, {2, 0}, {0, 1}},
       4,
       Rect(0, 0, 10, 10)},
      {"the third click cannot close",
       {{3, 3}, {9, 3}, {4, 4}, {3, 12}, {2, 2}},
       4,
       Rect(3, 3, 9, 12)},
      {"far from the first vertex it stays open", {{3, 3}, {9, 3}, {3, 9}, {9, 9}}, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDistinctImage(16, 16, 2);
    auto lasso = StartLasso();
    for (std::size_t i = 0; i < c.clicks.size(); ++i) {
      Click(*lasso, c.clicks[i].X, c.clicks[i].Y);
      // Finished must be false before the closing click and true on it and every click after it.
      const bool closed = int(i) >= c.closesAt && c.closesAt >= 0;
      EXPECT_EQ(lasso->Finished, closed) << "click " << i;
    }
    if (c.closesAt < 0) {
      EXPECT_EQ(lasso->ResultLeft, -1);
      // Every click of an open lasso is kept, so the last index equals the click count minus one.
      EXPECT_EQ(lasso->LastIndex, c.clicks.size() - 1);
      continue;
    }
    EXPECT_EQ(lasso->ResultLeft, c.box.Left);
    EXPECT_EQ(lasso->ResultTop, c.box.Top);
    EXPECT_EQ(sel.Width(), c.box.Width());
    EXPECT_EQ(sel.Height(), c.box.Height());
  }
}

TEST_F(SelectTest, LassoOutsideIsTheTransparentColourWhateverItIs) {
  MakeDistinctImage(16, 16, 2);
  // The transparent colour becomes black after the image is made. The outside of the lasso must
  // use the colour in force when it closes.
  SetReservedColors(clBlack, paint_test::kInvert, clWhite, true);
  auto lasso = StartLasso();
  for (const TPoint& p : {Point(2, 2), Point(12, 2), Point(2, 12), Point(3, 2)}) {
    Click(*lasso, p.X, p.Y);
  }
  ASSERT_TRUE(lasso->Finished);
  // Selection pixel (9, 9) is image (11, 11), beyond the triangle's slanted edge. Pixel (1, 1) is
  // image (3, 3), one step in from the box origin at (2, 2).
  EXPECT_EQ(PixelAt(sel, 9, 9), clBlack);
  EXPECT_EQ(PixelAt(sel, 1, 1), Distinct(3, 3));
}

TEST_F(SelectTest, LassoOnOneLineSelectsAnEmptyBitmap) {
  MakeDistinctImage(16, 16, 2);
  auto lasso = StartLasso();
  // Every vertex lies on y = 4 and (1, 5) closes the lasso, so the box has zero height. sel ends
  // up empty, yet the origin still reports (1, 4).
  for (const TPoint& p : {Point(1, 4), Point(6, 4), Point(12, 4), Point(1, 5)}) {
    Click(*lasso, p.X, p.Y);
  }
  EXPECT_TRUE(lasso->Finished);
  EXPECT_EQ(lasso->ResultLeft, 1);
  EXPECT_EQ(lasso->ResultTop, 4);
  EXPECT_EQ(sel.Height(), 0);
  EXPECT_TRUE(sel.Empty());
}

TEST_F(SelectTest, LassoIgnoresClicksOnceItsVertexListIsFull) {
  MakeDistinctImage(16, 16, 2);
  auto lasso = StartLasso();
  Click(*lasso, 0, 0);
  // Fills the vertex list directly to kLassoPoints entries and sets the last index to the final
  // slot. A click that would otherwise close is ignored, and the list stays unchanged.
  for (std::size_t i = 1; i < std::size_t(kLassoPoints); ++i) lasso->Points[i] = Point(5, 5);
  lasso->LastIndex = kLassoPoints - 1;
  Click(*lasso, 0, 0);  // would close, but the list has no place for it
  EXPECT_FALSE(lasso->Finished);
  EXPECT_EQ(lasso->LastIndex, std::uint32_t(kLassoPoints - 1));
  EXPECT_EQ(lasso->Points.back(), Point(5, 5));
}

TEST_F(SelectTest, LassoMarkerStartsANewPath) {
  MakeDistinctImage(16, 16, 2);
  auto lasso = StartLasso();
  Click(*lasso, 4, 4);
  Click(*lasso, 9, 4);
  // The marker is set in the middle of a path. The next click becomes vertex 0 and clears
  // RestartMarker, and the click after that appends at index 1.
  lasso->SetValue(0, 0, 0, &sel, kLassoRestart, 0);
  Click(*lasso, 1, 1);
  EXPECT_EQ(lasso->LastIndex, 0u);
  EXPECT_EQ(lasso->Points[0], Point(1, 1));
  EXPECT_EQ(lasso->RestartMarker, 0);
  Click(*lasso, 8, 1);
  EXPECT_EQ(lasso->LastIndex, 1u);
}

}  // namespace
