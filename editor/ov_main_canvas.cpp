// The working image and its alpha plane, the canvas and zoom.
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>

#include "editor/ov_main.h"
#include "icon/ov_WorkImage.h"
#include "paint/ov_BmpEffects.h"
#include "paint/ov_FreehandTools.h"
#include "paint/ov_SelectTools.h"
#include "paint/ov_ShapeTools.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/SpinEdit.h"
#include "platform/ui/UiMessages.h"

namespace {

// The image's stored bit depth as an int; the callers compare it with 32 to decide whether the
// image carries an alpha plane.
int BitCountOf(const TZmIcon& icon, int index) { return int(icon.IR()->Images[index].BitCount); }

// Paints the whole bitmap, from (0,0) to its width and height, with one brush colour.
void Fill(TBitmap& b, TColor c) {
  b.Canvas().Brush().SetColor(c);
  b.Canvas().FillRect(Rect(0, 0, b.Width(), b.Height()));
}

}  // namespace

// Each zoom and mode command gets one handler for its button and its menu item, and the paint
// box's three mouse signals go through MouseShift, so the handlers below get a TShiftState and
// never raw Qt modifiers.
void TfrmMain::CreateCanvasControls() {
  ConnectCommand(&TfrmMain::tbtnRoomInClick, tbtnRoomIn, {mnuViewRoomIn});
  ConnectCommand(&TfrmMain::tbtnRoomAutoClick, tbtnRoomAuto, {mnuViewRoomAuto});
  ConnectCommand(&TfrmMain::tbtnRoomOutClick, tbtnRoomOut, {mnuViewRoomOut});
  ConnectCommand(&TfrmMain::tbtnModeRGBClick, tbtnModeRGB, {mnuImageRGB});
  ConnectCommand(&TfrmMain::tbtnModeAlphaClick, tbtnModeAlpha, {mnuImageAlpha});
  connect(PaintBox1, &ui::TPaintBox::OnMouseDown, this,
          [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
            PaintBox1MouseDown(b, MouseShift(m), x, y);
          });
  connect(
      PaintBox1, &ui::TPaintBox::OnMouseMove, this,
      [this](Qt::KeyboardModifiers m, int x, int y) { PaintBox1MouseMove(MouseShift(m), x, y); });
  connect(PaintBox1, &ui::TPaintBox::OnMouseUp, this,
          [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
            PaintBox1MouseUp(b, MouseShift(m), x, y);
          });
  connect(PaintBox1, &ui::TPaintBox::OnPaint, this, &TfrmMain::PaintBox1Paint);
}

// ---- working image ------------------------------------------------------------------------

void TfrmMain::LoadWorkImage(int Index) {
  // The unsigned cast makes a negative index such as -1 fail the same test as one past the end.
  if (!FIcon || unsigned(Index) >= unsigned(FIcon->ImageCount())) return;
  LoadWorkPixels(*FIcon, Index, *FWorkBmp, TransColor);
  // A 32-bit image gets a plane sized to the working bitmap and reset to kPlaneRed, which the
  // read-out shows as Transparent; alpha mode fills it properly with BuildAlphaPlane.
  if (BitCountOf(*FIcon, Index) == 32) {
    FAlphaBmp->SetSize(FWorkBmp->Width(), FWorkBmp->Height());
    Fill(*FAlphaBmp, kPlaneRed);
  }
  // After the palette is replaced, every load ends in RGB mode, so alpha mode never carries over
  // to another image.
  FPalette = FIcon->ImagePalette(Index);
  TakeDefaultColors();
  tbtnModeRGBClick();
}

