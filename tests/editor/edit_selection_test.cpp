/*
 * Exercises the editor window's selection commands by calling its handlers directly: paste from
 * the system clipboard, select all, cut, delete, copy, the rotate and flip effects, and the
 * enabling of menu items and toolbar buttons. Each test opens a fresh window through the
 * EditWindow fixture and often fills the image with the coordinate pattern. It builds a floating
 * selection with SelectRect or Lasso, then checks the selection bitmap, its position, the work
 * image, the undo position and the clipboard. Dialogs are answered through the fixture's answer
 * hook, and without one a large paste is cancelled. Case tables run under SCOPED_TRACE so a
 * failure names its case.
 */
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QInputDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "edit_window.h"
#include "editor/ov_PasteBmp.h"
#include "platform/ui/Clipboard.h"

namespace {

// Puts an opaque RGB32 picture of one colour on the system clipboard; the default colour is the
// one the paste tests read back as RGB(10, 20, 30).
void PutPicture(int width, int height, QColor colour = QColor(10, 20, 30)) {
  QImage img(width, height, QImage::Format_RGB32);
  img.fill(colour);
  QGuiApplication::clipboard()->setImage(img);
}

// True only when Copy, Cut and Delete are all enabled; a plain paste leaves them off, while Select
// All and an effect's implicit select-all turn them on.
bool EditButtons(const TfrmMain& w) {
  return w.tbtnCopy->isEnabled() && w.tbtnCut->isEnabled() && w.tbtnClear->isEnabled();
}

// Answers the angle question with a text, or cancels it (null text).
std::function<int(QDialog&)> Angle(const char* text) {
  // Checks the prompt and its prefilled 45 before answering, so each use also tests the dialog's
  // setup; the lambda keeps the raw pointer, so the text must outlive it, as string literals do.
  return [text](QDialog& d) {
    auto& q = dynamic_cast<QInputDialog&>(d);
    EXPECT_EQ(q.labelText(), "度数 (0-360)");
    EXPECT_EQ(q.textValue(), "45");
    if (!text) return int(QDialog::Rejected);
    q.setTextValue(QString::fromUtf8(text));
    return int(QDialog::Accepted);
  };
}

using PasteAndSelectAll = EditWindow;

TEST_F(PasteAndSelectAll, SmallPicturesFloatCentredLargeOnesAskForARegion) {
  struct Case {
    int w, h;
    bool asks;
    int left, top;
  };
  // Centring on the 32 x 32 image truncates toward zero: 40 gives (32 - 40) / 2 = -4, 37 gives -5
  // / 2 = -2, and 5 x 3 gives 27 / 2 = 13 and 29 / 2 = 14; a side of 40 still floats directly,
  // while 41 in either direction brings up the region dialog.
  const Case cases[] = {{40, 40, false, -4, -4},
                        {37, 37, false, -2, -2},
                        {5, 3, false, 13, 14},
                        {41, 20, true, 0, 0},
                        {20, 41, true, 0, 0}};
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    // Dropped by hand between cases so each paste starts with no floating selection to merge.
    w->FHasSelection = false;
    titles.clear();
    PutPicture(c.w, c.h);
    w->tbtnPasteClick();
    // With no answer set, the region dialog closes with the fixture's default result and nothing
    // floats.
    if (c.asks) {
      ASSERT_EQ(titles, QStringList{"在剪切板选择图片的一部份"});
      EXPECT_FALSE(w->FHasSelection);  // cancelled
      continue;
    }
    EXPECT_TRUE(titles.isEmpty());
    ASSERT_TRUE(w->FHasSelection);
    EXPECT_EQ(w->FSelBmp->Width(), c.w);
    EXPECT_EQ(w->FSelBmp->Height(), c.h);
    EXPECT_EQ(w->FSelBmp->Canvas().Pixels(0, 0), RGB(10, 20, 30));
    EXPECT_EQ(w->FSelLeft, c.left);
    EXPECT_EQ(w->FSelTop, c.top);
    EXPECT_EQ(w->FTool, 115);
  }
  EXPECT_FALSE(EditButtons(*w));  // Paste leaves them as they were
}

