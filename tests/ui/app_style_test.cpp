// The application's style draws in tiles and bands to keep Qt's raster engine on the window's
// thread, and builds the extension pictures late; what shows must stay exactly as the plain style
// and a single blit draw it.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStyleFactory>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "platform/gdi/Graphics.h"
#include "platform/ui/AppStyle.h"
#include "platform/ui/BitmapView.h"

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

TEST(AppStyle, ToolbarAndGroupBoxLookAsThePlainStyleDrawsThem) {
  std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
  ui::TAppStyle app(QStyleFactory::create(QStringLiteral("Fusion")));
  const QImage a = Window(plain.get()), b = Window(&app);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_TRUE(a == b);
}

// A menu bar too narrow for its menus shows its extension button; a toolbar too narrow for its
// buttons shows its own.
QImage NarrowBars(QStyle* style) {
  QMainWindow w;
  w.setStyle(style);
  QMenuBar* menus = w.menuBar();
  menus->setStyle(style);
  for (const char* name : {"文件", "编辑", "视图", "图像", "颜色", "帮助"})
    menus->addMenu(QString::fromUtf8(name));
  auto* bar = new QToolBar(&w);
  bar->setStyle(style);
  for (int i = 0; i < 8; ++i) bar->addWidget(new QToolButton);
  w.addToolBar(bar);
  w.resize(90, 120);
  w.show();
  return w.grab().toImage();
}

TEST(AppStyle, ExtensionButtonsShowThePlainStylesPictures) {
  std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
  ui::TAppStyle app(QStyleFactory::create(QStringLiteral("Fusion")));
  for (QStyle::StandardPixmap which :
       {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
    const QIcon a = plain->standardIcon(which), b = static_cast<QStyle&>(app).standardIcon(which);
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(a.availableSizes(), b.availableSizes());
    for (int side : {8, 16, 32})
      EXPECT_TRUE(a.pixmap(side).toImage() == b.pixmap(side).toImage()) << which << " " << side;
  }
  const QImage a = NarrowBars(plain.get()), b = NarrowBars(&app);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_TRUE(a == b);
}

// Rows well past one band, each of its own colour: a band drawn at the wrong place or flipped
// the wrong way shows.
TEST(AppStyle, TallBitmapsBlitUprightBandByBand) {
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
