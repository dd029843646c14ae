/*
 * Tests of the main window's text tool, run in an ExtrasWindow. btnTextClick first merges any
 * floating selection, then opens TfrmText, which each test answers through WhenModal, directly or
 * via AnswerText. OK with a non-empty text floats the rendered text as a centred selection under
 * the move-and-scale tool (FTool 115); Cancel or an empty text leaves the text tool (FTool 114)
 * chosen. A later click outside the selection merges it and opens the dialog again.
 */
#include <gtest/gtest.h>

#include <QFontDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "ModalAnswer.h"
#include "RecordingMessages.h"
#include "editor/ov_AddText.h"
#include "extras_window.h"
#include "paint/ov_BmpEffects.h"
#include "platform/ui/TextBitmap.h"

namespace {

TfrmText* AsTextDialog(QWidget* w) {
  auto* dlg = qobject_cast<TfrmText*>(w);
  // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value;
  // callers check for null.
  EXPECT_NE(dlg, nullptr);
  return dlg;
}

// Answers the text dialog with a text in a font and colour of its font dialog.
void AnswerText(const QString& text, const QFont& font, TColor color) {
  WhenModal([=](QWidget* w) {
    TfrmText* dlg = AsTextDialog(w);
    if (!dlg) return;
    dlg->Edit1->setText(text);
    // Font and colour are set together in the font dialog's value, which OK hands back to the
    // window.
    dlg->FontDlg1.Font = {font, color};
    dlg->btnOk->click();
  });
}

QFont Dejavu(int px) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(px);
  return f;
}

TEST(TextTool, CancelMergesTheSelectionFirstAndKeepsTheTextToolDown) {
  ExtrasWindow e({{32, 32, 24, {}}});
  TfrmMain& w = e.w();
  // A floating red square at (4, 4).
  w.FSelBmp->SetPixelFormat(pf24bit);
  w.FSelBmp->SetSize(3, 3);
  w.FSelBmp->Canvas().Brush().SetColor(clRed);
  w.FSelBmp->Canvas().FillRect(Rect(0, 0, 3, 3));
  w.FSelLeft = w.FSelTop = 4;
  w.FHasSelection = true;
  bool merged = false;
  WhenModal([&](QWidget* d) {
    // Checked inside the callback: the selection must already be merged when the dialog appears,
    // and pixel (5, 5) lies in the 3 x 3 red square placed at (4, 4).
    merged = !w.FHasSelection && w.FWorkBmp->Canvas().Pixels(5, 5) == clRed;
    AsTextDialog(d)->btnCancel->click();
  });
  w.btnTextClick();
  EXPECT_TRUE(merged);
  EXPECT_EQ(w.FTool, 114);
  EXPECT_EQ(w.FLastTool, 114);
  EXPECT_TRUE(w.btnText->isChecked());
  EXPECT_FALSE(w.FHasSelection);
  // The text tool shows no entries in the options list.
  EXPECT_EQ(w.lbxToolOption->count(), 0);
}

TEST(TextTool, OkFloatsTheTextCentredForMoveScaleAndAClickOutsideMergesAndReopens) {
  ExtrasWindow e({{32, 32, 24, {}}});
  TfrmMain& w = e.w();
  w.FForeColor = RGB(0, 0, 200);
  QFont chosen = Dejavu(14);
  chosen.setBold(true);
  AnswerText(QStringLiteral("Ag"), chosen, RGB(200, 0, 0));
  w.btnTextClick();
  ASSERT_TRUE(w.FHasSelection);
  EXPECT_EQ(w.FTool, 115);
  EXPECT_TRUE(w.btnMoveScale->isChecked());
  EXPECT_EQ(w.FTextString, QStringLiteral("Ag"));
  EXPECT_EQ(w.FTextColor, RGB(200, 0, 0));
  EXPECT_TRUE(w.FTextFont.bold());
  // Centring on a 32-pixel image: a selection 20 wide gives a left of (32 - 20) / 2 = 6.
  EXPECT_EQ(w.FSelLeft, (32 - w.FSelBmp->Width()) / 2);
  EXPECT_EQ(w.FSelTop, (32 - w.FSelBmp->Height()) / 2);

  // Only the glyph pixels reach the image, in the text colour.
  TBitmap before;
  before.Assign(*w.FWorkBmp);
  TBitmap glyphs;
  glyphs.Assign(*w.FSelBmp);
  const int left = w.FSelLeft, top = w.FSelTop;
  QFont offered;
  TColor offeredColor = 0;
  WhenModal([&](QWidget* d) {
    TfrmText* dlg = AsTextDialog(d);
    offered = dlg->FontDlg1.Font.Font;
    offeredColor = dlg->FontDlg1.Font.Color;
    dlg->btnCancel->click();
  });
  // A click far outside the selection merges it and returns to the text tool.
  w.PaintBox1MouseDown(Qt::LeftButton, 0, 31 * w.FZoom, 31 * w.FZoom);
  w.PaintBox1MouseUp(Qt::LeftButton, 0, 31 * w.FZoom, 31 * w.FZoom);
  EXPECT_FALSE(w.FHasSelection);
  EXPECT_EQ(w.FTool, 114);
  EXPECT_EQ(offered, TfrmText::FormFont());
  EXPECT_EQ(offeredColor, RGB(0, 0, 200));
  int changed = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const TColor g = glyphs.Canvas().Pixels(x - left, y - top);
      // Points outside the glyph bitmap read as CLR_INVALID and its background as TransColor;
      // neither counts as a glyph pixel.
      const bool glyph = g != CLR_INVALID && g != TransColor;
      const TColor now = w.FWorkBmp->Canvas().Pixels(x, y);
      if (glyph) {
        EXPECT_EQ(now, RGB(200, 0, 0)) << x << "," << y;
        ++changed;
      } else {
        EXPECT_EQ(now, before.Canvas().Pixels(x, y)) << x << "," << y;
      }
    }
  EXPECT_GT(changed, 10);
}

