// Drawing in tiles and bands keeps Qt's raster engine on the window's thread; the pictures must
// stay exactly as the plain style and a single blit draw them.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QStyleFactory>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "platform/gdi/Graphics.h"
#include "platform/ui/BitmapView.h"
#include "platform/ui/TiledStyle.h"

namespace {

// A main window with a toolbar wider than a tile and a group box taller than one, in `style`.
QImage Window(QStyle* style) {
  QMainWindow w;
  w.setStyle(style);
  auto* bar = new QToolBar(&w);
  bar->setStyle(style);
  bar->addWidget(new QToolButton);
  w.addToolBar(bar);
  auto* box = new QGroupBox(QStringLiteral("选择区"), &w);
  box->setStyle(style);
  w.setCentralWidget(box);
  w.resize(300, 260);
  return w.grab().toImage();
}

TEST(TiledStyle, ToolbarAndGroupBoxLookAsThePlainStyleDrawsThem) {
  std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
  ui::TiledStyle tiled(QStyleFactory::create(QStringLiteral("Fusion")));
  const QImage a = Window(plain.get()), b = Window(&tiled);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_TRUE(a == b);
}

// Rows well past one band, each of its own colour: a band drawn at the wrong place or flipped
// the wrong way shows.
TEST(TiledStyle, TallBitmapsBlitUprightBandByBand) {
  const int h = 3 * ui::kSerialSpans + 7;
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(5, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 5; ++x) b.Canvas().SetPixels(x, y, RGB(x, y % 256, y / 256));
  QImage target(8, h + 4, QImage::Format_RGB32);
  target.fill(Qt::black);
  {
    QPainter p(&target);
    ui::PaintBitmap(p, QPoint(2, 3), b, QRect(1, 2, 3, h - 2));
  }
  for (int y = 0; y < h - 2; ++y)
    for (int x = 0; x < 3; ++x)
      ASSERT_EQ(target.pixelColor(2 + x, 3 + y), QColor(1 + x, (2 + y) % 256, (2 + y) / 256))
          << x << ", " << y;
  EXPECT_EQ(target.pixelColor(2, 2), QColor(Qt::black));
  EXPECT_EQ(target.pixelColor(2, 3 + h - 2), QColor(Qt::black));
}

}  // namespace
