/*
 * Turns a TBitmap's rows into QImages and paints them. BottomUpImage wraps the bitmap's memory in
 * place for 24 and 32 bits, starting at the last scan line; ToQImage flips that view into a copy,
 * and PaintBitmap draws it mirrored, band by band.
 */
#include "platform/ui/BitmapView.h"

#include <QPainter>
#include <algorithm>

#include "platform/gdi/Graphics.h"
#include "platform/ui/AppStyle.h"

namespace ui {

namespace {

QImage WrapRows(const TBitmap& b, QImage::Format format) {
  const int h = b.Height();
  const BYTE* first = b.ScanLine(h - 1);
  const int bytes = format == QImage::Format_BGR888 ? 3 : 4;
  // With a single row there is no second line to measure, so the width in bytes is rounded up to
  // four: width 5 at 3 bytes gives 15, then 16.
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
  // The converted copy dies at return, so the image over its rows must be copied first.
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
  // In bands: a taller flipped blit is one the raster engine would split over threads.
  for (int top = src.top(); top <= src.bottom(); top += kSerialSpans) {
    const QRect band(src.x(), top, src.width(), std::min(kSerialSpans, src.bottom() + 1 - top));
    // Example: h = 100, the band of rows 0 to 63 reads memory rows 36 to 99.
    const QRect memory(band.x(), h - 1 - band.bottom(), band.width(), band.height());
    painter.save();
    // Moving to the band's bottom edge and scaling y by -1 puts the band's last memory row at its
    // top device row.
    painter.translate(at.x(), at.y() + (top - src.top()) + band.height());
    painter.scale(1, -1);
    painter.drawImage(QPoint(0, 0), rows, memory);
    painter.restore();
  }
}

}  // namespace ui
