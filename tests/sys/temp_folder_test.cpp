// The private temporary folder and the folders of each process inside it: one per process,
// never shared, and removed once their process has ended however it ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/sys/TempFolder.h"
#include "temp_dir.h"
#include "unwritable_folder.h"

namespace fs = std::filesystem;

namespace {

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("TMPDIR", base.path().c_str(), 1); }
  void TearDown() override { ::unsetenv("TMPDIR"); }

  std::string Fixed() const { return base.File("orvandi-" + std::to_string(::geteuid())); }
  // Sorted so that comparisons with expected lists do not depend on directory order;
  // std::filesystem throws if the folder does not exist.
  std::vector<std::string> Entries(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder base;
};

void Touch(const std::string& file) { std::ofstream(file) << "x"; }

// A child process that runs body, sends back the line it gives and then waits to be killed
// (hold) or ends through exit, which runs what a normal end of the program runs.
struct Child {
  pid_t pid = -1;
  std::string line;

  // If pipe fails, pid stays -1 and line stays empty, which the tests' empty-line checks catch.
  // Flushing before fork keeps buffered output from being written by both processes.
  Child(const std::function<std::string()>& body, bool hold) {
    int pipe[2];
    if (::pipe(pipe) != 0) return;
    std::fflush(nullptr);
    pid = ::fork();
    if (pid == 0) {
      ::close(pipe[0]);
      const std::string out = body() + "\n";
      // A short write ends the child with _exit, so no exit-time handlers run for a line that
      // never arrived.
      if (::write(pipe[1], out.data(), out.size()) != ssize_t(out.size())) ::_exit(2);
      ::close(pipe[1]);
      if (hold) {
        // Held children sleep until a signal, so their folders belong to a live process until
        // Kill.
        for (;;) ::pause();
      }
      // Here std::exit runs atexit handlers and static destructors; the tests count on that path
      // to remove the child's folder.
      std::exit(0);
    }
    ::close(pipe[1]);
    // Reads one byte at a time until a newline or EOF. If the child dies first or fork failed, the
    // line stays short or empty.
    char c;
    while (::read(pipe[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(pipe[0]);
  }
  // Ends the child as a crash ends it: nothing of its own runs.
  void Kill() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    Wait();
  }
  void Wait() {
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    // Resetting pid stops the destructor from signalling or waiting on a pid that may since belong
    // to another process.
    pid = -1;
  }
  ~Child() { Kill(); }
};

// The process's folder with a step file in it.
std::string FolderWithAFile() {
  // An empty result means no folder was given; nothing is touched, and callers assert on the empty
  // string.
  const std::string folder = ProcessTempFolder();
  if (!folder.empty()) Touch(folder + "/2097158Z_Z0.rgb");
  return folder;
}

// The folder is mode 0700 and owned by the effective uid. After it is loosened to 0755 and TMPDIR
// gets trailing slashes, the same path comes back with 0700 restored.
TEST_F(TempFolderTest, PrivateFolderIsTheUsersAloneAndTakenBackIntoShape) {
  const std::string fixed = Fixed();
  EXPECT_EQ(PrivateTempFolder(), fixed);
  struct stat st {};
  ASSERT_EQ(::stat(fixed.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  ::chmod(fixed.c_str(), 0755);
  ::setenv("TMPDIR", (base.path() + "//").c_str(), 1);
  EXPECT_EQ(PrivateTempFolder(), fixed);
  ASSERT_EQ(::stat(fixed.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// For each planted object at the fixed name, the child must get another folder with the same
// prefix, the same one on both calls, and that folder must be gone once the child exits.
TEST_F(TempFolderTest, ARefusedNameGivesOneFallbackPerProcessRemovedAtExit) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> plant;
  } cases[] = {
      {"a link to a folder",
       [&](const std::string& at) { fs::create_directory_symlink(base.path(), at); }},
      {"a file", [](const std::string& at) { Touch(at); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Fixed());
    c.plant(Fixed());
    Child child(
        [] {
          const std::string first = PrivateTempFolder();
          // The sentinel string matches neither check below, so two different answers in one
          // process fail the test.
          return first == PrivateTempFolder() ? first : std::string("two folders");
        },
        false);
    child.Wait();
    EXPECT_NE(child.line, Fixed());
    EXPECT_EQ(child.line.rfind(base.File("orvandi-"), 0), 0u) << child.line;
    EXPECT_FALSE(fs::exists(child.line));
    // Only the planted object is left in the base, so the fallback folder was removed and the
    // plant was not.
    EXPECT_EQ(Entries(base.path()), std::vector<std::string>{fs::path(Fixed()).filename()});
  }
}

TEST_F(TempFolderTest, AnUnusableTmpdirGivesWayToTheSystemFolder) {
  Touch(base.File("file"));
  UnwritableFolder readOnly(base.File("ro"));
  struct Case {
    const char* what;
    std::string tmpdir;
    bool usable;
  } cases[] = {{"missing", base.File("none"), true},
               {"a file", base.File("file"), true},
               {"read-only", base.File("ro"), readOnly.Refuses()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The read-only case runs only when the folder really refuses writes for this user.
    if (!c.usable) continue;
    ::setenv("TMPDIR", c.tmpdir.c_str(), 1);
    Child child([] { return ProcessTempFolder(); }, false);
    child.Wait();
    EXPECT_EQ(child.line.rfind("/tmp/orvandi-", 0), 0u) << child.line;
    // No private folder was made inside the rejected TMPDIR.
    EXPECT_FALSE(fs::exists(c.tmpdir + "/orvandi-" + std::to_string(::geteuid())));
  }
  // A missing TMPDIR is not created on the way.
  EXPECT_FALSE(fs::exists(base.File("none")));
}

TEST_F(TempFolderTest, AnotherUsersFolderIsNotSwept) {
  // Only root can chown the folder to another uid; the sweep must leave that folder and its file
  // untouched.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  const std::string theirs = PrivateTempFolder() + "/proc-1-AbCdEf";
  fs::create_directory(theirs);
  Touch(theirs + "/5Z_Z1.alp");
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  RemoveEndedProcessFolders(PrivateTempFolder());
  EXPECT_EQ(Entries(theirs), std::vector<std::string>{"5Z_Z1.alp"});
}

TEST_F(TempFolderTest, EachProcessHasAFolderOfItsOwn) {
  const std::string own = ProcessTempFolder();
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(fs::path(own).parent_path(), Fixed());
  // Folder names start with proc-, this pid and a dash, for example proc-4321-.
  EXPECT_EQ(fs::path(own).filename().string().rfind("proc-" + std::to_string(::getpid()) + "-", 0),
            0u);
  EXPECT_EQ(ProcessTempFolder(), own);
  Child other(FolderWithAFile, true);
  ASSERT_FALSE(other.line.empty());
  EXPECT_NE(other.line, own);
  EXPECT_EQ(fs::path(other.line).parent_path(), Fixed());
  // The child's file landed only in the child's folder.
  EXPECT_TRUE(Entries(own).empty());

  // Another private folder: a folder of its own there, and the old one is gone.
  TempFolder elsewhere;
  ::setenv("TMPDIR", elsewhere.path().c_str(), 1);
  // Moving TMPDIR gives a folder under the new base and removes the old one.
  const std::string moved = ProcessTempFolder();
  EXPECT_EQ(moved.rfind(elsewhere.path() + "/", 0), 0u) << moved;
  EXPECT_FALSE(fs::exists(own));
  RemoveProcessTempFolders();
  EXPECT_FALSE(fs::exists(moved));
}

TEST_F(TempFolderTest, EndedProcessesLoseTheirFoldersRunningOnesKeepThem) {
  const std::string priv = PrivateTempFolder();
  Child running(FolderWithAFile, true);
  Child crashed(FolderWithAFile, true);
  ASSERT_FALSE(running.line.empty());
  ASSERT_FALSE(crashed.line.empty());
  crashed.Kill();
  // Left by an ended process whose pid is now ours: the lock tells, not the pid.
  const std::string reused = priv + "/proc-" + std::to_string(::getpid()) + "-AbCdEf";
  fs::create_directory(reused);
  Touch(reused + "/5Z_Z1.alp");
  const std::string own = FolderWithAFile();
  // Things of the private folder that are no process folders.
  Touch(priv + "/save-Xy12ab");
  fs::create_directory(priv + "/keep");
  // A link named like a process folder must be neither followed nor removed.
  fs::create_directory_symlink(running.line, priv + "/proc-link");

  RemoveEndedProcessFolders(priv);
  EXPECT_FALSE(fs::exists(crashed.line));
  EXPECT_FALSE(fs::exists(reused));
  EXPECT_EQ(Entries(running.line), std::vector<std::string>{"2097158Z_Z0.rgb"});
  EXPECT_EQ(Entries(own), std::vector<std::string>{"2097158Z_Z0.rgb"});
  std::vector<std::string> left = {"keep", "proc-link", "save-Xy12ab",
                                   fs::path(running.line).filename(), fs::path(own).filename()};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(Entries(priv), left);

  // Once the held child is gone, a second sweep takes its folder, and this process's own folder
  // stays.
  running.Kill();
  RemoveEndedProcessFolders(priv);
  EXPECT_FALSE(fs::exists(running.line));
  EXPECT_TRUE(fs::exists(own));
}

TEST_F(TempFolderTest, AProcessThatEndsRemovesItsFolderWithItsFiles) {
  Child child(FolderWithAFile, false);
  child.Wait();
  ASSERT_FALSE(child.line.empty());
  EXPECT_FALSE(fs::exists(child.line));
  // The normal exit removed the folder together with its file, leaving the private folder empty.
  EXPECT_TRUE(Entries(Fixed()).empty());
}

// Where the records that must outlive a process go: the user's state folder, by the convention,
// whatever TMPDIR says; a name planted there by someone else is not used.
TEST_F(TempFolderTest, TheStateFolderFollowsTheConventionAndIsOursAlone) {
  // Saved so both variables can be set back after the cases change them.
  const char* stateBefore = std::getenv("XDG_STATE_HOME");
  const std::string savedState = stateBefore ? stateBefore : "";
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  TempFolder home;
  ::setenv("HOME", home.path().c_str(), 1);
  // The expected path when XDG_STATE_HOME is unset or relative; a relative value is ignored.
  const std::string byHome = home.File(".local/state/orvandi");
  const struct {
    const char* what;
    const char* state;  // XDG_STATE_HOME, or null for unset
    std::string want;
    std::function<void()> plant;
  } cases[] = {
      {"unset", nullptr, byHome, [] {}},
      {"relative", "rel/state", byHome, [] {}},
      {"absolute, with missing parents", "", base.File("a/b/orvandi"), [] {}},
      {"a link at its name", nullptr, "",
       [&] {
         fs::create_directories(home.File(".local/state"));
         fs::create_directory_symlink(base.path(), byHome);
       }},
      {"a file at its name", nullptr, "",
       [&] {
         fs::create_directories(home.File(".local/state"));
         Touch(byHome);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home.File(".local"));
    c.plant();
    if (!c.state)
      ::unsetenv("XDG_STATE_HOME");
    else
      ::setenv("XDG_STATE_HOME", *c.state ? c.state : base.File("a/b").c_str(), 1);
    // Looking makes nothing.
    EXPECT_EQ(StateFolder(false), "");
    EXPECT_EQ(StateFolder(), c.want);
    if (c.want.empty()) continue;
    // Made for the user alone, parents included.
    const fs::path made = fs::path(c.want).parent_path().parent_path().parent_path();
    for (fs::path p = c.want; p != made; p = p.parent_path()) {
      struct stat st {};
      ASSERT_EQ(::lstat(p.c_str(), &st), 0) << p;
      EXPECT_EQ(st.st_mode & 07777, 0700u) << p;
    }
  }
  // The relative value must not have made anything in the working directory.
  EXPECT_FALSE(fs::exists("rel"));
  ::setenv("HOME", savedHome.c_str(), 1);
  ::setenv("XDG_STATE_HOME", savedState.c_str(), 1);
}

}  // namespace
