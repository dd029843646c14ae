/*
 * Sends every message box to one installed service; the default service prints the caption and
 * text to standard error and answers IDOK.
 */
#include "platform/sys/Messages.h"

#include <cstdio>

namespace {

class StderrService : public MessageService {
 public:
  int Show(const MessageRequest& r) override {
    std::fprintf(stderr, "%s: %s\n", r.caption.c_str(), r.text.c_str());
    return IDOK;
  }
};

StderrService gStderr;
MessageService* gService = &gStderr;

}  // namespace

// Falling back on the default keeps gService from ever being null, so MessageBox can call it
// unchecked.
void InstallMessageService(MessageService* service) { gService = service ? service : &gStderr; }

int MessageBox(const void* owner, const std::string& text, const std::string& caption,
               unsigned flags) {
  return gService->Show(MessageRequest{owner, text, caption, flags});
}
