/*
 * Lets the user try out a cursor document's hot spot. The two spin edits write the hot spot of
 * image index_ into the document at each change. The Test button saves the whole document to a
 * file in the private folder, reads it back as a cursor file, and makes the image nearest 32 x 32
 * the paint box's cursor. The file name is built from the window id, so FormClose finds the same
 * file, and done runs FormClose however the dialog closes. Mouse down, move and up on the pad
 * share Drawing and the last point to draw joined line segments.
 */
#include "editor/ov_CurTest.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>

#include "editor/ov_Cursors.h"
#include "icon/ov_IcoClass.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/SpinEdit.h"
#include "platform/ui/UiApp.h"

// Scores each image by its distance from 32 x 32 in width plus height. A strictly smaller distance
// wins; on a tie the higher bit count wins, and fully equal images keep the first. Example: [32x32
// 4-bit, 48x48 32-bit, 32x32 8-bit] scores 0, 32 and 0, and index 2 wins on 8 > 4. With no images
// the loop does not run and -1 comes back.
int NearestCursorImage(const TZmIcon& Icon) {
  int best = -1, bestDistance = 0, bestBits = 0;
  for (int i = 0; i < Icon.ImageCount(); ++i) {
    const TIconImageRec& r = Icon.IR()->Images[i];
    // Computed in int, so an image smaller than 32 also gives a positive distance through abs.
    const int distance = std::abs(int(r.Width) - 32) + std::abs(int(r.Height) - 32);
    const int bits = int(r.BitCount);
    if (best < 0 || distance < bestDistance || (distance == bestDistance && bits > bestBits)) {
      best = i;
      bestDistance = distance;
      bestBits = bits;
    }
  }
  return best;
}

namespace {

ui::TSpinEdit* MakeSpin(QWidget* parent, int x, int y) {
  auto* s = new ui::TSpinEdit(parent);
  s->setGeometry(x, y, 49, 21);
  return s;
}

}  // namespace

// icon_ is a reference, so the document must outlive the dialog; each spin change writes into it
// at once, not on OK.
TfrmCurTest::TfrmCurTest(TZmIcon& Icon, int Index, const QString& TempDir, QWidget* parent)
    : QDialog(parent), icon_(Icon), index_(Index), tempDir_(TempDir) {
  setWindowTitle(QStringLiteral("测试指针热点"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFont(ui::WindowFont(12));
  setFixedSize(419, 178);

  Panel1 = new QFrame(this);
  Panel1->setGeometry(8, 10, 305, 137);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  PaintBox1 = new ui::TPaintBox(Panel1);
  PaintBox1->setGeometry(1, 1, 303, 135);
  Bevel1 = new QFrame(this);
  Bevel1->setGeometry(321, 10, 92, 95);
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Label3 = new QLabel(QStringLiteral("指针热点:"), this);
  Label3->move(329, 16);
  Label1 = new QLabel(QStringLiteral("X:"), this);
  Label1->move(331, 40);
  Label2 = new QLabel(QStringLiteral("Y:"), this);
  Label2->move(331, 72);
  updX = MakeSpin(this, 347, 36);
  updY = MakeSpin(this, 347, 68);
  Button2 = ui::MakeButton(this, QStringLiteral("测试(&T)"), 331, 112);
  Button1 = ui::MakeButton(this, QStringLiteral("确定(&O)"), 331, 143);
  Label4 = new QLabel(QStringLiteral("当拖曳或鼠标在画布上移动时点击 \"测试\"."), this);
  Label4->move(7, 151);

  // Both fields share one slot that reads both values, so a change to either writes the whole
  // point.
  for (ui::TSpinEdit* s : {updX, updY})
    connect(s, &ui::TSpinEdit::Change, this, &TfrmCurTest::updXChange);
  connect(Button2, &QPushButton::clicked, this, &TfrmCurTest::Button2Click);
  connect(Button1, &QPushButton::clicked, this, &TfrmCurTest::Button1Click);
  connect(PaintBox1, &ui::TPaintBox::OnMouseDown, this, &TfrmCurTest::PaintBox1MouseDown);
  connect(PaintBox1, &ui::TPaintBox::OnMouseMove, this, &TfrmCurTest::PaintBox1MouseMove);
  connect(PaintBox1, &ui::TPaintBox::OnMouseUp, this, &TfrmCurTest::PaintBox1MouseUp);
}

QString TfrmCurTest::TestFileName() {
  return tempDir_ + QString::number(quint64(winId())) + QStringLiteral(".cur");
}

void TfrmCurTest::updXChange() {
  // As typed: a text that is no number (an empty field while typing) reads as the minimum, 0.
  icon_.SetHotSpot(index_, TPoint{updX->Value(), updY->Value()});
}

// Tests the cursor as a file would give it, with the hot spot stored in that image. If any step
// fails (no folder, save fails, load fails, no image, null picture), loaded stays false and the
// arrow is registered instead.
void TfrmCurTest::Button2Click() {
  const QString name = TestFileName();
  QCursor cursor;
  bool loaded = false;
  // Read back only what was written: the reader would report a missing file in a box.
  // Without a private folder there is no place for the file.
  if (!tempDir_.isEmpty() && icon_.SaveToFile(name.toStdString())) {
    TZmIcon written;
    // Read as a cursor, as LoadCursorFile does, so the file's hot spot comes back with the image.
    written.IsIcon = false;
    if (written.LoadFromFile(name.toStdString())) {
      const int best = NearestCursorImage(written);
      const QImage picture = best < 0 ? QImage() : CursorPicture(written, best);
      if (!picture.isNull()) {
        const TPoint hot = written.GetHotSpot(best);
        cursor = ui::MakeCursor(picture, hot.X, hot.Y);
        loaded = true;
      }
    }
  }
  // Registered under the number and then fetched by it; each test registers again under the same
  // number.
  ui::RegisterCursor(crTestCursor, loaded ? cursor : QCursor(Qt::ArrowCursor));
  PaintBox1->setCursor(ui::ScreenCursor(crTestCursor));
}

void TfrmCurTest::Button1Click() { accept(); }

// Deletes the test file only if one exists, since a test may never have run or may have failed
// before writing.
void TfrmCurTest::FormClose() {
  const QString name = TestFileName();
  if (QFile::exists(name)) QFile::remove(name);
}

void TfrmCurTest::done(int Result) {
  // A number typed past a limit is brought back before the dialog goes, however it goes: the
  // document keeps no hot spot outside the image.
  updX->ClampToLimits();
  updY->ClampToLimits();
  FormClose();
  QDialog::done(Result);
}

// Any button starts a stroke at the press point; the button is ignored.
void TfrmCurTest::PaintBox1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
  Drawing = true;
  LastX = X;
  LastY = Y;
}

void TfrmCurTest::PaintBox1MouseMove(Qt::KeyboardModifiers, int X, int Y) {
  if (!Drawing) return;
  TCanvas& canvas = PaintBox1->Canvas();
  canvas.MoveTo(LastX, LastY);
  canvas.LineTo(X, Y);
  // Marks only the rectangle spanning both ends; the +1 puts the right and bottom end pixels
  // inside. Example: (10,5) to (4,8) marks {4,5,11,9}.
  PaintBox1->Changed(TRect{std::min(LastX, X), std::min(LastY, Y), std::max(LastX, X) + 1,
                           std::max(LastY, Y) + 1});
  LastX = X;
  LastY = Y;
}

// Ends the stroke; moves draw nothing until the next press.
void TfrmCurTest::PaintBox1MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  Drawing = false;
}
