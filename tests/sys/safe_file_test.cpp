// Saves cut short by a kill: a second process does the save and is killed at each of its system
// calls and at random moments; the sweep that a later start runs must then leave the target
// with its old or its new bytes, and nothing of the save behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "own_home.h"
#include "platform/sys/SafeFile.h"
#include "platform/sys/TempFolder.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<char>;

Bytes Pattern(std::size_t size, unsigned seed) {
  Bytes b(size);
  std::minstd_rand r(seed);
  for (std::size_t at = 0; at < size; at += sizeof(std::uint32_t)) {
    const std::uint32_t word = std::uint32_t(r());
    std::memcpy(b.data() + at, &word, std::min(sizeof word, size - at));
  }
  return b;
}

void WriteAll(const std::string& path, const Bytes& b) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(b.data(), std::streamsize(b.size()));
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  Bytes b(in ? std::size_t(in.tellg()) : 0);
  in.seekg(0);
  in.read(b.data(), std::streamsize(b.size()));
  return b;
}

// Written a block at a time, as the document writers do.
bool Save(const std::string& path, const Bytes& b) {
  TSafeFile f;
  if (!f.Open(path)) return false;
  for (std::size_t at = 0; at < b.size(); at += 100000)
    if (!f.Write(b.data() + at, std::min<std::size_t>(100000, b.size() - at))) return false;
  return f.Commit();
}

// The system call the traced child is stopped at, where the machine tells (-1 elsewhere).
long tracedCall = -1;

// A child process that saves, traced from its first system call on. At each stop (the entry
// and the exit of each call) onStop decides whether it goes on; the child is killed where it
// does not. Gives the number of stops, and whether the child ended on its own with success.
struct TracedSave {
  int stops = 0;
  bool finished = false;

  TracedSave(const std::function<bool()>& save, const std::function<bool(int)>& onStop) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return;
    if (pid == 0) {
      ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
      ::raise(SIGSTOP);
      ::_exit(save() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
             reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int deliver = 0;
    for (;;) {
      if (::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(long(deliver))) != 0)
        break;
      deliver = 0;
      if (::waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status)) break;
      if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
        deliver = WSTOPSIG(status);
        continue;
      }
#if defined(__x86_64__)
      user_regs_struct regs;
      tracedCall = ::ptrace(PTRACE_GETREGS, pid, nullptr, &regs) == 0 ? long(regs.orig_rax) : -1;
#endif
      if (!onStop(++stops)) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) == pid && !WIFEXITED(status) && !WIFSIGNALED(status)) {
        }
        return;
      }
    }
    finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

bool CanTrace() {
  TracedSave probe([] { return true; }, [](int) { return true; });
  return probe.finished && probe.stops > 0;
}

class KilledSave : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("TMPDIR");
    ::setenv("XDG_STATE_HOME", orv_test::ownHome.state.c_str(), 1);
  }

  // The records of saves in flight in the state folder: not those a process keeps empty for
  // its next save (no bytes, or a header of kind 0).
  std::vector<std::string> Records() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(StateFolder())) {
      if (e.path().filename().string().rfind("save-", 0) != 0) continue;
      const Bytes b = ReadAll(e.path());
      std::uint32_t kind = 1;
      if (b.size() >= 12) std::memcpy(&kind, b.data() + 8, sizeof kind);
      if (!b.empty() && kind != 0) names.push_back(e.path());
    }
    return names;
  }
  // After the sweep: the target old or new byte for byte, and nothing of the save left.
  void ExpectSettled(const std::string& target, const Bytes& old, const Bytes& now,
                     int* olds = nullptr) {
    RecoverUnfinishedSaves();
    const Bytes got = ReadAll(target);
    EXPECT_TRUE(got == old || got == now) << "neither old nor new, " << got.size() << " bytes";
    if (olds && got == old) ++*olds;
    EXPECT_EQ(dir.Files(), std::vector<std::string>{fs::path(target).filename()});
    EXPECT_TRUE(Records().empty());
  }

  TempFolder tmp;
  TempFolder state;
  TempFolder dir;
};

