// Icon and cursor files: whatever loads must save, and what is saved must load again alike.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "icon/ov_IcoClass.h"
#include "platform/sys/Messages.h"

namespace {

// Answers every message with IDOK, so that a load which reports a refusal by message box goes on
// without waiting for anyone.
class Silent : public MessageService {
 public:
  int Show(const MessageRequest&) override { return IDOK; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One service for the whole run, installed again before each input.
  static Silent silent;
  InstallMessageService(&silent);
  TZmIcon doc;
  // Input that does not load ends here. Only a load must also save, and the save must load back
  // with as many images.
  if (!doc.LoadFromMemory(data, size, "in.ico")) return 0;
  std::vector<BYTE> saved;
  if (!doc.SaveToMemory(saved)) std::abort();
  TZmIcon back;
  if (!back.LoadFromMemory(saved.data(), saved.size(), "out.ico") ||
      back.ImageCount() != doc.ImageCount())
    std::abort();
  for (int i = 0; i < doc.ImageCount(); ++i) {
    // The sizes are compared first, so memcmp only runs over equal lengths: each colour part and
    // mask must come back byte for byte.
    if (back.XorDataSize(i) != doc.XorDataSize(i) || back.AndDataSize(i) != doc.AndDataSize(i) ||
        std::memcmp(back.XorDataPointer(i), doc.XorDataPointer(i),
                    std::size_t(doc.XorDataSize(i))) ||
        std::memcmp(back.AndDataPointer(i), doc.AndDataPointer(i), std::size_t(doc.AndDataSize(i))))
      std::abort();
  }
  return 0;
}
