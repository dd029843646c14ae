#include "platform/sys/SafeFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "platform/sys/TempFolder.h"

using saves::BaseOf;
using saves::FolderOf;
using saves::Kind;
using saves::RandomSuffix;
using saves::State;
using saves::WriteAllAt;

namespace {

constexpr std::size_t kBufferBytes = 1 << 16;

// Saves one after another reuse the buffer instead of taking fresh memory each time.
std::vector<unsigned char>& SpareBuffer() {
  thread_local std::vector<unsigned char> spare;
  return spare;
}

mode_t CurrentUmask() {
  const mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

// The file a path names, through any symbolic link, so that a link keeps pointing at it.
std::string ResolvedTarget(const std::string& path) {
  char buf[PATH_MAX];
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(path.c_str(), buf))
    return buf;
  return path;
}

// Records outlive the working folder of their process: they hold absolute paths.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) + "/" + path : std::string();
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Why a new file beside the target could not be made: reasons of the folder, not of the disk.
bool FolderRefusesNames(int error) {
  return error == EACCES || error == EPERM || error == ENAMETOOLONG;
}

}  // namespace

void RecoverUnfinishedSaves() { saves::SweepRecords(nullptr); }

void TakeFileSizeLimitAsFailedWrite() { ::signal(SIGXFSZ, SIG_IGN); }

TSafeFile::~TSafeFile() { Discard(); }

bool TSafeFile::Open(const std::string& target, mode_t NewFileMode) {
  Discard();
  failed_ = false;
  required_ = false;
  if (target.empty() || target.back() == '/') return false;
  target_ = ResolvedTarget(target);
  struct stat st;
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  // A file we may not write stays as it is, as it would if we wrote it in place.
  if (exists && ::access(target_.c_str(), W_OK) != 0) return false;
  std::string folder = Absolute(FolderOf(target_));
  if (folder.empty()) folder = FolderOf(target_);
  // The new file is named in the record before it is made, so that no moment leaves it unnamed.
  // Without any record the save still goes on: a kill then leaves only a hidden new file.
  const bool recorded = saves::TakeRecord(record_) || saves::TakeRecord(record_, true);
  int fd = -1;
  int error = 0;
  std::string name;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    name = folder + "/." + BaseOf(target_) + "." + RandomSuffix();
    if (recorded && record_.fd >= 0 &&
        !saves::WriteRecord(record_, Kind::Beside, State::Preparing, nullptr, name, target_))
      DropRecord();
    fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    error = errno;
    if (fd < 0 && error != EEXIST) break;
  }
  if (fd < 0) {
    DropRecord();
    if (!exists || !S_ISREG(st.st_mode) || !FolderRefusesNames(error)) return false;
    // Nothing touches the target before Commit: the new bytes gather in memory.
    inPlace_ = true;
    buffer_.clear();
    return true;
  }
  fd_ = fd;
  temp_ = name;
  struct stat made;
  if (record_.fd >= 0 &&
      (::fstat(fd_, &made) != 0 ||
       !saves::WriteRecord(record_, Kind::Beside, State::Ready, &made, name, target_)))
    DropRecord();
  // The new file takes the old one's owner (where we may give it) and permissions, or those a
  // newly created file would get.
  if (exists) static_cast<void>(::fchown(fd_, st.st_uid, st.st_gid) == 0);
  const mode_t mode = exists ? (st.st_mode & 07777) : (NewFileMode & 07777 & ~CurrentUmask());
  if (::fchmod(fd_, mode) != 0) {
    Discard();
    return false;
  }
  buffer_.clear();
  if (buffer_.capacity() < kBufferBytes) buffer_.swap(SpareBuffer());
  try {
    buffer_.reserve(kBufferBytes);
  } catch (const std::bad_alloc&) {
    Discard();
    return false;
  }
  return true;
}

bool TSafeFile::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      break;
    }
    done += std::size_t(n);
  }
  buffer_.clear();
  return !failed_;
}

bool TSafeFile::Write(const void* data, std::size_t count) {
  if ((fd_ < 0 && !inPlace_) || failed_) return false;
  const auto* p = static_cast<const unsigned char*>(data);
  if (inPlace_) {
    try {
      buffer_.insert(buffer_.end(), p, p + count);
    } catch (const std::bad_alloc&) {
      failed_ = true;
    }
    return !failed_;
  }
  while (count > 0) {
    const std::size_t room = kBufferBytes - buffer_.size();
    const std::size_t n = count < room ? count : room;
    buffer_.insert(buffer_.end(), p, p + n);
    p += n;
    count -= n;
    if (buffer_.size() == kBufferBytes && !Flush()) return false;
  }
  return true;
}