void TfrmMain::StoreWorkImage() {
  // The write-back goes to the selected entry, not to the image last loaded.
  const int i = CurrentImage();
  if (!FIcon || i < 0 || i >= FIcon->ImageCount()) return;
  const TBitmap* colour = FIcon->XorBitmap(i);
  const int w = colour->Width(), h = colour->Height();
  const bool alpha32 = BitCountOf(*FIcon, i) == 32;
  // A working bitmap whose size differs from the stored image is never written back.
  if (w != FWorkBmp->Width() || h != FWorkBmp->Height()) return;

  if (FAlphaMode) {
    // The plane is written only when the image is 32-bit and the plane matches its size.
    if (!alpha32 || FAlphaBmp->Width() != w || FAlphaBmp->Height() != h) return;
    // Alpha mode reads the plane's blue byte, the colour write-back its red one: both hold the
    // grey.
    StoreAlphaPlane(*FIcon, i, *FAlphaBmp, 0);
    PaintBox2->Repaint();
    return;
  }

  // The plane is rebuilt from the stored alpha before the colour write-back clears it.
  if (alpha32) BuildAlphaPlane(*FIcon, i, *FWorkBmp, TransColor, *FAlphaBmp);
  // The colour write-back runs between the two plane steps, so the grey saved at 647 comes back at
  // 649.
  StoreWorkPixels(*FIcon, i, *FWorkBmp, TransColor, InvertColor);
  if (alpha32) StoreAlphaPlane(*FIcon, i, *FAlphaBmp, 2);
  // A colour write repaints both previews; the alpha branch above repaints only PaintBox2.
  PaintBox2->Repaint();
  PaintBox3->Repaint();
}

// All four check states are set here, so the button and the menu item agree whichever of them was
// clicked.
void TfrmMain::tbtnModeRGBClick() {
  FAlphaMode = false;
  tbtnModeRGB->setChecked(true);
  mnuImageRGB->setChecked(true);
  tbtnModeAlpha->setChecked(false);
  mnuImageAlpha->setChecked(false);
  EnableColorTools(true);
  PaintBox1->Repaint();
}

void TfrmMain::tbtnModeAlphaClick() {
  const int i = CurrentImage();
  // The guard covers no document, no selected image, and images that are not 32-bit.
  if (!FIcon || i < 0 || i >= FIcon->ImageCount() || BitCountOf(*FIcon, i) != 32) {
    // A click has toggled the buttons: they keep the mode's state.
    tbtnModeRGB->setChecked(!FAlphaMode);
    mnuImageRGB->setChecked(!FAlphaMode);
    tbtnModeAlpha->setChecked(FAlphaMode);
    mnuImageAlpha->setChecked(FAlphaMode);
    return;
  }
  // PaintBox1Paint draws no floating selection in alpha mode, so it is dropped before the switch.
  if (FHasSelection) DropSelection();
  FAlphaMode = true;
  tbtnModeRGB->setChecked(false);
  mnuImageRGB->setChecked(false);
  tbtnModeAlpha->setChecked(true);
  mnuImageAlpha->setChecked(true);
  BuildAlphaPlane(*FIcon, i, *FWorkBmp, TransColor, *FAlphaBmp);
  EnableColorTools(false);
  // The pencil is left enabled by EnableColorTools; ClickButton selects it whatever its state, so
  // the alpha strokes start out freehand.
  ClickButton(btnPencil);
  PaintBox1->Repaint();
}

// The pencil and the line are the two of the 18 tools left out of this list; they are the two
// strokes the alpha handlers can draw.
void TfrmMain::EnableColorTools(bool Enable) {
  for (QToolButton* b : {btnSelectBas, btnDropper, btnBrush, btnEraser, btnSpray, btnSelectAdv,
                         btnFill, btnMoveScale, btnText, btnCurve, btnRect, btnRectFilled,
                         btnRndRect, btnRndRectFilled, btnEllipse, btnEllipseFilled})
    b->setEnabled(Enable);
}

// ---- alpha strokes ------------------------------------------------------------------------

