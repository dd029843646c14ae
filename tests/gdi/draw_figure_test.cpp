// Rectangles, rounded rectangles, ellipses, polygons and Bezier curves of the canvas.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <queue>

#include "draw_support.h"
#include "platform/gdi/Graphics.h"

using namespace draw_test;

namespace {

using Rows = std::vector<std::string>;

std::unique_ptr<TBitmap> Inked(int w, int h) {
  auto bmp = MakeBitmap(w, h);
  bmp->Canvas().Pen().SetColor(kInk);
  bmp->Canvas().Brush().SetColor(kPaper);
  return bmp;
}

Rows Draw(int w, int h, const std::function<void(TCanvas&)>& draw) {
  auto bmp = Inked(w, h);
  draw(bmp->Canvas());
  return Picture(*bmp);
}

}  // namespace

TEST(DrawRectangle, OutlineInsideTheBoxAndBrushWithin) {
  const Rows want = {
      "........",  //
      ".ooooo..",  //
      ".obbbo..",  //
      ".obbbo..",  //
      ".ooooo..",  //
      "........",  //
  };
  // The same box whichever corners come first.
  const int corners[][4] = {{1, 1, 6, 5}, {6, 5, 1, 1}, {6, 1, 1, 5}, {1, 5, 6, 1}};
  for (const auto& c : corners)
    EXPECT_EQ(Draw(8, 6, [&c](TCanvas& cv) { cv.Rectangle(c[0], c[1], c[2], c[3]); }), want)
        << c[0] << "," << c[1] << "," << c[2] << "," << c[3];
}

TEST(DrawRectangle, HollowBrushAndEmptyBoxes) {
  EXPECT_EQ(Draw(6, 4,
                 [](TCanvas& c) {
                   c.Brush().SetStyle(bsClear);
                   c.Rectangle(0, 0, 5, 4);
                 }),
            (Rows{"ooooo.", "o...o.", "o...o.", "ooooo."}));
  const Rows blank = {"......", "......", "......", "......"};
  EXPECT_EQ(Draw(6, 4, [](TCanvas& c) { c.Rectangle(2, 0, 2, 4); }), blank);
  EXPECT_EQ(Draw(6, 4, [](TCanvas& c) { c.Rectangle(0, 3, 6, 3); }), blank);
  EXPECT_EQ(Draw(6, 4, [](TCanvas& c) { c.Ellipse(1, 1, 1, 3); }), blank);
  EXPECT_EQ(Draw(6, 4, [](TCanvas& c) { c.RoundRect(1, 1, 5, 1, 2, 2); }), blank);
}

TEST(DrawRectangle, WidePenIsCentredOnTheOutline) {
  EXPECT_EQ(Draw(11, 10,
                 [](TCanvas& c) {
                   c.Pen().SetWidth(3);
                   c.Rectangle(2, 2, 8, 7);
                 }),
            (Rows{
                "...........",  //
                ".oooooooo..",  //
                ".oooooooo..",  //
                ".oooooooo..",  //
                ".ooobbooo..",  //
                ".oooooooo..",  //
                ".oooooooo..",  //
                ".oooooooo..",  //
                "...........",  //
                "...........",  //
            }));
}

TEST(DrawEllipse, SmallEllipses) {
  EXPECT_EQ(Draw(5, 5, [](TCanvas& c) { c.Ellipse(1, 1, 4, 4); }),
            (Rows{".....", "..o..", ".obo.", "..o..", "....."}));
  const Rows want = {
      "..............",  //
      ".....oooo.....",  //
      "...oobbbboo...",  //
      "..obbbbbbbbo..",  //
      "..obbbbbbbbo..",  //
      ".obbbbbbbbbbo.",  //
      ".obbbbbbbbbbo.",  //
      ".obbbbbbbbbbo.",  //
      ".obbbbbbbbbbo.",  //
      "..obbbbbbbbo..",  //
      "..obbbbbbbbo..",  //
      "...oobbbboo...",  //
      ".....oooo.....",  //
      "..............",  //
  };
  EXPECT_EQ(Draw(14, 14, [](TCanvas& c) { c.Ellipse(13, 13, 1, 1); }), want);
}

