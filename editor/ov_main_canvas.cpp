// The working image and its alpha plane, undo and redo, the canvas and zoom, the tools.
#include <QFile>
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

int BitCountOf(const TZmIcon& icon, int index) { return int(icon.IR()->Images[index].BitCount); }

void Fill(TBitmap& b, TColor c) {
  b.Canvas().Brush().SetColor(c);
  b.Canvas().FillRect(Rect(0, 0, b.Width(), b.Height()));
}

}  // namespace

// ---- working image ------------------------------------------------------------------------

void TfrmMain::LoadWorkImage(int Index) {
  if (!FIcon || unsigned(Index) >= unsigned(FIcon->ImageCount())) return;
  LoadWorkPixels(*FIcon, Index, *FWorkBmp, TransColor);
  if (BitCountOf(*FIcon, Index) == 32) {
    FAlphaBmp->SetSize(FWorkBmp->Width(), FWorkBmp->Height());
    Fill(*FAlphaBmp, kPlaneRed);
  }
  FPalette = FIcon->ImagePalette(Index);
  if (FPalette && FPalette->Count >= 1) {
    auto colourOf = [](const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); };
    FForeColor = colourOf(FPalette->Entries[0]);
    // A table of one entry leaves the background as it was.
    if (FPalette->Count >= 2) FBackColor = colourOf(FPalette->Entries[1]);
    panFrgrd->SetColor(FForeColor);
    panBkgrd->SetColor(FBackColor);
    PaintBox4->Repaint();
  }
  tbtnModeRGBClick();
}

void TfrmMain::StoreWorkImage() {
  const int i = CurrentImage();
  if (!FIcon || i < 0 || i >= FIcon->ImageCount()) return;
  const TBitmap* colour = FIcon->XorBitmap(i);
  const int w = colour->Width(), h = colour->Height();
  const bool alpha32 = BitCountOf(*FIcon, i) == 32;
  if (w != FWorkBmp->Width() || h != FWorkBmp->Height()) return;

  if (FAlphaMode) {
    if (!alpha32 || FAlphaBmp->Width() != w || FAlphaBmp->Height() != h) return;
    // Alpha mode reads the plane's blue byte, the colour write-back its red one: both hold the
    // grey.
    StoreAlphaPlane(*FIcon, i, *FAlphaBmp, 0);
    PaintBox2->Repaint();
    return;
  }

  // The plane is rebuilt from the stored alpha before the colour write-back clears it.
  if (alpha32) BuildAlphaPlane(*FIcon, i, *FWorkBmp, TransColor, *FAlphaBmp);
  StoreWorkPixels(*FIcon, i, *FWorkBmp, TransColor, InvertColor);
  if (alpha32) StoreAlphaPlane(*FIcon, i, *FAlphaBmp, 2);
  PaintBox2->Repaint();
  PaintBox3->Repaint();
}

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
  if (!FIcon || i < 0 || i >= FIcon->ImageCount() || BitCountOf(*FIcon, i) != 32) {
    // A click has toggled the buttons: they keep the mode's state.
    tbtnModeRGB->setChecked(!FAlphaMode);
    mnuImageRGB->setChecked(!FAlphaMode);
    tbtnModeAlpha->setChecked(FAlphaMode);
    mnuImageAlpha->setChecked(FAlphaMode);
    return;
  }
  if (FHasSelection) DropSelection();
  FAlphaMode = true;
  tbtnModeRGB->setChecked(false);
  mnuImageRGB->setChecked(false);
  tbtnModeAlpha->setChecked(true);
  mnuImageAlpha->setChecked(true);
  BuildAlphaPlane(*FIcon, i, *FWorkBmp, TransColor, *FAlphaBmp);
  EnableColorTools(false);
  ClickButton(btnPencil);
  PaintBox1->Repaint();
}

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
  const int g = FOpacity * 255 / 100;
  TPen& pen = FAlphaBmp->Canvas().Pen();
  pen.SetColor(RGB(g, g, g));
  pen.SetWidth(1);
  pen.SetMode(pmCopy);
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
    if (FLastTool == kToolPencil) {
      Line(plane, FAlphaX0, FAlphaY0, X, Y);
      FAlphaX0 = X;
      FAlphaY0 = Y;
    } else {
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
  if (X == FAlphaX0 && Y == FAlphaY0)
    plane.SetPixels(X, Y, plane.Pen().Color());
  else
    Line(plane, FAlphaX0, FAlphaY0, X, Y);
  ShowAlphaScratch();
  StoreWorkImage();
  EndUndoStep();
}

