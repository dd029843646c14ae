// The cursor hot-spot dialog: sets the hot spot of one image of a cursor document at every
// change and tries the cursor out on a scribble pad.
#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class TZmIcon;

namespace ui {
class TPaintBox;
class TSpinEdit;
}  // namespace ui

// The image a cursor file shows best: the one nearest 32 x 32, the deepest among equals;
// -1 for a document without images.
int NearestCursorImage(const TZmIcon& Icon);

class TfrmCurTest : public QDialog {
  Q_OBJECT

 public:
  // Screen cursor number of the test cursor.
  static constexpr int crTestCursor = 17951;

  // Icon: the document; Index: the image whose hot spot the dialog sets; TempDir: the
  // private folder of the test file, with a trailing '/'.
  TfrmCurTest(TZmIcon& Icon, int Index, const QString& TempDir, QWidget* parent = nullptr);

  QFrame* Panel1 = nullptr;
  ui::TPaintBox* PaintBox1 = nullptr;
  QFrame* Bevel1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  ui::TSpinEdit* updX = nullptr;
  ui::TSpinEdit* updY = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button1 = nullptr;

  bool Drawing = false;
  int LastX = 0;
  int LastY = 0;

  // The test cursor file: TempDir + the window's id in decimal + ".cur".
  QString TestFileName();

 public slots:
  void updXChange();
  void Button2Click();
  void Button1Click();
  void FormClose();
  void PaintBox1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void PaintBox1MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
  void PaintBox1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

 public:
  // Every way of closing ends here, so the test file never outlives the dialog.
  void done(int Result) override;

 private:
  TZmIcon& icon_;
  int index_;
  QString tempDir_;
};
