#include "platform/ui/FileDialog.h"

#include <pwd.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>

namespace ui {

namespace {

// The folder part of a path as written, for the system to resolve: "/" for "/x", "." for a
// name without one.
QString FolderOf(const QString& path) {
  const int slash = path.lastIndexOf('/');
  if (slash < 0) return QStringLiteral(".");
  return path.left(qMax(slash, 1));
}

// The name a path leads to. One that passes through "." or ".." takes its folder as the system
// resolves it, links included, where a lexical clean-up could name another folder.
QString Resolved(const QString& path) {
  const int slash = path.lastIndexOf('/');
  if (slash <= 0) return path;
  const QStringList steps = path.left(slash).split('/');
  if (!steps.contains(QStringLiteral(".")) && !steps.contains(QStringLiteral(".."))) return path;
  const QString folder = QFileInfo(FolderOf(path)).canonicalFilePath();
  if (folder.isEmpty()) return path;
  return (folder == QStringLiteral("/") ? QString() : folder) + path.mid(slash);
}

// The home a typed name starts with, "~" or "~user"; empty when it names none, as "~draft.ico"
// names no user.
QString HomeOf(const QString& text) {
  if (!text.startsWith('~')) return {};
  const int slash = text.indexOf('/');
  const QString user = text.mid(1, slash < 0 ? -1 : slash - 1);
  if (user.isEmpty()) return QDir::homePath();
  const passwd* pw = ::getpwnam(QFile::encodeName(user).constData());
  return pw ? QFile::decodeName(pw->pw_dir) : QString();
}

}  // namespace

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

void TFileNameDialog::hideEvent(QHideEvent* event) {
  // The completion list is a window of its own: left open, it stays mapped over the program and
  // holds its keyboard.
  for (auto* edit : findChildren<QLineEdit*>()) {
    if (QCompleter* completer = edit->completer(); completer && completer->popup())
      completer->popup()->hide();
  }
  QFileDialog::hideEvent(event);
}

QString TFileNameDialog::ChosenFile() const {
  if (!typed_.isEmpty()) return typed_;
  const QStringList files = selectedFiles();
  return files.isEmpty() ? QString() : Resolved(files.first());
}

void TFileNameDialog::accept() {
  typed_.clear();
  auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  const QString text = edit ? edit->text() : QString();
  if (text.isEmpty()) {
    QFileDialog::accept();
    return;
  }
  // The typed name as the system will read it, not cleaned, so that ".." follows links: Qt's
  // own reading cleans it and so may name another file. A name in the folder shown comes
  // before a home of the same spelling.
  const QString here = directory().absolutePath() + '/' + text;
  QString path = here;
  if (QDir::isAbsolutePath(text)) {
    path = text;
  } else if (const QString home = HomeOf(text); !home.isEmpty() && !QFileInfo::exists(here)) {
    const int slash = text.indexOf('/');
    path = home + (slash < 0 ? QString() : text.mid(slash));
  }
  const QFileInfo info(path);
  // The dialog itself refuses a folder that is not there.
  if (!info.isDir() && !QFileInfo(FolderOf(path)).isDir()) {
    QMessageBox::warning(
        this, windowTitle(),
        QFileDialog::tr("%1\nDirectory not found.\nPlease verify the "
                        "correct directory name was given.")
            .arg(text.contains('/') ? FolderOf(text) : directory().absolutePath()));
    return;
  }
  if (info.isDir()) {
    setDirectory(info.canonicalFilePath());
    if (edit) edit->clear();
    return;
  }
  QString name = Resolved(path);
  const bool bare = !info.fileName().contains('.') && !defaultSuffix().isEmpty();
  if (fileMode() == ExistingFile) {
    // As Qt's own dialog reads it: the name with the default extension when that one is there.
    if (bare && QFileInfo::exists(name + '.' + defaultSuffix())) name += '.' + defaultSuffix();
    if (!QFileInfo::exists(name)) {
      QMessageBox::warning(this, windowTitle(),
                           QFileDialog::tr("%1\nFile not found.\nPlease verify the "
                                           "correct file name was given.")
                               .arg(info.fileName()));
      return;
    }
  } else if (bare) {
    name += '.' + defaultSuffix();
  }
  if (acceptMode() == AcceptSave && !testOption(DontConfirmOverwrite) && QFileInfo::exists(name) &&
      QMessageBox::warning(this, windowTitle(),
                           QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                               .arg(QFileInfo(name).fileName()),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  typed_ = name;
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
