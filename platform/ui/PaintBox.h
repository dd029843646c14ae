// A paint box with a canvas of our own: handlers draw on it at any time with the drawing
// layer's rules, and what they drew shows at once. The box asks its paint handler only for
// parts that were never drawn or were invalidated; the rest is kept.
//
// A box far larger than what its window shows of it (a picture in a scroll box) may keep only
// the shown part: its canvas then covers KeptRect(), whose top-left corner is canvas pixel
// (0, 0), and a part that scrolls into view is asked of the paint handler again.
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

  // A 24-bit canvas of the kept part. Call Changed for what was drawn outside OnPaint.
  TCanvas& Canvas();
  // From now on the box keeps only the part of it that its window shows.
  void KeepShownPartOnly();
  // The part of the box the canvas covers, in box pixels: the whole box unless only the shown
  // part is kept.
  TRect KeptRect();
  // Box pixels as canvas pixels.
  TRect ToCanvas(const TRect& r);
  void Changed(const TRect& r);
  void Changed();

  // The part the paint handler is asked to draw (box pixels); the kept part outside a paint.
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
  QRect ShownPart() const;
  TRect WholeKept() const;
  std::unique_ptr<TBitmap> store_;
  bool shownOnly_ = false;
  QRect kept_;       // the part of the box that store_ holds
  QRegion invalid_;  // parts the paint handler has not drawn since they were invalidated
  TRect clip_;
};

}  // namespace ui
