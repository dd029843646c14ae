// Lines, pens, pen modes and paths of the canvas.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <random>
#include <set>

#include "draw_support.h"
#include "platform/gdi/Graphics.h"

using namespace draw_test;

namespace {

using Rows = std::vector<std::string>;

// Moves the pen to a before LineTo so the segment starts there, and leaves the pen position at b,
// where any later LineTo in a test continues from.
void Line(TBitmap& bmp, TPoint a, TPoint b) {
  bmp.Canvas().MoveTo(a.X, a.Y);
  bmp.Canvas().LineTo(b.X, b.Y);
}

// Collects the changed pixels into an ordered set of (x, y) pairs, so two drawings compare
// regardless of the order Changed lists them in, and single points can be erased before comparing.
std::set<std::pair<int, int>> PixelSet(const TBitmap& bmp) {
  std::set<std::pair<int, int>> s;
  for (const TPoint& p : Changed(bmp)) s.insert({p.X, p.Y});
  return s;
}

// A background where every pixel differs, so a pixel changed twice cannot pass for one changed
// once.
std::unique_ptr<TBitmap> Gradient(int w, int h) {
  // Red grows by 7 per column and green by 11 per row, so red and green alone tell every column
  // and row apart in the sizes used here; at (2, 3), for instance, the colour is RGB(17, 38, 23).
  auto bmp = MakeBitmap(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp->Handle()->Put(x, y, RGB(7 * x + 3, 11 * y + 5, x * y + 17));
  return bmp;
}

}  // namespace

// A thin line changes exactly max(|dx|, |dy|) pixels, the start included and the end left out. For
// (2,2)->(6,4) that is 4. The zero-length case changes none, which is why the start is only
// checked when n > 0.
TEST(DrawLine, SetsStartButNotEnd) {
  const struct {
    TPoint a, b;
  } cases[] = {
      {{2, 2}, {6, 4}}, {{6, 4}, {2, 2}}, {{3, 0}, {3, 7}}, {{7, 5}, {0, 5}},
      {{0, 0}, {7, 7}}, {{7, 0}, {0, 7}}, {{1, 7}, {3, 0}}, {{5, 5}, {5, 5}},
  };
  for (const auto& c : cases) {
    auto bmp = MakeBitmap(8, 8);
    Line(*bmp, c.a, c.b);
    const int n = std::max(std::abs(c.b.X - c.a.X), std::abs(c.b.Y - c.a.Y));
    SCOPED_TRACE(testing::Message()
                 << "(" << c.a.X << "," << c.a.Y << ")->(" << c.b.X << "," << c.b.Y << ")");
    EXPECT_EQ(int(Changed(*bmp).size()), n);
    if (n > 0) {
      EXPECT_EQ(At(*bmp, c.a.X, c.a.Y), clBlack);
    }
    EXPECT_EQ(At(*bmp, c.b.X, c.b.Y), kBack);
    // The pen position moves to the end even though that pixel stays unset.
    EXPECT_EQ(bmp->Canvas().PenPos(), c.b);
  }
}

// From (0,1) to (6,3) the line climbs 2 rows over 6 columns. Its six pixels split 2, 3 and 1
// across rows 1 to 3, and (6,3) itself is not drawn.
TEST(DrawLine, PixelsOfAShallowLineAndATie) {
  auto bmp = MakeBitmap(8, 5);
  bmp->Canvas().Pen().SetColor(kInk);
  Line(*bmp, {0, 1}, {6, 3});
  const Rows want = {
      "........",  //
      "oo......",  //
      "..ooo...",  //
      ".....o..",  //
      "........",  //
  };
  EXPECT_EQ(Picture(*bmp), want);

  // Halfway between two rows: there and back covers one line, no doubled step.
  auto tie = MakeBitmap(6, 3);
  tie->Canvas().Pen().SetColor(kInk);
  tie->Canvas().MoveTo(0, 0);
  tie->Canvas().LineTo(4, 1);
  tie->Canvas().LineTo(0, 0);
  const Rows want2 = {
      "oo....",  //
      "..ooo.",  //
      "......",  //
  };
  EXPECT_EQ(Picture(*tie), want2);
}

// The line tool draws A->B->A; both directions must pick the same pixels, so the result is one
// line with both ends set.
TEST(DrawLine, ThereAndBackIsOneLineWithBothEnds) {
  // All 49 x 48 = 2352 ordered pairs of distinct points in a 7 x 7 grid are tried.
  for (int ax = 0; ax < 7; ++ax)
    for (int ay = 0; ay < 7; ++ay)
      for (int bx = 0; bx < 7; ++bx)
        for (int by = 0; by < 7; ++by) {
          const TPoint a{ax, ay}, b{bx, by};
          if (a == b) continue;
          auto forth = MakeBitmap(7, 7), back = MakeBitmap(7, 7), both = MakeBitmap(7, 7);
          Line(*forth, a, b);
          Line(*back, b, a);
          both->Canvas().MoveTo(a.X, a.Y);
          both->Canvas().LineTo(b.X, b.Y);
          both->Canvas().LineTo(a.X, a.Y);
          auto f = PixelSet(*forth), r = PixelSet(*back), u = PixelSet(*both);
          // The forward line covers a but not b, and the backward one covers b but not a. Removing
          // each line's own start leaves only the pixels between the ends, which must match pixel
          // for pixel.
          f.erase({a.X, a.Y});
          r.erase({b.X, b.Y});
          ASSERT_EQ(f, r) << ax << "," << ay << " -> " << bx << "," << by;
          const int n = std::max(std::abs(bx - ax), std::abs(by - ay));
          // When the insides agree, the round trip covers the inside plus both ends, n + 1 pixels;
          // for (0,0)->(3,1) that is 4.
          ASSERT_EQ(int(u.size()), n + 1) << ax << "," << ay << " -> " << bx << "," << by;
        }
}

// Over columns 0 to 9 the dot pen inks every even column. With a solid brush the odd columns take
// the brush colour as gap background; with a clear brush they stay untouched. Column 10, the end,
// is never drawn.
TEST(DrawPen, DottedPenAlternatesAndFillsGapsOnlyWithSolidBrush) {
  const struct {
    TBrushStyle brush;
    const char* row;
  } cases[] = {
      {bsClear, "o.o.o.o.o..."},
      {bsSolid, "obobobobob.."},
  };
  for (const auto& c : cases) {
    auto bmp = MakeBitmap(12, 1);
    TCanvas& cv = bmp->Canvas();
    cv.Pen().SetColor(kInk);
    cv.Pen().SetStyle(psDot);
    cv.Brush().SetColor(kPaper);
    cv.Brush().SetStyle(c.brush);
    Line(*bmp, {0, 0}, {10, 0});
    EXPECT_EQ(Picture(*bmp)[0], c.row);
  }
}

TEST(DrawPen, TakesOverAnAlternatePenUntilASettingChanges) {
  LOGBRUSH lb;
  lb.lbStyle = BS_SOLID;
  lb.lbColor = clSilver;
  HPEN grid = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, lb, 0, nullptr);
  ASSERT_TRUE(grid);

