// The canvas: positions and status texts, the dispatch by tool, the dropper, the hand-over of
// selections, the layout and the zoom commands.
#include <QListWidget>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <typeinfo>

#include "editor_fixture.h"
#include "paint/ov_FreehandTools.h"
#include "paint/ov_SelectTools.h"

namespace {

using CanvasTest = EditorTest;

// The cases assume a zoom of 8, and positions divide by it with truncation toward zero: 12 gives
// X1, -7 gives X0 and -9 gives Y-1.
TEST_F(CanvasTest, PositionsReadAsImagePixels) {
  TfrmMain& w = Open();
  struct Case {
    int x, y;
    const char* text;
  } cases[] = {{12 * 8, 5 * 8, "X12, Y5"},
               {12, 5, "X1, Y0"},
               {7, 7, "X0, Y0"},
               {-7, -1, "X0, Y0"},
               {-8, -9, "X-1, Y-1"}};
  for (const Case& c : cases) {
    w.PaintBox1MouseMove(0, c.x, c.y);
    EXPECT_EQ(w.StatusBar1->Text(1).toStdString(), c.text);
  }
}

// The right button neither starts drawing nor enables Save, and a left release with no press
// before it adds no undo step.
TEST_F(CanvasTest, RightButtonAndStrayReleasesChangeNothing) {
  TfrmMain& w = Open();
  w.PaintBox1MouseDown(Qt::RightButton, 0, 8, 8);
  w.PaintBox1MouseUp(Qt::RightButton, 0, 8, 8);
  EXPECT_FALSE(w.FDrawing);
  EXPECT_FALSE(w.tbtnSave->isEnabled());
  w.PaintBox1MouseUp(Qt::LeftButton, 0, 8, 8);
  EXPECT_EQ(w.FUndoRGB->DoCount(), 0);
}

// Each case chooses a tool by its button and checks the FTool number it sets; the drag runs from
// pixel (5, 5) to (30, 25), one screen pixel inside each cell.
TEST_F(CanvasTest, StrokeToolsDrawAndStoreOneStep) {
  TfrmMain& w = Open();
  struct Case {
    QToolButton* TfrmMain::*button;
    int tool;
  } cases[] = {{&TfrmMain::btnPencil, 100},  {&TfrmMain::btnBrush, 101},
               {&TfrmMain::btnLine, 102},    {&TfrmMain::btnRectFilled, 104},
               {&TfrmMain::btnRect, 105},    {&TfrmMain::btnRndRectFilled, 106},
               {&TfrmMain::btnRndRect, 107}, {&TfrmMain::btnEllipseFilled, 108},
               {&TfrmMain::btnEllipse, 109}, {&TfrmMain::btnFill, 111},
               {&TfrmMain::btnSpray, 113}};
  const int z = w.FZoom;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    // Reloading image 0 before each case means the count below sees only that case's drawing.
    w.LoadWorkImage(0);  // transparent again
    w.FForeColor = RGB(10, 200, 30);
    (w.*c.button)->click();
    ASSERT_EQ(w.FTool, c.tool);
    const int before = w.FUndoRGB->Pos();
    if (c.tool == 113) {
      // The spray's press returns only after its release, which the event loop delivers.
      QTimer::singleShot(250, [&] {
        Move(30 * z + 1, 25 * z + 1);
        Release(30 * z + 1, 25 * z + 1);
      });
      Press(5 * z + 1, 5 * z + 1);
    } else {
      Press(5 * z + 1, 5 * z + 1);
      Move(30 * z + 1, 25 * z + 1);
      Release(30 * z + 1, 25 * z + 1);
    }
    // Each stroke, spray included, adds exactly one undo step.
    EXPECT_EQ(w.FUndoRGB->Pos(), before + 1);
    EXPECT_FALSE(w.FDrawing);
    int painted = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) painted += Work(x, y) != TransColor;
    EXPECT_GT(painted, 0);
    // What was drawn is in the document too.
    TBitmap* mask = w.FIcon->AndBitmap(0);
    int opaque = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) opaque += mask->Canvas().Pixels(x, y) == clBlack;
    // Every painted pixel is black in the AND mask and no other pixel is, so the work bitmap and
    // the document agree.
    EXPECT_EQ(opaque, painted);
  }
}

