/*
 * Tests the settings dialog TfrmConfig. It checks the layout and texts, how Preset values appear
 * in the controls, and what Save, Default, Cancel and the colour buttons write to the settings
 * store. The fixture sets the application display name, presets and shows the dialog. TempSettings
 * provides a store that Stored reads back, and RecordingMessages collects message boxes.
 * AnswerColor replaces ExecColorDialog so no real colour dialog runs, and offered records the
 * colour each visit started from.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "RecordingMessages.h"
#include "editor/ov_Config.h"
#include "platform/ui/SpinEdit.h"
#include "temp_settings.h"

namespace {

// settings and messages are declared before dlg, so they are built before the dialog and destroyed
// after it.
class ConfigDialog : public ::testing::Test {
 protected:
  ConfigDialog() {
    QApplication::setApplicationDisplayName(QStringLiteral("Zembrani Orvandi"));
    // These presets equal the factory values that Default writes: 0xEAEAEA = 15395562 and 0x6D6DDA
    // = 7171546.
    dlg.Preset({RGB(234, 234, 234), RGB(218, 109, 109), 48, 8});
    dlg.show();
  }
  // Answers the colour dialog with a colour (OK) or with none (Cancel), noting what it
  // offered.
  void AnswerColor(bool ok, QColor chosen = QColor()) {
    // The replacement records the colour offered, then moves the dialog's current colour even on
    // cancel, so a cancelled visit has browsed away.
    dlg.ExecColorDialog = [this, ok, chosen](QColorDialog& d) {
      offered.push_back(d.currentColor());
      d.setCurrentColor(ok ? chosen : QColor(200, 100, 0));  // a cancelled visit browses too
      ok ? d.accept() : d.reject();
      // The return value tells the caller whether the visit counts as OK.
      return ok;
    };
  }
  // A missing key reads as an invalid QVariant, and toInt makes it 0.
  int Stored(const char* name) const { return settings.Value(QString::fromLatin1(name)).toInt(); }
  // The one plain message shown, or the empty text.
  std::string Message() const {
    // Zero messages or more than one both give the empty text.
    return messages.shown.size() == 1 ? messages.shown[0].text : std::string();
  }

  TempSettings settings;
  RecordingMessages messages;
  TfrmConfig dlg;
  std::vector<QColor> offered;
};

TEST_F(ConfigDialog, FormHasItsControlsAndTexts) {
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("设置"));
  EXPECT_EQ(dlg.size(), QSize(409, 207));
  // A minimum equal to the maximum means the dialog cannot be resized.
  EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
  struct Placed {
    QWidget* w;
    QString text;
    QPoint at;
  };
  const Placed placed[] = {
      {dlg.Label1, "背景颜色:", {16, 20}},
      {dlg.labTransClr, "|            |", {85, 20}},
      {dlg.btnCfgTrans, "定制...", {176, 16}},
      {dlg.Label3, "反向颜色:", {16, 52}},
      {dlg.labInvertClr, "|            |", {84, 52}},
      {dlg.btnCfgInvert, "定制...", {176, 48}},
      {dlg.Label5, "默认新图标大小:", {16, 102}},
      {dlg.Label6, "默认新图标色度:", {16, 130}},
      {dlg.btnDefault, "默认(&D)", {8, 176}},
      {dlg.btnSave, "保存(&S)", {240, 176}},
      {dlg.btnCancel, "取消(&C)", {326, 176}},
  };
  for (const Placed& p : placed) {
    SCOPED_TRACE(p.text.toStdString());
    EXPECT_EQ(p.w->pos(), p.at);
    const auto* l = qobject_cast<QLabel*>(p.w);
    const auto* b = qobject_cast<QPushButton*>(p.w);
    EXPECT_EQ(l ? l->text() : b->text(), p.text);
    // Every listed control must end within the 409-pixel width.
    EXPECT_LE(p.w->geometry().right(), 409);
  }
  EXPECT_EQ(dlg.labTransClr->size(), QSize(83, 13));
  EXPECT_EQ(dlg.labInvertClr->size(), QSize(82, 13));
  EXPECT_EQ(dlg.updSize->geometry(), QRect(136, 100, 49, 22));
  EXPECT_EQ(dlg.updSize->MinValue(), 8);
  EXPECT_EQ(dlg.updSize->MaxValue(), 96);
  EXPECT_EQ(dlg.cmbBpp->pos(), QPoint(136, 128));
  EXPECT_EQ(dlg.cmbBpp->width(), 137);
  const QStringList items = {" 1 位 (2 色)",   " 4 位 (16 色)",  " 8 位 (256 色)",
                             "16 位 (高彩色)", "24 位 (真彩色)", "32 位 (真彩色)"};
  ASSERT_EQ(dlg.cmbBpp->count(), items.size());
  for (int i = 0; i < items.size(); ++i) EXPECT_EQ(dlg.cmbBpp->itemText(i), items[i]);
}

TEST_F(ConfigDialog, PresetsShowTheValuesInUse) {
  struct Case {
    int width, bpp;
    int shownSize, shownItem;
  };
  // Widths above 96 show as 96, so 128 and 100 both do. Depths 1, 4, 8, 16, 24 and 32 map to items
  // 0 to 5. Depth 2 has no item and shows item 2.
  const Case cases[] = {
      {48, 8, 48, 2}, {128, 32, 96, 5}, {100, 24, 96, 4}, {16, 4, 16, 1},
      {32, 1, 32, 0}, {64, 16, 64, 3},  {48, 2, 48, 2},  // an unknown depth keeps the 8-bit item
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " at " << c.bpp);
    TfrmConfig fresh;
    fresh.Preset({RGB(1, 2, 3), RGB(4, 5, 6), c.width, c.bpp});
    EXPECT_EQ(fresh.updSize->Value(), c.shownSize);
    EXPECT_EQ(fresh.cmbBpp->currentIndex(), c.shownItem);
    EXPECT_EQ(fresh.TransClr(), RGB(1, 2, 3));
    EXPECT_EQ(fresh.labTransClr->palette().color(QPalette::Window), QColor(1, 2, 3));
    EXPECT_EQ(fresh.labInvertClr->palette().color(QPalette::Window), QColor(4, 5, 6));
  }
}

TEST_F(ConfigDialog, SaveWritesTheChosenValues) {
  AnswerColor(true, QColor(1, 2, 3));
  dlg.btnCfgTrans->click();
  AnswerColor(true, QColor(10, 20, 30));
  dlg.btnCfgInvert->click();
  dlg.updSize->SetValue(32);
  dlg.cmbBpp->setCurrentIndex(4);
  // Changing the controls and colours alone must leave the store empty.
  EXPECT_TRUE(settings.Keys().isEmpty()) << "nothing is written before Save";

  dlg.btnSave->click();
  // 197121 = 3*65536 + 2*256 + 1.
  EXPECT_EQ(Stored("ColorTrans"), 197121);  // RGB(1,2,3) as 0x00BBGGRR
  EXPECT_EQ(Stored("ColorInvert"), int(RGB(10, 20, 30)));
  EXPECT_EQ(Stored("DefaultIconSize"), 32);
  // Item 4 is the 24-bit entry, so 24 is written, not the index.
  EXPECT_EQ(Stored("DefaultIconBpp"), 24);
  EXPECT_EQ(Message(), "所有设置将在下次启动时生效.");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "Zembrani Orvandi");
  EXPECT_FALSE(dlg.isVisible());
  // The colour dialog starts from black, then offers the colour last taken.
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[0], QColor(Qt::black));
  EXPECT_EQ(offered[1], QColor(1, 2, 3));
}

// There are four visits: a cancelled one, then OK with (5, 6, 7), then two cancelled ones. Both
// later visits start from (5, 6, 7): the (200, 100, 0) browsed in the first of them is not kept.
TEST_F(ConfigDialog, CancelledColourChangesNothing) {
  AnswerColor(false);
  dlg.btnCfgTrans->click();
  EXPECT_EQ(dlg.TransClr(), RGB(234, 234, 234));
  AnswerColor(true, QColor(5, 6, 7));
  dlg.btnCfgInvert->click();
  AnswerColor(false);
  dlg.btnCfgTrans->click();
  dlg.btnCfgTrans->click();
  EXPECT_EQ(dlg.TransClr(), RGB(234, 234, 234));
  ASSERT_EQ(offered.size(), 4u);
  // A cancelled visit leaves the dialog at the colour last taken.
  EXPECT_EQ(offered[1], QColor(Qt::black));
  EXPECT_EQ(offered[3], QColor(5, 6, 7));
  dlg.btnSave->click();
  EXPECT_EQ(Stored("ColorTrans"), int(RGB(234, 234, 234)));
  EXPECT_EQ(Stored("DefaultIconSize"), 48);
  EXPECT_EQ(Stored("DefaultIconBpp"), 8);
}

// Default writes the factory values and closes, whatever the controls show. Its message text
// differs from Save's.
TEST_F(ConfigDialog, DefaultWritesTheFactoryValuesWhateverIsShown) {
  AnswerColor(true, QColor(1, 2, 3));
  dlg.btnCfgTrans->click();
  dlg.updSize->SetValue(16);
  dlg.cmbBpp->setCurrentIndex(0);
  dlg.btnDefault->click();
  EXPECT_EQ(Stored("ColorTrans"), 15395562);
  EXPECT_EQ(Stored("ColorInvert"), 7171546);
  EXPECT_EQ(Stored("DefaultIconSize"), 48);
  EXPECT_EQ(Stored("DefaultIconBpp"), 8);
  EXPECT_EQ(Message(), "所有设置在下次启动时生效.");
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.updSize->Value(), 16) << "the controls are not changed first";
}

// The transparent colour was changed before closing, yet nothing is stored and no message appears.
TEST_F(ConfigDialog, CancelEnterAndTheCloseBoxWriteNothing) {
  AnswerColor(true, QColor(1, 2, 3));
  dlg.btnCfgTrans->click();
  dlg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  // The dialog has no default button: Enter in a field presses none. On a button Enter
  // presses that button.
  dlg.updSize->setFocus();
  QTest::keyClick(dlg.updSize, Qt::Key_Return);
  EXPECT_TRUE(dlg.isVisible());
  dlg.close();
  EXPECT_FALSE(dlg.isVisible());

  // A second dialog checks the Cancel button on its own.
  TfrmConfig other;
  other.show();
  other.btnCancel->click();
  EXPECT_FALSE(other.isVisible());
  EXPECT_TRUE(settings.Keys().isEmpty());
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ConfigDialog, AStoreThatCannotBeWrittenIsReported) {
  // The store's folder is a regular file, so no settings file can be made in it.
  QFile blocker(QString::fromStdString(settings.folder()) + "/Zembra");
  // Creating a regular file where the store's folder should go makes Save fail.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  dlg.btnSave->click();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "错误");
  EXPECT_EQ(messages.shown[0].flags & MB_ICONERROR, MB_ICONERROR);
  // rfind from position 0 is a prefix test: the text must start with the failure message.
  EXPECT_EQ(messages.shown[0].text.rfind("保存文件失败.", 0), 0u);
  EXPECT_TRUE(dlg.isVisible()) << "the dialog stays open";
}

}  // namespace