struct Case {
  const char* what;
  bool inPlace;
  std::size_t oldSize, newSize;
};

// A name whose file beside it would be longer than the file system allows: written in place.
std::string NameFor(const TempFolder& dir, bool inPlace) {
  return dir.File(inPlace ? std::string(250, 'n') + ".ico" : "icon.ico");
}

TEST_F(KilledSave, AKillAtAnySystemCallLeavesTheOldOrTheNewFile) {
  if (!CanTrace()) GTEST_SKIP() << "no ptrace here";
  const Case cases[] = {{"beside", false, 300000, 500000},
                        {"in place, growing", true, 300000, 500000},
                        {"in place, shrinking", true, 500000, 200000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = NameFor(dir, c.inPlace);
    const Bytes old = Pattern(c.oldSize, 1), now = Pattern(c.newSize, 2);
    WriteAll(target, old);
    const auto save = [&] { return Save(target, now); };
    const TracedSave whole(save, [](int) { return true; });
    ASSERT_TRUE(whole.finished);
    ASSERT_EQ(ReadAll(target), now);
    int olds = 0;
    // Stops alternate between a call's entry and its exit; between an exit and the next entry
    // the child touches no file, so the first entry and each exit are the moments that differ.
    for (int k = 1; k <= whole.stops; k += k == 1 ? 1 : 2) {
      SCOPED_TRACE("killed at stop " + std::to_string(k) + " of " + std::to_string(whole.stops));
      WriteAll(target, old);
      const TracedSave cut(save, [k](int stop) { return stop < k; });
      ExpectSettled(target, old, now, &olds);
      if (HasFailure()) return;
    }
    // Kills before the rename or the end of the write give the old file, later ones the new.
    EXPECT_GT(olds, 0);
    EXPECT_LT(olds, whole.stops / 2);
    fs::remove(target);
  }
}

TEST_F(KilledSave, AKillAtARandomMomentLeavesTheOldOrTheNewFile) {
  const Case cases[] = {{"beside", false, 6 << 20, 8 << 20}, {"in place", true, 6 << 20, 8 << 20}};
  std::random_device seed;
  std::mt19937 random(seed());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = NameFor(dir, c.inPlace);
    const Bytes old = Pattern(c.oldSize, 3), now = Pattern(c.newSize, 4);
    auto run = [&](long killAfterUs) {
      WriteAll(target, old);
      std::fflush(nullptr);
      const auto start = std::chrono::steady_clock::now();
      const pid_t pid = ::fork();
      if (pid == 0) ::_exit(Save(target, now) ? 0 : 1);
      if (killAfterUs >= 0) {
        const timespec wait = {killAfterUs / 1000000, killAfterUs % 1000000 * 1000};
        ::nanosleep(&wait, nullptr);
        ::kill(pid, SIGKILL);
      }
      int status = 0;
      ::waitpid(pid, &status, 0);
      return std::chrono::duration_cast<std::chrono::microseconds>(
                 std::chrono::steady_clock::now() - start)
          .count();
    };
    const long whole = long(run(-1));
    ASSERT_EQ(ReadAll(target), now);
    int olds = 0;
    const int rounds = 16;
    for (int round = 0; round < rounds; ++round) {
      const long at = std::uniform_int_distribution<long>(0, whole * 6 / 5)(random);
      SCOPED_TRACE("killed " + std::to_string(at) + " us in, of " + std::to_string(whole));
      run(at);
      ExpectSettled(target, old, now, &olds);
      if (HasFailure()) return;
    }
    fs::remove(target);
  }
}

