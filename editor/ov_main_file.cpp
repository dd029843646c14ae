// File commands and recent files; the settings dialog.
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QShortcut>
#include <QToolButton>

#include "editor/ov_Config.h"
#include "editor/ov_main.h"
#include "paint/ov_BmpEffects.h"
#include "paint/ov_RecentFile.h"
#include "platform/gdi/JpegWrite.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Display.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/Process.h"
#include "platform/ui/Registry.h"
#include "platform/ui/UiMessages.h"

namespace {

const char* const kOpenFilter = "图标和指针文件(*.ico;*.cur)|*.ico;*.cur";
const char* const kIconFilter = "图标文件(*.ico)|*.ico";
const char* const kCursorFilter = "指针文件(*.cur)|*.cur";
const char* const kSaveAsFilter =
    "图标文件(*.ico)|*.ico|指针文件(*.cur)|*.cur|位图文件(*.bmp)|*.bmp|Jpeg 文件(*.jpg)|*.jpg";
const char* const kSaved = "保存文件成功.";

// "text|patterns|text|patterns" as Qt's filters. Qt splits patterns at blanks and shows them
// behind the text; the dialogs hide that part, so the text shows exactly.
QStringList QtFilters(const char* filter) {
  const QStringList parts = QString::fromUtf8(filter).split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2)
    filters << parts[i] + " (" + parts[i + 1].split(';').join(' ') + ")";
  return filters;
}

// The extension of the file part, dot included, in upper case; empty for "/tmp/v1.2/pic".
QString UpperExt(const QString& name) {
  const int slash = name.lastIndexOf('/');
  const int dot = name.lastIndexOf('.');
  return dot > slash ? name.mid(dot).toUpper() : QString();
}

QString FilePart(const QString& name) { return name.mid(name.lastIndexOf('/') + 1); }

QString FolderPart(const QString& name) { return name.left(name.lastIndexOf('/') + 1); }

// Made when first opened, not at start-up: building one costs more than the whole window.
ui::TFileNameDialog* FileDialog(ui::TFileNameDialog*& d, QWidget* owner,
                                QFileDialog::AcceptMode mode) {
  if (d) return d;
  d = new ui::TFileNameDialog(owner, mode);
  d->setOption(QFileDialog::HideNameFilterDetails);
  if (mode == QFileDialog::AcceptSave) d->setOption(QFileDialog::DontConfirmOverwrite);
  return d;
}

}  // namespace

void TfrmMain::CreateFileControls() {
  ConnectCommand(&TfrmMain::tbtnNewClick, tbtnNew, {mnuFileNewIcon});
  ConnectCommand(&TfrmMain::mnuFileNewCursorClick, nullptr, {mnuFileNewCursor});
  ConnectCommand(&TfrmMain::tbtnOpenClick, tbtnOpen, {mnuFileOpen});
  ConnectCommand(&TfrmMain::tbtnSaveClick, tbtnSave, {mnuFileSave});
  ConnectCommand(&TfrmMain::mnuFileSaveAsClick, nullptr, {mnuFileSaveAs});
  ConnectCommand(&TfrmMain::mnuSettingsClick, nullptr, {mnuSettings});
  QAction* recent[] = {mnuRecent0, mnuRecent1, mnuRecent2, mnuRecent3, mnuRecent4};
  for (int i = 0; i < 5; ++i)
    connect(recent[i], &QAction::triggered, this, [this, i] { mnuRecent0Click(i); });
  ConnectCommand(&TfrmMain::mnuFileExitClick, nullptr, {mnuFileExit});

  // Ctrl+S follows the Save button, not the menu item's state as last copied from it.
  mnuFileSave->setShortcut(QKeySequence());
  mnuFileSave->setText(QStringLiteral("保存\tCtrl+S"));
  auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
  connect(save, &QShortcut::activated, this, [this] {
    if (tbtnSave->isEnabled()) tbtnSaveClick();
  });

  StartProgram = [](const QString& program, const QStringList& args) {
    ui::WinExec(program, args);
  };
}

// ---- recent files -------------------------------------------------------------------------

