/*
 * Tests TBitmap over the platform's DIB sections: its size, row layout, conversion between depths,
 * wrapping of an existing section, deep copy, single-pixel access and brush fills. Each test
 * builds a bitmap with Make and reads it back in one of two ways: as colours through the canvas
 * (At), or as raw bytes through ScanLine and Handle(). Rows are stored bottom-up and padded to
 * four bytes, so ScanLine(0) points at the last stored row. A fresh bitmap and any area added by a
 * resize read white, and a read outside the bitmap returns CLR_INVALID.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Graphics.h"

namespace {

// Sets the format before the size, so the section that SetSize allocates already has the wanted
// depth (FormatBeforeSizeSetsTheDepth checks bitCount 4 straight after Make).
std::unique_ptr<TBitmap> Make(int w, int h, TPixelFormat pf) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf);
  b->SetSize(w, h);
  return b;
}

// Reads through the canvas, so the result is the colour the depth actually stores (looked up in
// the table for indexed formats), not the colour that was written.
TColor At(TBitmap& b, int x, int y) { return b.Canvas().Pixels(x, y); }

// Colours every depth stores exactly (black, white, pure red in the 16- and 256-colour tables).
constexpr TColor kExact[] = {clBlack, clWhite, RGB(255, 0, 0)};

// The bitmap has no section while either side is zero, yet a side set alone is remembered and used
// once the other side arrives.
TEST(BitmapSize, StartsEmptyAndRemembersOneSide) {
  TBitmap b;
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 0);
  EXPECT_EQ(b.PixelFormat(), pfDevice);
  EXPECT_EQ(b.ScanLine(0), nullptr);
  EXPECT_EQ(b.Canvas().Pixels(0, 0), CLR_INVALID);

  b.SetWidth(5);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Width(), 5);
  EXPECT_EQ(b.Height(), 0);
  b.SetHeight(3);
  ASSERT_FALSE(b.Empty());
  EXPECT_EQ(b.Handle()->bitCount, 24);  // pfDevice
  EXPECT_EQ(b.Width(), 5);
  EXPECT_EQ(b.Height(), 3);
  EXPECT_EQ(At(b, 4, 2), clWhite);

  // Setting one side back to zero empties the bitmap again but leaves the other side's value in
  // place.
  b.SetHeight(0);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Width(), 5);
  b.SetSize(-4, 7);  // a negative side counts as 0
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 7);
}

// A side beyond kMaxDibSide is refused as a whole: the earlier 4 x 4 section and both sides stay.
TEST(BitmapSize, TooLargeLeavesTheBitmapAsItWas) {
  auto b = Make(4, 4, pf24bit);
  b->SetSize(kMaxDibSide + 1, 4);
  EXPECT_EQ(b->Width(), 4);
  EXPECT_EQ(b->Height(), 4);
  EXPECT_FALSE(b->Empty());
}

// Stride is the row's bytes rounded up to four. For example, 5 px at 24 bits is 15 bytes, giving
// 16; 33 px at 1 bit is 5 bytes, giving 8; 9 px at 4 bits is 5 bytes, giving 8.
TEST(BitmapRows, BottomUpAndFourByteAligned) {
  struct Case {
    int width, bits, stride;
  } const cases[] = {{1, 24, 4}, {2, 24, 8}, {3, 24, 12}, {4, 24, 12}, {5, 24, 16}, {1, 1, 4},
                     {33, 1, 8}, {9, 4, 8},  {5, 8, 8},   {3, 16, 8},  {3, 32, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " px at " + std::to_string(c.bits) + " bits");
    auto b = Make(c.width, 3, PixelFormatOfBits(c.bits));
    const DibSection& d = *b->Handle();
    EXPECT_EQ(d.stride, c.stride);
    EXPECT_EQ(d.bits.size(), std::size_t(c.stride) * 3);
    EXPECT_EQ(b->ScanLine(0), d.bits.data() + 2 * c.stride);  // top row stored last
    EXPECT_EQ(b->ScanLine(2), d.bits.data());
    // Any row outside 0..height-1 gives nullptr rather than a pointer past the store.
    EXPECT_EQ(b->ScanLine(3), nullptr);
    EXPECT_EQ(b->ScanLine(-1), nullptr);
  }
}

// At 24 bits pixel 1 starts at byte 3 and is stored blue, green, red, so RGB(10, 20, 30) lands as
// 30, 20, 10.
TEST(BitmapRows, ScanLineIsBlueGreenRed) {
  auto b = Make(2, 1, pf24bit);
  b->Canvas().SetPixels(1, 0, RGB(10, 20, 30));
  const BYTE* row = b->ScanLine(0);
  EXPECT_EQ(row[3], 30);
  EXPECT_EQ(row[4], 20);
  EXPECT_EQ(row[5], 10);
}

// Resizing at every depth keeps the old picture at the top left and paints the new area white.
TEST(BitmapSize, ResizeKeepsTopLeftAndAddsWhite) {
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit, pf16bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(PixelFormatBits(pf));
    // 10 wide so that a 1-bit row ends inside a byte.
    auto b = Make(10, 3, pf);
    b->Canvas().Brush().SetColor(clBlack);
    b->Canvas().FillRect(Rect(0, 0, 10, 3));
    b->Canvas().SetPixels(2, 1, clWhite);
    b->Canvas().SetPixels(9, 2, clWhite);

    // Shrinking to 7 x 2 drops column 9 and row 2, so the white pixel at (9, 2) goes and the one
    // at (2, 1) stays.
    b->SetSize(7, 2);
    EXPECT_EQ(At(*b, 2, 1), clWhite);
    EXPECT_EQ(At(*b, 6, 1), clBlack);
    b->SetSize(12, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 12; ++x) {
        // The area kept through the shrink is x < 7, y < 2; inside it only (2, 1) is white, and
        // everything outside it was added by the enlarge and must read white.
        const bool old = x < 7 && y < 2;
        const TColor want = !old || (x == 2 && y == 1) ? clWhite : clBlack;
        EXPECT_EQ(At(*b, x, y), want) << x << "," << y;
      }
  }
}

// Palette entries are RGBQUAD in blue, green, red order, so {1, 2, 3} has red 3; both the table
// entry and the index byte in the pixel must survive the resize.
TEST(BitmapSize, ResizeKeepsColourTableAndAlpha) {
  auto b = Make(2, 2, pf8bit);
  b->Handle()->colors[7] = RGBQUAD{1, 2, 3, 0};
  b->ScanLine(0)[0] = 7;
  b->SetSize(3, 3);
  EXPECT_EQ(b->Handle()->colors[7].rgbRed, 3);
  EXPECT_EQ(b->ScanLine(0)[0], 7);

  // Byte 3 of a 32-bit pixel is alpha; widening the row must copy it rather than only the colour
  // bytes.
  auto a = Make(1, 1, pf32bit);
  a->ScanLine(0)[3] = 0x80;
  a->SetWidth(2);
  EXPECT_EQ(a->ScanLine(0)[3], 0x80);
}

// pfDevice counts as 24 bits and pf15bit as 16; every real depth must map to its format and back
// unchanged.
TEST(BitmapFormat, BitsOfFormats) {
  EXPECT_EQ(PixelFormatBits(pfDevice), 24);
  EXPECT_EQ(PixelFormatBits(pf15bit), 16);
  EXPECT_EQ(PixelFormatBits(pf16bit), 16);
  EXPECT_EQ(PixelFormatBits(pf32bit), 32);
  for (int bits : {1, 4, 8, 16, 24, 32}) EXPECT_EQ(PixelFormatBits(PixelFormatOfBits(bits)), bits);
}

// Converting the picture between depths: the colour a pixel shows afterwards.
TEST(BitmapFormat, ConvertsPixels) {
  struct Case {
    TPixelFormat from, to;
    TColor in, out;
  } const cases[] = {
      {pf24bit, pf1bit, RGB(100, 100, 100), clBlack},  // nearer black
      {pf24bit, pf1bit, RGB(200, 190, 180), clWhite},
      {pf24bit, pf4bit, RGB(250, 10, 10), RGB(255, 0, 0)},
      {pf24bit, pf4bit, RGB(120, 125, 130), RGB(132, 130, 132)},
      {pf24bit, pf8bit, RGB(52, 100, 205), RGB(51, 102, 204)},  // the 6x6x6 cube
      {pf24bit, pf8bit, RGB(9, 9, 9), RGB(8, 8, 8)},            // the greys
      {pf24bit, pf16bit, RGB(0x87, 0x45, 0x13), RGB(0x84, 0x42, 0x10)},
      {pf24bit, pf32bit, RGB(1, 2, 3), RGB(1, 2, 3)},
      {pf32bit, pf24bit, RGB(1, 2, 3), RGB(1, 2, 3)},
      {pf16bit, pf24bit, RGB(0xF8, 0x08, 0x80), RGB(0xFF, 0x08, 0x84)},
      {pf4bit, pf24bit, RGB(0, 130, 132), RGB(0, 130, 132)},
      {pf8bit, pf1bit, RGB(204, 204, 204), clWhite},
  };
  // The expected 16-bit values keep the top 5 bits of each channel and refill the low 3 bits from
  // those bits: 0x87 >> 3 = 16, and 16 << 3 | 16 >> 2 = 0x84. Likewise 0xF8 becomes 31, which
  // becomes 0xFF.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(PixelFormatBits(c.from)) + " -> " +
                 std::to_string(PixelFormatBits(c.to)));
    auto b = Make(3, 2, c.from);
    b->Canvas().SetPixels(1, 1, c.in);
    b->SetPixelFormat(c.to);
    EXPECT_EQ(b->PixelFormat(), c.to);
    EXPECT_EQ(b->Handle()->bitCount, PixelFormatBits(c.to));
    EXPECT_EQ(At(*b, 1, 1), c.out);
    // Pixel (0, 0) was never written, so its white must survive the conversion at every depth.
    EXPECT_EQ(At(*b, 0, 0), clWhite);
  }
}

// The index 200 is resolved through this bitmap's own table: RGBQUAD{30, 20, 10} means blue 30,
// red 10, which gives RGB(10, 20, 30).
TEST(BitmapFormat, IndexedToTrueColourUsesTheOwnTable) {
  auto b = Make(2, 1, pf8bit);
  b->Handle()->colors[200] = RGBQUAD{30, 20, 10, 0};
  b->ScanLine(0)[1] = 200;
  b->SetPixelFormat(pf24bit);
  EXPECT_EQ(At(*b, 1, 0), RGB(10, 20, 30));
}

// Converting true colour to 8 bits must install a full 256-entry table; entry 38 is cube entry 5,
// whose blue is 5 * 51.
TEST(BitmapFormat, ToIndexedTakesTheDefaultTableOfTheNewDepth) {
  auto b = Make(1, 1, pf24bit);
  b->SetPixelFormat(pf8bit);
  EXPECT_EQ(b->Handle()->colors.size(), 256u);
  const RGBQUAD& q = b->Handle()->colors[33 + 5];  // first cube entries after 33 greys
  EXPECT_EQ(q.rgbBlue, 5 * 51);
}

// pf16bit and pf15bit share 16 bits, and pfDevice and pf24bit share 24, so the change must keep
// the same section object.
TEST(BitmapFormat, SameDepthKeepsTheSection) {
  auto b = Make(2, 2, pf16bit);
  const DibSection* before = b->Handle().get();
  b->SetPixelFormat(pf15bit);
  EXPECT_EQ(b->Handle().get(), before);
  auto c = Make(2, 2, pfDevice);
  before = c->Handle().get();
  c->SetPixelFormat(pf24bit);
  EXPECT_EQ(c->Handle().get(), before);
}

TEST(BitmapFormat, FormatBeforeSizeSetsTheDepth) {
  for (TColor c : kExact) {
    auto b = Make(4, 4, pf4bit);
    EXPECT_EQ(b->Handle()->bitCount, 4);
    b->Canvas().SetPixels(3, 3, c);
    EXPECT_EQ(At(*b, 3, 3), c);
  }
}

// SetHandle wraps the given section instead of copying it. A white fill of 4 px at 1 bit sets the
// top four bits of each row's byte (0xF0), and with a 4-byte stride the second stored row starts
// at byte 4.
TEST(BitmapHandle, WrapperSharesThePixelStore) {
  HBITMAP dib = NewDibSection(4, 2, 1);
  BYTE* bits = dib->bits.data();
  TBitmap w;
  w.SetHandle(dib);
  EXPECT_EQ(w.Width(), 4);
  EXPECT_EQ(w.Height(), 2);
  EXPECT_EQ(w.PixelFormat(), pf1bit);
  w.Canvas().Brush().SetColor(clWhite);
  w.Canvas().FillRect(Rect(0, 0, 4, 2));
  EXPECT_EQ(dib->bits.data(), bits);  // the document's pointer to the bits stays valid
  EXPECT_EQ(bits[0], 0xF0);
  EXPECT_EQ(bits[4], 0xF0);
  // Stored row 0 is the bottom row, so clearing byte 0 turns pixel (0, 1) black.
  bits[0] = 0x00;  // a write through the section shows through the wrapper
  EXPECT_EQ(At(w, 0, 1), clBlack);
}

// Resizing a wrapper allocates a new section and leaves the wrapped one at its old size and
// content; a null handle then empties the bitmap.
TEST(BitmapHandle, ResizeOfTheWrapperReplacesTheSection) {
  HBITMAP dib = NewDibSection(2, 2, 24);
  TBitmap w;
  w.SetHandle(dib);
  w.SetSize(3, 3);
  EXPECT_NE(w.Handle(), dib);
  EXPECT_EQ(dib->width, 2);
  w.Canvas().SetPixels(0, 0, clWhite);
  EXPECT_EQ(dib->Get(0, 0), clBlack);  // the old section is not drawn on any more
  w.SetHandle(nullptr);
  EXPECT_TRUE(w.Empty());
  EXPECT_EQ(w.Width(), 0);
}

// Assign copies the format, the table and the pixels into a section of its own, so later drawing
// on the copy leaves the source alone; assigning an empty bitmap empties the target, and assigning
// the bitmap to itself keeps it empty.
TEST(BitmapAssign, CopiesEverythingDeeply) {
  auto src = Make(3, 2, pf8bit);
  src->Handle()->colors[9] = RGBQUAD{7, 8, 9, 0};
  src->ScanLine(1)[2] = 9;
  TBitmap dst;
  dst.Assign(*src);
  EXPECT_EQ(dst.PixelFormat(), pf8bit);
  EXPECT_EQ(dst.Width(), 3);
  EXPECT_EQ(At(dst, 2, 1), RGB(9, 8, 7));
  EXPECT_NE(dst.Handle(), src->Handle());
  dst.Canvas().SetPixels(2, 1, clWhite);
  EXPECT_EQ(At(*src, 2, 1), RGB(9, 8, 7));

  TBitmap empty;
  dst.Assign(empty);
  EXPECT_TRUE(dst.Empty());
  dst.Assign(dst);
  EXPECT_TRUE(dst.Empty());
}

// The bitmap is 9 wide so that pixel 8 falls past the first byte at 1 and 4 bits; the neighbour at
// (7, 1) must stay white after the write.
TEST(BitmapPixels, WritesStoreWhatTheDepthHolds) {
  struct Case {
    TPixelFormat pf;
    TColor in, out;
  } const cases[] = {
      {pf1bit, RGB(140, 140, 140), clWhite},     {pf1bit, RGB(120, 120, 120), clBlack},
      {pf4bit, RGB(0, 0, 140), RGB(0, 0, 132)},  {pf8bit, RGB(250, 0, 3), RGB(255, 0, 0)},
      {pf16bit, RGB(7, 8, 255), RGB(0, 8, 255)}, {pf24bit, RGB(7, 8, 9), RGB(7, 8, 9)},
      {pf32bit, RGB(7, 8, 9), RGB(7, 8, 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PixelFormatBits(c.pf));
    auto b = Make(9, 2, c.pf);
    EXPECT_TRUE(SetPixelV(b->Canvas().Handle(), 8, 1, c.in));
    EXPECT_EQ(GetPixel(b->Canvas().Handle(), 8, 1), c.out);
    EXPECT_EQ(At(*b, 7, 1), clWhite);
  }
}

TEST(BitmapPixels, OutsideReadsInvalidAndWritesNothing) {
  auto b = Make(3, 3, pf24bit);
  const std::vector<BYTE> before = b->Handle()->bits;
  // One point just past each edge: all four must read CLR_INVALID, SetPixelV must fail, and the
  // byte store must stay unchanged.
  for (TPoint p : {Point(-1, 0), Point(0, -1), Point(3, 0), Point(0, 3)}) {
    EXPECT_EQ(b->Canvas().Pixels(p.X, p.Y), CLR_INVALID);
    EXPECT_FALSE(SetPixelV(b->Canvas().Handle(), p.X, p.Y, clBlack));
    b->Canvas().SetPixels(p.X, p.Y, clBlack);
  }
  EXPECT_EQ(b->Handle()->bits, before);
}

// A 32-bit pixel is stored B, G, R, A; a canvas write sets alpha to 0 whatever it held before.
TEST(BitmapPixels, ThirtyTwoBitsAreBgraAndSinglePixelWritesLeaveAlphaZero) {
  auto b = Make(2, 1, pf32bit);
  BYTE* row = b->ScanLine(0);
  row[4] = 1;
  row[5] = 2;
  row[6] = 3;
  row[7] = 200;
  EXPECT_EQ(At(*b, 1, 0), RGB(3, 2, 1));  // alpha is not part of the colour
  b->Canvas().SetPixels(1, 0, RGB(9, 8, 7));
  EXPECT_EQ(row[4], 7);
  EXPECT_EQ(row[6], 9);
  EXPECT_EQ(row[7], 0);
}

// Rect(1, 1, 3, 4) covers columns 1 and 2 and rows 1 to 3: the right and bottom edges are not
// filled.
TEST(BitmapFillRect, BrushFillsInsideRightAndBottomExcluded) {
  auto b = Make(5, 4, pf24bit);
  b->Canvas().Brush().SetColor(clRed);
  b->Canvas().FillRect(Rect(1, 1, 3, 4));
  const char* want[] = {".....", ".rr..", ".rr..", ".rr.."};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(At(*b, x, y), want[y][x] == 'r' ? clRed : clWhite) << x << "," << y;
}

// Width 11 makes packed rows cross a byte. A reversed rect, a rect whose right edge is 0, and a
// bsClear brush all leave the bitmap white; the last fill is clipped to columns 9 and 10.
TEST(BitmapFillRect, ClipsAndIgnoresEmptyOrClearRequests) {
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit, pf16bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(PixelFormatBits(pf));
    auto b = Make(11, 3, pf);
    TCanvas& c = b->Canvas();
    c.Brush().SetColor(clBlack);
    c.FillRect(Rect(3, 1, 1, 2));  // reversed: nothing
    c.FillRect(Rect(-5, -5, 0, 9));
    c.Brush().SetStyle(bsClear);
    c.FillRect(Rect(0, 0, 11, 3));
    for (int x = 0; x < 11; ++x) EXPECT_EQ(At(*b, x, 1), clWhite);
    c.Brush().SetStyle(bsSolid);
    c.FillRect(Rect(9, -100, 100, 100));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 11; ++x) EXPECT_EQ(At(*b, x, y), x >= 9 ? clBlack : clWhite);
  }
}

// A solid fill writes every byte of the pixel, alpha included, so black over 0xFF leaves all bytes
// zero.
TEST(BitmapFillRect, ThirtyTwoBitFillClearsAlpha) {
  auto b = Make(2, 2, pf32bit);
  for (BYTE& v : b->Handle()->bits) v = 0xFF;
  b->Canvas().Brush().SetColor(clBlack);
  b->Canvas().FillRect(Rect(0, 0, 2, 2));
  for (BYTE v : b->Handle()->bits) EXPECT_EQ(v, 0);
}

}  // namespace