void TfrmMain::ShowAlphaScratch() {
  const int w = FAlphaBmp->Width(), h = FAlphaBmp->Height();
  TCanvas& scratch = FAlphaScratch->Canvas();
  scratch.StretchDraw(Rect(0, 0, w * FZoom, h * FZoom), *FAlphaBmp);
  DrawGrid(scratch, w, h, FZoom);
  PaintBox1->Canvas().Draw(0, 0, *FAlphaScratch);
  PaintBox1->Changed();
}

// ---- undo and redo ------------------------------------------------------------------------

QString TfrmMain::UndoFileName(int Step, bool Alpha) const {
  return FTempDir + QString::number(quint64(winId())) + "Z_Z" + QString::number(Step) +
         (Alpha ? ".alp" : ".rgb");
}

namespace {

bool SaveStep(TBitmap& b, const QString& name, QWidget* owner) {
  if (b.SaveToFile(QFile::encodeName(name).toStdString())) return true;
  ui::ShowMessage(owner, QStringLiteral("Cannot create file \"%1\".").arg(name));
  return false;
}

}  // namespace

void TfrmMain::BeginUndoStep() {
  ZUnredoClass& history = FAlphaMode ? *FUndoAlpha : *FUndoRGB;
  TBitmap& b = FAlphaMode ? *FAlphaBmp : *FWorkBmp;
  tbtnRedo->setEnabled(false);
  if (history.Pos() == 0 && !SaveStep(b, UndoFileName(0, FAlphaMode), this)) return;
  history.DoIt();
}

void TfrmMain::EndUndoStep() {
  ZUnredoClass& history = FAlphaMode ? *FUndoAlpha : *FUndoRGB;
  TBitmap& b = FAlphaMode ? *FAlphaBmp : *FWorkBmp;
  if (!SaveStep(b, UndoFileName(history.Pos(), FAlphaMode), this)) return;
  tbtnSave->setEnabled(true);
  tbtnUndo->setEnabled(true);
}

namespace {

bool LoadStep(TBitmap& b, const QString& name, QWidget* owner) {
  std::string error;
  TBitmap loaded;
  if (!loaded.LoadFromFile(QFile::encodeName(name).toStdString(), &error)) {
    ui::ShowMessage(owner, QString::fromStdString(error));
    return false;
  }
  b.Assign(loaded);
  b.SetPixelFormat(pf24bit);
  return true;
}

}  // namespace

void TfrmMain::UndoStep() {
  ZUnredoClass& history = FAlphaMode ? *FUndoAlpha : *FUndoRGB;
  if (!history.CanUndo()) return;
  history.UndoIt();
  tbtnRedo->setEnabled(true);
  if (!LoadStep(FAlphaMode ? *FAlphaBmp : *FWorkBmp, UndoFileName(history.Pos(), FAlphaMode), this))
    return;
  StoreWorkImage();
  PaintBox1->Repaint();
  if (!history.CanUndo()) tbtnUndo->setEnabled(false);
}

void TfrmMain::RedoStep() {
  ZUnredoClass& history = FAlphaMode ? *FUndoAlpha : *FUndoRGB;
  if (!history.CanRedo()) return;
  history.RedoIt();
  tbtnUndo->setEnabled(true);
  if (!LoadStep(FAlphaMode ? *FAlphaBmp : *FWorkBmp, UndoFileName(history.Pos(), FAlphaMode), this))
    return;
  StoreWorkImage();
  PaintBox1->Repaint();
  if (!history.CanRedo()) tbtnRedo->setEnabled(false);
}

void TfrmMain::DeleteUndoFiles() {
  for (bool alpha : {false, true}) {
    const ZUnredoClass& history = alpha ? *FUndoAlpha : *FUndoRGB;
    if (history.DoCount() <= 0) continue;
    for (int n = 0; n <= history.DoCount(); ++n) {
      const QString name = UndoFileName(n, alpha);
      if (QFile::exists(name)) QFile::remove(name);
    }
  }
}