void TfrmMain::LoadRecentFiles() {
  QStringList names;
  {
    ui::TRegistry reg;
    reg.OpenKey(QString::fromLatin1(ui::kRecentFilesKey), true);
    for (int i = 0; i < ZRecentFile::kMaxFiles; ++i)
      if (auto name = reg.ReadString(QString::number(i))) names << *name;
  }
  for (const QString& name : names) FRecent->AddNew(name.toStdString());
  RefreshRecentMenu();
}

void TfrmMain::SaveRecentFiles() {
  if (FRecent->FileCount() == 0) return;
  {
    ui::TRegistry reg;
    reg.OpenKey(QString::fromLatin1(ui::kRecentFilesKey), true);
    for (int i = 0; i < FRecent->FileCount(); ++i)
      reg.WriteString(QString::number(i), QString::fromStdString(FRecent->FileName(i)));
  }
  RefreshRecentMenu();
}

void TfrmMain::RefreshRecentMenu() {
  QAction* items[] = {mnuRecent0, mnuRecent1, mnuRecent2, mnuRecent3, mnuRecent4};
  for (int i = 0; i < ZRecentFile::kMaxFiles; ++i) {
    const QString name = QString::fromStdString(FRecent->FileName(i));
    items[i]->setVisible(!name.isEmpty());
    // Shown literally: a "&" would otherwise mark a key.
    if (!name.isEmpty()) items[i]->setText(FilePart(name).replace('&', "&&"));
  }
}

void TfrmMain::mnuRecent0Click(int Index) {
  if (FRecent->FileCount() == 0) return;
  const QString name = QString::fromStdString(FRecent->FileName(Index));
  if (!name.isEmpty() && QFileInfo(name).isFile()) StartEditor({name});
}

// ---- new, open, exit ----------------------------------------------------------------------

void TfrmMain::StartEditor(const QStringList& Args) {
  // The name goes as one argument, never through a shell.
  StartProgram(QCoreApplication::applicationFilePath(), Args);
}

void TfrmMain::tbtnNewClick() { StartEditor({}); }

void TfrmMain::mnuFileNewCursorClick() { StartEditor({QString::fromUtf8(kUntitledCursor)}); }

void TfrmMain::tbtnOpenClick() {
  const QString name = RunFileDialog(FileDialog(OpenDlg1, this, QFileDialog::AcceptOpen),
                                     kOpenFilter, &FIcoOpenPath);
  if (name.isEmpty()) return;
  FIcoOpenPath = FolderPart(name);
  // The new process reads the list at its start: it must be on disk first.
  FRecent->AddNew(name.toStdString());
  SaveRecentFiles();
  StartEditor({name});
}

void TfrmMain::mnuFileExitClick() { close(); }

// ---- save and save as ---------------------------------------------------------------------

QString TfrmMain::RunFileDialog(ui::TFileNameDialog* Dialog, const char* Filter,
                                const QString* Folder) {
  Dialog->setNameFilters(QtFilters(Filter));
  if (Folder) Dialog->setDirectory(*Folder);
  // The dialog offers the name last chosen in it, so the next choice starts from the last one.
  const QString last = Dialog->property("lastName").toString();
  if (!last.isEmpty()) Dialog->selectFile(FilePart(last));
  if (RunModal(*Dialog) != QDialog::Accepted) return QString();
  const QString chosen = Dialog->ChosenFile();
  if (chosen.isEmpty()) return QString();
  Dialog->setProperty("lastName", chosen);
  return chosen;
}

bool TfrmMain::ReportWrite(bool Ok, const QString& Name) {
  // The panel never keeps the success of an earlier write.
  StatusBar1->SetText(3, Ok ? QString::fromUtf8(kSaved) : QString());
  if (!Ok) {
    ui::MessageBoxS(this, QStringLiteral("保存文件失败.\n") + Name, QStringLiteral("错误"),
                    MB_OK | MB_ICONERROR);
  }
  return Ok;
}

bool TfrmMain::IsOpenedFile(const QString& Name) const {
  // A name where nothing is cuts no file; one that leads to the file read is that file,
  // whatever it is called now.
  struct stat st;
  if (::stat(QFile::encodeName(Name).constData(), &st) != 0) return false;
  if (FFileIdentity.Known)
    return st.st_dev == FFileIdentity.Device && st.st_ino == FFileIdentity.Inode;
  // Read, yet not told by the system: its name is all there is to go by.
  struct stat opened;
  return ::stat(QFile::encodeName(FFileName).constData(), &opened) == 0 &&
         st.st_dev == opened.st_dev && st.st_ino == opened.st_ino;
}

