#include "platform/sys/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/sys/TempFolder.h"

namespace {

constexpr std::size_t kBufferBytes = 1 << 16;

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

// Copies the whole of from into to, which is cut to the same length.
bool CopyFile(int from, int to) {
  unsigned char buf[kBufferBytes];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(from, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (!WriteAllAt(to, buf, std::size_t(n), at)) return false;
    at += n;
  }
  return ::ftruncate(to, at) == 0 && ::fsync(to) == 0;
}

// Why a new file beside the target could not be made: reasons of the folder, not of the disk.
bool FolderRefusesNames(int error) {
  return error == EACCES || error == EPERM || error == ENAMETOOLONG;
}

}  // namespace

TSafeFile::~TSafeFile() { Discard(); }

bool TSafeFile::Open(const std::string& target) {
  Discard();
  failed_ = false;
  if (target.empty() || target.back() == '/') return false;
  target_ = ResolvedTarget(target);
  struct stat st;
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  // A file we may not write stays as it is, as it would if we wrote it in place.
  if (exists && ::access(target_.c_str(), W_OK) != 0) return false;
  std::string pattern = FolderOf(target_) + "/." + BaseOf(target_) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    if (!exists || !S_ISREG(st.st_mode) || !FolderRefusesNames(errno)) return false;
    // Nothing touches the target before Commit: the new bytes gather in memory.
    inPlace_ = true;
    buffer_.clear();
    return true;
  }
  fd_ = fd;
  temp_ = name.data();
  // The new file takes the old one's owner (where we may give it) and permissions, or those a
  // newly created file would get.
  if (exists) static_cast<void>(::fchown(fd_, st.st_uid, st.st_gid) == 0);
  const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (::fchmod(fd_, mode) != 0) {
    Discard();
    return false;
  }
  buffer_.clear();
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

bool TSafeFile::Commit() {
  if (inPlace_) return CommitInPlace();
  if (fd_ < 0) return false;
  bool ok = !failed_ && Flush() && ::fsync(fd_) == 0;
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  if (ok && ::rename(temp_.c_str(), target_.c_str()) == 0) {
    temp_.clear();
    return true;
  }
  Discard();
  return false;
}

// The old bytes go to a file of our private folder first, so that a failed write can put them
// back; that copy is removed once the new bytes are on disk or the old ones are back.
bool TSafeFile::CommitInPlace() {
  const bool ok = !failed_ && [this] {
    const int target = ::open(target_.c_str(), O_RDWR | O_CLOEXEC);
    if (target < 0) return false;
    const std::string folder = PrivateTempFolder();
    std::string pattern = folder + "/save-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int old = folder.empty() ? -1 : ::mkostemp(name.data(), O_CLOEXEC);
    if (old < 0) {
      ::close(target);
      return false;
    }
    bool done = false;
    if (CopyFile(target, old)) {
      done = WriteAllAt(target, buffer_.data(), buffer_.size(), 0) &&
             ::ftruncate(target, off_t(buffer_.size())) == 0 && ::fsync(target) == 0;
      // Kept when even the old bytes cannot be written back: it is the only copy left.
      if (done || CopyFile(old, target)) ::unlink(name.data());
    } else {
      ::unlink(name.data());
    }
    ::close(old);
    done = ::close(target) == 0 && done;
    return done;
  }();
  Discard();
  return ok;
}

void TSafeFile::Discard() {
  inPlace_ = false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  buffer_.clear();
}
