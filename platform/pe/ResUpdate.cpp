#include "platform/pe/ResUpdate.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/pe/PeBytes.h"
#include "platform/sys/SafeFile.h"

namespace pe {

namespace {

constexpr std::uint32_t kRsrcCharacteristics = 0x40000040;  // initialised data, readable
constexpr std::uint32_t kInitializedData = 0x00000040;

std::uint64_t AlignUp(std::uint64_t v, std::uint32_t a) { return (v + a - 1) / a * a; }
bool PowerOfTwo(std::uint32_t v) { return v && !(v & (v - 1)); }

// Directory order: string names first, by their UTF-16 units, then identifiers by value.
bool NameLess(const TResName& a, const TResName& b) {
  if (a.IsInt != b.IsInt) return !a.IsInt;
  if (a.IsInt) return a.Id < b.Id;
  return a.Name < b.Name;
}

struct NameKey {
  TResName name;
  bool operator<(const NameKey& o) const { return NameLess(name, o.name); }
};

using LangMap = std::map<std::uint16_t, const TResItem*>;
using NameMap = std::map<NameKey, LangMap>;
using TypeMap = std::map<NameKey, NameMap>;

// The resource section for the items, its data entries pointing at rva.
std::vector<std::uint8_t> BuildSection(const std::vector<TResItem>& items, std::uint32_t rva) {
  TypeMap types;
  for (const TResItem& it : items) types[{it.Type}][{it.Name}][it.Lang] = &it;

  // Sizes first: all directories, then the strings, then the data entries, then the data.
  std::size_t dirBytes = 16 + 8 * types.size();
  std::size_t strBytes = 0;
  std::size_t leaves = 0;
  const auto strSize = [](const TResName& n) { return n.IsInt ? 0 : 2 + 2 * n.Name.size(); };
  for (const auto& [type, names] : types) {
    dirBytes += 16 + 8 * names.size();
    strBytes += strSize(type.name);
    for (const auto& [name, langs] : names) {
      dirBytes += 16 + 8 * langs.size();
      strBytes += strSize(name.name);
      leaves += langs.size();
    }
  }
  const std::size_t strAt = dirBytes;
  const std::size_t entryAt = AlignUp(strAt + strBytes, 8);
  std::size_t dataAt = entryAt + 16 * leaves;
  std::size_t total = dataAt;
  for (const TResItem& it : items) total = AlignUp(total, 8) + it.Data.size();
  std::vector<std::uint8_t> out(AlignUp(total, 8), 0);

  std::size_t nextDir = 0, nextStr = strAt, nextEntry = entryAt, nextData = dataAt;
  const auto dirHeader = [&](std::size_t named, std::size_t ids) {
    const std::size_t at = nextDir;
    WriteU16(&out[at + 12], std::uint16_t(named));
    WriteU16(&out[at + 14], std::uint16_t(ids));
    nextDir += 16 + 8 * (named + ids);
    return at + 16;
  };
  const auto nameField = [&](const TResName& n) -> std::uint32_t {
    if (n.IsInt) return n.Id;
    const std::size_t at = nextStr;
    WriteU16(&out[at], std::uint16_t(n.Name.size()));
    for (std::size_t k = 0; k < n.Name.size(); ++k) WriteU16(&out[at + 2 + 2 * k], n.Name[k]);
    nextStr += 2 + 2 * n.Name.size();
    return 0x80000000u | std::uint32_t(at);
  };
  const auto counts = [](const auto& map) {
    std::size_t named = 0;
    for (const auto& kv : map) named += kv.first.name.IsInt ? 0 : 1;
    return std::make_pair(named, map.size() - named);
  };

  // Breadth first: the type table, then every name table, then every language table.
  const auto [tn, ti] = counts(types);
  std::size_t typeSlot = dirHeader(tn, ti);
  std::vector<std::pair<std::size_t, const NameMap*>> nameTables;
  for (const auto& [type, names] : types) {
    nameTables.emplace_back(typeSlot, &names);
    WriteU32(&out[typeSlot], nameField(type.name));
    typeSlot += 8;
  }
  std::vector<std::pair<std::size_t, const LangMap*>> langTables;
  for (const auto& [slot, names] : nameTables) {
    const auto [nn, ni] = counts(*names);
    WriteU32(&out[slot + 4], 0x80000000u | std::uint32_t(nextDir));
    std::size_t nameSlot = dirHeader(nn, ni);
    for (const auto& [name, langs] : *names) {
      langTables.emplace_back(nameSlot, &langs);
      WriteU32(&out[nameSlot], nameField(name.name));
      nameSlot += 8;
    }
  }
  for (const auto& [slot, langs] : langTables) {
    WriteU32(&out[slot + 4], 0x80000000u | std::uint32_t(nextDir));
    std::size_t langSlot = dirHeader(0, langs->size());
    for (const auto& [lang, item] : *langs) {
      WriteU32(&out[langSlot], lang);
      WriteU32(&out[langSlot + 4], std::uint32_t(nextEntry));
      langSlot += 8;
      nextData = AlignUp(nextData, 8);
      WriteU32(&out[nextEntry], rva + std::uint32_t(nextData));
      WriteU32(&out[nextEntry + 4], std::uint32_t(item->Data.size()));
      WriteU32(&out[nextEntry + 8], item->CodePage);
      nextEntry += 16;
      if (!item->Data.empty()) std::memcpy(&out[nextData], item->Data.data(), item->Data.size());
      nextData += item->Data.size();
    }
  }
  return out;
}

bool Fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

// Where a file offset of the old module lands in the new one; false when it lies in bytes
// that do not survive the rewrite.
struct OffsetMap {
  std::uint64_t keptEnd;     // bytes before this stay where they are
  std::uint64_t dropBegin;   // the replaced resource data, gone
  std::uint64_t overlayOld;  // start of the data behind the last section
  std::uint64_t overlayNew;
  std::uint64_t certBegin, certEnd;  // removed from the overlay
  bool Map(std::uint64_t old, std::uint64_t& out) const {
    if (old < std::min(keptEnd, dropBegin)) {
      out = old;
      return true;
    }
    if (old < overlayOld || (old >= certBegin && old < certEnd)) return false;
    out = overlayNew + (old - overlayOld) - (old >= certEnd ? certEnd - certBegin : 0);
    return true;
  }
};

bool InRange(std::uint64_t v, std::uint64_t begin, std::uint64_t size) {
  return v >= begin && v - begin < size;
}

// Every item, and nothing else, is found in the module with its bytes.
bool ReadsBack(const std::unique_ptr<TPeModule>& m, const std::vector<TResItem>& items) {
  if (!m || !m->ResourcesValid()) return false;
  std::size_t count = 0;
  for (const TResTypeNode& t : m->Resources())
    for (const TResNameNode& n : t.Names) count += n.Langs.size();
  if (count != items.size()) return false;
  for (const TResItem& it : items) {
    const HRSRC r = FindResourceEx(m.get(), it.Type, it.Name, it.Lang);
    const std::uint8_t* data = LoadResource(m.get(), r);
    if (!r || r->Size != it.Data.size() || (r->Size && !data) ||
        (r->Size && std::memcmp(data, it.Data.data(), r->Size) != 0))
      return false;
  }
  return true;
}

}  // namespace

std::uint32_t PeCheckSum(const std::vector<std::uint8_t>& Bytes, std::size_t CheckSumOffset) {
  std::uint64_t sum = 0;
  const std::size_t n = Bytes.size();
  for (std::size_t i = 0; i < n; i += 2) {
    if (i == CheckSumOffset || i == CheckSumOffset + 2) continue;
    const std::uint32_t word = Bytes[i] | (i + 1 < n ? Bytes[i + 1] << 8 : 0);
    sum += word;
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return std::uint32_t(sum + n);
}

bool ReadAllResources(const TPeModule& Module, std::vector<TResItem>& Items) {
  if (!Module.ResourcesValid()) return false;
  for (const TResTypeNode& t : Module.Resources())
    for (const TResNameNode& n : t.Names)
      for (const TResLang& l : n.Langs) {
        const std::uint8_t* data = LoadResource(&Module, &l);
        if (!data && l.Size) return false;
        TResItem item{t.Type, n.Name, l.Lang, l.CodePage, {}};
        if (data) item.Data.assign(data, data + l.Size);
        Items.push_back(std::move(item));
      }
  return true;
}

bool RebuildModule(const TPeModule& Module, const std::vector<TResItem>& Items,
                   std::vector<std::uint8_t>& Out, std::string* Why) {
  const std::vector<std::uint8_t>& in = Module.Bytes();
  const std::vector<TSection>& sections = Module.Sections();
  const std::uint32_t fa = Module.FileAlignment(), sa = Module.SectionAlignment();
  if (!PowerOfTwo(fa) || !PowerOfTwo(sa) || fa < 0x200 || fa > 0x10000 || sa < 0x1000 || fa > sa)
    return Fail(Why, "unusual alignment");
  if (!Module.ResourcesValid()) return Fail(Why, "damaged resource directory");
  if (Module.NumberOfRvaAndSizes() <= kDirSecurity) return Fail(Why, "too few data directories");

  // Where the raw data of the sections ends and what lies behind it.
  std::uint64_t rawEnd = Module.SizeOfHeaders();
  std::uint64_t firstRaw = in.size();
  std::uint64_t imageEnd = 0;
  for (const TSection& s : sections) {
    if (s.SizeOfRawData) {
      rawEnd = std::max<std::uint64_t>(rawEnd, std::uint64_t(s.PointerToRawData) + s.SizeOfRawData);
      firstRaw = std::min<std::uint64_t>(firstRaw, s.PointerToRawData);
    }
    const std::uint32_t vs = s.VirtualSize ? s.VirtualSize : s.SizeOfRawData;
    imageEnd = std::max<std::uint64_t>(imageEnd, std::uint64_t(s.VirtualAddress) + vs);
  }
  if (rawEnd > in.size()) return Fail(Why, "headers past the end");

  // The old resource section is rewritten in place when it is the last one in memory and in
  // the file and holds nothing else; otherwise a new section is appended.
  const TDataDirectory res = Module.Directory(kDirResource);
  int inPlace = -1;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const TSection& s = sections[i];
    if (res.VirtualAddress == 0 || s.VirtualAddress != res.VirtualAddress || !s.SizeOfRawData)
      continue;
    const std::uint32_t vs = s.VirtualSize ? s.VirtualSize : s.SizeOfRawData;
    bool last = std::uint64_t(s.VirtualAddress) + vs == imageEnd &&
                std::uint64_t(s.PointerToRawData) + s.SizeOfRawData == rawEnd;
    for (int d = 0; d < int(Module.NumberOfRvaAndSizes()) && last; ++d) {
      if (d == kDirResource || d == kDirSecurity) continue;
      const TDataDirectory o = Module.Directory(d);
      if (o.VirtualAddress && InRange(o.VirtualAddress, s.VirtualAddress, AlignUp(vs, sa)))
        last = false;
    }
    if (last) inPlace = int(i);
  }

  const std::size_t opt = Module.OptionalHeaderOffset();
  const std::size_t table = Module.SectionTableOffset();
  std::uint64_t keptEnd, dropBegin, newRva;
  std::size_t headerAt;
  if (inPlace >= 0) {
    const TSection& s = sections[std::size_t(inPlace)];
    keptEnd = dropBegin = s.PointerToRawData;
    newRva = s.VirtualAddress;
    headerAt = table + 40 * std::size_t(inPlace);
  } else {
    headerAt = table + 40 * sections.size();
    if (sections.size() >= std::size_t(kMaxSections) || headerAt + 40 > Module.SizeOfHeaders() ||
        headerAt + 40 > firstRaw)
      return Fail(Why, "no room for another section header");
    for (std::size_t k = headerAt; k < headerAt + 40; ++k)
      if (in[k]) return Fail(Why, "the section table is followed by other data");
    keptEnd = rawEnd;
    dropBegin = rawEnd;
    newRva = AlignUp(imageEnd, sa);
  }
  const std::uint64_t newPtr = AlignUp(keptEnd, fa);
  if (newRva > 0x7FFF0000u) return Fail(Why, "image too large");
  const std::vector<std::uint8_t> section = BuildSection(Items, std::uint32_t(newRva));
  const std::uint64_t rawSize = AlignUp(section.size(), fa);

  // The certificate table no longer matches the module; it is dropped when it lies behind the
  // sections, as signing tools put it.
  const TDataDirectory cert = Module.Directory(kDirSecurity);
  std::uint64_t certBegin = in.size(), certEnd = in.size();
  if (cert.VirtualAddress || cert.Size) {
    if (cert.VirtualAddress < rawEnd || std::uint64_t(cert.VirtualAddress) + cert.Size > in.size())
      return Fail(Why, "certificate table inside the image");
    certBegin = cert.VirtualAddress;
    certEnd = certBegin + cert.Size;
  }
  const OffsetMap map{keptEnd, dropBegin, rawEnd, newPtr + rawSize, certBegin, certEnd};

  std::vector<std::uint8_t> out;
  out.reserve(newPtr + rawSize + (in.size() - rawEnd));
  out.assign(in.begin(), in.begin() + std::ptrdiff_t(keptEnd));
  out.resize(newPtr, 0);
  out.insert(out.end(), section.begin(), section.end());
  out.resize(newPtr + rawSize, 0);
  out.insert(out.end(), in.begin() + std::ptrdiff_t(rawEnd),
             in.begin() + std::ptrdiff_t(certBegin));
  out.insert(out.end(), in.begin() + std::ptrdiff_t(certEnd), in.end());
  if (out.size() > kMaxModuleBytes) return Fail(Why, "module too large");

  // Section header of the resources.
  bool counted = true;  // whether the section counts as initialised data
  std::uint32_t oldRaw = 0;
  if (inPlace >= 0) {
    oldRaw = sections[std::size_t(inPlace)].SizeOfRawData;
    counted = (sections[std::size_t(inPlace)].Characteristics & kInitializedData) != 0;
  } else {
    std::memcpy(&out[headerAt], ".rsrc\0\0\0", 8);
    WriteU32(&out[headerAt + 12], std::uint32_t(newRva));
    WriteU32(&out[headerAt + 36], kRsrcCharacteristics);
    WriteU16(&out[Module.PeOffset() + 6], std::uint16_t(sections.size() + 1));
  }
  WriteU32(&out[headerAt + 8], std::uint32_t(section.size()));
  WriteU32(&out[headerAt + 16], std::uint32_t(rawSize));
  WriteU32(&out[headerAt + 20], std::uint32_t(newPtr));

  // Optional header: image size, initialised data, the two directories.
  std::uint64_t newImageEnd = newRva + section.size();
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const TSection& s = sections[i];
    if (int(i) == inPlace) continue;
    const std::uint32_t vs = s.VirtualSize ? s.VirtualSize : s.SizeOfRawData;
    newImageEnd = std::max<std::uint64_t>(newImageEnd, std::uint64_t(s.VirtualAddress) + vs);
  }
  WriteU32(&out[opt + 56], std::uint32_t(AlignUp(newImageEnd, sa)));
  if (counted) WriteU32(&out[opt + 8], std::uint32_t(ReadU32(&out[opt + 8]) - oldRaw + rawSize));
  const std::size_t dirs = opt + (Module.IsPe32Plus() ? 112 : 96);
  WriteU32(&out[dirs + 8 * kDirResource], std::uint32_t(newRva));
  WriteU32(&out[dirs + 8 * kDirResource + 4], std::uint32_t(section.size()));
  WriteU32(&out[dirs + 8 * kDirSecurity], 0);
  WriteU32(&out[dirs + 8 * kDirSecurity + 4], 0);

