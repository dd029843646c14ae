/*
 * Implements the extractor's main window. A module picked in the open dialog is enumerated for its
 * icon groups, and each group becomes a list row with a matching ZIconInfo record in infos_; a
 * delegate draws each row by calling back into the form. From the selected row the window saves
 * one group to an .ico file, saves every group under numbered names built from the name field and
 * the start number, or replaces one group in a copy of the module and reloads the list from that
 * copy. Row i of the list and infos_[i] describe the same group, so both are filled and cleared
 * together.
 */
#include "extractor/frm_main.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStringList>
#include <QStyledItemDelegate>
#include <vector>

#include "platform/sys/Messages.h"
#include "platform/sys/SafeFile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/IconDraw.h"
#include "platform/ui/SpinEdit.h"
#include "platform/ui/UiApp.h"

const char* const kExtractorTitle = "提取/替换 Exe-Dll 图标";

namespace {

constexpr int kMaxStartNo = 32768;
const char* const kModuleFilter = "Exe/Dll 文件(*.exe;*.dll)|*.exe;*.dll";
const char* const kIconFilter = "图标文件(*.ico)|*.ico";

// Converts to the local 8-bit file-name encoding, for the POSIX and platform calls that take
// std::string paths.
std::string Local(const QString& s) { return QFile::encodeName(s).toStdString(); }

// A plain message: the application title as caption, OK only.
void Message(QWidget* owner, const QString& text) {
  MessageBox(owner, text.toStdString(), QApplication::applicationDisplayName().toStdString(),
             MB_OK);
}

// A write that failed names its file, as the editor's saves do; many failed files of one
// command share one box.
void WriteFailed(QWidget* owner, const QStringList& files) {
  // Example: three failed files show the first path, then the line saying 2 more files failed.
  QString text = QStringLiteral("保存文件失败.\n") + files.first();
  if (files.size() > 1) text += QStringLiteral("\n以及另外 %1 个文件.").arg(files.size() - 1);
  MessageBox(owner, text.toStdString(), "错误", MB_OK | MB_ICONERROR);
}

void ErrorBox(QWidget* owner, const QString& text) {
  MessageBox(owner, text.toStdString(), "Error", MB_OK | MB_ICONERROR);
}

// Two names of one file: the same text, the same resolved path or the same inode.
bool SameFile(const QString& a, const QString& b) {
  // A file that does not exist has an empty canonical path, so the isEmpty test keeps two missing
  // files from matching; the inode test then also catches hard links, which canonical paths do not
  // join.
  if (a == b) return true;
  const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
  if (!ca.isEmpty() && ca == cb) return true;
  struct stat sa, sb;
  return ::stat(Local(a).c_str(), &sa) == 0 && ::stat(Local(b).c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Copies a file over another, which is replaced only once the copy is complete. A new copy gets
// the file's permissions, less the umask, as cp gives them: a program stays a program. A file
// that changed while copied gives no copy.
bool CopyFile(const QString& from, const QString& to) {
  // O_NONBLOCK keeps open from waiting on a FIFO or device, which the S_ISREG test below then
  // rejects.
  const int fd = ::open(Local(from).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st, after;
  TSafeFile out;
  TReadLock lock;  // no save of ours writes the module while it is copied
  // The chain stops at its first failure. The copy also fails if the size or modification time
  // differs between the fstat before writing and the one after.
  bool ok = lock.Take(fd) && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            out.Open(Local(to), st.st_mode & 0777) &&
            out.WriteFrom(fd, 0, std::uint64_t(st.st_size)) && ::fstat(fd, &after) == 0 &&
            after.st_size == st.st_size && after.st_mtim.tv_sec == st.st_mtim.tv_sec &&
            after.st_mtim.tv_nsec == st.st_mtim.tv_nsec;
  // The read lock covers only the copying; Commit comes after it, and only when every step
  // succeeded.
  lock.Release();
  ok = ok && out.Commit();
  ::close(fd);
  return ok;
}

// Paints rows through the form's ListBox1DrawItem, so drawing uses the form's records. The size
// hint is the icon size plus 4 pixels on each side, which matches the 4-pixel offset at which the
// icon is drawn.
class IconDelegate : public QStyledItemDelegate {
 public:
  explicit IconDelegate(TfrmMain* form) : QStyledItemDelegate(form), form_(form) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    form_->ListBox1DrawItem(*painter, index.row(), option.rect,
                            option.state & QStyle::State_Selected);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(form_->CxIcon + 8, form_->CxIcon + 8);
  }

 private:
  TfrmMain* form_;
};

}  // namespace

// Param is the form that LoadIconList passes in. Each group name is appended in enumeration order,
// and the callback returns true for every name.
bool EnumIconNameProc(const pe::TPeModule*, const pe::TResName&, const pe::TResName& Name,
                      void* Param) {
  static_cast<TfrmMain*>(Param)->AddIconItem(Name);
  return true;
}

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
  // BuildControls creates Panel1 and ListBox1, which FormCreate then measures, so it must run
  // first.
  BuildControls();
  FormCreate();
}

TfrmMain::~TfrmMain() { ClearIconList(); }

void TfrmMain::BuildControls() {
  setWindowTitle(QString::fromUtf8(kExtractorTitle));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(ui::WindowFont(12));
  // A first size only: FormCreate sets the window's final, fixed geometry.
  resize(536, 329);

  QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
  mnuFileOpen = file->addAction(QStringLiteral("打开(&O)"));
  mnuFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  mnuFileExit = file->addAction(QStringLiteral("退出(&X)"));

  auto* central = new QWidget(this);
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  Panel2 = new QWidget(central);
  auto* fill = new QHBoxLayout(Panel2);
  fill->setContentsMargins(0, 0, 0, 0);
  ListBox1 = new QListWidget(Panel2);
  ListBox1->setFlow(QListView::TopToBottom);
  ListBox1->setWrapping(true);
  ListBox1->setResizeMode(QListView::Adjust);
  ListBox1->setUniformItemSizes(true);
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox1->setItemDelegate(new IconDelegate(this));
  // The list and the extract-all button stay disabled until FormCreate has set the list's grid.
  ListBox1->setEnabled(false);
  fill->addWidget(ListBox1);
  row->addWidget(Panel2, 1);

  Panel1 = new QWidget(central);
  // FormCreate subtracts this fixed width from the window width to get the list's width.
  Panel1->setFixedWidth(128);
  row->addWidget(Panel1);
  // A negative height means the widget's own size-hint height.
  const auto place = [](QWidget* w, int x, int y, int width, int height = -1) {
    w->move(x, y);
    w->resize(width, height < 0 ? w->sizeHint().height() : height);
  };
  btnExtract = new QPushButton(QStringLiteral("提取图标"), Panel1);
  place(btnExtract, 8, 16, 113, 25);
  btnExtract->setEnabled(false);
  btnReplace = new QPushButton(QStringLiteral("替换图标"), Panel1);
  place(btnReplace, 8, 48, 113, 25);
  btnReplace->setEnabled(false);
  Bevel1 = new QFrame(Panel1);
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  place(Bevel1, 8, 80, 113, 177);
  Label1 = new QLabel(QStringLiteral("主要名称:"), Panel1);
  place(Label1, 16, 88, 97, 14);
  edtName = new QLineEdit(Panel1);
  place(edtName, 16, 104, 97, 21);
  edtName->setEnabled(false);
  // The form's eventFilter drops keys for characters that are not allowed in file names before the
  // field sees them.
  edtName->installEventFilter(this);
  Label2 = new QLabel(QStringLiteral("开始序号:"), Panel1);
  place(Label2, 16, 136, 97, 14);
  updName = new ui::TSpinEdit(Panel1);
  place(updName, 16, 152, 97, 21);
  updName->setEnabled(false);
  Label3 = new QLabel(QStringLiteral("例如:"), Panel1);
  place(Label3, 16, 184, 97, 14);
  labExample = new QLabel(Panel1);
  place(labExample, 16, 200, 97, 14);
  QPalette grey = labExample->palette();
  grey.setColor(QPalette::WindowText, Qt::gray);
  labExample->setPalette(grey);
  // Hidden until a module has loaded.
  labExample->setVisible(false);
  btnExtAll = new QPushButton(QStringLiteral("提取全部图标"), Panel1);
  place(btnExtAll, 16, 224, 97, 25);
  btnExtAll->setEnabled(false);
  btnExit = new QPushButton(QStringLiteral("退出(&X)"), Panel1);
  place(btnExit, 8, 272, 113, 25);
  for (QPushButton* b : {btnExtract, btnReplace, btnExtAll, btnExit}) ui::PressedByEnter(b);
  setCentralWidget(central);

  StatusPanel0 = new QLabel(this);
  StatusPanel0->setFixedWidth(150);
  StatusPanel1 = new QLabel(this);
  statusBar()->addWidget(StatusPanel0);
  statusBar()->addWidget(StatusPanel1, 1);
  statusBar()->setSizeGripEnabled(false);

  OpenDlg1.Title = QStringLiteral("选择一个 Exe/Dll 文件:");
  OpenDlg1.Filter = kModuleFilter;
  SaveDlg1.Title = QStringLiteral("保存提取的图标为:");
  SaveDlg1.Filter = kIconFilter;
  SaveDlg1.DefaultExt = ".ico";
  OpenDlg2.Filter = kIconFilter;
  SaveDlg2.Filter = kModuleFilter;

  connect(mnuFileOpen, &QAction::triggered, this, &TfrmMain::mnuFileOpenClick);
  connect(mnuFileExit, &QAction::triggered, this, &TfrmMain::mnuFileExitClick);
  connect(btnExit, &QPushButton::clicked, this, &TfrmMain::mnuFileExitClick);
  connect(btnExtract, &QPushButton::clicked, this, &TfrmMain::btnExtractClick);
  connect(btnExtAll, &QPushButton::clicked, this, &TfrmMain::btnExtAllClick);
  connect(btnReplace, &QPushButton::clicked, this, &TfrmMain::btnReplaceClick);
  connect(edtName, &QLineEdit::textChanged, this, &TfrmMain::edtNameChange);
  connect(updName, &ui::TSpinEdit::Change, this, &TfrmMain::updNameChange);
}

void TfrmMain::FormCreate() {
  CxIcon = kSystemIconSize;
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Example: a 1920x1080 screen gives w = min(1860, 700) = 700 and h = min(1020, 500) = 500,
  // placed at (610, 290) and fixed at that size.
  const int w = std::min(screen.width() - 60, 700);
  const int h = std::min(screen.height() - 60, 500);
  setGeometry((screen.width() - w) / 2, (screen.height() - h) / 2, w, h);
  setFixedSize(w, h);
  // The list shows its items in columns, each as wide as the list allows for its count.
  const int cell = CxIcon + 8;
  const int listWidth = w - Panel1->width() - 2 * ListBox1->frameWidth();
  // max(1, ...) keeps a list narrower than one cell from dividing by zero. If CxIcon were 32, cell
  // would be 40, and a listWidth of 570 would give 14 columns of 40 pixels; integer division drops
  // the leftover 10.
  const int columns = std::max(1, listWidth / cell);
  ListBox1->setGridSize(QSize(listWidth / columns, cell));
  ListBox1->setEnabled(true);
  btnExtAll->setEnabled(true);
}

void TfrmMain::AddIconItem(const pe::TResName& Name) {
  // An integer name shows its number, a string name shows its text.
  const QString text = Name.IsInt
                           ? QStringLiteral("Icon [%1]").arg(Name.Id)
                           : QStringLiteral("Icon [%1]").arg(QString::fromStdString(Name.Text()));
  auto info = std::make_unique<ZIconInfo>();
  info->ResName = Name;
  infos_.push_back(std::move(info));
  ListBox1->addItem(text);
}

ZIconInfo* TfrmMain::Info(int Index) const {
  // The bounds test makes -1 from ItemIndex, or any row past the records, give null.
  return Index >= 0 && std::size_t(Index) < infos_.size() ? infos_[std::size_t(Index)].get()
                                                          : nullptr;
}

int TfrmMain::ItemIndex() const {
  const QList<QListWidgetItem*> sel = ListBox1->selectedItems();
  // selectedItems counts only a selected row, so a current row that is not selected gives -1.
  return sel.isEmpty() ? -1 : ListBox1->row(sel.first());
}

bool TfrmMain::LoadIconList(const QString& Module) {
  const pe::HMODULE m = pe::LoadLibraryEx(Local(Module));
  // Each failure shows its own error box and returns false.
  if (!m) {
    ErrorBox(this, "Load library failed - " + Module);
    return false;
  }
  if (!pe::EnumResourceNames(m.get(), pe::TResName::Int(pe::RT_GROUP_ICON), EnumIconNameProc,
                             this)) {
    ErrorBox(this, "Failed to enum icons from " + Module);
    return false;
  }
  if (ListBox1->count() == 0) {
    ErrorBox(this, QStringLiteral("文件中没有图标."));
    // The count is still shown, so the status bar reads 0 instead of staying blank.
    StatusPanel0->setText(QStringLiteral("图标数量: 0"));
    return false;
  }
  // Each icon as the file holds it when read: a file written meanwhile still gives every icon it
  // holds.
  pe::TPartReader reader(m.get());
  for (int i = 0; i < ListBox1->count(); ++i) Info(i)->Icon = ExtractIcon(reader, unsigned(i));
  StatusPanel0->setText(QStringLiteral("图标数量: %1").arg(ListBox1->count()));
  return true;
}

void TfrmMain::ClearIconList() {
  if (ListBox1) ListBox1->clear();
  infos_.clear();
}

void TfrmMain::ListBox1DrawItem(QPainter& Painter, int Index, const QRect& Rect, bool Selected) {
  // Selected rows take the palette's Highlight brush, others take Base. A row with no record, or
  // no icon, shows only this background.
  Painter.fillRect(Rect,
                   ListBox1->palette().brush(Selected ? QPalette::Highlight : QPalette::Base));
  const ZIconInfo* info = Info(Index);
  if (info && info->Icon)
    ui::DrawIconEx(Painter, Rect.left() + 4, Rect.top() + 4, info->Icon->hbmColor,
                   info->Icon->hbmMask, CxIcon, CxIcon);
}

void TfrmMain::mnuFileOpenClick() {
  if (!OpenDlg1.Execute(this)) return;
  // The controls stay disabled and the panels cleared during the load, so a failed load leaves
  // nothing of the previous module usable; they are enabled again only on success.
  for (QWidget* w : {static_cast<QWidget*>(btnExtract), static_cast<QWidget*>(btnReplace),
                     static_cast<QWidget*>(edtName), static_cast<QWidget*>(updName),
                     static_cast<QWidget*>(btnExtAll)})
    w->setEnabled(false);
  labExample->setVisible(false);
  FileName = OpenDlg1.FileName;
  // Nothing of the module listed before stays on the panels.
  StatusPanel0->clear();
  StatusPanel1->clear();
  ClearIconList();
  if (!LoadIconList(FileName)) return;
  for (QWidget* w : {static_cast<QWidget*>(btnExtract), static_cast<QWidget*>(btnReplace),
                     static_cast<QWidget*>(edtName), static_cast<QWidget*>(updName),
                     static_cast<QWidget*>(btnExtAll)})
    w->setEnabled(true);
  labExample->setVisible(true);
  // "app.exe" gives MainName "app" and the field "app###", so the example reads "app000.ico".
  MainName = QFileInfo(FileName).completeBaseName();
  NumFormat = QStringLiteral("000");
  edtName->setText(MainName + "###");
  StartNo = 0;
  updName->SetMaxValue(kMaxStartNo);
  updName->SetValue(0);
  // Called directly because setText emits textChanged only when the text changes, and reopening a
  // module with the same base name would leave the example stale.
  edtNameChange();
}

void TfrmMain::mnuFileExitClick() { close(); }

QString TfrmMain::Example() const {
  // The number is zero-padded to the length of NumFormat and never cut: "app", "000" and StartNo 7
  // give "app007.ico", and StartNo 1234 gives "app1234.ico".
  return MainName + QString::number(StartNo).rightJustified(NumFormat.size(), '0') + ".ico";
}

void TfrmMain::edtNameChange() {
  QString text = edtName->text().trimmed();
  if (text.isEmpty()) {
    MainName.clear();
    NumFormat.clear();
    // With an empty field, MainName and NumFormat are empty, so saves use bare numbers.
    labExample->setText(QString::number(StartNo) + ".ico");
    return;
  }
  int digits = 0;
  while (digits < text.size() && text[text.size() - 1 - digits] == '#') ++digits;
  NumFormat = QString(digits, '0');
  text.chop(digits);
  static const QString kRemoved = QStringLiteral("#\\/:?<>\"|*");
  QString name;
  // Pasted text does not pass the key filter, so characters not allowed in file names are removed
  // here too. Example: "my:icon ###" loses the 3 '#', then ':', and is trimmed to "myicon".
  for (const QChar c : text)
    if (!kRemoved.contains(c)) name += c;
  MainName = name.trimmed();
  labExample->setText(Example());
}

bool TfrmMain::edtNameKeyPress(const QString& Key) {
  static const QString kSwallowed = QStringLiteral("\\/:*?\"<>|");
  // '#' is not swallowed because it marks the digits. Only single-character key texts are checked.
  return Key.size() == 1 && kSwallowed.contains(Key[0]);
}

bool TfrmMain::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == edtName && Event->type() == QEvent::KeyPress &&
      edtNameKeyPress(static_cast<QKeyEvent*>(Event)->text()))
    return true;
  return QMainWindow::eventFilter(Watched, Event);
}

