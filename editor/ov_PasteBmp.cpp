/*
 * Lets the user pick a region of a picture; for the editor, OK writes that region, fitted to the
 * current image, into the target bitmap. The four spin edits hold the selection. SelLeft, SelTop,
 * SelWidth and SelHeight mirror it during drags and after each spin change, and they describe the
 * frame last drawn, so the old frame is erased by copying the picture back over it. ShowPicture
 * and ShowFrame draw onto a paint box that keeps only what the scroll area shows, and Changed
 * reports each touched area. Mouse down records the grabbed part, moves run DragStep, and mouse up
 * commits the values to the spin edits.
 */
#include "editor/ov_PasteBmp.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "paint/ov_PaintClass.h"
#include "paint/ov_SelectTools.h"
#include "platform/sys/Messages.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/SpinEdit.h"
#include "platform/ui/UiApp.h"

namespace {

// r with its corners in order, grown by d on every side: the area a frame on r touches.
TRect Around(const TRect& r, int d) {
  // Example: r {10,20,4,8} with d 3 gives {1,5,13,23}.
  return TRect{std::min(r.Left, r.Right) - d, std::min(r.Top, r.Bottom) - d,
               std::max(r.Left, r.Right) + d, std::max(r.Top, r.Bottom) + d};
}

// The frame's handles reach 3 pixels beyond its outline.
constexpr int kFrameReach = 3;

// Wide enough for five digits: pictures reach past 9999 pixels.
ui::TSpinEdit* MakeSpin(QWidget* parent, int y) {
  auto* spin = new ui::TSpinEdit(parent);
  spin->setGeometry(32, y, 65, 22);
  return spin;
}

}  // namespace

// The white brush fills the handles, which are 6 x 6 squares centred on the corners and edge
// midpoints. With R {0,0,10,20}, the midpoints are mx 5 and my 10.
void DrawCropFrame(TCanvas& Canvas, const TRect& R) {
  Canvas.Pen().SetStyle(psDot);
  Canvas.Brush().SetColor(clWhite);
  Canvas.MoveTo(R.Left, R.Top);
  Canvas.LineTo(R.Left, R.Bottom);
  Canvas.LineTo(R.Right, R.Bottom);
  Canvas.LineTo(R.Right, R.Top);
  Canvas.LineTo(R.Left, R.Top);
  Canvas.Pen().SetStyle(psSolid);
  const int mx = R.Left + (R.Right - R.Left) / 2;
  const int my = R.Top + (R.Bottom - R.Top) / 2;
  const TPoint handles[8] = {{R.Left, R.Top},     {R.Left, my},  {R.Left, R.Bottom}, {mx, R.Bottom},
                             {R.Right, R.Bottom}, {R.Right, my}, {R.Right, R.Top},   {mx, R.Top}};
  for (const TPoint& p : handles) Canvas.Rectangle(p.X - 3, p.Y - 3, p.X + 3, p.Y + 3);
}

// Examples with a 32 x 32 target: 16x64 with stretch fits by height to {8,32}; 64x32 fits by width
// to {32,16}; 64x32 without stretch is cut to {32,32}.
TFitSize FitRegion(int SW, int SH, int IW, int IH, bool Stretch) {
  // Extended precision, the quotient first: the truncated sizes depend on that order, and the
  // fitting table of the tests pins them.
  using X = long double;
  const auto byHeight = [&] { return TFitSize{int(SW * (X(IH) / X(SH))), IH}; };
  const auto byWidth = [&] { return TFitSize{IW, int(SH * (X(IW) / X(SW)))}; };
  if (SW <= IW && SH <= IH) return {SW, SH};
  if (!Stretch) return {std::min(SW, IW), std::min(SH, IH)};
  if (SW <= IW) return byHeight();
  if (SH <= IH) return byWidth();
  // Both sides too large. If the target is at least as wide, relative to its height, as the
  // region, height limits the fit. Example: 64x128 into 32x32 gives {16,32}; on equal ratios
  // height is used, so 64x64 gives {32,32}.
  return X(IW) / X(IH) >= X(SW) / X(SH) ? byHeight() : byWidth();
}