  // File offsets behind the sections move with the data they name.
  const std::size_t symAt = Module.PeOffset() + 12;
  if (const std::uint32_t sym = ReadU32(&in[symAt]); sym) {
    std::uint64_t moved;
    if (!map.Map(sym, moved) || moved > 0xFFFFFFFFu) return Fail(Why, "symbol table lost");
    WriteU32(&out[symAt], std::uint32_t(moved));
  }
  const TDataDirectory debug = Module.Directory(kDirDebug);
  std::size_t debugAt = 0;
  if (debug.VirtualAddress && debug.Size >= 28 &&
      Module.RvaToOffset(debug.VirtualAddress, debug.Size, debugAt)) {
    for (std::uint32_t k = 0; k + 28 <= debug.Size; k += 28) {
      const std::size_t field = debugAt + k + 24;
      const std::uint32_t ptr = ReadU32(&in[field]);
      std::uint64_t moved;
      if (!ptr) continue;
      if (!map.Map(ptr, moved) || moved > 0xFFFFFFFFu || field >= map.keptEnd)
        return Fail(Why, "debug data lost");
      WriteU32(&out[field], std::uint32_t(moved));
    }
  }

  if (ReadU32(&in[opt + 64]) != 0) WriteU32(&out[opt + 64], PeCheckSum(out, opt + 64));