void TfrmMain::tbtnUndoClick() { UndoStep(); }

void TfrmMain::tbtnRedoClick() { RedoStep(); }

// ---- canvas -------------------------------------------------------------------------------

TRect TfrmMain::SelectionViewRect() const {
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
  const int x = X / FZoom, y = Y / FZoom;
  if (FAlphaMode) {
    AlphaMouseDown(x, y);
    return;
  }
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
      move->SetValue(FForeColor, FSelLeft, FSelTop, FSelBmp.get(), code, 0);
      move->OnMouseDown(Shift, x, y);
      break;
    }
    case TToolStroke::Select:
      tool->OnMouseDown(Shift, x, y);
      break;
    case TToolStroke::Lasso:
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
      static const int kCursors[] = {crSizeAll,  crSizeNS,   crSizeWE,   crSizeWE,   crSizeNS,
                                     crSizeNWSE, crSizeNESW, crSizeNESW, crSizeNWSE, crDefault};
      const int code = HitTestSelection(SelectionViewRect(), X, Y);
      SetCanvasCursor(kCursors[std::clamp(code, int(kHitInside), int(kHitOutside))]);
      if (!FDrawing) return;
      tool->OnMouseMove(Shift, x, y);
      break;
    }
    case TToolStroke::Lasso:
      if (!FLassoActive) return;
      tool->OnMouseMove(Shift, x, y);
      break;
    default:
      return;
  }
  ShowToolDrawing();
}

void TfrmMain::HandOverSelection(TZmPaint& Tool, bool Lasso) {
  if (Lasso) FLassoActive = false;
  // A selection without pixels (a lasso on one line) leaves the one floating before.
  if (FNewSelBmp->Empty()) {
    PaintBox1->Repaint();
    return;
  }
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
  if (!FDrawing) return;
  FDrawing = false;
  TZmPaint* tool = FPaintTool.get();
  switch (ToolStroke(FTool)) {
    case TToolStroke::Drag:
    case TToolStroke::Curve:
    case TToolStroke::Click:
      if (!tool) break;
      tool->OnMouseUp(Shift, x, y);
      ShowToolDrawing();
      EndUndoStep();
      break;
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
      FSelLeft = tool->ResultLeft;
      FSelTop = tool->ResultTop;
      ShowToolDrawing();
      break;
    case TToolStroke::Select:
      if (!tool) break;
      tool->OnMouseUp(Shift, x, y);
      ShowToolDrawing();
      if (tool->ResultLeft != -1 && tool->ResultTop != -1) HandOverSelection(*tool, false);
      break;
    case TToolStroke::Lasso:
      if (!FLassoActive || !tool) return;
      tool->OnMouseUp(Shift, x, y);
      ShowToolDrawing();
      if (tool->Finished) {
        HandOverSelection(*tool, true);
        return;
      }
      break;
    default:
      break;
  }
  StoreWorkImage();
}

void TfrmMain::PaintBox1Paint() {
  TCanvas& canvas = PaintBox1->Canvas();
  const TRect all = Rect(0, 0, PaintBox1->width(), PaintBox1->height());
  if (FAlphaMode) {
    if (FAlphaBmp->Empty()) return;
    canvas.StretchDraw(all, *FAlphaBmp);
    DrawGrid(canvas, FAlphaBmp->Width(), FAlphaBmp->Height(), FZoom);
    return;
  }
  if (!FWorkBmp || FWorkBmp->Empty()) return;
  canvas.StretchDraw(all, *FWorkBmp);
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
  const int pw = image->Width() * FZoom + 10, ph = image->Height() * FZoom + 10;
  // A canvas larger than the box starts at its edge and scrolls.
  const int left = std::max(0, (ScrollBox1->width() - pw) / 2);
  const int top = std::max(0, (ScrollBox1->height() - ph) / 2);
  Panel1->setGeometry(left, top, pw, ph);
  ScrollContent->resize(QSize(left + pw, top + ph).expandedTo(ScrollBox1->viewport()->size()));
  PaintBox1->setGeometry(5, 5, pw - 10, ph - 10);
  PaintBox1->Repaint();
}

