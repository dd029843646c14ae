/*
 * Builds the dialog for the text tool: a line edit, a font button and a preview box that the
 * dialog itself paints. The preview redraws on each edit and after each accepted font choice,
 * drawing the glyphs centred in the box. OK copies the font, colour and text into the caller's
 * references. An event filter routes Enter from any control but a button to OK, on key release.
 */
#include "editor/ov_AddText.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "platform/ui/Controls.h"
#include "platform/ui/TextBitmap.h"
#include "platform/ui/UiApp.h"

namespace {

// A widget that leaves its painting to the dialog's handler.
class TPreviewBox : public QWidget {
 public:
  // form_ is the dialog that owns this box through its panel, so it outlives the box.
  TPreviewBox(TfrmText* form, QWidget* parent) : QWidget(parent), form_(form) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    form_->PaintBox1Paint(p);
  }

 private:
  TfrmText* form_;
};

}  // namespace

TfrmText::TfrmText(QFont& TextFont, TColor& TextColor, QString& TextString, QWidget* parent)
    : QDialog(parent), textFont_(TextFont), textColor_(TextColor), textString_(TextString) {
  setWindowTitle(QStringLiteral("添加文字"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFont(ui::WindowFont(12));
  setFixedSize(305, 219);

  Label1 = new QLabel(QStringLiteral("文字:"), this);
  Label1->move(8, 16);
  Edit1 = new QLineEdit(this);
  Edit1->setGeometry(40, 12, 177, 21);
  btnFont = ui::MakeButton(this, QStringLiteral("字体(&F)..."), 224, 10);
  Label2 = new QLabel(QStringLiteral("预览:"), this);
  Label2->move(8, 48);
  Panel1 = new QFrame(this);
  Panel1->setGeometry(8, 64, 289, 97);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setLineWidth(1);
  PaintBox1 = new TPreviewBox(this, Panel1);
  PaintBox1->setGeometry(1, 1, 287, 95);
  Bevel1 = new QFrame(this);
  Bevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  Bevel1->setGeometry(0, 219 - 43, 305, 2);
  btnOk = ui::MakeButton(this, QStringLiteral("&OK"), 144, 184);
  btnCancel = ui::MakeButton(this, QStringLiteral("&Cancel"), 224, 184);
  Edit1->setFocus();

  connect(Edit1, &QLineEdit::textChanged, this, &TfrmText::Edit1Change);
  connect(btnFont, &QPushButton::clicked, this, &TfrmText::btnFontClick);
  connect(btnOk, &QPushButton::clicked, this, &TfrmText::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmText::btnCancelClick);
  // The dialog sees Enter before whichever control but a button has the focus, and takes it for
  // its own.
  installEventFilter(this);
  // Every child gets the filter, because key events go to the focused control first.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  FormCreate();
}

QFont TfrmText::FormFont() {
  QFont f = ui::WindowFont(12);
  f.setPointSize(9);
  return f;
}

void TfrmText::FormCreate() {
  // The font choice starts afresh from FormFont each time, while the colour comes from the caller.
  FontDlg1.Font = {FormFont(), textColor_};
  Edit1->clear();
}

void TfrmText::Edit1Change() { PaintBox1->repaint(); }

void TfrmText::btnFontClick() {
  if (FontDlg1.Execute(this)) PaintBox1->repaint();
}

void TfrmText::PaintBox1Paint(QPainter& Painter) {
  const QRect box = PaintBox1->rect();
  Painter.fillRect(box, PaintBox1->palette().color(QPalette::Base));
  // The same pixels the text tool places, centred as the selection is centred on the image.
  const ui::TextGlyphs glyphs = ui::RenderTextGlyphs(FontDlg1.Font.Font, Edit1->text());
  // Integer halves: a 100-wide text in the 287-wide box starts at 93. Text wider than the box gets
  // a negative offset and is cut off on both sides.
  const QPoint at((box.width() - glyphs.Size.width()) / 2,
                  (box.height() - glyphs.Size.height()) / 2);
  ui::PaintTextGlyphs(Painter, at, glyphs, ui::ToQColor(FontDlg1.Font.Color));
}

void TfrmText::btnOkClick() {
  textColor_ = FontDlg1.Font.Color;
  textFont_ = FontDlg1.Font.Font;
  textString_ = Edit1->text();
  done(mrOk);
}

void TfrmText::btnCancelClick() { done(mrCancel); }

void TfrmText::reject() { btnCancelClick(); }

// Clicks OK rather than calling btnOkClick, so it goes through the button's clicked signal.
void TfrmText::FormKeyUp(int Key) {
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) btnOk->click();
}

bool TfrmText::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter on a button presses that button.
    if (enter && qobject_cast<QPushButton*>(watched)) return false;
    // Only a first press and its release are handled here; held-key repeats pass on to the normal
    // handling.
    if (enter && !key->isAutoRepeat()) {
      if (type == QEvent::KeyPress) {
        enterPressed_ = true;
      } else if (enterPressed_) {
        enterPressed_ = false;
        FormKeyUp(key->key());
      }
      // Both press and release are consumed, so neither the focused control nor the dialog's
      // default-button handling sees this Enter.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