// A sweep at any moment of a save that goes on, as another program's start runs it, leaves that
// save alone: the target ends with the new bytes.
TEST_F(KilledSave, ASweepLeavesTheSavesOfRunningProcesses) {
  if (!CanTrace()) GTEST_SKIP() << "no ptrace here";
  for (bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "beside");
    const std::string target = NameFor(dir, inPlace);
    const Bytes old = Pattern(400000, 5), now = Pattern(450000, 6);
    WriteAll(target, old);
    bool sawRecord = false;
    const TracedSave save([&] { return Save(target, now); },
                          [&](int) {
                            sawRecord = sawRecord || !Records().empty();
                            RecoverUnfinishedSaves();
                            return true;
                          });
    EXPECT_TRUE(save.finished);
    EXPECT_TRUE(sawRecord);
    EXPECT_EQ(ReadAll(target), now);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{fs::path(target).filename()});
    EXPECT_TRUE(Records().empty());
    fs::remove(target);
  }
}

TEST_F(KilledSave, OldBytesGoBackOnlyIntoTheFileTheyCameFrom) {
  if (!CanTrace()) GTEST_SKIP() << "no ptrace here";
  const std::string target = NameFor(dir, true);
  const Bytes old = Pattern(300000, 7), now = Pattern(300000, 8), other = Pattern(1000, 9);
  WriteAll(target, old);
  // Killed once the target is half new: the journal of its old bytes is ready.
  const TracedSave cut([&] { return Save(target, now); },
                       [&](int) { return ReadAll(target) == old; });
  ASSERT_FALSE(cut.finished);
  ASSERT_NE(ReadAll(target), old);
  ASSERT_EQ(Records().size(), 1u);
  // Another file takes the target's name before the sweep: it stays as it is.
  const std::string replacement = tmp.File("other");
  WriteAll(replacement, other);
  fs::rename(replacement, target);
  // A file of the private folder that is no record of ours stays too.
  const std::string foreign = StateFolder() + "/save-Ab12Cd";
  WriteAll(foreign, Pattern(100, 10));
  RecoverUnfinishedSaves();
  EXPECT_EQ(ReadAll(target), other);
  EXPECT_EQ(Records(), std::vector<std::string>{foreign});
  // The file the old bytes came from is nowhere: they are written out whole for the user.
  EXPECT_EQ(ReadAll(StateFolder() + "/rescued/" + fs::path(target).filename().string()), old);
}

// A save in place of new over old killed once its bytes are in but the old size not yet cut:
// the target is half new, half old, and its journal waits for the next sweep.
void CutShort(const std::string& target, const Bytes& old, const Bytes& now) {
  WriteAll(target, old);
  const TracedSave cut([&] { return Save(target, now); },
                       [&](int) { return ReadAll(target) == old; });
  ASSERT_FALSE(cut.finished);
  const Bytes got = ReadAll(target);
  ASSERT_NE(got, old);
  ASSERT_NE(got, now);
}

