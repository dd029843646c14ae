/*
 * Keeps the number only in the line edit's text: Value parses it on each call, while SetValue and
 * ClampToLimits write it back clamped. The arrows step from what Value reads. Each text change
 * becomes Change unless silent_ is set, and SetTextSilently sets it around its write. Typing
 * passes the validator's digit check, so a value outside the limits stays until the field loses
 * focus.
 */
#include "platform/ui/SpinEdit.h"

#include <QLineEdit>
#include <limits>

namespace ui {

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
  lineEdit()->setText(QStringLiteral("0"));
  connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
    // textChanged fires inside setText, so silent_ must be set before the write and cleared after
    // it for the handler to stay quiet.
    if (!silent_) emit Change();
  });
}

int TSpinEdit::Value() const {
  bool ok = false;
  const qlonglong v = lineEdit()->text().trimmed().toLongLong(&ok, 10);
  // A text beyond int, such as "3000000000", passes validate yet reads as min_.
  if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    return min_;
  return int(v);
}

int TSpinEdit::Clamp(int v) const {
  if (v < min_) return min_;
  // With max_ below min_ only the lower limit binds; with equal limits every value becomes that
  // limit.
  if (v > max_ && max_ >= min_) return max_;
  return v;
}

void TSpinEdit::SetValue(int v) {
  const QString text = QString::number(Clamp(v));
  // An unchanged text is not set again, so no Change fires.
  if (text != lineEdit()->text()) lineEdit()->setText(text);
}

void TSpinEdit::SetTextSilently(int v) {
  silent_ = true;
  lineEdit()->setText(QString::number(v));
  silent_ = false;
}

QString TSpinEdit::Text() const { return lineEdit()->text(); }

void TSpinEdit::SetText(const QString& text) { lineEdit()->setText(text); }

void TSpinEdit::stepBy(int steps) { SetValue(Value() + steps); }

QValidator::State TSpinEdit::validate(QString& input, int&) const {
  // Digits and a leading minus only, as the field accepts them from the keyboard.
  for (int i = 0; i < input.size(); ++i) {
    const QChar c = input[i];
    if (!c.isDigit() && !(c == '-' && i == 0)) return QValidator::Invalid;
  }
  bool ok = false;
  input.toLongLong(&ok, 10);
  return ok ? QValidator::Acceptable : QValidator::Intermediate;
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
  const int v = Value();
  StepEnabled e = StepNone;
  if (v < max_) e |= StepUpEnabled;
  if (v > min_) e |= StepDownEnabled;
  return e;
}

void TSpinEdit::ClampToLimits() { SetValue(Value()); }

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
  QAbstractSpinBox::focusOutEvent(event);
  // Leaving the field puts a typed number, or a text that is none, back within the limits.
  ClampToLimits();
}

}  // namespace ui
