// Starting another program, as the programs start each other: detached, not awaited. The
// program and its arguments go to the process as they are, never through a shell.
#pragma once

#include <QString>
#include <QStringList>

namespace ui {

// False when the program could not be started; the callers do not look at it.
bool WinExec(const QString& program, const QStringList& arguments = {});

}  // namespace ui
