#include "platform/sys/SaveRecords.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <vector>

#include "platform/sys/TempFolder.h"

namespace saves {

namespace {

constexpr char kRecordPrefix[] = "save-";
constexpr char kFormat[] = "ORVSAVE";  // then the format's version
constexpr char kMagic[8] = {'O', 'R', 'V', 'S', 'A', 'V', 'E', '3'};

// Then the path the record is about and the second path; for a journal, a digest of each block
// of the new bytes and the target's old bytes.
struct RecordHeader {
  char magic[8];
  Kind kind;
  State state;
  std::uint64_t dev, ino;
  std::uint64_t oldSize, newSize;
  std::uint32_t pathBytes, otherBytes;
  std::uint32_t blockBytes, reserved;
};
static_assert(sizeof(RecordHeader) == 64, "the header is written as it lies in memory");

constexpr std::size_t kBufferBytes = 1 << 16;
constexpr std::uint32_t kMaxPathBytes = 4 * PATH_MAX;
// Far above any file a save writes, and low enough that no sum of sizes below can wrap.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t(1) << 50;
// A write cut short by a kill ends on a page boundary: blocks of a page each are new or old.
constexpr std::uint32_t kBlockBytes = 4096;
constexpr std::uint32_t kMinBlockBytes = 512, kMaxBlockBytes = 1 << 20;
// Records a process keeps for its next saves; more at once are removed when done.
constexpr std::size_t kKeptRecords = 4;

const char* Program() { return program_invocation_short_name; }

bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// The folder where records go: the state folder, or the fixed private temporary folder.
std::string RecordFolder(bool fallback) {
  return fallback ? PrivateTempFolder(false) : StateFolder();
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
  std::vector<unsigned char> buf;
  try {
    buf.resize(std::size_t(std::min<std::uint64_t>(count, kBufferBytes)));
  } catch (const std::bad_alloc&) {
    return false;
  }
  while (count > 0) {
    const ssize_t n =
        ::pread(from, buf.data(), std::size_t(std::min<std::uint64_t>(count, buf.size())), fromAt);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (!WriteAllAt(to, buf.data(), std::size_t(n), toAt)) return false;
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

// The blocks a journal's digests and checks go by, from 0 to end: of blockBytes each, cut also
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

std::uint64_t DigestsAt(const RecordHeader& h) {
  return sizeof h + std::uint64_t(h.pathBytes) + h.otherBytes;
}
std::uint64_t DataAt(const RecordHeader& h) { return DigestsAt(h) + 8 * DigestCount(h); }

bool SameFile(const struct stat& st, std::uint64_t dev, std::uint64_t ino) {
  return std::uint64_t(st.st_dev) == dev && std::uint64_t(st.st_ino) == ino;
}
bool SameFile(const struct stat& st, const RecordHeader& h) { return SameFile(st, h.dev, h.ino); }
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A new record in folder, held locked; -1 when none can be made. It is made without a name and
// named once locked, so that no sweep meets it unlocked. Where no lock can be had, nothing is
// left.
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

// The records this process keeps between its saves. A child of fork finds its parent's here:
// they stay the parent's, whose descriptors hold their locks.
struct Kept {
  std::mutex lock;
  pid_t owner = ::getpid();
  std::vector<TRecord> records;

  void ForgetIfForked() {
    if (::getpid() == owner) return;
    for (TRecord& r : records) ::close(r.fd);
    records.clear();
    owner = ::getpid();
  }
  ~Kept() {
    if (::getpid() != owner) return;
    for (TRecord& r : records) {
      ::unlink(r.name.c_str());
      ::close(r.fd);
    }
  }
};

Kept& KeptRecords() {
  static Kept kept;
  return kept;
}

void RemoveRecord(TRecord& r) {
  if (r.fd < 0) return;
  ::unlink(r.name.c_str());
  ::close(r.fd);
  r = TRecord{};
}

// --- Reading a record ---

// What a record says, each field checked against the record's own length.
struct TView {
  RecordHeader h{};
  std::string path, other;
  std::uint64_t size = 0;
};

enum class Read {
  Empty,    // no save in flight
  Ours,     // a record to settle
  Foreign,  // another version's: left as it is
  Damaged,  // of this version but not as one is written: never acted on
  Unread,   // cannot be read now
};

bool IsPath(const std::string& p) {
  return !p.empty() && p[0] == '/' && p.find('\0') == std::string::npos;
}

Read ReadRecord(int fd, TView& v) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return Read::Unread;
  v.size = std::uint64_t(st.st_size);
  if (v.size == 0) return Read::Empty;
  RecordHeader& h = v.h;
  if (v.size < sizeof h) {
    unsigned char start[sizeof kFormat - 1] = {};
    const bool format = v.size >= sizeof start && ReadAllAt(fd, start, sizeof start, 0) &&
                        std::memcmp(start, kFormat, sizeof start) == 0;
    return format ? Read::Damaged : Read::Foreign;
  }
  if (!ReadAllAt(fd, reinterpret_cast<unsigned char*>(&h), sizeof h, 0)) return Read::Unread;
  // Another version's record is left for it; a file of no version is not ours at all.
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) return Read::Foreign;
  if (h.kind == Kind::None) return Read::Empty;
  const bool known =
      (h.kind == Kind::Beside &&
       (h.state == State::Preparing || h.state == State::Ready || h.state == State::Exchanging)) ||
      (h.kind == Kind::Journal && (h.state == State::Preparing || h.state == State::Ready)) ||
      (h.kind == Kind::Aside && h.state == State::Ready);
  if (!known || h.pathBytes == 0 || h.pathBytes > kMaxPathBytes || h.otherBytes > kMaxPathBytes ||
      ((h.kind == Kind::Beside || h.kind == Kind::Aside) && h.otherBytes == 0) ||
      v.size < DigestsAt(h))
    return Read::Damaged;
  if (h.kind == Kind::Journal) {
    // Sizes are bounded first, so that the offsets below cannot wrap.
    if (h.blockBytes < kMinBlockBytes || h.blockBytes > kMaxBlockBytes ||
        h.oldSize > kMaxFileBytes || h.newSize > kMaxFileBytes)
      return Read::Damaged;
    if (h.state == State::Ready && v.size < DataAt(h) + h.oldSize) return Read::Damaged;
  }
  v.path.assign(h.pathBytes, '\0');
  v.other.assign(h.otherBytes, '\0');
  if (!ReadAllAt(fd, reinterpret_cast<unsigned char*>(v.path.data()), v.path.size(), sizeof h) ||
      !ReadAllAt(fd, reinterpret_cast<unsigned char*>(v.other.data()), v.other.size(),
                 off_t(sizeof h + h.pathBytes)))
    return Read::Unread;
  if (!IsPath(v.path) || (h.otherBytes && !IsPath(v.other))) return Read::Damaged;
  return Read::Ours;
}

// --- Settling a journal ---

enum class Content { Old, New, Mixed, Other, Unread };

// What the target holds against what the cut-short write (or put-back) of a journal could
// leave: each block its old or its new bytes, and a size between the old and the new one.
Content Compare(int journal, const TView& v, int target) {
  const RecordHeader& h = v.h;
  struct stat st;
  if (::fstat(target, &st) != 0) return Content::Unread;
  const std::uint64_t size = std::uint64_t(st.st_size);
  if (size < std::min(h.oldSize, h.newSize) || size > std::max(h.oldSize, h.newSize))
    return Content::Other;
  std::vector<unsigned char> now, old;
  try {
    now.resize(h.blockBytes);
    old.resize(h.blockBytes);
  } catch (const std::bad_alloc&) {
    return Content::Unread;
  }
  bool allOld = size == h.oldSize, allNew = size == h.newSize, read = true, fits = true;
  std::uint64_t index = 0;
  ForEachBlock(h.oldSize, h.newSize, h.blockBytes, std::max(h.oldSize, h.newSize),
               [&](std::uint64_t s, std::uint64_t e) {
                 if (s >= size) return false;
                 const std::uint64_t present = std::min(e, size);
                 const std::size_t n = std::size_t(present - s);
                 if (!ReadAllAt(target, now.data(), n, off_t(s))) return read = false;
                 bool isNew = false;
                 if (e <= h.newSize) {
                   std::uint64_t want;
                   if (!ReadAllAt(journal, reinterpret_cast<unsigned char*>(&want), 8,
                                  off_t(DigestsAt(h) + 8 * index++)))
                     return read = false;
                   isNew = present == e && Digest(now.data(), n) == want;
                 }
                 bool isOld = false;
                 if (present <= h.oldSize) {
                   if (!ReadAllAt(journal, old.data(), n, off_t(DataAt(h) + s)))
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

bool PutBack(int journal, const RecordHeader& h, int target) {
  return CopyRange(journal, off_t(DataAt(h)), target, 0, h.oldSize) &&
         ::ftruncate(target, off_t(h.oldSize)) == 0 && ::fsync(target) == 0;
}

enum class Where {
  Found,    // fd is the file, open for writing
  Missing,  // its folder is not there (a mount not back yet, say): the record waits
  Lost,     // its folder is there without it: the old bytes are written out
  Refused,  // it may be there but cannot be opened now: the record waits
};

struct Located {
  Where where = Where::Lost;
  int fd = -1;
};

// A regular file at name in at (or a path), open for writing, when it is the journal's file:
// the same device and inode, or content that only the cut-short write could leave (each block
// old or new, some of each), as where the file system came back under another device or the
// file was copied. The old bytes whole are taken only from a file of the same inode: any copy
// of the old version could hold them. refused tells that such a file could not be opened.
int OpenIfTheFile(int journal, const TView& v, int at, const std::string& name, bool byContent,
                  bool& refused) {
  struct stat st;
  if (::fstatat(at, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return -1;
  const bool same = SameFile(st, v.h);
  const std::uint64_t size = std::uint64_t(st.st_size);
  if (!same && (!byContent || size < std::min(v.h.oldSize, v.h.newSize) ||
                size > std::max(v.h.oldSize, v.h.newSize)))
    return -1;
  const int fd = ::openat(at, name.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    refused = refused || same || errno == EACCES || errno == EPERM || errno == EROFS;
    return -1;
  }
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    if (SameFile(st, v.h)) return fd;
    if (byContent) {
      const Content c = Compare(journal, v, fd);
      if (c == Content::Mixed || (c == Content::Old && std::uint64_t(st.st_ino) == v.h.ino))
        return fd;
    }
  }
  ::close(fd);
  return -1;
}

// The file among the names of the folder open as at; -1 when none.
int FindInFolder(int journal, const TView& v, int at, bool& refused) {
  const std::vector<std::string> names = FolderNames(at);
  for (bool byContent : {false, true})
    for (const std::string& name : names) {
      const int fd = OpenIfTheFile(journal, v, at, name, byContent, refused);
      if (fd >= 0) return fd;
    }
  return -1;
}

// Where a folder on the path was renamed: the nearest folder of the path that is there, and in
// each folder inside it, the rest of the path.
int FindUnderRenamedFolder(int journal, const TView& v, bool& refused) {
  std::string near = FolderOf(v.path);
  std::vector<std::string> below;
  int at = -1;
  while (near != "/" && (at = ::open(near.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0 &&
         (errno == ENOENT || errno == ENOTDIR)) {
    below.push_back(BaseOf(near));
    near = FolderOf(near);
  }
  if (at < 0 && near == "/") at = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (at < 0 || below.empty()) {
    if (at >= 0) ::close(at);
    return -1;
  }
  std::string rest;
  for (std::size_t i = below.size() - 1; i-- > 0;) rest += below[i] + "/";
  rest += BaseOf(v.path);
  int fd = -1;
  for (const std::string& name : FolderNames(at)) {
    struct stat st;
    if (name == below.back() || ::fstatat(at, name.c_str(), &st, 0) != 0 || !S_ISDIR(st.st_mode))
      continue;
    fd = OpenIfTheFile(journal, v, at, name + "/" + rest, true, refused);
    if (fd >= 0) break;
  }
  ::close(at);
  return fd;
}

// The file a journal is about: at its path (through a link), or under another name in its
// folder, or where one folder of its path was renamed.
Located Locate(int journal, const TView& v) {
  Located l;
  bool refused = false;
  l.fd = OpenIfTheFile(journal, v, AT_FDCWD, v.path, true, refused);
  if (l.fd >= 0) {
    l.where = Where::Found;
    return l;
  }
  const int at = ::open(FolderOf(v.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (at < 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      l.where = Where::Refused;
      return l;
    }
    l.fd = FindUnderRenamedFolder(journal, v, refused);
    l.where = l.fd >= 0 ? Where::Found : refused ? Where::Refused : Where::Missing;
    return l;
  }
  l.fd = FindInFolder(journal, v, at, refused);
  struct stat folder;
  // A folder of another file system than the file's is a mount point whose own file system is
  // not there yet (or came back under another device: then the file was found above).
  const bool mountedAway = ::fstat(at, &folder) == 0 && std::uint64_t(folder.st_dev) != v.h.dev;
  ::close(at);
  if (l.fd >= 0)
    l.where = Where::Found;
  else if (refused)
    l.where = Where::Refused;
  else
    l.where = mountedAway ? Where::Missing : Where::Lost;
  return l;
}

// The old bytes of a file that is no longer anywhere a sweep looks, written out whole in the
// folder "rescued" beside the record, under the file's name (with a number where it is taken,
// the name cut short where the number would make it too long). Where they cannot be written out,
// the record stays for a later start, and the start says so.
bool Rescue(int journal, const TView& v, const std::string& recordFolder) {
  const std::string folder = recordFolder + "/rescued";
  const std::string base = BaseOf(v.path);
  std::string name;
  int fd = -1;
  if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
    const long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t most = max > 0 ? std::size_t(max) : NAME_MAX;
    for (int n = 1; n < 1000 && fd < 0; ++n) {
      const std::string number = n > 1 ? "." + std::to_string(n) : std::string();
      name = folder + "/" + base.substr(0, most - std::min(most, number.size())) + number;
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0 && errno != EEXIST) break;
    }
  }
  bool ok =
      fd >= 0 && CopyRange(journal, off_t(DataAt(v.h)), fd, 0, v.h.oldSize) && ::fsync(fd) == 0;
  if (fd >= 0) {
    ok = ::close(fd) == 0 && ok && SyncFolder(folder);
    if (!ok) ::unlink(name.c_str());
  }
  if (!ok) {
    std::fprintf(stderr,
                 "%s: \"%s\" is no longer where a save of it that was cut short left it, and the "
                 "bytes it had before that save could not be written out to \"%s\"; they are "
                 "kept until a later start can.\n",
                 Program(), v.path.c_str(), folder.c_str());
    return false;
  }
  std::fprintf(stderr,
               "%s: \"%s\" is no longer where a save of it that was cut short left it; the "
               "bytes it had before that save are in \"%s\".\n",
               Program(), v.path.c_str(), name.c_str());
  return true;
}

bool IsAbout(const TView& v, const TOwnFile& own) {
  if (v.h.kind != Kind::Journal || v.h.state != State::Ready) return false;
  if (SameFile(own.st, v.h)) return true;
  struct stat st;
  return ::stat(v.path.c_str(), &st) == 0 && SameFile(st, own.st);
}

// A descriptor of own's file that may be written: its own, or the file opened again.
int Writable(const TOwnFile& own) {
  const int flags = ::fcntl(own.fd, F_GETFL);
  if (flags >= 0 && (flags & O_ACCMODE) == O_RDWR) return ::dup(own.fd);
  const std::string self = "/proc/self/fd/" + std::to_string(own.fd);
  return ::open(self.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
}

bool SettleJournal(int fd, const TView& v, const TOwnFile* own, const std::string& folder) {
  if (v.h.state != State::Ready) return true;  // the target untouched
  int target = -1;
  if (own && IsAbout(v, *own)) {
    target = Writable(*own);  // locked already through own's descriptor
    if (target < 0) return false;
  } else {
    const Located l = Locate(fd, v);
    switch (l.where) {
      case Where::Found:
        break;
      case Where::Missing:
        std::fprintf(stderr,
                     "%s: the folder of \"%s\" is not there; the bytes the file had before a "
                     "save of it was cut short are kept until it is back.\n",
                     Program(), v.path.c_str());
        return false;
      case Where::Refused:
        return false;
      case Where::Lost:
        return Rescue(fd, v, folder);
    }
    target = l.fd;
    // A save in place of that file runs, or a reader holds it: the record waits.
    if (!LockUntil(target, LOCK_EX, 0)) {
      ::close(target);
      return false;
    }
  }
  bool settled = false;
  switch (Compare(fd, v, target)) {
    case Content::Old:
    case Content::New:
    case Content::Other:  // written since by someone else: it stays as they left it
      settled = true;
      break;
    case Content::Mixed:
      settled = PutBack(fd, v.h, target);
      break;
    case Content::Unread:
      break;
  }
  return ::close(target) == 0 && settled;
}

// Settles the record of a save whose process has ended; true when the record may go.
bool Settle(int fd, const TView& v, const TOwnFile* own, const std::string& folder) {
  const RecordHeader& h = v.h;
  struct stat file;
  switch (h.kind) {
    case Kind::None:
      return true;
    case Kind::Journal:
      return SettleJournal(fd, v, own, folder);
    case Kind::Aside:
      // Renamed aside and not back: it gets its name again.
      if (::lstat(v.other.c_str(), &file) == 0 && SameFile(file, h) &&
          ::lstat(v.path.c_str(), &file) != 0 && errno == ENOENT)
        return ::renameat2(AT_FDCWD, v.other.c_str(), AT_FDCWD, v.path.c_str(), RENAME_NOREPLACE) ==
               0;
      return true;
    case Kind::Beside:
      break;
  }
  if (::lstat(v.path.c_str(), &file) != 0)
    return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG;
  // Before its identity was recorded, the new file was still empty and ours.
  const bool ours = h.state == State::Preparing
                        ? S_ISREG(file.st_mode) && file.st_uid == ::geteuid() && file.st_size == 0
                        : SameFile(file, h);
  if (!ours && h.state == State::Exchanging) {
    // Swapped with its target but not yet found right: the target goes back.
    struct stat target;
    if (::lstat(v.other.c_str(), &target) != 0 || !SameFile(target, h)) return true;
    if (::renameat2(AT_FDCWD, v.path.c_str(), AT_FDCWD, v.other.c_str(), RENAME_EXCHANGE) != 0)
      return false;
  } else if (!ours) {
    return true;
  }
  return ::unlink(v.path.c_str()) == 0 || errno == ENOENT;
}

// Settles the records in folder (those about own's file alone, with own); false when a record
// about own's file could not be settled.
bool SweepFolder(const std::string& folder, const TOwnFile* own) {
  if (folder.empty()) return true;
  const int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (at < 0) return true;
  bool ok = true;
  for (const std::string& name : FolderNames(at)) {
    if (name.compare(0, sizeof kRecordPrefix - 1, kRecordPrefix) != 0) continue;
    const int fd = ::openat(at, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st;
    TView v;
    // Only the user's own records: one linked in, or another user's, is never acted on.
    bool take = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    if (take && own) take = ReadRecord(fd, v) == Read::Ours && IsAbout(v, *own);
    // A running save holds its record's lock; a file system that refuses locks holds none.
    bool refused = false;
    if (take && LockUntil(fd, LOCK_EX, own ? own->deadline : 0, &refused) && !refused &&
        StillThere(at, name, fd)) {
      bool settled = false;
      switch (ReadRecord(fd, v)) {
        case Read::Empty:
          settled = true;
          break;
        case Read::Damaged:
          std::fprintf(stderr,
                       "%s: \"%s/%s\" is not a record of a save as this program writes one; it "
                       "is removed unread.\n",
                       Program(), folder.c_str(), name.c_str());
          settled = true;
          break;
        case Read::Ours:
          settled = Settle(fd, v, own, folder);
          break;
        case Read::Foreign:
        case Read::Unread:
          break;
      }
      if (settled) ::unlinkat(at, name.c_str(), 0);
      ok = ok && (settled || !own);
    } else if (take) {
      ok = false;
    }
    ::close(fd);
  }
  ::close(at);
  return ok;
}

}  // namespace

std::string RandomSuffix() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Drawn from the system once per process and thread: names need only be hard to foresee.
  thread_local std::uint64_t state = 0;
  thread_local pid_t drawnBy = 0;
  if (drawnBy != ::getpid()) {
    if (::getrandom(&state, sizeof state, 0) != ssize_t(sizeof state))
      state = std::uint64_t(::time(nullptr)) * 0x9E3779B97F4A7C15ull;
    state ^= std::uint64_t(::getpid()) << 32;
    drawnBy = ::getpid();
  }
  state += 0x9E3779B97F4A7C15ull;
  std::uint64_t x = Mix(Mix(state));
  std::string s;
  for (int i = 0; i < 6; ++i, x /= sizeof kChars - 1) s += kChars[x % (sizeof kChars - 1)];
  return s;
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

std::int64_t NowMs() {
  timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool LockUntil(int fd, int operation, std::int64_t deadline, bool* refused) {
  if (refused) *refused = false;
  for (int pause = 1;;) {
    if (::flock(fd, operation | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      if (refused) *refused = true;
      return true;  // a file system without locks: nobody can hold one
    }
    const std::int64_t left = deadline - NowMs();
    if (left <= 0) return false;
    ::usleep(useconds_t(std::min<std::int64_t>(pause, left)) * 1000);
    pause = std::min(pause * 2, 50);
  }
}

bool TakeRecord(TRecord& r, bool fallback) {
  r = TRecord{};
  const std::string folder = RecordFolder(fallback);
  if (folder.empty()) return false;
  {
    Kept& kept = KeptRecords();
    const std::lock_guard<std::mutex> hold(kept.lock);
    kept.ForgetIfForked();
    for (auto it = kept.records.begin(); it != kept.records.end();) {
      struct stat st;
      // One removed meanwhile (its folder cleared, say) records nothing any more.
      if (::fstat(it->fd, &st) != 0 || st.st_nlink == 0) {
        ::close(it->fd);
        it = kept.records.erase(it);
        continue;
      }
      if (FolderOf(it->name) == folder) {
        r = *it;
        kept.records.erase(it);
        return true;
      }
      ++it;
    }
  }
  r.fd = CreateRecordIn(folder, r.name);
  return r.fd >= 0;
}

void ReturnRecord(TRecord& r) {
  if (r.fd < 0) return;
  // A small record is marked empty; a journal's old bytes are let go.
  const Kind none = Kind::None;
  const bool emptied = r.large ? ::ftruncate(r.fd, 0) == 0
                               : WriteAllAt(r.fd, reinterpret_cast<const unsigned char*>(&none),
                                            sizeof none, off_t(offsetof(RecordHeader, kind)));
  if (!emptied) {
    RemoveRecord(r);
    return;
  }
  r.large = false;
  Kept& kept = KeptRecords();
  const std::lock_guard<std::mutex> hold(kept.lock);
  kept.ForgetIfForked();
  if (kept.records.size() < kKeptRecords) {
    kept.records.push_back(r);
    r = TRecord{};
  } else {
    RemoveRecord(r);
  }
}

void LeaveRecord(TRecord& r) {
  if (r.fd >= 0) ::close(r.fd);
  r = TRecord{};
}

bool WriteRecord(const TRecord& r, Kind kind, State state, const struct stat* of,
                 const std::string& path, const std::string& other) {
  RecordHeader h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.kind = kind;
  h.state = state;
  h.dev = of ? std::uint64_t(of->st_dev) : 0;
  h.ino = of ? std::uint64_t(of->st_ino) : 0;
  h.pathBytes = std::uint32_t(path.size());
  h.otherBytes = std::uint32_t(other.size());
  std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
  bytes += path;
  bytes += other;
  // One write: a record is either empty or has its whole header.
  return path.size() <= kMaxPathBytes && other.size() <= kMaxPathBytes &&
         WriteAllAt(r.fd, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0);
}

bool SetRecordState(const TRecord& r, State state) {
  return WriteAllAt(r.fd, reinterpret_cast<const unsigned char*>(&state), sizeof state,
                    off_t(offsetof(RecordHeader, state)));
}

bool WriteJournal(TRecord& r, int target, const struct stat& st, const std::string& path,
                  const unsigned char* data, std::size_t size) {
  if (path.size() > kMaxPathBytes) return false;
  // The journal's name must outlive a power cut as its bytes do.
  if (!r.durable) r.durable = SyncFolder(FolderOf(r.name));
  if (!r.durable) return false;
  r.large = true;
  RecordHeader h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.kind = Kind::Journal;
  h.state = State::Preparing;
  h.dev = std::uint64_t(st.st_dev);
  h.ino = std::uint64_t(st.st_ino);
  h.oldSize = std::uint64_t(st.st_size);
  h.newSize = size;
  h.pathBytes = std::uint32_t(path.size());
  h.blockBytes = kBlockBytes;
  std::vector<unsigned char> head;
  try {
    head.reserve(std::size_t(DataAt(h)));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const auto* hb = reinterpret_cast<const unsigned char*>(&h);
  head.insert(head.end(), hb, hb + sizeof h);
  head.insert(head.end(), path.begin(), path.end());
  ForEachBlock(h.oldSize, h.newSize, h.blockBytes, h.newSize,
               [&](std::uint64_t s, std::uint64_t e) {
                 const std::uint64_t d = Digest(data + s, std::size_t(e - s));
                 const auto* b = reinterpret_cast<const unsigned char*>(&d);
                 head.insert(head.end(), b, b + 8);
                 return true;
               });
  return ::ftruncate(r.fd, 0) == 0 && WriteAllAt(r.fd, head.data(), head.size(), 0) &&
         CopyRange(target, 0, r.fd, off_t(head.size()), h.oldSize) && ::fsync(r.fd) == 0 &&
         SetRecordState(r, State::Ready) && ::fdatasync(r.fd) == 0;
}

bool PutBackJournal(const TRecord& r, int target) {
  TView v;
  return ReadRecord(r.fd, v) == Read::Ours && v.h.kind == Kind::Journal &&
         PutBack(r.fd, v.h, target);
}

bool SweepRecords(const TOwnFile* own) {
  const std::string state = StateFolder(false);
  const std::string temp = PrivateTempFolder(false);
  const bool ok = SweepFolder(state, own);
  return (temp == state || SweepFolder(temp, own)) && ok;
}

bool RecordsAbout(const TOwnFile& own) {
  for (const std::string& folder : {StateFolder(false), PrivateTempFolder(false)}) {
    if (folder.empty()) continue;
    const int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (at < 0) continue;
    bool about = false;
    for (const std::string& name : FolderNames(at)) {
      if (name.compare(0, sizeof kRecordPrefix - 1, kRecordPrefix) != 0) continue;
      const int fd = ::openat(at, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
      if (fd < 0) continue;
      struct stat st;
      TView v;
      about = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              st.st_size > 0 && ReadRecord(fd, v) == Read::Ours && IsAbout(v, own);
      ::close(fd);
      if (about) break;
    }
    ::close(at);
    if (about) return true;
  }
  return false;
}

}  // namespace saves