TEST_F(PasteAndSelectAll, TheChosenRegionFloatsCentred) {
  Open();
  PutPicture(41, 20, QColor(0, 0, 200));
  answer = [](QDialog& d) {
    auto& paste = dynamic_cast<TfrmPaste&>(d);
    paste.btnSelectAllClick();
    paste.CheckBox1->setChecked(false);  // cut to the image: 32 x 20
    paste.btnOkClick();
    return paste.result();
  };
  w->tbtnPasteClick();
  ASSERT_TRUE(w->FHasSelection);
  EXPECT_EQ(w->FSelBmp->Width(), 32);
  EXPECT_EQ(w->FSelBmp->Height(), 20);
  EXPECT_EQ(w->FSelBmp->Canvas().Pixels(31, 19), RGB(0, 0, 200));
  // The 32 x 20 cut fills the width, so left is 0, and top is (32 - 20) / 2 = 6.
  EXPECT_EQ(w->FSelLeft, 0);
  EXPECT_EQ(w->FSelTop, 6);
  EXPECT_EQ(w->FTool, 115);
}

TEST_F(PasteAndSelectAll, PasteMergesAFloatingSelectionInOneUndoStep) {
  Open();
  Pattern();
  SelectRect(0, 0, 4, 4);
  w->FSelBmp->Canvas().SetPixels(0, 0, RGB(1, 2, 3));
  const int steps = w->FUndoRGB->Pos();
  PutPicture(8, 8);
  // The first pass pastes 8 x 8 over a floating selection; the second pastes 100 x 10, which opens
  // the region dialog and is cancelled, yet the selection floating before is still merged, so the
  // undo position rises by one in each pass.
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    if (cancel) {
      SelectRect(0, 0, 4, 4);
      w->FSelBmp->Canvas().SetPixels(1, 0, RGB(4, 5, 6));
      PutPicture(100, 10);
    }
    w->tbtnPasteClick();
    EXPECT_EQ(w->FHasSelection, !cancel);
    EXPECT_EQ(Work(cancel ? 1 : 0, 0), cancel ? RGB(4, 5, 6) : RGB(1, 2, 3));
    EXPECT_EQ(w->FUndoRGB->Pos(), steps + (cancel ? 2 : 1));
  }
  // One undo takes back only the second merge: pixel (1, 0) returns to the pattern while the first
  // merge's (0, 0) stays.
  w->tbtnUndoClick();
  EXPECT_EQ(Work(1, 0), PatternAt(1, 0));
  EXPECT_EQ(Work(0, 0), RGB(1, 2, 3));
}

TEST_F(PasteAndSelectAll, ClearPixelsOfAPastedPictureStayTransparent) {
  Open();
  // One fully transparent and one opaque pixel; the transparent one must land in the selection as
  // TransColor.
  QImage img(2, 1, QImage::Format_ARGB32);
  img.setPixel(0, 0, qRgba(0, 0, 0, 0));
  img.setPixel(1, 0, qRgba(200, 0, 0, 255));
  QGuiApplication::clipboard()->setImage(img);
  w->tbtnPasteClick();
  ASSERT_TRUE(w->FHasSelection);
  EXPECT_EQ(w->FSelBmp->Canvas().Pixels(0, 0), TransColor);
  EXPECT_EQ(w->FSelBmp->Canvas().Pixels(1, 0), RGB(200, 0, 0));
}

TEST_F(PasteAndSelectAll, NothingWithoutAPictureAnImageOrInAlphaMode) {
  Open(32, 32);
  QGuiApplication::clipboard()->setText("text");
  w->tbtnPasteClick();
  EXPECT_FALSE(w->FHasSelection);
  PutPicture(4, 4);
  // In alpha mode, paste, select all and rotate all do nothing and open no dialog, even with a
  // picture on the clipboard.
  w->tbtnModeAlphaClick();
  ASSERT_TRUE(w->FAlphaMode);
  w->tbtnPasteClick();
  w->mnuEditSelectAllClick();
  w->mnuEffectRotate90Click();
  EXPECT_FALSE(w->FHasSelection);
  EXPECT_TRUE(titles.isEmpty());
}

TEST_F(PasteAndSelectAll, SelectAllFloatsTheWholeImageAndEnablesTheEditButtons) {
  Open();
  Pattern();
  w->mnuEditSelectAllClick();
  ASSERT_TRUE(w->FHasSelection);
  EXPECT_EQ(w->FSelLeft, 0);
  EXPECT_EQ(w->FSelTop, 0);
  EXPECT_EQ(w->FSelBmp->Width(), 32);
  EXPECT_EQ(w->FSelBmp->Canvas().Pixels(31, 31), PatternAt(31, 31));
  EXPECT_EQ(w->FTool, 115);
  EXPECT_TRUE(EditButtons(*w));
  EXPECT_EQ(Work(5, 5), PatternAt(5, 5));
}

using CutAndDelete = EditWindow;

