// File commands and recent files; colours, palette and preview; the settings dialog.
#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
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

// The desktop colour of the preview's second cell: Linux desktops have none to ask for.
constexpr TColor kDesktopColor = RGB(58, 110, 165);
constexpr int kPreviewCell = 56;
constexpr int kPreviewMax = 48;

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

// 16 x 16 button pictures of ours.
QPixmap DefaultColorsGlyph() {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setPen(Qt::black);
  g.setBrush(Qt::white);
  g.drawRect(5, 5, 9, 9);
  g.setBrush(Qt::black);
  g.drawRect(1, 1, 9, 9);
  return p;
}

// Black and white halves: the colour that inverts what lies under it.
QPixmap InvertColorGlyph() {
  QPixmap p(16, 16);
  p.fill(Qt::white);
  QPainter g(&p);
  g.setPen(Qt::NoPen);
  g.setBrush(Qt::black);
  const QPoint half[] = {{16, 0}, {16, 16}, {0, 16}};
  g.drawPolygon(half, 3);
  g.setPen(QColor(128, 128, 128));
  g.setBrush(Qt::NoBrush);
  g.drawRect(0, 0, 15, 15);
  return p;
}

// The grey and white checks that stand for "nothing here".
QPixmap TransColorGlyph() {
  QPixmap p(16, 16);
  p.fill(Qt::white);
  QPainter g(&p);
  for (int y = 0; y < 16; y += 4)
    for (int x = (y / 4 % 2) * 4; x < 16; x += 8) g.fillRect(x, y, 4, 4, QColor(192, 192, 192));
  g.setPen(QColor(128, 128, 128));
  g.drawRect(0, 0, 15, 15);
  return p;
}

// A button's picture as a 24-bit bitmap, for stretching onto a paint box.
std::unique_ptr<TBitmap> GlyphBitmap(const QToolButton* button) {
  const QImage image =
      button->icon().pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_RGB888);
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  if (image.isNull()) return bmp;
  bmp->SetSize(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y) {
    const uchar* in = image.constScanLine(y);
    BYTE* out = bmp->ScanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      out[3 * x] = in[3 * x + 2];
      out[3 * x + 1] = in[3 * x + 1];
      out[3 * x + 2] = in[3 * x];
    }
  }
  return bmp;
}

}  // namespace