bool TfrmMain::ConfirmCutSave(const QString& Name) {
  if (FFileImages == 0 || !IsOpenedFile(Name)) return true;
  // Named as written to: the opened name may by now be another file.
  const QString text = QStringLiteral("%1 中有 %2 个图像, 保存后只剩 %3 个.\n仍然保存 ?")
                           .arg(Name)
                           .arg(FFileImages)
                           .arg(FIcon->ImageCount());
  // Yes throws images away: Enter answers No.
  if (ui::MessageBoxS(this, text, QStringLiteral("确认"),
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
    return true;
  StatusBar1->SetText(3, QString());
  return false;
}

void TfrmMain::tbtnSaveClick() {
  FSaveFailed = false;
  const bool untitledIcon = FFileName == QString::fromUtf8(kUntitledIcon);
  const bool untitledCursor = FFileName == QString::fromUtf8(kUntitledCursor);
  if (!untitledIcon && !untitledCursor) {
    const bool overOpened = IsOpenedFile(FFileName);
    // A declined save counts as not written: closing then keeps the window and its edits.
    if (!ConfirmCutSave(FFileName)) {
      FSaveFailed = true;
      return;
    }
    // A floating selection is not part of the document and is not merged by Save.
    if (!ReportWrite(FIcon->SaveToFile(FFileName.toStdString()), FFileName)) {
      FSaveFailed = true;
      return;
    }
    // The opened file keeps all its images while the write went to another one.
    if (overOpened) FFileImages = 0;
    tbtnSave->setEnabled(false);
    return;
  }
  QString& folder = untitledIcon ? FIcoSavePath : FCurSavePath;
  const QString chosen = RunFileDialog(FileDialog(SaveDlg1, this, QFileDialog::AcceptSave),
                                       untitledIcon ? kIconFilter : kCursorFilter, &folder);
  if (chosen.isEmpty()) return;
  folder = FolderPart(chosen);
  const QString ext = untitledIcon ? QStringLiteral(".ico") : QStringLiteral(".cur");
  const QString name = UpperExt(chosen) == ext.toUpper() ? chosen : chosen + ext;
  // A failed write keeps the document untitled and unsaved, so nothing is lost on closing.
  if (!ReportWrite(FIcon->SaveToFile(name.toStdString()), name)) {
    FSaveFailed = true;
    return;
  }
  FFileName = name;
  FRecent->AddNew(name.toStdString());
  SaveRecentFiles();
  tbtnSave->setEnabled(false);
  setWindowTitle(QString::fromUtf8(kMainCaption) + " - " + FFileName);
}

void TfrmMain::mnuFileSaveAsClick() {
  if (FIcon->ImageCount() == 0) return;
  const QString name =
      RunFileDialog(FileDialog(SaveDlg1, this, QFileDialog::AcceptSave), kSaveAsFilter, nullptr);
  if (name.isEmpty()) return;
  const QString ext = UpperExt(name);
  const bool overOpened = IsOpenedFile(name);
  if (!ConfirmCutSave(name)) return;
  if (FHasSelection) DropSelection();
  bool ok;
  if (ext == ".ICO" || ext == ".CUR") {
    // The kind is the copy's, for this one write; the document keeps its own.
    const bool wasIcon = FIcon->IsIcon;
    FIcon->IsIcon = ext == ".ICO";
    ok = FIcon->SaveToFile(name.toStdString());
    FIcon->IsIcon = wasIcon;
    if (ok && overOpened) FFileImages = 0;
  } else if (ext == ".BMP") {
    ok = FWorkBmp->SaveToFile(name.toStdString());
  } else {
    ok = SaveJpegFile(*FWorkBmp, name.toStdString());
  }
  ReportWrite(ok, name);
}

void TfrmMain::mnuSettingsClick() {
  TfrmConfig dlg(this);
  dlg.Preset({TransColor, InvertColor, FNewWidth, FNewBpp});
  RunModal(dlg);
}
