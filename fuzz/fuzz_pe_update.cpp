// Rewriting modules: a replaced group written to memory reads back with exactly the resources
// that were written, or the module is refused.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/pe/ResUpdate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pe::TResourceUpdate u;
  u.Module = pe::TPeModule::Parse(std::vector<std::uint8_t>(data, data + size));
  // Modules that do not parse, or whose resources cannot all be read, are skipped.
  if (!u.Module || !pe::ReadAllResources(*u.Module, u.Items)) return 0;

  // A one-image group replacing the first group (or added as MAINICON), with its image 1.
  const std::vector<std::uint8_t> image(40 + 64 + 128 + 64, 0x5A);
  // A 6-byte header (reserved 0, type 1, count 1) and one 14-byte entry: 16 by 16, no colour
  // count, 1 plane, 4 bits, 0x128 = 296 bytes, image id 1. The size matches image: 40 + 64 + 128 +
  // 64 = 296.
  const std::vector<std::uint8_t> group = {0, 0, 1, 0, 1,    0, 16, 16, 0, 0,
                                           1, 0, 4, 0, 0x28, 1, 0,  0,  1, 0};
  pe::TResName name = pe::TResName::Str(u"MAINICON");
  std::uint16_t lang = 0x409;
  // The first group-icon item lends its name and language. Without one, MAINICON is added in
  // 0x409.
  for (const pe::TResItem& it : u.Items)
    if (it.Type.IsInt && it.Type.Id == pe::RT_GROUP_ICON) {
      name = it.Name;
      lang = it.Lang;
      break;
    }
  // Both updates work on a module that already parsed, so a refusal here aborts.
  if (!pe::UpdateResource(&u, pe::TResName::Int(pe::RT_GROUP_ICON), name, lang, group.data(),
                          std::uint32_t(group.size())) ||
      !pe::UpdateResource(&u, pe::TResName::Int(pe::RT_ICON), pe::TResName::Int(1), lang,
                          image.data(), std::uint32_t(image.size())))
    std::abort();

  std::vector<std::uint8_t> out;
  // The rebuild may refuse. Once it succeeds, the output must parse with as many items as were
  // written, and each must be found by type, name and language with the same bytes.
  if (!pe::RebuildModule(*u.Module, u.Items, out)) return 0;
  const std::unique_ptr<pe::TPeModule> back = pe::TPeModule::Parse(out);
  std::vector<pe::TResItem> items;
  if (!back || !pe::ReadAllResources(*back, items) || items.size() != u.Items.size()) std::abort();
  for (const pe::TResItem& want : u.Items) {
    const pe::HRSRC r = pe::FindResourceEx(back.get(), want.Type, want.Name, want.Lang);
    const std::uint8_t* got = pe::LoadResource(back.get(), r);
    if (!r || r->Size != want.Data.size() ||
        (r->Size && pe::TResData(std::vector<std::uint8_t>(got, got + r->Size)) != want.Data))
      std::abort();
  }
  return 0;
}