void TfrmMain::CreateFileControls() {
  btnClrDefault->setIcon(DefaultColorsGlyph());
  btnClrInvert->setIcon(InvertColorGlyph());
  btnClrTrans->setIcon(TransColorGlyph());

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
  // The dialog offers the name last chosen in it, as the class library's dialog objects do.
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

bool TfrmMain::ConfirmCutSave(const QString& Name) {
  if (FFileImages == 0 || QFileInfo(Name) != QFileInfo(FFileName)) return true;
  const QString text = QStringLiteral("%1 中有 %2 个图像, 保存后只剩 %3 个.\n仍然保存 ?")
                           .arg(FFileName)
                           .arg(FFileImages)
                           .arg(FIcon->ImageCount());
  if (ui::MessageBoxS(this, text, QStringLiteral("确认"), MB_YESNO | MB_ICONQUESTION) == IDYES)
    return true;
  StatusBar1->SetText(3, QString());
  return false;
}

void TfrmMain::tbtnSaveClick() {
  FSaveFailed = false;
  const bool untitledIcon = FFileName == QString::fromUtf8(kUntitledIcon);
  const bool untitledCursor = FFileName == QString::fromUtf8(kUntitledCursor);
  if (!untitledIcon && !untitledCursor) {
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
    FFileImages = 0;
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
  if (!ConfirmCutSave(name)) return;
  if (FHasSelection) DropSelection();
  bool ok;
  if (ext == ".ICO" || ext == ".CUR") {
    // The kind is the copy's, for this one write; the document keeps its own.
    const bool wasIcon = FIcon->IsIcon;
    FIcon->IsIcon = ext == ".ICO";
    ok = FIcon->SaveToFile(name.toStdString());
    FIcon->IsIcon = wasIcon;
    if (ok && QFileInfo(name) == QFileInfo(FFileName)) FFileImages = 0;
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

// ---- colours ------------------------------------------------------------------------------

bool TfrmMain::ChooseColor(TColor& Color) {
  if (!ColorDlg1) {
    // Qt's colour dialog would start at white.
    ColorDlg1 = new QColorDialog(Qt::black, this);
    ColorDlg1->setOption(QColorDialog::DontUseNativeDialog);
  }
  // The dialog opens at the colour last taken in it, whatever a cancelled visit browsed.
  ColorDlg1->setCurrentColor(FLastDialogColor);
  if (RunModal(*ColorDlg1) != QDialog::Accepted) return false;
  FLastDialogColor = ColorDlg1->currentColor();
  Color = ui::FromQColor(FLastDialogColor);
  return true;
}

void TfrmMain::PickColor(TColor Color, TShiftState Shift) {
  if (Shift & ssAlt) {
    FBackColor = Color;
    panBkgrd->SetColor(Color);
  } else {
    FForeColor = Color;
    panFrgrd->SetColor(Color);
  }
  TestForeColor();
  PaintBox4->Repaint();
}

void TfrmMain::panFrgrdClick() {
  TColor c;
  if (!ChooseColor(c)) return;
  panFrgrd->SetColor(c);
  FForeColor = c;
  TestForeColor();
  PaintBox4->Repaint();
  ReapplyCurrentTool();
}

void TfrmMain::panBkgrdClick() {
  TColor c;
  if (!ChooseColor(c)) return;
  panBkgrd->SetColor(c);
  FBackColor = c;
  PaintBox4->Repaint();
  ReapplyCurrentTool();
}

void TfrmMain::btnClrDefaultClick() {
  if (!FPalette || FPalette->Count == 0 || FPalette->Entries.empty()) return;
  auto colorOf = [](const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); };
  FForeColor = colorOf(FPalette->Entries[0]);
  // A one-entry table has no background entry: the background stays.
  if (FPalette->Count >= 2 && FPalette->Entries.size() >= 2)
    FBackColor = colorOf(FPalette->Entries[1]);
  panFrgrd->SetColor(FForeColor);
  panBkgrd->SetColor(FBackColor);
  PaintBox4->Repaint();
  ReapplyCurrentTool();
}

void TfrmMain::btnClrInvertClick() {
  FForeColor = InvertColor;
  panFrgrd->SetColor(FForeColor);
  PaintBox4->Repaint();
  ReapplyCurrentTool();
}

void TfrmMain::btnClrTransClick() {
  FForeColor = TransColor;
  panFrgrd->SetColor(FForeColor);
  PaintBox4->Repaint();
  ReapplyCurrentTool();
}

void TfrmMain::PaintBox4Paint() {
  TCanvas& c = PaintBox4->Canvas();
  const TRect all = Rect(0, 0, PaintBox4->width(), PaintBox4->height());
  c.Brush().SetColor(FForeColor);
  c.FillRect(all);
  // The reserved colours show by their buttons' pictures.
  QToolButton* marked = FForeColor == TransColor    ? btnClrTrans
                        : FForeColor == InvertColor ? btnClrInvert
                                                    : nullptr;
  if (!marked) return;
  const auto glyph = GlyphBitmap(marked);
  if (!glyph->Empty()) c.StretchDraw(all, *glyph);
}

// ---- palette box --------------------------------------------------------------------------

void TfrmMain::PaintBox2Paint() {
  // The panel behind shows wherever no swatch lies.
  TCanvas& c = PaintBox2->Canvas();
  c.Brush().SetColor(ui::FromQColor(Panel6->palette().color(QPalette::Window)));
  c.FillRect(Rect(0, 0, PaintBox2->width(), PaintBox2->height()));
  DrawPalette(FPalette.get());
}

void TfrmMain::DrawPalette(const TImagePalette* Palette) {
  if (!Palette || Palette->Count < 2) return;
  const int columns = PaintBox2->width() / 10;
  if (columns < 1) return;
  TCanvas& c = PaintBox2->Canvas();
  const std::size_t count = std::min<std::size_t>(Palette->Count, Palette->Entries.size());
  int column = 0, row = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (column > columns - 1) {
      column = 0;
      ++row;
    }
    const RGBQUAD& q = Palette->Entries[i];
    c.Brush().SetColor(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
    c.FillRect(Rect(column * 10, row * 10, column * 10 + 10, row * 10 + 10));
    ++column;
  }
}

bool TfrmMain::PaletteBoxColor(int X, int Y, TColor& Color) const {
  // The box's own pixels as the display shows them: no screen is read.
  const TColor c = PaintBox2->Canvas().Pixels(X, Y);
  if (c == CLR_INVALID) return false;
  Color = ui::FitColorToDisplay(c);
  return true;
}

void TfrmMain::PaintBox2MouseMove(TShiftState, int X, int Y) {
  TColor c;
  if (!PaletteBoxColor(X, Y, c)) return;
  StatusBar1->SetText(
      2, QStringLiteral("R%1 G%2 B%3").arg(GetRValue(c)).arg(GetGValue(c)).arg(GetBValue(c)));
}

void TfrmMain::PaintBox2MouseUp(Qt::MouseButton, TShiftState Shift, int X, int Y) {
  TColor c;
  // A release outside the box (pressed inside it) picks nothing.
  if (!PaletteBoxColor(X, Y, c)) return;
  PickColor(c, Shift);
  ReapplyCurrentTool();
}

// ---- preview ------------------------------------------------------------------------------

void TfrmMain::PaintBox3Paint() {
  TCanvas& c = PaintBox3->Canvas();
  c.Brush().SetColor(ui::FromQColor(palette().color(QPalette::Base)));
  c.FillRect(Rect(0, 0, kPreviewCell, kPreviewCell));
  c.Brush().SetColor(kDesktopColor);
  c.FillRect(Rect(kPreviewCell, 0, 2 * kPreviewCell, kPreviewCell));
  const int i = CurrentImage();
  if (!FIcon || i < 0 || i >= FIcon->ImageCount()) return;
  TBitmap* colour = FIcon->XorBitmap(i);
  TBitmap* mask = FIcon->AndBitmap(i);
  if (!colour || !mask) return;
  const int w = std::min(kPreviewMax, colour->Width());
  const int h = std::min(kPreviewMax, colour->Height());
  const int x = (kPreviewCell - w) / 2, y = (kPreviewCell - h) / 2;
  for (int cell : {0, kPreviewCell}) {
    // As the system shows an icon: the mask clears, the colour part then inverts.
    BitBlt(c.Handle(), x + cell, y, w, h, mask->Canvas().Handle(), 0, 0, SRCAND);
    BitBlt(c.Handle(), x + cell, y, w, h, colour->Canvas().Handle(), 0, 0, SRCINVERT);
  }
}
