// The settings dialog: the two reserved colours and the size and depth of new images, written
// to the settings store for the next start.
#pragma once

#include <QColor>
#include <QDialog>
#include <functional>

#include "platform/gdi/gdi_types.h"

class QColorDialog;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace ui {
class TSpinEdit;
}

// The values in use that the dialog opens with.
struct TConfigPresets {
  TColor TransColor = 0;
  TColor InvertColor = 0;
  int NewWidth = 48;
  int NewBpp = 8;
};

class TfrmConfig : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmConfig(QWidget* parent = nullptr);

  void Preset(const TConfigPresets& Presets);
  // The colours the swatches show.
  TColor TransClr() const { return transClr_; }
  TColor InvertClr() const { return invertClr_; }
  // The depth of the selected depth item; 8 when none is selected.
  int SelectedBpp() const;

  QFrame* Bevel1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* labTransClr = nullptr;
  QPushButton* btnCfgTrans = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* labInvertClr = nullptr;
  QPushButton* btnCfgInvert = nullptr;
  QFrame* Bevel2 = nullptr;
  QLabel* Label5 = nullptr;
  ui::TSpinEdit* updSize = nullptr;
  QLabel* Label6 = nullptr;
  QComboBox* cmbBpp = nullptr;
  QPushButton* btnDefault = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnCancel = nullptr;
  QColorDialog* ColorDlg = nullptr;

  // Shows ColorDlg modally; true on OK. Tests answer it in place of a user.
  std::function<bool(QColorDialog&)> ExecColorDialog;

 public slots:
  void btnCfgTransClick();
  void btnCfgInvertClick();
  void btnSaveClick();
  void btnDefaultClick();
  void btnCancelClick();

 private:
  void SetSwatch(QLabel* Swatch, TColor& Field, TColor Color);
  bool ChooseColor(TColor& Color);
  // Writes the four values in order; false, after telling the user, when the store failed.
  bool WriteSettings(TColor Trans, TColor Invert, int Size, int Bpp);

  TColor transClr_ = 0;
  TColor invertClr_ = 0;
  // Qt forgets the chosen colour on a cancel; the dialog reopens at the one last taken.
  QColor lastColor_ = Qt::black;
};
