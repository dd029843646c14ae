#include "platform/ui/PaintBox.h"

#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cstring>

#include "platform/ui/BitmapView.h"

namespace ui {

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent), store_(std::make_unique<TBitmap>()) {
  store_->SetPixelFormat(pf24bit);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
}

TPaintBox::~TPaintBox() = default;

void TPaintBox::Fit() {
  if (store_->Width() == width() && store_->Height() == height()) return;
  // A fresh white store: all of it is invalid, so nothing of the old one is kept.
  HBITMAP dib = NewDibSection(width(), height(), 24);
  if (dib) std::memset(dib->bits.data(), 0xFF, dib->bits.size());
  store_->SetHandle(std::move(dib));
  invalid_ = QRegion(rect());
  clip_ = TRect{0, 0, width(), height()};
}

TCanvas& TPaintBox::Canvas() {
  Fit();
  return store_->Canvas();
}

void TPaintBox::Changed(const TRect& r) {
  const QRect q = QRect(r.Left, r.Top, r.Width(), r.Height()).intersected(rect());
  if (!q.isEmpty()) update(q);
}

void TPaintBox::Changed() { update(); }

void TPaintBox::Repaint() {
  invalid_ = QRegion(rect());
  repaint();
}

void TPaintBox::Invalidate() {
  invalid_ = QRegion(rect());
  update();
}

void TPaintBox::TextOut(int x, int y, const QString& text) {
  Fit();
  const QFontMetrics metrics(font());
  const int w = metrics.horizontalAdvance(text), h = metrics.height();
  if (w <= 0 || h <= 0) return;
  const TColor back = store_->Canvas().Brush().Color();
  QImage image(w, h, QImage::Format_RGB888);
  image.fill(QColor(GetRValue(back), GetGValue(back), GetBValue(back)));
  {
    QPainter p(&image);
    p.setFont(font());
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, w, h), Qt::AlignLeft | Qt::AlignTop, text);
  }
  for (int row = 0; row < h; ++row) {
    BYTE* out = store_->ScanLine(y + row);
    if (!out) continue;
    const uchar* in = image.constScanLine(row);
    for (int col = 0; col < w; ++col) {
      const int tx = x + col;
      if (tx < 0 || tx >= store_->Width()) continue;
      out[3 * tx] = in[3 * col + 2];
      out[3 * tx + 1] = in[3 * col + 1];
      out[3 * tx + 2] = in[3 * col];
    }
  }
  Changed(TRect{x, y, x + w, y + h});
}

void TPaintBox::paintEvent(QPaintEvent* event) {
  Fit();
  const QRegion need = event->region().intersected(invalid_);
  if (!need.isEmpty()) {
    const QRect b = need.boundingRect();
    clip_ = TRect{b.x(), b.y(), b.x() + b.width(), b.y() + b.height()};
    emit OnPaint();
    invalid_ -= b;
    clip_ = TRect{0, 0, width(), height()};
  }
  QPainter painter(this);
  for (const QRect& r : event->region()) PaintBitmap(painter, r.topLeft(), *store_, r);
}

void TPaintBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  invalid_ = QRegion(rect());
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  emit OnMouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  emit OnMouseMove(event->modifiers(), p.x(), p.y());
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  emit OnMouseUp(event->button(), event->modifiers(), p.x(), p.y());
}

}  // namespace ui
