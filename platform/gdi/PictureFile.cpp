#include "platform/gdi/PictureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

TPictureRead Failed(std::string* error, const std::string& text) {
  if (error) *error = text;
  return TPictureRead::Failed;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

TPictureRead ReadPictureFile(const std::string& path, const BYTE* signature,
                             std::size_t signatureSize, std::vector<BYTE>& data,
                             std::string* error) {
  data.clear();
  // Not blocking: opening a pipe or device would otherwise wait for a writer.
  const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    const std::string why = fd.get() < 0 ? std::strerror(errno) : "It is not a regular file.";
    return Failed(error, "Cannot open file \"" + path + "\". " + why);
  }
  if (st.st_size > kMaxPictureFileBytes) return TPictureRead::TooLarge;
  try {
    // One allocation for an ordinary file (and one byte more to see its end); the size is only
    // a hint, the reads decide.
    data.resize(std::size_t(st.st_size) + 1);
    std::size_t have = 0;
    for (;;) {
      if (have == data.size()) {
        if (std::int64_t(have) > kMaxPictureFileBytes) return TPictureRead::TooLarge;
        data.resize(std::min<std::size_t>(2 * have, std::size_t(kMaxPictureFileBytes) + 1));
      }
      // The first read is short, so that a file of another kind is refused unread.
      const std::size_t room = data.size() - have;
      const ssize_t n =
          ::read(fd.get(), data.data() + have, have ? room : std::min<std::size_t>(room, 65536));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Failed(error, "Cannot read file \"" + path + "\".");
      if (n == 0) break;
      have += std::size_t(n);
      if (have >= signatureSize && std::memcmp(data.data(), signature, signatureSize) != 0) break;
    }
    data.resize(have);
  } catch (const std::bad_alloc&) {
    return Failed(error, "Cannot read file \"" + path + "\": there is not enough memory.");
  }
  if (std::int64_t(data.size()) > kMaxPictureFileBytes) return TPictureRead::TooLarge;
  return TPictureRead::Ok;
}
