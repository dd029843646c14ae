// A spin edit whose value is whatever its text says: limits bind only when the value is set or
// the field loses the focus, and the program can write its text without running the change
// handler.
#pragma once

#include <QAbstractSpinBox>

namespace ui {

class TSpinEdit : public QAbstractSpinBox {
  Q_OBJECT

 public:
  explicit TSpinEdit(QWidget* parent = nullptr);

  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  void SetMinValue(int v) { min_ = v; }
  void SetMaxValue(int v) { max_ = v; }

  // The text as a decimal integer, not clamped; a text that is no integer reads as MinValue.
  int Value() const;
  // Clamps v to the limits (also when they are equal), shows it and, when the text changes,
  // runs the change handler.
  void SetValue(int v);
  // Shows a number without running the change handler; Value then reads it.
  void SetTextSilently(int v);
  // The value as leaving the field makes it: clamped to the limits.
  int ClampedValue() const { return Clamp(Value()); }
  // Does what leaving the field does: puts its text within the limits, running the change
  // handler when the text changes. Commands that take the value call it first, so that what
  // the field shows is what they use.
  void ClampToLimits();

  QString Text() const;
  void SetText(const QString& text);

  void stepBy(int steps) override;
  QValidator::State validate(QString& input, int& pos) const override;

 signals:
  // Every change of the text, typed or set through SetValue.
  void Change();

 protected:
  StepEnabled stepEnabled() const override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int Clamp(int v) const;
  int min_ = 0;
  int max_ = 0;
  bool silent_ = false;
};

}  // namespace ui
