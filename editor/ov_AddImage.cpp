/*
 * Builds the dialog for a new image's size and colour depth, preset from the stored defaults. Each
 * radio's toggled handler keeps NewWidth, NewHeight and NewBpp current, the custom radio enables
 * the spin edits, and the square box ties the two spins together. OK clamps typed sizes, settles
 * the size from the checked radio and copies the three values into the opener's fields before
 * closing with 1. The defaults button writes the current choice back to the settings store.
 */
#include "editor/ov_AddImage.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "platform/ui/Controls.h"
#include "platform/ui/Registry.h"
#include "platform/ui/SpinEdit.h"
#include "platform/ui/UiApp.h"

namespace {

// The editor's settings key; a value that is not an integer counts as missing.
bool ReadSetting(const char* name, int& value) {
  // A missing or non-integer value leaves value as the caller set it.
  ui::TRegistry reg;
  reg.OpenKey(QString::fromLatin1(ui::kSettingsKey), true);
  const std::optional<int> v = reg.ReadInteger(QString::fromLatin1(name));
  if (v) value = *v;
  return v.has_value();
}

void WriteSetting(const char* name, int value) {
  ui::TRegistry reg;
  reg.OpenKey(QString::fromLatin1(ui::kSettingsKey), true);
  reg.WriteInteger(QString::fromLatin1(name), value);
}

QRadioButton* Radio(const char* text, QWidget* parent, int x, int y, int w) {
  auto* r = new QRadioButton(QString::fromUtf8(text), parent);
  r->setGeometry(x, y, w, 20);
  return r;
}

// Spin edits for the custom size take 8 to 128 and start at 32.
ui::TSpinEdit* Spin(QWidget* parent, int x, int y) {
  auto* s = new ui::TSpinEdit(parent);
  s->SetMinValue(8);
  s->SetMaxValue(128);
  s->SetValue(32);
  s->setGeometry(x, y, 56, 22);
  return s;
}

}  // namespace

TfrmNew::TfrmNew(int& newWidth, int& newHeight, int& newBpp, QWidget* parent)
    : QDialog(parent), fNewWidth_(newWidth), fNewHeight_(newHeight), fNewBpp_(newBpp) {
  // The handlers are connected before FormCreate checks the stored radios, because checking the
  // custom radio is what enables its group.
  BuildLayout();
  ConnectHandlers();
  FormCreate();
}

void TfrmNew::BuildLayout() {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setWindowTitle("frmNew");
  setFont(ui::WindowFont(12));
  setFixedSize(467, 281);

  GroupBox1 = new QGroupBox(QString::fromUtf8("大小 "), this);
  GroupBox1->setGeometry(8, 8, 185, 137);
  rdoSiz16x16 = Radio("16 x 16 (小图标)", GroupBox1, 12, 20, 165);
  rdoSiz24x24 = Radio("24 x 24 (小图标)", GroupBox1, 12, 42, 165);
  rdoSiz32x32 = Radio("32 x 32 (标准图标)", GroupBox1, 12, 64, 165);
  rdoSiz48x48 = Radio("48 x 48 (标准 XP 图标)", GroupBox1, 12, 86, 165);
  rdoSizCustom = Radio("定制 ", GroupBox1, 12, 108, 165);
  rdoSiz48x48->setChecked(true);

  grpCustom = new QGroupBox(QString::fromUtf8("定制大小 "), this);
  grpCustom->setGeometry(8, 152, 185, 81);
  labWidth = new QLabel(QString::fromUtf8("宽"), grpCustom);
  labWidth->setGeometry(12, 24, 16, 16);
  updWidth = Spin(grpCustom, 30, 21);
  labHeight = new QLabel(QString::fromUtf8("高"), grpCustom);
  labHeight->setGeometry(98, 24, 16, 16);
  updHeight = Spin(grpCustom, 116, 21);
  ckbQuadrate = new QCheckBox(QString::fromUtf8("正方形"), grpCustom);
  ckbQuadrate->setGeometry(12, 52, 160, 20);
  ckbQuadrate->setChecked(true);
  // The custom group starts disabled; rdoSizCustomClick enables it when the custom radio is
  // checked.
  for (QWidget* w : std::initializer_list<QWidget*>{grpCustom, labWidth, updWidth, labHeight,
                                                    updHeight, ckbQuadrate})
    w->setEnabled(false);

  GroupBox3 = new QGroupBox(QString::fromUtf8("色彩 "), this);
  GroupBox3->setGeometry(208, 8, 249, 161);
  rdoClr1bpp = Radio("单色 (2 色)", GroupBox3, 12, 20, 229);
  rdoClr4bpp = Radio("4 位 (16 色)", GroupBox3, 12, 42, 229);
  rdoClr8bpp = Radio("8 位 (256 色)", GroupBox3, 12, 64, 229);
  rdoClr16bpp = Radio("16 位 (高彩色)", GroupBox3, 12, 86, 229);
  rdoClr24bpp = Radio("24 位 (真彩色)", GroupBox3, 12, 108, 229);
  rdoClr32bpp = Radio("32 位 (使用 Alpha 通道真彩色)", GroupBox3, 12, 130, 229);
  rdoClr8bpp->setChecked(true);

  btnDefault = ui::MakeButton(this, QString::fromUtf8("设为默认值(&S)"), 208, 208, 249);
  btnOk = ui::MakeButton(this, QString::fromUtf8("确定(&O)"), 302, 248);
  btnCancel = ui::MakeButton(this, QString::fromUtf8("取消(&C)"), 382, 248);
  // Enter in any control is OK: the defaults are written only by their own button.
  btnOk->setDefault(true);

  Bevel1 = new QFrame(this);
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(0, 281 - 41, 467, 2);
}