void TfrmMain::AlphaMouseDown(int X, int Y) {
  if (!FAlphaMode) return;
  BeginUndoStep();
  FAlphaDrawing = true;
  FAlphaX0 = FAlphaX1 = X;
  FAlphaY0 = FAlphaY1 = Y;
  // The opacity percentage becomes a grey by integer arithmetic, e.g. 50 gives 50*255/100 = 127,
  // 100 gives 255 and 0 gives 0.
  const int g = FOpacity * 255 / 100;
  TPen& pen = FAlphaBmp->Canvas().Pen();
  pen.SetColor(RGB(g, g, g));
  pen.SetWidth(1);
  pen.SetMode(pmCopy);
  // The scratch bitmap is the zoomed plane, e.g. 32 x 32 at zoom 8 gives 256 x 256.
  FAlphaScratch->SetSize(FAlphaBmp->Width() * FZoom, FAlphaBmp->Height() * FZoom);
}

namespace {

void Line(TCanvas& c, int x0, int y0, int x1, int y1) {
  c.MoveTo(x0, y0);
  c.LineTo(x1, y1);
}

}  // namespace

void TfrmMain::AlphaMouseMove(int X, int Y) {
  TCanvas& plane = FAlphaBmp->Canvas();
  if (FAlphaDrawing) {
    // The pencil draws each segment at once and moves the start along; the line keeps its start
    // and shows a rubber band.
    if (FLastTool == kToolPencil) {
      Line(plane, FAlphaX0, FAlphaY0, X, Y);
      FAlphaX0 = X;
      FAlphaY0 = Y;
    } else {
      // XOR drawing of the previous segment erases it, and the new segment is then drawn in XOR as
      // well, so the plane's own pixels come back once the band moves on.
      plane.Pen().SetMode(pmXor);
      Line(plane, FAlphaX0, FAlphaY0, FAlphaX1, FAlphaY1);
      FAlphaX1 = X;
      FAlphaY1 = Y;
      Line(plane, FAlphaX0, FAlphaY0, X, Y);
      plane.Pen().SetMode(pmCopy);
    }
    ShowAlphaScratch();
    return;
  }
  // The read-out takes the plane's own pixel: the stored grey, whatever the display shows.
  const TColor c = plane.Pixels(X, Y);
  if (c == CLR_INVALID) return;
  // The percentage comes from the red byte, e.g. grey 127 reads 127*100/255 = 49.
  StatusBar1->SetText(2, c == kPlaneRed ? QStringLiteral("Transparent")
                                        : "Opacity" + QString::number(GetRValue(c) * 100 / 255));
}

void TfrmMain::AlphaMouseUp(int X, int Y) {
  if (!FAlphaDrawing) return;
  FAlphaDrawing = false;
  TCanvas& plane = FAlphaBmp->Canvas();
  if (FLastTool != kToolPencil) {
    // The rubber band goes before the final line, so a release away from the last move
    // leaves no trace of it.
    plane.Pen().SetMode(pmXor);
    Line(plane, FAlphaX0, FAlphaY0, FAlphaX1, FAlphaY1);
    plane.Pen().SetMode(pmCopy);
  }
  // A release at the start point with no segment to draw sets that one pixel itself.
  if (X == FAlphaX0 && Y == FAlphaY0)
    plane.SetPixels(X, Y, plane.Pen().Color());
  else
    Line(plane, FAlphaX0, FAlphaY0, X, Y);
  ShowAlphaScratch();
  // The plane is written into the icon before the undo step closes.
  StoreWorkImage();
  EndUndoStep();
}

// The plane is stretched and gridded off-screen, then copied to the canvas in one Draw; the
// scratch must already have the zoomed size set in AlphaMouseDown.
void TfrmMain::ShowAlphaScratch() {
  const int w = FAlphaBmp->Width(), h = FAlphaBmp->Height();
  TCanvas& scratch = FAlphaScratch->Canvas();
  scratch.StretchDraw(Rect(0, 0, w * FZoom, h * FZoom), *FAlphaBmp);
  DrawGrid(scratch, w, h, FZoom);
  PaintBox1->Canvas().Draw(0, 0, *FAlphaScratch);
  PaintBox1->Changed();
}

// ---- canvas -------------------------------------------------------------------------------

TRect TfrmMain::SelectionViewRect() const {
  // Image coordinates scaled by the zoom, e.g. left 3 and width 10 at zoom 8 give 24 to 104.
  const int l = FSelLeft * FZoom, t = FSelTop * FZoom;
  return Rect(l, t, l + FSelBmp->Width() * FZoom, t + FSelBmp->Height() * FZoom);
}

