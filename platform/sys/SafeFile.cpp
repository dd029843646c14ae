#include "platform/sys/SafeFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/sys/TempFolder.h"

namespace {

constexpr std::size_t kBufferBytes = 1 << 16;

// A save in flight is recorded by a file "save-XXXXXX" in the user's state folder (or, where
// none can be had, the private temporary folder), which its process holds locked: a header, the
// path it is about, then, for a save in place, a digest of each block of the new bytes and the
// target's old bytes. Once the process has ended, however it ended, the lock is gone and the
// next sweep settles what the record says.
constexpr char kRecordPrefix[] = "save-";
constexpr char kMagic[8] = {'O', 'R', 'V', 'S', 'A', 'V', 'E', '2'};

enum class Kind : std::uint32_t { Beside = 1, Journal = 2 };
// Beside: Preparing while the new file's name is chosen and the file made (it is then empty),
// Ready once its identity is known. Journal: Preparing while the old bytes are copied, Ready
// once they are all there (the target may then be half written), Done once the target is whole.
enum class State : std::uint32_t { Preparing = 0, Ready = 1, Done = 2 };

struct RecordHeader {
  char magic[8];
  Kind kind;
  State state;
  std::uint64_t dev, ino;
  std::uint64_t oldSize, newSize;
  std::uint32_t pathBytes, blockBytes;
};

constexpr std::size_t kMaxPathBytes = 4 * PATH_MAX;
// A write cut short by a kill ends on a page boundary: blocks of a page each are new or old.
constexpr std::uint32_t kBlockBytes = 4096;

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

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Six characters as mkstemp draws them.
std::string RandomSuffix() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
    unsigned v = unsigned(::getpid()) * 2654435761u ^ unsigned(std::rand());
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(v >>= 3);
  }
  std::string s;
  for (unsigned char b : bytes) s += kChars[b % (sizeof kChars - 1)];
  return s;
}

bool WriteAllAt(int fd, const unsigned char* p, std::size_t n, off_t at) {
  while (n > 0) {
    const ssize_t k = ::pwrite(fd, p, n, at);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= std::size_t(k);
    at += k;
  }
  return true;
}

bool ReadAllAt(int fd, unsigned char* p, std::size_t n, off_t at) {
  while (n > 0) {
    const ssize_t k = ::pread(fd, p, n, at);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= std::size_t(k);
    at += k;
  }
  return true;
}

// Copies count bytes of from, from fromAt on, into to at toAt; false when from ends before.
bool CopyRange(int from, off_t fromAt, int to, off_t toAt, std::uint64_t count) {
  unsigned char buf[kBufferBytes];
  while (count > 0) {
    const ssize_t n =
        ::pread(from, buf, count < sizeof buf ? std::size_t(count) : sizeof buf, fromAt);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (!WriteAllAt(to, buf, std::size_t(n), toAt)) return false;
    fromAt += n;
    toAt += n;
    count -= std::uint64_t(n);
  }
  return true;
}

// Tells a block of new bytes from any other content a user may have written since; not meant
// to withstand a chosen collision.
std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 29;
  return x;
}

std::uint64_t Digest(const unsigned char* p, std::size_t n) {
  constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
  std::uint64_t lane[4] = {n * k, ~(n * k), 0x243F6A8885A308D3ull, 0x13198A2E03707344ull};
  std::size_t at = 0;
  for (; at + 32 <= n; at += 32) {
    for (int i = 0; i < 4; ++i) {
      std::uint64_t w;
      std::memcpy(&w, p + at + 8 * i, 8);
      lane[i] = (lane[i] ^ w) * k;
      lane[i] ^= lane[i] >> 29;
    }
  }
  for (; at < n; ++at) lane[at & 3] = (lane[at & 3] ^ p[at]) * k;
  return Mix(Mix(Mix(Mix(lane[0]) ^ lane[1]) ^ lane[2]) ^ lane[3]);
}

