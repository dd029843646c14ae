// Small controls placed by pixel positions: labels as wide as their text and buttons of a fixed
// size, a coloured panel that reports clicks and a status bar of fixed-width panels.
#pragma once

#include <QFrame>
#include <QStatusBar>
#include <vector>

#include "platform/gdi/gdi_types.h"

class QLabel;
class QPushButton;

namespace ui {

// A label at (x, y), as wide as its text.
QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y);
// A button 25 pixels high and `width` wide at (x, y). It is never pressed by Enter in another
// control: a field's text may not be checked yet, and each dialog accepts through its own keys.
// Enter on the button itself presses it, as Space does.
QPushButton* MakeButton(QWidget* parent, const QString& text, int x, int y, int width = 75);
// Makes Enter on a button that is not a default one press it, as Space does; Qt passes that
// Enter on to the dialog, which presses its default button instead.
void PressedByEnter(QPushButton* button);

// Keys and buttons of a mouse event as the drawing layer counts them.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);

// A panel with a bevel whose background is a colour of ours.
class TPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TPanel(QWidget* parent = nullptr);
  TColor Color() const { return color_; }
  void SetColor(TColor c);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TColor color_ = 0;
  bool pressed_ = false;
};

// Panels of the given widths, left to right; the last one is at least its width and takes the
// rest of the bar.
class TStatusBar : public QStatusBar {
  Q_OBJECT
 public:
  TStatusBar(const std::vector<int>& widths, QWidget* parent = nullptr);
  int PanelCount() const { return int(panels_.size()); }
  QString Text(int panel) const;
  void SetText(int panel, const QString& text);

 private:
  std::vector<QLabel*> panels_;
};

}  // namespace ui
