/*
 * Tests BitBlt, StretchBlt and the TCanvas calls built on them (Draw, CopyRect, StretchDraw).
 * Pictures are written as letter rows: FromRows turns each letter into the colour at the same
 * position in a colour list, and ToRows reads the bitmap back the same way, so most expectations
 * are small text pictures. '.' stands for white, which is also Make's default fill, so untouched
 * pixels read '.'. The tests cover copying between depths, raster operations as bitwise
 * combinations of colour values, the AND-mask and XOR-colour way of drawing icons, enlarging and
 * shrinking under each stretch mode, clipping to both bitmaps, and sizes of zero or below.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bitmap_fixture.h"
#include "platform/gdi/Graphics.h"

using namespace bmpfix;

namespace {

constexpr TColor kTrans = RGB(0, 128, 128);  // the editor's usual transparent colour
// The raster-operation expectations apply &, | and ^ to these values directly, so each operation
// is checked bit by bit on the packed colour.
constexpr TColor A = RGB(0xF0, 0x0F, 0xFF), B = RGB(0x3C, 0xFF, 0x81), C = RGB(0x12, 0x34, 0x56),
                 D = RGB(0xFF, 0xF0, 0x0F);

std::unique_ptr<TBitmap> Make(int w, int h, TPixelFormat pf = pf24bit, TColor fill = clWhite) {
  return MakeBitmap(w, h, fill, pf);
}

// kLetters and kColours pair by position: 'A' is A, and so on, and '.' is white.
const std::string kLetters = "ABCD.";
const std::vector<TColor> kColours = {A, B, C, D, clWhite};

TEST(BlitCopy, ConvertsBetweenDepths) {
  struct Case {
    TPixelFormat from, to;
    TColor in, out;
  } const cases[] = {
      {pf24bit, pf1bit, clWhite, clWhite},
      {pf24bit, pf1bit, RGB(30, 30, 30), clBlack},
      {pf24bit, pf4bit, RGB(250, 250, 5), RGB(255, 255, 0)},
      {pf24bit, pf8bit, RGB(101, 154, 50), RGB(102, 153, 51)},
      {pf24bit, pf16bit, RGB(0x87, 0x45, 0x13), RGB(0x84, 0x42, 0x10)},
      {pf4bit, pf24bit, RGB(132, 0, 132), RGB(132, 0, 132)},
      {pf1bit, pf32bit, clWhite, clWhite},
      {pf16bit, pf8bit, RGB(0xFF, 0, 0), RGB(0xFF, 0, 0)},
      {pf32bit, pf4bit, RGB(0, 250, 0), RGB(0, 255, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(PixelFormatBits(c.from)) + " -> " +
                 std::to_string(PixelFormatBits(c.to)));
    // The black 3 x 2 source is copied to (1, 1) of a 4 x 3 target, so source pixel (2, 1) lands
    // on (3, 2), source (0, 0) lands on (1, 1), and (0, 0) lies outside the copied area and stays
    // white.
    auto src = Make(3, 2, c.from, clBlack);
    src->Canvas().SetPixels(2, 1, c.in);
    auto dst = Make(4, 3, c.to);
    EXPECT_TRUE(BitBlt(dst->Canvas().Handle(), 1, 1, 3, 2, src->Canvas().Handle(), 0, 0, SRCCOPY));
    EXPECT_EQ(dst->Canvas().Pixels(3, 2), c.out);
    EXPECT_EQ(dst->Canvas().Pixels(1, 1), clBlack);
    EXPECT_EQ(dst->Canvas().Pixels(0, 0), clWhite);
  }
}

// Index 250 is resolved through the source's own table, and RGBQUAD{3, 2, 1} means red 1, green 2,
// blue 3.
TEST(BlitCopy, IndexedSourceIsLookedUpInItsOwnTable) {
  auto src = Make(2, 1, pf8bit);
  src->Handle()->colors[250] = RGBQUAD{3, 2, 1, 0};
  src->ScanLine(0)[0] = 250;
  auto dst = Make(2, 1, pf24bit);
  BitBlt(dst->Canvas().Handle(), 0, 0, 2, 1, src->Canvas().Handle(), 0, 0, SRCCOPY);
  EXPECT_EQ(dst->Canvas().Pixels(0, 0), RGB(1, 2, 3));

  // Same depth, different tables: matched by colour, not copied by index.
  auto idx = Make(2, 1, pf8bit);
  BitBlt(idx->Canvas().Handle(), 0, 0, 2, 1, src->Canvas().Handle(), 0, 0, SRCCOPY);
  EXPECT_EQ(idx->Canvas().Pixels(0, 0), clBlack);
  EXPECT_EQ(idx->Canvas().Pixels(1, 0), clWhite);
}

// Only a 32-bit to 32-bit copy carries the 0x7F alpha. Into 24 bits the source counts as plain
// white, so SRCINVERT over black gives white.
TEST(BlitCopy, ThirtyTwoBitsCarryAlphaOnlyBetweenThirtyTwoBits) {
  auto src = Make(1, 1, pf32bit);
  src->ScanLine(0)[3] = 0x7F;
  auto dst32 = Make(1, 1, pf32bit);
  BitBlt(dst32->Canvas().Handle(), 0, 0, 1, 1, src->Canvas().Handle(), 0, 0, SRCCOPY);
  EXPECT_EQ(dst32->ScanLine(0)[3], 0x7F);
  auto dst24 = Make(1, 1, pf24bit, clBlack);
  BitBlt(dst24->Canvas().Handle(), 0, 0, 1, 1, src->Canvas().Handle(), 0, 0, SRCINVERT);
  EXPECT_EQ(dst24->Canvas().Pixels(0, 0), clWhite);  // alpha takes no part in true colour
}

// The editor's way of showing an icon: fill with the transparent colour, AND the mask, XOR the
// colour part. Mask 1 (white) keeps the background, 0 (black) clears it for the colour.
TEST(BlitMask, AndMaskThenXorColourPart) {
  const Rows mask = {"10", "01"};
  const std::vector<TColor> maskColours = {clBlack, clWhite};
  auto andBmp = FromRows(mask, "01", maskColours, pf1bit);
  auto xorBmp = FromRows({"0A", "B0"}, "0AB", {clBlack, A, B}, pf4bit);
  xorBmp->Canvas().SetPixels(0, 0, clBlack);             // transparent pixel: colour part black
  xorBmp->Canvas().SetPixels(1, 1, RGB(255, 255, 255));  // mask 1 and colour white: inverts

  // The view starts as the transparent colour, so every pixel left unchanged reads kTrans.
  auto view = Make(2, 2, pf24bit, kTrans);
  HDC dc = view->Canvas().Handle();
  ASSERT_TRUE(BitBlt(dc, 0, 0, 2, 2, andBmp->Canvas().Handle(), 0, 0, SRCAND));
  EXPECT_EQ(view->Canvas().Pixels(0, 0), kTrans);
  EXPECT_EQ(view->Canvas().Pixels(1, 0), clBlack);
  ASSERT_TRUE(BitBlt(dc, 0, 0, 2, 2, xorBmp->Canvas().Handle(), 0, 0, SRCINVERT));
  EXPECT_EQ(view->Canvas().Pixels(0, 0), kTrans);
  EXPECT_EQ(view->Canvas().Pixels(1, 0), xorBmp->Canvas().Pixels(1, 0));
  EXPECT_EQ(view->Canvas().Pixels(0, 1), xorBmp->Canvas().Pixels(0, 1));
  // Mask 1 keeps kTrans at (1, 1), and XOR with white inverts all 24 colour bits.
  EXPECT_EQ(view->Canvas().Pixels(1, 1), kTrans ^ 0xFFFFFF);
}

// Onto a 1-bit mask target the combined colour takes the nearest entry: white stays 1, black 0.
TEST(BlitMask, OneBitTargetFromTrueColour) {
  struct Case {
    DWORD rop;
    TColor before, src, after;
  } const cases[] = {
      {SRCCOPY, clBlack, clWhite, clWhite},
      {SRCCOPY, clWhite, clBlack, clBlack},
      {SRCAND, clWhite, clWhite, clWhite},
      {SRCAND, clWhite, clBlack, clBlack},
      {SRCAND, clBlack, clWhite, clBlack},
      {SRCINVERT, clWhite, clWhite, clBlack},
      {SRCINVERT, clBlack, clWhite, clWhite},
      {SRCPAINT, clBlack, clWhite, clWhite},
      {SRCAND, clWhite, RGB(200, 200, 200), clWhite},
  };
  // A width of 9 makes the 1-bit row span two bytes, so every pixel, including the one in the
  // second byte, must get the same result. In the last case grey 200 is nearer white, so AND keeps
  // the mask white.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rop);
    auto mask = Make(9, 1, pf1bit, c.before);
    auto src = Make(9, 1, pf24bit, c.src);
    BitBlt(mask->Canvas().Handle(), 0, 0, 9, 1, src->Canvas().Handle(), 0, 0, c.rop);
    for (int x = 0; x < 9; ++x) EXPECT_EQ(mask->Canvas().Pixels(x, 0), c.after);
  }
}

TEST(BlitRop, CombinesColourValuesBitwise) {
  struct Case {
    DWORD rop;
    TColor out;
  } const cases[] = {{SRCCOPY, B},      {SRCAND, A & B},      {SRCINVERT, A ^ B},
                     {SRCPAINT, A | B}, {BLACKNESS, clBlack}, {WHITENESS, clWhite}};
  for (const Case& c : cases) {
    auto dst = Make(1, 1, pf24bit, A);
    auto src = Make(1, 1, pf24bit, B);
    EXPECT_TRUE(BitBlt(dst->Canvas().Handle(), 0, 0, 1, 1, src->Canvas().Handle(), 0, 0, c.rop));
    EXPECT_EQ(dst->Canvas().Pixels(0, 0), c.out) << std::hex << c.rop;
  }
  auto dst = Make(1, 1);
  // An unknown operation code fails. BLACKNESS reads no source, so a null source is accepted for
  // it; SRCCOPY needs one and fails.
  EXPECT_FALSE(BitBlt(dst->Canvas().Handle(), 0, 0, 1, 1, dst->Canvas().Handle(), 0, 0, 0x1234));
  EXPECT_TRUE(BitBlt(dst->Canvas().Handle(), 0, 0, 1, 1, nullptr, 0, 0, BLACKNESS));
  EXPECT_FALSE(BitBlt(dst->Canvas().Handle(), 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
}

// Draw and CopyRect combine the pixels with the canvas's copy mode instead of always copying; Draw
// at x = 1 leaves pixel 0 as A.
TEST(BlitCopy, CopyModeOfTheCanvasPicksTheOperation) {
  auto dst = Make(2, 1, pf24bit, A);
  auto src = Make(2, 1, pf24bit, B);
  dst->Canvas().SetCopyMode(cmSrcInvert);
  dst->Canvas().Draw(1, 0, *src);
  EXPECT_EQ(dst->Canvas().Pixels(0, 0), A);
  EXPECT_EQ(dst->Canvas().Pixels(1, 0), A ^ B);
  dst->Canvas().SetCopyMode(cmSrcAnd);
  dst->Canvas().CopyRect(Rect(0, 0, 1, 1), src->Canvas(), Rect(0, 0, 1, 1));
  EXPECT_EQ(dst->Canvas().Pixels(0, 0), A & B);
}

// The result must equal a copy taken from the picture as it was before the call. For example,
// shifting "ABCD" right by one gives "AABC", not "AAAA" as a forward in-place copy would.
TEST(BlitCopy, OverlappingCopyWithinOneBitmapReadsTheOldPixels) {
  auto b = FromRows({"ABCD"}, kLetters, kColours);
  BitBlt(b->Canvas().Handle(), 1, 0, 3, 1, b->Canvas().Handle(), 0, 0, SRCCOPY);
  EXPECT_EQ(ToRows(*b, kLetters, kColours), Rows({"AABC"}));
  b = FromRows({"ABCD"}, kLetters, kColours);
  BitBlt(b->Canvas().Handle(), 0, 0, 3, 1, b->Canvas().Handle(), 1, 0, SRCCOPY);
  EXPECT_EQ(ToRows(*b, kLetters, kColours), Rows({"BCDD"}));
  b = FromRows({"A", "B", "C", "D"}, kLetters, kColours);
  BitBlt(b->Canvas().Handle(), 0, 1, 1, 3, b->Canvas().Handle(), 0, 0, SRCCOPY);
  EXPECT_EQ(ToRows(*b, kLetters, kColours), Rows({"A", "A", "B", "C"}));
}

// Enlarging 2 x 2 into a 6 x 6 rect of a 7 x 7 bitmap repeats each pixel three times, and the last
// row and column stay white.
TEST(BlitStretch, EnlargeByThreeMakesBlocks) {
  for (TPixelFormat pf : {pf24bit, pf32bit, pf8bit}) {
    SCOPED_TRACE(PixelFormatBits(pf));
    // Colours of the default 256-colour table, so the 8-bit case stores them exactly.
    const std::vector<TColor> colours = {clRed, RGB(0, 255, 0), clBlack, RGB(0, 0, 255), clWhite};
    auto src = FromRows({"AB", "CD"}, kLetters, colours, pf);
    auto dst = Make(7, 7, pf);
    dst->Canvas().CopyRect(Rect(0, 0, 6, 6), src->Canvas(), Rect(0, 0, 2, 2));
    const Rows want = {"AAABBB.", "AAABBB.", "AAABBB.", "CCCDDD.", "CCCDDD.", "CCCDDD.", "......."};
    EXPECT_EQ(ToRows(*dst, kLetters, colours), want);
  }
}

// For target x from 0 to 4, floor(x * 2 / 5) gives 0, 0, 0, 1, 1.
TEST(BlitStretch, EnlargeByAnyFactorTakesTheNearestSourcePixel) {
  auto src = FromRows({"AB"}, kLetters, kColours);
  auto dst = Make(5, 1);
  dst->Canvas().CopyRect(Rect(0, 0, 5, 1), src->Canvas(), Rect(0, 0, 2, 1));
  EXPECT_EQ(ToRows(*dst, kLetters, kColours), Rows({"AAABB"}));  // floor(x * 2 / 5)
}

// Shrinking: every target pixel is the AND of the source pixels that fall on it; in
// COLORONCOLOR the first of them stands alone.
TEST(BlitStretch, ShrinkAndsTheEliminatedPixels) {
  // The source is "ABCD" over "CDAB". At 2 x 2 each target pixel takes two neighbours in a row:
  // the top row gets A & B and C & D, and the bottom row C & D and A & B.
  struct Case {
    int mode;
    int dw, dh;
    std::vector<TColor> want;  // row by row
  } const cases[] = {
      {BLACKONWHITE, 2, 1, {A & B & C & D, A & B & C & D}},
      {BLACKONWHITE, 2, 2, {A & B, C & D, C & D, A & B}},
      {BLACKONWHITE, 1, 2, {A & B & C & D, C & D & A & B}},
      {COLORONCOLOR, 2, 2, {A, C, C, A}},
      {COLORONCOLOR, 1, 1, {A}},
      {WHITEONBLACK, 2, 2, {A | B, C | D, C | D, A | B}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.dw) + "x" + std::to_string(c.dh));
    auto src = FromRows({"ABCD", "CDAB"}, kLetters, kColours);
    auto dst = Make(c.dw, c.dh);
    // The call returns the previous mode, and every new canvas starts in BLACKONWHITE.
    EXPECT_EQ(SetStretchBltMode(dst->Canvas().Handle(), c.mode), BLACKONWHITE);
    EXPECT_TRUE(StretchBlt(dst->Canvas().Handle(), 0, 0, c.dw, c.dh, src->Canvas().Handle(), 0, 0,
                           4, 2, SRCCOPY));
    for (int y = 0; y < c.dh; ++y)
      for (int x = 0; x < c.dw; ++x)
        EXPECT_EQ(dst->Canvas().Pixels(x, y), c.want[std::size_t(y * c.dw + x)]) << x << "," << y;
  }
}

TEST(BlitStretch, UnevenShrinkGroupsFollowTheMapping) {
  // 3 -> 2: target 0 takes source 0, target 1 takes sources 1 and 2.
  auto src = FromRows({"ABC"}, kLetters, kColours);
  auto dst = Make(2, 1);
  dst->Canvas().CopyRect(Rect(0, 0, 2, 1), src->Canvas(), Rect(0, 0, 3, 1));
  EXPECT_EQ(dst->Canvas().Pixels(0, 0), A);
  EXPECT_EQ(dst->Canvas().Pixels(1, 0), B & C);
}

// StretchDraw keeps only one source pixel per target pixel (A for the 2 x 2 to 1 x 1 case) without
// changing the canvas mode, so the CopyRect that follows still ANDs all four pixels.
TEST(BlitStretch, StretchDrawKeepsWholePixelsAndLeavesTheModeAlone) {
  auto src = FromRows({"AB", "CD"}, kLetters, kColours);
  auto dst = Make(1, 1);
  dst->Canvas().StretchDraw(Rect(0, 0, 1, 1), *src);
  EXPECT_EQ(dst->Canvas().Pixels(0, 0), A);
  EXPECT_EQ(dst->Canvas().StretchMode(), BLACKONWHITE);
  dst->Canvas().CopyRect(Rect(0, 0, 1, 1), src->Canvas(), Rect(0, 0, 2, 2));
  EXPECT_EQ(dst->Canvas().Pixels(0, 0), A & B & C & D);

  auto big = Make(4, 2);
  big->Canvas().StretchDraw(Rect(0, 0, 4, 2), *src);
  EXPECT_EQ(ToRows(*big, kLetters, kColours), Rows({"AABB", "CCDD"}));
}

// Mode 0 and mode 99 are refused with a return of 0 and leave the mode unchanged; a valid call
// returns the mode it replaces.
TEST(BlitStretch, SetStretchBltModeRefusesUnknownModes) {
  auto b = Make(1, 1);
  EXPECT_EQ(SetStretchBltMode(b->Canvas().Handle(), 0), 0);
  EXPECT_EQ(SetStretchBltMode(b->Canvas().Handle(), 99), 0);
  EXPECT_EQ(b->Canvas().StretchMode(), BLACKONWHITE);
  EXPECT_EQ(SetStretchBltMode(b->Canvas().Handle(), COLORONCOLOR), BLACKONWHITE);
  EXPECT_EQ(SetStretchBltMode(b->Canvas().Handle(), BLACKONWHITE), COLORONCOLOR);
}

TEST(BlitClip, NothingIsWrittenOutsideEitherBitmap) {
  struct Case {
    int x, y, w, h, sx, sy, sw, sh;
    Rows want;
  } const cases[] = {
      // Target hangs over every edge of the destination.
      {-1, -1, 4, 4, 0, 0, 4, 4, {"BCD", "BCD", "..."}},
      {2, 1, 4, 4, 0, 0, 4, 4, {"...", "..A", "..A"}},
      // Source hangs over the edges of the source: only pixels with a source are drawn.
      {0, 0, 3, 3, -2, 0, 3, 3, {"..A", "..A", "..A"}},
      {0, 0, 3, 3, 3, 1, 3, 3, {"D..", "D..", "..."}},
      // Enlarged from a source partly outside.
      {0, 0, 4, 1, 3, 0, 2, 1, {"DD.", "...", "..."}},
      // Far outside: nothing.
      {1000, 0, 3, 3, 0, 0, 3, 3, {"...", "...", "..."}},
      {0, 0, 3, 3, -1000, 0, 3, 3, {"...", "...", "..."}},
  };
  // First case: target column -1 takes A, so visible columns 0 to 2 get B, C, D. Target rows 0 and
  // 1 take source rows 1 and 2, and row 2 would need source row 3, which does not exist, so it
  // stays white. Fifth case: scale 2 from source x = 3, so targets 0 and 1 get D and targets 2 and
  // 3, mapped to x = 4, stay white.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " from " + std::to_string(c.sx) +
                 "," + std::to_string(c.sy));
    auto src = FromRows({"ABCD", "ABCD", "ABCD"}, kLetters, kColours);
    auto dst = Make(3, 3);
    StretchBlt(dst->Canvas().Handle(), c.x, c.y, c.w, c.h, src->Canvas().Handle(), c.sx, c.sy, c.sw,
               c.sh, SRCCOPY);
    EXPECT_EQ(ToRows(*dst, kLetters, kColours), c.want);
  }
}

// A width or height of zero or below on either side makes StretchBlt return false and draw
// nothing. An empty bitmap is likewise nothing to draw from and nothing to draw on.
TEST(BlitClip, ZeroOrNegativeSizesDrawNothing) {
  auto src = Make(2, 2, pf24bit, A);
  struct Case {
    int w, h, sw, sh;
  } const cases[] = {{0, 2, 2, 2}, {2, 0, 2, 2},  {-2, 2, 2, 2},
                     {2, 2, 0, 2}, {2, 2, 2, -2}, {-1, -1, -1, -1}};
  for (const Case& c : cases) {
    auto dst = Make(2, 2);
    EXPECT_FALSE(StretchBlt(dst->Canvas().Handle(), 1, 1, c.w, c.h, src->Canvas().Handle(), 1, 1,
                            c.sw, c.sh, SRCCOPY));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) EXPECT_EQ(dst->Canvas().Pixels(x, y), clWhite);
  }
  TBitmap empty;
  auto dst = Make(2, 2);
  dst->Canvas().Draw(0, 0, empty);
  dst->Canvas().CopyRect(Rect(0, 0, 2, 2), empty.Canvas(), Rect(0, 0, 2, 2));
  EXPECT_EQ(dst->Canvas().Pixels(0, 0), clWhite);
  EXPECT_FALSE(BitBlt(empty.Canvas().Handle(), 0, 0, 2, 2, src->Canvas().Handle(), 0, 0, SRCCOPY));
}

// Pixels 5 to 7 share bytes with their neighbours at 1 and 4 bits, so the write must change only
// their own bits.
TEST(BlitClip, PackedTargetsKeepTheirNeighbours) {
  for (TPixelFormat pf : {pf1bit, pf4bit}) {
    SCOPED_TRACE(PixelFormatBits(pf));
    auto dst = Make(12, 1, pf);
    auto src = Make(3, 1, pf24bit, clBlack);
    BitBlt(dst->Canvas().Handle(), 5, 0, 3, 1, src->Canvas().Handle(), 0, 0, SRCCOPY);
    for (int x = 0; x < 12; ++x)
      EXPECT_EQ(dst->Canvas().Pixels(x, 0), x >= 5 && x < 8 ? clBlack : clWhite) << x;
  }
}

}  // namespace