// The blocks a journal's digests and checks go by, from 0 to end: of kBlockBytes each, cut also
// at the old and the new size, so that each block of a file a cut-short write or put-back left
// is wholly old or wholly new.
template <typename F>
void ForEachBlock(std::uint64_t oldSize, std::uint64_t newSize, std::uint64_t blockBytes,
                  std::uint64_t end, F f) {
  for (std::uint64_t s = 0; s < end;) {
    std::uint64_t e = std::min(s / blockBytes * blockBytes + blockBytes, end);
    if (s < oldSize && oldSize < e) e = oldSize;
    if (s < newSize && newSize < e) e = newSize;
    if (!f(s, e)) return;
    s = e;
  }
}

// As many as ForEachBlock gives up to the new size.
std::uint64_t DigestCount(const RecordHeader& h) {
  const std::uint64_t b = h.blockBytes;
  return (h.newSize + b - 1) / b + (h.oldSize < h.newSize && h.oldSize % b != 0 ? 1 : 0);
}

bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Why a new file beside the target could not be made: reasons of the folder, not of the disk.
bool FolderRefusesNames(int error) {
  return error == EACCES || error == EPERM || error == ENAMETOOLONG;
}

// A new record in folder, held locked; -1 when none can be made. It is made without a name and
// named once locked, so that no sweep meets it unlocked. Where no lock can be had, nothing is left.
int CreateRecordIn(const std::string& folder, std::string& name) {
  if (folder.empty()) return -1;
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    if (::flock(fd, LOCK_EX) != 0) {
      ::close(fd);
      return -1;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd);
      const std::string path = folder + "/" + kRecordPrefix + RandomSuffix();
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        name = path;
        return fd;
      }
      if (errno != EEXIST) break;
    }
    ::close(fd);
  }
  // Where the file system cannot: a sweep may take the empty record between its making and its
  // lock, and another is made then.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string pattern = folder + "/" + kRecordPrefix + "XXXXXX";
    const int made = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (made < 0) return -1;
    if (::flock(made, LOCK_EX) != 0) {
      if (StillThere(AT_FDCWD, pattern, made)) ::unlink(pattern.c_str());
      ::close(made);
      return -1;
    }
    if (StillThere(AT_FDCWD, pattern, made)) {
      name = pattern;
      return made;
    }
    ::close(made);
  }
  return -1;
}

// In the state folder, or the private temporary folder where none can be had or it takes no
// new file (its file system made read-only since it was found). The sweep reads both.
int CreateRecord(std::string& name) {
  const int fd = CreateRecordIn(StateFolder(), name);
  return fd >= 0 ? fd : CreateRecordIn(PrivateTempFolder(), name);
}

off_t DigestsAt(const RecordHeader& h) { return off_t(sizeof h + h.pathBytes); }
off_t DataAt(const RecordHeader& h) { return DigestsAt(h) + off_t(8 * DigestCount(h)); }

RecordHeader Header(Kind kind, State state, const struct stat* of, std::uint64_t oldSize,
                    std::uint64_t newSize, const std::string& path) {
  RecordHeader h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.kind = kind;
  h.state = state;
  h.dev = of ? std::uint64_t(of->st_dev) : 0;
  h.ino = of ? std::uint64_t(of->st_ino) : 0;
  h.oldSize = oldSize;
  h.newSize = newSize;
  h.pathBytes = std::uint32_t(path.size());
  h.blockBytes = kBlockBytes;
  return h;
}

bool WriteHeader(int fd, const RecordHeader& h, const std::string& path) {
  std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
  bytes += path;
  // One write: a record is either empty or has its whole header.
  return WriteAllAt(fd, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0);
}

bool SetState(int fd, State state) {
  return WriteAllAt(fd, reinterpret_cast<const unsigned char*>(&state), sizeof state,
                    off_t(offsetof(RecordHeader, state)));
}

bool SameFile(const struct stat& st, std::uint64_t dev, std::uint64_t ino) {
  return std::uint64_t(st.st_dev) == dev && std::uint64_t(st.st_ino) == ino;
}

bool SameFile(const struct stat& st, const RecordHeader& h) { return SameFile(st, h.dev, h.ino); }

// Takes the lock on the target itself that a save in place and a put-back of that file hold
// while they write it. False only when another holds it and wait is false; where the file
// system refuses locks the write goes on without one, as it would without this lock.
bool LockTarget(int fd, bool wait) {
  for (;;) {
    if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return true;
    if (errno == EINTR) continue;
    return errno != EWOULDBLOCK;
  }
}

