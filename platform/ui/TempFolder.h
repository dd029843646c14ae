// The editor's folder for its step files and test files: the process's own folder inside the
// user's private temporary folder (platform/sys/TempFolder.h), so that files named by window ids
// never meet those of another editor.
#pragma once

#include <QString>

namespace ui {

// The process's own folder with a trailing '/'; empty when no folder can be had. From the first
// call on, SIGTERM, SIGINT and SIGHUP remove it before they end the process (the application's
// event loop runs the removal); a signal the process was started to ignore stays ignored.
QString ProcessTempFolder();

}  // namespace ui