TEST_F(CanvasTest, EraserMakesPixelsTransparent) {
  TfrmMain& w = Open();
  // Filling with a plain colour first shows that only the clicked pixel becomes transparent.
  w.FWorkBmp->Canvas().Brush().SetColor(RGB(1, 2, 3));
  w.FWorkBmp->Canvas().FillRect(Rect(0, 0, 48, 48));
  w.btnEraser->click();
  ClickPixel(10, 10);
  EXPECT_EQ(Work(10, 10), TransColor);
  EXPECT_EQ(Work(20, 20), RGB(1, 2, 3));
}

TEST_F(CanvasTest, DropperReadsAndPicks) {
  TfrmMain& w = Open();
  TCanvas& c = w.FWorkBmp->Canvas();
  c.SetPixels(1, 0, RGB(255, 0, 0));
  c.SetPixels(2, 0, clWhite);
  c.SetPixels(3, 0, InvertColor);
  c.SetPixels(4, 0, RGB(3, 100, 7));
  // The brush is chosen before the dropper so each pick has a drawing tool, 101, to return to.
  w.btnBrush->click();
  w.btnDropper->click();
  ASSERT_EQ(w.FTool, 112);
  const int z = w.FZoom;
  struct Read {
    int x;
    const char* text;
  } reads[] = {{0, "Transparent"}, {1, "R255 G0 B0"}, {4, "R3 G100 B7"}};
  for (const Read& r : reads) {
    Move(r.x * z + 2, 2);
    EXPECT_EQ(w.StatusBar1->Text(2).toStdString(), r.text);
  }
  // Outside the image the read-out stays and nothing is picked.
  Move(60 * z, 2);
  EXPECT_EQ(w.StatusBar1->Text(2).toStdString(), "R3 G100 B7");
  struct Pick {
    int x;
    TColor fore;
  } picks[] = {{0, RGB(229, 229, 229)},
               {2, RGB(250, 250, 250)},
               {3, RGB(213, 104, 104)},
               {4, RGB(3, 100, 7)}};
  for (const Pick& p : picks) {
    SCOPED_TRACE(p.x);
    w.btnDropper->click();
    ClickPixel(p.x, 0);
    EXPECT_EQ(w.FForeColor, p.fore);
    // The pick returns to the last drawing tool.
    EXPECT_EQ(w.FTool, 101);
  }
  // Alt picks the background, undarkened, and moves a reserved foreground off its colour.
  w.FForeColor = TransColor;
  w.btnDropper->click();
  // With Alt the background takes white unchanged, and the transparent foreground moves to the
  // same value a plain pick of transparent gives.
  ClickPixel(2, 0, Qt::AltModifier);
  EXPECT_EQ(w.FBackColor, clWhite);
  EXPECT_EQ(w.FForeColor, RGB(229, 229, 229));
  w.btnDropper->click();
  // A press inside and a release outside the image picks nothing, so the dropper stays chosen.
  Press(2 * z, 2);
  Release(-5 * z, 2);
  EXPECT_EQ(w.FTool, 112);
}

TEST_F(CanvasTest, RectangleSelectionIsHandedToMoveScale) {
  TfrmMain& w = Open();
  w.btnPencil->click();
  w.btnSelectBas->click();
  const int z = w.FZoom;
  // A drag of no size hands nothing over.
  ClickPixel(3, 3);
  EXPECT_FALSE(w.FHasSelection);
  EXPECT_EQ(w.FTool, 116);
  Press(2 * z, 2 * z);
  Move(6 * z, 5 * z);
  Release(6 * z, 5 * z);
  ASSERT_TRUE(w.FHasSelection);
  // A drag with size hands the selection to the move-scale tool 115, anchored at the pressed pixel
  // (2, 2).
  EXPECT_EQ(w.FTool, 115);
  EXPECT_TRUE(w.btnMoveScale->isChecked());
  EXPECT_TRUE(w.tbtnCopy->isEnabled());
  EXPECT_TRUE(w.tbtnCut->isEnabled());
  EXPECT_TRUE(w.tbtnClear->isEnabled());
  EXPECT_EQ(w.FSelLeft, 2);
  EXPECT_EQ(w.FSelTop, 2);
  // A click outside merges it as one step and goes back to the pencil.
  const int steps = w.FUndoRGB->Pos();
  ClickPixel(40, 40);
  EXPECT_FALSE(w.FHasSelection);
  EXPECT_EQ(w.FUndoRGB->Pos(), steps + 1);
  EXPECT_FALSE(w.tbtnCopy->isEnabled());
  EXPECT_EQ(w.FTool, 100);
}