TEST(TextTool, TextWiderThanTheImageIsCentredAtANegativePlace) {
  ExtrasWindow e({{32, 32, 24, {}}});
  TfrmMain& w = e.w();
  // A text of odd width over 32, where truncation toward zero differs from rounding down.
  QString text;
  // The candidates are rendered until one is wider than 32 with an odd width. For width 35 the
  // expected left is -((35 - 32) / 2) = -1, whereas rounding (32 - 35) / 2 down would give -2.
  for (const char* t : {"Wide text", "Wider text!", "Widest text", "WWWWWW", "WWWWWWW"}) {
    TBitmap probe;
    ui::TextToBitmap({Dejavu(12), clBlack}, QString::fromLatin1(t), TransColor, probe);
    if (probe.Width() > 32 && probe.Width() % 2 == 1) {
      text = QString::fromLatin1(t);
      break;
    }
  }
  ASSERT_FALSE(text.isEmpty());
  AnswerText(text, Dejavu(12), clBlack);
  w.btnTextClick();
  ASSERT_TRUE(w.FHasSelection);
  const int width = w.FSelBmp->Width();
  EXPECT_EQ(w.FSelLeft, -((width - 32) / 2)) << width;
  EXPECT_LT(w.FSelLeft, 0);
}

TEST(TextTool, EmptyTextFloatsNothing) {
  ExtrasWindow e({{32, 32, 24, {}}});
  TfrmMain& w = e.w();
  // An empty text accepted with OK floats nothing and keeps the text tool.
  AnswerText(QString(), Dejavu(12), clBlack);
  w.btnTextClick();
  EXPECT_FALSE(w.FHasSelection);
  EXPECT_EQ(w.FTool, 114);
}

TEST(TextTool, EnterInTheTextFieldAccepts) {
  ExtrasWindow e({{32, 32, 24, {}}});
  TfrmMain& w = e.w();
  WhenModal([](QWidget* d) {
    TfrmText* dlg = AsTextDialog(d);
    QTest::keyClicks(dlg->Edit1, QStringLiteral("Hi"));
    QTest::keyClick(dlg->Edit1, Qt::Key_Return);
  });
  w.btnTextClick();
  EXPECT_TRUE(w.FHasSelection);
  EXPECT_EQ(w.FTextString, QStringLiteral("Hi"));
}

TEST(TextTool, WithoutAnImageTheKeyOpensNothing) {
  RecordingMessages messages;
  // Started on a missing file, so the window has no image; neither the t key nor the text button
  // may open a dialog.
  ExtrasWindow e({}, QStringLiteral("missing.ico"));
  TfrmMain& w = e.w();
  bool opened = false;
  QPointer<QTimer> watch = WhenModal([&](QWidget* d) {
    opened = true;
    qobject_cast<QDialog*>(d)->reject();
  });
  QChar t(u't');
  w.FormKeyPress(t);
  w.btnTextClick();
  QCoreApplication::processEvents();
  // The watcher is removed by hand after the events are processed, since it only fires if a dialog
  // opened.
  delete watch.data();
  EXPECT_FALSE(opened);
  EXPECT_FALSE(w.FHasSelection);
}

}  // namespace
