// Feeds arbitrary bytes to the JPEG reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/gdi/Graphics.h"
#include "platform/gdi/JpegRead.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Headers claiming huge pictures cost the decoder time and memory in proportion to the
  // claim, not to the input; the reader's own limit is tested elsewhere.
  int w = 0, h = 0;
  std::string error;
  if (ReadJpegSize(data, size, w, h, &error) && std::int64_t(w) * h > (1 << 22)) return 0;
  TBitmap bmp;
  if (LoadJpegFromMemory(data, size, bmp, &error)) {
    if (bmp.Width() != w || bmp.Height() != h || bmp.PixelFormat() != pf24bit) std::abort();
    // Every row is there to be read.
    unsigned sum = 0;
    for (int y = 0; y < bmp.Height(); ++y) sum += bmp.ScanLine(y)[3 * (w - 1)];
    if (sum == 0xFFFFFFFFu) std::abort();
  } else if (error.empty()) {
    std::abort();  // a refusal always says why
  }
  return 0;
}