void TfrmMain::AfterZoom() {
  int index = CurrentImage();
  if (index < 0) {
    if (ListBox1->count() == 0) return;
    index = 0;
  }
  LayoutCanvas(index);
  ReapplyCurrentTool();
}

void TfrmMain::tbtnRoomInClick() {
  if (ToolBusy()) return RunWhenIdle([this] { tbtnRoomInClick(); });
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
  FZoom = std::max(1, (ScrollBox1->height() - 20) / FWorkBmp->Height());
  AfterZoom();
}

// ---- tools --------------------------------------------------------------------------------

namespace {

// The SetValue arguments (colour, P2 to P6) that each kind of tool is given when it is made.
void PenArgs(TZmPaint& t, const TfrmMain& w) {
  t.SetValue(w.FForeColor, 0, w.FPenOption, w.FPenWidth, w.FPenStyle, w.FBrushStyle);
}
// The brush takes its core width in the upper 16 bits and its soft rings in the lower ones.
void BrushArgs(TZmPaint& t, const TfrmMain& w) {
  t.SetValue(w.FForeColor, 0, w.FPenOption, (w.FPenWidth << 16) | (w.FBrushInner & 0xFFFF),
             w.FPenStyle, w.FBrushStyle);
}
void EraserArgs(TZmPaint& t, const TfrmMain& w) {
  t.SetValue(TransColor, 0, 0, w.FPenWidth, w.FPenStyle, 0);
}
void LineArgs(TZmPaint& t, const TfrmMain& w) { t.SetValue(w.FForeColor, 0, 0, w.FPenWidth, 0, 0); }
void FilledArgs(TZmPaint& t, const TfrmMain& w) {
  t.SetValue(w.FForeColor, 0, 0, w.FPenWidth, 1, 0);
}
// Rounded rectangles have corners of 10 pixels.
void RoundArgs(TZmPaint& t, const TfrmMain& w) {
  t.SetValue(w.FForeColor, 0, 10, w.FPenWidth, 0, 0);
}
void FilledRoundArgs(TZmPaint& t, const TfrmMain& w) {
  t.SetValue(w.FForeColor, 0, 10, w.FPenWidth, 1, 0);
}
void FillArgs(TZmPaint& t, const TfrmMain& w) { t.SetValue(w.FForeColor, 0, 0, 0, 0, 0); }
void NoArgs(TZmPaint& t, const TfrmMain&) { t.SetValue(0, 0, 0, 0, 0, 0); }
void MoveScaleArgs(TZmMoveScale& t, const TfrmMain& w) {
  t.SetValue(w.FForeColor, w.FSelLeft, w.FSelTop, w.FSelBmp.get(), kHitOutside, 0);
}
template <class T>
void SelectArgs(T& t, const TfrmMain& w) {
  t.SetValue(0, 0, 0, w.FNewSelBmp.get(), 0, 0);
}

using MakeTool = std::unique_ptr<TZmPaint> (*)(const TfrmMain&);

// A tool of class T on the working bitmap and the canvas, given Args. The eraser is Opaque: it
// is made at opacity 100 whatever the box shows.
template <class T, auto Args, bool Opaque = false>
std::unique_ptr<TZmPaint> Make(const TfrmMain& w) {
  auto tool =
      std::make_unique<T>(&w.FWorkBmp->Canvas(), &w.PaintBox1->Canvas(), w.FWorkBmp->Width(),
                          w.FWorkBmp->Height(), w.FZoom, Opaque ? 100 : w.FOpacity);
  Args(*tool, w);
  return tool;
}

// How an option index i sets the width fields.
enum class TWidth {
  None,
  Pen,    // FPenWidth i + 1
  Brush,  // FPenWidth 2i + 3, FBrushInner i + 2
  Spray,  // FPenWidth 2i + 7
  One,    // no options: the filled figures always take FPenWidth 1
};

struct ToolInfo {
  int number;
  QToolButton* TfrmMain::*button;
  MakeTool make;  // null for the text tool, which makes no object
  TToolStroke stroke;
  int options;  // items of the option list, 0 for none
  TWidth width;
  std::vector<QPixmap> TfrmMain::*pictures;  // of the option list's items
  const char* widthValue;                    // registry value of the option index
  const char* opacityValue;                  // registry value of the opacity
  int cursor;
  bool recordLast;
};

using W = TfrmMain;
using S = TToolStroke;

const ToolInfo kTools[] = {
    {kToolPencil, &W::btnPencil, Make<TZmPencil, PenArgs>, S::Drag, 4, TWidth::Pen, &W::imgPencil,
     "PenWidth", "PenOpacity", crPencil, true},
    {kToolBrush, &W::btnBrush, Make<TZmBrush, BrushArgs>, S::Drag, 4, TWidth::Brush, &W::imgBrush,
     "BrushWidth", "BrushOpacity", crBrush, true},
    {kToolLine, &W::btnLine, Make<TZmLine, LineArgs>, S::Drag, 4, TWidth::Pen, &W::imgPencil,
     "LineWidth", "LineOpacity", crCross, true},
    {kToolCurve, &W::btnCurve, Make<TZmCurve, LineArgs>, S::Curve, 4, TWidth::Pen, &W::imgPencil,
     "CurveWidth", "CurveOpacity", crCross, true},
    {kToolRectFilled, &W::btnRectFilled, Make<TZmRectangle, FilledArgs>, S::Drag, 0, TWidth::One,
     nullptr, nullptr, "RectFilledOpacity", crCross, true},
    {kToolRect, &W::btnRect, Make<TZmRectangle, LineArgs>, S::Drag, 4, TWidth::Pen, &W::imgPencil,
     "RectWidth", "RectOpacity", crCross, true},
    {kToolRndRectFilled, &W::btnRndRectFilled, Make<TZmRoundRect, FilledRoundArgs>, S::Drag, 0,
     TWidth::One, nullptr, nullptr, "RndRectFilledOpacity", crCross, true},
    {kToolRndRect, &W::btnRndRect, Make<TZmRoundRect, RoundArgs>, S::Drag, 4, TWidth::Pen,
     &W::imgPencil, "RndRectWidth", "RndRectOpacity", crCross, true},
    {kToolEllipseFilled, &W::btnEllipseFilled, Make<TZmEllipse, FilledArgs>, S::Drag, 0,
     TWidth::One, nullptr, nullptr, "EllipFilledOpacity", crCross, true},
    {kToolEllipse, &W::btnEllipse, Make<TZmEllipse, LineArgs>, S::Drag, 4, TWidth::Pen,
     &W::imgPencil, "EllipWidth", "EllipOpacity", crCross, true},
    {kToolEraser, &W::btnEraser, Make<TZmEraser, EraserArgs, true>, S::Drag, 4, TWidth::Pen,
     &W::imgEraser, "EraserWidth", nullptr, crEraser, true},
    {kToolFill, &W::btnFill, Make<TZmFill, FillArgs>, S::Click, 0, TWidth::None, nullptr, nullptr,
     "FillOpacity", crFill, true},
    {kToolDropper, &W::btnDropper, Make<TZmDropper, NoArgs>, S::Pick, 0, TWidth::None, nullptr,
     nullptr, nullptr, crDropper, false},
    {kToolSpray, &W::btnSpray, Make<TZmSpray, LineArgs>, S::Drag, 3, TWidth::Spray, &W::imgSpray,
     "SprayWidth", "SprayOpacity", crSpray, true},
    {kToolText, &W::btnText, nullptr, S::None, 0, TWidth::None, nullptr, nullptr, nullptr,
     crDefault, true},
    {kToolMoveScale, &W::btnMoveScale, Make<TZmMoveScale, MoveScaleArgs>, S::Move, 0, TWidth::None,
     nullptr, nullptr, "MoveScaleOpacity", crDefault, false},
    {kToolSelectBas, &W::btnSelectBas, Make<TZmSelectBas, SelectArgs<TZmSelectBas>>, S::Select, 0,
     TWidth::None, nullptr, nullptr, nullptr, crCross, false},
    {kToolSelectAdv, &W::btnSelectAdv, Make<TZmSelectAdv, SelectArgs<TZmSelectAdv>>, S::Lasso, 0,
     TWidth::None, nullptr, nullptr, nullptr, crCross, false},
};

// Null for a number of no tool (0 before the first selection).
const ToolInfo* FindTool(int n) {
  for (const ToolInfo& t : kTools)
    if (t.number == n) return &t;
  return nullptr;
}

}  // namespace