TEST_F(CutAndDelete, CutClearsWhereTheSelectionLiesNowInOneUndoStep) {
  Open();
  Pattern();
  TfrmMain::ClickButton(w->btnPencil);
  SelectRect(0, 0, 4, 4);
  ASSERT_EQ(w->FTool, 115);
  // Dragging from inside the 4 x 4 selection by 10 pixels moves it to (10, 10), so the cut clears
  // 10..13 on both axes rather than where the pixels came from.
  Drag(1, 1, 11, 11);
  ASSERT_EQ(w->FSelLeft, 10);
  ASSERT_EQ(w->FSelTop, 10);
  w->tbtnCutClick();
  EXPECT_FALSE(w->FHasSelection);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool cleared = x >= 10 && x < 14 && y >= 10 && y < 14;
      ASSERT_EQ(Work(x, y), cleared ? TransColor : PatternAt(x, y)) << x << "," << y;
    }
  const QImage clip = QGuiApplication::clipboard()->image();
  ASSERT_EQ(clip.size(), QSize(4, 4));
  // Clipboard pixel (3, 2) is pattern pixel (3, 2) of the selected area: RGB(8 * 3, 8 * 2, 77) =
  // (24, 16, 77).
  EXPECT_EQ(clip.pixelColor(3, 2), QColor(24, 16, 77));
  EXPECT_TRUE(w->tbtnPaste->isEnabled());
  EXPECT_EQ(w->FTool, 100);  // the last drawing tool again
  w->tbtnUndoClick();
  EXPECT_EQ(Work(12, 12), PatternAt(12, 12));
  // With nothing left to undo, the selection, move and cut together took a single undo step.
  EXPECT_FALSE(w->tbtnUndo->isEnabled());
}

TEST_F(CutAndDelete, LassoCutClearsOnlyTheSelectedPixels) {
  Open();
  Pattern();
  // The triangle's long side runs where x + y = 10: (1, 1) lies inside, while (8, 8) and (6, 6)
  // sum to 16 and 12 and lie outside though within the bounding box.
  Lasso({{0, 0}, {10, 0}, {0, 10}});
  ASSERT_TRUE(w->FHasSelection);
  w->tbtnCutClick();
  EXPECT_EQ(Work(1, 1), TransColor);
  EXPECT_EQ(Work(8, 8), PatternAt(8, 8));  // inside the bounding box, outside the triangle
  EXPECT_EQ(Work(6, 6), PatternAt(6, 6));
}

TEST_F(CutAndDelete, DeleteLeavesTheClipboardAndUndoRedoBringTheAreaBackAndAway) {
  Open();
  Pattern();
  QGuiApplication::clipboard()->setText("kept");
  // Rectangle end points are exclusive, so (2, 2) to (6, 6) covers pixels 2..5, and (6, 6) stays
  // untouched even after redo.
  SelectRect(2, 2, 6, 6);
  w->tbtnClearClick();
  EXPECT_EQ(Work(3, 3), TransColor);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
  // Paste stays off because the clipboard still holds only text.
  EXPECT_FALSE(w->tbtnPaste->isEnabled());
  w->tbtnUndoClick();
  EXPECT_EQ(Work(3, 3), PatternAt(3, 3));
  w->tbtnRedoClick();
  EXPECT_EQ(Work(3, 3), TransColor);
  EXPECT_EQ(Work(6, 6), PatternAt(6, 6));
}

TEST_F(CutAndDelete, CopyOnlyPutsTheSelection) {
  Open();
  Pattern();
  w->tbtnCopyClick();  // no selection: nothing
  EXPECT_FALSE(w->tbtnPaste->isEnabled());
  // From (1, 1) to (3, 2) the selection is 2 x 1, the size the clipboard image must have; copying
  // keeps it floating and leaves the work image as it was.
  SelectRect(1, 1, 3, 2);
  w->tbtnCopyClick();
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(2, 1));
  EXPECT_TRUE(w->FHasSelection);
  EXPECT_EQ(Work(1, 1), PatternAt(1, 1));
  EXPECT_TRUE(w->tbtnPaste->isEnabled());
}

using EmptySelections = EditWindow;

