/*
 * Builds the font window around Qt's font picker embedded as a plain child widget, with a colour
 * row whose button opens a colour dialog, and OK and Cancel below. The colour is held in color_
 * apart from the picker and joined with the picker's font in Chosen(). FontDialog::Execute shows
 * one window at the stored Font and copies Chosen() back only when the window is accepted.
 */
#include "platform/ui/FontDialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/Controls.h"

namespace ui {

namespace {

// Qt's font picker is a dialog of its own: Esc, and Enter in its lists, would close (hide) it
// inside our window. Whatever would end the picker ends the window around it instead, and
// Enter in its other fields, which it would swallow, accepts the window too.
class EmbeddedPicker : public QFontDialog {
 public:
  explicit EmbeddedPicker(QDialog* window) : QFontDialog(window), window_(window) {}
  // Any result the picker would end itself with ends the surrounding window with that result, so
  // the embedded picker never hides alone.
  void done(int result) override { window_->done(result); }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Return and Enter accept the whole window; every other key keeps the picker's own handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
      window_->accept();
    else
      QFontDialog::keyPressEvent(event);
  }

 private:
  QDialog* window_;
};

}  // namespace

FontDialogWindow::FontDialogWindow(const TFont& start, QWidget* parent)
    : QDialog(parent), color_(start.Color) {
  setWindowTitle(QStringLiteral("字体"));
  picker_ = new EmbeddedPicker(this);
  // No buttons of its own, and Qt's widget rather than the platform dialog, so it can sit inside
  // this window.
  picker_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
  // As a plain widget the picker is laid out in this window instead of being a window of its own.
  picker_->setWindowFlags(Qt::Widget);
  picker_->setSizeGripEnabled(false);
  picker_->setCurrentFont(start.Font);
  // Changing the window flags hides the widget, so it has to be shown again to appear in the
  // layout.
  picker_->show();

  auto* colorLabel = new QLabel(QStringLiteral("颜色(&C):"), this);
  colorButton_ = new QPushButton(this);
  colorButton_->setObjectName(QStringLiteral("colorButton"));
  // Not auto-default, so Enter in another field does not press the colour button.
  colorButton_->setAutoDefault(false);
  PressedByEnter(colorButton_);
  colorLabel->setBuddy(colorButton_);
  connect(colorButton_, &QPushButton::clicked, this, &FontDialogWindow::ChooseColor);
  ShowColor();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* colorRow = new QHBoxLayout;
  colorRow->addWidget(colorLabel);
  colorRow->addWidget(colorButton_);
  colorRow->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(picker_);
  layout->addLayout(colorRow);
  layout->addWidget(buttons);
}

TFont FontDialogWindow::Chosen() const { return {picker_->currentFont(), color_}; }

void FontDialogWindow::ChooseColor() {
  QColorDialog dialog(ToQColor(color_), this);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  // Cancelling the colour dialog keeps the old colour and swatch.
  if (dialog.exec() != QDialog::Accepted) return;
  color_ = FromQColor(dialog.currentColor());
  ShowColor();
}

void FontDialogWindow::ShowColor() {
  // A 40 x 14 swatch of the colour with a black one-pixel frame, so a white colour stays visible
  // on the button.
  QPixmap swatch(40, 14);
  swatch.fill(ToQColor(color_));
  {
    // The painter lives in its own block so it has finished with the pixmap before the pixmap
    // becomes an icon.
    QPainter p(&swatch);
    p.setPen(Qt::black);
    p.drawRect(0, 0, swatch.width() - 1, swatch.height() - 1);
  }
  colorButton_->setIcon(QIcon(swatch));
  colorButton_->setIconSize(swatch.size());
}

bool FontDialog::Execute(QWidget* parent) {
  FontDialogWindow window(Font, parent);
  if (window.exec() != QDialog::Accepted) return false;
  Font = window.Chosen();
  return true;
}

}  // namespace ui
