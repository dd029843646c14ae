// Feeds arbitrary bytes to the BMP reader of files, whose plain rows go straight from the file
// into the bitmap, and judges it by the reader of memory: the same bitmap or the same message.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "claimed_pixels.h"
#include "platform/gdi/Graphics.h"

namespace {

// One file in memory for the whole run, rewritten for each input; the reader opens it by name.
int InputFd() {
  static const int fd = ::memfd_create("fuzz_bmp_file", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  return fd;
}

void Write(int fd, const std::uint8_t* data, std::size_t size) {
  if (::ftruncate(fd, 0) != 0) std::abort();
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, off_t(done));
    if (n <= 0) std::abort();
    done += std::size_t(n);
  }
}

bool Same(const TBitmap& a, const TBitmap& b) {
  const DibSection& x = *a.Handle();
  const DibSection& y = *b.Handle();
  if (x.width != y.width || x.height != y.height || x.bitCount != y.bitCount || x.bits != y.bits ||
      x.colors.size() != y.colors.size())
    return false;
  for (std::size_t i = 0; i < x.colors.size(); ++i)
    if (x.colors[i].rgbRed != y.colors[i].rgbRed || x.colors[i].rgbGreen != y.colors[i].rgbGreen ||
        x.colors[i].rgbBlue != y.colors[i].rgbBlue)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (ClaimedPixels(data, size) > (std::int64_t(1) << 22)) return 0;
  const int fd = InputFd();
  Write(fd, data, size);
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  TBitmap fromFile, fromMemory;
  std::string fileError, memoryError;
  const bool fileOk = fromFile.LoadFromFile(path, &fileError);
  const bool memoryOk = fromMemory.LoadFromMemory(data, size, &memoryError);
  if (fileOk != memoryOk || fileError != memoryError) std::abort();
  if (fileOk && !Same(fromFile, fromMemory)) std::abort();
  return 0;
}