void TfrmMain::updNameChange() {
  // A number typed past a limit becomes the limit at once, and the field shows it.
  StartNo = updName->ClampedValue();
  if (StartNo != updName->Value()) updName->SetValue(StartNo);
  // Mirrors the empty-field case of edtNameChange.
  if (edtName->text().trimmed().isEmpty())
    labExample->setText(QString::number(StartNo) + ".ico");
  else
    labExample->setText(Example());
}

void TfrmMain::btnExtractClick() {
  const ZIconInfo* info = Info(ItemIndex());
  if (!info) {
    Message(this, "请首先从左边选择一个图标.");
    return;
  }
  if (!SaveDlg1.Execute(this)) return;
  StatusPanel1->clear();
  TZmModuleIcon doc;
  // The group is read again from the file by name, as it is at the time of the click. A failed
  // load returns without a box from this form.
  if (!doc.LoadFromModule(Local(FileName), info->ResName)) return;
  if (!doc.SaveToFile(Local(SaveDlg1.FileName))) {
    WriteFailed(this, {SaveDlg1.FileName});
    return;
  }
  StatusPanel1->setText(QStringLiteral("提取图标成功."));
  // More source images than saved ones means the group was cut to the image limit.
  if (doc.SourceImageCount() > doc.ImageCount())
    Message(this, "这个图标组的图像多于 32 个, 只保存了前 32 个.");
}

