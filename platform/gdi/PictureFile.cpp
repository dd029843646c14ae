#include "platform/gdi/PictureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

TPictureFile::~TPictureFile() { Close(); }

void TPictureFile::Close() {
  lock_.Release();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool TPictureFile::Open(const std::string& path, std::string* error) {
  path_ = path;
  // Not blocking: opening a pipe or device would otherwise wait for a writer.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st;
  const bool regular = fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  // Read only while no save of ours writes the file, and its size taken once none does.
  const bool unheld = regular && lock_.Take(fd_);
  if (unheld && ::fstat(fd_, &st) == 0) {
    size_ = st.st_size;
    return true;
  }
  const std::string why = fd_ < 0    ? std::strerror(errno)
                          : !regular ? "It is not a regular file."
                                     : "Another of the workshop's programs is saving it.";
  if (error) *error = "Cannot open file \"" + path + "\". " + why;
  return false;
}

std::int64_t TPictureFile::Read(BYTE* to, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd_, to + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += std::size_t(n);
  }
  return std::int64_t(got);
}

TPictureFile::Result TPictureFile::ReadRest(std::vector<BYTE>& data, const BYTE* signature,
                                            std::size_t signatureSize) {
  if (size_ > kMaxPictureFileBytes) return kTooLarge;
  std::size_t have = data.size();
  try {
    for (;;) {
      if (have >= signatureSize && std::memcmp(data.data(), signature, signatureSize) != 0) break;
      if (std::int64_t(have) > kMaxPictureFileBytes) return kTooLarge;
      // The size is only a hint (the reads decide), and one byte more shows the end. A short
      // first read sees the signature before a file of another kind is read.
      std::size_t want = std::max(std::size_t(size_) + 1, 2 * have);
      want = std::min(want, std::size_t(kMaxPictureFileBytes) + 1);
      if (have < signatureSize) want = std::min<std::size_t>(want, 65536);
      want = std::max(want, have + 1);
      data.resize(want);
      const std::int64_t n = Read(data.data() + have, want - have);
      if (n < 0) return kReadError;
      const bool end = have + std::size_t(n) < want;  // reads come short only at the end
      have += std::size_t(n);
      data.resize(have);
      if (end) break;
    }
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  return kRead;
}

std::string TPictureFile::Why(Result result, const std::string& invalid) const {
  switch (result) {
    case kTooLarge:
      return invalid + "the file is too large.";
    case kNoMemory:
      return invalid + "there is not enough memory for the file.";
    case kRead:
    case kReadError:
      break;
  }
  return "Cannot read file \"" + path_ + "\".";
}