void TfrmMain::ShowToolDrawing() {
  // Only what the last mouse call of the tool changed is shown again.
  if (FPaintTool) {
    const TRect r = FPaintTool->ChangedView();
    if (r.Width() > 0 && r.Height() > 0) PaintBox1->Changed(r);
  }
}

void TfrmMain::PaintBox1MouseDown(Qt::MouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button != Qt::LeftButton) return;
  // View pixels become image pixels by integer division, e.g. X 37 at zoom 8 is pixel 4.
  const int x = X / FZoom, y = Y / FZoom;
  if (FAlphaMode) {
    AlphaMouseDown(x, y);
    return;
  }
  // FDrawing is set before the tool check, so the release still clears it.
  FDrawing = true;
  TZmPaint* tool = FPaintTool.get();
  if (!tool) return;
  switch (ToolStroke(FTool)) {
    case TToolStroke::Drag:
    case TToolStroke::Click:
      BeginUndoStep();
      tool->OnMouseDown(Shift, x, y);
      break;
    case TToolStroke::Curve:
      // The stage is passed before it advances; it cycles 0, 1, 2 over the three clicks, and only
      // stage 0 opens an undo step.
      tool->SetValue(FForeColor, 0, 0, FPenWidth, FCurveStage, 0);
      if (FCurveStage == 0) BeginUndoStep();
      if (++FCurveStage > 2) FCurveStage = 0;
      tool->OnMouseDown(Shift, x, y);
      break;
    case TToolStroke::Move: {
      if (!FHasSelection) return;
      auto* move = dynamic_cast<TZmMoveScale*>(tool);
      if (!move) return;
      const TRect sel = SelectionViewRect();
      const int code = HitTestSelection(sel, X, Y);
      // A press outside the selection disables the clipboard buttons, tells the tool kHitOutside,
      // drops the selection and returns to the previous tool.
      if (code == kHitOutside) {
        tbtnCopy->setEnabled(false);
        tbtnCut->setEnabled(false);
        tbtnClear->setEnabled(false);
        FDrawing = false;
        move->SetValue(FForeColor, FSelLeft, FSelTop, FSelBmp.get(), kHitOutside, 0);
        DropSelection();
        RestoreLastTool();
        return;
      }
      // The hit code tells the tool whether the inside or which handle was taken.
      move->SetValue(FForeColor, FSelLeft, FSelTop, FSelBmp.get(), code, 0);
      move->OnMouseDown(Shift, x, y);
      break;
    }
    case TToolStroke::Select:
      tool->OnMouseDown(Shift, x, y);
      break;
    case TToolStroke::Lasso:
      // The first press of a new path restarts the lasso on FNewSelBmp; later presses extend the
      // same path until the tool reports Finished.
      if (!FLassoActive) {
        FLassoActive = true;
        tool->Finished = false;
        if (auto* lasso = dynamic_cast<TZmSelectAdv*>(tool))
          lasso->SetValue(0, 0, 0, FNewSelBmp.get(), kLassoRestart, 0);
      }
      tool->OnMouseDown(Shift, x, y);
      break;
    default:
      return;
  }
  ShowToolDrawing();
  // The spray's press returns only when it stops; what waited for it runs now.
  RunPending();
}