TEST_F(CanvasTest, MoveScaleWithoutSelectionDoesNothing) {
  TfrmMain& w = Open();
  w.btnMoveScale->click();
  ClickPixel(3, 3);
  EXPECT_EQ(w.FUndoRGB->DoCount(), 0);
  EXPECT_FALSE(w.tbtnSave->isEnabled());
}

TEST_F(CanvasTest, LayoutAndZoom) {
  TfrmMain& w = Open();
  w.FIcon = std::make_unique<TZmIcon>();
  ASSERT_TRUE(w.FIcon->AddImage(32, 32, 8));
  w.ListBox1->clear();
  w.FillImageList();
  w.LoadWorkImage(0);
  w.ScrollBox1->setFixedSize(412, 353);
  // A 32-pixel image at zoom 8 is 256 wide; 5 pixels of border on each side make the panel 266,
  // centred as (412 - 266) / 2 = 73 and (353 - 266) / 2 = 43.
  w.LayoutCanvas(0);
  EXPECT_EQ(w.Panel1->geometry(), QRect(73, 43, 266, 266));
  EXPECT_EQ(w.PaintBox1->geometry(), QRect(5, 5, 256, 256));
  w.LayoutCanvas(-1);
  w.LayoutCanvas(1);
  EXPECT_EQ(w.Panel1->geometry(), QRect(73, 43, 266, 266));

  // Auto zoom gives 10 here, so the canvas is 32 x 10 = 320 pixels square.
  w.tbtnRoomAutoClick();
  EXPECT_EQ(w.FZoom, 10);
  EXPECT_EQ(w.PaintBox1->size(), QSize(320, 320));
  w.FZoom = 16;
  TZmPaint* tool = w.FPaintTool.get();
  // At 16 zoom in changes nothing, not even the paint tool, while zoom out lowers both the
  // window's and the tool's zoom.
  w.tbtnRoomInClick();
  EXPECT_EQ(w.FZoom, 16);
  EXPECT_EQ(w.FPaintTool.get(), tool);  // no new tool
  w.tbtnRoomOutClick();
  EXPECT_EQ(w.FZoom, 15);
  EXPECT_EQ(w.FPaintTool->Zoom, 15);
  w.FZoom = 1;
  w.tbtnRoomOutClick();
  EXPECT_EQ(w.FZoom, 1);
  // A small image in a tall box zooms above 16; zoom in then waits for zoom out.
  w.FIcon = std::make_unique<TZmIcon>();
  ASSERT_TRUE(w.FIcon->AddImage(16, 16, 8));
  w.LoadWorkImage(0);
  // Auto zoom may go above 16, to 20 for a 16-pixel image; zoom in leaves it there and zoom out
  // steps down by one.
  w.tbtnRoomAutoClick();
  EXPECT_EQ(w.FZoom, 20);
  w.tbtnRoomInClick();
  EXPECT_EQ(w.FZoom, 20);
  w.tbtnRoomOutClick();
  EXPECT_EQ(w.FZoom, 19);
  // Never below 1.
  w.ScrollBox1->setFixedSize(412, 40);
  w.FIcon = std::make_unique<TZmIcon>();
  ASSERT_TRUE(w.FIcon->AddImage(48, 48, 8));
  w.LoadWorkImage(0);
  w.tbtnRoomAutoClick();
  EXPECT_EQ(w.FZoom, 1);
  // A canvas larger than the box starts at its corner.
  w.FZoom = 16;
  w.LayoutCanvas(0);
  EXPECT_EQ(w.Panel1->pos(), QPoint(0, 0));
}

TEST_F(CanvasTest, ZoomKeysAreTheKeypads) {
  TfrmMain& w = Open();
  EXPECT_EQ(w.mnuViewRoomIn->shortcut(), QKeySequence(Qt::KeypadModifier | Qt::Key_Plus));
  EXPECT_EQ(w.mnuViewRoomOut->shortcut(), QKeySequence(Qt::KeypadModifier | Qt::Key_Minus));
  EXPECT_EQ(w.mnuViewRoomAuto->shortcut(), QKeySequence(Qt::KeypadModifier | Qt::Key_Asterisk));
  // The keypad plus steps the starting zoom 8 up by one.
  w.mnuViewRoomIn->trigger();
  EXPECT_EQ(w.FZoom, 9);
}

}  // namespace
