// Icon and cursor files: whatever loads must save, and what is saved must load again alike.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Messages.h"
#include "ov_IcoClass.h"

namespace {

class Silent : public MessageService {
 public:
  int Show(const MessageRequest&) override { return IDOK; }
};

const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/fuzz-icon-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) std::abort();
    return std::string(made);
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Silent silent;
  InstallMessageService(&silent);
  const std::string in = Folder() + "/in.ico", out = Folder() + "/out.ico";
  std::FILE* f = std::fopen(in.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  TZmIcon doc;
  if (!doc.LoadFromFile(in)) return 0;
  if (!doc.SaveToFile(out)) std::abort();
  TZmIcon back;
  if (!back.LoadFromFile(out) || back.ImageCount() != doc.ImageCount()) std::abort();
  for (int i = 0; i < doc.ImageCount(); ++i) {
    if (back.XorDataSize(i) != doc.XorDataSize(i) || back.AndDataSize(i) != doc.AndDataSize(i) ||
        std::memcmp(back.XorDataPointer(i), doc.XorDataPointer(i),
                    std::size_t(doc.XorDataSize(i))) ||
        std::memcmp(back.AndDataPointer(i), doc.AndDataPointer(i), std::size_t(doc.AndDataSize(i))))
      std::abort();
  }
  return 0;
}
