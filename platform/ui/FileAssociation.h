// Makes the editor the desktop's program for icon files: a desktop entry for it under
// XDG_DATA_HOME and the default application for .ico under XDG_CONFIG_HOME.
#pragma once

#include <QString>

namespace ui {

// The desktop entry's Exec line for a program: its path quoted and escaped as the desktop
// entry rules want, then the file argument. Empty when the path cannot be written there.
QString DesktopExecLine(const QString& programPath);
// Writes both files; false when either cannot be written (nothing else depends on it).
bool RegisterIconAssociation(const QString& programPath, const QString& displayName);

}  // namespace ui
