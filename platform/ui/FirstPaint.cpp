#include "platform/ui/FirstPaint.h"

#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace ui {

namespace {

class FirstPaintWatch : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      // Queued, so the children painted in the same pass are on screen first; _Exit skips
      // teardown, which the user does not wait for.
      QMetaObject::invokeMethod(
          watched,
          [] {
            std::fflush(nullptr);
            std::_Exit(0);
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  bool seen_ = false;
};

}  // namespace

void ExitAfterFirstPaintIfAsked(QWidget* window) {
  if (qEnvironmentVariableIsEmpty("ORV_EXIT_ON_FIRST_PAINT")) return;
  window->installEventFilter(new FirstPaintWatch(window));
}

}  // namespace ui
