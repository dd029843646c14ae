// Tool selection: options and their stored values, the opacity box, the letter keys and the
// return to the last drawing tool.
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QToolButton>
#include <typeinfo>

#include "editor_fixture.h"
#include "paint/ov_FreehandTools.h"
#include "paint/ov_SelectTools.h"
#include "paint/ov_ShapeTools.h"

namespace {

using ToolsTest = EditorTest;

// Each case writes a stored width, opens a window, clicks the tool and checks the option row, the
// pen width for that row and the value written back. Values outside the list are clamped into its
// rows: BrushWidth -4 becomes row 0 and is written back as 0, and EraserWidth 100 becomes row 3.
TEST_F(ToolsTest, StoredOptionsAreClampedAndWrittenBack) {
  struct Case {
    const char* value;
    int stored;
    // A pointer to member, so one loop can click any tool button.
    QToolButton* TfrmMain::*button;
    int row, penWidth, written;
  } cases[] = {
      {"SprayWidth", 5, &TfrmMain::btnSpray, 2, 11, 2},
      {"BrushWidth", -4, &TfrmMain::btnBrush, 0, 3, 0},
      {"LineWidth", 1, &TfrmMain::btnLine, 1, 2, 1},
      {"EraserWidth", 100, &TfrmMain::btnEraser, 3, 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Write(c.value, c.stored);
    TfrmMain& w = Open();
    (w.*c.button)->click();
    EXPECT_EQ(w.lbxToolOption->currentRow(), c.row);
    EXPECT_EQ(w.FPenWidth, c.penWidth);
    EXPECT_EQ(Read(c.value).toInt(), c.written);
    // Resetting makes the next Open build a new window, which reads the value just written.
    window.reset();
  }
  // 250 is above the box's range, so both the box and the stored value end at 100.
  Write("PenOpacity", 250);
  TfrmMain& w = Open();
  EXPECT_EQ(w.updOpacity->Value(), 100);
  EXPECT_EQ(Read("PenOpacity").toInt(), 100);
}

// The cases share one window, so each click also switches away from the tool of the case before.
TEST_F(ToolsTest, EachToolGetsItsObjectAndArguments) {
  TfrmMain& w = Open();
  struct Case {
    QToolButton* TfrmMain::*button;
    int tool;
    const std::type_info& type;
    int items;
  } cases[] = {
      {&TfrmMain::btnBrush, 101, typeid(TZmBrush), 4},
      {&TfrmMain::btnCurve, 103, typeid(TZmCurve), 4},
      {&TfrmMain::btnRectFilled, 104, typeid(TZmRectangle), 0},
      {&TfrmMain::btnRndRect, 107, typeid(TZmRoundRect), 4},
      {&TfrmMain::btnEllipseFilled, 108, typeid(TZmEllipse), 0},
      {&TfrmMain::btnFill, 111, typeid(TZmFill), 0},
      {&TfrmMain::btnDropper, 112, typeid(TZmDropper), 0},
      {&TfrmMain::btnSpray, 113, typeid(TZmSpray), 3},
      {&TfrmMain::btnMoveScale, 115, typeid(TZmMoveScale), 0},
      {&TfrmMain::btnSelectBas, 116, typeid(TZmSelectBas), 0},
      {&TfrmMain::btnSelectAdv, 117, typeid(TZmSelectAdv), 0},
      {&TfrmMain::btnPencil, 100, typeid(TZmPencil), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    (w.*c.button)->click();
    EXPECT_EQ(w.FTool, c.tool);
    ASSERT_TRUE(w.FPaintTool);
    EXPECT_EQ(typeid(*w.FPaintTool), c.type);
    EXPECT_EQ(w.FPaintTool->Zoom, w.FZoom);
    // 48 is the side of the image the window opens with, as the pixel loops below show.
    EXPECT_EQ(w.FPaintTool->Width, 48);
    EXPECT_EQ(w.lbxToolOption->count(), c.items);
    EXPECT_TRUE((w.*c.button)->isChecked());
    // The filled rectangle and ellipse have no options and set the pen width to 1.
    if (c.tool == 104 || c.tool == 108) {
      EXPECT_EQ(w.FPenWidth, 1);
    }
  }
  // Brush options: core width and soft rings.
  w.btnBrush->click();
  // Row 1 maps to pen width 5 with a core of 3, and BrushWidth stores the row (1), not the width.
  // Row 3 maps to 9 with a core of 5.
  w.lbxToolOption->setCurrentRow(1);
  EXPECT_EQ(w.FPenWidth, 5);
  EXPECT_EQ(w.FBrushInner, 3);
  EXPECT_EQ(w.FPaintTool->StrokeWidth, 5);
  EXPECT_EQ(Read("BrushWidth").toInt(), 1);
  w.lbxToolOption->setCurrentRow(3);
  EXPECT_EQ(w.FPenWidth, 9);
  EXPECT_EQ(w.FBrushInner, 5);
}

// The rectangle loads RectOpacity 40. The eraser leaves the box at 40 but paints at 100, and the
// dropper leaves the value untouched.
TEST_F(ToolsTest, OpacityFollowsTheToolsValues) {
  Write("RectOpacity", 40);
  TfrmMain& w = Open();
  w.btnRect->click();
  EXPECT_EQ(w.updOpacity->Value(), 40);
  EXPECT_EQ(w.FOpacity, 40);
  EXPECT_EQ(w.FPaintTool->Opacity, 40);
  w.btnEraser->click();
  EXPECT_EQ(w.updOpacity->Value(), 40);
  EXPECT_EQ(w.FPaintTool->Opacity, 100);
  w.btnDropper->click();
  EXPECT_EQ(w.updOpacity->Value(), 40);
  EXPECT_EQ(w.FOpacity, 40);
  // Clicking the current tool's button creates it anew and writes its values again.
  w.btnLine->click();
  // The second click rebuilds the line object, so the colour mark is lost and the stored width 0
  // is overwritten by the current value 3.
  Write("LineWidth", 0);
  w.FPaintTool->Color = RGB(1, 2, 3);  // a mark the new object does not carry
  w.btnLine->click();
  EXPECT_EQ(w.FPaintTool->Color, w.FForeColor);
  EXPECT_EQ(Read("LineWidth").toInt(), 3);
}

TEST_F(ToolsTest, TypingIntoTheOpacityBox) {
  TfrmMain& w = Open();
  QLineEdit* edit = w.updOpacity->findChild<QLineEdit*>();
  ASSERT_TRUE(edit);
  // Emptying the box leaves the opacity at its earlier 100.
  Type(edit, "");
  edit->selectAll();
  TypeKey(edit, Qt::Key_Delete);
  EXPECT_EQ(w.FOpacity, 100);  // an empty text changes nothing
  Type(edit, "7");
  EXPECT_EQ(w.FOpacity, 7);
  EXPECT_EQ(w.FPaintTool->Opacity, 7);
  // Digits are appended, so 7 and then 5 give 75, which is also stored as PenOpacity.
  Type(edit, "5");
  EXPECT_EQ(w.FOpacity, 75);
  EXPECT_EQ(Read("PenOpacity").toInt(), 75);
  TypeKey(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "75");
  edit->selectAll();
  // 150 is above the range and is shown as 100.
  Type(edit, "150");
  EXPECT_EQ(edit->text(), "100");
  EXPECT_EQ(w.FOpacity, 100);
  // A letter chooses its tool and does not reach the box.
  Type(edit, "a");
  EXPECT_EQ(w.FTool, 113);
  EXPECT_EQ(edit->text(), "100");
}

// Upper and lower case choose the same tool ('Y' and 'y'), and 'l' and 'd' both choose 117.
TEST_F(ToolsTest, LetterKeysChooseTools) {
  TfrmMain& w = Open();
  struct Case {
    char key;
    int tool;
  } cases[] = {{'b', 101}, {'Y', 100}, {'y', 100}, {'n', 102}, {'C', 103}, {'r', 105}, {'e', 110},
               {'k', 111}, {'i', 112}, {'a', 113}, {'v', 115}, {'m', 116}, {'l', 117}, {'d', 117}};
  for (const Case& c : cases) {
    Type(w.ListBox1, QString(QChar(c.key)));
    EXPECT_EQ(w.FTool, c.tool) << c.key;
  }
}

// In alpha mode 'b' is refused, so the last tool stays the pencil (100). 'n' records the line
// (102) and checks its button, but FTool and the object stay the brush.
TEST_F(ToolsTest, AlphaModeKeepsOnlyPencilAndLine) {
  TZmIcon doc;
  ASSERT_TRUE(doc.AddImage(8, 8, 32));
  ASSERT_TRUE(doc.SaveToFile(TempPath("a.ico").toStdString()));
  TfrmMain& w = Open({TempPath("a.ico")});
  w.btnBrush->click();
  w.tbtnModeAlphaClick();
  ASSERT_TRUE(w.FAlphaMode);
  Type(w.ListBox1, "b");
  EXPECT_EQ(w.FLastTool, 100);
  Type(w.ListBox1, "n");
  EXPECT_EQ(w.FLastTool, 102);
  EXPECT_TRUE(w.btnLine->isChecked());
  // The tool object is still the brush of before.
  EXPECT_EQ(w.FTool, 101);
  EXPECT_EQ(typeid(*w.FPaintTool), typeid(TZmBrush));
}

// Zooming in resets a curve halfway through, and reapplying the tool ends an active lasso.
TEST_F(ToolsTest, CurveAndLassoStartOverWhenRecreated) {
  TfrmMain& w = Open();
  w.btnCurve->click();
  ClickPixel(2, 2);
  EXPECT_EQ(w.FCurveStage, 1);
  w.tbtnRoomInClick();
  EXPECT_EQ(w.FCurveStage, 0);
  w.btnSelectAdv->click();
  ClickPixel(2, 2);
  EXPECT_TRUE(w.FLassoActive);
  w.ReapplyCurrentTool();
  EXPECT_FALSE(w.FLassoActive);
}

// The stroke leaves no pixel, even for the moves after the tool change. Its undo step still counts
// as position 1 and has step file 1.
TEST_F(ToolsTest, AToolChosenDuringAStrokeDropsTheStrokeWhole) {
  TfrmMain& w = Open();
  const int z = w.FZoom;
  Press(2 * z, 2 * z);
  Move(20 * z, 20 * z);
  Type(w.ListBox1, "b");
  ASSERT_EQ(w.FTool, 101);
  Move(30 * z, 20 * z);
  Release(30 * z, 20 * z);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) ASSERT_EQ(Work(x, y), TransColor) << x << "," << y;
  // The canvas shows the image as it is: the unfinished stroke is gone from it too.
  EXPECT_EQ(w.PaintBox1->Canvas().Pixels(10 * z + 2, 10 * z + 2), TransColor);
  // The step it opened is closed: undo and redo stay in step with the files.
  EXPECT_EQ(w.FUndoRGB->Pos(), 1);
  EXPECT_TRUE(QFile::exists(w.UndoFileName(1, false)));
}

// Selection and move are not recorded as the last tool, so the last tool stays the fill (111) and
// restoring brings it back.
TEST_F(ToolsTest, RestoreLastToolSkipsOneShotTools) {
  TfrmMain& w = Open();
  w.btnFill->click();
  w.btnSelectBas->click();
  w.btnMoveScale->click();
  EXPECT_EQ(w.FLastTool, 111);
  w.RestoreLastTool();
  EXPECT_EQ(w.FTool, 111);
  EXPECT_TRUE(w.btnFill->isChecked());
}

TEST_F(ToolsTest, ToolChangesWaitWhileTheSprayRuns) {
  TfrmMain& w = Open();
  w.btnSpray->click();
  TZmPaint* spray = w.FPaintTool.get();
  bool busyDuringKey = false;
  // Press returns only after the timer's Release, so the lambda runs while the spray is held down.
  // The key and the zoom it sends must wait: the same object and zoom 8.
  QTimer::singleShot(150, [&] {
    // A key and a zoom between bursts: the spray object must survive them.
    busyDuringKey = w.ToolBusy();
    Type(w.ListBox1, "b");
    w.tbtnRoomInClick();
    EXPECT_EQ(w.FPaintTool.get(), spray);
    EXPECT_EQ(w.FZoom, 8);
    Release(40, 40);
  });
  Press(40, 40);
  EXPECT_TRUE(busyDuringKey);
  // Once released, the waiting changes take effect: the brush and zoom 9.
  EXPECT_EQ(w.FTool, 101);
  EXPECT_EQ(w.FZoom, 9);
  EXPECT_EQ(typeid(*w.FPaintTool), typeid(TZmBrush));
}

}  // namespace
