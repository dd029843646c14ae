// Flood fill of the canvas (ExtFloodFill with FLOODFILLSURFACE, and the border form).
#include <gtest/gtest.h>

#include "draw_support.h"
#include "platform/gdi/Graphics.h"

using namespace draw_test;

namespace {

using Rows = std::vector<std::string>;

constexpr TColor kArea = RGB(100, 150, 200);
constexpr TColor kWall = RGB(0, 0, 0);
constexpr TColor kNear = RGB(100, 150, 201);  // one step off in one channel
constexpr TColor kFill = RGB(250, 10, 10);

// '.' area colour, '#' wall, '+' the area colour off by one in blue.
std::unique_ptr<TBitmap> FromMap(const Rows& map) {
  auto bmp = bmpfix::FromRows(map, ".#+", {kArea, kWall, kNear});
  bmp->Canvas().Brush().SetColor(kFill);
  return bmp;
}

// The map again, with filled pixels as 'F'.
Rows ToMap(const TBitmap& bmp) { return bmpfix::ToRows(bmp, ".#+F", {kArea, kWall, kNear, kFill}); }

}  // namespace

TEST(DrawFloodFill, FillsTheFourConnectedAreaOfExactlyTheColour) {
  const struct {
    const char* name;
    TPoint start;
    Rows map, want;
  } cases[] = {
      {"diagonal gaps do not connect",
       {0, 0},
       {"...#....", "..#.....", ".#......", "#......."},
       {"FFF#....", "FF#.....", "F#......", "#......."}},
      {"one channel off stops it",
       {0, 1},
       {"...+....", "...+....", "...+...."},
       {"FFF+....", "FFF+....", "FFF+...."}},
      {"down one arm and up the other",
       {0, 0},
       {".#.#.", ".#.#.", ".#.#.", "...#."},
       {"F#F#.", "F#F#.", "F#F#.", "FFF#."}},
      {"around a spiral",
       {0, 0},
       {".......", "######.", ".....#.", ".###.#.", ".#...#.", ".#####.", "......."},
       {"FFFFFFF", "######F", "FFFFF#F", "F###F#F", "F#FFF#F", "F#####F", "FFFFFFF"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bmp = FromMap(c.map);
    EXPECT_TRUE(
        ExtFloodFill(bmp->Canvas().Handle(), c.start.X, c.start.Y, kArea, FLOODFILLSURFACE));
    EXPECT_EQ(ToMap(*bmp), c.want);
  }
}

TEST(DrawFloodFill, StartOutsideOrOnAnotherColourFillsNothing) {
  const Rows map = {"..#", "..#"};
  const struct { int x, y; } starts[] = {{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {2, 0}};
  for (const auto& s : starts) {
    auto bmp = FromMap(map);
    EXPECT_FALSE(ExtFloodFill(bmp->Canvas().Handle(), s.x, s.y, kArea, FLOODFILLSURFACE))
        << s.x << "," << s.y;
    EXPECT_EQ(ToMap(*bmp), map);
  }
  // The fill tool reads the colour outside the bitmap as invalid and fills with that.
  auto bmp = FromMap(map);
  EXPECT_FALSE(ExtFloodFill(bmp->Canvas().Handle(), 5, 5, CLR_INVALID, FLOODFILLSURFACE));
  EXPECT_EQ(ToMap(*bmp), map);
}

TEST(DrawFloodFill, FillingWithTheAreasOwnColourEnds) {
  auto bmp = FromMap({"....", "...."});
  bmp->Canvas().Brush().SetColor(kArea);
  EXPECT_TRUE(ExtFloodFill(bmp->Canvas().Handle(), 1, 1, kArea, FLOODFILLSURFACE));
  EXPECT_EQ(ToMap(*bmp), (Rows{"....", "...."}));

  // On a palette bitmap a brush whose nearest entry is the area's colour changes nothing either.
  auto pal = MakeBitmap(6, 6, clBlack, pf8bit);
  pal->Canvas().Brush().SetColor(RGB(2, 1, 1));
  EXPECT_TRUE(ExtFloodFill(pal->Canvas().Handle(), 0, 0, clBlack, FLOODFILLSURFACE));
  EXPECT_EQ(At(*pal, 3, 3), clBlack);
  pal->Canvas().Brush().SetColor(RGB(250, 2, 3));
  pal->Canvas().FloodFill(0, 0, clBlack, fsSurface);
  EXPECT_EQ(At(*pal, 5, 5), pal->Handle()->Fit(RGB(250, 2, 3)));
}

// A 1024 x 1024 serpentine: one long corridor that turns at every other row. Seeds are kept on
// the heap, so neither the size nor the turns can exhaust the stack.
TEST(DrawFloodFill, BigAreasAndLongCorridors) {
  const int n = 1024;
  auto open = MakeBitmap(n, n, kArea);
  open->Canvas().Brush().SetColor(kFill);
  ASSERT_TRUE(ExtFloodFill(open->Canvas().Handle(), n / 2, n / 2, kArea, FLOODFILLSURFACE));
  EXPECT_EQ(At(*open, 0, 0), kFill);
  EXPECT_EQ(At(*open, n - 1, n - 1), kFill);

  auto maze = MakeBitmap(n, n, kArea);
  for (int y = 1; y < n; y += 2)
    for (int x = 0; x < n; ++x)
      if (x != ((y / 2) % 2 ? 0 : n - 1)) maze->Handle()->Put(x, y, kWall);
  maze->Canvas().Brush().SetColor(kFill);
  ASSERT_TRUE(ExtFloodFill(maze->Canvas().Handle(), 0, 0, kArea, FLOODFILLSURFACE));
  long filled = 0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) filled += At(*maze, x, y) == kFill;
  EXPECT_EQ(filled, long(n) * (n / 2) + n / 2);
}

TEST(DrawFloodFill, BorderFormFillsUpToTheBorderColour) {
  auto bmp = FromMap({"#####", "#.+.#", "#.#.#", "#####"});
  EXPECT_TRUE(ExtFloodFill(bmp->Canvas().Handle(), 1, 1, kWall, FLOODFILLBORDER));
  EXPECT_EQ(ToMap(*bmp), (Rows{"#####", "#FFF#", "#F#F#", "#####"}));
  EXPECT_FALSE(ExtFloodFill(bmp->Canvas().Handle(), 0, 0, kWall, FLOODFILLBORDER));
}
