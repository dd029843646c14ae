// The icon groups of a module read ahead as "Extract all" reads them, from the module's file, at
// several memory budgets: each group must come in order, loaded or not, with the same document
// as when it is loaded alone from the module's bytes in memory; and with the file changed while
// they are read, each must come as one version of the file gives it.
#include <sys/mman.h>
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

bool Collect(const pe::TPeModule*, const pe::TResName&, const pe::TResName& name, void* p) {
  auto* names = static_cast<std::vector<pe::TResName>*>(p);
  names->push_back(name);
  return names->size() < 32;
}

struct Loaded {
  bool ok = false;
  std::vector<BYTE> file;
  bool operator==(const Loaded& o) const { return ok == o.ok && file == o.file; }
};

Loaded Saved(TZmIcon& doc, bool ok) {
  Loaded l{ok, {}};
  if (ok && !doc.SaveToMemory(l.file)) std::abort();
  return l;
}

// The input as a file of its own, in memory: the name the module is opened by.
std::string AsFile(const std::uint8_t* data, std::size_t size, int& fd) {
  fd = ::memfd_create("module", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += std::size_t(n);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Silent silent;
  InstallMessageService(&silent);
  const pe::HMODULE bytes = pe::TPeModule::Parse(std::vector<std::uint8_t>(data, data + size));
  if (!bytes) return 0;
  std::vector<pe::TResName> names;
  pe::EnumResourceNames(bytes.get(), pe::TResName::Int(pe::RT_GROUP_ICON), Collect, &names);
  if (names.empty()) return 0;
  std::vector<Loaded> alone;
  for (const pe::TResName& n : names) {
    TZmModuleIcon doc;
    const bool ok = doc.LoadFromModule(bytes.get(), "in.dll", n);
    alone.push_back(Saved(doc, ok));
  }

  int fd = -1;
  const std::string file = AsFile(data, size, fd);
  const pe::HMODULE module = pe::LoadLibraryEx(file);
  if (!module) std::abort();  // the same bytes parsed from memory
  for (const std::size_t budget :
       {std::size_t(0), std::size_t(1) << 16, std::size_t(4) << 20, kGroupsAheadBytes}) {
    std::size_t next = 0;
    LoadIconGroups(
        module.get(), file, names,
        [&](std::size_t i, TZmIcon& doc, bool ok) {
          if (i != next++ || !(Saved(doc, ok) == alone[i])) std::abort();
        },
        budget);
    if (next != names.size()) std::abort();
  }

  // The file changed while the first group is used: its second half cut off or turned over.
  // Each group then comes whole from one version of the file: as a load of the bytes before or
  // of those after gives it, found by its name.
  std::vector<std::uint8_t> changed(data, data + size);
  const bool cut = size % 2 == 0;
  if (cut)
    changed.resize(size / 2);
  else
    for (std::size_t k = size / 2; k < size; ++k) changed[k] = std::uint8_t(~changed[k]);
  std::vector<Loaded> after;
  const pe::HMODULE later = pe::TPeModule::Parse(changed);
  for (const pe::TResName& n : names) {
    TZmModuleIcon doc;
    const bool ok = later && doc.LoadFromModule(later.get(), "in.dll", n);
    after.push_back(Saved(doc, ok));
  }
  const pe::HMODULE opened = pe::LoadLibraryEx(file);
  if (!opened) std::abort();
  std::size_t next = 0;
  LoadIconGroups(opened.get(), file, names, [&](std::size_t i, TZmIcon& doc, bool ok) {
    const Loaded got = Saved(doc, ok);
    if (i != next++ || !(got == alone[i] || got == after[i])) std::abort();
    if (i > 0) return;
    if (cut ? ::ftruncate(fd, off_t(size / 2)) != 0
            : ::pwrite(fd, changed.data() + size / 2, size - size / 2, off_t(size / 2)) !=
                  ssize_t(size - size / 2))
      std::abort();
  });
  if (next != names.size()) std::abort();
  ::close(fd);
  return 0;
}