TToolStroke TfrmMain::ToolStroke(int N) {
  const ToolInfo* t = FindTool(N);
  return t ? t->stroke : TToolStroke::None;
}

void TfrmMain::SetCanvasCursor(int Cursor) { PaintBox1->setCursor(ui::ScreenCursor(Cursor)); }

void TfrmMain::ClickButton(QToolButton* Button) { emit Button->clicked(Button->isChecked()); }

void TfrmMain::ApplyOptionIndex(int i) {
  const ToolInfo* t = FindTool(FTool);
  switch (t ? t->width : TWidth::None) {
    case TWidth::Pen:
      FPenWidth = i + 1;
      break;
    case TWidth::Brush:
      FPenWidth = 2 * i + 3;
      FBrushInner = i + 2;
      break;
    case TWidth::Spray:
      FPenWidth = 2 * i + 7;
      break;
    default:
      break;
  }
}

void TfrmMain::SelectTool(int N, QToolButton* Sender) {
  // The spray's loop still uses the tool object: the choice waits until it stops.
  if (ToolBusy()) return RunWhenIdle([this, N, Sender] { SelectTool(N, Sender); });
  const ToolInfo& t = *FindTool(N);
  if ((N == kToolPencil || N == kToolLine) && FAlphaMode) {
    Sender->setChecked(true);
    StatusBar1->SetText(2, QString());
    SetCanvasCursor(t.cursor);
    FLastTool = N;
    return;
  }
  if (FTool != N) {
    FTool = N;
    if (t.recordLast) FLastTool = N;
    Sender->setChecked(true);
    {
      const QSignalBlocker block(lbxToolOption);
      lbxToolOption->clear();
      for (int i = 1; i <= t.options; ++i) lbxToolOption->addItem(QString::number(i));
    }
    if (t.widthValue) {
      const int index =
          std::min(t.options - 1, std::max(0, RegReadInt(QString::fromLatin1(t.widthValue))));
      {
        const QSignalBlocker block(lbxToolOption);
        lbxToolOption->setCurrentRow(index);
      }
      ApplyOptionIndex(std::max(0, lbxToolOption->currentRow()));
    } else if (t.width == TWidth::One) {
      FPenWidth = 1;
    }
    // Setting the box may run its change handler, which creates this tool once, nested.
    if (t.opacityValue) updOpacity->SetValue(RegReadInt(QString::fromLatin1(t.opacityValue)));
    SetCanvasCursor(t.cursor);
  }
  if (t.widthValue)
    RegWriteInt(QString::fromLatin1(t.widthValue), std::max(0, lbxToolOption->currentRow()));
  if (t.opacityValue) RegWriteInt(QString::fromLatin1(t.opacityValue), updOpacity->Value());
  FPaintTool.reset();
  if (N == kToolCurve) FCurveStage = 0;
  if (N == kToolSelectAdv) FLassoActive = false;
  CreateTool(N);
  // A stroke under way is dropped whole: the old tool never committed it, so the canvas shows
  // the image again without it.
  if (FDrawing) PaintBox1->Repaint();
}

