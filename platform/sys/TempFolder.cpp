#include "platform/sys/TempFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr char kProcessPrefix[] = "proc-";

// True when path is a folder of ours, not a link, reachable by us alone afterwards, that we may
// make files in (a read-only file system refuses them).
bool IsOurs(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
  if (ok && (st.st_mode & 077) != 0) ok = ::fchmod(fd, 0700) == 0;
  ok = ok && ::faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) == 0;
  ::close(fd);
  return ok;
}

std::string MakeFolder(const std::string& pattern) {
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  return ::mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

// Removes the files of the folder open as fd, then the folder, name in at. The caller holds the
// folder's lock, so no process writes into it meanwhile.
void RemoveFolder(int at, const std::string& name, int fd) {
  if (!StillThere(at, name, fd)) return;
  for (const std::string& file : FolderNames(fd)) ::unlinkat(fd, file.c_str(), 0);
  ::unlinkat(at, name.c_str(), AT_REMOVEDIR);
}

// What this process made: the random private folder and its own folder. The destructor runs at
// exit. A child of fork finds its parent's folders here: they stay the parent's.
struct ProcessFolders {
  std::mutex lock;
  pid_t owner = ::getpid();
  std::string fallbackBase, fallback;
  std::string parent, own;
  int ownFd = -1;  // open on own, holding its lock

  void ForgetIfForked() {
    if (::getpid() == owner) return;
    if (ownFd >= 0) ::close(ownFd);  // the lock stays with the parent's descriptor
    ownFd = -1;
    own.clear();
    parent.clear();
    fallback.clear();
    fallbackBase.clear();
    owner = ::getpid();
  }

  void RemoveOwn() {
    if (ownFd < 0) return;
    RemoveFolder(AT_FDCWD, own, ownFd);
    ::close(ownFd);
    ownFd = -1;
    own.clear();
    parent.clear();
  }
  void RemoveFallback() {
    if (!fallback.empty()) ::rmdir(fallback.c_str());
    fallback.clear();
  }
  ~ProcessFolders() {
    if (::getpid() != owner) return;
    RemoveOwn();
    RemoveFallback();
  }
};

ProcessFolders& Folders() {
  static ProcessFolders folders;
  return folders;
}

}  // namespace

bool StillThere(int at, const std::string& name, int fd) {
  struct stat named {};
  struct stat held {};
  return ::fstatat(at, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0 &&
         named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

std::vector<std::string> FolderNames(int fd) {
  std::vector<std::string> names;
  const int listed = ::dup(fd);
  DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (!dir) {
    if (listed >= 0) ::close(listed);
    return names;
  }
  ::rewinddir(dir);
  while (const dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      names.emplace_back(e->d_name);
  }
  ::closedir(dir);
  return names;
}

std::string PrivateTempFolder(bool orRandom) {
  // $TMPDIR where it can hold our folder; else, as where it is not set, the system's.
  const char* env = std::getenv("TMPDIR");
  std::vector<std::string> bases;
  if (env && *env) bases.emplace_back(env);
  bases.emplace_back("/tmp");
  for (std::string& base : bases) {
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::string fixed = base + "/orvandi-" + std::to_string(::geteuid());
    if ((::mkdir(fixed.c_str(), 0700) == 0 || errno == EEXIST) && IsOurs(fixed)) return fixed;
    if (!orRandom) continue;
    ProcessFolders& f = Folders();
    std::lock_guard<std::mutex> hold(f.lock);
    f.ForgetIfForked();
    if (f.fallbackBase == base && IsOurs(f.fallback)) return f.fallback;
    f.RemoveFallback();
    f.fallback = MakeFolder(base + "/orvandi-XXXXXX");
    f.fallbackBase = f.fallback.empty() ? std::string() : base;
    if (!f.fallback.empty()) return f.fallback;
  }
  return std::string();
}

std::string StateFolder(bool make) {
  // Only an absolute $XDG_STATE_HOME counts; a relative one is ignored, as where it is not set.
  std::string base;
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
      const passwd* pw = ::getpwuid(::geteuid());
      home = pw && pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : nullptr;
    }
    if (!home) return std::string();
    base = std::string(home) + "/.local/state";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string folder = (base == "/" ? std::string() : base) + "/orvandi";
  // The folder found ours last time, if its name still leads to the same folder, not a link,
  // with the same owner and permissions: one lstat instead of making and opening it again.
  static std::mutex lock;
  static std::string known;
  static struct stat knownSt {};
  struct stat st {};
  {
    const std::lock_guard<std::mutex> hold(lock);
    if (!known.empty() && known == folder && ::lstat(folder.c_str(), &st) == 0 &&
        st.st_dev == knownSt.st_dev && st.st_ino == knownSt.st_ino &&
        st.st_mode == knownSt.st_mode && st.st_uid == knownSt.st_uid)
      return folder;
  }
  if (make) {
    // Missing parents are made as the convention asks, for the user alone.
    for (std::size_t at = base.find('/', 1); at != std::string::npos; at = base.find('/', at + 1))
      ::mkdir(base.substr(0, at).c_str(), 0700);
    ::mkdir(base.c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
  }
  if (!IsOurs(folder)) return std::string();
  const std::lock_guard<std::mutex> hold(lock);
  if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 077) == 0 &&
      st.st_uid == ::geteuid()) {
    known = folder;
    knownSt = st;
  } else {
    known.clear();
  }
  return folder;
}

std::string ProcessTempFolder() {
  const std::string parent = PrivateTempFolder();
  if (parent.empty()) return std::string();
  ProcessFolders& f = Folders();
  std::lock_guard<std::mutex> hold(f.lock);
  f.ForgetIfForked();
  if (f.ownFd >= 0 && f.parent == parent && StillThere(AT_FDCWD, f.own, f.ownFd)) return f.own;
  f.RemoveOwn();
  RemoveEndedProcessFolders(parent);
  const std::string pattern =
      parent + "/" + kProcessPrefix + std::to_string(::getpid()) + "-XXXXXX";
  // Another process's sweep may take a folder in the moment between its making and its lock;
  // the lock is then held on a folder that is gone, and a new one is made.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string path = MakeFolder(pattern);
    if (path.empty()) return std::string();
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX) != 0) {
      // A file system that refuses locks: a folder no sweep could tell from an ended process's
      // is not kept.
      if (StillThere(AT_FDCWD, path, fd)) ::rmdir(path.c_str());
      ::close(fd);
      return std::string();
    }
    if (StillThere(AT_FDCWD, path, fd)) {
      f.parent = parent;
      f.own = path;
      f.ownFd = fd;
      return path;
    }
    ::close(fd);
  }
  return std::string();
}

void RemoveProcessTempFolders() {
  ProcessFolders& f = Folders();
  std::lock_guard<std::mutex> hold(f.lock);
  f.ForgetIfForked();
  f.RemoveOwn();
  f.RemoveFallback();
}

void RemoveEndedProcessFolders(const std::string& folder) {
  const int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (at < 0) return;
  for (const std::string& name : FolderNames(at)) {
    if (name.compare(0, sizeof kProcessPrefix - 1, kProcessPrefix) != 0) continue;
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // Only our own: a folder another user put here is theirs to remove. A running process
    // holds its folder's lock; the lock of one that has ended went with it, whoever has its
    // pid now.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      RemoveFolder(at, name, fd);
    ::close(fd);
  }
  ::close(at);
}
