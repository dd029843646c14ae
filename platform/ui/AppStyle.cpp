/*
 * Narrows Fusion's work in three places and passes everything else to QProxyStyle unchanged.
 * Toolbar controls and group box frames go through InTiles, which repeats the same base drawing
 * once per square clip, so each pass fills at most kSerialSpans rows. The two toolbar extension
 * icons are handed out as a DeferredIcon, which asks the base style for the real icon only when Qt
 * first paints, sizes or queries it.
 */
#include "platform/ui/AppStyle.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <optional>

namespace ui {

namespace {

// Calls draw once per tile, each time with the clip narrowed to a kSerialSpans square intersected
// with any clip already set; save and restore keep one tile's clip from narrowing the next.
// Example: a 200 by 30 area at the origin gives tiles at x = 0, 64, 128 and 192 in one row, so
// four calls.
template <typename Draw>
void InTiles(const QRect& area, QPainter* painter, const Draw& draw) {
  for (int y = area.top(); y <= area.bottom(); y += kSerialSpans)
    for (int x = area.left(); x <= area.right(); x += kSerialSpans) {
      painter->save();
      painter->setClipRect(QRect(x, y, kSerialSpans, kSerialSpans), Qt::IntersectClip);
      draw();
      painter->restore();
    }
}

// The base style's picture, built on first use.
class DeferredIcon : public QIconEngine {
 public:
  DeferredIcon(const QStyle* base, QStyle::StandardPixmap which, const QStyleOption* option,
               const QWidget* widget)
      : base_(base), which_(which), widget_(widget) {
    // Of the option, the picture depends on the layout direction only.
    if (option) {
      option_.emplace();
      option_->direction = option->direction;
    }
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Real().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    // Plain pixmaps are asked at scale 1; scaledPixmap divides the device size by scale so the
    // base icon gets the logical size back.
    return Real().pixmap(size, 1.0, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    return Real().pixmap(size / scale, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Real().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Real().availableSizes(mode, state);
  }
  bool isNull() override { return Real().isNull(); }
  // A clone copies built_ and real_ as they stand, so one taken before first use builds its own
  // icon.
  QIconEngine* clone() const override { return new DeferredIcon(*this); }

 private:
  // Builds at most once: built_ is set before the call, so a missing base style or a null result
  // is kept, not retried at each paint.
  QIcon& Real() {
    if (!built_) {
      built_ = true;
      if (base_) real_ = base_->standardIcon(which_, option_ ? &*option_ : nullptr, widget_);
    }
    return real_;
  }

  // QPointer members turn null when the style or widget is destroyed first; Real then leaves real_
  // a null icon.
  QPointer<const QStyle> base_;
  QStyle::StandardPixmap which_;
  QPointer<const QWidget> widget_;
  std::optional<QStyleOption> option_;
  bool built_ = false;
  QIcon real_;
};

}  // namespace

void TAppStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
  // Any other element, or a call without a painter, goes to the base drawing directly.
  if (element != CE_ToolBar || !painter)
    return QProxyStyle::drawControl(element, option, painter, widget);
  InTiles(option->rect, painter,
          [&] { QProxyStyle::drawControl(element, option, painter, widget); });
}

void TAppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                              QPainter* painter, const QWidget* widget) const {
  if (element != PE_FrameGroupBox || !painter)
    return QProxyStyle::drawPrimitive(element, option, painter, widget);
  InTiles(option->rect, painter,
          [&] { QProxyStyle::drawPrimitive(element, option, painter, widget); });
}

QIcon TAppStyle::standardIcon(StandardPixmap which, const QStyleOption* option,
                              const QWidget* widget) const {
  if (which != SP_ToolBarHorizontalExtensionButton && which != SP_ToolBarVerticalExtensionButton)
    return QProxyStyle::standardIcon(which, option, widget);
  // The returned QIcon owns the engine, which asks the base style, not this proxy, when first
  // used.
  return QIcon(new DeferredIcon(baseStyle(), which, option, widget));
}

}  // namespace ui
