// The application's style: Fusion, with what a first paint would otherwise wait for taken out of
// its way and every pixel left as Fusion draws it.
// - Qt's raster engine blends more than 95 spans at once (the toolbar's shaded line gives one span
//   a pixel, a group box's frame edge one a row) on a pool of up to four threads and waits for
//   them, which costs a start more than the drawing: those parts are drawn in tiles.
// - The toolbar and menu bar extension pictures, which show only in a narrow window, are asked of
//   Fusion when first drawn: building them reads every image plugin's description.
#pragma once

#include <QProxyStyle>

namespace ui {

class TAppStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                     const QWidget* widget) const override;
};

// Rows per band and pixels per tile side: below the engine's threshold for threads.
constexpr int kSerialSpans = 64;

}  // namespace ui
