#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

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
  TempDir dir;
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

TEST_F(SafeSave, FolderWithoutWriteRights) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  ::chmod(dir.path().c_str(), 0555);
  EXPECT_FALSE(doc.SaveToFile(target));
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(ReadAll(target), old);
}

TEST_F(SafeSave, ReadOnlyFileIsNotReplaced) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes any file";
  ::chmod(target.c_str(), 0444);
  EXPECT_FALSE(doc.SaveToFile(target));
  EXPECT_EQ(ReadAll(target), old);
}

TEST_F(SafeSave, ShortWriteLeavesTheOldFileWhole) {
  // A child with a small file-size limit: its writes come short, as on a full disk.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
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
  TempDir dir;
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
