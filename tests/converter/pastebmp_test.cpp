// The picture region selector as the editor's paste dialog opens it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <memory>
#include <vector>

#include "RegionSpins.h"
#include "editor/ov_PasteBmp.h"
#include "paint/ov_SelectTools.h"
#include "platform/sys/Messages.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/SpinEdit.h"

namespace {

TColor PatternColor(int x, int y) { return RGB(x * 3, y * 5, (x + 2 * y) & 0xFF); }

std::unique_ptr<TBitmap> PatternPicture(int w, int h) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->Canvas().SetPixels(x, y, PatternColor(x, y));
  return b;
}

class PasteDialog : public testing::Test {
 protected:
  void Open(int pw, int ph, int iw = 32, int ih = 32) {
    selBmp_ = std::make_unique<TBitmap>();
    selBmp_->SetPixelFormat(pf24bit);
    selBmp_->SetSize(3, 3);
    TPasteTarget target;
    target.Bounds = QRect(10, 10, 640, 480);
    target.ImageWidth = iw;
    target.ImageHeight = ih;
    target.SelBmp = selBmp_.get();
    dialog_ = std::make_unique<TfrmPaste>(target);
    dialog_->AssignPicture(*PatternPicture(pw, ph));
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
  }
  Sel Spins() const { return SpinsOf(*dialog_); }
  Sel Fields() const {
    return {dialog_->SelLeft, dialog_->SelTop, dialog_->SelWidth, dialog_->SelHeight};
  }
  void SetSelection(const Sel& s) { SetSpins(*dialog_, s); }
  void Down(int x, int y) { dialog_->PaintBox1MouseDown(Qt::LeftButton, {}, x, y); }
  void Move(int x, int y) { dialog_->PaintBox1MouseMove({}, x, y); }
  void Up(int x, int y) { dialog_->PaintBox1MouseUp(Qt::LeftButton, {}, x, y); }
  TColor ViewPixel(int x, int y) { return dialog_->PaintBox1->Canvas().Pixels(x, y); }

  std::unique_ptr<TBitmap> selBmp_;
  std::unique_ptr<TfrmPaste> dialog_;
};

