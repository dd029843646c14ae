// The floating selection, the clipboard and effect commands; the image list and its commands.
#include <QAbstractItemDelegate>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

#include "editor/ov_AddImage.h"
#include "editor/ov_PasteBmp.h"
#include "editor/ov_main.h"
#include "paint/ov_BmpEffects.h"
#include "paint/ov_SelectTools.h"
#include "platform/ui/BitmapView.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/UiMessages.h"

namespace {

// Keeps a menu item's enabled state equal to its toolbar button's at all times, so the
// item's key does what the toolbar shows.
class EnabledFollower : public QObject {
 public:
  // The follower is a child of the button and is destroyed with it. It copies the button's state
  // once at creation and then again on every EnabledChange.
  EnabledFollower(QWidget* button, QAction* item) : QObject(button), item_(item) {
    button->installEventFilter(this);
    item_->setEnabled(button->isEnabled());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::EnabledChange)
      item_->setEnabled(static_cast<QWidget*>(watched)->isEnabled());
    // Returning false lets the button handle the event as usual.
    return false;
  }

 private:
  QAction* item_;
};

// Takes the moves of a held button from the image list, so its selection stays on the
// pressed entry while an entry is dragged.
class HeldMoveFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Returns true, swallowing the event, only for mouse moves with some button held. Moves with no
  // button held reach the list unchanged.
  bool eventFilter(QObject*, QEvent* e) override {
    return e->type() == QEvent::MouseMove &&
           static_cast<QMouseEvent*>(e)->buttons() != Qt::NoButton;
  }
};

}  // namespace

// Connects the edit, effect and image-list commands. RunModal is a replaceable function that every
// dialog in this file passes through. By default it runs the dialog's own event loop.
void TfrmMain::CreateEditControls() {
  RunModal = [](QDialog& dialog) { return dialog.exec(); };
  FNewSelBmp = std::make_unique<TBitmap>();
  FNewSelBmp->SetPixelFormat(pf24bit);
  const std::pair<QToolButton*, QAction*> follow[] = {
      {tbtnSave, mnuFileSave}, {tbtnUndo, mnuEditUndo}, {tbtnRedo, mnuEditRedo},
      {tbtnCut, mnuEditCut},   {tbtnCopy, mnuEditCopy}, {tbtnPaste, mnuEditPaste},
      {tbtnClear, mnuEditDel}};
  // Each follower is owned by its button, so nothing here deletes them.
  for (const auto& [button, item] : follow) new EnabledFollower(button, item);
  ConnectCommand(&TfrmMain::tbtnCutClick, tbtnCut, {mnuEditCut, pmuCut});
  ConnectCommand(&TfrmMain::tbtnCopyClick, tbtnCopy, {mnuEditCopy, pmuCopy});
  ConnectCommand(&TfrmMain::tbtnPasteClick, tbtnPaste, {mnuEditPaste, pmuPaste});
  ConnectCommand(&TfrmMain::tbtnClearClick, tbtnClear, {mnuEditDel, pmuDelete});
  ConnectCommand(&TfrmMain::mnuEditSelectAllClick, nullptr, {mnuEditSelectAll, pmuSelectAll});
  ConnectCommand(&TfrmMain::pmuMergeClick, nullptr, {pmuMerge});
  ConnectCommand(&TfrmMain::mnuEffectFilpHorClick, nullptr, {mnuEffectFilpHor});
  ConnectCommand(&TfrmMain::mnuEffectFilpVerClick, nullptr, {mnuEffectFilpVer});
  ConnectCommand(&TfrmMain::mnuEffectRotateArbClick, nullptr, {mnuEffectRotateArb});
  ConnectCommand(&TfrmMain::mnuEffectRotate90Click, nullptr, {mnuEffectRotate90});
  ConnectCommand(&TfrmMain::mnuEffectRotate270Click, nullptr, {mnuEffectRotate270});
  ConnectCommand(&TfrmMain::mnuEffectRotate180Click, nullptr, {mnuEffectRotate180});
  // The main menu's items take the toolbar's states when a menu opens.
  for (QMenu* m : {mnuFile, mnuEdit, mnuView, mnuImage, mnuEffect, mnuTool, mnuHelp})
    connect(m, &QMenu::aboutToShow, this, &TfrmMain::WMMenuSelect);
  connect(PopupMenu2, &QMenu::aboutToShow, this, &TfrmMain::PopupMenu2Popup);
  connect(PaintBox1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu2->popup(PaintBox1->mapToGlobal(at)); });
  connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);

  // image list and its commands
  connect(ListBox1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(ListBox1->viewport()->mapToGlobal(at)); });
  connect(ListBox1, &QListWidget::currentRowChanged, this, &TfrmMain::ListBox1Click);
  ConnectCommand(&TfrmMain::btnImageAddClick, btnImageAdd, {mnuImageNew, pmuImgAdd});
  ConnectCommand(&TfrmMain::btnImageDelClick, btnImageDel, {mnuImageDel, pmuImgDel});
  ConnectCommand(&TfrmMain::btnChangeFmtClick, btnChangeFmt, {mnuImageConv, pmuImgConv});
  ConnectCommand(&TfrmMain::btnDuplicateClick, btnDuplicate, {mnuImageDup, pmuImgDup});
  // Qt's built-in drag and drop is switched off. Reordering is done by ListBox1MouseDown and
  // ListBox1MouseUp, which swap two images.
  ListBox1->setDragDropMode(QAbstractItemView::NoDragDrop);
  ListBox1->viewport()->installEventFilter(new HeldMoveFilter(ListBox1));
  // The highlight is the current image's, whatever Qt's mouse handling selects after our own
  // handlers ran (a release over another entry selects it without making it current).
  connect(ListBox1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    const int i = CurrentImage();
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    if (i >= 0 && (selected.size() != 1 || ListBox1->row(selected.first()) != i))
      SelectImageEntry(i);
  });
}