// What a user may do to the half-written file before the next start: what each leaves must be
// what the user wrote, or the old bytes where the user wrote nothing.
TEST_F(KilledSave, TheNextStartKeepsWhatTheUserWroteSinceTheKill) {
  if (!CanTrace()) GTEST_SKIP() << "no ptrace here";
  const std::string target = NameFor(dir, true);
  const Bytes old = Pattern(500000, 11), now = Pattern(200000, 12), mine = Pattern(300000, 13);
  const auto partly = [&] {
    Bytes b = ReadAll(target);
    std::copy(mine.begin(), mine.begin() + 5000, b.begin() + 150000);
    return b;
  };
  const struct {
    const char* what;
    std::function<Bytes()> write;  // gives what the file must hold after the sweep
  } cases[] = {
      {"nothing", [&] { return old; }},
      {"a copy over it",
       [&] {
         WriteAll(target, mine);
         return mine;
       }},
      {"the old bytes copied over it",
       [&] {
         WriteAll(target, old);
         return old;
       }},
      {"removed, and a new file at its name",
       [&] {
         fs::remove(target);
         WriteAll(target, mine);
         return mine;
       }},
      {"a few bytes written in place",
       [&] {
         const Bytes b = partly();
         std::fstream f(target, std::ios::binary | std::ios::in | std::ios::out);
         f.seekp(150000);
         f.write(mine.data(), 5000);
         return b;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CutShort(target, old, now);
    if (HasFatalFailure()) return;
    const Bytes expected = c.write();
    RecoverUnfinishedSaves();
    EXPECT_EQ(ReadAll(target), expected);
    EXPECT_TRUE(Records().empty());
  }
}

// Where the half-written file went before the next start, and what the next start then sees.
TEST_F(KilledSave, AMovedOrLinkedFileIsPutRightWhereItIs) {
  if (!CanTrace()) GTEST_SKIP() << "no ptrace here";
  const std::string target = NameFor(dir, true);
  const Bytes old = Pattern(500000, 14), now = Pattern(200000, 15);
  TempFolder aside, otherTmp;
  const struct {
    const char* what;
    std::function<std::string()> move;  // gives where the file is then, or "" when gone
  } cases[] = {
      {"renamed in its folder",
       [&] {
         fs::rename(target, dir.File("renamed.ico"));
         return dir.File("renamed.ico");
       }},
      {"moved aside and a link put at its name",
       [&] {
         fs::rename(target, aside.File("aside.ico"));
         fs::create_symlink(aside.File("aside.ico"), target);
         return aside.File("aside.ico");
       }},
      {"a next start with another TMPDIR",
       [&] {
         ::setenv("TMPDIR", otherTmp.path().c_str(), 1);
         return target;
       }},
      {"removed", [&] { return fs::remove(target) ? std::string() : target; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CutShort(target, old, now);
    if (HasFatalFailure()) return;
    const std::string at = c.move();
    RecoverUnfinishedSaves();
    if (!at.empty()) {
      EXPECT_EQ(ReadAll(at), old);
    }
    EXPECT_TRUE(Records().empty());
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    for (const std::string& name : dir.Files()) fs::remove(dir.File(name));
    for (const std::string& name : aside.Files()) fs::remove(aside.File(name));
  }
}

// A put-back cut short (the sweep of an earlier start killed) leaves the file with old bytes up
// to where it came, new ones after; the next start finishes it, shrinking or growing.
TEST_F(KilledSave, APutBackCutShortIsFinishedByTheNextStart) {
  if (!CanTrace()) GTEST_SKIP() << "no ptrace here";
  const std::string target = NameFor(dir, true);
  const struct {
    const char* what;
    std::size_t oldSize, newSize, cutAt;
  } cases[] = {{"shrinking, cut within", 500000, 200000, 131072},
               {"growing, cut within", 200000, 500000, 65536},
               {"growing, cut before the old size is set", 200000, 500000, 200000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes old = Pattern(c.oldSize, 22), now = Pattern(c.newSize, 23);
    WriteAll(target, old);
    // Killed once the new bytes are in, before the journal is settled.
    const TracedSave cut([&] { return Save(target, now); },
                         [&](int) { return ReadAll(target) == old; });
    ASSERT_FALSE(cut.finished);
    ASSERT_EQ(Records().size(), 1u);
    Bytes left = ReadAll(target);
    std::copy(old.begin(), old.begin() + std::ptrdiff_t(c.cutAt), left.begin());
    WriteAll(target, left);
    RecoverUnfinishedSaves();
    EXPECT_TRUE(ReadAll(target) == old);
    EXPECT_TRUE(Records().empty());
  }
}

// Two processes save one file in place: the second waits while the first, stopped while it
// keeps the old bytes, holds the file; once the first is killed midway, the second puts the old
// bytes back and writes its own whole.
TEST_F(KilledSave, TwoSavesInPlaceOfOneFileNeverMix) {
  if (!CanTrace()) GTEST_SKIP() << "no ptrace here";
  const std::string target = NameFor(dir, true);
  const Bytes old = Pattern(500000, 16), first = Pattern(400000, 17), second = Pattern(450000, 18);
  WriteAll(target, old);
  pid_t other = -1;
  bool waited = false;
  const TracedSave cut(
      [&] { return Save(target, first); },
      [&](int) {
        // Once its journal holds some of the old bytes.
        const auto records = Records();
        if (other < 0 && records.size() == 1 && fs::file_size(records[0]) > 100000) {
          std::fflush(nullptr);
          other = ::fork();
          if (other == 0) ::_exit(Save(target, second) ? 0 : 1);
          ::usleep(300000);
          waited = ::waitpid(other, nullptr, WNOHANG) == 0;
        }
        return ReadAll(target) == old;
      });
  ASSERT_GT(other, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(cut.finished);
  EXPECT_TRUE(waited) << "the second save did not wait for the first";
  EXPECT_EQ(ReadAll(target), second);
  RecoverUnfinishedSaves();
  EXPECT_EQ(ReadAll(target), second);
  EXPECT_TRUE(Records().empty());
}

// A file put at the target's name after it was read is not overwritten by what was made from
// the file read.
TEST_F(KilledSave, ASaveThatRequiresItsTargetLandsOnlyOnIt) {
  for (bool inPlace : {false, true}) {
    for (bool replaced : {false, true}) {
      SCOPED_TRACE(std::string(inPlace ? "in place" : "beside") +
                   (replaced ? ", another file renamed onto it" : ""));
      const std::string target = NameFor(dir, inPlace);
      const Bytes old = Pattern(100000, 19), now = Pattern(120000, 20), other = Pattern(500, 21);
      WriteAll(target, old);
      struct stat st;
      ASSERT_EQ(::stat(target.c_str(), &st), 0);
      TSafeFile f;
      ASSERT_TRUE(f.Open(target));
      f.RequireTarget(st);
      ASSERT_TRUE(f.Write(now.data(), now.size()));
      if (replaced) {
        WriteAll(tmp.File("other"), other);
        fs::rename(tmp.File("other"), target);
      }
      EXPECT_EQ(f.Commit(), !replaced);
      EXPECT_EQ(ReadAll(target), replaced ? other : now);
      EXPECT_EQ(dir.Files(), std::vector<std::string>{fs::path(target).filename()});
      EXPECT_TRUE(Records().empty());
      fs::remove(target);
    }
  }
}

// Where the file was not found at the next start, its old bytes are never thrown away: they wait
// while its folder is missing (a mount not back yet), and are written out whole for the user
// where the folder is there without it.
TEST_F(KilledSave, OldBytesOfAFileNotWhereItWasAreKeptUntilItIsFound) {
  if (!CanTrace()) GTEST_SKIP() << "no ptrace here";
  const std::string project = dir.File("project"), name = std::string(250, 'n') + ".ico";
  const std::string target = project + "/" + name, rescued = StateFolder() + "/rescued/" + name;
  const Bytes old = Pattern(500000, 30), now = Pattern(200000, 31);
  TempFolder aside;
  const struct {
    const char* what;
    std::function<std::string()> move;  // gives where the old bytes must be after the sweep
  } cases[] = {
      {"its folder renamed",
       [&] {
         fs::rename(project, dir.File("renamed"));
         return dir.File("renamed/" + name);
       }},
      {"moved to another folder",
       [&] {
         fs::rename(target, aside.File(name));
         return rescued;
       }},
      {"removed", [&] { return fs::remove(target), rescued; }},
      {"moved away, its name among the rescued taken",
       [&] {
         fs::create_directories(StateFolder() + "/rescued");
         WriteAll(rescued, Bytes{1});
         fs::rename(target, aside.File(name));
         // The number goes in place of the name's end, which a file name has no room for.
         return StateFolder() + "/rescued/" + name.substr(0, 253) + ".2";
       }},
      {"moved away, an old copy left in its folder",
       [&] {
         fs::rename(target, aside.File(name));
         WriteAll(project + "/copy.ico", old);  // any copy may hold the old bytes: not the file
         return rescued;
       }},
      {"its folder away for one start, then back",
       [&] {
         fs::rename(project, aside.File("project"));
         RecoverUnfinishedSaves();
         EXPECT_EQ(Records().size(), 1u) << "the record went while the folder was away";
         EXPECT_FALSE(fs::exists(rescued));
         fs::rename(aside.File("project"), project);
         return target;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directory(project);
    CutShort(target, old, now);
    if (HasFatalFailure()) return;
    const std::string at = c.move();
    RecoverUnfinishedSaves();
    EXPECT_EQ(ReadAll(at), old);
    EXPECT_TRUE(Records().empty());
    for (const std::string& f : dir.Files()) fs::remove_all(dir.File(f));
    for (const std::string& f : aside.Files()) fs::remove_all(aside.File(f));
    fs::remove_all(StateFolder() + "/rescued");
  }
}

// A record as it lies on disk: the header, then the paths, then what its kind holds.
struct RawRecord {
  char magic[8] = {'O', 'R', 'V', 'S', 'A', 'V', 'E', '3'};
  std::uint32_t kind = 2, state = 1;  // a journal whose old bytes are all there
  std::uint64_t dev = 0, ino = 0, oldSize = 0, newSize = 0;
  std::uint32_t pathBytes = 0, otherBytes = 0, blockBytes = 4096, reserved = 0;
};
static_assert(sizeof(RawRecord) == 64, "");

// Records no save writes, as anyone who may write the state folder could leave them: each field
// is checked against the record before use, none crashes a start or writes the file it names,
// and each is removed.
TEST_F(KilledSave, RecordsNoSaveWritesAreNeverActedOn) {
  const std::string target = dir.File("icon.ico");
  const Bytes old = Pattern(10000, 40);
  WriteAll(target, old);
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  const auto journal = [&](std::uint64_t oldSize, std::uint64_t newSize, std::uint32_t block) {
    RawRecord r;
    r.dev = st.st_dev;
    r.ino = st.st_ino;
    r.oldSize = oldSize;
    r.newSize = newSize;
    r.blockBytes = block;
    r.pathBytes = std::uint32_t(target.size());
    return r;
  };
  const struct {
    const char* what;
    RawRecord header;
    std::size_t tail;  // bytes after the path
  } cases[] = {
      {"digests that wrap to none", journal(10000, std::uint64_t(1) << 61, 1), 64},
      {"blocks of no bytes", journal(10000, 10000, 0), 64},
      {"blocks larger than a file", journal(10000, 10000, 1u << 31), 64},
      {"more old bytes than the record holds", journal(std::uint64_t(1) << 40, 10000, 4096), 64},
      {"a size near the end of the range", journal(~std::uint64_t(0), ~std::uint64_t(0), 4096), 64},
      {"a path longer than the record",
       [&] {
         RawRecord r = journal(100, 100, 4096);
         r.pathBytes = 0xFFFFFFFFu;
         return r;
       }(),
       0},
      {"an unknown kind",
       [&] {
         RawRecord r = journal(100, 100, 4096);
         r.kind = 7;
         return r;
       }(),
       0},
      {"a new file beside with no target named",
       [&] {
         RawRecord r = journal(0, 0, 0);
         r.kind = 1;
         return r;
       }(),
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string record = StateFolder() + "/save-Crafts";
    {
      std::ofstream out(record, std::ios::binary);
      out.write(reinterpret_cast<const char*>(&c.header), sizeof c.header);
      out << target << std::string(c.tail, '\x5a');
    }
    ::chmod(record.c_str(), 0600);
    RecoverUnfinishedSaves();
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_FALSE(fs::exists(record));
    fs::remove(record);
  }
}

// The pair of renames that tells whether a module is in use, killed at each system call: the
// next start leaves the file under its own name.
TEST_F(KilledSave, ARenameTestKilledMidwayLeavesTheFileItsName) {
  if (!CanTrace()) GTEST_SKIP() << "no ptrace here";
  const std::string path = dir.File("tool.dll"), aside = dir.File("ZmTempRn.tmp");
  const Bytes module = Pattern(5000, 41);
  WriteAll(path, module);
  const auto test = [&] { return RenameAsideAndBack(path, aside) == TRenameTest::Renamed; };
  const TracedSave whole(test, [](int) { return true; });
  ASSERT_TRUE(whole.finished);
  for (int k = 1; k <= whole.stops; ++k) {
    SCOPED_TRACE("killed at stop " + std::to_string(k) + " of " + std::to_string(whole.stops));
    const TracedSave cut(test, [k](int stop) { return stop < k; });
    RecoverUnfinishedSaves();
    EXPECT_EQ(ReadAll(path), module);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"tool.dll"});
    EXPECT_TRUE(Records().empty());
    if (HasFailure()) return;
  }
  // A file at the other name is never replaced, and the test says the module may not be renamed.
  WriteAll(aside, Bytes{7});
  EXPECT_EQ(RenameAsideAndBack(path, aside), TRenameTest::Refused);
  EXPECT_EQ(ReadAll(aside), Bytes{7});
  EXPECT_EQ(ReadAll(path), module);
}

// The target that a replacement requires, changed while the new file is flushed, or replaced by
// a file renamed onto its name at the moment of the swap: the replacement fails and what the
// other program wrote stays.
TEST_F(KilledSave, AReplacementLandsOnlyOnTheFileItReadAtTheSwap) {
  const std::string target = dir.File("tool.dll");
  const Bytes old = Pattern(300000, 42), now = Pattern(320000, 43), other = Pattern(4096, 44);
  const auto replace = [&](const std::function<void()>& meanwhile) {
    WriteAll(target, old);
    struct stat read;
    EXPECT_EQ(::stat(target.c_str(), &read), 0);
    TSafeFile f;
    EXPECT_TRUE(f.Open(target));
    f.RequireTarget(read);
    EXPECT_TRUE(f.Write(now.data(), now.size()));
    meanwhile();
    return f.Commit();
  };
  // A write in place, its modification time not put back.
  EXPECT_FALSE(replace([&] {
    ::usleep(20000);
    std::fstream io(target, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(8192);
    io.write(other.data(), std::streamsize(other.size()));
  }));
  Bytes written = old;
  std::copy(other.begin(), other.end(), written.begin() + 8192);
  EXPECT_EQ(ReadAll(target), written);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"tool.dll"});
  EXPECT_TRUE(replace([] {}));
  EXPECT_EQ(ReadAll(target), now);

#if defined(__x86_64__)
  if (!CanTrace()) GTEST_SKIP() << "no ptrace here";
  // Another file renamed onto the name after the last check, as the swap begins.
  WriteAll(target, old);
  struct stat read;
  ASSERT_EQ(::stat(target.c_str(), &read), 0);
  bool raced = false;
  const TracedSave save(
      [&] {
        TSafeFile f;
        if (!f.Open(target)) return false;
        f.RequireTarget(read);
        return f.Write(now.data(), now.size()) && f.Commit();
      },
      [&](int stop) {
        if (!raced && tracedCall == SYS_renameat2 && stop % 2 == 1) {
          WriteAll(tmp.File("other"), other);
          fs::rename(tmp.File("other"), target);
          raced = true;
        }
        return true;
      });
  ASSERT_TRUE(raced);
  EXPECT_FALSE(save.finished);
  EXPECT_EQ(ReadAll(target), other);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"tool.dll"});
  EXPECT_TRUE(Records().empty());
#endif
}

// A save in place, or a read, that meets another process's save of the file waits a few seconds
// at most, then fails with the file as it was; once the other is done, it goes through.
TEST_F(KilledSave, AWaitForAnotherSavesLockEnds) {
  const std::string target = NameFor(dir, true);
  const Bytes old = Pattern(100000, 45), now = Pattern(90000, 46);
  WriteAll(target, old);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t holder = ::fork();
  if (holder == 0) {
    // As a save in place of another program holds the file.
    const int fd = ::open(target.c_str(), O_RDWR);
    ::flock(fd, LOCK_EX);
    ::close(ready[0]);
    ::close(ready[1]);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 0);
  ::close(ready[0]);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Save(target, now));
  const int fd = ::open(target.c_str(), O_RDONLY);
  TReadLock lock;
  EXPECT_FALSE(lock.Take(fd));
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(waited, 15.0);
  EXPECT_EQ(ReadAll(target), old);
  EXPECT_TRUE(Records().empty());
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_TRUE(lock.Take(fd));
  lock.Release();
  ::close(fd);
  EXPECT_TRUE(Save(target, now));
  EXPECT_EQ(ReadAll(target), now);
}

// A read of a file whose save in place was cut short, before any start settled it, gets the
// old bytes: the read settles the save first.
TEST_F(KilledSave, AReadOfAFileCutShortFindsItPutRight) {
  if (!CanTrace()) GTEST_SKIP() << "no ptrace here";
  const std::string target = NameFor(dir, true);
  const Bytes old = Pattern(300000, 47), now = Pattern(250000, 48);
  CutShort(target, old, now);
  if (HasFatalFailure()) return;
  const int fd = ::open(target.c_str(), O_RDONLY);
  TReadLock lock;
  ASSERT_TRUE(lock.Take(fd));
  EXPECT_EQ(ReadAll(target), old);
  lock.Release();
  ::close(fd);
  EXPECT_TRUE(Records().empty());
}

// Runs body in a child in a user and mount namespace of its own, as the same user, so that it
// may mount; gives body's exit code, or 77 where no such namespace can be had.
int InMountNamespace(const std::function<int()>& body) {
  std::fflush(nullptr);
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << uid << " " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << gid << " " << gid << " 1";
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A save in place keeps its record only where every later start looks: the state folder, else
// the private folder of the fixed name in $TMPDIR or /tmp. Where none can be had, it fails with
// the file untouched; with the state folder full, the record goes to the private folder.
TEST_F(KilledSave, ASaveInPlaceRecordsOnlyWhereTheNextStartLooks) {
  if (!CanTrace()) GTEST_SKIP() << "no ptrace here";
  const std::string target = NameFor(dir, true);
  const Bytes old = Pattern(500000, 49), now = Pattern(200000, 50);
  const std::string fixed = "/orvandi-" + std::to_string(::geteuid());
  fs::create_directory_symlink(dir.path(), tmp.path() + fixed);  // not ours to use
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  ::setenv("HOME", "/dev/null", 1);  // no folder can be made there, even by root
  ::setenv("XDG_STATE_HOME", "", 1);
  // No state folder, and $TMPDIR's name taken: a save cut short there is put right by the next
  // start in the same place, and leaves no folder of a random name.
  CutShort(target, old, now);
  if (HasFatalFailure()) return;
  RecoverUnfinishedSaves();
  EXPECT_EQ(ReadAll(target), old);
  EXPECT_EQ(tmp.Files(), std::vector<std::string>{fixed.substr(1)});
  // And /tmp's refused too: nothing is written.
  const int none = InMountNamespace([&] {
    const std::string system = "/tmp" + fixed;
    ::mkdir(system.c_str(), 0700);
    if (::mount("tmpfs", system.c_str(), "tmpfs", MS_RDONLY, "mode=0700") != 0) return 77;
    return Save(target, now) ? 1 : 0;
  });
  ::setenv("HOME", savedHome.c_str(), 1);
  ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
  if (none == 77) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(none, 0) << "a save in place went on without a record a next start finds";
  EXPECT_EQ(ReadAll(target), old);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{fs::path(target).filename()});
  EXPECT_EQ(tmp.Files(), std::vector<std::string>{fixed.substr(1)});
  fs::remove(tmp.path() + fixed);

  // The state folder on a file system of 1 MiB, full.
  const std::string full = state.File("orvandi");
  fs::create_directories(full);
  const int filled = InMountNamespace([&] {
    if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=1m,mode=0700") != 0) return 77;
    std::ofstream(full + "/filler", std::ios::binary) << std::string(4 << 20, 'f');
    return Save(target, now) ? 0 : 1;
  });
  if (filled == 77) GTEST_SKIP() << "no tmpfs here";
  EXPECT_EQ(filled, 0) << "the save failed with room in the private folder";
  EXPECT_EQ(ReadAll(target), now);
}

}  // namespace