// Puts the old bytes of a journal back into its target; false when they could not all be
// written (the journal stays for a later sweep).
bool PutBack(int journal, const RecordHeader& h, int target) {
  return CopyRange(journal, DataAt(h), target, 0, h.oldSize) &&
         ::ftruncate(target, off_t(h.oldSize)) == 0 && ::fsync(target) == 0;
}

enum class Content { Old, New, Mixed, Other, Unread };

// What the target holds against what the cut-short write (or put-back) of a journal could
// leave: each block its old or its new bytes, and a size between the old and the new one.
Content Compare(int journal, const RecordHeader& h, int target) {
  struct stat st;
  if (::fstat(target, &st) != 0) return Content::Unread;
  const std::uint64_t size = std::uint64_t(st.st_size);
  if (size < std::min(h.oldSize, h.newSize) || size > std::max(h.oldSize, h.newSize))
    return Content::Other;
  std::vector<unsigned char> digests;
  std::vector<unsigned char> now(h.blockBytes), old(h.blockBytes);
  try {
    digests.resize(std::size_t(8 * DigestCount(h)));
  } catch (const std::bad_alloc&) {
    return Content::Unread;
  }
  if (!ReadAllAt(journal, digests.data(), digests.size(), DigestsAt(h))) return Content::Unread;
  bool allOld = size == h.oldSize, allNew = size == h.newSize, read = true, fits = true;
  std::size_t index = 0;
  ForEachBlock(h.oldSize, h.newSize, h.blockBytes, std::max(h.oldSize, h.newSize),
               [&](std::uint64_t s, std::uint64_t e) {
                 if (s >= size) return false;
                 const std::uint64_t present = std::min(e, size);
                 const std::size_t n = std::size_t(present - s);
                 if (!ReadAllAt(target, now.data(), n, off_t(s))) return read = false;
                 bool isNew = false;
                 if (e <= h.newSize) {
                   std::uint64_t want;
                   std::memcpy(&want, digests.data() + 8 * index++, 8);
                   isNew = present == e && Digest(now.data(), n) == want;
                 }
                 bool isOld = false;
                 if (present <= h.oldSize) {
                   if (!ReadAllAt(journal, old.data(), n, DataAt(h) + off_t(s)))
                     return read = false;
                   isOld = std::memcmp(now.data(), old.data(), n) == 0;
                 }
                 allOld = allOld && isOld;
                 allNew = allNew && isNew;
                 return fits = isOld || isNew;
               });
  if (!read) return Content::Unread;
  if (!fits) return Content::Other;
  return allOld ? Content::Old : allNew ? Content::New : Content::Mixed;
}

// The file a journal is about, open for writing: at its path (through a link), or under another
// name in its folder, found by its device and inode. -1 when it cannot be had; gone tells that
// its folder no longer holds it.
int OpenJournalTarget(const std::string& path, const RecordHeader& h, bool& gone) {
  gone = false;
  struct stat st;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && SameFile(st, h)) return fd;
  if (fd >= 0) ::close(fd);
  const int at = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (at < 0) {
    gone = errno == ENOENT || errno == ENOTDIR;
    return -1;
  }
  fd = -1;
  bool refused = false;
  for (const std::string& name : FolderNames(at)) {
    if (::fstatat(at, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode) || !SameFile(st, h))
      continue;
    fd = ::openat(at, name.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    refused = refused || fd < 0;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && SameFile(st, h)) break;
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  // A name that holds it but could not be opened keeps the record for a later sweep.
  gone = fd < 0 && !refused;
  ::close(at);
  return fd;
}

// The target of a save in place that sweeps before it writes: open, and locked by it.
struct OwnTarget {
  int fd;
  struct stat st;
};

