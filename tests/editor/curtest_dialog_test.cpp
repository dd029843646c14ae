/*
 * Tests the cursor hot-spot dialog TfrmCurTest. The dialog writes every X or Y change straight
 * into the opened image of a TZmIcon. Its test button saves a temporary .cur and shows it as the
 * pad's cursor, and its pad draws lines while a button is held. Cursor builds a cursor document
 * and Preset sets limits and values in a fixed order. NearestCursorImage's choice is tested on its
 * own, and hot spots in a saved file are compared with icotool's listing.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "Screenshots.h"
#include "editor/ov_CurTest.h"
#include "external_tools.h"
#include "icon/ov_IcoClass.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/SpinEdit.h"

namespace {

// A cursor document with one image per size, each of the given depth.
struct Cursor {
  explicit Cursor(std::initializer_list<std::pair<int, int>> images) {
    icon.IsIcon = false;
    // Each pair gives a square side and a bit depth. A failed AddImage fails the test but the loop
    // goes on.
    for (auto [side, bits] : images) EXPECT_TRUE(icon.AddImage(side, side, WORD(bits)));
  }
  TZmIcon icon;
};

QString Folder(const QTemporaryDir& dir) { return dir.path() + '/'; }

// Opens the dialog as the main window does: limits, then X, then Y.
void Preset(TfrmCurTest& dlg, int w, int h, TPoint at) {
  // Limits are set before values, so a value is checked against the image's own range of 0 to side
  // - 1, such as 31 for a 32-pixel image.
  dlg.updX->SetMaxValue(w - 1);
  dlg.updY->SetMaxValue(h - 1);
  dlg.updX->SetValue(at.X);
  dlg.updY->SetValue(at.Y);
}

TEST(HotSpotDialog, EveryStepAndEveryTypedDigitIsWritten) {
  Cursor c({{32, 4}});
  QTemporaryDir dir;
  TfrmCurTest dlg(c.icon, 0, Folder(dir));
  Preset(dlg, 32, 32, {0, 7});
  dlg.show();
  // Each step writes at once: X goes from 0 to 1 up to 5 while Y stays 7.
  for (int x = 1; x <= 5; ++x) {
    dlg.updX->stepUp();
    EXPECT_EQ(c.icon.GetHotSpot(0), (TPoint{x, 7}));
  }
  QLineEdit* field = dlg.updX->findChild<QLineEdit*>();
  field->selectAll();
  QTest::keyClick(field, Qt::Key_1);
  EXPECT_EQ(c.icon.GetHotSpot(0), (TPoint{1, 7}));
  // Typing after "1" appends, so the field reads 12, and each keystroke is written.
  QTest::keyClick(field, Qt::Key_2);
  EXPECT_EQ(c.icon.GetHotSpot(0), (TPoint{12, 7}));
  // 34 lies past the limit of 31: it is written as typed until the field is left.
  field->selectAll();
  QTest::keyClicks(field, QStringLiteral("34"));
  EXPECT_EQ(dlg.updX->Text(), QStringLiteral("34"));
  EXPECT_EQ(c.icon.GetHotSpot(0), (TPoint{34, 7}));
  // An empty field reads as 0.
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_EQ(c.icon.GetHotSpot(0), (TPoint{0, 7}));
}

TEST(HotSpotDialog, WritesOnlyTheImageItOpenedWith) {
  Cursor c({{16, 4}, {32, 4}});
  c.icon.SetHotSpot(0, {2, 2});
  QTemporaryDir dir;
  TfrmCurTest dlg(c.icon, 1, Folder(dir));
  Preset(dlg, 32, 32, {3, 7});
  dlg.updY->stepUp();
  EXPECT_EQ(c.icon.GetHotSpot(1), (TPoint{3, 8}));
  EXPECT_EQ(c.icon.GetHotSpot(0), (TPoint{2, 2}));
}

TEST(HotSpotDialog, TestShowsTheImageNearest32WithItsHotSpotAndLeavesNoFile) {
  Cursor c({{16, 32}, {32, 4}, {32, 8}, {48, 32}});
  QTemporaryDir dir;
  {
    TfrmCurTest dlg(c.icon, 2, Folder(dir));
    Preset(dlg, 32, 32, {5, 7});
    dlg.show();
    dlg.Button2->click();
    // The file sits in the folder passed to the dialog and is named after the dialog's window id
    // with ".cur".
    const QString file = dlg.TestFileName();
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_TRUE(file.startsWith(Folder(dir)));
    EXPECT_TRUE(file.endsWith(QString::number(quint64(dlg.winId())) + ".cur"));
    const QCursor shown = dlg.PaintBox1->cursor();
    // The images are 32 at 4 bits and 32 at 8 bits, plus 16 and 48 at 32 bits. The shown image is
    // 32x32, carrying the dialog's hot spot.
    EXPECT_EQ(shown.pixmap().size(), QSize(32, 32));
    EXPECT_EQ(shown.hotSpot(), QPoint(5, 7));
    SaveScreenshot(dlg, QStringLiteral("hotspot_dialog"));
    // OK closes the dialog and removes the test file.
    dlg.Button1->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(QFileInfo(file).exists());
  }
  {
    // Showing and closing without a test also leaves the folder empty.
    TfrmCurTest dlg(c.icon, 0, Folder(dir));
    dlg.show();
    dlg.close();
  }
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(HotSpotDialog, WithoutATestFileThePadKeepsTheDefaultCursor) {
  Cursor c({{32, 4}});
  // With no writable folder there is no test file, so the pad keeps the arrow cursor.
  TfrmCurTest dlg(c.icon, 0, QStringLiteral("/nonexistent folder/"));
  dlg.Button2->click();
  EXPECT_EQ(dlg.PaintBox1->cursor().shape(), Qt::ArrowCursor);
}

TEST(NearestCursorImage, NearestTo32ThenDeepest) {
  struct Case {
    std::vector<std::pair<int, int>> images;
    int expected;
  };
  // Empty gives -1. In {16, 48, 32} only index 2 is 32. Among three 32s the 24-bit one, index 1,
  // wins. 24 and 40 are both 8 away with equal depth, so the first, index 0, is kept.
  const Case cases[] = {
      {{}, -1},
      {{{16, 8}}, 0},
      {{{16, 32}, {48, 32}, {32, 4}}, 2},
      {{{32, 4}, {32, 24}, {32, 8}}, 1},
      {{{24, 8}, {40, 8}}, 0},
  };
  for (const Case& k : cases) {
    TZmIcon icon;
    for (auto [side, bits] : k.images) ASSERT_TRUE(icon.AddImage(side, side, WORD(bits)));
    EXPECT_EQ(NearestCursorImage(icon), k.expected);
  }
}

TEST(HotSpotDialog, PadDrawsBlackLinesWhileAButtonIsDown) {
  Cursor c({{32, 4}});
  QTemporaryDir dir;
  TfrmCurTest dlg(c.icon, 0, Folder(dir));
  dlg.show();
  TCanvas& pad = dlg.PaintBox1->Canvas();
  // Without a pressed button a move draws nothing.
  dlg.PaintBox1MouseMove({}, 50, 20);  // no button: nothing drawn
  EXPECT_NE(pad.Pixels(40, 20), clBlack);
  dlg.PaintBox1MouseDown(Qt::LeftButton, {}, 10, 20);
  dlg.PaintBox1MouseMove({}, 50, 20);
  dlg.PaintBox1MouseMove({}, 50, 60);
  dlg.PaintBox1MouseUp(Qt::LeftButton, {}, 50, 60);
  // After the release, the move to (90, 60) draws nothing, so (70, 60) stays unpainted.
  dlg.PaintBox1MouseMove({}, 90, 60);
  EXPECT_EQ(pad.Pixels(10, 20), clBlack);
  EXPECT_EQ(pad.Pixels(49, 20), clBlack);
  EXPECT_EQ(pad.Pixels(50, 59), clBlack);
  EXPECT_NE(pad.Pixels(70, 60), clBlack);
}

TEST(HotSpotDialog, SavedHotSpotsAreWhatIcotoolLists) {
  ORV_REQUIRE_TOOL(tools::HaveIcotool(), "icotool");
  Cursor c({{16, 4}, {32, 32}});
  QTemporaryDir dir;
  {
    // Each dialog writes its values into its own image as it is set up, and the scopes end before
    // the icon is saved.
    TfrmCurTest dlg(c.icon, 1, Folder(dir));
    Preset(dlg, 32, 32, {9, 30});
  }
  {
    TfrmCurTest dlg(c.icon, 0, Folder(dir));
    Preset(dlg, 16, 16, {15, 1});
  }
  const std::string file = dir.filePath(QStringLiteral("saved.cur")).toStdString();
  ASSERT_TRUE(c.icon.SaveToFile(file));
  std::string listing;
  // icotool -l prints one line of options per image, with size, depth, palette size and hot spot.
  ASSERT_TRUE(tools::Shell(std::string(tools::kIcotool) + " -l " + tools::Quote(file), &listing));
  EXPECT_NE(listing.find("--width=16 --height=16 --bit-depth=4 --palette-size=16 --hotspot-x=15 "
                         "--hotspot-y=1"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("--width=32 --height=32 --bit-depth=32 --palette-size=0 --hotspot-x=9 "
                         "--hotspot-y=30"),
            std::string::npos)
      << listing;
}

}  // namespace
