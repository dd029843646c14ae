/*
 * Turns a JPEG or bitmap into a one-image 24-bit icon of 16, 32 or 48 pixels, built on the picture
 * and selection handling of TfrmPaste. Opening a file loads it into a fresh bitmap, sets
 * PictureShown and resets the selection to a square of the chosen size. Drags on the big canvas
 * redraw only the small preview, which is rendered offscreen into Preview and copied to the middle
 * of PaintBox2. Saving draws the same square, clamped, onto a white colour part over an all-black
 * mask, so every pixel of the icon is opaque. PictureShown gates both paint handlers, and closing
 * or resizing the window reads or clears it.
 */
#include "converter/ov_PicToIcon.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

#include "icon/ov_IcoClass.h"
#include "platform/gdi/JpegRead.h"
#include "platform/sys/Messages.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/SpinEdit.h"

namespace {

const char* const kHint = "点击 \"文件\"-\"打开\" 来打开一张图片.";

// Fills the whole box with whatever brush the canvas holds and marks all of it changed.
void Clear(ui::TPaintBox& box) {
  TCanvas& c = box.Canvas();
  c.FillRect(TRect{0, 0, box.width(), box.height()});
  box.Changed();
}

}  // namespace

bool LoadPicture(const QString& fileName, TBitmap& picture, std::string* error) {
  const std::string path = fileName.toStdString();
  // A file counts as JPEG by name alone, in any case ("a.Jpg" too); anything else goes to the
  // bitmap loader.
  const bool jpeg = QFileInfo(fileName).fileName().toUpper().endsWith(QStringLiteral(".JPG"));
  TBitmap loaded;
  if (!(jpeg ? LoadJpegFromFile(path, loaded, error) : loaded.LoadFromFile(path, error)))
    return false;
  // Formats other than 24 and 32 bits are widened to 24, so the copies below work on a
  // direct-colour picture.
  if (loaded.PixelFormat() != pf24bit && loaded.PixelFormat() != pf32bit)
    loaded.SetPixelFormat(pf24bit);
  // The target is touched only after a load succeeds, so a failure leaves the caller's picture as
  // it was.
  picture.SetHandle(loaded.Handle());
  return true;
}

// Draws a Size x Size square at the origin of Target: always white first, then the picture on top,
// unless the picture is empty.
void DrawIconSquare(TCanvas& Target, int Size, TBitmap& Picture, const TRect& Region,
                    bool Stretch) {
  const TRect square{0, 0, Size, Size};
  Target.Brush().SetColor(clWhite);
  Target.FillRect(square);
  if (Picture.Empty()) return;
  // Unstretched, the block is copied 1:1 from the region's top-left corner and the region's own
  // size is ignored.
  if (!Stretch) {
    Target.CopyRect(square, Picture.Canvas(),
                    TRect{Region.Left, Region.Top, Region.Left + Size, Region.Top + Size});
    return;
  }
  // An empty or inverted region stretches to nothing, so the square stays white.
  if (Region.Width() <= 0 || Region.Height() <= 0) return;
  // Whole pixels, none mixed; a source pixel past the picture leaves its white.
  const int mode = SetStretchBltMode(&Target, COLORONCOLOR);
  Target.CopyRect(square, Picture.Canvas(), Region);
  // The previous stretch mode is put back so later drawing on the same canvas is not affected.
  SetStretchBltMode(&Target, mode);
}

// Maps a combo index to a side length; any other index, including -1 for no selection, gives 48.
int IconSizeOfItem(int index) {
  switch (index) {
    case 0:
      return 16;
    case 1:
      return 32;
    default:
      return 48;
  }
}

TfrmPicToIcon::TfrmPicToIcon(QWidget* parent)
    : TfrmPaste(parent, Qt::Window), Preview(std::make_unique<TBitmap>()) {
  Preview->SetPixelFormat(pf24bit);
  PlaceForm();
  setWindowTitle(QStringLiteral("转换图片为图标"));
  setMinimumSize(580, 465);
  // The window takes the primary screen less 60 pixels each way, never below the minimum, and is
  // centred: a 1920 x 1080 screen gives 1860 x 1020 at (30, 30).
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const int w = std::max(580, screen.width() - 60), h = std::max(465, screen.height() - 60);
  setGeometry(screen.x() + (screen.width() - w) / 2, screen.y() + (screen.height() - h) / 2, w, h);
}

TfrmPicToIcon::~TfrmPicToIcon() = default;

