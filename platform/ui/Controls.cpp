/*
 * Builds small Qt controls at fixed positions and converts the drawing layer's keys, buttons and
 * colours to and from Qt's. Buttons made here are not auto-default and carry an EnterPresses
 * filter, so Enter clicks the focused button itself. TPanel turns a left press and a release
 * inside it into clicked(), and TStatusBar keeps its labels so panels are addressed by index.
 */
#include "platform/ui/Controls.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace ui {

namespace {

// Owned by its button: consumes Return and Enter without modifiers and lets every other event
// through.
class EnterPresses : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // Keypad Enter carries KeypadModifier, so that bit is masked out; any other modifier leaves
    // the key to the dialog.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    auto* button = static_cast<QPushButton*>(watched);
    // A held key presses once, as a held Space does.
    if (!key->isAutoRepeat() && button->isEnabled()) button->click();
    // The key is consumed even when the button is disabled or the key repeats, so it never reaches
    // the dialog's default button.
    return true;
  }
};

}  // namespace

// The filter is the button's child, so it is deleted with the button.
void PressedByEnter(QPushButton* button) { button->installEventFilter(new EnterPresses(button)); }

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->move(x, y);
  label->adjustSize();
  return label;
}

QPushButton* MakeButton(QWidget* parent, const QString& text, int x, int y, int width) {
  auto* button = new QPushButton(text, parent);
  button->setGeometry(x, y, width, 25);
  // An auto-default button becomes the default while focused and would be pressed by Enter from
  // other fields.
  button->setAutoDefault(false);
  PressedByEnter(button);
  return button;
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

QColor ToQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

TColor FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAutoFillBackground(true);
  // Puts the initial colour 0 into the palette, which otherwise keeps the style's window colour.
  SetColor(color_);
}

void TPanel::SetColor(TColor c) {
  color_ = c;
  QPalette p = palette();
  p.setColor(QPalette::Window, ToQColor(c));
  setPalette(p);
}

void TPanel::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) pressed_ = true;
}

void TPanel::mouseReleaseEvent(QMouseEvent* e) {
  // A click needs a left press on the panel and a left release inside it; dragging out before
  // releasing cancels it.
  const bool click =
      e->button() == Qt::LeftButton && pressed_ && rect().contains(e->position().toPoint());
  if (e->button() == Qt::LeftButton) pressed_ = false;
  if (click) emit clicked();
}

TStatusBar::TStatusBar(const std::vector<int>& widths, QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(false);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    auto* label = new QLabel(this);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The last panel takes the rest of the bar, up to the window's right edge.
    const bool last = i + 1 == widths.size();
    if (last)
      label->setMinimumWidth(widths[i]);
    else
      label->setFixedWidth(widths[i]);
    addWidget(label, last ? 1 : 0);
    panels_.push_back(label);
  }
}

QString TStatusBar::Text(int panel) const {
  // Out-of-range panels read as empty text, and SetText ignores them.
  if (panel < 0 || panel >= PanelCount()) return {};
  return panels_[panel]->text();
}

void TStatusBar::SetText(int panel, const QString& text) {
  if (panel < 0 || panel >= PanelCount()) return;
  panels_[panel]->setText(text);
}

}  // namespace ui
