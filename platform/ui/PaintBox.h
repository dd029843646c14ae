// A paint box with a canvas of our own: handlers draw on it at any time with the drawing
// layer's rules, and what they drew shows at once. The box asks its paint handler only for
// parts that were never drawn or were invalidated; the rest is kept.
#pragma once

#include <QRegion>
#include <QWidget>
#include <memory>

#include "platform/gdi/Graphics.h"

namespace ui {

class TPaintBox : public QWidget {
  Q_OBJECT

 public:
  explicit TPaintBox(QWidget* parent = nullptr);
  ~TPaintBox() override;

  // A 24-bit canvas of the box's size. Call Changed for what was drawn outside OnPaint.
  TCanvas& Canvas();
  void Changed(const TRect& r);
  void Changed();

  // The part the paint handler is asked to draw; the whole box outside a paint.
  TRect ClipRect() const { return clip_; }

  // Asks the paint handler for the whole box: at once, or at the next paint.
  void Repaint();
  void Invalidate();

  // Writes text with the window font at (x, y) over the brush colour.
  void TextOut(int x, int y, const QString& text);

  QSize sizeHint() const override { return size(); }

 signals:
  void OnPaint();
  void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void OnMouseMove(Qt::KeyboardModifiers shift, int x, int y);
  void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Fit();
  std::unique_ptr<TBitmap> store_;
  QRegion invalid_;  // parts the paint handler has not drawn since they were invalidated
  TRect clip_;
};

}  // namespace ui
