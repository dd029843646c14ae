// The picture region selector: a picture at actual size with a dotted frame and eight handles
// around a region that the user drags or types into four spin edits. The editor opens it as
// its paste dialog; the converter's main window is built on it.
//
// The editor's paste command uses it like this:
//
//   TPasteTarget target;
//   target.Bounds = geometry();                  // the dialog covers the main window
//   target.ImageWidth = FWorkBmp->Width();       // the region is fitted to the current image
//   target.ImageHeight = FWorkBmp->Height();
//   target.SelBmp = FSelBmp.get();               // written on OK only
//   TfrmPaste dialog(target, this);
//   dialog.AssignPicture(clipboardBitmap);       // starts the selection at the image's size
//   dialog.setWindowTitle(caption);
//   if (dialog.exec() == IDOK) ...               // IDOK (1) or IDCANCEL (2)
#pragma once

#include <QDialog>
#include <memory>

#include "platform/gdi/Graphics.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

namespace ui {
class TPaintBox;
class TSpinEdit;
}  // namespace ui

// The dotted outline of R with eight handles; leaves the canvas with a solid pen and a white
// brush.
void DrawCropFrame(TCanvas& Canvas, const TRect& R);

// All that the paste dialog knows of the editor's main window.
struct TPasteTarget {
  QRect Bounds;        // the main window's geometry: the dialog takes it
  int ImageWidth = 0;  // size of the current image (FWorkBmp)
  int ImageHeight = 0;
  TBitmap* SelBmp = nullptr;  // FSelBmp: 24-bit, sized and filled on OK, untouched on Cancel
};

// The region's size once fitted to a target of IW x IH: kept when it fits; else, with stretch,
// scaled to fit keeping its aspect ratio, without stretch cut to the target.
struct TFitSize {
  int Width;
  int Height;
};
TFitSize FitRegion(int SW, int SH, int IW, int IH, bool Stretch);

class TfrmPaste : public QDialog {
  Q_OBJECT

 public:
  // The editor's paste dialog.
  explicit TfrmPaste(const TPasteTarget& target, QWidget* parent = nullptr);
  ~TfrmPaste() override;

  // The opener's assignment of the picture: takes a copy and runs PictureChanged.
  void AssignPicture(const TBitmap& picture);

  // The selection (L, T, L + W, T + H) as the spin edits hold it.
  TRect Selection() const;
  // The same with each value as leaving its field would make it: inside its limits.
  TRect ClampedSelection() const;

  // Selector controls, both programs.
  QWidget* Panel1 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  ui::TSpinEdit* updLeft = nullptr;
  ui::TSpinEdit* updTop = nullptr;
  ui::TSpinEdit* updWidth = nullptr;
  ui::TSpinEdit* updHeight = nullptr;
  QPushButton* btnSelectAll = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  QWidget* Panel3 = nullptr;
  ui::TPaintBox* PaintBox1 = nullptr;
  // The editor's dialog only.
  QWidget* Panel2 = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

  std::unique_ptr<TBitmap> Picture;
  bool Dragging = false;
  int HitCode = 9;
  int DragX = 0;
  int DragY = 0;
  int SelLeft = 0;
  int SelTop = 0;
  int SelWidth = 0;
  int SelHeight = 0;

 public slots:
  void PictureChanged();
  virtual void PaintBox1Paint();
  void PaintBox1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  virtual void PaintBox1MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
  void PaintBox1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void updLeftChange();
  void btnSelectAllClick();
  void btnOkClick();
  void btnCancelClick();

 protected:
  // A window of its own built on the selector: makes the selector's controls and binds them;
  // the window places them.
  TfrmPaste(QWidget* parent, Qt::WindowFlags flags);
  // Sets the limits of the four spin edits for the picture and the starting selection.
  void TakePicture(int startWidth, int startHeight);
  // Copies the picture 1:1 onto PaintBox1 over r; DrawCropFrame on PaintBox1 around r.
  void ShowPicture(const TRect& r);
  void ShowFrame(const TRect& r);
  void reject() override;
  // One step of a drag; false when nothing was grabbed.
  bool DragStep(int X, int Y);

 private:
  void CreateSelector();
  void PlaceEditorForm();

  TPasteTarget target_;
};