  auto bmp = MakeBitmap(1, 10);
  TCanvas& cv = bmp->Canvas();
  cv.Pen().SetColor(kInk);
  cv.Pen().SetWidth(3);
  // Taking over a handle made outside the canvas makes the canvas report black, width 1 and solid,
  // whatever colour and width were set before.
  cv.Pen().SetHandle(grid);
  EXPECT_EQ(cv.Pen().Color(), clBlack);
  EXPECT_EQ(cv.Pen().Width(), 1);
  EXPECT_EQ(cv.Pen().Style(), psSolid);
  cv.Brush().SetColor(kPaper);  // the grid's gaps stay as they were even with a solid brush
  Line(*bmp, {0, 0}, {0, 9});
  // The alternate pen sets every other pixel in its own silver, starting with the first, and the
  // odd rows keep the background.
  for (int y = 0; y < 9; ++y) EXPECT_EQ(At(*bmp, 0, y), y % 2 ? kBack : clSilver) << y;

  // A later style change drops the taken-over pen: the frame drawn next is black and dotted.
  cv.Pen().SetStyle(psDot);
  // The style change releases the taken-over handle, so the canvas reports none and draws with a
  // pen built from its own settings, black after the takeover.
  EXPECT_FALSE(cv.Pen().Handle());
  cv.Brush().SetStyle(bsClear);
  // A fresh bitmap repeats the takeover and the style change, so its line shows which pen is used
  // after the change.
  auto frame = MakeBitmap(1, 10);
  frame->Canvas().Pen().SetHandle(grid);
  frame->Canvas().Pen().SetStyle(psDot);
  frame->Canvas().Brush().SetStyle(bsClear);
  Line(*frame, {0, 0}, {0, 9});
  for (int y = 0; y < 9; ++y) EXPECT_EQ(At(*frame, 0, y), y % 2 ? kBack : clBlack) << y;
}

