#include "platform/ui/FileDialog.h"

#include <QFileDialog>
#include <QStringList>

namespace ui {

QString TFileDialog::QtFilter(const QString& filter) {
  const QStringList parts = filter.split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    // A description that shows its patterns in parentheses keeps only its words.
    const int paren = description.indexOf('(');
    if (paren > 0) description = description.left(paren).trimmed();
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      while (p.startsWith(QStringLiteral("**"))) p.remove(0, 1);
    }
    out << description + " (" + patterns.join(' ') + ")";
  }
  return out.join(QStringLiteral(";;"));
}

bool TFileDialog::Execute(QWidget* owner) {
  if (Answer) return Answer(*this);
  QFileDialog dialog(owner, Title);
  dialog.setAcceptMode(kind_ == Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(kind_ == Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilter(QtFilter(Filter));
  if (!DefaultExt.isEmpty()) dialog.setDefaultSuffix(DefaultExt.mid(DefaultExt.startsWith('.')));
  if (!OverwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!FileName.isEmpty()) dialog.selectFile(FileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FileName = dialog.selectedFiles().first();
  return true;
}

}  // namespace ui
