// The working bitmap and its write-back for every depth, cursors' screen-inverting pixels, and
// the alpha plane with its strokes and read-out.
#include <QListWidget>
#include <QToolButton>

#include "editor_fixture.h"
#include "icon/ov_BmpIco.h"
#include "platform/ui/Controls.h"

namespace {

using WorkImageTest = EditorTest;

bool MaskBit(TZmIcon& icon, int i, int x, int y) {
  return icon.AndBitmap(i)->Canvas().Pixels(x, y) != clBlack;
}

BYTE Alpha(TZmIcon& icon, int i, int x, int y) {
  const int w = icon.XorBitmap(i)->Width(), h = icon.XorBitmap(i)->Height();
  return icon.XorDataPointer(i)[(std::size_t(h - 1 - y) * w + x) * 4 + 3];
}

// A document of one image of the given depth, shown.
TfrmMain& ShowDepth(EditorTest& t, TfrmMain& w, int bpp, bool icon = true) {
  (void)t;
  w.FIcon = std::make_unique<TZmIcon>();
  w.FIcon->IsIcon = icon;
  EXPECT_TRUE(w.FIcon->AddImage(8, 6, WORD(bpp)));
  w.ListBox1->clear();
  w.FillImageList();
  w.LoadWorkImage(0);
  return w;
}

TEST_F(WorkImageTest, StoreAndLoadKeepWhatEachDepthHolds) {
  TfrmMain& w = Open();
  struct Case {
    int bpp;
    TColor drawn;
    TColor stored;  // as the depth holds it, read back through the working bitmap
  } cases[] = {
      {1, RGB(20, 10, 30), clBlack},
      {4, RGB(250, 5, 0), RGB(255, 0, 0)},
      {8, RGB(255, 0, 0), RGB(255, 0, 0)},
      {16, RGB(100, 200, 30), RGB(99, 206, 24)},
      {24, RGB(100, 200, 30), RGB(100, 200, 30)},
      {32, RGB(100, 200, 30), RGB(100, 200, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpp);
    ShowDepth(*this, w, c.bpp);
    // A new image is transparent everywhere.
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(Work(x, y), TransColor);
    w.FWorkBmp->Canvas().SetPixels(3, 2, c.drawn);
    w.StoreWorkImage();
    // The working bitmap keeps the drawn colour until the image is shown again.
    EXPECT_EQ(Work(3, 2), c.drawn);
    EXPECT_FALSE(MaskBit(*w.FIcon, 0, 3, 2));
    EXPECT_TRUE(MaskBit(*w.FIcon, 0, 0, 0));
    EXPECT_EQ(w.FIcon->XorBitmap(0)->Canvas().Pixels(0, 0), clBlack);
    if (c.bpp == 32) {
      EXPECT_EQ(Alpha(*w.FIcon, 0, 3, 2), 255);
      EXPECT_EQ(Alpha(*w.FIcon, 0, 0, 0), 0);
    }
    w.LoadWorkImage(0);
    EXPECT_EQ(Work(3, 2), c.stored);
    EXPECT_EQ(Work(0, 0), TransColor);
  }
}

TEST_F(WorkImageTest, CursorsStoreTheInvertColourAsScreenInverting) {
  TfrmMain& w = Open();
  for (bool icon : {true, false}) {
    SCOPED_TRACE(icon ? "icon" : "cursor");
    ShowDepth(*this, w, 24, icon);
    w.FWorkBmp->Canvas().SetPixels(1, 1, InvertColor);
    w.StoreWorkImage();
    TCanvas& colour = w.FIcon->XorBitmap(0)->Canvas();
    EXPECT_EQ(MaskBit(*w.FIcon, 0, 1, 1), !icon);
    EXPECT_EQ(colour.Pixels(1, 1), icon ? InvertColor : clWhite);
    // Shown again, a screen-inverting pixel is the inverse of the transparent colour.
    w.LoadWorkImage(0);
    EXPECT_EQ(Work(1, 1), icon ? InvertColor : (TransColor ^ 0xFFFFFF));
  }
}

TEST_F(WorkImageTest, CursorWhoseInvertEqualsTransparentInvertsEveryTransparentPixel) {
  TfrmMain& w = Open();
  ShowDepth(*this, w, 24, false);
  SetReservedColors(TransColor, TransColor, WhiteColor, GridDotted);
  w.StoreWorkImage();
  EXPECT_TRUE(MaskBit(*w.FIcon, 0, 4, 4));
  EXPECT_EQ(w.FIcon->XorBitmap(0)->Canvas().Pixels(4, 4), clWhite);
}

TEST_F(WorkImageTest, AlphaModeOnlyForThirtyTwoBits) {
  TfrmMain& w = Open();
  ShowDepth(*this, w, 24);
  w.tbtnModeAlpha->click();
  EXPECT_FALSE(w.FAlphaMode);
  EXPECT_TRUE(w.tbtnModeRGB->isChecked());
  EXPECT_FALSE(w.tbtnModeAlpha->isChecked());
  EXPECT_TRUE(w.btnBrush->isEnabled());

  ShowDepth(*this, w, 32);
  w.tbtnModeAlpha->click();
  EXPECT_TRUE(w.FAlphaMode);
  EXPECT_TRUE(w.tbtnModeAlpha->isChecked());
  EXPECT_TRUE(w.mnuImageAlpha->isChecked());
  EXPECT_FALSE(w.mnuImageRGB->isChecked());
  EXPECT_FALSE(w.btnBrush->isEnabled());
  EXPECT_TRUE(w.btnPencil->isEnabled());
  EXPECT_TRUE(w.btnLine->isEnabled());
  EXPECT_EQ(w.FLastTool, 100);
  w.tbtnModeRGB->click();
  EXPECT_FALSE(w.FAlphaMode);
  EXPECT_TRUE(w.btnBrush->isEnabled());
}

TEST_F(WorkImageTest, AlphaStrokesWriteTheGreyAndReadBack) {
  TfrmMain& w = Open();
  ShowDepth(*this, w, 32);
  // Opaque pixels first, so the plane has grey where the image has colour.
  w.FWorkBmp->Canvas().Brush().SetColor(RGB(10, 20, 30));
  w.FWorkBmp->Canvas().FillRect(Rect(0, 0, 8, 3));
  w.StoreWorkImage();
  w.tbtnModeAlphaClick();
  ASSERT_TRUE(w.FAlphaMode);
  struct Case {
    int opacity;
    BYTE alpha;
    const char* readout;
  } cases[] = {
      {50, 127, "Opacity49"}, {100, 255, "Opacity100"}, {10, 25, "Opacity9"}, {0, 0, "Opacity0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opacity);
    w.FOpacity = c.opacity;
    ClickPixel(2, 1);
    EXPECT_EQ(Alpha(*w.FIcon, 0, 2, 1), c.alpha);
    // The colour part is not touched.
    EXPECT_EQ(w.FIcon->XorBitmap(0)->Canvas().Pixels(2, 1), RGB(10, 20, 30));
    Move(2 * w.FZoom + 1, 1 * w.FZoom + 1);
    EXPECT_EQ(w.StatusBar1->Text(2).toStdString(), c.readout);
  }
  // A click without movement changes exactly one plane pixel.
  EXPECT_EQ(Alpha(*w.FIcon, 0, 3, 1), 255);
  EXPECT_EQ(Alpha(*w.FIcon, 0, 1, 1), 255);
  Move(5 * w.FZoom + 2, 5 * w.FZoom + 2);
  EXPECT_EQ(w.StatusBar1->Text(2), QStringLiteral("Transparent"));
  // Back in RGB mode the next store turns alpha 0 on opaque pixels into 255.
  w.tbtnModeRGBClick();
  w.StoreWorkImage();
  EXPECT_EQ(Alpha(*w.FIcon, 0, 2, 1), 255);
}

TEST_F(WorkImageTest, AlphaLineAndFreehand) {
  TfrmMain& w = Open();
  ShowDepth(*this, w, 32);
  w.FWorkBmp->Canvas().Brush().SetColor(RGB(10, 20, 30));
  w.FWorkBmp->Canvas().FillRect(Rect(0, 0, 8, 6));
  w.StoreWorkImage();
  w.tbtnModeAlphaClick();
  w.FOpacity = 0;
  const int z = w.FZoom;
  // The line stroke: the rubber band moves with the pointer, only the final line stays.
  w.btnLine->click();
  EXPECT_EQ(w.FLastTool, 102);
  Press(0 * z + 1, 0 * z + 1);
  Move(7 * z + 1, 0 * z + 1);
  Move(7 * z + 1, 5 * z + 1);
  Move(4 * z + 1, 0 * z + 1);
  Release(5 * z + 1, 0 * z + 1);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Alpha(*w.FIcon, 0, x, 0), x < 5 ? 0 : 255) << x;
  for (int y = 1; y < 6; ++y) EXPECT_EQ(Alpha(*w.FIcon, 0, 7, y), 255) << y;
  // Freehand ends on its last point.
  w.btnPencil->click();
  Press(0 * z + 1, 3 * z + 1);
  Move(3 * z + 1, 3 * z + 1);
  Release(3 * z + 1, 3 * z + 1);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Alpha(*w.FIcon, 0, x, 3), x <= 3 ? 0 : 255) << x;
}

}  // namespace
