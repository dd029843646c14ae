// The new-image dialog: a standard or custom size and a colour depth for the
// image that Add or Change format makes next.
#pragma once

#include <QDialog>

class QCheckBox;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QRadioButton;

namespace ui {
class TSpinEdit;
}

class TfrmNew : public QDialog {
  Q_OBJECT

 public:
  // On OK the choice goes into these fields of the opener (the main window's
  // size and depth of the next new image); Cancel and Esc leave them.
  TfrmNew(int& newWidth, int& newHeight, int& newBpp, QWidget* parent = nullptr);

  QGroupBox* GroupBox1;
  QRadioButton* rdoSiz16x16;
  QRadioButton* rdoSiz24x24;
  QRadioButton* rdoSiz32x32;
  QRadioButton* rdoSiz48x48;
  QRadioButton* rdoSizCustom;
  QGroupBox* grpCustom;
  QLabel* labWidth;
  ui::TSpinEdit* updWidth;
  QLabel* labHeight;
  ui::TSpinEdit* updHeight;
  QCheckBox* ckbQuadrate;
  QGroupBox* GroupBox3;
  QRadioButton* rdoClr1bpp;
  QRadioButton* rdoClr4bpp;
  QRadioButton* rdoClr8bpp;
  QRadioButton* rdoClr16bpp;
  QRadioButton* rdoClr24bpp;
  QRadioButton* rdoClr32bpp;
  QPushButton* btnDefault;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  QFrame* Bevel1;

  int NewWidth = 0;
  int NewHeight = 0;
  int NewBpp = 0;

  // Modal results: 1 for OK, 2 for Cancel, Esc and the close button.
  void reject() override;

 public slots:
  void FormCreate();
  void rdoSiz16x16Click();
  void rdoSiz24x24Click();
  void rdoSiz32x32Click();
  void rdoSiz48x48Click();
  void rdoSizCustomClick();
  void rdoClr1bppClick();
  void rdoClr4bppClick();
  void rdoClr8bppClick();
  void rdoClr16bppClick();
  void rdoClr24bppClick();
  void rdoClr32bppClick();
  void updWidthClick();
  void updHeightClick();
  void ckbQuadrateClick();
  void btnDefaultClick();
  void btnOkClick();
  void btnCancelClick();

 protected:
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void BuildLayout();
  void ConnectHandlers();
  void FormKeyUp(QKeyEvent* event);
  // Brings typed sizes within the limits, as leaving their fields does, before they are used.
  void TakeTypedSize();

  int& fNewWidth_;
  int& fNewHeight_;
  int& fNewBpp_;
};