void TfrmPicToIcon::PlaceForm() {
  auto* side = static_cast<QFrame*>(Panel1);
  side->setFrameStyle(QFrame::Panel | QFrame::Raised);

  Label5 = ui::MakeLabel(Panel1, QStringLiteral("图标大小:"), 8, 8);
  cmbSize = new QComboBox(Panel1);
  cmbSize->setGeometry(8, 24, 105, cmbSize->sizeHint().height());
  cmbSize->addItems(
      {QStringLiteral("16 x 16"), QStringLiteral("32 x 32"), QStringLiteral("48 x 48")});
  // Index 2 makes 48 x 48 the starting size.
  cmbSize->setCurrentIndex(2);
  Label6 = ui::MakeLabel(Panel1, QStringLiteral("预览:"), 8, 56);
  Panel4 = new QFrame(Panel1);
  Panel4->setGeometry(8, 72, 105, 65);
  Panel4->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel4->setLineWidth(1);
  Panel4->setAutoFillBackground(true);
  QPalette white = Panel4->palette();
  white.setColor(QPalette::Window, Qt::white);
  Panel4->setPalette(white);
  PaintBox2 = new ui::TPaintBox(Panel4);
  PaintBox2->setGeometry(1, 1, 103, 63);
  GroupBox1->move(8, 144);

  Panel2 = new QWidget(Panel1);
  Panel2->setFixedHeight(66);
  Panel5 = new QWidget(Panel2);
  Panel5->setGeometry(0, 0, 118, 66);
  btnSave = ui::MakeButton(Panel5, QStringLiteral("保存图标(&S)"), 6, 5, 105);
  btnCancel = ui::MakeButton(Panel5, QStringLiteral("退出(&X)"), 6, 35, 105);
  auto* column = new QVBoxLayout(Panel1);
  column->setContentsMargins(1, 1, 1, 1);
  column->addStretch(1);
  column->addWidget(Panel2);

  Panel3->resize(273, 33);
  PaintBox1->setGeometry(0, 0, 273, 33);

  MainMenu1 = new QMenuBar(this);
  mnuFile = MainMenu1->addMenu(QStringLiteral("文件(&F)"));
  mnuFileOpen = mnuFile->addAction(QStringLiteral("打开(&O)"));
  mnuFileExit = mnuFile->addAction(QStringLiteral("退出(&X)"));

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  for (std::size_t i = 0; i < StatusPanels.size(); ++i) {
    StatusPanels[i] = new QLabel(StatusBar1);
    StatusPanels[i]->setMinimumWidth(50);
    StatusBar1->addWidget(StatusPanels[i], int(i));  // the last one takes the rest
  }
  // The first panel is held at 50 pixels.
  StatusPanels[0]->setFixedWidth(50);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  body->addWidget(ScrollBox1, 1);
  body->addWidget(Panel1);
  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(0);
  form->setMenuBar(MainMenu1);
  form->addLayout(body, 1);
  form->addWidget(StatusBar1);

  OpenPicDlg.Filter = QStringLiteral(
      "全部 (*.jpg;*.bmp)|*.jpg;**.bmp|JPEG 图像文件 (*.jpg)|*.jpg|位图 (*.bmp)|*.bmp");
  OpenPicDlg.Title = QStringLiteral("打开");
  SaveDlg.Filter = QStringLiteral("图标文件(*.ico)|*.ico");
  SaveDlg.Title = QStringLiteral("另存为");
  SaveDlg.DefaultExt = QStringLiteral(".ico");

  connect(PaintBox2, &ui::TPaintBox::OnPaint, this, &TfrmPicToIcon::PaintBox2Paint);
  connect(cmbSize, qOverload<int>(&QComboBox::activated), this, &TfrmPicToIcon::cmbSizeClick);
  connect(mnuFileOpen, &QAction::triggered, this, &TfrmPicToIcon::mnuFileOpenClick);
  connect(mnuFileExit, &QAction::triggered, this, &TfrmPicToIcon::mnuFileExitClick);
  // Cancel and File > Exit do the same: close the window.
  connect(btnCancel, &QPushButton::clicked, this, &TfrmPicToIcon::mnuFileExitClick);
  connect(btnSave, &QPushButton::clicked, this, &TfrmPicToIcon::btnSaveClick);
}

void TfrmPicToIcon::Tell(const QString& text, unsigned icon) {
  MessageBox(this, text.toStdString(), QApplication::applicationDisplayName().toStdString(),
             MB_OK | icon);
}

// Reads the size again from the combo and gives it to TakePicture for both sides, so the selection
// is square.
void TfrmPicToIcon::ResetSelection() {
  IconSize = IconSizeOfItem(cmbSize->currentIndex());
  TakePicture(IconSize, IconSize);
}

// Only the size and the cleared preview change here; the selection keeps its shape until the next
// reset.
void TfrmPicToIcon::cmbSizeClick() {
  IconSize = IconSizeOfItem(cmbSize->currentIndex());
  Clear(*PaintBox2);
}

