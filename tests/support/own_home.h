// Each test program runs in a home of its own, made before main and removed at its end: HOME,
// the XDG folders inside it, and no D-Bus session. So neither the tests nor the programs they
// start write the user's home: Qt's file dialogs keep their state in ~/.config/QtProject.conf,
// D-Bus's autolaunch writes ~/.dbus, and a killed program's save record would wait in
// ~/.local/state for the user's next start.
#pragma once

#include <sys/types.h>

#include <string>

namespace orv_test {

struct OwnHome {
  OwnHome();
  ~OwnHome();
  OwnHome(const OwnHome&) = delete;
  OwnHome& operator=(const OwnHome&) = delete;
  std::string path;
  std::string state;  // $XDG_STATE_HOME, for the tests that set their own and put it back
  pid_t owner;
};
extern OwnHome ownHome;

}  // namespace orv_test
