/*
 * Runs the open or save dialog described by a TFileDialog's fields, or hands the whole request to
 * the static Answerer when one is set, and asks for a folder the same way through FolderAnswerer.
 */
#include "platform/ui/FileDialogs.h"

#include <QFileDialog>
#include <QStringList>

namespace ui {

std::function<bool(TFileDialog&)> TFileDialog::Answerer;
std::function<QString(const QString&)> FolderAnswerer;

namespace {

// "Exe/Dll (*.exe;*.dll)|*.exe;*.dll" becomes Qt's "Exe/Dll (*.exe *.dll)": Qt takes the
// patterns from the description's last parentheses.
QString QtFilter(const QString& filter) {
  const QStringList parts = filter.split('|');
  QStringList out;
  // Entries come in pairs, and a trailing description without patterns is dropped: "A|*.a|B"
  // yields only "A(*.a)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    QString text = parts[i];
    const int open = text.lastIndexOf('(');
    // Only a parenthesised part that ends the description is cut, so the rebuilt list is the only
    // parentheses Qt sees.
    if (open >= 0 && text.endsWith(')')) text.truncate(open);
    out << text + "(" + patterns + ")";
  }
  return out.join(";;");
}

}  // namespace

bool TFileDialog::Execute(QWidget* owner) {
  if (Answerer) return Answerer(*this);
  QFileDialog dialog(owner, Title);
  dialog.setNameFilter(QtFilter(Filter));
  dialog.setAcceptMode(kind_ == Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  // Only an Open dialog with FileMustExist insists on an existing file.
  dialog.setFileMode(kind_ == Open && FileMustExist ? QFileDialog::ExistingFile
                                                    : QFileDialog::AnyFile);
  QString ext = DefaultExt;
  // QFileDialog's suffix has no dot, so ".ico" and "ico" both become "ico".
  if (ext.startsWith('.')) ext.remove(0, 1);
  dialog.setDefaultSuffix(ext);
  if (!OverwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // A set FileName preselects that file, so the dialog opens at the previous choice.
  if (!FileName.isEmpty()) dialog.selectFile(FileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FileName = dialog.selectedFiles().first();
  return true;
}

QString SelectDirectory(QWidget* owner, const QString& caption) {
  if (FolderAnswerer) return FolderAnswerer(caption);
  return QFileDialog::getExistingDirectory(owner, caption);
}

}  // namespace ui