void TfrmMain::PaintBox1MouseMove(TShiftState Shift, int X, int Y) {
  const int x = X / FZoom, y = Y / FZoom;
  // The status bar shows image coordinates, not view pixels.
  StatusBar1->SetText(1, QStringLiteral("X%1, Y%2").arg(x).arg(y));
  if (FAlphaMode) {
    AlphaMouseMove(x, y);
    return;
  }
  TZmPaint* tool = FPaintTool.get();
  if (!tool) return;
  switch (ToolStroke(FTool)) {
    case TToolStroke::Drag:
    case TToolStroke::Curve:
    case TToolStroke::Select:
      if (!FDrawing) return;
      tool->OnMouseMove(Shift, x, y);
      break;
    case TToolStroke::Pick: {
      // Outside the image there is no pixel: the read-out stays as it was.
      const TColor c = FWorkBmp->Canvas().Pixels(x, y);
      if (c == CLR_INVALID) return;
      StatusBar1->SetText(2, c == TransColor ? QStringLiteral("Transparent")
                                             : QStringLiteral("R%1 G%2 B%3")
                                                   .arg(GetRValue(c))
                                                   .arg(GetGValue(c))
                                                   .arg(GetBValue(c)));
      return;
    }
    case TToolStroke::Move: {
      if (!FHasSelection) return;
      // The cursor follows the hit code even with no button held; clamping keeps any code inside
      // the table's range.
      static const int kCursors[] = {crSizeAll,  crSizeNS,   crSizeWE,   crSizeWE,   crSizeNS,
                                     crSizeNWSE, crSizeNESW, crSizeNESW, crSizeNWSE, crDefault};
      const int code = HitTestSelection(SelectionViewRect(), X, Y);
      SetCanvasCursor(kCursors[std::clamp(code, int(kHitInside), int(kHitOutside))]);
      if (!FDrawing) return;
      tool->OnMouseMove(Shift, x, y);
      break;
    }
    case TToolStroke::Lasso:
      // The lasso follows the mouse whenever its path is open, pressed or not.
      if (!FLassoActive) return;
      tool->OnMouseMove(Shift, x, y);
      break;
    default:
      return;
  }
  ShowToolDrawing();
}

void TfrmMain::HandOverSelection(TZmPaint& Tool, bool Lasso) {
  // The lasso is closed before the empty check, so the next press always starts a new path.
  if (Lasso) FLassoActive = false;
  // A selection without pixels (a lasso on one line) leaves the one floating before.
  if (FNewSelBmp->Empty()) {
    PaintBox1->Repaint();
    return;
  }
  // The new pixels become the floating selection, which starts at the tool's result position.
  FSelBmp->Assign(*FNewSelBmp);
  tbtnCopy->setEnabled(true);
  tbtnCut->setEnabled(true);
  tbtnClear->setEnabled(true);
  StartSelection(Tool.ResultLeft, Tool.ResultTop);
}

void TfrmMain::PaintBox1MouseUp(Qt::MouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button != Qt::LeftButton) return;
  const int x = X / FZoom, y = Y / FZoom;
  if (FAlphaMode) {
    AlphaMouseUp(x, y);
    return;
  }
  // A release with no press on the canvas does nothing.
  if (!FDrawing) return;
  FDrawing = false;
  TZmPaint* tool = FPaintTool.get();
  switch (ToolStroke(FTool)) {
    case TToolStroke::Drag:
    case TToolStroke::Curve:
    case TToolStroke::Click:
      // Drag, curve and click strokes close an undo step on every release.
      if (!tool) break;
      tool->OnMouseUp(Shift, x, y);
      ShowToolDrawing();
      EndUndoStep();
      break;
    // Only a pick inside the image ends the dropper; outside, the dropper stays chosen.
    case TToolStroke::Pick: {
      const TColor c = FWorkBmp->Canvas().Pixels(x, y);
      // Outside the image nothing is picked.
      if (c != CLR_INVALID) {
        PickColor(c, Shift);
        RestoreLastTool();
      }
      break;
    }
    case TToolStroke::Move:
      if (!FHasSelection || !tool) return;
      tool->OnMouseUp(Shift, x, y);
      // The selection's position follows the tool's result, so SelectionViewRect and the next hit
      // test use it.
      FSelLeft = tool->ResultLeft;
      FSelTop = tool->ResultTop;
      ShowToolDrawing();
      break;
    case TToolStroke::Select:
      if (!tool) break;
      tool->OnMouseUp(Shift, x, y);
      ShowToolDrawing();
      // A result of -1 starts no selection and leaves the current one as it was.
      if (tool->ResultLeft != -1 && tool->ResultTop != -1) HandOverSelection(*tool, false);
      break;
    case TToolStroke::Lasso:
      if (!FLassoActive || !tool) return;
      tool->OnMouseUp(Shift, x, y);
      ShowToolDrawing();
      // A finished lasso returns without the write-back below; an open one falls through to it.
      if (tool->Finished) {
        HandOverSelection(*tool, true);
        return;
      }
      break;
    default:
      break;
  }
  // Strokes that reach here write the working bitmap back into the icon.
  StoreWorkImage();
}