bool TSafeFile::WriteFrom(int fd, std::uint64_t offset, std::uint64_t count) {
  if ((fd_ < 0 && !inPlace_) || failed_) return false;
  if (!inPlace_) {
    if (!Flush()) return false;
    off64_t from = off64_t(offset);
    while (count > 0) {
      const ssize_t n = ::copy_file_range(fd, &from, fd_, nullptr, std::size_t(count), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // not supported between these files, or the source ended: read it
      count -= std::uint64_t(n);
    }
    offset = std::uint64_t(from);
  }
  std::vector<unsigned char> chunk;
  while (count > 0 && !failed_) {
    try {
      chunk.resize(std::size_t(count < kBufferBytes ? count : kBufferBytes));
    } catch (const std::bad_alloc&) {
      failed_ = true;
      break;
    }
    const ssize_t n = ::pread(fd, chunk.data(), chunk.size(), off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      break;
    }
    if (!Write(chunk.data(), std::size_t(n))) break;
    offset += std::uint64_t(n);
    count -= std::uint64_t(n);
  }
  return !failed_;
}

bool TSafeFile::WriteAt(std::uint64_t offset, const void* data, std::size_t count) {
  if ((fd_ < 0 && !inPlace_) || failed_) return false;
  const auto* p = static_cast<const unsigned char*>(data);
  if (inPlace_) {
    if (offset > buffer_.size() || count > buffer_.size() - offset) return false;
    if (count) std::memcpy(buffer_.data() + offset, p, count);
    return true;
  }
  if (!Flush()) return false;
  const off_t end = ::lseek(fd_, 0, SEEK_CUR);
  if (end < 0 || offset > std::uint64_t(end) || count > std::uint64_t(end) - offset) return false;
  if (!WriteAllAt(fd_, p, count, off_t(offset))) failed_ = true;
  return !failed_;
}

void TSafeFile::RequireTarget(const struct stat& read) {
  required_ = true;
  requiredSt_ = read;
}

bool TSafeFile::IsRequired(const struct stat& st) const {
  return !required_ ||
         (st.st_dev == requiredSt_.st_dev && st.st_ino == requiredSt_.st_ino &&
          st.st_size == requiredSt_.st_size && SameTime(st.st_mtim, requiredSt_.st_mtim));
}

bool TSafeFile::Commit() {
  if (inPlace_) return CommitInPlace();
  if (fd_ < 0) return false;
  bool ok = !failed_ && Flush() && ::fsync(fd_) == 0;
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  if (ok && (required_ ? Replace() : ::rename(temp_.c_str(), target_.c_str()) == 0)) {
    temp_.clear();
    ReturnRecord();
    return true;
  }
  Discard();
  return false;
}

// The target must still be the file read, checked once the new file is on disk. The two are
// swapped, so that a file someone renamed onto the target's name after the check is not lost:
// what was displaced is checked again and, where it is not the file read, put back.
bool TSafeFile::Replace() {
  struct stat st;
  if (::stat(target_.c_str(), &st) != 0 || !IsRequired(st)) return false;
  if (record_.fd >= 0 && !saves::SetRecordState(record_, State::Exchanging)) DropRecord();
  if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
    // A file system without the swap: the check above is the last one.
    if (errno != EINVAL && errno != ENOSYS) return false;
    return ::rename(temp_.c_str(), target_.c_str()) == 0;
  }
  if (::lstat(temp_.c_str(), &st) == 0 && IsRequired(st)) {
    ::unlink(temp_.c_str());
    return true;
  }
  // Another file took the name: it gets it back, and the new file goes with Discard.
  if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
    // Left to the record: the next sweep swaps the two back.
    temp_.clear();
    saves::LeaveRecord(record_);
  }
  return false;
}