  // What we wrote must read back as the module with exactly these resources.
  auto written = std::make_shared<std::vector<std::uint8_t>>(std::move(out));
  if (!ReadsBack(TPeModule::Parse(written), Items))
    return Fail(Why, "rewritten module does not read back");
  Out = std::move(*written);
  return true;
}

HUPDATE BeginUpdateResource(const std::string& FileName, bool DeleteExisting) {
  HUPDATE u(new TResourceUpdate);
  u->FileName = FileName;
  u->Module = LoadLibraryEx(FileName);
  if (!u->Module) return nullptr;
  if (!DeleteExisting && !ReadAllResources(*u->Module, u->Items)) return nullptr;
  return u;
}

bool UpdateResource(TResourceUpdate* Update, const TResName& Type, const TResName& Name,
                    std::uint16_t Lang, const void* Data, std::uint32_t Size) {
  if (!Update) return false;
  std::vector<TResItem>& items = Update->Items;
  auto it = std::find_if(items.begin(), items.end(), [&](const TResItem& r) {
    return r.Type.Matches(Type) && r.Name.Matches(Name) && r.Lang == Lang;
  });
  if (!Data || Size == 0) {
    if (it == items.end()) return false;
    items.erase(it);
    return true;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(Data);
  if (it != items.end()) {
    it->Data.assign(bytes, bytes + Size);
    return true;
  }
  // A new language of an existing name or type keeps the spelling the module uses.
  TResItem item{Type, Name, Lang, 0, std::vector<std::uint8_t>(bytes, bytes + Size)};
  for (const TResItem& r : items) {
    if (r.Type.Matches(Type)) item.Type = r.Type;
    if (r.Type.Matches(Type) && r.Name.Matches(Name)) item.Name = r.Name;
  }
  items.push_back(std::move(item));
  return true;
}

bool EndUpdateResource(HUPDATE Update, bool Discard) {
  if (!Update) return false;
  if (Discard) return true;
  std::vector<std::uint8_t> out;
  if (!RebuildModule(*Update->Module, Update->Items, out)) return false;
  TSafeFile file;
  return file.Open(Update->FileName) && file.Write(out.data(), out.size()) && file.Commit();
}

}  // namespace pe
