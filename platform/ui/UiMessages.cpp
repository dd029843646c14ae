/*
 * Turns the flag word of a message request into a QMessageBox and its answer back into an ID
 * result. The mask 0xF0 picks the icon, the mask 0x0F picks the buttons, and MB_DEFBUTTON2 picks
 * the default. MessageBoxQ shows the box, and QtMessageService::Show hands each request to it.
 * ShowMessage and MessageBoxS go out through ::MessageBox instead, so whichever service is
 * installed answers them.
 */
#include "platform/ui/UiMessages.h"

#include <QApplication>
#include <QMessageBox>

namespace ui {

namespace {

QMessageBox::Icon IconOf(unsigned flags) {
  // A value that matches none of the four icon flags shows no icon.
  switch (flags & 0xF0) {
    case MB_ICONERROR:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

QMessageBox::StandardButtons ButtonsOf(unsigned flags) {
  // Any other button code, unknown ones included, gives OK alone.
  switch (flags & 0x0F) {
    case MB_OKCANCEL:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNOCANCEL:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO:
      return QMessageBox::Yes | QMessageBox::No;
    default:
      return QMessageBox::Ok;
  }
}

// The button that Enter presses: the first, or the second with MB_DEFBUTTON2.
QMessageBox::StandardButton DefaultOf(unsigned flags) {
  // For MB_YESNOCANCEL the second button is No, so Cancel is never the default there.
  const bool second = flags & MB_DEFBUTTON2;
  switch (flags & 0x0F) {
    case MB_OKCANCEL:
      return second ? QMessageBox::Cancel : QMessageBox::Ok;
    case MB_YESNOCANCEL:
    case MB_YESNO:
      return second ? QMessageBox::No : QMessageBox::Yes;
    default:
      return QMessageBox::Ok;
  }
}

// exec returns the pressed standard button. Any button not listed, Ok included, reads as IDOK.
int ResultOf(int button) {
  switch (button) {
    case QMessageBox::Cancel:
      return IDCANCEL;
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    default:
      return IDOK;
  }
}

}  // namespace

int MessageBoxQ(QWidget* owner, const QString& text, const QString& caption, unsigned flags) {
  QMessageBox box(IconOf(flags), caption, text, ButtonsOf(flags), owner);
  box.setDefaultButton(DefaultOf(flags));
  return ResultOf(box.exec());
}

int QtMessageService::Show(const MessageRequest& r) {
  // The owner must be a QWidget or null, since the cast takes it as one without a check.
  auto* owner = static_cast<QWidget*>(const_cast<void*>(r.owner));
  return MessageBoxQ(owner, QString::fromStdString(r.text), QString::fromStdString(r.caption),
                     r.flags);
}

// Through the installed service, so tests can read and answer it.
void ShowMessage(QWidget* owner, const QString& text) {
  ::MessageBox(owner, text.toStdString(), QApplication::applicationDisplayName().toStdString(),
               MB_OK);
}

int MessageBoxS(QWidget* owner, const QString& text, const QString& caption, unsigned flags) {
  return ::MessageBox(owner, text.toStdString(), caption.toStdString(), flags);
}

}  // namespace ui
