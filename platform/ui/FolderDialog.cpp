/*
 * Asks for a folder through Qt's dialog, unless a set FolderAnswerer answers with the caption.
 */
#include "platform/ui/FolderDialog.h"

#include <QFileDialog>

namespace ui {

std::function<QString(const QString&)> FolderAnswerer;

QString SelectDirectory(QWidget* owner, const QString& caption) {
  if (FolderAnswerer) return FolderAnswerer(caption);
  return QFileDialog::getExistingDirectory(owner, caption);
}

}  // namespace ui