// A geometric solid pen of width 7 is accepted. Refused are a cosmetic pen wider than 1, the
// alternate style on a geometric pen, a user dash table and an unknown brush style.
TEST(DrawPen, ExtCreatePenRefusesWhatItCannotDraw) {
  LOGBRUSH lb;
  lb.lbColor = kInk;
  EXPECT_TRUE(ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 7, lb, 0, nullptr));
  EXPECT_FALSE(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, lb, 0, nullptr));
  EXPECT_FALSE(ExtCreatePen(PS_GEOMETRIC | PS_ALTERNATE, 3, lb, 0, nullptr));
  const DWORD dashes[2] = {2, 2};
  EXPECT_FALSE(ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 3, lb, 2, dashes));
  lb.lbStyle = 7;
  EXPECT_FALSE(ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 3, lb, 0, nullptr));
}

// A width-5 pen whose brush is BS_NULL is selected but sets no pixel.
TEST(DrawPen, NullBrushPenDrawsNothing) {
  LOGBRUSH lb;
  lb.lbStyle = BS_NULL;
  auto bmp = MakeBitmap(8, 8);
  bmp->Canvas().Pen().SetHandle(ExtCreatePen(PS_GEOMETRIC, 5, lb, 0, nullptr));
  Line(*bmp, {1, 1}, {6, 6});
  EXPECT_TRUE(Changed(*bmp).empty());
}

// On the gradient every pixel starts out different, so each change is checked against its own
// original. pmNot must give the 24-bit complement and pmXor the original xor the ink. The line
// from (0,1) to (9,2) sets 9 pixels, its end excluded.
TEST(DrawPenMode, InvertsOrXorsEveryPixelThePenSets) {
  const TPenMode modes[] = {pmNot, pmXor};
  for (const TPenMode mode : modes) {
    auto bmp = Gradient(10, 4);
    auto before = Gradient(10, 4);
    TCanvas& cv = bmp->Canvas();
    cv.Pen().SetColor(kInk);
    cv.Pen().SetMode(mode);
    Line(*bmp, {0, 1}, {9, 2});
    int changed = 0;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 10; ++x) {
        const TColor was = At(*before, x, y), now = At(*bmp, x, y);
        if (now == was) continue;
        ++changed;
        EXPECT_EQ(now, mode == pmNot ? (~was & 0xFFFFFF) : (was ^ kInk)) << x << "," << y;
      }
    EXPECT_EQ(changed, 9);
  }
}

