// The about box, and the program's own icon and addresses that it shows.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QString>

class QAction;
class QLabel;
class QPainter;
class QPushButton;

// The product's web site and the support mail link.
extern const char* const kWebSite;
extern const char* const kSupportMail;

// The program's icon file in the program folder, read by our icon reader: the image of the
// given size (the nearest there is), or every image for the windows. Empty when the file
// cannot be read.
QImage ProgramIconImage(int Size = 32);
QIcon ProgramIcon();

class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  // WebCommand: the main window's web-site item, which the address label triggers.
  explicit TfrmAbout(QAction* WebCommand, QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QPushButton* Button1 = nullptr;

 public slots:
  void FormPaint(QPainter& Painter);
  void Label4Click();
  void Button1Click();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* webCommand_;
  QImage icon_;
};
