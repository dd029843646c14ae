/*
 * Drives the font dialog in-process. WhenModal is given a callback that receives the modal window
 * once Execute shows it; the callback inspects the FontDialogWindow, changes its picker or colour,
 * and accepts or rejects it. Execute's result and the dialog's Font field then show what was taken
 * back. A nested WhenModal, given the font window as owner, answers the colour dialog that the
 * colour button opens.
 */
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ModalAnswer.h"
#include "Screenshots.h"
#include "platform/ui/FontDialog.h"
#include "platform/ui/UiApp.h"

namespace {

// Point size 9 and RGB(10,20,30) are the starting values the tests compare against: the window
// must open showing them, and a cancel must keep them.
ui::TFont Start() {
  QFont f = ui::WindowFont();
  f.setPointSize(9);
  return {f, RGB(10, 20, 30)};
}

ui::FontDialogWindow* AsFontWindow(QWidget* w) {
  // EXPECT is used rather than ASSERT because ASSERT cannot return a value from a function that
  // returns a pointer.
  auto* window = qobject_cast<ui::FontDialogWindow*>(w);
  EXPECT_NE(window, nullptr);
  return window;
}

TEST(FontDialog, OpensAtItsFontAndTakesFaceStyleEffectsAndColour) {
  ui::FontDialog dlg;
  dlg.Font = Start();
  QFont seen;
  TColor seenColor = 0;
  WhenModal([&](QWidget* w) {
    ui::FontDialogWindow* window = AsFontWindow(w);
    seen = window->Picker()->currentFont();
    seenColor = window->Chosen().Color;
    SaveScreenshot(*window, QStringLiteral("font_dialog"));
    QFont chosen(QStringLiteral("DejaVu Sans"), 20);
    chosen.setBold(true);
    chosen.setUnderline(true);
    chosen.setStrikeOut(true);
    window->Picker()->setCurrentFont(chosen);
    // This is set up before the click, because the colour dialog the click opens runs modally and
    // only returns once it is answered.
    WhenModal(
        [](QWidget* c) {
          auto* colors = qobject_cast<QColorDialog*>(c);
          ASSERT_NE(colors, nullptr);
          colors->setCurrentColor(QColor(0, 128, 255));
          colors->accept();
        },
        window);
    window->ColorButton()->click();
    window->accept();
  });
  ASSERT_TRUE(dlg.Execute(nullptr));
  EXPECT_EQ(seen.family(), Start().Font.family());
  EXPECT_EQ(seen.pointSize(), 9);
  EXPECT_FALSE(seen.bold());
  EXPECT_EQ(seenColor, RGB(10, 20, 30));
  EXPECT_EQ(dlg.Font.Font.family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(dlg.Font.Font.pointSize(), 20);
  EXPECT_TRUE(dlg.Font.Font.bold());
  EXPECT_TRUE(dlg.Font.Font.underline());
  EXPECT_TRUE(dlg.Font.Font.strikeOut());
  EXPECT_EQ(dlg.Font.Color, RGB(0, 128, 255));
}

TEST(FontDialog, CancelKeepsTheFontAndAColourCancelKeepsTheColour) {
  ui::FontDialog dlg;
  dlg.Font = Start();
  WhenModal([&](QWidget* w) {
    ui::FontDialogWindow* window = AsFontWindow(w);
    WhenModal([](QWidget* c) { qobject_cast<QDialog*>(c)->reject(); }, window);
    window->ColorButton()->click();
    // A rejected colour dialog must leave the chosen colour as it was.
    EXPECT_EQ(window->Chosen().Color, RGB(10, 20, 30));
    window->Picker()->setCurrentFont(QFont(QStringLiteral("DejaVu Sans"), 20));
    window->reject();
  });
  // Rejecting the window returns false and leaves Font at its start, even though the picker had
  // been changed to 20 points.
  EXPECT_FALSE(dlg.Execute(nullptr));
  EXPECT_EQ(dlg.Font.Font.pointSize(), 9);
  EXPECT_EQ(dlg.Font.Color, RGB(10, 20, 30));
}

// The picker is a dialog of its own inside ours: its keys must close ours, not hide it.
TEST(FontDialog, KeysInThePickerCloseTheWholeWindow) {
  struct KeyCase {
    Qt::Key key;
    bool accepted;
  };
  // Escape must reject the whole window and Return must accept it, not just the picker inside.
  for (const KeyCase& c : {KeyCase{Qt::Key_Escape, false}, KeyCase{Qt::Key_Return, true}}) {
    ui::FontDialog dlg;
    dlg.Font = Start();
    bool pickerShown = false;
    WhenModal([&](QWidget* w) {
      ui::FontDialogWindow* window = AsFontWindow(w);
      auto* field = window->Picker()->findChild<QLineEdit*>();
      ASSERT_NE(field, nullptr);
      QTest::keyClick(field, c.key);
      // The picker must still be shown after the key. If it had hidden itself, the window would be
      // left empty.
      pickerShown = !window->Picker()->isHidden();
      // Closes the window if the key left it open, so that Execute returns and the test can fail
      // instead of hanging.
      if (window->isVisible()) window->reject();
    });
    EXPECT_EQ(dlg.Execute(nullptr), c.accepted) << c.key;
    EXPECT_TRUE(pickerShown) << c.key;
  }
}

}  // namespace
