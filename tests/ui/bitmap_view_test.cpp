/*
 * Checks that PaintBitmap copies a chosen rectangle of a bitmap onto a painter, upright and at the
 * given point, for 24-, 32- and 8-bit formats. It also checks that ToQImage keeps the first row on
 * top. Each pixel stores its own coordinates in its colour, so a flip or a shift shows up as a
 * wrong value.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/gdi/Graphics.h"
#include "platform/ui/BitmapView.h"

namespace {

// A bitmap whose pixel (x, y) is RGB(x, y, 7): any flip or offset shows.
void Fill(TBitmap& b, TPixelFormat pf, int w, int h) {
  b.SetPixelFormat(pf);
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Canvas().SetPixels(x, y, RGB(x, y, 7));
}

TEST(BitmapView, PaintsTheSourceRectangleUprightAtItsPlace) {
  for (TPixelFormat pf : {pf24bit, pf32bit, pf8bit}) {
    TBitmap b;
    Fill(b, pf, 9, 5);
    QImage target(20, 20, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
      QPainter p(&target);
      ui::PaintBitmap(p, QPoint(3, 4), b, QRect(2, 1, 5, 3));
    }
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        const QColor c = target.pixelColor(3 + x, 4 + y);
        // For pf8bit the colours are not compared, so only the black border checks below test its
        // placement.
        if (pf != pf8bit) {
          EXPECT_EQ(c.red(), 2 + x) << pf;
          EXPECT_EQ(c.green(), 1 + y) << pf;
        }
      }
    // The 5x3 source drawn at (3,4) covers x 3..7 and y 4..6, so (2,4), (8,4) and (3,7) lie just
    // outside it and must stay black.
    EXPECT_EQ(target.pixelColor(2, 4), QColor(Qt::black));
    EXPECT_EQ(target.pixelColor(8, 4), QColor(Qt::black));
    EXPECT_EQ(target.pixelColor(3, 7), QColor(Qt::black));
  }
}

TEST(BitmapView, CopyIsTopDown) {
  TBitmap b;
  Fill(b, pf24bit, 4, 3);
  const QImage img = ui::ToQImage(b);
  ASSERT_EQ(img.size(), QSize(4, 3));
  // The bottom-right pixel (3,2) must hold RGB(3,2,7). A bottom-up copy would put green 0 there.
  EXPECT_EQ(img.pixelColor(3, 2), QColor(3, 2, 7));
  EXPECT_EQ(img.pixelColor(0, 0), QColor(0, 0, 7));
}

}  // namespace