void TfrmMain::PaintBox1Paint() {
  TCanvas& canvas = PaintBox1->Canvas();
  const TRect all = Rect(0, 0, PaintBox1->width(), PaintBox1->height());
  if (FAlphaMode) {
    if (FAlphaBmp->Empty()) return;
    // LayoutCanvas sizes the box to the image times the zoom, so each pixel fills a zoom x zoom
    // square.
    canvas.StretchDraw(all, *FAlphaBmp);
    DrawGrid(canvas, FAlphaBmp->Width(), FAlphaBmp->Height(), FZoom);
    return;
  }
  if (!FWorkBmp || FWorkBmp->Empty()) return;
  canvas.StretchDraw(all, *FWorkBmp);
  // The selection is drawn over the image with its frame, and the grid goes over both.
  if (FHasSelection && !FSelBmp->Empty()) {
    const TRect sel = SelectionViewRect();
    canvas.StretchDraw(sel, *FSelBmp);
    DrawSelFrame(canvas, sel);
  }
  DrawGrid(canvas, FWorkBmp->Width(), FWorkBmp->Height(), FZoom);
}

void TfrmMain::LayoutCanvas(int Index) {
  if (!FIcon || unsigned(Index) >= unsigned(FIcon->ImageCount())) return;
  const TBitmap* image = FIcon->XorBitmap(Index);
  // A 5-pixel margin on each side of PaintBox1 gives the +10, e.g. 32 pixels at zoom 8 give 266.
  const int pw = image->Width() * FZoom + 10, ph = image->Height() * FZoom + 10;
  // A canvas larger than the box starts at its edge and scrolls.
  const int left = std::max(0, (ScrollBox1->width() - pw) / 2);
  const int top = std::max(0, (ScrollBox1->height() - ph) / 2);
  Panel1->setGeometry(left, top, pw, ph);
  // The content is at least as large as the viewport, so a centred canvas does not scroll.
  ScrollContent->resize(QSize(left + pw, top + ph).expandedTo(ScrollBox1->viewport()->size()));
  PaintBox1->setGeometry(5, 5, pw - 10, ph - 10);
  PaintBox1->Repaint();
}

void TfrmMain::AfterZoom() {
  int index = CurrentImage();
  // With no selected entry, image 0 is laid out when the list is not empty.
  if (index < 0) {
    if (ListBox1->count() == 0) return;
    index = 0;
  }
  LayoutCanvas(index);
  ReapplyCurrentTool();
}

void TfrmMain::tbtnRoomInClick() {
  // While a tool is busy the whole handler is run again later, so its checks are repeated then.
  if (ToolBusy()) return RunWhenIdle([this] { tbtnRoomInClick(); });
  // Zoom stays within 1 to 16.
  if (FZoom >= 16) return;
  ++FZoom;
  AfterZoom();
}

void TfrmMain::tbtnRoomOutClick() {
  if (ToolBusy()) return RunWhenIdle([this] { tbtnRoomOutClick(); });
  if (FZoom <= 1) return;
  --FZoom;
  AfterZoom();
}

void TfrmMain::tbtnRoomAutoClick() {
  if (ToolBusy()) return RunWhenIdle([this] { tbtnRoomAutoClick(); });
  if (!FIcon || FIcon->ImageCount() < 1 || FWorkBmp->Height() < 1) return;
  // The zoom fits the image height, e.g. a 400-high box and a 48-high image give 380/48 = 7; an
  // image taller than the box gives 1.
  FZoom = std::max(1, (ScrollBox1->height() - 20) / FWorkBmp->Height());
  AfterZoom();
}