void TfrmMain::CreateTool(int N) {
  const ToolInfo* t = FindTool(N);
  if (t && t->make) FPaintTool = t->make(*this);
}

void TfrmMain::btnPencilClick() { SelectTool(kToolPencil, btnPencil); }
void TfrmMain::btnBrushClick() { SelectTool(kToolBrush, btnBrush); }
void TfrmMain::btnLineClick() { SelectTool(kToolLine, btnLine); }
void TfrmMain::btnCurveClick() { SelectTool(kToolCurve, btnCurve); }
void TfrmMain::btnRectFilledClick() { SelectTool(kToolRectFilled, btnRectFilled); }
void TfrmMain::btnRectClick() { SelectTool(kToolRect, btnRect); }
void TfrmMain::btnRndRectFilledClick() { SelectTool(kToolRndRectFilled, btnRndRectFilled); }
void TfrmMain::btnRndRectClick() { SelectTool(kToolRndRect, btnRndRect); }
void TfrmMain::btnEllipseFilledClick() { SelectTool(kToolEllipseFilled, btnEllipseFilled); }
void TfrmMain::btnEllipseClick() { SelectTool(kToolEllipse, btnEllipse); }
void TfrmMain::btnEraserClick() { SelectTool(kToolEraser, btnEraser); }
void TfrmMain::btnFillClick() { SelectTool(kToolFill, btnFill); }
void TfrmMain::btnDropperClick() { SelectTool(kToolDropper, btnDropper); }
void TfrmMain::btnSprayClick() { SelectTool(kToolSpray, btnSpray); }
void TfrmMain::btnMoveScaleClick() { SelectTool(kToolMoveScale, btnMoveScale); }
void TfrmMain::btnSelectBasClick() { SelectTool(kToolSelectBas, btnSelectBas); }
void TfrmMain::btnSelectAdvClick() { SelectTool(kToolSelectAdv, btnSelectAdv); }

