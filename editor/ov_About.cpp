/*
 * Loads the program's icon file from the program folder, both for the window icon and for the
 * about box's picture, and builds the fixed-size about box. The box paints the image nearest 32
 * pixels in its own paint event. A left click released over the address label is caught by an
 * event filter and triggers the main window's web command; the label does not open the address
 * itself.
 */
#include "editor/ov_About.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <cstdlib>

#include "editor/ov_Cursors.h"
#include "icon/ov_IcoClass.h"
#include "platform/ui/UiApp.h"

const char* const kWebSite = "https://zembra.example/orvandi/";
const char* const kSupportMail = "mailto:orvandi@zembra.example";

namespace {

QString ProgramIconFile() { return ui::ProgramFolder() + QStringLiteral("orvandi.ico"); }

// Reads the icon file, or nothing; a missing file is not worth the reader's message box.
bool LoadProgramIcon(TZmIcon& Icon) {
  const QString file = ProgramIconFile();
  return QFileInfo(file).isFile() && Icon.LoadFromFile(file.toStdString());
}

}  // namespace

QImage ProgramIconImage(int Size) {
  TZmIcon icon;
  if (!LoadProgramIcon(icon)) return {};
  // Picks the image whose width is nearest Size, and only a strictly smaller distance replaces the
  // current pick, so on a tie the earlier image stays. Example: widths 16, 48, 32 asked for 40
  // give distances 24, 8, 8, so the 48 image wins.
  int best = -1, bestDistance = 0;
  for (int i = 0; i < icon.ImageCount(); ++i) {
    const int distance = std::abs(int(icon.IR()->Images[i].Width) - Size);
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  // best stays -1 only when the file holds no images.
  return best < 0 ? QImage() : CursorPicture(icon, best);
}

QIcon ProgramIcon() {
  TZmIcon icon;
  QIcon result;
  if (!LoadProgramIcon(icon)) return result;
  for (int i = 0; i < icon.ImageCount(); ++i) {
    const QImage picture = CursorPicture(icon, i);
    // Images that convert to nothing are left out, so the result can be empty even when the file
    // was read.
    if (!picture.isNull()) result.addPixmap(QPixmap::fromImage(picture));
  }
  return result;
}

TfrmAbout::TfrmAbout(QAction* WebCommand, QWidget* parent)
    : QDialog(parent), webCommand_(WebCommand), icon_(ProgramIconImage(32)) {
  setWindowTitle(QStringLiteral("关于 Zembrani Orvandi"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFont(ui::WindowFont(12));
  setFixedSize(331, 181);

  Label1 = new QLabel(QStringLiteral("Zembrani Orvandi"), this);
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  Label1->move(88, 12);
  Label2 = new QLabel(QStringLiteral("版本: 3.0"), this);
  Label2->move(88, 32);
  Label3 = new QLabel(QStringLiteral("Windows 图标和指针的编辑工具"), this);
  Label3->move(88, 48);
  Label4 = new QLabel(QString::fromUtf8(kWebSite), this);
  Label4->move(88, 64);
  QPalette blue = Label4->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  Label4->setPalette(blue);
  Label4->setCursor(Qt::PointingHandCursor);
  // The filter below turns a button release on this label into the web command.
  Label4->installEventFilter(this);
  Button1 = new QPushButton(QStringLiteral("确定"), this);
  Button1->setGeometry(128, 144, 75, 25);
  connect(Button1, &QPushButton::clicked, this, &TfrmAbout::Button1Click);
}

void TfrmAbout::FormPaint(QPainter& Painter) {
  if (!icon_.isNull()) Painter.drawImage(QPoint(25, 12), icon_);
}

void TfrmAbout::Label4Click() {
  if (webCommand_) webCommand_->trigger();
}

void TfrmAbout::Button1Click() { accept(); }

void TfrmAbout::paintEvent(QPaintEvent*) {
  QPainter p(this);
  FormPaint(p);
}

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event) {
  // Only a left release inside the label counts, so pressing on it and dragging off drops the
  // click.
  if (watched == Label4 && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
      Label4->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
    Label4Click();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}
