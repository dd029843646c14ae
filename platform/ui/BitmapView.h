// Painting our bitmaps with Qt: a QImage over the section's own rows, no copy
// for 24- and 32-bit bitmaps.
#pragma once

#include <QImage>
#include <QRect>

class QPainter;
class TBitmap;

namespace ui {

// The bitmap's rows as they lie in memory, bottom row first (so upside down).
// 24 and 32 bits wrap the section; other depths are converted into a copy.
QImage BottomUpImage(const TBitmap& bitmap);

// A top-down copy of the bitmap in RGB32 (for clipboards, thumbnails, tests).
QImage ToQImage(const TBitmap& bitmap);

// Paints the part `source` (bitmap pixels, top-down) of the bitmap with its
// top-left corner at `at`, one device pixel a bitmap pixel.
void PaintBitmap(QPainter& painter, const QPoint& at, const TBitmap& bitmap, const QRect& source);

}  // namespace ui