void TfrmNew::ConnectHandlers() {
  // Checking a radio in code runs its handler too, as a click does.
  const std::pair<QRadioButton*, void (TfrmNew::*)()> radios[] = {
      {rdoSiz16x16, &TfrmNew::rdoSiz16x16Click},   {rdoSiz24x24, &TfrmNew::rdoSiz24x24Click},
      {rdoSiz32x32, &TfrmNew::rdoSiz32x32Click},   {rdoSiz48x48, &TfrmNew::rdoSiz48x48Click},
      {rdoSizCustom, &TfrmNew::rdoSizCustomClick}, {rdoClr1bpp, &TfrmNew::rdoClr1bppClick},
      {rdoClr4bpp, &TfrmNew::rdoClr4bppClick},     {rdoClr8bpp, &TfrmNew::rdoClr8bppClick},
      {rdoClr16bpp, &TfrmNew::rdoClr16bppClick},   {rdoClr24bpp, &TfrmNew::rdoClr24bppClick},
      {rdoClr32bpp, &TfrmNew::rdoClr32bppClick},
  };
  // toggled fires both for the radio that turns on and for the one that turns off, which is why
  // each handler checks isChecked.
  for (const auto& [radio, handler] : radios) connect(radio, &QRadioButton::toggled, this, handler);
  connect(updWidth, &ui::TSpinEdit::Change, this, &TfrmNew::updWidthClick);
  connect(updHeight, &ui::TSpinEdit::Change, this, &TfrmNew::updHeightClick);
  connect(ckbQuadrate, &QCheckBox::toggled, this, &TfrmNew::ckbQuadrateClick);
  connect(btnDefault, &QPushButton::clicked, this, &TfrmNew::btnDefaultClick);
  connect(btnOk, &QPushButton::clicked, this, &TfrmNew::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmNew::btnCancelClick);
}

void TfrmNew::FormCreate() {
  // Zero, the value when nothing is stored, matches no row and so falls to the 48 default.
  int size = 0;
  ReadSetting("DefaultIconSize", size);
  struct SizeRow {
    int stored;
    QRadioButton* radio;
  };
  const SizeRow sizes[] = {
      {16, rdoSiz16x16}, {24, rdoSiz24x24}, {32, rdoSiz32x32}, {48, rdoSiz48x48}};
  QRadioButton* sizeRadio = rdoSiz48x48;
  NewWidth = NewHeight = 48;
  for (const SizeRow& row : sizes)
    if (size == row.stored) {
      sizeRadio = row.radio;
      NewWidth = NewHeight = size;
    }
  // A stored 1 selects the custom radio at 32 by 32, with the spin edits left at their starting
  // 32.
  if (size == 1) {
    sizeRadio = rdoSizCustom;
    NewWidth = NewHeight = 32;
  } else if (sizeRadio == rdoSiz48x48 && size != 48 && size >= 8 && size <= 128) {
    // A custom default comes back as the square that start-up makes of it.
    sizeRadio = rdoSizCustom;
    // Example: a stored 64 matches no row and lies within 8..128, so the custom radio is chosen
    // with both spins at 64. A stored 200 is out of range and keeps 48 by 48.
    updWidth->SetValue(size);
    updHeight->SetValue(size);
    NewWidth = NewHeight = size;
  }
  // Checking the radio here runs its handler, which for the custom radio enables the size group;
  // NewWidth and NewHeight are already set above.
  sizeRadio->setChecked(true);

  int bpp = 0;
  ReadSetting("DefaultIconBpp", bpp);
  const std::pair<int, QRadioButton*> depths[] = {{1, rdoClr1bpp},   {4, rdoClr4bpp},
                                                  {8, rdoClr8bpp},   {16, rdoClr16bpp},
                                                  {24, rdoClr24bpp}, {32, rdoClr32bpp}};
  QRadioButton* depthRadio = rdoClr8bpp;
  // A depth that is not stored, or not one of the six, falls back to 8 bits.
  NewBpp = 8;
  for (const auto& [stored, radio] : depths)
    if (bpp == stored) {
      depthRadio = radio;
      NewBpp = bpp;
    }
  depthRadio->setChecked(true);
}

void TfrmNew::rdoSiz16x16Click() {
  if (rdoSiz16x16->isChecked()) NewWidth = NewHeight = 16;
}