// For every box up to 24 x 24: the ellipse stays in the box, touches its four sides, is
// symmetric both ways, fills one run per row, and its outline is the edge of what it covers.
TEST(DrawEllipse, FitsEveryBoxSymmetrically) {
  for (int w = 1; w <= 24; ++w)
    for (int h = 1; h <= 24; ++h) {
      auto bmp = Inked(w + 4, h + 4);
      bmp->Canvas().Ellipse(2, 2, 2 + w, 2 + h);
      auto in = [&](int x, int y) { return At(*bmp, x, y) != kBack; };
      SCOPED_TRACE(testing::Message() << w << " x " << h);
      bool top = false, bottom = false, left = false, right = false;
      for (int y = 0; y < h + 4; ++y) {
        int runs = 0;
        for (int x = 0; x < w + 4; ++x) {
          if (!in(x, y)) continue;
          ASSERT_TRUE(x >= 2 && x < 2 + w && y >= 2 && y < 2 + h) << x << "," << y;
          ASSERT_EQ(in(w + 3 - x, y), true) << x << "," << y;
          ASSERT_EQ(in(x, h + 3 - y), true) << x << "," << y;
          if (!in(x - 1, y)) ++runs;
          const bool edge = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
          ASSERT_EQ(At(*bmp, x, y), edge ? kInk : kPaper) << x << "," << y;
          top |= y == 2, bottom |= y == 1 + h, left |= x == 2, right |= x == 1 + w;
        }
        ASSERT_LE(runs, 1) << "row " << y;
        if (y >= 2 && y < 2 + h) {
          ASSERT_EQ(runs, 1) << "row " << y;
        }
      }
      EXPECT_TRUE(top && bottom && left && right);
    }
}

TEST(DrawRoundRect, CornersFromTheCornerEllipse) {
  // The editor's 5 by 5 corner ellipse.
  const Rows want = {
      "............",  //
      "..oooooooo..",  //
      ".obbbbbbbbo.",  //
      ".obbbbbbbbo.",  //
      ".obbbbbbbbo.",  //
      ".obbbbbbbbo.",  //
      ".obbbbbbbbo.",  //
      ".obbbbbbbbo.",  //
      "..oooooooo..",  //
      "............",  //
  };
  EXPECT_EQ(Draw(12, 10, [](TCanvas& c) { c.RoundRect(1, 1, 11, 9, 5, 5); }), want);
  const Rows want2 = {
      "..............",  //
      "...oooooooo...",  //
      "..obbbbbbbbo..",  //
      ".obbbbbbbbbbo.",  //
      ".obbbbbbbbbbo.",  //
      ".obbbbbbbbbbo.",  //
      ".obbbbbbbbbbo.",  //
      "..obbbbbbbbo..",  //
      "...oooooooo...",  //
      "..............",  //
  };
  EXPECT_EQ(Draw(14, 10, [](TCanvas& c) { c.RoundRect(1, 1, 13, 9, 8, 6); }), want2);
  // No corner is a rectangle; a corner as large as the box is the ellipse.
  EXPECT_EQ(Draw(10, 8, [](TCanvas& c) { c.RoundRect(1, 1, 9, 7, 0, 0); }),
            Draw(10, 8, [](TCanvas& c) { c.Rectangle(1, 1, 9, 7); }));
  EXPECT_EQ(Draw(10, 8, [](TCanvas& c) { c.RoundRect(1, 1, 9, 7, 100, 100); }),
            Draw(10, 8, [](TCanvas& c) { c.Ellipse(1, 1, 9, 7); }));
}

