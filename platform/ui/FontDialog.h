// The font dialog: face, style, size, underline and strike-out from Qt's own font
// picker, with a colour row below it, OK and Cancel.
#pragma once

#include <QDialog>

#include "platform/ui/TextBitmap.h"

class QFontDialog;
class QPushButton;

namespace ui {

// The window itself, created by FontDialog::Execute for one showing.
class FontDialogWindow : public QDialog {
  Q_OBJECT

 public:
  FontDialogWindow(const TFont& start, QWidget* parent);

  TFont Chosen() const;
  QFontDialog* Picker() const { return picker_; }
  QPushButton* ColorButton() const { return colorButton_; }

 private:
  void ChooseColor();
  void ShowColor();

  QFontDialog* picker_ = nullptr;
  QPushButton* colorButton_ = nullptr;
  TColor color_ = clBlack;
};

// Holds the chosen font between showings, so that each showing opens at the last choice.
class FontDialog {
 public:
  TFont Font;
  // Shows the window modally at Font; true when accepted, Font then holds the choice.
  bool Execute(QWidget* parent);
};

}  // namespace ui
