// Modules: whatever loads lists its icon groups, and every group reads and saves or is refused.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "extractor/ov_BmpModule.h"
#include "platform/sys/Messages.h"

namespace {

class Silent : public MessageService {
 public:
  int Show(const MessageRequest&) override { return IDOK; }
};

char gFolder[] = "/tmp/fuzz-pe-XXXXXX";

std::string Module() {
  static const bool made = [] {
    if (!::mkdtemp(gFolder)) std::abort();
    std::atexit([] {
      const std::string file = std::string(gFolder) + "/in.dll";
      std::remove(file.c_str());
      ::rmdir(gFolder);
    });
    return true;
  }();
  return made ? std::string(gFolder) + "/in.dll" : "";
}

bool Collect(const pe::TPeModule*, const pe::TResName&, const pe::TResName& name, void* p) {
  auto* names = static_cast<std::vector<pe::TResName>*>(p);
  names->push_back(name);
  return names->size() < 64;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Silent silent;
  InstallMessageService(&silent);
  const std::string file = Module();
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  const pe::HMODULE m = pe::LoadLibraryEx(file);
  if (!m) return 0;
  std::vector<pe::TResName> names;
  pe::EnumResourceNames(m.get(), pe::TResName::Int(pe::RT_GROUP_ICON), Collect, &names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    static_cast<void>(ExtractIcon(m.get(), unsigned(i)));
    TZmIcon doc;
    if (!doc.LoadFromModule(file, names[i])) continue;
    std::vector<BYTE> saved;
    if (!doc.SaveToMemory(saved)) std::abort();
  }
  return 0;
}