// ---- floating selection -------------------------------------------------------------------

void TfrmMain::DropSelection() {
  // Builds a layer the size of the image, filled with TransColor, with the floating selection
  // drawn at its position. That layer is merged onto the working bitmap at FOpacity. The merge and
  // the StoreWorkImage call both fall inside one undo step. FHasSelection is cleared first, so the
  // repaint no longer shows a floating part.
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

// Editing needs at least one image and the RGB mode, not the alpha mode.
bool TfrmMain::CanEditImage() const { return FIcon->ImageCount() >= 1 && !FAlphaMode; }

void TfrmMain::CopySelection() {
  FClipboard->PutBitmap(*FSelBmp);
  // Paste is enabled at once, without waiting for Timer1 to see the clipboard.
  tbtnPaste->setEnabled(true);
}

// Clears, where the selection lies now, the image pixels that its opaque pixels cover: a
// lasso's corners outside its outline keep what they hold.
void TfrmMain::ClearUnderSelection() {
  // Both the rows and the columns are clipped to the image. For example, with FSelLeft = -3,
  // selection columns 0 to 2 are skipped. After storing the image inside its own undo step, the
  // previous tool is restored.
  BeginUndoStep();
  FHasSelection = false;
  const int w = FWorkBmp->Width(), h = FWorkBmp->Height();
  for (int y = 0; y < FSelBmp->Height(); ++y) {
    const int iy = FSelTop + y;
    if (iy < 0 || iy >= h) continue;
    const BYTE* s = FSelBmp->ScanLine(y);
    BYTE* d = FWorkBmp->ScanLine(iy);
    for (int x = 0; x < FSelBmp->Width(); ++x) {
      const int ix = FSelLeft + x;
      if (ix < 0 || ix >= w || IsTrans(s + 3 * x)) continue;
      PutTrans(d + 3 * ix);
    }
  }
  StoreWorkImage();
  EndUndoStep();
  PaintBox1->Repaint();
  RestoreLastTool();
}

bool TfrmMain::StartSelection(int Left, int Top) {
  // An empty selection bitmap starts nothing and returns false. Otherwise the selection floats at
  // (Left, Top) and the move-and-scale tool is switched on.
  if (FSelBmp->Empty()) return false;
  FSelLeft = Left;
  FSelTop = Top;
  FHasSelection = true;
  PaintBox1->Repaint();
  ClickButton(btnMoveScale);
  return true;
}

void TfrmMain::tbtnCutClick() {
  // The checks run inside the deferred work, so they test the state at the moment it runs. The
  // selection is copied before the pixels under it are cleared.
  RunWhenIdle([this] {
    if (!FHasSelection || FAlphaMode) return;
    CopySelection();
    ClearUnderSelection();
  });
}

void TfrmMain::tbtnCopyClick() {
  if (!FHasSelection || FAlphaMode) return;
  CopySelection();
}

void TfrmMain::tbtnClearClick() {
  RunWhenIdle([this] {
    if (!FHasSelection || FAlphaMode) return;
    ClearUnderSelection();
  });
}

void TfrmMain::tbtnPasteClick() {
  RunWhenIdle([this] {
    // Stops when editing is not possible or the clipboard holds no image. Any floating selection
    // is merged into the image before the pasted picture replaces it.
    if (!CanEditImage() || !FClipboard->HasImage()) return;
    // Read once: the dialog gets the very picture whose size was tested.
    const QImage image = FClipboard->Image();
    if (image.isNull()) return;
    if (FHasSelection) DropSelection();
    TBitmap picture;
    ui::ImageToBitmap(image, picture, TransColor);
    const int w = FWorkBmp->Width(), h = FWorkBmp->Height();
    // A picture more than 8 pixels wider or taller than the image goes through TfrmPaste, which is
    // given FSelBmp as its target. For a 32 x 32 image, a 40 x 40 picture is taken whole, while a
    // 41 x 32 one opens the dialog. Cancelling that dialog leaves no selection.
    if (picture.Width() > w + 8 || picture.Height() > h + 8) {
      TPasteTarget target;
      target.Bounds = geometry();
      target.ImageWidth = w;
      target.ImageHeight = h;
      target.SelBmp = FSelBmp.get();
      TfrmPaste dialog(target, this);
      dialog.AssignPicture(picture);
      dialog.setWindowTitle(QStringLiteral("在剪切板选择图片的一部份"));
      if (RunModal(dialog) != IDOK) return;
    } else {
      FSelBmp->Assign(picture);
    }
    // Centres the selection on the image. Centring may give negative coordinates, for example (32
    // - 40) / 2 = -4.
    StartSelection((w - FSelBmp->Width()) / 2, (h - FSelBmp->Height()) / 2);
  });
}

void TfrmMain::mnuEditSelectAllClick() {
  RunWhenIdle([this] {
    if (!CanEditImage()) return;
    if (FHasSelection) DropSelection();
    // The whole working image becomes the selection at (0, 0), and copy, cut and clear are enabled
    // for it.
    FSelBmp->Assign(*FWorkBmp);
    for (QToolButton* b : {tbtnCopy, tbtnCut, tbtnClear}) b->setEnabled(true);
    StartSelection(0, 0);
  });
}

void TfrmMain::pmuMergeClick() {
  if (FHasSelection) DropSelection();
}

// Selects the whole image when nothing is selected, then returns whether a selection exists.
bool TfrmMain::SelectionForEffect() {
  if (!CanEditImage()) return false;
  if (!FHasSelection) mnuEditSelectAllClick();
  return FHasSelection;
}

// Effects change only the floating selection's bitmap, not the image under it, until the selection
// is dropped.
void TfrmMain::ApplyEffect(void (*Effect)(TBitmap&)) {
  if (!SelectionForEffect()) return;
  Effect(*FSelBmp);
  PaintBox1->Repaint();
}

void TfrmMain::mnuEffectFilpHorClick() { ApplyEffect(FlipHorizontal); }
void TfrmMain::mnuEffectFilpVerClick() { ApplyEffect(FlipVertical); }
void TfrmMain::mnuEffectRotate90Click() { ApplyEffect(Rotate90); }
void TfrmMain::mnuEffectRotate270Click() { ApplyEffect(Rotate270); }
void TfrmMain::mnuEffectRotate180Click() { ApplyEffect(Rotate180); }

void TfrmMain::mnuEffectRotateArbClick() {
  if (!SelectionForEffect()) return;
  QInputDialog query(this);
  query.setInputMode(QInputDialog::TextInput);
  query.setWindowTitle(QStringLiteral("任意旋转"));
  query.setLabelText(QStringLiteral("度数 (0-360)"));
  query.setTextValue(QStringLiteral("45"));
  if (RunModal(query) != QDialog::Accepted) return;
  bool whole = false;
  // Only a whole number is accepted. A value outside 1 to 359 returns silently, which includes 0
  // and 360. FHasSelection is tested again after the dialog closes.
  const int degrees = query.textValue().trimmed().toInt(&whole);
  if (!whole) {
    ui::ShowMessage(this, QStringLiteral("无效的度数."));
    return;
  }
  if (degrees < 1 || degrees > 359 || !FHasSelection) return;
  // A turn that leaves nothing (a single pixel at 30 degrees) keeps the selection as it was.
  TBitmap turned;
  // The rotation runs on a copy, so an empty result leaves FSelBmp as it was.
  turned.Assign(*FSelBmp);
  RotateBitmap(turned, degrees);
  if (turned.Empty()) return;
  FSelBmp->Assign(turned);
  PaintBox1->Repaint();
}

void TfrmMain::WMMenuSelect() {
  const std::pair<QAction*, QToolButton*> follow[] = {
      {mnuFileSave, tbtnSave}, {mnuEditUndo, tbtnUndo}, {mnuEditRedo, tbtnRedo},
      {mnuEditCut, tbtnCut},   {mnuEditCopy, tbtnCopy}, {mnuEditPaste, tbtnPaste},
      {mnuEditDel, tbtnClear}};
  for (const auto& [item, button] : follow) item->setEnabled(button->isEnabled());
}

void TfrmMain::PopupMenu2Popup() {
  pmuCut->setEnabled(tbtnCut->isEnabled());
  pmuCopy->setEnabled(tbtnCopy->isEnabled());
  pmuPaste->setEnabled(tbtnPaste->isEnabled());
  pmuDelete->setEnabled(tbtnClear->isEnabled());
  pmuSelectAll->setEnabled(mnuEditSelectAll->isEnabled());
  // Merge is offered only while a selection floats.
  pmuMerge->setEnabled(FHasSelection);
}

void TfrmMain::Timer1Timer() {
  // The timer only ever enables Paste; it never disables it.
  if (FClipboard->HasImage()) tbtnPaste->setEnabled(true);
}

// ---- image list ---------------------------------------------------------------------------

void TfrmMain::FillImageList() {
  // Each entry's text is its index. With no icon the list stays empty, but the count label is
  // still updated.
  const int n = FIcon ? FIcon->ImageCount() : 0;
  for (int i = 0; i < n; ++i) ListBox1->addItem(QString::number(i));
  if (n > 0) SelectImageEntry(0);
  UpdateImageCount();
}

void TfrmMain::ListBox1MeasureItem(int Index, int& Height) const {
  if (!FIcon || Index < 0 || Index >= FIcon->ImageCount()) return;
  // The entry height is the image height clamped to 24 to 48, plus 8. A 16-pixel image gives 32, a
  // 32-pixel image gives 40 and a 64-pixel image gives 56. An index out of range leaves Height as
  // the caller set it.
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
  // The thumbnail starts as the entry's background colour. The mask is ANDed onto it and the
  // colour part XORed over it, so masked pixels show that background.
  thumb.Canvas().Brush().SetColor(RGB(back.red(), back.green(), back.blue()));
  thumb.Canvas().FillRect(Rect(0, 0, w, h));
  BitBlt(&thumb.Canvas(), 0, 0, w, h, &mask->Canvas(), 0, 0, SRCAND);
  BitBlt(&thumb.Canvas(), 0, 0, w, h, &colour->Canvas(), 0, 0, SRCINVERT);
  // The thumbnail is centred across a 56-pixel column and 4 pixels below the entry's top edge.
  ui::PaintBitmap(Painter, QPoint(R.left() + (56 - w) / 2, R.top() + 4), thumb, QRect(0, 0, w, h));
  const int x = R.left() + 56;
  // The two text lines are centred vertically in the entry. For example, with a 40-pixel entry and
  // FItemHeight = 14, they start (40 - 28) / 2 = 6 pixels down.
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

// Clears both the RGB and the alpha undo histories and disables Undo and Redo.
void TfrmMain::DiscardHistories() {
  DeleteUndoFiles();
  FUndoRGB->Reset();
  FUndoAlpha->Reset();
  tbtnUndo->setEnabled(false);
  tbtnRedo->setEnabled(false);
}

void TfrmMain::RepaintImageViews() {
  PaintBox2->Repaint();
  PaintBox3->Repaint();
}

void TfrmMain::RefillImageList() {
  {
    // Blocking signals keeps clear() from emitting currentRowChanged into ListBox1Click while the
    // list is empty.
    const QSignalBlocker block(ListBox1);
    ListBox1->clear();
  }
  FillImageList();
}

// Refuses to run in alpha mode. A floating selection is merged into the image before the image set
// changes.
bool TfrmMain::StartImageCommand() {
  if (FAlphaMode) return false;
  if (FHasSelection) DropSelection();
  return true;
}

void TfrmMain::FinishImageCommand() {
  // The histories are discarded because the set of images has changed, and Save is enabled.
  DiscardHistories();
  ReapplyCurrentTool();
  tbtnSave->setEnabled(true);
  RepaintImageViews();
}

void TfrmMain::AppendImageEntry() {
  const int n = ListBox1->count();
  {
    // The new entry, labelled with its index, is added with signals blocked. SelectImageEntry then
    // makes it the current entry.
    const QSignalBlocker block(ListBox1);
    ListBox1->addItem(QString::number(n));
  }
  SelectImageEntry(n);
}

void TfrmMain::ListBox1Click() {
  // Switching images ends any drawing, lasso, alpha mode and floating selection without merging
  // it. The undo histories are also dropped.
  RunWhenIdle([this] {
    const int i = CurrentImage();
    if (i < 0) return;
    DiscardHistories();
    FDrawing = false;
    FLassoActive = false;
    FAlphaMode = false;
    FHasSelection = false;
    LoadWorkImage(i);
    LayoutCanvas(i);
    ReapplyCurrentTool();
    RepaintImageViews();
  });
}

void TfrmMain::ListBox1MouseDown(Qt::MouseButton, TShiftState, int X, int Y) {
  if (FIcon->ImageCount() < 1) return;
  // Switches back to RGB mode first. The pressed row is recorded, or -1 when the press lands on no
  // entry, in which case FListDragging is not set.
  if (FAlphaMode) ClickButton(tbtnModeRGB);
  QListWidgetItem* item = ListBox1->itemAt(X, Y);
  FListDragFrom = item ? ListBox1->row(item) : -1;
  if (item) FListDragging = true;
}

void TfrmMain::ListBox1MouseUp(Qt::MouseButton, TShiftState, int X, int Y) {
  if (FIcon->ImageCount() < 1 || !FListDragging) return;
  FListDragging = false;
  QListWidgetItem* item = ListBox1->itemAt(X, Y);
  const int from = FListDragFrom, to = item ? ListBox1->row(item) : -1;
  // A release on no entry, or on the pressed entry, swaps nothing. For example, press on entry 2
  // and release on entry 0: ExchangeImages(2, 0) runs, and the list is rebuilt showing image 0.
  if (to < 0 || to == from) return;
  RunWhenIdle([this, from, to] {
    if (!FIcon->ExchangeImages(from, to)) return;
    RefillImageList();
    LoadWorkImage(0);
    LayoutCanvas(0);
    SelectImageEntry(0);
    DiscardHistories();
    ReapplyCurrentTool();
    RepaintImageViews();
    tbtnSave->setEnabled(true);
  });
}

void TfrmMain::btnImageAddClick() {
  RunWhenIdle([this] {
    if (!StartImageCommand()) return;
    TfrmNew dialog(FNewWidth, FNewHeight, FNewBpp, this);
    dialog.setWindowTitle(QStringLiteral("添加新的图像"));
    // Only the dialog's result 1 goes on. Any other result leaves the icon unchanged.
    if (RunModal(dialog) != 1) return;
    if (!FIcon->AddImage(FNewWidth, FNewHeight, WORD(FNewBpp))) {
      ui::ShowMessage(this, QStringLiteral("添加新图像失败."));
      return;
    }
    AppendImageEntry();
    const int n = ListBox1->count() - 1;
    LoadWorkImage(n);
    LayoutCanvas(n);
    FinishImageCommand();
  });
}

void TfrmMain::btnImageDelClick() {
  RunWhenIdle([this] {
    // An icon with one image cannot lose it. After a deletion the list is rebuilt and image 0 is
    // shown.
    if (FIcon->ImageCount() < 2 || !StartImageCommand()) return;
    const int i = CurrentImage();
    if (i < 0) return;
    if (!FIcon->DeleteImage(i)) {
      ui::ShowMessage(this, QStringLiteral("删除当前图像失败."));
      return;
    }
    RefillImageList();
    LoadWorkImage(0);
    LayoutCanvas(0);
    FinishImageCommand();
  });
}

void TfrmMain::btnChangeFmtClick() {
  RunWhenIdle([this] {
    if (!StartImageCommand()) return;
    const int i = CurrentImage();
    if (i < 0) return;
    const TBitmap* image = FIcon->XorBitmap(i);
    // The caption shows the image's size and bit depth before the change.
    const QString caption = QStringLiteral("改变图像的格式 (原始:%1x%2 %3位 )")
                                .arg(image->Width())
                                .arg(image->Height())
                                .arg(FIcon->IR()->Images[i].BitCount);
    TfrmNew dialog(FNewWidth, FNewHeight, FNewBpp, this);
    dialog.setWindowTitle(caption);
    if (RunModal(dialog) != 1) return;
    if (!FIcon->ChangeImageFormat(i, FNewWidth, FNewHeight, WORD(FNewBpp))) {
      ui::ShowMessage(this, QStringLiteral("改变图像的格式 失败."));
      return;
    }
    // The entry's height follows the new image height.
    emit ListBox1->itemDelegate()->sizeHintChanged(ListBox1->model()->index(i, 0));
    ListBox1->viewport()->update();
    LoadWorkImage(i);
    LayoutCanvas(i);
    FinishImageCommand();
  });
}

void TfrmMain::btnDuplicateClick() {
  RunWhenIdle([this] {
    if (!StartImageCommand()) return;
    const int i = CurrentImage();
    if (i < 0) return;
    if (!FIcon->DuplicateImage(i)) {
      ui::ShowMessage(this, QStringLiteral("复制图像失败."));
      return;
    }
    // The copy is appended at the end of the list and becomes the image being edited.
    AppendImageEntry();
    LoadWorkImage(ListBox1->count() - 1);
    FinishImageCommand();
  });
}
