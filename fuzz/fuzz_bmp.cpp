// Feeds arbitrary bytes to the BMP reader; whatever loads is written back out.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/gdi/Graphics.h"

namespace {

const std::string& OutputPath() {
  static const std::string path = [] {
    static char dir[] = "/tmp/fuzz_bmp.XXXXXX";
    if (!::mkdtemp(dir)) std::abort();
    std::atexit([] {
      ::unlink((std::string(dir) + "/out.bmp").c_str());
      ::rmdir(dir);
    });
    return std::string(dir) + "/out.bmp";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBitmap bmp;
  std::string error;
  if (bmp.LoadFromMemory(data, size, &error)) {
    if (bmp.Empty() || !bmp.SaveToFile(OutputPath())) std::abort();
    TBitmap back;
    if (!back.LoadFromFile(OutputPath(), &error) || back.Width() != bmp.Width() ||
        back.Height() != bmp.Height())
      std::abort();
  } else if (error.empty()) {
    std::abort();  // a refusal always says why
  }
  return 0;
}
