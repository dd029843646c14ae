/*
 * Tests of TfrmText, the add-text dialog, which is built on a caller's font, colour and text and
 * writes them back only when accepted with OK. TextFields holds those three values with starting
 * values that show whether the dialog wrote them. WhenModal arms a callback for the next modal
 * window, used here to answer or reject the font dialog that the font button opens. The tests
 * cover the dialog's opening state, each way of closing it, Enter on each widget, Enter carried
 * over from the font dialog, and the preview's rendering.
 */
#include <gtest/gtest.h>

#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ModalAnswer.h"
#include "Screenshots.h"
#include "editor/ov_AddText.h"

namespace {

// The main window's three fields the dialog works on.
struct TextFields {
  // A 30-point font and the text "before" differ from anything the dialog sets, so an unwritten
  // field is easy to detect.
  QFont font{QStringLiteral("DejaVu Sans"), 30};
  TColor color = RGB(255, 0, 0);
  QString text = QStringLiteral("before");
};

TEST(TextDialog, OpensEmptyAtTheFormFontInTheGivenColour) {
  TextFields f;
  TfrmText dlg(f.font, f.color, f.text);
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("添加文字"));
  EXPECT_TRUE(dlg.Edit1->text().isEmpty());
  // The dialog's font dialog starts at FormFont, 9 points and not bold, rather than the caller's
  // font, but keeps the caller's colour.
  EXPECT_EQ(dlg.FontDlg1.Font.Font, TfrmText::FormFont());
  EXPECT_EQ(dlg.FontDlg1.Font.Font.pointSize(), 9);
  EXPECT_FALSE(dlg.FontDlg1.Font.Font.bold());
  EXPECT_EQ(dlg.FontDlg1.Font.Color, RGB(255, 0, 0));
}

TEST(TextDialog, OkWritesFontColourAndTextCancelWritesNothing) {
  enum Close { kOk, kCancel, kCloseBox, kEscape };
  // Only OK writes back; Cancel, the close box and Escape all give mrCancel and leave the fields
  // as they were.
  for (Close how : {kOk, kCancel, kCloseBox, kEscape}) {
    TextFields f;
    TfrmText dlg(f.font, f.color, f.text);
    dlg.show();
    dlg.Edit1->setText(QStringLiteral("文字 Ag"));
    // The callback picks a 14-point italic serif font and accepts, so in the OK case f.font must
    // carry that choice while f.color stays red.
    WhenModal([](QWidget* w) {
      auto* window = qobject_cast<ui::FontDialogWindow*>(w);
      ASSERT_NE(window, nullptr);
      QFont chosen(QStringLiteral("DejaVu Serif"), 14);
      chosen.setItalic(true);
      window->Picker()->setCurrentFont(chosen);
      window->accept();
    });
    dlg.btnFont->click();
    switch (how) {
      case kOk:
        dlg.btnOk->click();
        break;
      case kCancel:
        dlg.btnCancel->click();
        break;
      case kCloseBox:
        dlg.close();
        break;
      case kEscape:
        QTest::keyClick(dlg.Edit1, Qt::Key_Escape);
        break;
    }
    EXPECT_FALSE(dlg.isVisible()) << how;
    if (how == kOk) {
      EXPECT_EQ(dlg.result(), TfrmText::mrOk);
      EXPECT_EQ(f.text, QStringLiteral("文字 Ag"));
      EXPECT_EQ(f.font.family(), QStringLiteral("DejaVu Serif"));
      EXPECT_EQ(f.font.pointSize(), 14);
      EXPECT_TRUE(f.font.italic());
      EXPECT_EQ(f.color, RGB(255, 0, 0));
    } else {
      EXPECT_EQ(dlg.result(), TfrmText::mrCancel) << how;
      EXPECT_EQ(f.text, QStringLiteral("before"));
      EXPECT_EQ(f.font.family(), QStringLiteral("DejaVu Sans"));
    }
  }
}

