// Drawing an icon made of a colour section and a mask section with Qt, as one ARGB picture:
// transparency from alpha or the mask; a screen-inverting pixel shows its own colour.
#pragma once

#include <QImage>

#include "platform/gdi/Dib.h"

class QPainter;

namespace ui {

// The icon as an ARGB picture: a 32-bit colour part with alpha uses its alpha; otherwise a set
// mask bit over black is transparent.
QImage IconImage(const DibSection& color, const DibSection& mask);

// Draws the icon stretched to cx x cy with its top-left corner at (x, y).
void DrawIconEx(QPainter& painter, int x, int y, const HBITMAP& color, const HBITMAP& mask, int cx,
                int cy);

}  // namespace ui
