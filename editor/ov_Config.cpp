/*
 * Builds the settings dialog for the background and invert colours and for the default size and
 * depth of new icons. Preset loads the values in use into the swatches, the size spin and the
 * depth list, and the colour buttons change the swatches through one shared colour dialog. Save
 * and Default write all four values to the settings store, tell the user they take effect at the
 * next start, and close. A failed write shows an error with the store's file name and leaves the
 * dialog open.
 */
#include "editor/ov_Config.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include "platform/ui/Controls.h"
#include "platform/ui/Registry.h"
#include "platform/ui/SpinEdit.h"
#include "platform/ui/UiApp.h"
#include "platform/ui/UiMessages.h"

namespace {

// The depth list's items and the depth each stands for; the leading blanks line up the digits.
struct BppItem {
  const char* text;
  int bpp;
};
// Indices here match the combo box items one for one, which SelectedBpp and Preset rely on.
const BppItem kBppItems[] = {{" 1 位 (2 色)", 1},    {" 4 位 (16 色)", 4},
                             {" 8 位 (256 色)", 8},  {"16 位 (高彩色)", 16},
                             {"24 位 (真彩色)", 24}, {"32 位 (真彩色)", 32}};
// Item 2 is the 8-bit entry, matching kFactoryBpp.
constexpr int kDefaultBppItem = 2;

constexpr TColor kFactoryTrans = RGB(234, 234, 234);
constexpr TColor kFactoryInvert = RGB(218, 109, 109);
// Factory defaults written by the Default button: 48-pixel, 8-bit new icons.
constexpr int kFactorySize = 48;
constexpr int kFactoryBpp = 8;

// What the swatches show until Preset gives them the colours in use: a desktop blue and maroon.
constexpr TColor kDesktopColor = RGB(58, 110, 165);
constexpr TColor kMaroon = RGB(128, 0, 0);

QString StoreFileName() { return ui::TRegistry::FileName(); }

QFrame* MakeBevel(QWidget* parent, int x, int y, int w, int h) {
  auto* bevel = new QFrame(parent);
  bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  bevel->setGeometry(x, y, w, h);
  return bevel;
}

QLabel* MakeSwatch(QWidget* parent, int x, int y, int w, int h) {
  const QString bars = QStringLiteral("|            |");
  auto* swatch = new QLabel(bars, parent);
  swatch->setGeometry(x, y, w, h);
  swatch->setAutoFillBackground(true);
  // Letter spacing spreads the blanks between the two strokes so that the second one closes the
  // swatch, whatever width a blank has in this font.
  QFont f = swatch->font();
  // Example: a swatch 83 wide whose text is 60 wide leaves 21 spare, spread over the 14 characters
  // as 1.5 pixels each.
  const int spare = w - QFontMetrics(f).horizontalAdvance(bars) - 2;
  if (spare > 0) f.setLetterSpacing(QFont::AbsoluteSpacing, qreal(spare) / qreal(bars.size()));
  swatch->setFont(f);
  return swatch;
}

}  // namespace

