// The working image and its alpha plane, undo and redo, the canvas and zoom, the tools.
#include <QFile>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>

#include "editor/ov_main.h"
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

constexpr TColor kPlaneRed = 0x0000FF;  // a plane pixel with no alpha of its own

bool Same(const BYTE* bgr, const TRGBBytes& c) {
  return bgr[0] == c.Blue && bgr[1] == c.Green && bgr[2] == c.Red;
}

bool IsPlaneRed(const BYTE* bgr) { return bgr[0] == 0 && bgr[1] == 0 && bgr[2] == 255; }

int BitCountOf(const TZmIcon& icon, int index) { return int(icon.IR()->Images[index].BitCount); }

void Fill(TBitmap& b, TColor c) {
  b.Canvas().Brush().SetColor(c);
  b.Canvas().FillRect(Rect(0, 0, b.Width(), b.Height()));
}

// The alpha byte of image pixel (x, y), y from the top, of a bottom-up 32-bit section.
BYTE* AlphaByte(BYTE* bits, int w, int h, int x, int y) {
  return bits + (std::size_t(h - 1 - y) * w + x) * 4 + 3;
}

}  // namespace

// ---- working image ------------------------------------------------------------------------

void TfrmMain::LoadWorkImage(int Index) {
  if (!FIcon || unsigned(Index) >= unsigned(FIcon->ImageCount())) return;
  TBitmap* colour = FIcon->XorBitmap(Index);
  TBitmap* mask = FIcon->AndBitmap(Index);
  const int w = colour->Width(), h = colour->Height();
  FWorkBmp->SetSize(w, h);
  if (BitCountOf(*FIcon, Index) == 32) {
    FAlphaBmp->SetSize(w, h);
    Fill(*FAlphaBmp, kPlaneRed);
  }
  Fill(*FWorkBmp, TransColor);
  BitBlt(&FWorkBmp->Canvas(), 0, 0, w, h, &mask->Canvas(), 0, 0, SRCAND);
  BitBlt(&FWorkBmp->Canvas(), 0, 0, w, h, &colour->Canvas(), 0, 0, SRCINVERT);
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
  TBitmap* colour = FIcon->XorBitmap(i);
  TBitmap* mask = FIcon->AndBitmap(i);
  const int w = colour->Width(), h = colour->Height();
  const bool alpha32 = BitCountOf(*FIcon, i) == 32;
  BYTE* bits = FIcon->XorDataPointer(i);
  BYTE* maskBits = FIcon->AndDataPointer(i);
  if (w != FWorkBmp->Width() || h != FWorkBmp->Height()) return;

  if (FAlphaMode) {
    if (!alpha32 || FAlphaBmp->Width() != w || FAlphaBmp->Height() != h) return;
    for (int y = h - 1; y >= 0; --y) {
      const BYTE* plane = FAlphaBmp->ScanLine(y);
      for (int x = 0; x < w; ++x)
        if (!IsPlaneRed(plane + x * 3)) *AlphaByte(bits, w, h, x, y) = plane[x * 3];
    }
    PaintBox2->Repaint();
    return;
  }

  if (alpha32) {
    FAlphaBmp->SetSize(w, h);
    Fill(*FAlphaBmp, kPlaneRed);
    for (int y = h - 1; y >= 0; --y) {
      const BYTE* work = FWorkBmp->ScanLine(y);
      BYTE* plane = FAlphaBmp->ScanLine(y);
      for (int x = 0; x < w; ++x) {
        if (Same(work + x * 3, TransRGB)) continue;
        BYTE a = *AlphaByte(bits, w, h, x, y);
        if (a == 0) a = 255;
        plane[x * 3] = plane[x * 3 + 1] = plane[x * 3 + 2] = a;
      }
    }
  }
  Fill(*colour, clBlack);
  Fill(*mask, clWhite);
  const bool cursor = !FIcon->IsIcon;
  for (int y = 0; y < h; ++y) {
    const BYTE* work = FWorkBmp->ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const BYTE* p = work + x * 3;
      if (Same(p, TransRGB)) {
        SetMaskBit(maskBits, w, h, x, y, true);
      } else {
        SetPixelV(&colour->Canvas(), x, y, RGB(p[2], p[1], p[0]));
        SetMaskBit(maskBits, w, h, x, y, false);
      }
      if (cursor && Same(p, InvertRGB)) {
        SetMaskBit(maskBits, w, h, x, y, true);
        SetPixelV(&colour->Canvas(), x, y, clWhite);
      }
    }
  }
  if (alpha32) {
    for (int y = h - 1; y >= 0; --y) {
      const BYTE* plane = FAlphaBmp->ScanLine(y);
      for (int x = 0; x < w; ++x)
        if (!IsPlaneRed(plane + x * 3)) *AlphaByte(bits, w, h, x, y) = plane[x * 3 + 2];
    }
  }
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
  const int w = FWorkBmp->Width(), h = FWorkBmp->Height();
  BYTE* bits = FIcon->XorDataPointer(i);
  FAlphaBmp->SetSize(w, h);
  Fill(*FAlphaBmp, kPlaneRed);
  for (int y = h - 1; y >= 0; --y) {
    const BYTE* work = FWorkBmp->ScanLine(y);
    BYTE* plane = FAlphaBmp->ScanLine(y);
    for (int x = 0; x < w; ++x) {
      if (Same(work + x * 3, TransRGB)) continue;
      BYTE a = *AlphaByte(bits, w, h, x, y);
      if (a == 0) a = 255;
      plane[x * 3] = plane[x * 3 + 1] = plane[x * 3 + 2] = a;
    }
  }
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
    if (FLastTool == 100) {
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
  if (FLastTool != 100) {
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

namespace {

bool IsStrokeTool(int n) { return (n >= 100 && n <= 102) || (n >= 104 && n <= 110) || n == 113; }

}  // namespace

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
  if (IsStrokeTool(FTool) || FTool == 111) {
    BeginUndoStep();
    tool->OnMouseDown(Shift, x, y);
  } else if (FTool == 103) {
    tool->SetValue(FForeColor, 0, 0, FPenWidth, FCurveStage, 0);
    if (FCurveStage == 0) BeginUndoStep();
    if (++FCurveStage > 2) FCurveStage = 0;
    tool->OnMouseDown(Shift, x, y);
  } else if (FTool == 115) {
    if (!FHasSelection) return;
    auto* move = dynamic_cast<TZmMoveScale*>(tool);
    if (!move) return;
    const TRect sel = SelectionViewRect();
    const int code = HitTestSelection(sel, X, Y);
    if (code == 9) {
      tbtnCopy->setEnabled(false);
      tbtnCut->setEnabled(false);
      tbtnClear->setEnabled(false);
      FDrawing = false;
      move->SetValue(FForeColor, FSelLeft, FSelTop, FSelBmp.get(), 9, 0);
      DropSelection();
      RestoreLastTool();
      return;
    }
    move->SetValue(FForeColor, FSelLeft, FSelTop, FSelBmp.get(), code, 0);
    move->OnMouseDown(Shift, x, y);
  } else if (FTool == 116) {
    tool->OnMouseDown(Shift, x, y);
  } else if (FTool == 117) {
    if (!FLassoActive) {
      FLassoActive = true;
      tool->Finished = false;
      if (auto* lasso = dynamic_cast<TZmSelectAdv*>(tool))
        lasso->SetValue(0, 0, 0, FNewSelBmp.get(), 129138, 0);
    }
    tool->OnMouseDown(Shift, x, y);
  } else {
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
  if (IsStrokeTool(FTool) || FTool == 103 || FTool == 116) {
    if (!FDrawing) return;
    tool->OnMouseMove(Shift, x, y);
  } else if (FTool == 112) {
    // Outside the image there is no pixel: the read-out stays as it was.
    const TColor c = FWorkBmp->Canvas().Pixels(x, y);
    if (c == CLR_INVALID) return;
    StatusBar1->SetText(
        2,
        c == TransColor
            ? QStringLiteral("Transparent")
            : QStringLiteral("R%1 G%2 B%3").arg(GetRValue(c)).arg(GetGValue(c)).arg(GetBValue(c)));
    return;
  } else if (FTool == 115) {
    if (!FHasSelection) return;
    static const int kCursors[] = {crSizeAll,  crSizeNS,   crSizeWE,   crSizeWE,   crSizeNS,
                                   crSizeNWSE, crSizeNESW, crSizeNESW, crSizeNWSE, crDefault};
    const int code = HitTestSelection(SelectionViewRect(), X, Y);
    SetCanvasCursor(kCursors[std::clamp(code, 0, 9)]);
    if (!FDrawing) return;
    tool->OnMouseMove(Shift, x, y);
  } else if (FTool == 117) {
    if (!FLassoActive) return;
    tool->OnMouseMove(Shift, x, y);
  } else {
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
  if (tool && (IsStrokeTool(FTool) || FTool == 103 || FTool == 111)) {
    tool->OnMouseUp(Shift, x, y);
    ShowToolDrawing();
    EndUndoStep();
  } else if (FTool == 112) {
    const TColor c = FWorkBmp->Canvas().Pixels(x, y);
    // Outside the image nothing is picked.
    if (c != CLR_INVALID) {
      if (Shift & ssAlt) {
        FBackColor = c;
        panBkgrd->SetColor(c);
      } else {
        FForeColor = c;
        panFrgrd->SetColor(c);
      }
      TestForeColor();
      PaintBox4->Repaint();
      RestoreLastTool();
    }
  } else if (FTool == 115) {
    if (!FHasSelection || !tool) return;
    tool->OnMouseUp(Shift, x, y);
    FSelLeft = tool->ResultLeft;
    FSelTop = tool->ResultTop;
    ShowToolDrawing();
  } else if (FTool == 116 && tool) {
    tool->OnMouseUp(Shift, x, y);
    ShowToolDrawing();
    if (tool->ResultLeft != -1 && tool->ResultTop != -1) HandOverSelection(*tool, false);
  } else if (FTool == 117) {
    if (!FLassoActive || !tool) return;
    tool->OnMouseUp(Shift, x, y);
    ShowToolDrawing();
    if (tool->Finished) {
      HandOverSelection(*tool, true);
      return;
    }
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

struct ToolInfo {
  int number;
  int options;               // items of the option list, 0 for none
  const char* widthValue;    // registry value of the option index
  const char* opacityValue;  // registry value of the opacity
  int cursor;
  bool recordLast;
};

const ToolInfo kTools[] = {
    {100, 4, "PenWidth", "PenOpacity", crPencil, true},
    {101, 4, "BrushWidth", "BrushOpacity", crBrush, true},
    {102, 4, "LineWidth", "LineOpacity", crCross, true},
    {103, 4, "CurveWidth", "CurveOpacity", crCross, true},
    {104, 0, nullptr, "RectFilledOpacity", crCross, true},
    {105, 4, "RectWidth", "RectOpacity", crCross, true},
    {106, 0, nullptr, "RndRectFilledOpacity", crCross, true},
    {107, 4, "RndRectWidth", "RndRectOpacity", crCross, true},
    {108, 0, nullptr, "EllipFilledOpacity", crCross, true},
    {109, 4, "EllipWidth", "EllipOpacity", crCross, true},
    {110, 4, "EraserWidth", nullptr, crEraser, true},
    {111, 0, nullptr, "FillOpacity", crFill, true},
    {112, 0, nullptr, nullptr, crDropper, false},
    {113, 3, "SprayWidth", "SprayOpacity", crSpray, true},
    {115, 0, nullptr, "MoveScaleOpacity", crDefault, false},
    {116, 0, nullptr, nullptr, crCross, false},
    {117, 0, nullptr, nullptr, crCross, false},
};

const ToolInfo& InfoOf(int n) {
  for (const ToolInfo& t : kTools)
    if (t.number == n) return t;
  return kTools[0];
}

}  // namespace

void TfrmMain::SetCanvasCursor(int Cursor) { PaintBox1->setCursor(ui::ScreenCursor(Cursor)); }

void TfrmMain::ClickButton(QToolButton* Button) { emit Button->clicked(Button->isChecked()); }

void TfrmMain::ApplyOptionIndex(int i) {
  switch (FTool) {
    case 100:
    case 102:
    case 103:
    case 105:
    case 107:
    case 109:
    case 110:
      FPenWidth = i + 1;
      break;
    case 101:
      FPenWidth = 2 * i + 3;
      FBrushInner = i + 2;
      break;
    case 113:
      FPenWidth = 2 * i + 7;
      break;
    default:
      break;
  }
}

void TfrmMain::SelectTool(int N, QToolButton* Sender) {
  // The spray's loop still uses the tool object: the choice waits until it stops.
  if (ToolBusy()) return RunWhenIdle([this, N, Sender] { SelectTool(N, Sender); });
  const ToolInfo& t = InfoOf(N);
  if ((N == 100 || N == 102) && FAlphaMode) {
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
    } else if (N == 104 || N == 106 || N == 108) {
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
  if (N == 103) FCurveStage = 0;
  if (N == 117) FLassoActive = false;
  CreateTool(N);
  // A stroke under way is dropped whole: the old tool never committed it, so the canvas shows
  // the image again without it.
  if (FDrawing) PaintBox1->Repaint();
}

void TfrmMain::CreateTool(int N) {
  TCanvas* image = &FWorkBmp->Canvas();
  TCanvas* view = &PaintBox1->Canvas();
  const int w = FWorkBmp->Width(), h = FWorkBmp->Height();
  const int opacity = N == 110 ? 100 : FOpacity;
  auto make = [&](auto* tag) {
    using T = std::remove_pointer_t<decltype(tag)>;
    auto tool = std::make_unique<T>(image, view, w, h, FZoom, opacity);
    T* raw = tool.get();
    FPaintTool = std::move(tool);
    return raw;
  };
  const int penStyle = FPenStyle, brushStyle = FBrushStyle;
  switch (N) {
    case 100:
      make((TZmPencil*)nullptr)
          ->SetValue(FForeColor, 0, FPenOption, FPenWidth, penStyle, brushStyle);
      break;
    case 101:
      make((TZmBrush*)nullptr)
          ->SetValue(FForeColor, 0, FPenOption, (FPenWidth << 16) | (FBrushInner & 0xFFFF),
                     penStyle, brushStyle);
      break;
    case 102:
      make((TZmLine*)nullptr)->SetValue(FForeColor, 0, 0, FPenWidth, 0, 0);
      break;
    case 103:
      make((TZmCurve*)nullptr)->SetValue(FForeColor, 0, 0, FPenWidth, 0, 0);
      break;
    case 104:
      make((TZmRectangle*)nullptr)->SetValue(FForeColor, 0, 0, FPenWidth, 1, 0);
      break;
    case 105:
      make((TZmRectangle*)nullptr)->SetValue(FForeColor, 0, 0, FPenWidth, 0, 0);
      break;
    case 106:
      make((TZmRoundRect*)nullptr)->SetValue(FForeColor, 0, 10, FPenWidth, 1, 0);
      break;
    case 107:
      make((TZmRoundRect*)nullptr)->SetValue(FForeColor, 0, 10, FPenWidth, 0, 0);
      break;
    case 108:
      make((TZmEllipse*)nullptr)->SetValue(FForeColor, 0, 0, FPenWidth, 1, 0);
      break;
    case 109:
      make((TZmEllipse*)nullptr)->SetValue(FForeColor, 0, 0, FPenWidth, 0, 0);
      break;
    case 110:
      make((TZmEraser*)nullptr)->SetValue(TransColor, 0, 0, FPenWidth, penStyle, 0);
      break;
    case 111:
      make((TZmFill*)nullptr)->SetValue(FForeColor, 0, 0, 0, 0, 0);
      break;
    case 112:
      make((TZmDropper*)nullptr)->SetValue(0, 0, 0, 0, 0, 0);
      break;
    case 113:
      make((TZmSpray*)nullptr)->SetValue(FForeColor, 0, 0, FPenWidth, 0, 0);
      break;
    case 115:
      make((TZmMoveScale*)nullptr)->SetValue(FForeColor, FSelLeft, FSelTop, FSelBmp.get(), 9, 0);
      break;
    case 116:
      make((TZmSelectBas*)nullptr)->SetValue(0, 0, 0, FNewSelBmp.get(), 0, 0);
      break;
    case 117:
      make((TZmSelectAdv*)nullptr)->SetValue(0, 0, 0, FNewSelBmp.get(), 0, 0);
      break;
    default:
      break;
  }
}

void TfrmMain::btnPencilClick() { SelectTool(100, btnPencil); }
void TfrmMain::btnBrushClick() { SelectTool(101, btnBrush); }
void TfrmMain::btnLineClick() { SelectTool(102, btnLine); }
void TfrmMain::btnCurveClick() { SelectTool(103, btnCurve); }
void TfrmMain::btnRectFilledClick() { SelectTool(104, btnRectFilled); }
void TfrmMain::btnRectClick() { SelectTool(105, btnRect); }
void TfrmMain::btnRndRectFilledClick() { SelectTool(106, btnRndRectFilled); }
void TfrmMain::btnRndRectClick() { SelectTool(107, btnRndRect); }
void TfrmMain::btnEllipseFilledClick() { SelectTool(108, btnEllipseFilled); }
void TfrmMain::btnEllipseClick() { SelectTool(109, btnEllipse); }
void TfrmMain::btnEraserClick() { SelectTool(110, btnEraser); }
void TfrmMain::btnFillClick() { SelectTool(111, btnFill); }
void TfrmMain::btnDropperClick() { SelectTool(112, btnDropper); }
void TfrmMain::btnSprayClick() { SelectTool(113, btnSpray); }
void TfrmMain::btnMoveScaleClick() { SelectTool(115, btnMoveScale); }
void TfrmMain::btnSelectBasClick() { SelectTool(116, btnSelectBas); }
void TfrmMain::btnSelectAdvClick() { SelectTool(117, btnSelectAdv); }

void TfrmMain::lbxToolOptionDrawItem(QPainter& Painter, int Index, const QRect& Rect, bool) {
  const std::vector<QPixmap>* pictures = nullptr;
  switch (FTool) {
    case 100:
    case 102:
    case 103:
    case 105:
    case 107:
    case 109:
      pictures = &imgPencil;
      break;
    case 101:
      pictures = &imgBrush;
      break;
    case 110:
      pictures = &imgEraser;
      break;
    case 113:
      pictures = &imgSpray;
      break;
    default:
      return;
  }
  if (Index < 0 || Index >= int(pictures->size())) return;
  Painter.drawPixmap(Rect.left() + 5, Rect.top(), (*pictures)[Index]);
}

void TfrmMain::lbxToolOptionClick() {
  ApplyOptionIndex(std::max(0, lbxToolOption->currentRow()));
  if (FTool == 100 || FTool == 101 || FTool == 102 || FTool == 103 || FTool == 105 ||
      FTool == 107 || FTool == 109 || FTool == 110 || FTool == 113)
    ReapplyCurrentTool();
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
  static const struct {
    int tool;
    QToolButton* TfrmMain::*button;
  } kLast[] = {{100, &TfrmMain::btnPencil},        {101, &TfrmMain::btnBrush},
               {102, &TfrmMain::btnLine},          {103, &TfrmMain::btnCurve},
               {104, &TfrmMain::btnRectFilled},    {105, &TfrmMain::btnRect},
               {106, &TfrmMain::btnRndRectFilled}, {107, &TfrmMain::btnRndRect},
               {108, &TfrmMain::btnEllipseFilled}, {109, &TfrmMain::btnEllipse},
               {110, &TfrmMain::btnEraser},        {111, &TfrmMain::btnFill},
               {113, &TfrmMain::btnSpray},         {114, &TfrmMain::btnText}};
  for (const auto& l : kLast)
    if (l.tool == FLastTool) {
      ClickButton(this->*l.button);
      return;
    }
}

void TfrmMain::TestForeColor() {
  if (FForeColor != WhiteColor && FForeColor != TransColor && FForeColor != InvertColor) return;
  FForeColor = RGB(std::max(0, GetRValue(FForeColor) - 5), std::max(0, GetGValue(FForeColor) - 5),
                   std::max(0, GetBValue(FForeColor) - 5));
}