// The old bytes go to a journal first, so that a failed write, or the next sweep after the
// process was ended midway, can put them back; the journal goes once the new bytes are on disk
// or the old ones are back. It also holds a digest of each block of the new bytes, so that a
// sweep puts old bytes back only into what this write left, never over a later one's.
bool TSafeFile::CommitInPlace() {
  const bool ok = !failed_ && [this] {
    const std::string path = Absolute(target_);
    const int target = path.empty() ? -1 : ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (target < 0) return false;
    saves::TOwnFile own{target, {}, saves::NowMs() + saves::kLockWaitMs};
    // From the journal's first byte until it is settled, no other save in place, put-back or
    // read of ours meets this file; an earlier save of it that was cut short is settled first.
    // Another's save holds the lock a few seconds at most before this one gives up.
    bool done = ::fstat(target, &own.st) == 0 && IsRequired(own.st) &&
                saves::LockUntil(target, LOCK_EX, own.deadline) && saves::SweepRecords(&own) &&
                ::fstat(target, &own.st) == 0 && IsRequired(own.st);
    // The journal is kept only where every later start looks: the state folder, or the
    // private temporary folder of the fixed name where the state folder takes none (or no
    // more bytes).
    bool kept = false;
    for (bool fallback : {false, true}) {
      if (!done || kept) break;
      if (!saves::TakeRecord(record_, fallback)) continue;
      kept = saves::WriteJournal(record_, target, own.st, path, buffer_.data(), buffer_.size());
      if (!kept) DropRecord();
    }
    done = kept && WriteAllAt(target, buffer_.data(), buffer_.size(), 0) &&
           ::ftruncate(target, off_t(buffer_.size())) == 0 && ::fsync(target) == 0;
    if (done || (kept && saves::PutBackJournal(record_, target)))
      ReturnRecord();
    else if (kept)
      saves::LeaveRecord(record_);  // the only copy of the old bytes, for the next sweep
    // The target's lock goes with its descriptor, after the record.
    done = ::close(target) == 0 && done;
    return done;
  }();
  Discard();
  return ok;
}

void TSafeFile::ReturnRecord() { saves::ReturnRecord(record_); }

// A record that could not be written says nothing true any more: it goes.
void TSafeFile::DropRecord() {
  if (record_.fd < 0) return;
  ::unlink(record_.name.c_str());
  ::close(record_.fd);
  record_ = saves::TRecord{};
}

void TSafeFile::Discard() {
  inPlace_ = false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  ReturnRecord();
  buffer_.clear();
  // A buffer of a save beside serves this thread's next one; the whole file of a save in place
  // is not kept.
  std::vector<unsigned char>& spare = SpareBuffer();
  if (buffer_.capacity() <= kBufferBytes && buffer_.capacity() > spare.capacity())
    buffer_.swap(spare);
}

TRenameTest RenameAsideAndBack(const std::string& path, const std::string& aside) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return TRenameTest::Refused;
  saves::TRecord r;
  const std::string full = Absolute(path), fullAside = Absolute(aside);
  // Without a record the test is not made: a kill between the renames would lose the name.
  if (full.empty() || fullAside.empty() || !(saves::TakeRecord(r) || saves::TakeRecord(r, true)))
    return TRenameTest::Refused;
  if (!saves::WriteRecord(r, Kind::Aside, State::Ready, &st, full, fullAside)) {
    ::unlink(r.name.c_str());
    ::close(r.fd);
    return TRenameTest::Refused;
  }
  TRenameTest result = TRenameTest::Refused;
  if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
    result = ::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0
                 ? TRenameTest::Renamed
                 : TRenameTest::NotBack;
  if (result == TRenameTest::NotBack)
    saves::LeaveRecord(r);  // a later start gives the name back once it is free
  else
    saves::ReturnRecord(r);
  return result;
}

namespace {

// The shared locks this process holds, by descriptor: threads reading one file share its lock,
// which goes when the last of them is done.
struct ReadHolds {
  std::mutex lock;
  std::map<int, int> count;
};
ReadHolds& Holds() {
  static ReadHolds holds;
  return holds;
}

}  // namespace

bool TReadLock::Take(int fd, bool settle) {
  Release();
  ReadHolds& holds = Holds();
  const std::lock_guard<std::mutex> hold(holds.lock);
  auto it = holds.count.find(fd);
  if (it != holds.count.end()) {
    ++it->second;
    fd_ = fd;
    return true;
  }
  saves::TOwnFile own{fd, {}, saves::NowMs() + saves::kLockWaitMs};
  bool refused = false;
  if (!saves::LockUntil(fd, LOCK_SH, own.deadline, &refused)) return false;
  if (refused) return true;
  // With the lock, no save of ours writes the file; one cut short may have left it half
  // written, and is settled before the read.
  if (settle && ::fstat(fd, &own.st) == 0 && saves::RecordsAbout(own)) {
    const bool settled = saves::LockUntil(fd, LOCK_EX, own.deadline) && saves::SweepRecords(&own) &&
                         saves::LockUntil(fd, LOCK_SH, own.deadline);
    if (!settled) {
      ::flock(fd, LOCK_UN);
      return false;
    }
  }
  holds.count[fd] = 1;
  fd_ = fd;
  return true;
}

void TReadLock::Release() {
  if (fd_ < 0) return;
  ReadHolds& holds = Holds();
  const std::lock_guard<std::mutex> hold(holds.lock);
  auto it = holds.count.find(fd_);
  if (it != holds.count.end() && --it->second == 0) {
    ::flock(fd_, LOCK_UN);
    holds.count.erase(it);
  }
  fd_ = -1;
}
