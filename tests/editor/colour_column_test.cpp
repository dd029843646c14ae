/*
 * Tests the editor window's colour column. This covers the foreground and background swatches, set
 * through a colour dialog or the reserved-colour buttons; the palette box PaintBox2, which draws
 * the image's colour table and picks from it; and the preview PaintBox3, which shows the image on
 * two backgrounds. Each test builds a window with the fixture's Make, then checks fields such as
 * FForeColor, pixels of a repainted paint box, or a pencil dot drawn through DrawnColour.
 * colorAnswer sets the colour dialog's reply, and offered records the colour each visit started
 * from.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "file_window.h"
#include "paint/ov_BmpEffects.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PaintBox.h"

namespace {

using Colours = EditorWindow;

// Lowers each channel by 5 and stops at 0. For example, RGB(255, 255, 255) gives RGB(250, 250,
// 250), the foreground a white pick is expected to produce.
TColor Darker(TColor c) {
  return RGB(std::max(0, GetRValue(c) - 5), std::max(0, GetGValue(c) - 5),
             std::max(0, GetBValue(c) - 5));
}
// XOR with 0xFFFFFF flips all 24 colour bits. For example, 0x000000 becomes 0xFFFFFF, which is
// what an inverting pixel should leave over that background.
TColor Inverse(TColor c) { return c ^ 0xFFFFFF; }

// Reads the paint box's own canvas, so the box must be repainted before its pixels mean anything.
TColor At(ui::TPaintBox* box, int x, int y) { return box->Canvas().Pixels(x, y); }
// The Panel6 background is what the palette box shows wherever it draws no swatch.
TColor PanelColour(const TfrmMain& w) {
  return ui::FromQColor(w.Panel6->palette().color(QPalette::Window));
}

// A pencil dot at image pixel (3, 3) shows the colour the current tool draws with.
TColor DrawnColour(TfrmMain& w) {
  // Centre of the zoomed cell for image pixel 3. With FZoom 8 this is 3*8 + 4 = 28.
  const int at = 3 * w.FZoom + w.FZoom / 2;
  // A press and a release at the same spot lay one dot with the current tool.
  w.PaintBox1MouseDown(Qt::LeftButton, ssLeft, at, at);
  w.PaintBox1MouseUp(Qt::LeftButton, 0, at, at);
  // The dot is read from FWorkBmp at image coordinates, not from the zoomed screen.
  return w.FWorkBmp->Canvas().Pixels(3, 3);
}

// QColor(255, 0, 0) is expected as 0x0000FF because TColor keeps red in the low byte.
TEST_F(Colours, ColourDialogSetsTheForegroundAndTheTool) {
  Make({}, 16, 24);
  colorAnswer = QColor(255, 0, 0);
  w->panFrgrdClick();
  EXPECT_EQ(w->FForeColor, 0x0000FFu);
  EXPECT_EQ(w->panFrgrd->Color(), 0x0000FFu);
  EXPECT_EQ(At(w->PaintBox4, 10, 10), 0x0000FFu);
  EXPECT_EQ(DrawnColour(*w), 0x0000FFu);

  // An invalid QColor is the dialog's cancel answer, so the foreground must stay red.
  colorAnswer = QColor();  // Cancel
  w->panFrgrdClick();
  EXPECT_EQ(w->FForeColor, 0x0000FFu);
  colorAnswer = QColor(1, 2, 3);
  w->panBkgrdClick();
  EXPECT_EQ(w->FBackColor, RGB(1, 2, 3));
  EXPECT_EQ(w->panBkgrd->Color(), RGB(1, 2, 3));
  EXPECT_EQ(w->FForeColor, 0x0000FFu);
  // Black first; then the colour last accepted, also after a cancelled visit.
  ASSERT_EQ(offered.size(), 3u);
  EXPECT_EQ(offered[0], QColor(Qt::black));
  EXPECT_EQ(offered[1], QColor(255, 0, 0));
  EXPECT_EQ(offered[2], QColor(255, 0, 0));
}

TEST_F(Colours, ReservedColoursFromTheDialogAreMovedOff) {
  Make({}, 16, 24);
  // Each reserved colour picked for the foreground is shifted by Darker, while the background
  // takes it unchanged.
  for (TColor reserved : {TransColor, InvertColor, WhiteColor}) {
    colorAnswer = ui::ToQColor(reserved);
    w->panFrgrdClick();
    EXPECT_EQ(w->FForeColor, Darker(reserved));
    EXPECT_EQ(At(w->PaintBox4, 0, 0), Darker(reserved)) << "a plain colour, no glyph";
    w->panBkgrdClick();
    EXPECT_EQ(w->FBackColor, reserved) << "the background is not tested";
  }
}

TEST_F(Colours, ButtonsSetTheReservedColoursAndShowTheirGlyphs) {
  Make({"无标题(指针)"}, 16, 24);
  w->btnClrTransClick();
  EXPECT_EQ(w->FForeColor, TransColor);
  EXPECT_EQ(w->panFrgrd->Color(), TransColor);
  // The transparent glyph's checks and frame, stretched over the swatch.
  EXPECT_EQ(At(w->PaintBox4, 0, 0), RGB(128, 128, 128));
  EXPECT_NE(At(w->PaintBox4, 3, 3), At(w->PaintBox4, 8, 3));
  // The tool still draws the reserved value itself, not the glyph.
  EXPECT_EQ(DrawnColour(*w), TransColor);
  w->btnClrInvertClick();
  EXPECT_EQ(w->FForeColor, InvertColor);
  // The inverting swatch also shows a glyph: white near the bottom-left corner, black near the
  // bottom-right.
  EXPECT_EQ(At(w->PaintBox4, 2, 19), clWhite);
  EXPECT_EQ(At(w->PaintBox4, 19, 19), clBlack);
}

// A 1-bit image has a two-entry table, drawn as 10-pixel cells. x = 5 falls in cell 0 (black), x =
// 15 in cell 1 (white), and x = 25 and the second row show the panel.
TEST_F(Colours, OneBitTableAndTheDefaultButton) {
  Make({}, 16, 1);
  w->PaintBox2->Repaint();
  EXPECT_EQ(At(w->PaintBox2, 5, 5), clBlack);
  EXPECT_EQ(At(w->PaintBox2, 15, 5), clWhite);
  EXPECT_EQ(At(w->PaintBox2, 25, 5), PanelColour(*w));
  EXPECT_EQ(At(w->PaintBox2, 5, 15), PanelColour(*w));

  // Both colours are set to the same odd value, so the default button must visibly change each
  // one.
  w->FForeColor = w->FBackColor = RGB(9, 9, 9);
  w->btnClrDefaultClick();
  EXPECT_EQ(w->FForeColor, clBlack);
  EXPECT_EQ(w->FBackColor, clWhite);
  EXPECT_EQ(w->panBkgrd->Color(), clWhite);
}

// The 24-bit table has 247 entries in 10-pixel cells. The 60-pixel width gives 6 per row, so entry
// 245 sits at row 40, column 5 (40*6 + 5), and entry 246 at row 41, column 0. That makes 42 rows,
// hence the height of at least 420.
TEST_F(Colours, TableWithoutColourTableFillsFortyTwoRows) {
  Make({}, 16, 24);
  // The box gets its real size only once the shown window has been laid out, which processEvents
  // lets happen.
  w->resize(700, 1000);
  w->show();
  QApplication::processEvents();
  ASSERT_GE(w->PaintBox2->height(), 420);
  ASSERT_EQ(w->PaintBox2->width(), 60);
  ASSERT_TRUE(w->FPalette);
  ASSERT_EQ(w->FPalette->Count, 247u);
  w->PaintBox2->Repaint();
  auto entry = [&](int i) {
    const RGBQUAD& q = w->FPalette->Entries[std::size_t(i)];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  };
  // Point (55, 5) is row 0, column 5, so entry 5. Point (5, 15) wraps to row 1, column 0, so entry
  // 6.
  EXPECT_EQ(At(w->PaintBox2, 55, 5), entry(5));
  EXPECT_EQ(At(w->PaintBox2, 5, 15), entry(6));
  EXPECT_EQ(At(w->PaintBox2, 55, 405), entry(245));
  EXPECT_EQ(At(w->PaintBox2, 5, 415), entry(246));
  // After entry 246 the rest of row 41 and all of row 42 stay panel-coloured.
  EXPECT_EQ(At(w->PaintBox2, 15, 415), PanelColour(*w));
  EXPECT_EQ(At(w->PaintBox2, 5, 425), PanelColour(*w));
}

TEST_F(Colours, PaletteBoxReadsAndPicks) {
  Make({}, 16, 1);
  w->PaintBox2->Repaint();
  // Moving over a cell writes its RGB to status field 2. Below the swatches it reports the panel
  // colour.
  w->PaintBox2MouseMove(0, 15, 5);
  EXPECT_EQ(w->StatusBar1->Text(2), "R255 G255 B255");
  w->PaintBox2MouseMove(0, 5, 35);  // below the swatches: the panel
  const TColor panel = PanelColour(*w);
  EXPECT_EQ(w->StatusBar1->Text(2), QStringLiteral("R%1 G%2 B%3")
                                        .arg(GetRValue(panel))
                                        .arg(GetGValue(panel))
                                        .arg(GetBValue(panel)));

  // A plain left release picks the foreground. White is reserved, so it becomes RGB(250, 250,
  // 250).
  w->PaintBox2MouseUp(Qt::LeftButton, 0, 15, 5);
  EXPECT_EQ(w->FForeColor, RGB(250, 250, 250));
  EXPECT_EQ(At(w->PaintBox4, 10, 10), RGB(250, 250, 250));
  // With ssAlt either button sets the background and leaves the foreground alone.
  w->PaintBox2MouseUp(Qt::RightButton, ssAlt, 5, 5);
  EXPECT_EQ(w->FBackColor, clBlack);
  w->PaintBox2MouseUp(Qt::LeftButton, ssAlt, 15, 5);
  EXPECT_EQ(w->FBackColor, clWhite);
  EXPECT_EQ(w->panBkgrd->Color(), clWhite);
  EXPECT_EQ(w->FForeColor, RGB(250, 250, 250));

  // A transparent foreground is moved off by any pick, also one of the background.
  w->btnClrTransClick();
  // The pick here goes to the background, yet the reserved transparent foreground is still shifted
  // by Darker.
  w->PaintBox2MouseUp(Qt::LeftButton, ssAlt, 15, 5);
  EXPECT_EQ(w->FForeColor, Darker(TransColor));
  EXPECT_EQ(At(w->PaintBox4, 0, 0), Darker(TransColor));

  // A release outside the box, pressed inside it, picks nothing.
  const TColor fore = w->FForeColor, back = w->FBackColor;
  w->StatusBar1->SetText(2, "");
  // The points lie left of the box, right of its 60 pixels, and far below it. Neither the move nor
  // the release may write the status field or a colour.
  for (QPoint p : {QPoint(-3, 5), QPoint(70, 5), QPoint(5, 100000)}) {
    w->PaintBox2MouseMove(0, p.x(), p.y());
    w->PaintBox2MouseUp(Qt::LeftButton, 0, p.x(), p.y());
  }
  EXPECT_EQ(w->FForeColor, fore);
  EXPECT_EQ(w->FBackColor, back);
  EXPECT_EQ(w->StatusBar1->Text(2), "");
}

// Real mouse events from QTest reach the same handlers: an Alt-click sets the background, a plain
// click the foreground.
TEST_F(Colours, PaletteBoxTakesTheMouse) {
  Make({}, 16, 1);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  w->PaintBox2->Repaint();
  QTest::mouseClick(w->PaintBox2, Qt::LeftButton, Qt::AltModifier, QPoint(5, 5));
  EXPECT_EQ(w->FBackColor, clBlack);
  QTest::mouseClick(w->PaintBox2, Qt::LeftButton, Qt::NoModifier, QPoint(15, 5));
  EXPECT_EQ(w->FForeColor, RGB(250, 250, 250));
}

// A hand-made table with a single entry replaces the image's palette.
TEST_F(Colours, OneEntryTableKeepsTheBackground) {
  Make({}, 16, 24);
  auto one = std::make_unique<TImagePalette>();
  one->Count = 1;
  // RGBQUAD holds blue, green, red in that order, so this entry is RGB(10, 20, 30).
  one->Entries = {RGBQUAD{30, 20, 10, 0}};
  w->FPalette = std::move(one);
  w->FBackColor = RGB(7, 8, 9);
  // The default button takes the foreground from entry 0, and keeps the background when there is
  // no second entry.
  w->btnClrDefaultClick();
  EXPECT_EQ(w->FForeColor, RGB(10, 20, 30));
  EXPECT_EQ(w->FBackColor, RGB(7, 8, 9));
  w->PaintBox2->Repaint();
  EXPECT_EQ(At(w->PaintBox2, 5, 5), PanelColour(*w)) << "one entry is not drawn";
}

// The preview has two 56-pixel cells, the second starting at x = 56. Images larger than 48 are
// clipped to 48, and the result is centred. Worked cases: 16 gives (56 - 16) / 2 = 20; 64 is
// clipped to 48 and gives 4; 24x16 gives x = 16, y = 20.
TEST_F(Colours, PreviewCentresAtMostFortyEightPixels) {
  struct Case {
    int w, h, x, y;
  };
  const Case cases[] = {{16, 16, 20, 20}, {32, 32, 12, 12}, {24, 16, 16, 20}, {64, 64, 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    Make({}, c.w, 24, c.h);
    const TColor ink = RGB(200, 40, 90);
    w->FWorkBmp->Canvas().Brush().SetColor(ink);
    w->FWorkBmp->Canvas().FillRect(Rect(0, 0, c.w, c.h));
    // The fill is stored into the document before the preview repaints.
    w->StoreWorkImage();
    w->PaintBox3->Repaint();
    const TColor window = ui::FromQColor(w->palette().color(QPalette::Base));
    const TColor desktop = RGB(58, 110, 165);
    const int sw = std::min(48, c.w), sh = std::min(48, c.h);
    for (int cell : {0, 56}) {
      // The first cell has the window's Base colour around the image, the second the fixed desktop
      // RGB(58, 110, 165).
      const TColor around = cell ? desktop : window;
      // The first and last ink pixels must be inside the image area, and one pixel past each edge
      // must show the background.
      EXPECT_EQ(At(w->PaintBox3, cell + c.x, c.y), ink);
      EXPECT_EQ(At(w->PaintBox3, cell + c.x + sw - 1, c.y + sh - 1), ink);
      EXPECT_EQ(At(w->PaintBox3, cell + c.x - 1, c.y), around);
      EXPECT_EQ(At(w->PaintBox3, cell + c.x, c.y - 1), around);
      EXPECT_EQ(At(w->PaintBox3, cell + c.x + sw, c.y), around);
      EXPECT_EQ(At(w->PaintBox3, cell + c.x, c.y + sh), around);
    }
  }
}

// A 16-pixel image is centred at 20 in each cell. Its top 8 rows span y = 20 to 27, so y = 22
// checks the inverted half and y = 32 the transparent half.
TEST_F(Colours, PreviewShowsTransparentAndInvertingPixelsAsTheSystemDoes) {
  Make({"无标题(指针)"}, 16, 24);
  TCanvas& cv = w->FWorkBmp->Canvas();
  cv.Brush().SetColor(InvertColor);
  cv.FillRect(Rect(0, 0, 16, 8));  // top half inverts, bottom half stays transparent
  w->StoreWorkImage();
  w->PaintBox3->Repaint();
  const TColor window = ui::FromQColor(w->palette().color(QPalette::Base));
  const TColor desktop = RGB(58, 110, 165);
  EXPECT_EQ(At(w->PaintBox3, 25, 22), Inverse(window));
  EXPECT_EQ(At(w->PaintBox3, 56 + 25, 22), Inverse(desktop));
  EXPECT_EQ(At(w->PaintBox3, 25, 32), window);
  EXPECT_EQ(At(w->PaintBox3, 56 + 25, 32), desktop);
}

TEST_F(Colours, PreviewWithoutAnImageShowsTheEmptyCells) {
  // The file cannot be opened, so the window has no image. Messages from that attempt are cleared.
  Make({"/nonexistent/x.ico"});
  messages.shown.clear();
  w->PaintBox3->Repaint();
  // Point (28, 28) is the centre of each empty cell: only the background is drawn.
  EXPECT_EQ(At(w->PaintBox3, 28, 28), ui::FromQColor(w->palette().color(QPalette::Base)));
  EXPECT_EQ(At(w->PaintBox3, 84, 28), RGB(58, 110, 165));
  w->btnClrDefaultClick();  // no table: nothing happens
  w->PaintBox2->Repaint();
  EXPECT_EQ(At(w->PaintBox2, 5, 5), PanelColour(*w));
}

}  // namespace
