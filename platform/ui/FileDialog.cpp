#include "platform/ui/FileDialog.h"

#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>

namespace ui {

TFileNameDialog::TFileNameDialog(QWidget* parent, AcceptMode mode) : QFileDialog(parent) {
  // Qt's own dialog speaks the loaded translation.
  setOption(DontUseNativeDialog);
  setAcceptMode(mode);
  setFileMode(mode == AcceptOpen ? ExistingFile : AnyFile);
}

void TFileNameDialog::showEvent(QShowEvent* event) {
  typed_.clear();
  QFileDialog::showEvent(event);
}

QString TFileNameDialog::ChosenFile() const {
  if (!typed_.isEmpty()) return typed_;
  const QStringList files = selectedFiles();
  return files.isEmpty() ? QString() : files.first();
}

void TFileNameDialog::accept() {
  typed_.clear();
  auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  const QString text = edit ? edit->text() : QString();
  // Without a quote Qt's reading is the whole name already.
  if (!text.contains('"')) {
    QFileDialog::accept();
    return;
  }
  QString path = text.startsWith(QStringLiteral("~/")) ? QDir::homePath() + text.mid(1) : text;
  path = QDir::cleanPath(directory().absoluteFilePath(path));
  const QFileInfo info(path);
  if (info.isDir()) {
    setDirectory(path);
    if (edit) edit->clear();
    return;
  }
  if (fileMode() == ExistingFile && !info.exists()) {
    QMessageBox::warning(this, windowTitle(),
                         QFileDialog::tr("%1\nFile not found.\nPlease verify the "
                                         "correct file name was given.")
                             .arg(info.fileName()));
    return;
  }
  if (!defaultSuffix().isEmpty() && !info.fileName().contains('.')) path += '.' + defaultSuffix();
  if (acceptMode() == AcceptSave && !testOption(DontConfirmOverwrite) && QFileInfo::exists(path) &&
      QMessageBox::warning(this, windowTitle(),
                           QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                               .arg(QFileInfo(path).fileName()),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  typed_ = path;
  QDialog::accept();
}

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
  TFileNameDialog dialog(owner, kind_ == Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setWindowTitle(Title);
  dialog.setNameFilter(QtFilter(Filter));
  if (!DefaultExt.isEmpty()) dialog.setDefaultSuffix(DefaultExt.mid(DefaultExt.startsWith('.')));
  if (!OverwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!FileName.isEmpty()) dialog.selectFile(FileName);
  if (dialog.exec() != QDialog::Accepted || dialog.ChosenFile().isEmpty()) return false;
  FileName = dialog.ChosenFile();
  return true;
}

}  // namespace ui
