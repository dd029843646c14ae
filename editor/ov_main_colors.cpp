// The colour column: the foreground and background colours, the default, invert and transparent
// colour buttons, the palette box and the preview.
#include <QColorDialog>
#include <QPainter>
#include <QToolButton>
#include <algorithm>

#include "editor/ov_main.h"
#include "paint/ov_BmpEffects.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Display.h"
#include "platform/ui/PaintBox.h"

namespace {

// The desktop colour of the preview's second cell: Linux desktops have none to ask for.
constexpr TColor kDesktopColor = RGB(58, 110, 165);
// Each preview cell is 56 pixels square, the second starting at x = 56. Images are drawn at most
// 48 pixels wide and high, so a 48 x 48 image sits (56 - 48) / 2 = 4 pixels in from each edge of
// its cell.
constexpr int kPreviewCell = 56;
constexpr int kPreviewMax = 48;

// 16 x 16 button pictures of ours.
QPixmap DefaultColorsGlyph() {
  // The white square at (5, 5) is drawn first, so the black square at (1, 1) covers its upper-left
  // corner.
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
  // The triangle with corners (16, 0), (16, 16) and (0, 16) blackens the lower-right half and
  // leaves the upper-left half white.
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
  // Rows 0 and 8 start their grey squares at x = 0, and rows 4 and 12 start them at x = 4. Each
  // row then steps 8 pixels, so 4 x 4 grey and white squares alternate like a chessboard.
  for (int y = 0; y < 16; y += 4)
    for (int x = (y / 4 % 2) * 4; x < 16; x += 8) g.fillRect(x, y, 4, 4, QColor(192, 192, 192));
  g.setPen(QColor(128, 128, 128));
  g.drawRect(0, 0, 15, 15);
  return p;
}

// A button's picture as a 24-bit bitmap, for stretching onto a paint box.
std::unique_ptr<TBitmap> GlyphBitmap(const QToolButton* button) {
  // Qt's RGB888 stores each pixel as red, green, blue bytes. The loop below writes them in
  // reverse, so out[3 * x] takes the blue byte.
  const QImage image =
      button->icon().pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_RGB888);
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  // A button with no icon yields an unsized bitmap. PaintBox4Paint tests Empty() before stretching
  // it.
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

// Wires the colour column's widgets to their handlers and sets the three buttons' pictures. A
// left-button release inside PaintBox4 acts as a click on the foreground panel. A press that is
// dragged out of the box before release opens nothing.
void TfrmMain::CreateColorControls() {
  connect(panFrgrd, &ui::TPanel::clicked, this, &TfrmMain::panFrgrdClick);
  connect(PaintBox4, &ui::TPaintBox::OnMouseUp, this,
          [this](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
            if (b == Qt::LeftButton && PaintBox4->rect().contains(x, y)) panFrgrdClick();
          });
  connect(panBkgrd, &ui::TPanel::clicked, this, &TfrmMain::panBkgrdClick);
  ConnectCommand(&TfrmMain::btnClrDefaultClick, btnClrDefault);
  ConnectCommand(&TfrmMain::btnClrInvertClick, btnClrInvert);
  ConnectCommand(&TfrmMain::btnClrTransClick, btnClrTrans);
  connect(PaintBox4, &ui::TPaintBox::OnPaint, this, &TfrmMain::PaintBox4Paint);
  connect(PaintBox2, &ui::TPaintBox::OnPaint, this, &TfrmMain::PaintBox2Paint);
  connect(
      PaintBox2, &ui::TPaintBox::OnMouseMove, this,
      [this](Qt::KeyboardModifiers m, int x, int y) { PaintBox2MouseMove(MouseShift(m), x, y); });
  connect(PaintBox2, &ui::TPaintBox::OnMouseUp, this,
          [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
            PaintBox2MouseUp(b, MouseShift(m), x, y);
          });
  connect(PaintBox3, &ui::TPaintBox::OnPaint, this, &TfrmMain::PaintBox3Paint);
  btnClrDefault->setIcon(DefaultColorsGlyph());
  btnClrInvert->setIcon(InvertColorGlyph());
  btnClrTrans->setIcon(TransColorGlyph());
}

// ---- colours ------------------------------------------------------------------------------

bool TfrmMain::ChooseColor(TColor& Color) {
  // The dialog is built once, on first use, and kept as a child of the form for later calls.
  if (!ColorDlg1) {
    // Qt's colour dialog would start at white.
    ColorDlg1 = new QColorDialog(Qt::black, this);
    ColorDlg1->setOption(QColorDialog::DontUseNativeDialog);
  }
  // The dialog opens at the colour last taken in it, whatever a cancelled visit browsed.
  ColorDlg1->setCurrentColor(FLastDialogColor);
  // On cancel neither Color nor FLastDialogColor changes, and the caller gets false.
  if (RunModal(*ColorDlg1) != QDialog::Accepted) return false;
  FLastDialogColor = ColorDlg1->currentColor();
  Color = ui::FromQColor(FLastDialogColor);
  return true;
}

// Holding Alt sends the colour to the background; otherwise it becomes the foreground.
// TestForeColor then nudges the foreground off the reserved values, and the swatch is repainted.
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

// A new foreground goes through TestForeColor, then the current tool is reapplied so it draws in
// the new colour.
void TfrmMain::panFrgrdClick() {
  TColor c;
  if (!ChooseColor(c)) return;
  panFrgrd->SetColor(c);
  FForeColor = c;
  TestForeColor();
  PaintBox4->Repaint();
  ReapplyCurrentTool();
}

// The background is not passed through TestForeColor, so it keeps the dialog's colour exactly.
void TfrmMain::panBkgrdClick() {
  TColor c;
  if (!ChooseColor(c)) return;
  panBkgrd->SetColor(c);
  FBackColor = c;
  PaintBox4->Repaint();
  ReapplyCurrentTool();
}

// Entry 0 of the palette becomes the foreground and entry 1 the background. Count and
// Entries.size() are both checked because either may be the smaller. Without a palette, or with an
// empty one, nothing changes and false is returned. Unlike the dialog and the palette box, these
// colours are not passed through TestForeColor.
bool TfrmMain::TakeDefaultColors() {
  if (!FPalette || FPalette->Count == 0 || FPalette->Entries.empty()) return false;
  auto colorOf = [](const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); };
  FForeColor = colorOf(FPalette->Entries[0]);
  // A one-entry table has no background entry: the background stays.
  if (FPalette->Count >= 2 && FPalette->Entries.size() >= 2)
    FBackColor = colorOf(FPalette->Entries[1]);
  panFrgrd->SetColor(FForeColor);
  panBkgrd->SetColor(FBackColor);
  PaintBox4->Repaint();
  return true;
}

