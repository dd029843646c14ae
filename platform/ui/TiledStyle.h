// The application's style with the few pieces that Qt's raster engine would blend on a pool of
// threads drawn in tiles instead: a blend of more than 95 spans (the toolbar's shaded line gives
// one span a pixel, a group box's frame edge one a row) starts up to four threads and waits for
// them, which costs a start more than the drawing. Clipping leaves every pixel as it was.
#pragma once

#include <QProxyStyle>

namespace ui {

class TiledStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};

// Rows per band and pixels per tile side: below the engine's threshold for threads.
constexpr int kSerialSpans = 64;

}  // namespace ui
