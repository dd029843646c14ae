// Text drawn in two colours only: glyph pixels in the font's colour, every other
// pixel in the background, so a colour key can cut the text out again.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>

#include "platform/gdi/gdi_types.h"

class QPainter;
class TBitmap;

namespace ui {

// A font as the text tool keeps it: face, size and style with the colour of its glyphs.
struct TFont {
  QFont Font;
  TColor Color = clBlack;
};

// The pixels a text covers, drawn without antialiasing. Mask is Format_Alpha8 holding only
// 0 and 255; it spans the text's cell (advance x line height) and any ink beyond it, so
// italics and overhanging glyphs keep every pixel. Empty text gives a 0-wide mask.
struct TextGlyphs {
  QImage Mask;
  QSize Size;  // the mask's size, also for the empty text (0 x line height)
};

TextGlyphs RenderTextGlyphs(const QFont& font, const QString& text);

// Fills `out` (24 bits) with `background` and sets the glyph pixels to `font.Color`.
void TextToBitmap(const TFont& font, const QString& text, TColor background, TBitmap& out);

// Paints the glyph pixels of `glyphs` in `color` with the mask's top-left at `at`.
void PaintTextGlyphs(QPainter& painter, const QPoint& at, const TextGlyphs& glyphs,
                     const QColor& color);

// The font as it renders: the same face with antialiasing switched off.
QFont CrispFont(const QFont& font);

}  // namespace ui