// The rubber bands are drawn and erased with pmNot: the pixels a drawing covers must each be
// inverted exactly once, so that a second drawing restores the picture.
TEST(DrawPenMode, NotTwiceRestoresEveryPixel) {
  // setup applies the pen and brush settings used in both passes; draw is run once in copy mode
  // and twice with pmNot.
  struct Case {
    const char* name;
    std::function<void(TCanvas&)> setup;
    std::function<void(TCanvas&)> draw;
  };
  auto dotted = [](TCanvas& c) {
    c.Pen().SetStyle(psDot);
    c.Brush().SetStyle(bsClear);
  };
  auto wide = [](int w) { return [w](TCanvas& c) { c.Pen().SetWidth(w); }; };
  auto none = [](TCanvas&) {};
  const TPoint star[] = {{10, 0}, {16, 18}, {1, 7}, {19, 7}, {4, 18}};
  const TPoint curve[] = {{1, 1}, {18, 2}, {0, 17}, {18, 18}};
  const Case cases[] = {
      {"thin line", none,
       [](TCanvas& c) {
         c.MoveTo(1, 2);
         c.LineTo(17, 9);
       }},
      {"dotted frame", dotted,
       [](TCanvas& c) {
         c.MoveTo(1, 1);
         c.LineTo(1, 15);
         c.LineTo(15, 15);
         c.LineTo(15, 1);
         c.LineTo(1, 1);
       }},
      {"wide line", wide(4),
       [](TCanvas& c) {
         c.MoveTo(2, 3);
         c.LineTo(15, 12);
       }},
      {"dotted rubber band", dotted, [](TCanvas& c) { c.Rectangle(2, 3, 17, 14); }},
      {"rubber band reversed", dotted, [](TCanvas& c) { c.Rectangle(17, 14, 2, 3); }},
      {"thin rectangle", none, [](TCanvas& c) { c.Rectangle(2, 3, 17, 14); }},
      {"one-pixel rectangles", none,
       [](TCanvas& c) {
         c.Rectangle(1, 1, 2, 2);
         c.Rectangle(4, 1, 5, 9);
         c.Rectangle(7, 1, 9, 3);
       }},
      {"wide rectangle", wide(3), [](TCanvas& c) { c.Rectangle(3, 3, 15, 12); }},
      {"ellipse", none, [](TCanvas& c) { c.Ellipse(1, 2, 18, 15); }},
      {"wide ellipse", wide(4), [](TCanvas& c) { c.Ellipse(3, 2, 16, 17); }},
      {"round rect", none, [](TCanvas& c) { c.RoundRect(1, 1, 18, 16, 5, 5); }},
      {"self-crossing polygon", none, [&star](TCanvas& c) { c.Polygon(star, 5); }},
      {"wide polygon", wide(3), [&star](TCanvas& c) { c.Polygon(star, 5); }},
      {"bezier", none, [&curve](TCanvas& c) { c.PolyBezier(curve, 4); }},
      {"overlapping wide path", wide(5),
       [](TCanvas& c) {
         // Each segment starts with its own MoveToEx, so the three width-5 strokes overlap at
         // (15,15), at (15,3) and where the first and third cross near (9,9). Those pixels must
         // still be inverted only once.
         BeginPath(c.Handle());
         MoveToEx(c.Handle(), 2, 2, nullptr);
         LineTo(c.Handle(), 15, 15);
         MoveToEx(c.Handle(), 15, 15, nullptr);
         LineTo(c.Handle(), 15, 3);
         MoveToEx(c.Handle(), 15, 3, nullptr);
         LineTo(c.Handle(), 3, 14);
         EndPath(c.Handle());
         StrokePath(c.Handle());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What the drawing covers, from a plain copy-mode drawing.
    auto copy = MakeBitmap(20, 20);
    copy->Canvas().Pen().SetColor(kInk);
    copy->Canvas().Brush().SetColor(kPaper);
    c.setup(copy->Canvas());
    c.draw(copy->Canvas());
    const auto covered = PixelSet(*copy);
    ASSERT_FALSE(covered.empty());

    // Both bitmaps come from Gradient, so they start out equal and the untouched one serves as the
    // original.
    auto bmp = Gradient(20, 20), orig = Gradient(20, 20);
    TCanvas& cv = bmp->Canvas();
    cv.Pen().SetColor(kInk);
    cv.Brush().SetColor(kPaper);
    c.setup(cv);
    // Only the mode differs from the copy-mode pass, so exactly the same pixels must be covered.
    cv.Pen().SetMode(pmNot);
    c.draw(cv);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const TColor was = At(*orig, x, y);
        // A covered pixel must be inverted exactly once. Inverted twice it would equal its
        // original, which can never match its own complement, so the check would fail.
        const TColor want = covered.count({x, y}) ? (~was & 0xFFFFFF) : was;
        ASSERT_EQ(At(*bmp, x, y), want) << x << "," << y;
      }
    // Drawing the same figure again in pmNot must invert every covered pixel back, restoring the
    // whole picture.
    c.draw(cv);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) ASSERT_EQ(At(*bmp, x, y), At(*orig, x, y)) << x << "," << y;
  }
}