void TfrmMain::btnClrDefaultClick() {
  // The tool is reapplied only when the colours actually changed.
  if (TakeDefaultColors()) ReapplyCurrentTool();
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

// The whole box is filled with the foreground colour. When that colour is the transparent or
// invert value, the matching button's picture is stretched over the box instead.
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

// Swatches are 10 x 10 pixels, and a row holds width / 10 of them. For example, an 85-pixel box
// gives 8 columns, so a 16-entry palette fills two rows and entry 8 starts row 1 at column 0.
// Palettes with fewer than 2 entries draw nothing. At most the smaller of Count and Entries.size()
// entries are drawn.
void TfrmMain::DrawPalette(const TImagePalette* Palette) {
  if (!Palette || Palette->Count < 2) return;
  const int columns = PaintBox2->width() / 10;
  if (columns < 1) return;
  TCanvas& c = PaintBox2->Canvas();
  const std::size_t count = std::min<std::size_t>(Palette->Count, Palette->Entries.size());
  int column = 0, row = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Wraps to the next row once the last column has been filled.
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

// Returns false where the canvas reports CLR_INVALID for the point. Otherwise the pixel is passed
// through FitColorToDisplay.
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
  // The status bar's panel 2 shows the colour under the pointer, for example "R255 G0 B0".
  StatusBar1->SetText(
      2, QStringLiteral("R%1 G%2 B%3").arg(GetRValue(c)).arg(GetGValue(c)).arg(GetBValue(c)));
}

// Follows PickColor's rule: Alt picks the background, anything else the foreground.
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
  // Without an icon or a valid current image, only the two empty cells are painted.
  if (!FIcon || i < 0 || i >= FIcon->ImageCount()) return;
  TBitmap* colour = FIcon->XorBitmap(i);
  TBitmap* mask = FIcon->AndBitmap(i);
  if (!colour || !mask) return;
  const int w = std::min(kPreviewMax, colour->Width());
  const int h = std::min(kPreviewMax, colour->Height());
  const int x = (kPreviewCell - w) / 2, y = (kPreviewCell - h) / 2;
  for (int cell : {0, kPreviewCell}) {
    // An icon's two passes: the mask ANDed onto the cell, then the colour part XORed over it.
    BitBlt(c.Handle(), x + cell, y, w, h, mask->Canvas().Handle(), 0, 0, SRCAND);
    BitBlt(c.Handle(), x + cell, y, w, h, colour->Canvas().Handle(), 0, 0, SRCINVERT);
  }
}

void TfrmMain::TestForeColor() {
  // A foreground equal to white, the transparent value or the invert value has 5 taken from each
  // channel, never going below 0. For example, (255, 255, 255) becomes (250, 250, 250). The invert
  // and transparent buttons do not call this, so their reserved values stay in FForeColor.
  if (FForeColor != WhiteColor && FForeColor != TransColor && FForeColor != InvertColor) return;
  FForeColor = RGB(std::max(0, GetRValue(FForeColor) - 5), std::max(0, GetGValue(FForeColor) - 5),
                   std::max(0, GetBValue(FForeColor) - 5));
}
