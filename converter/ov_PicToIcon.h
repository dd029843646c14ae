// The converter's main window: the picture region selector with an icon size, a live preview
// of the icon and saving the region as a one-image icon file.
#pragma once

#include <QString>
#include <array>
#include <memory>
#include <string>

#include "editor/ov_PasteBmp.h"
#include "platform/ui/FileDialog.h"

class QAction;
class QComboBox;
class QFrame;
class QMenu;
class QMenuBar;
class QStatusBar;

// Reads a picture by its name: ".JPG" in any case as JPEG, anything else as a Windows bitmap.
// Pictures are kept in 24 bits (32 when the file has them), so that painting needs no copy.
bool LoadPicture(const QString& fileName, TBitmap& picture, std::string* error);

// The icon's square of Size pixels from Region of Picture onto (0, 0) of Target: the whole
// region stretched into it, or the square at the region's top-left corner. Pixels past the
// picture are white; nothing outside the picture is read.
void DrawIconSquare(TCanvas& Target, int Size, TBitmap& Picture, const TRect& Region, bool Stretch);

// The icon side of a size-box item: 16, 32, else 48.
int IconSizeOfItem(int index);

class TfrmPicToIcon : public TfrmPaste {
  Q_OBJECT

 public:
  explicit TfrmPicToIcon(QWidget* parent = nullptr);
  ~TfrmPicToIcon() override;

  QLabel* Label5 = nullptr;
  QComboBox* cmbSize = nullptr;
  QLabel* Label6 = nullptr;
  QFrame* Panel4 = nullptr;
  ui::TPaintBox* PaintBox2 = nullptr;
  QWidget* Panel5 = nullptr;
  QPushButton* btnSave = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  std::array<QLabel*, 2> StatusPanels{};
  QMenuBar* MainMenu1 = nullptr;
  QMenu* mnuFile = nullptr;
  QAction* mnuFileOpen = nullptr;
  QAction* mnuFileExit = nullptr;
  ui::TFileDialog OpenPicDlg{ui::TFileDialog::Open};
  ui::TFileDialog SaveDlg{ui::TFileDialog::Save};

  std::unique_ptr<TBitmap> Preview;
  QString FileName;
  bool PictureShown = false;
  int IconSize = 0;

  void ResetSelection();

 public slots:
  void PaintBox1Paint() override;
  void PaintBox1MouseMove(Qt::KeyboardModifiers Shift, int X, int Y) override;
  void PaintBox2Paint();
  void cmbSizeClick();
  void mnuFileOpenClick();
  void mnuFileExitClick();
  void btnSaveClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void reject() override {}  // Esc does not close the main window

 private:
  void PlaceForm();
  void DrawPreview();
  // The square of the preview inside PaintBox2.
  TRect PreviewSquare() const;
  void Tell(const QString& text, unsigned icon);
};
