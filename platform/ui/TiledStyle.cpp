/*
 * Hands every element to the proxied style unchanged, except toolbars and group-box frames, which
 * it draws once per 64-pixel square tile with the clip narrowed to that tile.
 */
#include "platform/ui/TiledStyle.h"

#include <QPainter>
#include <QStyleOption>

namespace ui {

namespace {

template <typename Draw>
void InTiles(const QRect& area, QPainter* painter, const Draw& draw) {
  // Tiles start at the area's top-left and cover it whole; e.g. a toolbar 200 wide and 30 high
  // takes four tiles, at x 0, 64, 128 and 192.
  for (int y = area.top(); y <= area.bottom(); y += kSerialSpans)
    for (int x = area.left(); x <= area.right(); x += kSerialSpans) {
      painter->save();
      // IntersectClip keeps any clip the caller set, and save/restore stop one tile's clip from
      // narrowing the next.
      painter->setClipRect(QRect(x, y, kSerialSpans, kSerialSpans), Qt::IntersectClip);
      draw();
      painter->restore();
    }
}

}  // namespace

void TiledStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
  // Without a painter nothing can be clipped, so the call passes straight through.
  if (element != CE_ToolBar || !painter)
    return QProxyStyle::drawControl(element, option, painter, widget);
  InTiles(option->rect, painter,
          [&] { QProxyStyle::drawControl(element, option, painter, widget); });
}

void TiledStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
  if (element != PE_FrameGroupBox || !painter)
    return QProxyStyle::drawPrimitive(element, option, painter, widget);
  InTiles(option->rect, painter,
          [&] { QProxyStyle::drawPrimitive(element, option, painter, widget); });
}

}  // namespace ui
