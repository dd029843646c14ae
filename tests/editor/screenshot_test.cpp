// Pictures of the main window for a person to look at: the window with a 32 x 32 image at
// zoom 8, each menu, the tool panel and the status bar (see Screenshots.h for where they go).
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>

#include "Screenshots.h"
#include "editor_fixture.h"

namespace {

using ScreenshotTest = EditorTest;

TEST_F(ScreenshotTest, MainWindowWithA32PixelImage) {
  Write("DefaultIconSize", 32);
  Write("DefaultIconBpp", 32);
  TfrmMain& w = Open();
  w.resize(900, 640);
  QApplication::processEvents();
  ASSERT_EQ(w.FWorkBmp->Width(), 32);
  ASSERT_EQ(w.FZoom, 8);
  w.LayoutCanvas(0);
  // A few strokes, so the canvas, the preview and the list show a picture.
  w.FForeColor = RGB(200, 40, 40);
  w.btnBrush->click();
  ClickPixel(10, 10);
  w.FForeColor = RGB(30, 90, 200);
  w.btnEllipseFilled->click();
  Press(14 * 8, 14 * 8);
  Move(28 * 8, 26 * 8);
  Release(28 * 8, 26 * 8);
  w.btnLine->click();
  Press(2 * 8, 30 * 8);
  Move(30 * 8, 2 * 8);
  Release(30 * 8, 2 * 8);
  w.PaintBox1MouseMove(0, 12 * 8, 5 * 8);
  QApplication::processEvents();
  EXPECT_EQ(w.PaintBox1->size(), QSize(256, 256));
  SaveScreenshot(w, "main_window");
  SaveScreenshot(*w.Panel2, "tool_panel");
  SaveScreenshot(*w.statusBar(), "status_bar");
  w.PopupMenu1->adjustSize();
  SaveScreenshot(*w.PopupMenu1, "popup_image_list");
  w.PopupMenu2->adjustSize();
  SaveScreenshot(*w.PopupMenu2, "popup_canvas");
  // Every menu of the bar by its own name, in order.
  int i = 0;
  for (QAction* a : w.menuBar()->actions()) {
    QMenu* m = a->menu();
    ASSERT_TRUE(m);
    m->adjustSize();
    SaveScreenshot(*m, QStringLiteral("menu%1").arg(i++));
  }
  EXPECT_EQ(i, 7);
}

}  // namespace