void TfrmMain::btnExtAllClick() {
  if (ListBox1->count() == 0) return;
  QString folder = ui::SelectDirectory(this, QStringLiteral("导出图标到哪?"));
  if (folder.isEmpty()) return;
  // The slash lets names be joined directly: folder "/tmp" with MainName "x", NumFormat "00" and
  // StartNo 5 gives "/tmp/x05.ico" for row 0 and "/tmp/x17.ico" for row 12.
  if (!folder.endsWith('/')) folder += '/';
  // Every group comes from the module loaded once for the whole command, each as the file holds
  // it when its turn comes (a module that no longer loads gives each group the reader's own
  // message).
  const pe::HMODULE module = pe::LoadLibraryEx(Local(FileName));
  QStringList failed;
  int written = 0, cut = 0;
  const auto start = [&](int i) {
    // Selects the row being saved, so the list follows the progress.
    ListBox1->setCurrentRow(i);
    StatusPanel1->clear();
  };
  const auto save = [&](int i, TZmIcon& doc, bool loaded) {
    if (!loaded) {
      // A group that did not load shows its box and the loop goes on to the next one.
      Message(this, "导出图标失败. 错误代码:005");
      return;
    }
    const QString number = QString::number(StartNo + i).rightJustified(NumFormat.size(), '0');
    const QString name = folder + MainName + number + ".ico";
    if (!doc.SaveToFile(Local(name))) {
      failed << name;
      return;
    }
    ++written;
    StatusPanel1->setText(QStringLiteral("提取图标成功"));
    if (doc.SourceImageCount() > doc.ImageCount()) ++cut;
  };
  if (module) {
    // The groups after the one being saved are read meanwhile.
    std::vector<pe::TResName> names;
    for (int i = 0; i < ListBox1->count(); ++i) names.push_back(Info(i)->ResName);
    // LoadIconGroups calls the callback only on this thread, in list order, so start and save can
    // touch the widgets.
    LoadIconGroups(module.get(), Local(FileName), names,
                   [&](std::size_t i, TZmIcon& doc, bool loaded) {
                     start(int(i));
                     save(int(i), doc, loaded);
                   });
  } else {
    for (int i = 0; i < ListBox1->count(); ++i) {
      start(i);
      TZmModuleIcon doc;
      save(i, doc, doc.LoadFromModule(Local(FileName), Info(i)->ResName));
    }
  }
  // One report for the whole command: what could not be written, what was cut.
  if (!failed.isEmpty()) {
    // The count appears only when some write failed; otherwise the last success text stays.
    StatusPanel1->setText(
        QStringLiteral("已提取 %1 个图标, 共 %2 个.").arg(written).arg(ListBox1->count()));
    WriteFailed(this, failed);
  }
  if (cut > 0)
    Message(this, QStringLiteral("%1 个图标组的图像多于 32 个, 只保存了每组的前 32 个.").arg(cut));
}

