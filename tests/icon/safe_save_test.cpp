#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "ico_fixture.h"
#include "icon/ov_IcoClass.h"
#include "platform/sys/SafeFile.h"

using namespace icofix;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class SafeSave : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(doc.AddImage(64, 64, 32));
    WriteAll(target, old);
  }
  TempFolder dir;
  std::string target = dir.File("icon.ico");
  const Bytes old = IcoFile({Image{Block(16, 16, 4)}});
  TZmIcon doc;
};

}  // namespace

TEST_F(SafeSave, ReplacesTheFile) {
  ::chmod(target.c_str(), 0640);
  ASSERT_TRUE(doc.SaveToFile(target));
  EXPECT_EQ(ReadAll(target).size(), 6 + 16 + 40 + 64 * 64 * 4 + 64 * 8u);
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file's permissions stay
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"icon.ico"});
}

TEST_F(SafeSave, ALinkKeepsPointingAtTheFile) {
  const std::string link = dir.File("link.ico");
  fs::create_symlink(target, link);
  ASSERT_TRUE(doc.SaveToFile(link));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_NE(ReadAll(target), old);
}

TEST_F(SafeSave, FailuresLeaveTheOldFileWhole) {
  const struct {
    const char* what;
    std::string path;
  } cases[] = {
      {"missing folder", dir.File("none/icon.ico")},
      {"a folder as the name", dir.path()},
      {"a file as the folder", target + "/x.ico"},
      {"empty name", ""},
  };
  fs::create_directory(dir.File("sub"));
  for (const auto& c : cases) EXPECT_FALSE(doc.SaveToFile(c.path)) << c.what;
  EXPECT_EQ(ReadAll(target), old);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"icon.ico", "sub"}));
}

namespace {

constexpr uid_t kNobody = 65534;

// Runs body in a child process that file modes bind: as root it becomes the user nobody, so
// that these cases run in CI too. TMPDIR points at tmp. Gives body's exit code, or -1.
int Unprivileged(const std::function<int()>& body, const std::string& tmp) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(100);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The target writable by anyone, in a folder of the given mode; a private temporary folder the
// child may use.
class Unwritable : public SafeSave {
 protected:
  void SetUp() override {
    SafeSave::SetUp();
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0777), 0);
  }
  void TearDown() override { ::chmod(dir.path().c_str(), 0755); }
  void FolderMode(mode_t mode) { ASSERT_EQ(::chmod(dir.path().c_str(), mode), 0); }
  // Files left in the private folders once a save has ended and the next start has run: a
  // process keeps an empty record for its next save, which the child's _exit leaves behind.
  std::size_t LeftInTmp() const {
    Unprivileged([] { return RecoverUnfinishedSaves(), 0; }, tmp.path());
    std::size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(tmp.path()))
      n += e.is_regular_file() ? 1 : 0;
    return n;
  }
  TempFolder tmp;
};

}  // namespace

TEST_F(Unwritable, FolderWithoutWriteRightsIsSavedInPlace) {
  FolderMode(0555);
  struct stat before;
  ASSERT_EQ(::stat(target.c_str(), &before), 0);
  EXPECT_EQ(Unprivileged([&] { return doc.SaveToFile(target) ? 0 : 1; }, tmp.path()), 0);
  FolderMode(0755);
  TZmIcon back;
  ASSERT_TRUE(back.LoadFromFile(target));
  EXPECT_EQ(back.ImageCount(), 1);
  EXPECT_EQ(back.XorDataSize(0), 64 * 64 * 4);
  struct stat after;
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, written in place
  EXPECT_EQ(after.st_uid, before.st_uid);  // owner and mode kept
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"icon.ico"});
  EXPECT_EQ(LeftInTmp(), 0u);
}

TEST_F(Unwritable, FailureHalfWayPutsTheOldBytesBack) {
  FolderMode(0555);
  // A file-size limit makes the write come short past 4 KiB, as on a full disk.
  const int rc = Unprivileged(
      [&] {
        TakeFileSizeLimitAsFailedWrite();  // as each program does at start-up
        struct rlimit lim = {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        return doc.SaveToFile(target) ? 1 : 0;
      },
      tmp.path());
  EXPECT_EQ(rc, 0) << "the save reported success";
  EXPECT_EQ(ReadAll(target), old);
  EXPECT_EQ(LeftInTmp(), 0u);
}

TEST_F(Unwritable, FilesWeMayNotWriteAreLeftAlone) {
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  for (mode_t folder : {0777, 0555}) {
    FolderMode(folder);
    EXPECT_EQ(Unprivileged([&] { return doc.SaveToFile(target) ? 1 : 0; }, tmp.path()), 0)
        << std::oct << folder;
    EXPECT_EQ(ReadAll(target), old);
  }
  FolderMode(0755);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"icon.ico"});
  // Nor can a new file be made in a folder without write rights.
  FolderMode(0555);
  EXPECT_EQ(Unprivileged([&] { return doc.SaveToFile(dir.File("new.ico")) ? 1 : 0; }, tmp.path()),
            0);
  FolderMode(0755);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"icon.ico"});
}

TEST_F(SafeSave, NameTooLongForASecondFileIsSavedInPlace) {
  // The file beside it would need a name 8 bytes longer than the file system allows.
  const std::string longName = dir.File(std::string(250, 'n') + ".ico");
  WriteAll(longName, old);
  TSafeFile f;
  ASSERT_TRUE(f.Open(longName));
  EXPECT_TRUE(f.InPlace());
  EXPECT_TRUE(f.Write("new", 3));
  EXPECT_EQ(ReadAll(longName), old);  // nothing written before the commit
  ASSERT_TRUE(f.Commit());
  EXPECT_EQ(ReadAll(longName), (Bytes{'n', 'e', 'w'}));
  ASSERT_TRUE(doc.SaveToFile(longName));
  EXPECT_EQ(ReadAll(longName).size(), 6 + 16 + 40 + 64 * 64 * 4 + 64 * 8u);
}

TEST_F(SafeSave, ShortWriteLeavesTheOldFileWhole) {
  // A child with a small file-size limit: its writes come short, as on a full disk.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    TakeFileSizeLimitAsFailedWrite();  // as each program does at start-up
    struct rlimit lim = {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    ::_exit(doc.SaveToFile(target) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success";
  EXPECT_EQ(ReadAll(target), old);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"icon.ico"});
}

TEST(SafeFile, WritesNothingUntilCommitted) {
  TempFolder dir;
  const std::string path = dir.File("f.bin");
  WriteAll(path, {9});
  {
    TSafeFile f;
    ASSERT_TRUE(f.Open(path));
    const Bytes big(200000, 7);
    EXPECT_TRUE(f.Write(big.data(), big.size()));
    EXPECT_EQ(ReadAll(path), Bytes{9});
  }  // dropped without Commit
  EXPECT_EQ(ReadAll(path), Bytes{9});
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"f.bin"});

  TSafeFile f;
  ASSERT_TRUE(f.Open(dir.File("new.bin")));
  EXPECT_TRUE(f.Write("abc", 3));
  EXPECT_TRUE(f.Commit());
  EXPECT_EQ(ReadAll(dir.File("new.bin")), (Bytes{'a', 'b', 'c'}));
  EXPECT_FALSE(f.Write("d", 1));  // closed
  struct stat st;
  ASSERT_EQ(::stat(dir.File("new.bin").c_str(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}
