// A message service for tests: remembers every box and answers with a preset button.
#pragma once

#include <deque>
#include <vector>

#include "platform/sys/Messages.h"

class RecordingMessages : public MessageService {
 public:
  RecordingMessages() { InstallMessageService(this); }
  ~RecordingMessages() override { InstallMessageService(nullptr); }
  int Show(const MessageRequest& r) override {
    shown.push_back(r);
    if (answers.empty()) return answer;
    const int next = answers.front();
    answers.pop_front();
    return next;
  }
  std::vector<MessageRequest> shown;
  // One answer per box, in order; once they are used up, `answer` answers.
  std::deque<int> answers;
  int answer = IDOK;
};
