#include "own_home.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace orv_test {

OwnHome::OwnHome() : owner(::getpid()) {
  std::error_code ec;
  std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  std::string pattern = (tmp / "orv-home-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::fprintf(stderr, "no home for the tests in %s: %s\n", tmp.c_str(), std::strerror(errno));
    std::exit(2);
  }
  path = pattern;
  state = path + "/.local/state";
  ::setenv("HOME", path.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (path + "/.config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (path + "/.local/share").c_str(), 1);
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (path + "/.cache").c_str(), 1);
  // Qt takes a runtime folder only when it is the user's alone.
  const std::string runtime = path + "/runtime";
  if (::mkdir(runtime.c_str(), 0700) == 0) ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
}

OwnHome::~OwnHome() {
  // A forked child that exits runs this too; the home is its parent's.
  std::error_code ec;
  if (::getpid() == owner) std::filesystem::remove_all(path, ec);
}

OwnHome ownHome;

}  // namespace orv_test
