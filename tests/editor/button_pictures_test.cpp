// Every button of the main window shows a picture: the glyphs come from one sheet beside the
// program, and a name missing from it would leave a button blank without any message.
#include <QToolButton>

#include "editor_fixture.h"

namespace {

using ButtonPicturesTest = EditorTest;

bool Blank(const QIcon& icon) {
  const QImage image = icon.pixmap(QSize(16, 16)).toImage();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) return false;
  return true;
}

TEST_F(ButtonPicturesTest, EveryToolbarToolAndImageButtonHasAPicture) {
  TfrmMain& w = Open();
  int buttons = 0;
  for (QToolButton* b : w.findChildren<QToolButton*>()) {
    // Qt's own buttons (the toolbar's overflow arrow, the scroll area's) carry no tip of ours.
    if (b->toolTip().isEmpty()) continue;
    ++buttons;
    EXPECT_FALSE(Blank(b->icon())) << b->toolTip().toStdString();
  }
  // 18 toolbar, 18 tool, 3 colour and 4 image buttons.
  EXPECT_EQ(buttons, 43);
}

}  // namespace