TEST_F(EmptySelections, MakeNoneAndLeaveTheFloatingOne) {
  struct Case {
    const char* name;
    std::function<void(EmptySelections&)> act;
    bool keeps;  // the selection floating before stays; else it was merged first
  };
  // The first three actions produce an empty selection and must keep the 1 x 1 one floating; the
  // empty paste region instead merges it first, so its pixel lands in the work image.
  const Case cases[] = {
      {"lasso on one line",
       [](EmptySelections& t) {
         t.Lasso({{2, 2}, {6, 2}, {9, 2}});
       },
       true},
      {"zero drag",
       [](EmptySelections& t) {
         TfrmMain::ClickButton(t.w->btnSelectBas);
         t.Drag(3, 3, 3, 9);
       },
       true},
      {"turn by 30",
       [](EmptySelections& t) {
         t.answer = Angle("30");
         t.w->mnuEffectRotateArbClick();
       },
       true},
      {"empty region",
       [](EmptySelections& t) {
         // A height of 1000 exceeds 40, so the region dialog opens.
         PutPicture(1, 1000);
         t.answer = [](QDialog& d) {  // stretched into 32 x 32 it has no width
           auto& paste = dynamic_cast<TfrmPaste&>(d);
           paste.btnSelectAllClick();
           paste.CheckBox1->setChecked(true);
           paste.btnOkClick();
           return paste.result();
         };
         t.w->tbtnPasteClick();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    Pattern();
    SelectRect(4, 4, 5, 5);  // 1 x 1
    // Marking the floating pixel tells a kept selection (9, 9, 9 still in FSelBmp) from a merged
    // one (9, 9, 9 in the work image).
    w->FSelBmp->Canvas().SetPixels(0, 0, RGB(9, 9, 9));
    c.act(*this);
    if (c.keeps) {
      ASSERT_TRUE(w->FHasSelection);
      ASSERT_EQ(w->FSelBmp->Width(), 1);
      ASSERT_EQ(w->FSelBmp->Height(), 1);
      EXPECT_EQ(w->FSelBmp->Canvas().Pixels(0, 0), RGB(9, 9, 9));
      EXPECT_EQ(w->FSelLeft, 4);
      EXPECT_EQ(w->FSelTop, 4);
      EXPECT_EQ(Work(4, 4), PatternAt(4, 4));
    } else {
      EXPECT_FALSE(w->FHasSelection);
      EXPECT_EQ(Work(4, 4), RGB(9, 9, 9));
    }
    // A handle drag afterwards works on what floats, or on nothing.
    TfrmMain::ClickButton(w->btnMoveScale);
    // The drag starts at (5, 5), outside the 1 x 1 selection at (4, 4), so (7, 7) must keep its
    // pattern.
    Drag(5, 5, 8, 8);
    EXPECT_EQ(Work(7, 7), PatternAt(7, 7));
    // answer lives in the fixture across cases, so it is cleared before the next case opens its
    // window.
    answer = nullptr;
  }
}

using Effects = EditWindow;

TEST_F(Effects, QuarterTurnKeepsTheCornerAndSwapsTheSides) {
  Open();
  Pattern();
  // A 10 x 4 selection from (3, 5), whose bottom row is image row 8.
  SelectRect(3, 5, 13, 9);
  ASSERT_EQ(w->FSelBmp->Width(), 10);
  const int steps = w->FUndoRGB->Pos();
  w->mnuEffectRotate90Click();
  EXPECT_EQ(w->FSelBmp->Width(), 4);
  EXPECT_EQ(w->FSelBmp->Height(), 10);
  EXPECT_EQ(w->FSelLeft, 3);
  EXPECT_EQ(w->FSelTop, 5);
  // Clockwise: the bottom-left pixel comes to the top left.
  EXPECT_EQ(w->FSelBmp->Canvas().Pixels(0, 0), PatternAt(3, 8));
  // Turning a floating selection adds no undo step and leaves the work image beneath it unchanged.
  EXPECT_EQ(w->FUndoRGB->Pos(), steps);
  EXPECT_EQ(Work(3, 8), PatternAt(3, 8));
}

TEST_F(Effects, WithoutASelectionTheWholeImageFloatsFirst) {
  Open();
  Pattern();
  // Mirroring brings image column 31 of the 32 to selection column 0; the work image keeps the
  // original until a merge.
  w->mnuEffectFilpHorClick();
  ASSERT_TRUE(w->FHasSelection);
  EXPECT_EQ(w->FSelBmp->Canvas().Pixels(0, 0), PatternAt(31, 0));
  EXPECT_EQ(Work(0, 0), PatternAt(0, 0));
  EXPECT_TRUE(EditButtons(*w));
}

TEST_F(Effects, AnyAngleTakesWholeNumbersFromOneTo359) {
  struct Case {
    const char* text;
    bool message;
    int w, h;
  };
  // Text that is not a whole number shows the error message; 0, 360 and -30 are accepted silently
  // but change nothing, so the 10 x 4 stays, and only 90 swaps the sides.
  const Case cases[] = {{"abc", true, 10, 4},  {"4.5", true, 10, 4},  {"0", false, 10, 4},
                        {"360", false, 10, 4}, {"-30", false, 10, 4}, {"90", false, 4, 10}};
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh 10 x 4 selection in each case, so every angle starts from the same size.
    SelectRect(3, 5, 13, 9);
    messages.shown.clear();
    answer = Angle(c.text);
    w->mnuEffectRotateArbClick();
    ASSERT_EQ(titles.back(), "任意旋转");
    ASSERT_EQ(messages.shown.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(messages.shown[0].text, "无效的度数.");
    }
    EXPECT_EQ(w->FSelBmp->Width(), c.w);
    EXPECT_EQ(w->FSelBmp->Height(), c.h);
  }
}

TEST_F(Effects, CancelAfterTheImplicitSelectAllKeepsItFloating) {
  Open();
  answer = Angle(nullptr);
  // The implicit select all happens before the angle is asked, and cancelling does not take it
  // back.
  w->mnuEffectRotateArbClick();
  EXPECT_TRUE(w->FHasSelection);
  EXPECT_EQ(w->FSelBmp->Width(), 32);
  EXPECT_EQ(w->FTool, 115);
}

using CommandStates = EditWindow;

TEST_F(CommandStates, MenuItemsFollowTheirButtonsWithoutAMenuOpened) {
  Open();
  Pattern();
  EXPECT_FALSE(w->mnuEditCopy->isEnabled());
  SelectRect(0, 0, 2, 2);
  EXPECT_TRUE(w->mnuEditCopy->isEnabled());
  QGuiApplication::clipboard()->setText("before");
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  // The shortcut reaches the copy command only through an active window, hence the wait; the 2 x 2
  // image then replaces the text.
  QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(2, 2));

  // A Move/Scale click outside merges the selection and turns Copy off: the key does nothing.
  QGuiApplication::clipboard()->setText("after");
  // The rectangle selection left the Move/Scale tool active, and (20, 20) lies outside the 2 x 2
  // selection.
  PressPx(20, 20);
  ReleasePx(20, 20);
  EXPECT_FALSE(w->FHasSelection);
  EXPECT_FALSE(w->mnuEditCopy->isEnabled());
  QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "after");
  const std::pair<QAction*, QToolButton*> pairs[] = {
      {w->mnuFileSave, w->tbtnSave},   {w->mnuEditUndo, w->tbtnUndo},
      {w->mnuEditRedo, w->tbtnRedo},   {w->mnuEditCut, w->tbtnCut},
      {w->mnuEditPaste, w->tbtnPaste}, {w->mnuEditDel, w->tbtnClear}};
  // Each listed menu item must match its toolbar button's enabled state without the menu having
  // been opened.
  for (const auto& [item, button] : pairs) EXPECT_EQ(item->isEnabled(), button->isEnabled());
}

