// Feeds arbitrary bytes to the BMP reader; whatever loads is written back out and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "claimed_pixels.h"
#include "platform/gdi/Graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (ClaimedPixels(data, size) > (std::int64_t(1) << 22)) return 0;
  TBitmap bmp;
  std::string error;
  if (bmp.LoadFromMemory(data, size, &error)) {
    const std::vector<BYTE> saved = bmp.SaveToMemory();
    TBitmap back;
    if (bmp.Empty() || !back.LoadFromMemory(saved.data(), saved.size(), &error) ||
        back.Width() != bmp.Width() || back.Height() != bmp.Height())
      std::abort();
  } else if (error.empty()) {
    std::abort();  // a refusal always says why
  }
  return 0;
}