void TfrmMain::btnReplaceClick() {
  ZIconInfo* info = Info(ItemIndex());
  if (!info) {
    Message(this, "请首先在左边选择一个图标.");
    return;
  }
  // IsFileInUse renames the module aside and back; a refused rename is taken as the file being in
  // use.
  if (IsFileInUse(Local(FileName))) {
    Message(this, "这个文件可能在运行, 不能被改变.");
    return;
  }
  OpenDlg2.Title = QStringLiteral("选择一个用来替换的图标:");
  if (!OpenDlg2.Execute(this)) return;
  SaveDlg2.Title = QStringLiteral("保存修改后的 Exe/Dll 文件为:");
  if (!SaveDlg2.Execute(this)) return;
  const QString copy = SaveDlg2.FileName;
  // The replacement goes into a different file from FileName, and SameFile also catches links and
  // different spellings of the same path.
  if (SameFile(copy, FileName)) {
    Message(this, "必须保存修改后的 Exe/Dll 到另一个地方.");
    return;
  }
  // A save's success is not left beside whatever this command ends with.
  StatusPanel1->clear();
  // A copy that failed must not let the replacement change whatever had that name before.
  if (!CopyFile(FileName, copy)) {
    MessageBox(this, "Load library failed.", "Error", MB_OK | MB_ICONERROR);
    return;
  }
  {
    // The block ends this loading of the copy before ReplaceIconGroup loads it again for its
    // update.
    const pe::HMODULE m = pe::LoadLibraryEx(Local(copy));
    if (!m) {
      MessageBox(this, "Load library failed.", "Error", MB_OK | MB_ICONERROR);
      return;
    }
    // EnumIconLangProc sets LangId only for the language that FindResource picks for this group.
    if (!pe::EnumResourceLanguages(m.get(), pe::TResName::Int(pe::RT_GROUP_ICON), info->ResName,
                                   EnumIconLangProc, info)) {
      Message(this, "Failed to enum icon language from file.");
      return;
    }
  }
  DWORD fileImages = 0;
  if (!ReplaceIconGroup(info->LangId, info->ResName, Local(copy), Local(OpenDlg2.FileName),
                        &fileImages)) {
    MessageBox(this, "替换 Exe/Dll 图标失败.", "Error", MB_OK | MB_ICONERROR);
    return;
  }
  // The list now shows the copy, while FileName still names the module opened. If the copy will
  // not list, the original is listed again.
  ClearIconList();
  if (!LoadIconList(copy)) {
    MessageBox(this, "这个文件可能被压缩, 不能被改变.", "Error", MB_OK | MB_ICONERROR);
    ClearIconList();
    LoadIconList(FileName);
  }
  // As the saves say it: what the group could not take.
  if (fileImages > DWORD(kMaxIconImages))
    Message(this, QStringLiteral("图标文件中有 %1 个图像, 图标组只写入了前 %2 个.")
                      .arg(fileImages)
                      .arg(kMaxIconImages));
}