// Enter accepts from the text field; on a button it presses that button, as Space does.
TEST(TextDialog, EnterAcceptsFromTheFieldAndPressesAFocusedButton) {
  struct Case {
    const char* name;
    QWidget* (*target)(TfrmText&);
    // A result of 0 covers the font button, where Enter opens the font dialog and the watcher
    // rejects it, leaving the text dialog open.
    int result;  // 0: still open
    bool fontDialog;
  };
  const Case cases[] = {
      {"Edit1", [](TfrmText& d) -> QWidget* { return d.Edit1; }, TfrmText::mrOk, false},
      {"btnOk", [](TfrmText& d) -> QWidget* { return d.btnOk; }, TfrmText::mrOk, false},
      {"btnCancel", [](TfrmText& d) -> QWidget* { return d.btnCancel; }, TfrmText::mrCancel, false},
      {"btnFont", [](TfrmText& d) -> QWidget* { return d.btnFont; }, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextFields g;
    TfrmText dlg(g.font, g.color, g.text);
    dlg.show();
    dlg.Edit1->setText(QStringLiteral("x"));
    bool fontDialog = false;
    // The watcher records whether the modal window was the font dialog and rejects whatever
    // opened.
    QPointer<QTimer> watch = WhenModal([&](QWidget* w) {
      fontDialog = qobject_cast<ui::FontDialogWindow*>(w) != nullptr;
      static_cast<QDialog*>(w)->reject();
    });
    QTest::keyClick(c.target(dlg), Qt::Key_Return);
    // Deleted after the key so it cannot fire in a later case; if the timer is already gone the
    // QPointer is null and the delete does nothing.
    delete watch;
    EXPECT_EQ(fontDialog, c.fontDialog);
    EXPECT_EQ(dlg.result(), c.result);
    EXPECT_EQ(dlg.isVisible(), c.result == 0);
    EXPECT_EQ(g.text, c.result == TfrmText::mrOk ? QStringLiteral("x") : QStringLiteral("before"));
  }
}

// The font dialog closes on the press of Enter; its release then reaches the text dialog,
// which must not take it for its own.
TEST(TextDialog, TheFontDialogsEnterDoesNotAcceptTheText) {
  TextFields f;
  TfrmText dlg(f.font, f.color, f.text);
  dlg.show();
  dlg.Edit1->setText(QStringLiteral("x"));
  WhenModal([](QWidget* w) {
    auto* window = qobject_cast<ui::FontDialogWindow*>(w);
    ASSERT_NE(window, nullptr);
    // Only the press goes to the font dialog; the matching release is sent to Edit1 afterwards and
    // must not accept the text.
    QTest::keyPress(window->Picker()->findChild<QLineEdit*>(), Qt::Key_Return);
    if (window->isVisible()) window->reject();
  });
  dlg.btnFont->click();
  QTest::keyRelease(dlg.Edit1, Qt::Key_Return);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(f.text, QStringLiteral("before"));
  // The keypad Enter key accepts as well.
  QTest::keyClick(dlg.Edit1, Qt::Key_Enter);
  EXPECT_EQ(dlg.result(), TfrmText::mrOk);
}

TEST(TextDialog, PreviewShowsCrispTextCentred) {
  TextFields f;
  f.color = RGB(0, 0, 255);
  TfrmText dlg(f.font, f.color, f.text);
  dlg.show();
  QFont big(QStringLiteral("DejaVu Sans"));
  big.setPointSize(20);
  // The font is set straight on FontDlg1 and then the text, so the grab renders the preview in the
  // 20-point font.
  dlg.FontDlg1.Font.Font = big;
  dlg.Edit1->setText(QStringLiteral("Ag文字"));
  const QImage shown = dlg.PaintBox1->grab().toImage();
  const QColor base = dlg.PaintBox1->palette().color(QPalette::Base);
  QRect ink;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const QColor c = shown.pixelColor(x, y);
      // Every pixel must be the base colour or the exact text colour, so any blended edge pixel
      // fails the test.
      ASSERT_TRUE(c == base || c == QColor(0, 0, 255)) << x << "," << y;
      if (c != base) ink = ink.united(QRect(x, y, 1, 1));
    }
  ASSERT_FALSE(ink.isEmpty());
  // The ink's bounding box must be centred within 4 pixels across and 6 down.
  EXPECT_NEAR(ink.center().x(), shown.width() / 2, 4);
  EXPECT_NEAR(ink.center().y(), shown.height() / 2, 6);
  SaveScreenshot(dlg, QStringLiteral("text_dialog"));
}

}  // namespace