// Under the alternate rule the middle of a five-pointed star, crossed twice, stays empty.
TEST(DrawPolygon, SelfCrossingStarIsFilledEvenOdd) {
  const TPoint star[] = {{10, 0}, {16, 18}, {1, 7}, {19, 7}, {4, 18}};
  auto bmp = Inked(20, 20);
  bmp->Canvas().Pen().SetStyle(psClear);
  bmp->Canvas().Polygon(star, 5);
  EXPECT_EQ(At(*bmp, 10, 9), kBack);   // the centre
  EXPECT_EQ(At(*bmp, 10, 4), kPaper);  // the top point
  EXPECT_EQ(At(*bmp, 3, 8), kPaper);   // the left point
  EXPECT_EQ(At(*bmp, 1, 1), kBack);    // outside

  auto outlined = Inked(20, 20);
  outlined->Canvas().Polygon(star, 5);
  EXPECT_EQ(At(*outlined, 10, 9), kBack);
  EXPECT_EQ(At(*outlined, 10, 7), kInk);  // the edge from (1, 7) to (19, 7) crosses the centre
  EXPECT_EQ(At(*outlined, 10, 0), kInk);
  EXPECT_EQ(At(*outlined, 4, 18), kInk);  // every vertex is drawn
}

// The lasso's mask: a triangle filled and outlined with one pixel covers exactly x, y >= 0 and
// x + y <= 10, so the pixels beyond the line from (10, 0) to (0, 10) stay out.
TEST(DrawPolygon, FillAndOnePixelOutlineCoverTheLassoTriangle) {
  const TPoint tri[] = {{0, 0}, {10, 0}, {0, 10}};
  auto bmp = Inked(12, 12);
  bmp->Canvas().Pen().SetColor(kPaper);
  bmp->Canvas().Polygon(tri, 3);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      EXPECT_EQ(At(*bmp, x, y), x + y <= 10 ? kPaper : kBack) << x << "," << y;
}

TEST(DrawPolygon, OutlineAloneAndDegenerateShapes) {
  const TPoint square[] = {{1, 1}, {4, 1}, {4, 3}, {1, 3}};
  EXPECT_EQ(Draw(6, 5,
                 [&square](TCanvas& c) {
                   c.Brush().SetStyle(bsClear);
                   c.Polygon(square, 4);
                 }),
            (Rows{"......", ".oooo.", ".o..o.", ".oooo.", "......"}));
  // Two points: the line there and back, both ends set.
  const TPoint two[] = {{0, 0}, {4, 2}};
  EXPECT_EQ(Draw(6, 3, [&two](TCanvas& c) { c.Polygon(two, 2); }),
            (Rows{"o.....", ".oo...", "...oo."}));
}

TEST(DrawBezier, FollowsTheControlPolygonWithoutGaps) {
  // Straight control points give the straight line, its end pixel left out as with LineTo.
  const TPoint straight[] = {{0, 2}, {3, 2}, {6, 2}, {9, 2}};
  EXPECT_EQ(Draw(11, 4, [&straight](TCanvas& c) { c.PolyBezier(straight, 4); }),
            (Rows{"...........", "...........", "ooooooooo..", "..........."}));

  // A curve with two bends in a row of segments: the pixels form one 8-connected chain from
  // the start to the neighbour of the end, and stay inside the control points' hull.
  const TPoint curve[] = {{0, 0}, {20, 30}, {30, -10}, {39, 19}, {30, 29}, {10, 25}, {5, 15}};
  auto bmp = Inked(40, 30);
  bmp->Canvas().PolyBezier(curve, 7);
  ASSERT_EQ(At(*bmp, 0, 0), kInk);
  std::vector<std::vector<bool>> seen(40, std::vector<bool>(30, false));
  std::queue<TPoint> todo;
  todo.push({0, 0});
  seen[0][0] = true;
  bool nearEnd = false;
  int reached = 0;
  while (!todo.empty()) {
    const TPoint p = todo.front();
    todo.pop();
    ++reached;
    nearEnd |= std::abs(p.X - 5) <= 1 && std::abs(p.Y - 15) <= 1;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = p.X + dx, y = p.Y + dy;
        if (x < 0 || y < 0 || x >= 40 || y >= 30 || seen[x][y] || At(*bmp, x, y) != kInk) continue;
        seen[x][y] = true;
        todo.push({x, y});
      }
  }
  EXPECT_TRUE(nearEnd);
  EXPECT_EQ(reached, int(Changed(*bmp).size()));
  EXPECT_EQ(bmp->Canvas().PenPos(), TPoint{});
}

