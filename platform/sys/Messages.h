// Message boxes of the core libraries. The core never draws a window itself:
// a program installs the service that shows the box, tests install one that
// records what would have been shown.
#pragma once

#include <string>

constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
// The second button takes Enter instead of the first, for a question whose first answer loses
// something.
constexpr unsigned MB_DEFBUTTON2 = 0x100;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct MessageRequest {
  const void* owner = nullptr;  // null: no owner window
  std::string text;
  std::string caption;
  unsigned flags = MB_OK;
};

class MessageService {
 public:
  virtual ~MessageService() = default;
  virtual int Show(const MessageRequest& request) = 0;
};

// The service stays owned by the caller; null restores the default, which writes the
// message to standard error and answers IDOK.
void InstallMessageService(MessageService* service);

int MessageBox(const void* owner, const std::string& text, const std::string& caption,
               unsigned flags);
