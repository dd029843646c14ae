/*
 * Keeps a 24-bit bitmap as the box's store, brought by Fit before each use to cover the whole box
 * or only the part its parents show. A paint event asks OnPaint only for the invalid part, with
 * ClipRect set to that part, and then copies the store to the screen; drawing done outside a paint
 * shows through Changed. Mouse events are passed on as signals in box pixels.
 */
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
  // The store covers each pixel it paints, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
}

TPaintBox::~TPaintBox() = default;

QRect TPaintBox::ShownPart() const {
  // The box cut by every parent up to the window, each parent's rectangle in box pixels.
  QRect shown = rect();
  QPoint parentOrigin(0, 0);
  // Each step moves the origin into the parent's coordinates: a 400 x 1000 box at (0, -300) in a
  // 400 x 200 parent keeps rows 300 to 499.
  for (const QWidget* w = this; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
    parentOrigin -= w->pos();
    shown &= QRect(parentOrigin, w->parentWidget()->size());
  }
  return shown;
}

TRect TPaintBox::WholeKept() const {
  return TRect{kept_.x(), kept_.y(), kept_.x() + kept_.width(), kept_.y() + kept_.height()};
}

void TPaintBox::Fit() {
  const QRect want = shownOnly_ ? ShownPart() : rect();
  // Nothing changes while the wanted part and the store size stay the same, so calling Fit before
  // every access costs little.
  if (want == kept_ && store_->Width() == want.width() && store_->Height() == want.height()) return;
  HBITMAP dib = want.isEmpty() ? nullptr : NewDibSection(want.width(), want.height(), 24);
  // A new store starts white.
  if (dib) std::memset(dib->bits.data(), 0xFF, dib->bits.size());
  // A fresh white store is all invalid, but for what a scroll keeps of the shown part.
  QRegion invalid(rect());
  // The overlap is copied only when just the shown part is kept and both stores exist: kept rows
  // 300-499 and wanted rows 350-549 share rows 350-499, which become rows 0-149 of the new store.
  const QRect overlap = shownOnly_ && dib && store_->Handle() ? want & kept_ : QRect();
  if (!overlap.isEmpty()) {
    const std::size_t bytes = std::size_t(overlap.width()) * 3;
    for (int y = overlap.top(); y <= overlap.bottom(); ++y)
      std::memcpy(dib->Row(y - want.y()) + 3 * (overlap.x() - want.x()),
                  store_->ScanLine(y - kept_.y()) + 3 * (overlap.x() - kept_.x()), bytes);
    // The copied overlap stays invalid only where it already was; everything outside it must be
    // painted again.
    invalid = (invalid_ & overlap) + (QRegion(rect()) - overlap);
  }
  store_->SetHandle(std::move(dib));
  // An empty box gets no store and an empty kept part.
  kept_ = store_->Empty() ? QRect() : want;
  invalid_ = invalid;
  clip_ = WholeKept();
}

TCanvas& TPaintBox::Canvas() {
  Fit();
  return store_->Canvas();
}

void TPaintBox::KeepShownPartOnly() {
  shownOnly_ = true;
  Fit();
}

TRect TPaintBox::KeptRect() {
  Fit();
  return WholeKept();
}

TRect TPaintBox::ToCanvas(const TRect& r) {
  Fit();
  return TRect{r.Left - kept_.x(), r.Top - kept_.y(), r.Right - kept_.x(), r.Bottom - kept_.y()};
}

void TPaintBox::Changed(const TRect& r) {
  // The part outside the box is cut away, and an empty result asks for no paint.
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
  // The box position is kept for Changed, while the store is written in canvas coordinates.
  const int boxX = x, boxY = y;
  x -= kept_.x();
  y -= kept_.y();
  const QFontMetrics metrics(font());
  const int w = metrics.horizontalAdvance(text), h = metrics.height();
  if (w <= 0 || h <= 0) return;
  // The text is drawn in black over the brush colour into a separate image, then copied pixel by
  // pixel, reversing RGB888 into the store's blue-green-red order and skipping pixels beyond the
  // store's width.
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
    // A row without a scan line is skipped.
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
  Changed(TRect{boxX, boxY, boxX + w, boxY + h});
}

void TPaintBox::paintEvent(QPaintEvent* event) {
  Fit();
  // Only the still invalid part of the exposed region is asked of OnPaint; its bounding rectangle
  // becomes ClipRect during the signal and is then marked valid.
  const QRegion need = event->region().intersected(invalid_);
  if (!need.isEmpty()) {
    const QRect b = need.boundingRect();
    clip_ = TRect{b.x(), b.y(), b.x() + b.width(), b.y() + b.height()};
    emit OnPaint();
    invalid_ -= b;
    // Outside a paint, ClipRect again covers the whole kept part.
    clip_ = WholeKept();
  }
  QPainter painter(this);
  for (const QRect& r : event->region())
    PaintBitmap(painter, r.topLeft(), *store_, r.translated(-kept_.topLeft()));
}

void TPaintBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A resize makes the whole box invalid, and the next Fit sizes the store to the new box.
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
