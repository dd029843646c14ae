/*
 * Tests a bitmap's round trip through the clipboard and the conversion of clipboard images back
 * into 24-bit bitmaps. PutBitmap places the picture, and HasImage and Image read it back.
 * ImageToBitmap turns any QImage into a bitmap and gives pixels with zero alpha the colour the
 * caller passes. The reserved colour kTrans is placed inside a picture to show that nothing is
 * keyed out on the way.
 */
#include "platform/ui/Clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "platform/gdi/Graphics.h"

namespace {

constexpr TColor kTrans = RGB(234, 234, 234);

// 3 x 2 with the reserved colour in one corner: nothing may be keyed out on the way.
void SmallPicture(TBitmap& b) {
  b.SetPixelFormat(pf24bit);
  b.SetSize(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b.Canvas().SetPixels(x, y, RGB(10 * x, 100 + y, 200));
  b.Canvas().SetPixels(2, 1, kTrans);
}

TEST(Clipboard, BitmapGoesOverAsItsPixelsAndComesBack) {
  TBitmap b;
  SmallPicture(b);
  ui::Clipboard clip;
  clip.PutBitmap(b);
  ASSERT_TRUE(clip.HasImage());
  const QImage img = clip.Image();
  ASSERT_EQ(img.size(), QSize(3, 2));
  EXPECT_EQ(img.pixelColor(1, 0), QColor(10, 100, 200));
  // The corner set to kTrans must arrive unchanged and opaque, not made transparent.
  EXPECT_EQ(img.pixelColor(2, 1), QColor(234, 234, 234));
  EXPECT_EQ(img.pixelColor(0, 1).alpha(), 255);

  TBitmap back;
  // Every pixel is opaque, so no pixel may become RGB(1,2,3), and each must equal its original.
  ui::ImageToBitmap(img, back, RGB(1, 2, 3));
  ASSERT_EQ(back.PixelFormat(), pf24bit);
  ASSERT_EQ(back.Width(), 3);
  ASSERT_EQ(back.Height(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(back.Canvas().Pixels(x, y), b.Canvas().Pixels(x, y));
}

TEST(Clipboard, TextOrNothingIsNoPicture) {
  ui::Clipboard clip;
  QGuiApplication::clipboard()->setText("abc");
  EXPECT_FALSE(clip.HasImage());
  EXPECT_TRUE(clip.Image().isNull());
  // Once the clipboard is cleared, it holds nothing and still reports no image.
  QGuiApplication::clipboard()->clear();
  EXPECT_FALSE(clip.HasImage());
}

TEST(Clipboard, ClearPixelsTakeTheTransparentColourOthersKeepTheirs) {
  QImage img(2, 2, QImage::Format_ARGB32);
  img.setPixel(0, 0, qRgba(50, 60, 70, 0));
  // Alpha 1 is the smallest non-zero value: a nearly clear pixel keeps its RGB, and only fully
  // clear ones take the transparent colour.
  img.setPixel(1, 0, qRgba(50, 60, 70, 1));
  img.setPixel(0, 1, qRgba(5, 6, 7, 255));
  // Fully clear black also becomes kTrans, so the rule looks only at alpha and not at the colour.
  img.setPixel(1, 1, qRgba(0, 0, 0, 0));
  TBitmap out;
  ui::ImageToBitmap(img, out, kTrans);
  EXPECT_EQ(out.Canvas().Pixels(0, 0), kTrans);
  EXPECT_EQ(out.Canvas().Pixels(1, 0), RGB(50, 60, 70));
  EXPECT_EQ(out.Canvas().Pixels(0, 1), RGB(5, 6, 7));
  EXPECT_EQ(out.Canvas().Pixels(1, 1), kTrans);
}

TEST(Clipboard, IndexedAndPremultipliedPicturesConvert) {
  QImage indexed(2, 1, QImage::Format_Indexed8);
  // The colour table's second entry is fully clear, so index 1 must come out as kTrans while index
  // 0 keeps RGB(9,8,7).
  indexed.setColorTable({qRgb(9, 8, 7), qRgba(0, 0, 0, 0)});
  indexed.setPixel(0, 0, 0);
  indexed.setPixel(1, 0, 1);
  QImage pre(1, 1, QImage::Format_ARGB32_Premultiplied);
  // An opaque premultiplied pixel equals its straight value, so RGB(100,50,0) must come back as it
  // is.
  pre.setPixel(0, 0, qRgba(100, 50, 0, 255));
  TBitmap out;
  ui::ImageToBitmap(indexed, out, kTrans);
  EXPECT_EQ(out.Canvas().Pixels(0, 0), RGB(9, 8, 7));
  EXPECT_EQ(out.Canvas().Pixels(1, 0), kTrans);
  ui::ImageToBitmap(pre, out, kTrans);
  // Converting into the same bitmap again must give it the new 1x1 size.
  EXPECT_EQ(out.Width(), 1);
  EXPECT_EQ(out.Canvas().Pixels(0, 0), RGB(100, 50, 0));
}

}  // namespace
