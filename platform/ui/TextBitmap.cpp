#include "platform/ui/TextBitmap.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/gdi/Graphics.h"

namespace ui {

QFont CrispFont(const QFont& font) {
  QFont crisp(font);
  crisp.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoAntialias));
  // Hinting snaps strokes to the grid; with one-bit glyphs it drops whole strokes of CJK
  // characters at small sizes (the top of 中 at 12 px), so outlines are taken as they are.
  crisp.setHintingPreference(QFont::PreferNoHinting);
  return crisp;
}

TextGlyphs RenderTextGlyphs(const QFont& font, const QString& text) {
  // Measured on an image like the one drawn on, so point sizes resolve the same way.
  QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
  const QFont crisp = CrispFont(font);
  const QFontMetrics fm(crisp, &probe);
  TextGlyphs out;
  if (text.isEmpty()) {
    out.Size = QSize(0, fm.height());
    return out;
  }
  const QRect cell(0, 0, fm.horizontalAdvance(text), fm.height());
  const QRect box = cell.united(fm.boundingRect(text).translated(0, fm.ascent()));
  QImage canvas(box.size(), QImage::Format_ARGB32_Premultiplied);
  if (canvas.isNull()) {  // too large to allocate: nothing to place
    out.Size = QSize(0, fm.height());
    return out;
  }
  canvas.fill(Qt::transparent);
  {
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(crisp);
    p.setPen(Qt::black);
    p.drawText(QPoint(-box.left(), fm.ascent() - box.top()), text);
  }
  // An engine may still leave partial coverage (colour fonts, embedded bitmaps): cut at half.
  out.Mask = QImage(box.size(), QImage::Format_Alpha8);
  for (int y = 0; y < box.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
    uchar* dst = out.Mask.scanLine(y);
    for (int x = 0; x < box.width(); ++x) dst[x] = qAlpha(src[x]) >= 128 ? 255 : 0;
  }
  out.Size = box.size();
  return out;
}

void TextToBitmap(const TFont& font, const QString& text, TColor background, TBitmap& out) {
  const TextGlyphs g = RenderTextGlyphs(font.Font, text);
  out.SetPixelFormat(pf24bit);
  out.SetSize(g.Size.width(), g.Size.height());
  if (out.Empty()) return;
  const BYTE back[3] = {BYTE(GetBValue(background)), BYTE(GetGValue(background)),
                        BYTE(GetRValue(background))};
  const BYTE ink[3] = {BYTE(GetBValue(font.Color)), BYTE(GetGValue(font.Color)),
                       BYTE(GetRValue(font.Color))};
  for (int y = 0; y < out.Height(); ++y) {
    BYTE* row = out.ScanLine(y);
    const uchar* mask = g.Mask.constScanLine(y);
    for (int x = 0; x < out.Width(); ++x) {
      const BYTE* c = mask[x] ? ink : back;
      row[3 * x] = c[0];
      row[3 * x + 1] = c[1];
      row[3 * x + 2] = c[2];
    }
  }
}

void PaintTextGlyphs(QPainter& painter, const QPoint& at, const TextGlyphs& glyphs,
                     const QColor& color) {
  if (glyphs.Mask.isNull()) return;
  QImage ink(glyphs.Mask.size(), QImage::Format_ARGB32_Premultiplied);
  const QRgb solid = QColor(color.red(), color.green(), color.blue()).rgb();
  for (int y = 0; y < ink.height(); ++y) {
    auto* dst = reinterpret_cast<QRgb*>(ink.scanLine(y));
    const uchar* mask = glyphs.Mask.constScanLine(y);
    for (int x = 0; x < ink.width(); ++x) dst[x] = mask[x] ? solid : 0;
  }
  painter.drawImage(at, ink);
}

}  // namespace ui