TfrmPaste::TfrmPaste(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {
  CreateSelector();
}

// Only this constructor stores a target and adds the OK/Cancel panel. With empty Bounds the dialog
// keeps its position and takes 536 x 348.
TfrmPaste::TfrmPaste(const TPasteTarget& target, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      target_(target) {
  CreateSelector();
  PlaceEditorForm();
  setWindowTitle(QStringLiteral("frmPaste"));
  // The dialog covers the main window, at a fixed size.
  const QRect bounds =
      target.Bounds.isEmpty() ? QRect(geometry().topLeft(), QSize(536, 348)) : target.Bounds;
  setGeometry(bounds);
  setFixedSize(bounds.size());
}

TfrmPaste::~TfrmPaste() = default;

void TfrmPaste::CreateSelector() {
  setFont(ui::WindowFont());
  // Created empty, so AssignPicture can assign into it.
  Picture = std::make_unique<TBitmap>();
  Panel1 = new QFrame(this);
  Panel1->setFixedWidth(120);

  GroupBox1 = new QGroupBox(QStringLiteral("选择区"), Panel1);
  GroupBox1->setGeometry(8, 8, 105, 185);
  Label1 = ui::MakeLabel(GroupBox1, QStringLiteral("左:"), 8, 25);
  Label2 = ui::MakeLabel(GroupBox1, QStringLiteral("上:"), 8, 50);
  Label3 = ui::MakeLabel(GroupBox1, QStringLiteral("宽:"), 8, 75);
  Label4 = ui::MakeLabel(GroupBox1, QStringLiteral("高:"), 8, 100);
  updLeft = MakeSpin(GroupBox1, 21);
  updTop = MakeSpin(GroupBox1, 46);
  updWidth = MakeSpin(GroupBox1, 70);
  updHeight = MakeSpin(GroupBox1, 95);
  btnSelectAll = ui::MakeButton(GroupBox1, QStringLiteral("全选"), 15, 122, 75);
  CheckBox1 = new QCheckBox(QStringLiteral("伸展"), GroupBox1);
  CheckBox1->move(8, 160);
  CheckBox1->adjustSize();
  CheckBox1->setChecked(true);

  ScrollBox1 = new QScrollArea(this);
  // Panel3 keeps the size TakePicture gives it, so a picture larger than the view scrolls.
  ScrollBox1->setWidgetResizable(false);
  Panel3 = new QWidget;
  Panel3->setAutoFillBackground(true);
  QPalette white = Panel3->palette();
  white.setColor(QPalette::Window, Qt::white);
  Panel3->setPalette(white);
  PaintBox1 = new ui::TPaintBox(Panel3);
  // The view is as large as the picture: it keeps only what the scroll box shows.
  PaintBox1->KeepShownPartOnly();
  ScrollBox1->setWidget(Panel3);

  connect(PaintBox1, &ui::TPaintBox::OnPaint, this, &TfrmPaste::PaintBox1Paint);
  connect(PaintBox1, &ui::TPaintBox::OnMouseDown, this, &TfrmPaste::PaintBox1MouseDown);
  connect(PaintBox1, &ui::TPaintBox::OnMouseMove, this, &TfrmPaste::PaintBox1MouseMove);
  connect(PaintBox1, &ui::TPaintBox::OnMouseUp, this, &TfrmPaste::PaintBox1MouseUp);
  // All four fields share one slot, which rereads all four values.
  for (ui::TSpinEdit* spin : {updLeft, updTop, updWidth, updHeight})
    connect(spin, &ui::TSpinEdit::Change, this, &TfrmPaste::updLeftChange);
  connect(btnSelectAll, &QPushButton::clicked, this, &TfrmPaste::btnSelectAllClick);
}

void TfrmPaste::PlaceEditorForm() {
  Panel2 = new QWidget(Panel1);
  Panel2->setFixedHeight(76);
  btnOk = ui::MakeButton(Panel2, QStringLiteral("确定(&O)"), 24, 8, 75);
  btnCancel = ui::MakeButton(Panel2, QStringLiteral("取消(&C)"), 24, 40, 75);
  auto* side = new QVBoxLayout(Panel1);
  side->setContentsMargins(0, 0, 0, 0);
  side->addStretch(1);
  side->addWidget(Panel2);
  auto* form = new QHBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(0);
  form->addWidget(ScrollBox1, 1);
  form->addWidget(Panel1);
  connect(btnOk, &QPushButton::clicked, this, &TfrmPaste::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmPaste::btnCancelClick);
}

void TfrmPaste::AssignPicture(const TBitmap& picture) {
  Picture->Assign(picture);
  PictureChanged();
}

TRect TfrmPaste::Selection() const {
  const int l = updLeft->Value(), t = updTop->Value();
  return TRect{l, t, l + updWidth->Value(), t + updHeight->Value()};
}

TRect TfrmPaste::ClampedSelection() const {
  const int l = updLeft->ClampedValue(), t = updTop->ClampedValue();
  return TRect{l, t, l + updWidth->ClampedValue(), t + updHeight->ClampedValue()};
}

// Left and top run from 0 to size - 1 and width and height from 1 to size, so each field alone
// stays within the picture. Left + width can still pass the edge; OK fills that part white.
void TfrmPaste::TakePicture(int startWidth, int startHeight) {
  const int pw = Picture->Width(), ph = Picture->Height();
  Panel3->resize(pw, ph);
  PaintBox1->setGeometry(0, 0, pw, ph);
  updLeft->SetMinValue(0);
  updLeft->SetMaxValue(pw - 1);
  updLeft->SetValue(0);
  updTop->SetMinValue(0);
  updTop->SetMaxValue(ph - 1);
  updTop->SetValue(0);
  updWidth->SetMinValue(1);
  updWidth->SetMaxValue(pw);
  updWidth->SetValue(startWidth);
  updHeight->SetMinValue(1);
  updHeight->SetMaxValue(ph);
  updHeight->SetValue(startHeight);
}

// The selection starts at the target image's size, in the top-left corner.
void TfrmPaste::PictureChanged() { TakePicture(target_.ImageWidth, target_.ImageHeight); }

void TfrmPaste::ShowPicture(const TRect& r) {
  // Normalised, then clipped to the part the box keeps; the same rectangle of Picture is copied
  // 1:1. A region out of view does nothing.
  const TRect n = AreaIntersect(Around(r, 0), PaintBox1->KeptRect());
  if (AreaEmpty(n)) return;
  PaintBox1->Canvas().CopyRect(PaintBox1->ToCanvas(n), Picture->Canvas(), n);
  PaintBox1->Changed(n);
}

void TfrmPaste::ShowFrame(const TRect& r) {
  TCanvas& canvas = PaintBox1->Canvas();
  DrawCropFrame(canvas, PaintBox1->ToCanvas(r));
}

// The picture under the clip rectangle first, then the frame from the current field values on top.
void TfrmPaste::PaintBox1Paint() {
  ShowPicture(PaintBox1->ClipRect());
  ShowFrame(Selection());
}

// Records the grabbed part, the press point and the field values as the starting Sel* values of
// the drag.
void TfrmPaste::PaintBox1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
  HitCode = HitTestSelection(Selection(), X, Y);
  Dragging = true;
  DragX = X;
  DragY = Y;
  SelLeft = updLeft->Value();
  SelTop = updTop->Value();
  SelWidth = updWidth->Value();
  SelHeight = updHeight->Value();
}

void TfrmPaste::PaintBox1MouseMove(Qt::KeyboardModifiers, int X, int Y) {
  if (Dragging) {
    DragStep(X, Y);
    return;
  }
  // Indexed by hit code; a code outside 0..8 shows the arrow.
  static const Qt::CursorShape kCursors[] = {
      Qt::SizeAllCursor,   Qt::SizeVerCursor,   Qt::SizeHorCursor,
      Qt::SizeHorCursor,   Qt::SizeVerCursor,   Qt::SizeFDiagCursor,
      Qt::SizeBDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor};
  const int code = HitTestSelection(Selection(), X, Y);
  PaintBox1->setCursor(code >= 0 && code < 9 ? kCursors[code] : Qt::ArrowCursor);
}

bool TfrmPaste::DragStep(int X, int Y) {
  if (HitCode == kHitOutside) return false;
  // Erases the current frame, handles included, by copying the picture back over it.
  ShowPicture(Around(Selection(), kFrameReach));

  // Measured from the last accepted point. A side whose step is refused keeps its DragX or DragY,
  // so the next accepted step carries the whole distance.
  const int dx = X - DragX, dy = Y - DragY;
  // The pointer must stay 3 pixels inside the edge opposite the one it drags.
  const bool leftOk = X + 3 <= SelLeft + SelWidth;
  const bool topOk = Y + 3 <= SelTop + SelHeight;
  const bool rightOk = X - 3 >= SelLeft;
  const bool bottomOk = Y - 3 >= SelTop;
  // The left edge moves and the width changes the opposite way, so the right edge stays put; top
  // works the same way.
  const auto left = [&] {
    SelLeft += dx;
    SelWidth -= dx;
    updLeft->SetTextSilently(SelLeft);
    updWidth->SetTextSilently(SelWidth);
    DragX = X;
  };
  const auto top = [&] {
    SelTop += dy;
    SelHeight -= dy;
    updTop->SetTextSilently(SelTop);
    updHeight->SetTextSilently(SelHeight);
    DragY = Y;
  };
  const auto right = [&] {
    SelWidth += dx;
    updWidth->SetTextSilently(SelWidth);
    DragX = X;
  };
  const auto bottom = [&] {
    SelHeight += dy;
    updHeight->SetTextSilently(SelHeight);
    DragY = Y;
  };
  switch (HitCode) {
    // Moves the whole frame; width and height stay.
    case kHitInside:
      SelLeft += dx;
      SelTop += dy;
      updLeft->SetTextSilently(SelLeft);
      updTop->SetTextSilently(SelTop);
      DragX = X;
      DragY = Y;
      break;
    case kHitTop:
      if (topOk) top();
      break;
    case kHitLeft:
      if (leftOk) left();
      break;
    case kHitRight:
      if (rightOk) right();
      break;
    case kHitBottom:
      if (bottomOk) bottom();
      break;
    case kHitTopLeft:
      if (leftOk && topOk) {
        left();
        top();
      }
      break;
    case kHitBottomLeft:
      if (leftOk && bottomOk) {
        left();
        bottom();
      }
      break;
    case kHitTopRight:
      if (rightOk && topOk) {
        top();
        right();
      }
      break;
    case kHitBottomRight:
      if (rightOk && bottomOk) {
        right();
        bottom();
      }
      break;
    default:
      break;
  }

  // Draws the picture and frame at the new place and reports the frame's area with its handles.
  const TRect r = Selection();
  ShowPicture(r);
  ShowFrame(r);
  PaintBox1->Changed(Around(r, kFrameReach));
  return true;
}

// Commits the drag's values. After a press that grabbed nothing, Sel* still holds the values read
// on mouse down, so the fields get them back unchanged.
void TfrmPaste::PaintBox1MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  Dragging = false;
  updWidth->SetValue(SelWidth);
  updHeight->SetValue(SelHeight);
  updLeft->SetValue(SelLeft);
  updTop->SetValue(SelTop);
}