TEST_F(PasteDialog, StartsAtTheImageSizeCutToThePicture) {
  struct Case {
    int pw, ph, iw, ih;
    Sel start;
  } const cases[] = {
      {100, 50, 32, 32, {0, 0, 32, 32}},
      {20, 64, 32, 32, {0, 0, 20, 32}},
      {10, 5, 48, 48, {0, 0, 10, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pw << " x " << c.ph);
    Open(c.pw, c.ph, c.iw, c.ih);
    EXPECT_EQ(Spins(), c.start);
    EXPECT_EQ(Fields(), c.start);
    EXPECT_EQ(dialog_->updLeft->MaxValue(), c.pw - 1);
    EXPECT_EQ(dialog_->updWidth->MinValue(), 1);
    EXPECT_EQ(dialog_->updHeight->MaxValue(), c.ph);
    EXPECT_EQ(dialog_->PaintBox1->width(), c.pw);
    EXPECT_EQ(dialog_->PaintBox1->height(), c.ph);
  }
}

// Each case starts from the selection (10, 10, 40, 30) of a 100 x 80 picture: its right edge is
// at 50, its bottom at 40, the middles at x 30 and y 25.
TEST_F(PasteDialog, DragStepsFollowTheHandleAndTheThreePixelRule) {
  struct Step {
    int x, y;
    Sel during;
  };
  struct Case {
    const char* what;
    int px, py, code;
    std::vector<Step> steps;
    Sel released;
  } const cases[] = {
      {"body",
       20,
       20,
       kHitInside,
       {{25, 18, {15, 8, 40, 30}}, {5, 0, {-5, -10, 40, 30}}},
       {0, 0, 40, 30}},
      {"right edge",
       50,
       25,
       kHitRight,
       {{60, 25, {10, 10, 50, 30}}, {60, 90, {10, 10, 50, 30}}},
       {10, 10, 50, 30}},
      {"right edge stops 3 inside the left",
       50,
       25,
       kHitRight,
       {{12, 25, {10, 10, 40, 30}},
        {13, 25, {10, 10, 3, 30}},
        {12, 25, {10, 10, 3, 30}},
        {30, 25, {10, 10, 20, 30}}},
       {10, 10, 20, 30}},
      {"left edge",
       10,
       25,
       kHitLeft,
       {{48, 25, {10, 10, 40, 30}}, {47, 25, {47, 10, 3, 30}}, {40, 25, {40, 10, 10, 30}}},
       {40, 10, 10, 30}},
      {"top edge",
       30,
       10,
       kHitTop,
       {{30, 15, {10, 15, 40, 25}}, {30, 38, {10, 15, 40, 25}}},
       {10, 15, 40, 25}},
      {"bottom edge", 30, 40, kHitBottom, {{30, 60, {10, 10, 40, 50}}}, {10, 10, 40, 50}},
      {"bottom-right corner",
       50,
       40,
       kHitBottomRight,
       {{55, 45, {10, 10, 45, 35}}},
       {10, 10, 45, 35}},
      // A corner moves as a whole or not at all.
      {"top-left corner",
       10,
       10,
       kHitTopLeft,
       {{5, 38, {10, 10, 40, 30}}, {5, 5, {5, 5, 45, 35}}},
       {5, 5, 45, 35}},
      {"top-right corner", 50, 10, kHitTopRight, {{60, 0, {10, 0, 50, 40}}}, {10, 0, 50, 40}},
      {"bottom-left corner", 10, 40, kHitBottomLeft, {{0, 50, {0, 10, 50, 40}}}, {0, 10, 50, 40}},
      {"outside", 90, 70, kHitOutside, {{40, 30, {10, 10, 40, 30}}}, {10, 10, 40, 30}},
      // A grab 4 beside the edge lets the width reach -1 for a moment; the release makes it 1.
      {"width -1", 54, 25, kHitRight, {{13, 25, {10, 10, -1, 30}}}, {10, 10, 1, 30}},
      // Past the right edge the left is clamped and the width kept.
      {"past the right", 20, 20, kHitInside, {{200, 20, {190, 10, 40, 30}}}, {99, 10, 40, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(100, 80);
    SetSelection({10, 10, 40, 30});
    QSignalSpy changes(dialog_->updLeft, &ui::TSpinEdit::Change);
    Down(c.px, c.py);
    EXPECT_EQ(dialog_->HitCode, c.code);
    EXPECT_TRUE(dialog_->Dragging);
    for (const Step& s : c.steps) {
      Move(s.x, s.y);
      EXPECT_EQ(Fields(), s.during) << "at " << s.x << ", " << s.y;
      EXPECT_EQ(Spins(), s.during) << "at " << s.x << ", " << s.y;
    }
    EXPECT_EQ(changes.count(), 0);  // drag steps write the spin edits silently
    Up(c.steps.back().x, c.steps.back().y);
    EXPECT_FALSE(dialog_->Dragging);
    EXPECT_EQ(Spins(), c.released);
    EXPECT_EQ(Fields(), c.released);
  }
}

TEST_F(PasteDialog, MovingTheFrameRedrawsThePictureBehindIt) {
  Open(100, 80);
  SetSelection({10, 10, 40, 30});
  dialog_->PaintBox1->Repaint();
  // The top-left handle covers 7..12 with a black outline around white.
  EXPECT_EQ(ViewPixel(7, 7), clBlack);
  EXPECT_EQ(ViewPixel(9, 9), clWhite);
  Down(30, 25);
  Move(60, 55);
  Up(60, 55);
  EXPECT_EQ(Spins(), (Sel{40, 40, 40, 30}));
  for (int x = 7; x < 13; ++x) EXPECT_EQ(ViewPixel(x, 7), PatternColor(x, 7)) << x;
  EXPECT_EQ(ViewPixel(37, 37), clBlack);
  EXPECT_EQ(ViewPixel(39, 39), clWhite);
  EXPECT_EQ(ViewPixel(60, 55), PatternColor(60, 55));  // inside the region the picture shows
}

TEST_F(PasteDialog, SpinChangesAndSelectAllMoveTheFrame) {
  Open(100, 80);
  dialog_->updLeft->SetValue(20);
  EXPECT_EQ(Fields(), (Sel{20, 0, 32, 32}));
  dialog_->updWidth->SetValue(500);  // clamped to the picture
  EXPECT_EQ(Fields(), (Sel{20, 0, 100, 32}));
  dialog_->updTop->SetText(QStringLiteral("abc"));  // reads as its minimum
  EXPECT_EQ(Fields(), (Sel{20, 0, 100, 32}));
  dialog_->btnSelectAll->click();
  EXPECT_EQ(Spins(), (Sel{0, 0, 100, 80}));
  EXPECT_EQ(Fields(), (Sel{0, 0, 100, 80}));
  EXPECT_EQ(ViewPixel(0, 0), clWhite);  // inside the top-left handle
  EXPECT_EQ(ViewPixel(50, 40), PatternColor(50, 40));
}

// The view of a picture larger than the dialog keeps only what the scroll box shows; scrolling
// by keys and the wheel brings the rest, with the frame, as it lies in the picture.
TEST_F(PasteDialog, ALargePictureShowsWhereverItIsScrolled) {
  Open(1500, 1200);
  QScrollArea* box = dialog_->ScrollBox1;
  const TRect kept = dialog_->PaintBox1->KeptRect();
  EXPECT_LE(kept.Width(), box->viewport()->width());
  EXPECT_LE(kept.Height(), box->viewport()->height());
  box->setFocus();
  QTest::keyClick(box, Qt::Key_PageDown);
  QTest::keyClick(box, Qt::Key_PageDown);
  QTest::keyClick(box, Qt::Key_Down);
  QWheelEvent wheel(QPointF(50, 50), box->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                    QPoint(-360, 0), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(box->viewport(), &wheel);
  const int dx = box->horizontalScrollBar()->value(), dy = box->verticalScrollBar()->value();
  ASSERT_GT(dx, 0);
  ASSERT_GT(dy, 0);
  // A selection inside the part that shows, then what the user sees.
  SetSelection({dx + 40, dy + 30, 100, 80});
  const auto expectShown = [&](const std::vector<TPoint>& picture) {
    const QImage shown = box->viewport()->grab().toImage();
    const int x0 = box->horizontalScrollBar()->value(), y0 = box->verticalScrollBar()->value();
    for (const TPoint& p : picture) {
      const QRgb c = shown.pixel(p.X - x0, p.Y - y0);
      EXPECT_EQ(RGB(qRed(c), qGreen(c), qBlue(c)), PatternColor(p.X, p.Y)) << p.X << "," << p.Y;
    }
    return shown;
  };
  const QImage shown = expectShown({{dx + 5, dy + 5}, {dx + 300, dy + 200}, {dx + 90, dy + 70}});
  EXPECT_EQ(shown.pixel(37, 27), qRgb(0, 0, 0));  // the top-left handle's outline
  EXPECT_EQ(shown.pixel(39, 29), qRgb(255, 255, 255));
  // A step further: the strips that come into view, beside what stays.
  QTest::keyClick(box, Qt::Key_Down);
  QTest::keyClick(box, Qt::Key_Right);
  const int right = box->horizontalScrollBar()->value() + box->viewport()->width() - 1;
  const int bottom = box->verticalScrollBar()->value() + box->viewport()->height() - 1;
  ASSERT_GT(right, dx + box->viewport()->width() - 1);
  expectShown({{right, bottom}, {right, dy + 100}, {dx + 100, bottom}, {dx + 300, dy + 200}});
}

TEST(FitRegion, FollowsTheFittingTable) {
  struct Case {
    int sw, sh, iw, ih;
    bool stretch;
    int nw, nh;
  } const cases[] = {
      {100, 50, 32, 32, true, 32, 16},  {100, 50, 32, 32, false, 32, 32},
      {50, 100, 32, 32, true, 16, 32},  {50, 100, 32, 32, false, 32, 32},
      {20, 64, 32, 32, true, 10, 32},   {20, 64, 32, 32, false, 20, 32},
      {64, 20, 32, 32, true, 32, 10},   {64, 20, 32, 32, false, 32, 20},
      {24, 20, 32, 32, true, 24, 20},   {24, 20, 32, 32, false, 24, 20},
      {1, 1000, 16, 16, true, 0, 16},   {300, 100, 48, 32, true, 48, 16},
      {100, 300, 48, 32, true, 10, 32}, {49, 33, 48, 32, true, 47, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << " x " << c.sh << (c.stretch ? " stretch" : ""));
    const TFitSize fit = FitRegion(c.sw, c.sh, c.iw, c.ih, c.stretch);
    EXPECT_EQ(fit.Width, c.nw);
    EXPECT_EQ(fit.Height, c.nh);
  }
}

TEST_F(PasteDialog, OkWritesTheFittedRegionAndCancelNothing) {
  Open(100, 50);
  SetSelection({4, 2, 64, 32});
  dialog_->btnOk->click();
  EXPECT_EQ(dialog_->result(), IDOK);
  ASSERT_EQ(selBmp_->Width(), 32);
  ASSERT_EQ(selBmp_->Height(), 16);
  EXPECT_EQ(selBmp_->PixelFormat(), pf24bit);
  // Halved: each pixel is the first of its 2 x 2 block, none mixed.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(selBmp_->Canvas().Pixels(x, y), PatternColor(4 + 2 * x, 2 + 2 * y))
          << x << "," << y;

  Open(100, 50);
  SetSelection({90, 40, 20, 20});  // reaches past the picture
  dialog_->CheckBox1->setChecked(false);
  dialog_->btnOk->click();
  ASSERT_EQ(selBmp_->Width(), 20);
  ASSERT_EQ(selBmp_->Height(), 20);
  EXPECT_EQ(selBmp_->Canvas().Pixels(9, 9), PatternColor(99, 49));
  EXPECT_EQ(selBmp_->Canvas().Pixels(10, 9), clWhite);
  EXPECT_EQ(selBmp_->Canvas().Pixels(9, 10), clWhite);

  Open(100, 50);
  dialog_->btnCancel->click();
  EXPECT_EQ(dialog_->result(), IDCANCEL);
  EXPECT_EQ(selBmp_->Width(), 3);
}

TEST_F(PasteDialog, MouseEventsReachTheHandlers) {
  Open(100, 80);
  QWidget* box = dialog_->PaintBox1;
  QTest::mousePress(box, Qt::LeftButton, {}, QPoint(32, 16));  // right edge of (0, 0, 32, 32)
  QTest::mouseMove(box, QPoint(40, 16));
  QMouseEvent move(QEvent::MouseMove, QPointF(40, 16), box->mapToGlobal(QPointF(40, 16)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box, &move);
  QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(40, 16));
  EXPECT_EQ(Spins(), (Sel{0, 0, 40, 32}));
}

TEST(DrawCropFrame, OutlineOnTheRectangleAndEightHandles) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(60, 40);
  b.Canvas().Brush().SetColor(RGB(9, 9, 9));
  b.Canvas().FillRect(TRect{0, 0, 60, 40});
  DrawCropFrame(b.Canvas(), TRect{10, 10, 41, 30});
  // Handles at the corners, the middles (25 and 20, truncated) and the right and bottom lines.
  for (const TPoint& p : {TPoint{10, 10}, TPoint{10, 20}, TPoint{10, 30}, TPoint{25, 30},
                          TPoint{41, 30}, TPoint{41, 20}, TPoint{41, 10}, TPoint{25, 10}}) {
    SCOPED_TRACE(testing::Message() << p.X << "," << p.Y);
    EXPECT_EQ(b.Canvas().Pixels(p.X - 3, p.Y - 3), clBlack);
    EXPECT_EQ(b.Canvas().Pixels(p.X + 2, p.Y + 2), clBlack);
    EXPECT_EQ(b.Canvas().Pixels(p.X, p.Y), clWhite);
    EXPECT_EQ(b.Canvas().Pixels(p.X + 3, p.Y + 3), RGB(9, 9, 9));
  }
  // Between the handles the dotted line alternates black and the white of the brush.
  std::vector<TColor> line;
  for (int x = 14; x < 22; ++x) line.push_back(b.Canvas().Pixels(x, 10));
  EXPECT_NE(std::count(line.begin(), line.end(), clBlack), 0);
  EXPECT_NE(std::count(line.begin(), line.end(), clWhite), 0);
  EXPECT_EQ(
      std::count(line.begin(), line.end(), clBlack) + std::count(line.begin(), line.end(), clWhite),
      8);
  EXPECT_EQ(b.Canvas().Pixels(20, 15), RGB(9, 9, 9));
  EXPECT_EQ(b.Canvas().Pen().Style(), psSolid);
  EXPECT_EQ(b.Canvas().Brush().Color(), clWhite);
}

// Where the field's text starts, in the field's own pixels, with the cursor at its end as
// after typing: negative when the first digits have scrolled out of sight.
int TextStart(const ui::TSpinEdit& spin) {
  auto* edit = spin.findChild<QLineEdit*>();
  edit->setCursorPosition(edit->text().size());
  const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  return cursor.center().x() - edit->fontMetrics().horizontalAdvance(edit->text());
}

// A picture past 9999 pixels: no digit of its numbers is cut off.
TEST_F(PasteDialog, FiveDigitNumbersFitTheirFields) {
  Open(20000, 2);
  for (ui::TSpinEdit* spin :
       {dialog_->updLeft, dialog_->updTop, dialog_->updWidth, dialog_->updHeight}) {
    spin->SetTextSilently(19999);
    EXPECT_GE(TextStart(*spin), 0) << spin->Text().toStdString();
  }
}

}  // namespace