bool ReadHeader(int fd, RecordHeader& h, std::string& path) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || ::pread(fd, &h, sizeof h, 0) != ssize_t(sizeof h) ||
      std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.pathBytes > kMaxPathBytes)
    return false;
  // A journal is whole once Ready; before, it is being written and its target untouched.
  if (h.kind == Kind::Journal &&
      (h.blockBytes == 0 || h.blockBytes > (1u << 20) ||
       (h.state == State::Ready &&
        std::uint64_t(st.st_size) < std::uint64_t(DataAt(h)) + h.oldSize)))
    return false;
  path.assign(h.pathBytes, '\0');
  return ::pread(fd, path.data(), path.size(), sizeof h) == ssize_t(path.size());
}

// Settles the record of a save whose process has ended; true when the record may go.
bool Settle(int fd, const OwnTarget* own) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  if (st.st_size == 0) return true;  // nothing was done yet
  RecordHeader h;
  std::string path;
  if (!ReadHeader(fd, h, path)) return false;  // not a record of ours: it stays as it is
  struct stat file;
  if (h.kind == Kind::Beside) {
    if (::lstat(path.c_str(), &file) != 0)
      return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG;
    // Before its identity was recorded, the new file was still empty and ours.
    const bool ours = h.state == State::Ready ? SameFile(file, h)
                                              : S_ISREG(file.st_mode) &&
                                                    file.st_uid == ::geteuid() && file.st_size == 0;
    return !ours || ::unlink(path.c_str()) == 0 || errno == ENOENT;
  }
  if (h.kind != Kind::Journal) return false;
  if (h.state != State::Ready) return true;  // the target untouched, or whole
  int target = -1;
  bool opened = false;
  if (own && SameFile(own->st, h)) {
    target = own->fd;  // already locked by this process's save
  } else {
    bool gone = false;
    target = OpenJournalTarget(path, h, gone);
    if (target < 0) return gone;
    opened = true;
    // A save in place of that file runs: the record is left to it.
    if (!LockTarget(target, false)) {
      ::close(target);
      return false;
    }
  }
  bool settled = false;
  switch (Compare(fd, h, target)) {
    case Content::Old:
    case Content::New:
    case Content::Other:  // written since by someone else: it stays as they left it
      settled = true;
      break;
    case Content::Mixed:
      settled = PutBack(fd, h, target);
      break;
    case Content::Unread:
      break;
  }
  if (opened) settled = ::close(target) == 0 && settled;
  return settled;
}

// Settles the records in folder of saves whose processes have ended. Those about own's file are
// waited for: only a sweep holds such a record, and briefly, while own's lock is held.
void SweepFolder(const std::string& folder, const OwnTarget* own) {
  if (folder.empty()) return;
  const int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (at < 0) return;
  for (const std::string& name : FolderNames(at)) {
    if (name.compare(0, sizeof kRecordPrefix - 1, kRecordPrefix) != 0) continue;
    const int fd = ::openat(at, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st;
    bool mine = false;
    if (own) {
      RecordHeader h;
      std::string path;
      mine = ReadHeader(fd, h, path) && h.kind == Kind::Journal && SameFile(own->st, h);
    }
    // A running save holds its record's lock.
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX | (mine ? 0 : LOCK_NB));
    } while (locked != 0 && errno == EINTR);
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && locked == 0 &&
        StillThere(at, name, fd) && Settle(fd, own))
      ::unlinkat(at, name.c_str(), 0);
    ::close(fd);
  }
  ::close(at);
}

void Sweep(const OwnTarget* own) {
  const std::string state = StateFolder(false);
  SweepFolder(state, own);
  const std::string temp = PrivateTempFolder();
  if (temp != state) SweepFolder(temp, own);
}

}  // namespace

void RecoverUnfinishedSaves() { Sweep(nullptr); }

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
  // The new file is named in the record before it is made, so that no moment leaves it unnamed.
  recordFd_ = CreateRecord(record_);
  std::string folder = Absolute(FolderOf(target_));
  if (folder.empty()) folder = FolderOf(target_);
  int fd = -1;
  int error = 0;
  std::string name;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    name = folder + "/." + BaseOf(target_) + "." + RandomSuffix();
    if (recordFd_ >= 0 &&
        !WriteHeader(recordFd_, Header(Kind::Beside, State::Preparing, nullptr, 0, 0, name), name))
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
  if (recordFd_ >= 0 && ::fstat(fd_, &made) == 0 &&
      !WriteHeader(recordFd_, Header(Kind::Beside, State::Ready, &made, 0, 0, name), name))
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