TfrmConfig::TfrmConfig(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmConfig"));
  setWindowTitle(QStringLiteral("设置"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFont(ui::WindowFont());
  setFixedSize(409, 207);

  Bevel1 = MakeBevel(this, 8, 8, 393, 73);
  Label1 = ui::MakeLabel(this, QStringLiteral("背景颜色:"), 16, 20);
  labTransClr = MakeSwatch(this, 85, 20, 83, 13);
  btnCfgTrans = ui::MakeButton(this, QStringLiteral("定制..."), 176, 16);
  Label3 = ui::MakeLabel(this, QStringLiteral("反向颜色:"), 16, 52);
  labInvertClr = MakeSwatch(this, 84, 52, 82, 13);
  btnCfgInvert = ui::MakeButton(this, QStringLiteral("定制..."), 176, 48);

  Bevel2 = MakeBevel(this, 8, 88, 393, 81);
  Label5 = ui::MakeLabel(this, QStringLiteral("默认新图标大小:"), 16, 102);
  updSize = new ui::TSpinEdit(this);
  updSize->setGeometry(136, 100, 49, 22);
  updSize->SetMinValue(8);
  updSize->SetMaxValue(96);
  updSize->SetValue(48);
  Label6 = ui::MakeLabel(this, QStringLiteral("默认新图标色度:"), 16, 130);
  cmbBpp = new QComboBox(this);
  cmbBpp->setGeometry(136, 128, 137, 22);
  for (const BppItem& item : kBppItems) cmbBpp->addItem(QString::fromUtf8(item.text));
  cmbBpp->setCurrentIndex(kDefaultBppItem);

  btnDefault = ui::MakeButton(this, QStringLiteral("默认(&D)"), 8, 176);
  btnSave = ui::MakeButton(this, QStringLiteral("保存(&S)"), 240, 176);
  btnCancel = ui::MakeButton(this, QStringLiteral("取消(&C)"), 326, 176);

  // Qt's own dialog speaks the loaded translation; it starts from black.
  ColorDlg = new QColorDialog(Qt::black, this);
  ColorDlg->setOption(QColorDialog::DontUseNativeDialog);
  // ChooseColor runs the dialog through this function object, which is set here to a modal exec.
  ExecColorDialog = [](QColorDialog& d) { return d.exec() == QDialog::Accepted; };

  // The colour fields start with these colours as well, not only the swatches.
  SetSwatch(labTransClr, transClr_, kDesktopColor);
  SetSwatch(labInvertClr, invertClr_, kMaroon);

  connect(btnCfgTrans, &QPushButton::clicked, this, &TfrmConfig::btnCfgTransClick);
  connect(btnCfgInvert, &QPushButton::clicked, this, &TfrmConfig::btnCfgInvertClick);
  connect(btnSave, &QPushButton::clicked, this, &TfrmConfig::btnSaveClick);
  connect(btnDefault, &QPushButton::clicked, this, &TfrmConfig::btnDefaultClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmConfig::btnCancelClick);
}

void TfrmConfig::Preset(const TConfigPresets& p) {
  SetSwatch(labTransClr, transClr_, p.TransColor);
  SetSwatch(labInvertClr, invertClr_, p.InvertColor);
  updSize->SetValue(p.NewWidth);  // the box keeps it within 8..96
  // A depth not in the list leaves the current item, which is the 8-bit default unless it was
  // changed.
  for (int i = 0; i < cmbBpp->count(); ++i)
    if (kBppItems[i].bpp == p.NewBpp) cmbBpp->setCurrentIndex(i);
}

int TfrmConfig::SelectedBpp() const {
  const int i = cmbBpp->currentIndex();
  // Falls back to 8 bits when no item is selected.
  return i >= 0 && i < cmbBpp->count() ? kBppItems[i].bpp : kFactoryBpp;
}

void TfrmConfig::SetSwatch(QLabel* swatch, TColor& field, TColor color) {
  // Only the low 24 bits are kept, dropping anything in the top byte of the colour value.
  field = color & 0xFFFFFF;
  QPalette p = swatch->palette();
  p.setColor(QPalette::Window, ui::ToQColor(field));
  swatch->setPalette(p);
}

bool TfrmConfig::ChooseColor(TColor& color) {
  // Opens at the colour last taken, whatever a cancelled visit browsed; black the first time.
  ColorDlg->setCurrentColor(lastColor_);
  if (!ExecColorDialog(*ColorDlg)) return false;
  lastColor_ = ColorDlg->currentColor();
  color = ui::FromQColor(lastColor_);
  return true;
}

void TfrmConfig::btnCfgTransClick() {
  // c is set only when the dialog is accepted, and it is read only then.
  TColor c;
  if (ChooseColor(c)) SetSwatch(labTransClr, transClr_, c);
}

void TfrmConfig::btnCfgInvertClick() {
  TColor c;
  if (ChooseColor(c)) SetSwatch(labInvertClr, invertClr_, c);
}

bool TfrmConfig::WriteSettings(TColor trans, TColor invert, int size, int bpp) {
  ui::TRegistry reg;
  reg.OpenKey(QString::fromLatin1(ui::kSettingsKey), true);
  reg.WriteInteger(QStringLiteral("ColorTrans"), int(trans));
  reg.WriteInteger(QStringLiteral("ColorInvert"), int(invert));
  reg.WriteInteger(QStringLiteral("DefaultIconSize"), size);
  reg.WriteInteger(QStringLiteral("DefaultIconBpp"), bpp);
  // Success is judged by CloseKey alone; the writes before it report nothing.
  if (reg.CloseKey()) return true;
  // The message carries the store's file name on its second line.
  ui::MessageBoxS(this, QStringLiteral("保存文件失败.\n") + StoreFileName(), QStringLiteral("错误"),
                  MB_OK | MB_ICONERROR);
  return false;
}

void TfrmConfig::btnSaveClick() {
  // Saved by its key, the size may still be as typed: it is written as the field then shows it.
  updSize->ClampToLimits();
  // A failed write keeps the dialog open with its values, so the user can try again or cancel.
  if (!WriteSettings(transClr_, invertClr_, updSize->Value(), SelectedBpp())) return;
  ui::ShowMessage(this, QStringLiteral("所有设置将在下次启动时生效."));
  accept();
}

void TfrmConfig::btnDefaultClick() {
  // Factory values are written straight to the store; the dialog's own fields and swatches are not
  // changed before it closes.
  if (!WriteSettings(kFactoryTrans, kFactoryInvert, kFactorySize, kFactoryBpp)) return;
  ui::ShowMessage(this, QStringLiteral("所有设置在下次启动时生效."));
  accept();
}

// Cancel writes nothing, leaving the store as it was.
void TfrmConfig::btnCancelClick() { reject(); }