// A wide stroke reaches half its width beyond each point. With width 5 from (2,4) to (8,4),
// columns 0 and 10 are covered and the end pixel (8,4) is drawn, unlike a thin LineTo.
TEST(DrawWidePen, StrokesWithRoundEndsIncludingTheEndPixel) {
  const struct {
    const char* name;
    int width;
    TPoint a, b;
    Rows want;
  } cases[] = {
      {"width 5",
       5,
       {2, 4},
       {8, 4},
       {
           "............",  //
           "............",  //
           ".ooooooooo..",  //
           "ooooooooooo.",  //
           "ooooooooooo.",  //
           "ooooooooooo.",  //
           ".ooooooooo..",  //
           "............",  //
       }},
      // The pencil's dot: a line to the next diagonal pixel.
      {"width 3 dot",
       3,
       {3, 3},
       {4, 4},
       {
           "............",  //
           "............",  //
           "..ooo.......",  //
           "..oooo......",  //
           "..oooo......",  //
           "...ooo......",  //
           "............",  //
           "............",  //
       }},
      // Even widths lie on the corner above and left of the points.
      {"width 2",
       2,
       {2, 3},
       {6, 3},
       {
           "............",  //
           "............",  //
           ".oooooo.....",  //
           ".oooooo.....",  //
           "............",  //
           "............",  //
           "............",  //
           "............",  //
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bmp = MakeBitmap(12, 8);
    bmp->Canvas().Pen().SetColor(kInk);
    bmp->Canvas().Pen().SetWidth(c.width);
    Line(*bmp, c.a, c.b);
    EXPECT_EQ(Picture(*bmp), c.want);
  }
}

// Every pixel whose centre lies within width/2 of a segment is covered, and no other: checked
// against a direct distance test on random segments.
TEST(DrawWidePen, CoversExactlyThePixelsWithinHalfTheWidth) {
  // A fixed seed gives the same 300 segments on every run, so a failure can be reproduced.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> coord(-4, 27), width(2, 9);
  for (int round = 0; round < 300; ++round) {
    // Coordinates from -4 to 27 let segments start or end up to 4 pixels beyond each side of the
    // 24 x 24 bitmap.
    const TPoint a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
    const int w = width(rng);
    auto bmp = MakeBitmap(24, 24);
    LOGBRUSH lb;
    lb.lbColor = kInk;
    bmp->Canvas().Pen().SetHandle(ExtCreatePen(PS_GEOMETRIC, DWORD(w), lb, 0, nullptr));
    Line(*bmp, a, b);
    // Odd widths are measured from pixel centres. Even widths shift the test point by half a
    // pixel: a width-2 stroke along y = 3 from x = 2 to 6 covers rows 2 and 3 and columns 1 to 6,
    // as in the width-2 case above.
    const double r = w / 2.0, off = (w % 2) ? 0.0 : 0.5;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        const double px = x + off, py = y + off, ux = b.X - a.X, uy = b.Y - a.Y;
        const double len2 = ux * ux + uy * uy;
        // t is where the pixel centre projects onto the segment, as a fraction of its length. It
        // is clamped to 0..1 so points beyond an end measure to that end, and a zero-length
        // segment measures to a.
        double t = len2 > 0 ? ((px - a.X) * ux + (py - a.Y) * uy) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        const double d = std::hypot(px - (a.X + t * ux), py - (a.Y + t * uy));
        if (std::fabs(d - r) < 1e-6) continue;  // exactly on the edge: either is fine
        ASSERT_EQ(At(*bmp, x, y) == kInk, d < r) << "w " << w << " (" << a.X << "," << a.Y << ")-("
                                                 << b.X << "," << b.Y << ") at " << x << "," << y;
      }
  }
}

// Drawing between BeginPath and EndPath only records. StrokePath fails with no path, fails while
// recording, and fails after a successful stroke has used the path up. Each MoveToEx/LineTo pair
// is stroked on its own, leaving out the end pixel as a thin LineTo does.
TEST(DrawPath, RecordsSegmentsAndStrokesEachPairOnItsOwn) {
  auto bmp = MakeBitmap(6, 4);
  HDC dc = bmp->Canvas().Handle();
  bmp->Canvas().Pen().SetColor(kInk);
  EXPECT_FALSE(StrokePath(dc));  // no path yet
  ASSERT_TRUE(BeginPath(dc));
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 4, 0);
  MoveToEx(dc, 0, 2, nullptr);
  LineTo(dc, 4, 2);
  EXPECT_TRUE(Changed(*bmp).empty());
  EXPECT_FALSE(StrokePath(dc));  // still recording
  ASSERT_TRUE(EndPath(dc));
  EXPECT_TRUE(Changed(*bmp).empty());
  ASSERT_TRUE(StrokePath(dc));
  const Rows want = {
      "oooo..",  //
      "......",  //
      "oooo..",  //
      "......",  //
  };
  EXPECT_EQ(Picture(*bmp), want);
  EXPECT_FALSE(StrokePath(dc));  // the path is used up
}

