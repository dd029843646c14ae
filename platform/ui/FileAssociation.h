// Makes the editor the desktop's program for icon files: a desktop entry for it and its icon
// in the user's icon theme folder under XDG_DATA_HOME, and the default application for .ico
// under XDG_CONFIG_HOME.
#pragma once

#include <QString>

class QIcon;

namespace ui {

// The desktop entry's Exec line for a program: its path quoted and escaped as the desktop
// entry rules want, then the file argument. Empty when the path cannot be written there.
QString DesktopExecLine(const QString& programPath);
// Writes the files; false when one cannot be written (nothing else depends on it). Each square
// size of `icon` goes into the theme folder; a null icon leaves the entry without one.
bool RegisterIconAssociation(const QString& programPath, const QString& displayName,
                             const QIcon& icon);

}  // namespace ui
