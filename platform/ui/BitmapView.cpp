#include "platform/ui/BitmapView.h"

#include <QPainter>

#include "platform/gdi/Graphics.h"

namespace ui {

namespace {

QImage WrapRows(const TBitmap& b, QImage::Format format) {
  const int h = b.Height();
  const BYTE* first = b.ScanLine(h - 1);
  const int bytes = format == QImage::Format_BGR888 ? 3 : 4;
  const qsizetype stride = h > 1 ? b.ScanLine(h - 2) - first : ((b.Width() * bytes + 3) & ~3);
  return QImage(first, b.Width(), h, stride, format);
}

}  // namespace

QImage BottomUpImage(const TBitmap& b) {
  if (b.Empty()) return {};
  if (b.PixelFormat() == pf24bit) return WrapRows(b, QImage::Format_BGR888);
  if (b.PixelFormat() == pf32bit) return WrapRows(b, QImage::Format_RGB32);
  TBitmap copy;
  copy.Assign(b);
  copy.SetPixelFormat(pf24bit);
  return WrapRows(copy, QImage::Format_BGR888).copy();
}

QImage ToQImage(const TBitmap& b) {
  return BottomUpImage(b).mirrored(false, true).convertToFormat(QImage::Format_RGB32);
}

void PaintBitmap(QPainter& painter, const QPoint& at, const TBitmap& b, const QRect& source) {
  const QRect src = source.intersected(QRect(0, 0, b.Width(), b.Height()));
  if (src.isEmpty()) return;
  const QImage rows = BottomUpImage(b);
  const int h = b.Height();
  // Row y from the top is row h-1-y in memory: draw the memory rows mirrored.
  const QRect memory(src.x(), h - 1 - src.bottom(), src.width(), src.height());
  painter.save();
  painter.translate(at.x(), at.y() + src.height());
  painter.scale(1, -1);
  painter.drawImage(QPoint(0, 0), rows, memory);
  painter.restore();
}

}  // namespace ui
