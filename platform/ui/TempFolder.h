// The editor's folder for its step files and test files: the process's own folder inside the
// user's private temporary folder (platform/sys/TempFolder.h), so that files named by window ids
// never meet those of another editor.
#pragma once

#include <QString>

namespace ui {

// The process's own folder with a trailing '/'; empty when no folder can be had.
QString ProcessTempFolder();

// Makes SIGTERM, SIGINT and SIGHUP remove the process's temporary folders before they end the
// process, as its end would (the application's event loop runs the removal); a signal the
// process was started to ignore stays ignored. Each program calls it at start-up, once its
// application object exists.
void InstallEndingSignalHandlers();

}  // namespace ui