void TfrmPaste::updLeftChange() {
  // Erases the frame at the previous Sel* values before taking the new ones, so the old frame does
  // not stay on the canvas.
  ShowPicture(Around(TRect{SelLeft, SelTop, SelLeft + SelWidth, SelTop + SelHeight}, kFrameReach));
  SelLeft = updLeft->Value();
  SelTop = updTop->Value();
  SelWidth = updWidth->Value();
  SelHeight = updHeight->Value();
  const TRect r = Selection();
  ShowFrame(r);
  PaintBox1->Changed(Around(r, kFrameReach));
}

// Sets the values and Sel* directly, then repaints the whole box, which also clears the old frame.
void TfrmPaste::btnSelectAllClick() {
  updLeft->SetValue(0);
  updTop->SetValue(0);
  updWidth->SetValue(Picture->Width());
  updHeight->SetValue(Picture->Height());
  SelLeft = updLeft->Value();
  SelTop = updTop->Value();
  SelWidth = updWidth->Value();
  SelHeight = updHeight->Value();
  PaintBox1->Repaint();
}

void TfrmPaste::btnOkClick() {
  // Each field is read within its limits. Example: picture 100x80, target 32x32, selection
  // 0,0,64,32. With stretch, the fit is {32,16} and the 64x32 region is shrunk into it. Without
  // stretch, the fit is {32,32} and the top-left 32x32 of the selection is copied 1:1.
  const TRect r = ClampedSelection();
  const int sw = r.Width(), sh = r.Height(), l = r.Left, t = r.Top;
  const TFitSize fit =
      FitRegion(sw, sh, target_.ImageWidth, target_.ImageHeight, CheckBox1->isChecked());
  if (TBitmap* sel = target_.SelBmp) {
    sel->SetSize(fit.Width, fit.Height);
    // What lies past the picture comes out white; nothing is read outside it.
    sel->Canvas().Brush().SetColor(clWhite);
    sel->Canvas().FillRect(TRect{0, 0, fit.Width, fit.Height});
    if (CheckBox1->isChecked()) {
      // A white 24-bit copy of exactly the selection's size, so any part past the picture stays
      // white before stretching.
      TBitmap region;
      region.SetPixelFormat(pf24bit);
      region.SetSize(sw, sh);
      region.Canvas().Brush().SetColor(clWhite);
      region.Canvas().FillRect(TRect{0, 0, sw, sh});
      region.Canvas().CopyRect(TRect{0, 0, sw, sh}, Picture->Canvas(), TRect{l, t, l + sw, t + sh});
      sel->Canvas().StretchDraw(TRect{0, 0, fit.Width, fit.Height}, region);
    } else {
      sel->Canvas().CopyRect(TRect{0, 0, fit.Width, fit.Height}, Picture->Canvas(),
                             TRect{l, t, l + fit.Width, t + fit.Height});
    }
  }
  done(IDOK);
}

void TfrmPaste::btnCancelClick() { done(IDCANCEL); }

// Escape and the close box return IDCANCEL, like the Cancel button, rather than QDialog's
// Rejected.
void TfrmPaste::reject() { done(IDCANCEL); }
