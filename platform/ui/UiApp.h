// Start-up shared by the three programs: Chinese standard dialogs, the window
// font, the message service, the program folder.
#pragma once

#include <QString>

class QApplication;
class QFont;

namespace ui {

// Sets the application title, loads Qt's own zh_CN translation, sets the application's style, the
// CJK window font at 12 pixels and installs the Qt message service.
void InitApplication(QApplication& app, const QString& title);

// The folder holding the running program and its resources, with a trailing '/'.
QString ProgramFolder();
// Tests run from another folder than the programs: they name the program folder here.
void SetProgramFolder(const QString& folder);

// The CJK font at the given pixel size; at 12, the window font of every window and dialog.
QFont WindowFont(int pixels = 12);

}  // namespace ui