TEST(DrawBezier, RefusesPointCountsThatAreNotOnePlusThreeN) {
  const TPoint pts[5] = {{0, 0}, {3, 3}, {5, 1}, {7, 7}, {2, 6}};
  for (const DWORD n : {0u, 2u, 3u, 5u}) {
    auto bmp = Inked(8, 8);
    EXPECT_FALSE(PolyBezier(bmp->Canvas().Handle(), pts, n)) << n;
    EXPECT_TRUE(Changed(*bmp).empty()) << n;
  }
}

// Figures far larger than the bitmap, or with extreme coordinates, draw only what falls on it,
// quickly, and never touch the bytes past the pixels of a row.
TEST(DrawClip, FiguresOutsideTheBitmap) {
  const int M = 1000000;
  const TPoint around[] = {{-M, -M}, {M, -M}, {M, M}, {-M, M}};
  const TPoint extreme[] = {{INT_MIN, INT_MIN}, {INT_MAX, 0}, {0, INT_MAX}};
  const Rows paper(4, "bbbbb");
  const struct {
    const char* name;
    std::function<void(TCanvas&)> draw;
    Rows want;  // empty: only checked for staying inside
  } cases[] = {
      {"band across",
       [](TCanvas& c) { c.Rectangle(-M, 1, M, 4); },
       {".....", "ooooo", "bbbbb", "ooooo"}},
      {"wide band across",
       [](TCanvas& c) {
         c.Pen().SetWidth(3);
         c.Rectangle(-M, 1, M, 5);
       },
       {"ooooo", "ooooo", "ooooo", "ooooo"}},
      {"wholly outside", [](TCanvas& c) { c.Rectangle(6, 0, 9, 4); }, Rows(4, ".....")},
      {"huge ellipse", [M](TCanvas& c) { c.Ellipse(-M, -M, M, M); }, paper},
      {"large traced ellipse", [](TCanvas& c) { c.Ellipse(-1000, -1000, 1000, 1000); }, paper},
      {"extreme ellipse", [](TCanvas& c) { c.Ellipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX); }, paper},
      {"tall ellipse top", [](TCanvas& c) { c.Ellipse(0, 0, 5, 3 * M); }, {}},
      {"wide ellipse edge",
       [](TCanvas& c) {
         c.Pen().SetWidth(4);
         c.Ellipse(-3 * M, 2, 3 * M, 2 * M);
       },
       {}},
      {"extreme round rect",
       [](TCanvas& c) { c.RoundRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX); },
       paper},
      {"round rect corner", [M](TCanvas& c) { c.RoundRect(0, 0, M, M, M, M); }, {}},
      {"polygon around", [&around](TCanvas& c) { c.Polygon(around, 4); }, paper},
      {"extreme polygon",
       [&extreme](TCanvas& c) {
         c.Pen().SetWidth(2);
         c.Polygon(extreme, 3);
       },
       {}},
      {"extreme bezier",
       [&extreme](TCanvas& c) {
         const TPoint b[] = {extreme[0], extreme[1], extreme[2], {2, 2}};
         c.PolyBezier(b, 4);
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bmp = Inked(5, 4);
    c.draw(bmp->Canvas());
    if (!c.want.empty()) {
      EXPECT_EQ(Picture(*bmp), c.want);
    }
    EXPECT_TRUE(PaddingClean(*bmp));
  }
}
