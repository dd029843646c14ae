// The working bitmap of one image and its write-back, and the alpha plane of 32-bit images.
#include <gtest/gtest.h>

#include "icon/ov_WorkImage.h"

namespace {

// Reserved colours passed to the store and load routines. kTrans marks a transparent pixel in the
// working bitmap, kInvert a screen-inverting one, and kInk is an ordinary colour distinct from
// both.
constexpr TColor kTrans = RGB(234, 234, 234);
constexpr TColor kInvert = RGB(218, 109, 109);
constexpr TColor kInk = RGB(10, 120, 200);

// True where image 0's AND mask pixel is not black, that is, where the mask bit is set.
bool MaskBit(const TZmIcon& icon, int x, int y) {
  return icon.AndBitmap(0)->Canvas().Pixels(x, y) != clBlack;
}

TColor Colour(const TZmIcon& icon, int x, int y) {
  return icon.XorBitmap(0)->Canvas().Pixels(x, y);
}

// A writable reference to the alpha byte of pixel (x, y) in image 0's 32-bit data, stored bottom
// row first at four bytes per pixel with alpha last. In a 3 x 1 image, pixel 2 is at (0 * 3 + 2) *
// 4 + 3 = 11.
BYTE& Alpha(const TZmIcon& icon, int x, int y) {
  const int w = icon.XorBitmap(0)->Width(), h = icon.XorBitmap(0)->Height();
  return icon.XorDataPointer(0)[(std::size_t(h - 1 - y) * w + x) * 4 + 3];
}

// A document of one new w x 1 image of this depth and kind, with a working bitmap of its size.
struct Image {
  // One row per image, so each test pixel is just an x. The working bitmap is 24-bit whatever the
  // image depth.
  Image(int w, int bpp, bool isIcon = true) {
    icon.IsIcon = isIcon;
    EXPECT_TRUE(icon.AddImage(w, 1, WORD(bpp)));
    work.SetPixelFormat(pf24bit);
    work.SetSize(w, 1);
  }
  void Draw(std::initializer_list<TColor> row) {
    int x = 0;
    for (TColor c : row) work.Canvas().SetPixels(x++, 0, c);
  }
  TZmIcon icon;
  TBitmap work;
};

// An icon keeps the invert colour as an ordinary colour. On a cursor, a pixel drawn in it becomes
// mask set with white colour, and that rule wins even when the invert and transparent colours are
// equal. A transparent pixel always stores mask set with black.
TEST(WorkPixels, StoreKeysOutTheReservedColours) {
  struct Case {
    const char* name;
    bool isIcon;
    TColor invert;
    TColor drawn;
    bool mask;
    TColor colour;
  } cases[] = {
      {"icon, transparent", true, kInvert, kTrans, true, clBlack},
      {"icon, colour", true, kInvert, kInk, false, kInk},
      {"icon, invert colour is a colour", true, kInvert, kInvert, false, kInvert},
      {"cursor, transparent", false, kInvert, kTrans, true, clBlack},
      {"cursor, colour", false, kInvert, kInk, false, kInk},
      {"cursor, screen-inverting", false, kInvert, kInvert, true, clWhite},
      {"cursor, invert equal to transparent", false, kTrans, kTrans, true, clWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image(2, 24, c.isIcon);
    // An opaque pixel beside it must lose nothing to its neighbour's write.
    image.Draw({c.drawn, kInk});
    StoreWorkPixels(image.icon, 0, image.work, kTrans, c.invert);
    EXPECT_EQ(MaskBit(image.icon, 0, 0), c.mask);
    EXPECT_EQ(Colour(image.icon, 0, 0), c.colour);
    EXPECT_FALSE(MaskBit(image.icon, 1, 0));
    EXPECT_EQ(Colour(image.icon, 1, 0), kInk);
  }
}

// A 4-bit image cannot hold RGB(250, 5, 0), so the nearest table entry, pure red, is stored and
// the pixel stays opaque.
TEST(WorkPixels, IndexedImagesStoreTheNearestTableEntry) {
  Image image(1, 4);
  image.Draw({RGB(250, 5, 0)});
  StoreWorkPixels(image.icon, 0, image.work, kTrans, kInvert);
  EXPECT_EQ(Colour(image.icon, 0, 0), RGB(255, 0, 0));
  EXPECT_FALSE(MaskBit(image.icon, 0, 0));
}

// A cursor row stored and then loaded back: transparent shows as kTrans, while ordinary colours
// and black come back as drawn.
TEST(WorkPixels, LoadShowsMaskAndColourOverTheTransparentColour) {
  Image image(4, 24, false);
  image.Draw({kTrans, kInk, kInvert, clBlack});
  StoreWorkPixels(image.icon, 0, image.work, kTrans, kInvert);
  TBitmap loaded;
  loaded.SetPixelFormat(pf24bit);
  LoadWorkPixels(image.icon, 0, loaded, kTrans);
  ASSERT_EQ(loaded.Width(), 4);
  ASSERT_EQ(loaded.Height(), 1);
  EXPECT_EQ(loaded.Canvas().Pixels(0, 0), kTrans);
  EXPECT_EQ(loaded.Canvas().Pixels(1, 0), kInk);
  // A screen-inverting pixel (mask set, colour white) shows as the transparent colour inverted.
  EXPECT_EQ(loaded.Canvas().Pixels(2, 0), kTrans ^ 0xFFFFFF);
  EXPECT_EQ(loaded.Canvas().Pixels(3, 0), clBlack);
}

// In the plane, opaque pixels show their stored alpha as a grey level, and transparent pixels show
// as kPlaneRed.
TEST(AlphaPlane, BuildShowsStoredAlphaAsGrey) {
  Image image(3, 32);
  image.Draw({kInk, kInk, kTrans});
  Alpha(image.icon, 0, 0) = 0;
  Alpha(image.icon, 1, 0) = 77;
  Alpha(image.icon, 2, 0) = 40;
  TBitmap plane;
  plane.SetPixelFormat(pf24bit);
  BuildAlphaPlane(image.icon, 0, image.work, kTrans, plane);
  ASSERT_EQ(plane.Width(), 3);
  // An alpha of 0 on an opaque pixel counts as fully opaque.
  EXPECT_EQ(plane.Canvas().Pixels(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(plane.Canvas().Pixels(1, 0), RGB(77, 77, 77));
  EXPECT_EQ(plane.Canvas().Pixels(2, 0), kPlaneRed);
}

// A kPlaneRed pixel leaves the alpha at 9. For other pixels, greyByte chooses which colour byte
// becomes the alpha: from RGB(30, 20, 10), byte 0 gives 10 and byte 2 gives 30.
TEST(AlphaPlane, StoreWritesTheGreyAndSkipsRed) {
  for (const int greyByte : {0, 2}) {
    SCOPED_TRACE(greyByte);
    Image image(3, 32);
    for (int x = 0; x < 3; ++x) Alpha(image.icon, x, 0) = 9;
    TBitmap plane;
    plane.SetPixelFormat(pf24bit);
    plane.SetSize(3, 1);
    plane.Canvas().SetPixels(0, 0, kPlaneRed);
    plane.Canvas().SetPixels(1, 0, RGB(127, 127, 127));
    plane.Canvas().SetPixels(2, 0, RGB(30, 20, 10));
    StoreAlphaPlane(image.icon, 0, plane, greyByte);
    EXPECT_EQ(Alpha(image.icon, 0, 0), 9);
    EXPECT_EQ(Alpha(image.icon, 1, 0), 127);
    EXPECT_EQ(Alpha(image.icon, 2, 0), greyByte == 0 ? 10 : 30);
  }
}

}  // namespace
