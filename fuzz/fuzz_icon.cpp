// Icon and cursor files: whatever loads must save, and what is saved must load again alike.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sys/Messages.h"
#include "icon/ov_IcoClass.h"

namespace {

class Silent : public MessageService {
 public:
  int Show(const MessageRequest&) override { return IDOK; }
};

// A plain array: it must outlive the exit handler that removes the folder.
char gFolder[] = "/tmp/fuzz-icon-XXXXXX";

std::string Folder() {
  static const bool made = [] {
    if (!::mkdtemp(gFolder)) std::abort();
    std::atexit([] {
      char path[sizeof gFolder + 8];
      for (const char* name : {"/in.ico", "/out.ico"}) {
        std::snprintf(path, sizeof path, "%s%s", gFolder, name);
        std::remove(path);
      }
      ::rmdir(gFolder);
    });
    return true;
  }();
  return made ? gFolder : "";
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
