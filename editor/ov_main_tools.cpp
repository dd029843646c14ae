// Tool selection, the tool options and the letter keys.
#include <QListWidget>
#include <QPainter>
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

// ---- tools --------------------------------------------------------------------------------

namespace {

// The SetValue arguments (colour, P2 to P6) that each kind of tool is given when it is made.
void PenArgs(TZmPaint& t, const TfrmMain& w) {
  // Every drawing tool passes 0 as the second argument; only Move/Scale puts a position there. The
  // pencil alone also gets the pen option and both styles.
  t.SetValue(w.FForeColor, 0, w.FPenOption, w.FPenWidth, w.FPenStyle, w.FBrushStyle);
}
// The brush takes its core width in the upper 16 bits and its soft rings in the lower ones.
void BrushArgs(TZmPaint& t, const TfrmMain& w) {
  // For example, brush option index 1 sets FPenWidth 5 and FBrushInner 3. That gives (5 << 16) | 3
  // = 327683.
  t.SetValue(w.FForeColor, 0, w.FPenOption, (w.FPenWidth << 16) | (w.FBrushInner & 0xFFFF),
             w.FPenStyle, w.FBrushStyle);
}
void EraserArgs(TZmPaint& t, const TfrmMain& w) {
  // The eraser paints with TransColor instead of the foreground colour. It keeps the pen style but
  // takes no pen option or brush style.
  t.SetValue(TransColor, 0, 0, w.FPenWidth, w.FPenStyle, 0);
}
void LineArgs(TZmPaint& t, const TfrmMain& w) { t.SetValue(w.FForeColor, 0, 0, w.FPenWidth, 0, 0); }
// A filled figure differs from its outline only by the fifth argument, 1. Its width comes from
// TWidth::One.
void FilledArgs(TZmPaint& t, const TfrmMain& w) {
  t.SetValue(w.FForeColor, 0, 0, w.FPenWidth, 1, 0);
}
// Rounded rectangles have corners of 10 pixels.
void RoundArgs(TZmPaint& t, const TfrmMain& w) {
  t.SetValue(w.FForeColor, 0, 10, w.FPenWidth, 0, 0);
}
void FilledRoundArgs(TZmPaint& t, const TfrmMain& w) {
  // These are RoundArgs' corners combined with FilledArgs' fifth argument of 1.
  t.SetValue(w.FForeColor, 0, 10, w.FPenWidth, 1, 0);
}
// Fill takes only the colour, since it has no width or style.
void FillArgs(TZmPaint& t, const TfrmMain& w) { t.SetValue(w.FForeColor, 0, 0, 0, 0, 0); }
// The dropper takes nothing from the window's state.
void NoArgs(TZmPaint& t, const TfrmMain&) { t.SetValue(0, 0, 0, 0, 0, 0); }
void MoveScaleArgs(TZmMoveScale& t, const TfrmMain& w) {
  // The tool is given the floating selection and its top-left corner. btnTextClick centres these
  // before it clicks Move/Scale.
  t.SetValue(w.FForeColor, w.FSelLeft, w.FSelTop, w.FSelBmp.get(), kHitOutside, 0);
}
template <class T>
void SelectArgs(T& t, const TfrmMain& w) {
  // Both selection classes are filled into FNewSelBmp; the template lets one function serve the
  // two distinct types.
  t.SetValue(0, 0, 0, w.FNewSelBmp.get(), 0, 0);
}

using MakeTool = std::unique_ptr<TZmPaint> (*)(const TfrmMain&);

// A tool of class T on the working bitmap and the canvas, given Args. The eraser is Opaque: it
// is made at opacity 100 whatever the box shows.
template <class T, auto Args, bool Opaque = false>
std::unique_ptr<TZmPaint> Make(const TfrmMain& w) {
  // Opacity and zoom are read only here, when the tool is made. A changed FOpacity therefore takes
  // effect only through a new tool, which is why updOpacityChange calls ReapplyCurrentTool.
  auto tool =
      std::make_unique<T>(&w.FWorkBmp->Canvas(), &w.PaintBox1->Canvas(), w.FWorkBmp->Width(),
                          w.FWorkBmp->Height(), w.FZoom, Opaque ? 100 : w.FOpacity);
  // The arguments are copied from the window now; later changes to its fields do not reach this
  // tool.
  Args(*tool, w);
  return tool;
}

// How an option index i sets the width fields.
enum class TWidth {
  // Leaves the width fields untouched.
  None,
  Pen,    // FPenWidth i + 1
  Brush,  // FPenWidth 2i + 3, FBrushInner i + 2
  // For example, option index 2 gives width 11.
  Spray,  // FPenWidth 2i + 7
  One,    // no options: the filled figures always take FPenWidth 1
};

// Each row describes one tool. SelectTool, CreateTool, the option list's drawing and
// RestoreLastTool all read their behaviour from here.
struct ToolInfo {
  int number;
  // Pointers to members keep the table static; they are resolved against the window only when
  // used.
  QToolButton* TfrmMain::*button;
  MakeTool make;  // null for the text tool, which makes no object
  TToolStroke stroke;
  int options;  // items of the option list, 0 for none
  TWidth width;
  std::vector<QPixmap> TfrmMain::*pictures;  // of the option list's items
  const char* widthValue;                    // registry value of the option index
  const char* opacityValue;                  // registry value of the opacity
  // The cursor number is passed to SetCanvasCursor.
  int cursor;
  // Decides whether choosing the tool updates FLastTool, and whether RestoreLastTool may choose it
  // again.
  bool recordLast;
};

using W = TfrmMain;
using S = TToolStroke;

// Numbers must be unique, because FindTool returns the first match. Line, curve and the outline
// shapes all show the pencil's pictures.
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

void TfrmMain::CreateToolControls() {
  ConnectCommand(&TfrmMain::btnPencilClick, btnPencil);
  ConnectCommand(&TfrmMain::btnBrushClick, btnBrush);
  ConnectCommand(&TfrmMain::btnLineClick, btnLine);
  ConnectCommand(&TfrmMain::btnCurveClick, btnCurve);
  ConnectCommand(&TfrmMain::btnRectFilledClick, btnRectFilled);
  ConnectCommand(&TfrmMain::btnRectClick, btnRect);
  ConnectCommand(&TfrmMain::btnRndRectFilledClick, btnRndRectFilled);
  ConnectCommand(&TfrmMain::btnRndRectClick, btnRndRect);
  ConnectCommand(&TfrmMain::btnEllipseFilledClick, btnEllipseFilled);
  ConnectCommand(&TfrmMain::btnEllipseClick, btnEllipse);
  ConnectCommand(&TfrmMain::btnEraserClick, btnEraser);
  ConnectCommand(&TfrmMain::btnFillClick, btnFill);
  ConnectCommand(&TfrmMain::btnDropperClick, btnDropper);
  ConnectCommand(&TfrmMain::btnSprayClick, btnSpray);
  ConnectCommand(&TfrmMain::btnMoveScaleClick, btnMoveScale);
  ConnectCommand(&TfrmMain::btnTextClick, btnText);
  ConnectCommand(&TfrmMain::btnSelectBasClick, btnSelectBas);
  ConnectCommand(&TfrmMain::btnSelectAdvClick, btnSelectAdv);
  connect(lbxToolOption, &QListWidget::currentRowChanged, this, &TfrmMain::lbxToolOptionClick);
  connect(updOpacity, &ui::TSpinEdit::Change, this, &TfrmMain::updOpacityChange);
}

// Unknown numbers, 0 among them, have no stroke.
TToolStroke TfrmMain::ToolStroke(int N) {
  const ToolInfo* t = FindTool(N);
  return t ? t->stroke : TToolStroke::None;
}

void TfrmMain::SetCanvasCursor(int Cursor) { PaintBox1->setCursor(ui::ScreenCursor(Cursor)); }

// The handler runs as if the button had been clicked, without toggling its checked state.
void TfrmMain::ClickButton(QToolButton* Button) { emit Button->clicked(Button->isChecked()); }

// The index is read against FTool, so FTool must already name the new tool. For a Pen tool, index
// 3 gives width 4.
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
  // N must be a number listed in kTools, because the row is used without a check.
  const ToolInfo& t = *FindTool(N);
  // In alpha mode, pencil and line only check the button, set the cursor and record FLastTool.
  // FTool, the option list and the existing tool object stay as they were.
  if ((N == kToolPencil || N == kToolLine) && FAlphaMode) {
    Sender->setChecked(true);
    StatusBar1->SetText(2, QString());
    SetCanvasCursor(t.cursor);
    FLastTool = N;
    return;
  }
  // Re-choosing the same tool, as ReapplyCurrentTool does, keeps the row and opacity the user has
  // just set. Only a real change reloads them from the registry.
  if (FTool != N) {
    FTool = N;
    if (t.recordLast) FLastTool = N;
    Sender->setChecked(true);
    {
      const QSignalBlocker block(lbxToolOption);
      lbxToolOption->clear();
      // The items are labelled 1 to options; lbxToolOptionDrawItem adds the pictures.
      for (int i = 1; i <= t.options; ++i) lbxToolOption->addItem(QString::number(i));
    }
    if (t.widthValue) {
      // Clamps the stored index into the list. For example, 7 stored for the spray's 3 options
      // gives 2, and a negative value gives 0.
      const int index =
          std::min(t.options - 1, std::max(0, RegReadInt(QString::fromLatin1(t.widthValue))));
      {
        const QSignalBlocker block(lbxToolOption);
        // Blocked so that lbxToolOptionClick does not rebuild the tool halfway through this
        // selection.
        lbxToolOption->setCurrentRow(index);
      }
      // A list without a current row reports -1, which is read as index 0.
      ApplyOptionIndex(std::max(0, lbxToolOption->currentRow()));
    } else if (t.width == TWidth::One) {
      FPenWidth = 1;
    }
    // Setting the box may run its change handler, which creates this tool once, nested.
    if (t.opacityValue) updOpacity->SetValue(RegReadInt(QString::fromLatin1(t.opacityValue)));
    SetCanvasCursor(t.cursor);
  }
  // Written on every call, including re-clicks, so each tool keeps its last width and opacity
  // across runs.
  if (t.widthValue)
    RegWriteInt(QString::fromLatin1(t.widthValue), std::max(0, lbxToolOption->currentRow()));
  if (t.opacityValue) RegWriteInt(QString::fromLatin1(t.opacityValue), updOpacity->Value());
  // The old tool is freed first. A row without make, the text tool's, leaves FPaintTool empty.
  FPaintTool.reset();
  // A new curve or lasso starts from its first stage rather than continuing the old one.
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

// Tools without pictures, and indexes beyond their pictures, draw nothing here. Each picture is
// inset 5 pixels from the left.
void TfrmMain::lbxToolOptionDrawItem(QPainter& Painter, int Index, const QRect& Rect, bool) {
  const ToolInfo* t = FindTool(FTool);
  if (!t || !t->pictures) return;
  const std::vector<QPixmap>& pictures = this->*t->pictures;
  if (Index < 0 || Index >= int(pictures.size())) return;
  Painter.drawPixmap(Rect.left() + 5, Rect.top(), pictures[Index]);
}

// The width changes before the tool is rebuilt, so the new tool picks it up through its Args.
void TfrmMain::lbxToolOptionClick() {
  ApplyOptionIndex(std::max(0, lbxToolOption->currentRow()));
  // Only a tool with options takes a new width.
  const ToolInfo* t = FindTool(FTool);
  // A tool without options leaves the width it had when chosen.
  if (t && t->options > 0) ReapplyCurrentTool();
}

// An empty box, as happens during typing, changes nothing.
void TfrmMain::updOpacityChange() {
  const QString text = updOpacity->Text();
  if (text.isEmpty()) return;
  bool ok = false;
  // Out-of-range numbers are corrected in the box itself: "150" becomes "100" and "-5" becomes
  // "0".
  if (text.toInt(&ok) > 100 && ok) updOpacity->SetText(QStringLiteral("100"));
  if (updOpacity->Text().toInt(&ok) < 0 && ok) updOpacity->SetText(QStringLiteral("0"));
  updOpacity->Text().toInt(&ok);
  // Text that is not a number leaves FOpacity and the tool as they were.
  if (!ok) return;
  FOpacity = updOpacity->Value();
  ReapplyCurrentTool();
}

void TfrmMain::updOpacityKeyPress(QChar& Key) {
  // Typed characters other than digits never reach the box, Backspace included.
  if (Key == u'\b' || (Key.isPrint() && !Key.isDigit())) Key = QChar();
}

// Letters are matched without regard to case. Only some tools have a key; the filled shapes,
// rounded rectangles and ellipses have none.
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
    // A disabled button swallows its key without choosing anything.
    if (b->isEnabled()) ClickButton(b);
    return;
  }
}

// Clicking the checked button runs the same-tool path of its handler, which makes the tool anew
// with the current width and opacity. If no button is checked, nothing happens.
void TfrmMain::ReapplyCurrentTool() {
  if (ToolBusy()) return RunWhenIdle([this] { ReapplyCurrentTool(); });
  for (QToolButton* b : ToolButtons)
    if (b->isChecked()) {
      ClickButton(b);
      return;
    }
}

void TfrmMain::RestoreLastTool() {
  // Without an image there is nothing to draw on, so no tool is chosen.
  if (!FIcon || FIcon->ImageCount() < 1) return;
  // Only a tool recorded as the last one is chosen again: never the dropper, Move/Scale or a
  // selection.
  const ToolInfo* t = FindTool(FLastTool);
  if (t && t->recordLast) ClickButton(this->*t->button);
}
