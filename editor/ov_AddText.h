// The text dialog: a line of text and its font and colour, with a centred preview of the
// pixels the text tool will place.
#pragma once

#include <QDialog>
#include <QFont>
#include <QString>

#include "platform/gdi/gdi_types.h"
#include "platform/ui/FontDialog.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;

class TfrmText : public QDialog {
  Q_OBJECT

 public:
  static constexpr int mrOk = 1;
  static constexpr int mrCancel = 2;

  // The dialog reads the colour of TextFont and, on OK, writes the chosen font, its colour
  // and the text into the three fields it is given.
  TfrmText(QFont& TextFont, TColor& TextColor, QString& TextString, QWidget* parent = nullptr);

  // Where the font dialog starts each time this dialog opens: the window font at 9 points,
  // regular.
  static QFont FormFont();

  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* btnFont = nullptr;
  QLabel* Label2 = nullptr;
  QFrame* Panel1 = nullptr;
  QWidget* PaintBox1 = nullptr;
  QFrame* Bevel1 = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  ui::FontDialog FontDlg1;

 public slots:
  void FormCreate();
  void Edit1Change();
  void btnFontClick();
  void PaintBox1Paint(QPainter& Painter);
  void btnOkClick();
  void btnCancelClick();
  void FormKeyUp(int Key);

 public:
  // The close box and Esc cancel.
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QFont& textFont_;
  TColor& textColor_;
  QString& textString_;
  // Enter acts on its release only after a press this dialog received: the release of
  // the Enter that closed the font dialog is not ours.
  bool enterPressed_ = false;
};