void TfrmPicToIcon::PaintBox1Paint() {
  // Before any picture is open, the visible part is painted white with the hint at (10, 10).
  if (!PictureShown) {
    TCanvas& c = PaintBox1->Canvas();
    c.Brush().SetColor(clWhite);
    c.FillRect(PaintBox1->ToCanvas(PaintBox1->ClipRect()));
    PaintBox1->TextOut(10, 10, QString::fromUtf8(kHint));
    return;
  }
  TfrmPaste::PaintBox1Paint();
}

void TfrmPicToIcon::PaintBox1MouseMove(Qt::KeyboardModifiers Shift, int X, int Y) {
  if (!Dragging) {
    TfrmPaste::PaintBox1MouseMove(Shift, X, Y);
    return;
  }
  // While dragging, the preview is redrawn only when DragStep reports a move.
  if (DragStep(X, Y)) DrawPreview();
}

TRect TfrmPicToIcon::PreviewSquare() const {
  // Centres the icon in PaintBox2: in the 103 x 63 box a 48-pixel icon sits at (27, 7) to (75,
  // 55), and a 16-pixel one at (43, 23).
  const int x = (PaintBox2->width() - IconSize) / 2, y = (PaintBox2->height() - IconSize) / 2;
  return TRect{x, y, x + IconSize, y + IconSize};
}

void TfrmPicToIcon::DrawPreview() {
  if (IconSize <= 0) return;
  const bool stretch = CheckBox1->isChecked();
  Preview->SetSize(IconSize, IconSize);
  DrawIconSquare(Preview->Canvas(), IconSize, *Picture, Selection(), stretch);
  // Unstretched, the square is drawn on a cleared box; stretched, over what is there.
  if (!stretch) Clear(*PaintBox2);
  const TRect square = PreviewSquare();
  PaintBox2->Canvas().Draw(square.Left, square.Top, *Preview);
  // Only the square is marked changed, not the whole box.
  PaintBox2->Changed(square);
}

void TfrmPicToIcon::PaintBox2Paint() {
  if (PictureShown) DrawPreview();
}

void TfrmPicToIcon::mnuFileOpenClick() {
  if (!OpenPicDlg.Execute(this)) return;
  // The name is kept even if the load below fails.
  FileName = OpenPicDlg.FileName;
  auto picture = std::make_unique<TBitmap>();
  std::string error;
  if (!LoadPicture(FileName, *picture, &error)) {
    Tell(QString::fromStdString(error), MB_ICONERROR);
    return;
  }
  // The previous picture is replaced only after the new one loads.
  Picture = std::move(picture);
  PictureShown = true;
  ResetSelection();
  PaintBox1->Repaint();
}

void TfrmPicToIcon::mnuFileExitClick() { close(); }

void TfrmPicToIcon::btnSaveClick() {
  // Refuses to save with no picture, an empty one or no size, before any dialog opens.
  if (!PictureShown || Picture->Empty() || IconSize <= 0) {
    Tell(QStringLiteral("请先打开一张图片."), MB_ICONWARNING);
    return;
  }
  if (!SaveDlg.Execute(this)) return;
  const QString path = SaveDlg.FileName;
  // Saving uses the clamped selection, while the preview draws from Selection() as it stands.
  const TRect region = ClampedSelection();
  TZmIcon icon(nullptr);
  // The icon holds one image, at index 0, which the two bitmaps below refer to.
  if (!icon.AddImage(IconSize, IconSize, 24)) {
    Tell(QStringLiteral("无法生成图标."), MB_ICONERROR);
    return;
  }
  TBitmap& colour = *icon.XorBitmap(0);
  TBitmap& mask = *icon.AndBitmap(0);
  // A white colour part and a mask of zeros: every pixel opaque.
  colour.Canvas().Brush().SetColor(clWhite);
  colour.Canvas().FillRect(TRect{0, 0, IconSize, IconSize});
  mask.Canvas().Brush().SetColor(clBlack);
  mask.Canvas().FillRect(TRect{0, 0, IconSize, IconSize});
  DrawIconSquare(colour.Canvas(), IconSize, *Picture, region, CheckBox1->isChecked());
  if (!icon.SaveToFile(path.toStdString())) {
    Tell(QStringLiteral("保存图标失败: ") + path, MB_ICONERROR);
    return;
  }
  // Success is reported in the second status panel, not in a message box.
  StatusPanels[1]->setText(QStringLiteral("保存图标成功."));
}

void TfrmPicToIcon::closeEvent(QCloseEvent* event) {
  // With PictureShown cleared, later paints show the hint and skip the preview.
  PictureShown = false;
  event->accept();
}

void TfrmPicToIcon::resizeEvent(QResizeEvent* event) {
  // The base class handles the resize first, and then the selection is reset to the current size.
  TfrmPaste::resizeEvent(event);
  if (PictureShown) ResetSelection();
}