TEST_F(CommandStates, MergeDownFollowsTheSelectionNotTheToolbar) {
  Open();
  w->mnuEditSelectAllClick();
  // The popup handler refreshes the item states, so it is called before each check.
  w->PopupMenu2Popup();
  EXPECT_TRUE(w->pmuMerge->isEnabled());
  EXPECT_TRUE(w->pmuCut->isEnabled());
  w->pmuMergeClick();
  EXPECT_FALSE(w->FHasSelection);
  w->PopupMenu2Popup();
  EXPECT_FALSE(w->pmuMerge->isEnabled());
  EXPECT_TRUE(w->pmuCut->isEnabled());  // the toolbar still shows Cut
  EXPECT_TRUE(w->pmuSelectAll->isEnabled());
}

TEST_F(CommandStates, APictureOnTheClipboardEnablesPasteWithinATick) {
  QGuiApplication::clipboard()->clear();
  Open();
  // Paste state is checked against Timer1 ticks, so each check waits up to 1500 ms for the next
  // timeout.
  QSignalSpy ticks(w->Timer1, &QTimer::timeout);
  ASSERT_TRUE(ticks.wait(1500));
  EXPECT_FALSE(w->tbtnPaste->isEnabled());
  PutPicture(3, 3);
  ASSERT_TRUE(ticks.wait(1500));
  EXPECT_TRUE(w->tbtnPaste->isEnabled());
  EXPECT_TRUE(w->mnuEditPaste->isEnabled());
  QGuiApplication::clipboard()->setText("text");
  ASSERT_TRUE(ticks.wait(1500));
  // Once on, Paste stays enabled after text replaces the picture.
  EXPECT_TRUE(w->tbtnPaste->isEnabled());
}

}  // namespace
