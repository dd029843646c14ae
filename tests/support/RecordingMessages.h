// A message service for tests: remembers every box and answers with a preset button.
#pragma once

#include <vector>

#include "platform/sys/Messages.h"

class RecordingMessages : public MessageService {
 public:
  RecordingMessages() { InstallMessageService(this); }
  ~RecordingMessages() override { InstallMessageService(nullptr); }
  int Show(const MessageRequest& r) override {
    shown.push_back(r);
    return answer;
  }
  std::vector<MessageRequest> shown;
  int answer = IDOK;
};
