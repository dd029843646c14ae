/*
 * Reports the display depth, with a test override, and round-trips a colour through a pixmap in
 * the screen's format.
 */
#include "platform/ui/Display.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace ui {

namespace {
int overrideBits = 0;
}  // namespace

void OverrideDisplayBitsPerPixel(int bits) { overrideBits = bits; }

int DisplayBitsPerPixel() {
  if (overrideBits > 0) return overrideBits;
  if (const QScreen* s = QGuiApplication::primaryScreen()) return s->depth();
  return QPixmap::defaultDepth();
}

TColor FitColorToDisplay(TColor c) {
  QPixmap pixmap(32, 32);
  pixmap.fill(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
  // The pixmap is filled evenly, so any pixel shows the colour as the display format holds it.
  const QColor back = pixmap.toImage().pixelColor(5, 5);
  return RGB(back.red(), back.green(), back.blue());
}

}  // namespace ui
