// Message boxes shown with Qt: the service behind the core's MessageBox and
// the plain message dialog whose caption is the application title.
#pragma once

#include <QString>

#include "platform/sys/Messages.h"

class QWidget;

namespace ui {

// Shows core message requests as QMessageBox; owner is a QWidget* or null.
class QtMessageService : public MessageService {
 public:
  int Show(const MessageRequest& request) override;
};

// A plain message: the application title as caption, OK only.
void ShowMessage(QWidget* owner, const QString& text);

// A box owned by a window with a caption of its own, through the installed service; the
// programs use this one.
int MessageBoxS(QWidget* owner, const QString& text, const QString& caption, unsigned flags);

// The Qt box itself, which the service shows.
int MessageBoxQ(QWidget* owner, const QString& text, const QString& caption, unsigned flags);

}  // namespace ui