void TfrmMain::lbxToolOptionDrawItem(QPainter& Painter, int Index, const QRect& Rect, bool) {
  const ToolInfo* t = FindTool(FTool);
  if (!t || !t->pictures) return;
  const std::vector<QPixmap>& pictures = this->*t->pictures;
  if (Index < 0 || Index >= int(pictures.size())) return;
  Painter.drawPixmap(Rect.left() + 5, Rect.top(), pictures[Index]);
}

void TfrmMain::lbxToolOptionClick() {
  ApplyOptionIndex(std::max(0, lbxToolOption->currentRow()));
  // Only a tool with options takes a new width.
  const ToolInfo* t = FindTool(FTool);
  if (t && t->options > 0) ReapplyCurrentTool();
}

void TfrmMain::updOpacityChange() {
  const QString text = updOpacity->Text();
  if (text.isEmpty()) return;
  bool ok = false;
  if (text.toInt(&ok) > 100 && ok) updOpacity->SetText(QStringLiteral("100"));
  if (updOpacity->Text().toInt(&ok) < 0 && ok) updOpacity->SetText(QStringLiteral("0"));
  updOpacity->Text().toInt(&ok);
  if (!ok) return;
  FOpacity = updOpacity->Value();
  ReapplyCurrentTool();
}

void TfrmMain::updOpacityKeyPress(QChar& Key) {
  // Typed characters other than digits never reach the box, Backspace included.
  if (Key == u'\b' || (Key.isPrint() && !Key.isDigit())) Key = QChar();
}

void TfrmMain::FormKeyPress(QChar& Key) {
  static const struct {
    char key;
    QToolButton* TfrmMain::*button;
  } kKeys[] = {{'A', &TfrmMain::btnSpray},     {'B', &TfrmMain::btnBrush},
               {'C', &TfrmMain::btnCurve},     {'E', &TfrmMain::btnEraser},
               {'I', &TfrmMain::btnDropper},   {'K', &TfrmMain::btnFill},
               {'L', &TfrmMain::btnSelectAdv}, {'M', &TfrmMain::btnSelectBas},
               {'N', &TfrmMain::btnLine},      {'R', &TfrmMain::btnRect},
               {'T', &TfrmMain::btnText},      {'V', &TfrmMain::btnMoveScale},
               {'Y', &TfrmMain::btnPencil}};
  const QChar upper = Key.toUpper();
  for (const auto& k : kKeys) {
    if (upper != QLatin1Char(k.key)) continue;
    QToolButton* b = this->*k.button;
    if (b->isEnabled()) ClickButton(b);
    return;
  }
}

void TfrmMain::ReapplyCurrentTool() {
  if (ToolBusy()) return RunWhenIdle([this] { ReapplyCurrentTool(); });
  for (QToolButton* b : ToolButtons)
    if (b->isChecked()) {
      ClickButton(b);
      return;
    }
}

void TfrmMain::RestoreLastTool() {
  if (!FIcon || FIcon->ImageCount() < 1) return;
  // Only a tool recorded as the last one is chosen again: never the dropper, Move/Scale or a
  // selection.
  const ToolInfo* t = FindTool(FLastTool);
  if (t && t->recordLast) ClickButton(this->*t->button);
}

void TfrmMain::TestForeColor() {
  if (FForeColor != WhiteColor && FForeColor != TransColor && FForeColor != InvertColor) return;
  FForeColor = RGB(std::max(0, GetRValue(FForeColor) - 5), std::max(0, GetGValue(FForeColor) - 5),
                   std::max(0, GetBValue(FForeColor) - 5));
}
