// Handling the waiting window events from inside a long call on the one GUI thread.
#pragma once

namespace ui {

// Handles the events that are waiting now.
void ProcessMessages();
// Handles events as they come for about ms milliseconds.
void ProcessMessagesFor(int ms);

}  // namespace ui
