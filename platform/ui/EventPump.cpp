/*
 * Runs the Qt event loop by hand, once or until a deadline.
 */
#include "platform/ui/EventPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace ui {

void ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void ProcessMessagesFor(int ms) {
  QElapsedTimer timer;
  timer.start();
  // Each pass waits at most the time left on the timer; ms of 0 or less handles nothing.
  for (qint64 left = ms; left > 0; left = ms - timer.elapsed())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                    int(left));
}

}  // namespace ui
