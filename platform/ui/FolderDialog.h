// The folder-browse dialog, with a seam that tests answer in place of the user.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace ui {

// Asks for a folder; empty on cancel.
QString SelectDirectory(QWidget* owner, const QString& caption);
// Answers the folder dialog while set.
extern std::function<QString(const QString& caption)> FolderAnswerer;

}  // namespace ui
