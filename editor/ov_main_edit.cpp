// The floating selection, the clipboard and effect commands; the image list and its commands.
#include <QLabel>
#include <QListWidget>
#include <QPainter>

#include "editor/ov_main.h"
#include "paint/ov_BmpEffects.h"
#include "paint/ov_SelectTools.h"
#include "platform/ui/BitmapView.h"
#include "platform/ui/PaintBox.h"

void TfrmMain::CreateEditControls() {}

// ---- floating selection -------------------------------------------------------------------

void TfrmMain::DropSelection() {
  BeginUndoStep();
  FHasSelection = false;
  const int w = FWorkBmp->Width(), h = FWorkBmp->Height();
  TBitmap layer;
  layer.SetPixelFormat(pf24bit);
  layer.SetSize(w, h);
  layer.Canvas().Brush().SetColor(TransColor);
  layer.Canvas().FillRect(Rect(0, 0, w, h));
  layer.Canvas().Draw(FSelLeft, FSelTop, *FSelBmp);
  PasteTransparent(layer, *FWorkBmp, w, h, FOpacity);
  SetCanvasCursor(crDefault);
  PaintBox1->Repaint();
  StoreWorkImage();
  EndUndoStep();
}

void TfrmMain::tbtnCutClick() {}
void TfrmMain::tbtnCopyClick() {}
void TfrmMain::tbtnPasteClick() {}
void TfrmMain::tbtnClearClick() {}
void TfrmMain::mnuEditSelectAllClick() {}
void TfrmMain::pmuMergeClick() {}
void TfrmMain::mnuEffectFilpHorClick() {}
void TfrmMain::mnuEffectFilpVerClick() {}
void TfrmMain::mnuEffectRotateArbClick() {}
void TfrmMain::mnuEffectRotate90Click() {}
void TfrmMain::mnuEffectRotate270Click() {}
void TfrmMain::mnuEffectRotate180Click() {}
void TfrmMain::Timer1Timer() {}
void TfrmMain::PopupMenu2Popup() {}
void TfrmMain::WMMenuSelect() {}

// ---- image list ---------------------------------------------------------------------------

void TfrmMain::FillImageList() {
  const int n = FIcon ? FIcon->ImageCount() : 0;
  for (int i = 0; i < n; ++i) ListBox1->addItem(QString::number(i));
  if (n > 0) SelectImageEntry(0);
  UpdateImageCount();
}

void TfrmMain::ListBox1MeasureItem(int Index, int& Height) const {
  if (!FIcon || Index < 0 || Index >= FIcon->ImageCount()) return;
  Height = std::max(24, std::min(48, FIcon->XorBitmap(Index)->Height())) + 8;
}

void TfrmMain::ListBox1DrawItem(QPainter& Painter, int Index, const QRect& R, bool Selected) {
  if (!FIcon || FIcon->ImageCount() < 1 || Index < 0 || Index >= FIcon->ImageCount()) return;
  TBitmap* colour = FIcon->XorBitmap(Index);
  TBitmap* mask = FIcon->AndBitmap(Index);
  const int w = std::min(48, colour->Width()), h = std::min(48, colour->Height());
  const int entry = std::max(24, std::min(48, colour->Height())) + 8;
  // The thumbnail is combined with the entry's own background, as the list shows it.
  const QColor back = ListBox1->palette().color(Selected ? QPalette::Highlight : QPalette::Base);
  TBitmap thumb;
  thumb.SetPixelFormat(pf24bit);
  thumb.SetSize(w, h);
  thumb.Canvas().Brush().SetColor(RGB(back.red(), back.green(), back.blue()));
  thumb.Canvas().FillRect(Rect(0, 0, w, h));
  BitBlt(&thumb.Canvas(), 0, 0, w, h, &mask->Canvas(), 0, 0, SRCAND);
  BitBlt(&thumb.Canvas(), 0, 0, w, h, &colour->Canvas(), 0, 0, SRCINVERT);
  ui::PaintBitmap(Painter, QPoint(R.left() + (56 - w) / 2, R.top() + 4), thumb, QRect(0, 0, w, h));
  const int x = R.left() + 56;
  const int y = R.top() + (entry - 2 * FItemHeight) / 2;
  const int bpp = int(FIcon->IR()->Images[Index].BitCount);
  const auto flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
  Painter.drawText(QRect(x, y, R.right() - x, FItemHeight), flags,
                   QStringLiteral("%1 x %2").arg(colour->Width()).arg(colour->Height()));
  Painter.drawText(QRect(x, y + FItemHeight, R.right() - x, FItemHeight), flags,
                   QString::number(bpp) + QStringLiteral(" 位 "));
  UpdateImageCount();
}

void TfrmMain::UpdateImageCount() {
  labImageCount->setText(QStringLiteral("分支图像的数量:  ") + QString::number(ListBox1->count()));
}

void TfrmMain::ListBox1Click() {}
void TfrmMain::ListBox1MouseDown(Qt::MouseButton, TShiftState, int, int) {}
void TfrmMain::ListBox1MouseUp(Qt::MouseButton, TShiftState, int, int) {}
void TfrmMain::btnImageAddClick() {}
void TfrmMain::btnImageDelClick() {}
void TfrmMain::btnChangeFmtClick() {}
void TfrmMain::btnDuplicateClick() {}
