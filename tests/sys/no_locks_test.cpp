// A file system that refuses locks (as some network ones do): saves and the process's folder
// leave nothing behind that no sweep could tell from what an ended process left.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "own_home.h"
#include "platform/sys/SafeFile.h"
#include "platform/sys/TempFolder.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::atomic<bool> refuseLocks{false};

}  // namespace

// Takes the place of the C library's for this program: refuses every lock while asked to.
extern "C" int flock(int fd, int operation) noexcept {
  if (refuseLocks) {
    errno = ENOLCK;
    return -1;
  }
  using Real = int (*)(int, int);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "flock"));
  return real(fd, operation);
}

namespace {

class NoLocks : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    refuseLocks = true;
  }
  void TearDown() override {
    refuseLocks = false;
    ::unsetenv("TMPDIR");
    ::setenv("XDG_STATE_HOME", orv_test::ownHome.state.c_str(), 1);
  }
  // Everything in the state and the temporary folder, but the folders of ours that hold them.
  std::vector<std::string> Left() const {
    std::vector<std::string> left;
    for (const TempFolder* f : {&tmp, &state})
      for (const auto& e : fs::recursive_directory_iterator(f->path()))
        if (!e.is_directory() || fs::path(e.path()).filename().string().rfind("orvandi", 0) != 0)
          left.push_back(e.path());
    return left;
  }
  TempFolder tmp, state, dir;
};

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Save(const std::string& path, const std::string& text) {
  TSafeFile f;
  return f.Open(path) && f.Write(text.data(), text.size()) && f.Commit();
}

TEST_F(NoLocks, NothingIsLeftBehind) {
  const std::string beside = dir.File("icon.ico");
  // Too long a name for a file beside it: written in place.
  const std::string inPlace = dir.File(std::string(250, 'n') + ".ico");
  WriteText(beside, "old");
  WriteText(inPlace, "old");
  const struct {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"a save beside the file",
       [&] {
         EXPECT_TRUE(Save(beside, "new"));
         EXPECT_EQ(ReadText(beside), "new");
       }},
      // Without a lock its journal could be taken for an ended process's: it is not written.
      {"a save in place",
       [&] {
         EXPECT_FALSE(Save(inPlace, "new"));
         EXPECT_EQ(ReadText(inPlace), "old");
       }},
      {"the process's folder", [] { EXPECT_EQ(ProcessTempFolder(), ""); }},
      {"a sweep", [] { RecoverUnfinishedSaves(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.run();
    EXPECT_EQ(Left(), std::vector<std::string>{});
  }
}

}  // namespace