void TSafeFile::RequireTarget(std::uint64_t dev, std::uint64_t ino) {
  required_ = true;
  requiredDev_ = dev;
  requiredIno_ = ino;
}

bool TSafeFile::IsRequired(const struct stat& st) const {
  return !required_ || SameFile(st, requiredDev_, requiredIno_);
}

bool TSafeFile::Commit() {
  if (inPlace_) return CommitInPlace();
  if (fd_ < 0) return false;
  bool ok = !failed_ && Flush() && ::fsync(fd_) == 0;
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  // Another file put at the target's name meanwhile is not replaced.
  struct stat st;
  if (ok && required_) ok = ::stat(target_.c_str(), &st) == 0 && IsRequired(st);
  if (ok && ::rename(temp_.c_str(), target_.c_str()) == 0) {
    temp_.clear();
    DropRecord();
    return true;
  }
  Discard();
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
    OwnTarget own{target, {}};
    // From the journal's first byte until it is settled, no other save in place or put-back of
    // this file writes it; an earlier save of it that was cut short is settled first.
    bool done = ::fstat(target, &own.st) == 0 && IsRequired(own.st) && LockTarget(target, true);
    if (done) Sweep(&own);
    struct stat& st = own.st;
    done = done && ::fstat(target, &st) == 0 && IsRequired(st);
    recordFd_ = done ? CreateRecord(record_) : -1;
    // The journal's name must outlive a power cut as its bytes do.
    if (recordFd_ >= 0 && !SyncFolder(FolderOf(record_))) DropRecord();
    RecordHeader h = Header(Kind::Journal, State::Preparing, &st, std::uint64_t(st.st_size),
                            buffer_.size(), path);
    bool kept = recordFd_ >= 0 && WriteHeader(recordFd_, h, path);
    if (kept) {
      std::vector<unsigned char> digests;
      try {
        digests.reserve(std::size_t(8 * DigestCount(h)));
      } catch (const std::bad_alloc&) {
        kept = false;
      }
      if (kept)
        ForEachBlock(h.oldSize, h.newSize, h.blockBytes, h.newSize,
                     [&](std::uint64_t s, std::uint64_t e) {
                       const std::uint64_t d = Digest(buffer_.data() + s, std::size_t(e - s));
                       const auto* b = reinterpret_cast<const unsigned char*>(&d);
                       digests.insert(digests.end(), b, b + 8);
                       return true;
                     });
      kept = kept && WriteAllAt(recordFd_, digests.data(), digests.size(), DigestsAt(h)) &&
             CopyRange(target, 0, recordFd_, DataAt(h), h.oldSize) && ::fsync(recordFd_) == 0 &&
             SetState(recordFd_, State::Ready) && ::fdatasync(recordFd_) == 0;
    }
    done = false;
    if (kept) {
      done = WriteAllAt(target, buffer_.data(), buffer_.size(), 0) &&
             ::ftruncate(target, off_t(buffer_.size())) == 0 && ::fsync(target) == 0;
      if (done) {
        static_cast<void>(SetState(recordFd_, State::Done));
        DropRecord();
      } else if (PutBack(recordFd_, h, target)) {
        DropRecord();
      } else {
        // The only copy of the old bytes: it stays for the next sweep to put back.
        ::close(recordFd_);
        recordFd_ = -1;
        record_.clear();
      }
    } else {
      DropRecord();
    }
    // The target's lock goes with its descriptor, after the record.
    done = ::close(target) == 0 && done;
    return done;
  }();
  Discard();
  return ok;
}

void TSafeFile::DropRecord() {
  if (recordFd_ < 0) return;
  ::unlink(record_.c_str());
  ::close(recordFd_);
  recordFd_ = -1;
  record_.clear();
}

void TSafeFile::Discard() {
  inPlace_ = false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  DropRecord();
  buffer_.clear();
  // A buffer of a save beside serves this thread's next one; the whole file of a save in place
  // is not kept.
  std::vector<unsigned char>& spare = SpareBuffer();
  if (buffer_.capacity() <= kBufferBytes && buffer_.capacity() > spare.capacity())
    buffer_.swap(spare);
}
