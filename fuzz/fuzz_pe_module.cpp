// Modules: whatever parses lists its icon groups, and every group reads and saves or is refused.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "extractor/ov_BmpModule.h"
#include "platform/sys/Messages.h"

namespace {

class Silent : public MessageService {
 public:
  int Show(const MessageRequest&) override { return IDOK; }
};

// Keeps going while fewer than 64 names are held, so a module that lists many groups costs a
// bounded number of loads.
bool Collect(const pe::TPeModule*, const pe::TResName&, const pe::TResName& name, void* p) {
  auto* names = static_cast<std::vector<pe::TResName>*>(p);
  names->push_back(name);
  return names->size() < 64;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Silent silent;
  InstallMessageService(&silent);
  const pe::HMODULE m = pe::TPeModule::Parse(std::vector<std::uint8_t>(data, data + size));
  if (!m) return 0;
  std::vector<pe::TResName> names;
  pe::EnumResourceNames(m.get(), pe::TResName::Int(pe::RT_GROUP_ICON), Collect, &names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Only that extracting neither crashes nor misreads is tested here; the icon it gives is not
    // kept.
    static_cast<void>(ExtractIcon(m.get(), unsigned(i)));
    TZmModuleIcon doc;
    // A refused group is allowed. A group that loads must save, or the run aborts.
    if (!doc.LoadFromModule(m.get(), "in.dll", names[i])) continue;
    std::vector<BYTE> saved;
    if (!doc.SaveToMemory(saved)) std::abort();
  }
  return 0;
}
