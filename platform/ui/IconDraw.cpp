/*
 * Converts an icon's colour and mask sections into one ARGB picture and draws it scaled into a
 * target rectangle, smoothing only when the size changes.
 */
#include "platform/ui/IconDraw.h"

#include <QPainter>

namespace ui {

QImage IconImage(const DibSection& color, const DibSection& mask) {
  const int w = color.width, h = color.height;
  QImage out(w, h, QImage::Format_ARGB32);
  if (out.isNull()) return out;
  bool alpha = false;
  // Alpha is used only if some pixel of a 32-bit colour part has a non-zero fourth byte; an
  // all-zero alpha would hide the whole icon, so the mask decides then.
  if (color.bitCount == 32)
    for (std::size_t k = 3; k < color.bits.size() && !alpha; k += 4) alpha = color.bits[k] != 0;
  // The mask counts only when it matches the colour part in size and has one bit per pixel.
  const bool masked = mask.width == w && mask.height == h && mask.bitCount == 1;
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    const BYTE* row = color.Row(y);
    const BYTE* maskRow = masked ? mask.Row(y) : nullptr;
    for (int x = 0; x < w; ++x) {
      if (alpha) {
        const BYTE* p = row + 4 * x;
        // Pixels are stored blue, green, red, alpha.
        line[x] = qRgba(p[2], p[1], p[0], p[3]);
        continue;
      }
      const TColor c = color.GetInRow(row, x);
      // Mask bits are packed most significant first: x = 10 reads byte 1 shifted right by 5. A set
      // bit over a non-black colour keeps that colour.
      const bool clear = maskRow && ((maskRow[x >> 3] >> (7 - (x & 7))) & 1) && c == 0;
      line[x] = clear ? 0 : qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    }
  }
  return out;
}

void DrawIconEx(QPainter& painter, int x, int y, const HBITMAP& color, const HBITMAP& mask, int cx,
                int cy) {
  if (!color || !mask) return;
  const QImage image = IconImage(*color, *mask);
  if (image.isNull()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform,
                        image.width() != cx || image.height() != cy);
  painter.drawImage(QRect(x, y, cx, cy), image);
  painter.restore();
}

}  // namespace ui