void TfrmNew::rdoSiz24x24Click() {
  if (rdoSiz24x24->isChecked()) NewWidth = NewHeight = 24;
}

void TfrmNew::rdoSiz32x32Click() {
  if (rdoSiz32x32->isChecked()) NewWidth = NewHeight = 32;
}

void TfrmNew::rdoSiz48x48Click() {
  if (rdoSiz48x48->isChecked()) NewWidth = NewHeight = 48;
}

// Only enables or disables the custom controls. The size fields follow the spins only when they
// change or when OK is pressed.
void TfrmNew::rdoSizCustomClick() {
  const bool on = rdoSizCustom->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{grpCustom, labWidth, updWidth, labHeight,
                                                    updHeight, ckbQuadrate})
    w->setEnabled(on);
}

void TfrmNew::rdoClr1bppClick() {
  if (rdoClr1bpp->isChecked()) NewBpp = 1;
}

void TfrmNew::rdoClr4bppClick() {
  if (rdoClr4bpp->isChecked()) NewBpp = 4;
}

void TfrmNew::rdoClr8bppClick() {
  if (rdoClr8bpp->isChecked()) NewBpp = 8;
}

void TfrmNew::rdoClr16bppClick() {
  if (rdoClr16bpp->isChecked()) NewBpp = 16;
}

void TfrmNew::rdoClr24bppClick() {
  if (rdoClr24bpp->isChecked()) NewBpp = 24;
}

void TfrmNew::rdoClr32bppClick() {
  if (rdoClr32bpp->isChecked()) NewBpp = 32;
}

// While the size is square, each spin edit carries the other along, however it changed. The
// other shows the number as typed; leaving the field clamps both.
void TfrmNew::updWidthClick() {
  if (ckbQuadrate->isChecked()) updHeight->SetTextSilently(updWidth->Value());
  // Both fields are read back after the mirror, so with the square box off only the changed side
  // moves.
  NewWidth = updWidth->Value();
  NewHeight = updHeight->Value();
}

void TfrmNew::updHeightClick() {
  if (ckbQuadrate->isChecked()) updWidth->SetTextSilently(updHeight->Value());
  NewWidth = updWidth->Value();
  NewHeight = updHeight->Value();
}

void TfrmNew::ckbQuadrateClick() {
  // Turning the box on copies the width into the height; turning it off changes neither spin.
  if (ckbQuadrate->isChecked()) updHeight->SetValue(updWidth->Value());
}

void TfrmNew::TakeTypedSize() {
  updWidth->ClampToLimits();
  updHeight->ClampToLimits();
}

void TfrmNew::btnDefaultClick() {
  TakeTypedSize();
  // Stays 48 when the 48 radio is checked, the only size radio not tested below.
  int size = 48;
  if (rdoSizCustom->isChecked())
    size = updWidth->Value();
  else if (rdoSiz16x16->isChecked())
    size = 16;
  else if (rdoSiz24x24->isChecked())
    size = 24;
  else if (rdoSiz32x32->isChecked())
    size = 32;
  int bpp = 8;
  const std::pair<QRadioButton*, int> depths[] = {{rdoClr1bpp, 1},   {rdoClr4bpp, 4},
                                                  {rdoClr8bpp, 8},   {rdoClr16bpp, 16},
                                                  {rdoClr24bpp, 24}, {rdoClr32bpp, 32}};
  for (const auto& [radio, depth] : depths)
    if (radio->isChecked()) bpp = depth;
  // A custom size stores its width alone, as a square default, which FormCreate reads back as a
  // square custom size. Example: custom 40 by 60 stores 40.
  WriteSetting("DefaultIconSize", size);
  WriteSetting("DefaultIconBpp", bpp);
}

void TfrmNew::btnOkClick() {
  TakeTypedSize();
  // The size is taken again from the radios and spins rather than from the fields, so clamped
  // values and a custom size never edited since it was chosen are both picked up.
  if (rdoSiz16x16->isChecked())
    NewWidth = NewHeight = 16;
  else if (rdoSiz24x24->isChecked())
    NewWidth = NewHeight = 24;
  else if (rdoSiz32x32->isChecked())
    NewWidth = NewHeight = 32;
  else if (rdoSiz48x48->isChecked())
    NewWidth = NewHeight = 48;
  else {
    NewWidth = updWidth->Value();
    NewHeight = updHeight->Value();
  }
  // Only here does the opener's state change; the cancel paths never touch these references.
  fNewWidth_ = NewWidth;
  fNewHeight_ = NewHeight;
  fNewBpp_ = NewBpp;
  done(1);
}

void TfrmNew::btnCancelClick() { done(2); }

void TfrmNew::reject() { done(2); }

void TfrmNew::keyReleaseEvent(QKeyEvent* event) { FormKeyUp(event); }

// Esc on its release closes with 2, as Cancel does; other keys go to the dialog's default
// handling.
void TfrmNew::FormKeyUp(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape)
    done(2);
  else
    QDialog::keyReleaseEvent(event);
}
