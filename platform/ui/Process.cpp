/*
 * Starts a program detached through QProcess and reports whether it started.
 */
#include "platform/ui/Process.h"

#include <QProcess>

namespace ui {

bool WinExec(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

}  // namespace ui