// The brush tool strokes its point list as pairs with a round pen: a click (one zero-length
// pair) must leave a dot, and a bend must be as smooth as a disk rolled along it.
TEST(DrawPath, GeometricPenGivesDotsAndRoundJoins) {
  LOGBRUSH lb;
  lb.lbColor = kInk;
  auto dot = MakeBitmap(12, 12);
  HDC dc = dot->Canvas().Handle();
  dot->Canvas().Pen().SetHandle(ExtCreatePen(PS_GEOMETRIC, 7, lb, 0, nullptr));
  // A zero-length segment with a width-7 pen still strokes a disk around (5,5), seven pixels
  // across at its widest row.
  BeginPath(dc);
  MoveToEx(dc, 5, 5, nullptr);
  LineTo(dc, 5, 5);
  EndPath(dc);
  StrokePath(dc);
  const Rows want = {
      "............",  //
      "............",  //
      "....ooo.....",  //
      "...ooooo....",  //
      "..ooooooo...",  //
      "..ooooooo...",  //
      "..ooooooo...",  //
      "...ooooo....",  //
      "....ooo.....",  //
      "............",  //
      "............",  //
      "............",  //
  };
  EXPECT_EQ(Picture(*dot), want);

  const TPoint pts[] = {{3, 3}, {12, 14}, {20, 4}};
  auto path = MakeBitmap(24, 20), poly = MakeBitmap(24, 20);
  for (TBitmap* b : {path.get(), poly.get()})
    b->Canvas().Pen().SetHandle(ExtCreatePen(PS_GEOMETRIC, 5, lb, 0, nullptr));
  dc = path->Canvas().Handle();
  BeginPath(dc);
  for (int i = 0; i + 1 < 3; ++i) {
    MoveToEx(dc, pts[i].X, pts[i].Y, nullptr);
    LineTo(dc, pts[i + 1].X, pts[i + 1].Y);
  }
  EndPath(dc);
  StrokePath(dc);
  // A Polyline through the same points with the same pen must match the pairwise path pixel for
  // pixel, so the joint at (12,14) shows no gap or notch.
  poly->Canvas().Polyline(pts, 3);
  EXPECT_EQ(Picture(*path), Picture(*poly));
  // The outside of the bend is round: the pixel straight below the joint at the pen's reach.
  EXPECT_EQ(At(*path, 12, 16), kInk);
  EXPECT_EQ(At(*path, 12, 17), kBack);
}

