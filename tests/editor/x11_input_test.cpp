// The editor under a real X server, driven as a user drives it: drags with the button held
// through the moves, keypad keys, key shortcuts, clicks and resizes, all given by xdotool. The
// tests run in a child of this program on the xcb platform (x11_session.h).
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "UrlRecorder.h"
#include "editor_fixture.h"
#include "x11_session.h"

namespace {

class DISABLED_EditorX11 : public EditorTest {
 protected:
  void SetUp() override {
    if (!x11::InChild()) GTEST_SKIP();
    EditorTest::SetUp();
  }

  // Opens a file of four 24-bit images 16, 32, 24 and 48 pixels high, shown and focused.
  void OpenFour() {
    file = TempPath("four.ico");
    TZmIcon doc;
    for (int side : {16, 32, 24, 48}) ASSERT_TRUE(doc.AddImage(side, side, 24));
    ASSERT_TRUE(doc.SaveToFile(file.toStdString()));
    Open({file});
    ASSERT_TRUE(x11::ShowActive(*window));
  }

  // xdotool with these blank-separated arguments.
  static void Xdo(const QString& args) { x11::Xdotool(args.split(' ')); }
  // Resizes the window as a window manager may, also below the least size it asks for.
  void Resize(int width, int height) const {
    Xdo(QStringLiteral("windowsize %1 %2 %3").arg(window->winId()).arg(width).arg(height));
  }
  // Waits for what the input should bring about, which a loaded machine may delay.
  static bool Until(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

  QListWidget& List() const { return *window->ListBox1; }
  // The middle of an entry on the screen.
  QString EntryAt(int i) const {
    const QPoint p = List().viewport()->mapToGlobal(List().visualItemRect(List().item(i)).center());
    return QStringLiteral("%1 %2").arg(p.x()).arg(p.y());
  }
  // A press on entry `from`, moves with the button held over the entries between, and the
  // release on entry `to`.
  QString Drag(int from, int to) const {
    QString moves = "mousemove " + EntryAt(from) + " mousedown 1 sleep 0.1";
    for (int i = from; i != to;) {
      i += to > from ? 1 : -1;
      moves += " mousemove " + EntryAt(i) + " sleep 0.1";
    }
    return moves + " mouseup 1";
  }
  // The heights of the document's images, in order.
  std::vector<int> Heights() const {
    std::vector<int> h;
    for (int i = 0; i < window->FIcon->ImageCount(); ++i)
      h.push_back(window->FIcon->XorBitmap(i)->Height());
    return h;
  }
  // The highlighted entries, the current image and the image on the canvas must be one.
  void ExpectOneImage() const {
    const int current = window->CurrentImage();
    ASSERT_GE(current, 0);
    const QList<QListWidgetItem*> lit = List().selectedItems();
    ASSERT_EQ(lit.size(), 1);
    EXPECT_EQ(List().row(lit.first()), current);
    EXPECT_EQ(window->FWorkBmp->Height(), Heights()[std::size_t(current)]);
  }

  QString file;
};

TEST_F(DISABLED_EditorX11, AfterADragExchangeTheHighlightIsTheCurrentImage) {
  OpenFour();
  // A click on entry 3, then at once a drag of it onto entry 1 (its press the second of a
  // double click): the two are exchanged and image 0 is current, highlighted in the list.
  Xdo("mousemove " + EntryAt(3) + " click 1 " + Drag(3, 1));
  ASSERT_TRUE(Until([this] { return Heights() == std::vector<int>{16, 48, 24, 32}; }));
  EXPECT_EQ(window->CurrentImage(), 0);
  ExpectOneImage();
  // Ctrl+Del deletes the highlighted image.
  x11::Key("ctrl+Delete");
  ASSERT_TRUE(Until([this] { return Heights() == std::vector<int>{48, 24, 32}; }));
  ExpectOneImage();
  // A drag from an entry that was not highlighted.
  Xdo(Drag(2, 1));
  ASSERT_TRUE(Until([this] { return Heights() == std::vector<int>{48, 32, 24}; }));
  EXPECT_EQ(window->CurrentImage(), 0);
  ExpectOneImage();
  // A drag of the highlighted entry, pressed long after it was chosen.
  Xdo(Drag(0, 2));
  ASSERT_TRUE(Until([this] { return Heights() == std::vector<int>{24, 32, 48}; }));
  EXPECT_EQ(window->CurrentImage(), 0);
  ExpectOneImage();
}

TEST_F(DISABLED_EditorX11, KeypadKeysZoomWhereverTheFocusIs) {
  OpenFour();
  const QString opacity = window->updOpacity->Text();
  const std::pair<QWidget*, const char*> focused[] = {{window->ListBox1, "image list"},
                                                      {window->lbxToolOption, "tool options"},
                                                      {window->updOpacity, "opacity"}};
  for (const auto& [focus, name] : focused) {
    SCOPED_TRACE(name);
    window->FZoom = 8;
    focus->setFocus();
    QTest::qWait(100);
    ASSERT_TRUE(focus == QApplication::focusWidget() ||
                focus->isAncestorOf(QApplication::focusWidget()));
    x11::Key("KP_Add");
    EXPECT_TRUE(Until([this] { return window->FZoom == 9; })) << window->FZoom;
    Xdo("key KP_Subtract KP_Subtract");
    EXPECT_TRUE(Until([this] { return window->FZoom == 7; })) << window->FZoom;
    x11::Key("KP_Multiply");
    const int fit = std::max(1, (window->ScrollBox1->height() - 20) / 16);
    EXPECT_TRUE(Until([&] { return window->FZoom == fit; })) << window->FZoom;
    // The keys are the menu's: nothing is typed.
    EXPECT_EQ(window->updOpacity->Text(), opacity);
  }
}

TEST_F(DISABLED_EditorX11, TheSavedTextShowsWholeInTheLastPanel) {
  OpenFour();
  window->tbtnSave->setEnabled(true);
  x11::Key("ctrl+s");
  ASSERT_TRUE(Until([this] { return window->StatusBar1->Text(3) == "保存文件成功."; }));
  QLabel* panel = nullptr;
  for (QLabel* l : window->StatusBar1->findChildren<QLabel*>())
    if (l->text() == window->StatusBar1->Text(3)) panel = l;
  ASSERT_TRUE(panel);
  EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(panel->text()));
  // The panel reaches the window's right edge, whatever the window's width.
  for (int width : {window->width(), window->width() - 200}) {
    window->resize(width, window->height());
    QTest::qWait(300);
    const int right = panel->mapTo(window.get(), QPoint(panel->width(), 0)).x();
    EXPECT_GE(right, window->width() - 8) << width;
    EXPECT_LE(right, window->width()) << width;
  }
}

// A narrow window leaves toolbar buttons out; its extension button shows them in rows over the
// window, where a click reaches them, and the one row comes back by a second click or a resize.
TEST_F(DISABLED_EditorX11, TheToolbarExtensionOfANarrowWindowReachesTheButtonsLeftOut) {
  Open();
  ASSERT_TRUE(x11::ShowActive(*window));
  QToolBar& bar = *window->ToolBar1;
  QToolButton* extension = nullptr;
  for (QToolButton* b : bar.findChildren<QToolButton*>())
    if (b->inherits("QToolBarExtension")) extension = b;
  ASSERT_TRUE(extension);
  // On top at its middle and whole inside the window.
  auto reachable = [this](QToolButton* b) {
    return b->isVisible() && QApplication::widgetAt(b->mapToGlobal(b->rect().center())) == b &&
           window->rect().contains(QRect(b->mapTo(window.get(), QPoint()), b->size()));
  };
  const QSize size = window->size();
  EXPECT_EQ(bar.height(), 29);
  EXPECT_FALSE(extension->isVisible());
  Resize(300, 300);
  ASSERT_TRUE(Until([&] { return extension->isVisible(); }));
  EXPECT_EQ(bar.height(), 29);
  std::vector<QToolButton*> left;
  for (QToolButton* b : bar.findChildren<QToolButton*>())
    if (b != extension && !b->isVisible()) left.push_back(b);
  ASSERT_NE(std::find(left.begin(), left.end(), window->tbtnWebsite), left.end());
  x11::Click(*extension);
  const bool shown = Until([&] { return std::all_of(left.begin(), left.end(), reachable); });
  for (QToolButton* b : left) EXPECT_TRUE(reachable(b)) << b->toolTip().toStdString();
  ASSERT_TRUE(shown);
  UrlRecorder web(QStringLiteral("https"));
  x11::Click(*window->tbtnWebsite);
  EXPECT_TRUE(Until([&] { return web.opened.size() == 1; }));
  x11::Click(*extension);
  EXPECT_TRUE(Until([&] { return bar.height() == 29 && !window->tbtnWebsite->isVisible(); }));
  // Widened while the rows show: one row of every button, no extension.
  x11::Click(*extension);
  ASSERT_TRUE(Until([&] { return reachable(window->tbtnWebsite); }));
  Resize(size.width(), size.height());
  EXPECT_TRUE(Until([&] { return !extension->isVisible(); }));
  EXPECT_EQ(bar.height(), 29);
  for (QToolButton* b : left) EXPECT_TRUE(reachable(b)) << b->toolTip().toStdString();
}

TEST(EditorX11, RealInputUnderX) { ORV_RUN_X11_CHILD("DISABLED_EditorX11.*", 4); }

}  // namespace