TEST(DrawClip, LinesOutsideTheBitmapDrawOnlyTheirVisiblePart) {
  const struct {
    const char* name;
    int width;
    TPoint a, b;
    Rows want;
  } cases[] = {
      {"wholly outside", 1, {-5, -5}, {-1, -9}, {".....", ".....", ".....", "....."}},
      {"enters from the left", 1, {-3, 2}, {4, 2}, {".....", ".....", "oooo.", "....."}},
      {"huge", 1, {-1000000, 1}, {1000000, 1}, {".....", "ooooo", ".....", "....."}},
      {"extreme", 1, {INT_MIN, 3}, {INT_MAX, 3}, {".....", ".....", ".....", "ooooo"}},
      {"extreme diagonal",
       1,
       {INT_MIN, INT_MIN},
       {INT_MAX, INT_MAX},
       {"o....", ".o...", "..o..", "...o."}},
      {"wide huge", 3, {1, -1000000}, {1, 1000000}, {"ooo..", "ooo..", "ooo..", "ooo.."}},
      {"wide extreme",
       4,
       {INT_MIN, INT_MAX},
       {INT_MAX, INT_MIN},
       {"o....", ".....", ".....", "....."}},
  };
  // Lines running far past the 5 x 4 bitmap, even from INT_MIN to INT_MAX, must give exactly their
  // visible pixels and leave the row padding untouched.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bmp = MakeBitmap(5, 4);  // 15 bytes a row: one padding byte
    bmp->Canvas().Pen().SetColor(kInk);
    bmp->Canvas().Pen().SetWidth(c.width);
    Line(*bmp, c.a, c.b);
    EXPECT_EQ(Picture(*bmp), c.want);
    EXPECT_TRUE(PaddingClean(*bmp));
  }
}

// The pen colour becomes the nearest colour the format holds, as reported by Fit, and every drawn
// pixel takes exactly that. The end (8,1) and the row above stay black.
TEST(DrawDepth, OtherDepthsTakeTheNearestColourTheyHold) {
  const TPixelFormat formats[] = {pf1bit, pf4bit, pf8bit, pf16bit, pf32bit};
  for (const TPixelFormat pf : formats) {
    SCOPED_TRACE(PixelFormatBits(pf));
    auto bmp = MakeBitmap(9, 3, clBlack, pf);
    const TColor ink = RGB(250, 20, 10);
    bmp->Canvas().Pen().SetColor(ink);
    Line(*bmp, {0, 1}, {8, 1});
    const TColor want = bmp->Handle()->Fit(ink);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(*bmp, x, 1), want) << x;
    EXPECT_EQ(At(*bmp, 8, 1), clBlack);
    EXPECT_EQ(At(*bmp, 0, 0), clBlack);
  }
  // Inverting a 1-bit picture swaps black and white; drawing on 32 bits leaves alpha 0, as a
  // fill and a single-pixel write do.
  auto mono = MakeBitmap(4, 1, clBlack, pf1bit);
  // On 1 bit, pmNot turns black to white on x = 0 to 2, and the end at x = 3 stays as it was.
  mono->Canvas().Pen().SetMode(pmNot);
  Line(*mono, {0, 0}, {3, 0});
  EXPECT_EQ(At(*mono, 0, 0), clWhite);
  EXPECT_EQ(At(*mono, 3, 0), clBlack);
  auto argb = MakeBitmap(4, 1, clBlack, pf32bit);
  // Each alpha byte is set to 77 first, so a drawing that left alpha alone would show. The wide
  // line must clear every one to 0, including x = 3, which only the round end reaches.
  for (int x = 0; x < 4; ++x) argb->Handle()->Row(0)[4 * x + 3] = 77;
  argb->Canvas().Pen().SetColor(kInk);
  argb->Canvas().Pen().SetWidth(3);
  Line(*argb, {0, 0}, {3, 0});
  for (int x = 0; x < 3; ++x) EXPECT_EQ(argb->Handle()->Row(0)[4 * x + 3], 0) << x;
  EXPECT_EQ(argb->Handle()->Row(0)[4 * 3 + 3], 0) << "round end of the wide pen";
}
