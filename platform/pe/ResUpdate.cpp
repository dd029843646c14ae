#include "platform/pe/ResUpdate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <new>

#include "platform/pe/PeBytes.h"
#include "platform/sys/Aside.h"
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

const std::uint8_t kZeros[1 << 16] = {};

// The PE checksum: 16-bit words added with their carries folded back, then the file's length.
class TCheckSum {
 public:
  void Add(const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    if (odd_ && n) {
      sum_ += std::uint64_t(p[0]) << 8;
      odd_ = false;
      i = 1;
    }
    // Two words at a time: 2^16 is 1 modulo 0xFFFF, so a 32-bit word counts as its halves.
    std::uint64_t words = 0;
    for (; i + 4 <= n; i += 4) words += ReadU32(p + i);
    if (i + 2 <= n) {
      words += ReadU16(p + i);
      i += 2;
    }
    if (i < n) {
      words += p[i];
      odd_ = true;
    }
    length_ += n;
    sum_ += (words & 0xFFFFFFFFu) + (words >> 32);
    sum_ = (sum_ & 0xFFFFFFFFu) + (sum_ >> 32);
  }
  std::uint32_t Finish() const {
    std::uint64_t s = sum_;
    while (s >> 16) s = (s & 0xFFFF) + (s >> 16);
    return std::uint32_t(s + length_);
  }

 private:
  std::uint64_t sum_ = 0;
  std::uint64_t length_ = 0;
  bool odd_ = false;
};

// The module as it will be written: spans in file order, each bytes of the old module (copied
// from its file where it has one), bytes an item owns, or bytes made here.
class TLayout {
 public:
  struct Span {
    const std::uint8_t* data;
    std::uint64_t size;
    bool kept;  // the old module's bytes from offset from on
    std::uint64_t from;
    std::uint8_t* own;  // bytes made here, which patches may change
  };

  explicit TLayout(const TPeModule& m) : m_(m) {}

  void Keep(std::uint64_t at, std::uint64_t n) {
    if (n) Push({m_.Data() + at, n, true, at, nullptr});
  }
  // Bytes that outlive the layout: an item's own, or the old module's.
  void Refer(const std::uint8_t* p, std::uint64_t n) {
    if (!n) return;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p),
                         base = reinterpret_cast<std::uintptr_t>(m_.Data());
    if (at >= base && n <= m_.Size() && at - base <= m_.Size() - n)
      Keep(at - base, n);
    else
      Push({p, n, false, 0, nullptr});
  }
  // n new bytes, zero until filled.
  std::uint8_t* Add(std::size_t n) {
    owned_.emplace_back(n, 0);
    std::uint8_t* p = owned_.back().data();
    if (n) Push({p, n, false, 0, p});
    return p;
  }
  void PadTo(std::uint64_t end) {
    while (size_ < end)
      Push({kZeros, std::min<std::uint64_t>(end - size_, sizeof kZeros), false, 0, nullptr});
  }
  std::uint64_t size() const { return size_; }

  // Where an old file offset lands in the new file; false for bytes that are not kept.
  bool Map(std::uint64_t old, std::uint64_t& out) const {
    for (std::size_t i = 0; i < spans_.size(); ++i) {
      const Span& p = spans_[i];
      if (p.kept && old >= p.from && old - p.from < p.size) {
        out = starts_[i] + (old - p.from);
        return true;
      }
    }
    return false;
  }

  // The bytes [at, at + n) of the new file when they lie in one span; null otherwise.
  const std::uint8_t* At(std::uint64_t at, std::uint64_t n) const {
    const std::size_t i = Find(at);
    if (i == spans_.size() || at - starts_[i] + n > spans_[i].size) return nullptr;
    return spans_[i].data + (at - starts_[i]);
  }

  // Sets a 32-bit field of the new file; false when it does not lie in one span.
  bool Patch32(std::uint64_t at, std::uint32_t v) {
    std::size_t i = Find(at);
    if (i == spans_.size() || at - starts_[i] + 4 > spans_[i].size) return false;
    if (!spans_[i].own) {
      // The field gets four bytes of its own between the two halves of the span.
      const Span whole = spans_[i];
      const std::uint64_t head = at - starts_[i];
      owned_.emplace_back(whole.data + head, whole.data + head + 4);
      std::uint8_t* four = owned_.back().data();
      const Span parts[3] = {{whole.data, head, whole.kept, whole.from, nullptr},
                             {four, 4, false, 0, four},
                             {whole.data + head + 4, whole.size - head - 4, whole.kept,
                              whole.from + head + 4, nullptr}};
      spans_.erase(spans_.begin() + std::ptrdiff_t(i));
      spans_.insert(spans_.begin() + std::ptrdiff_t(i), parts, parts + 3);
      starts_.insert(starts_.begin() + std::ptrdiff_t(i) + 1,
                     {starts_[i] + head, starts_[i] + head + 4});
      i += 1;
    }
    WriteU32(spans_[i].own + (at - starts_[i]), v);
    return true;
  }

  // The checksum of the new file, reading kept bytes from the old file where there is one;
  // false when they cannot all be read.
  bool CheckSum(std::uint32_t& Sum) const {
    TCheckSum sum;
    std::vector<std::uint8_t> chunk;
    for (const Span& p : spans_) {
      if (!p.kept || m_.FileDescriptor() < 0) {
        sum.Add(p.data, std::size_t(p.size));
        continue;
      }
      // Small enough to come from the heap, so that its pages are not new at every call.
      chunk.resize(std::size_t(std::min<std::uint64_t>(p.size, 1 << 16)));
      for (std::uint64_t done = 0; done < p.size;) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(p.size - done, chunk.size()));
        const ssize_t got = ::pread(m_.FileDescriptor(), chunk.data(), n, off_t(p.from + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        sum.Add(chunk.data(), std::size_t(got));
        done += std::uint64_t(got);
      }
    }
    Sum = sum.Finish();
    return true;
  }

  // False when kept bytes of the old module cannot be read.
  bool Flatten(std::vector<std::uint8_t>& out) const {
    out.clear();
    out.reserve(std::size_t(size_));
    for (const Span& p : spans_) {
      if (p.kept && !m_.Fill(p.from, p.size)) return false;
      out.insert(out.end(), p.data, p.data + p.size);
    }
    return true;
  }

  // The new file with only the bytes made here in place (headers, the resource directory):
  // enough to parse it, while the resources' data are read through At. Null when memory runs
  // out.
  std::shared_ptr<std::uint8_t> Probe() const {
    std::shared_ptr<std::uint8_t> probe(new (std::nothrow) std::uint8_t[std::size_t(size_)],
                                        std::default_delete<std::uint8_t[]>());
    if (!probe) return nullptr;
    for (std::size_t i = 0; i < spans_.size(); ++i)
      if (spans_[i].own) std::memcpy(probe.get() + starts_[i], spans_[i].data, spans_[i].size);
    return probe;
  }

  bool Write(TSafeFile& file) const {
    for (const Span& p : spans_) {
      const bool ok = p.kept && m_.FileDescriptor() >= 0
                          ? file.WriteFrom(m_.FileDescriptor(), p.from, p.size)
                          : file.Write(p.data, std::size_t(p.size));
      if (!ok) return false;
    }
    return true;
  }

 private:
  void Push(const Span& p) {
    spans_.push_back(p);
    starts_.push_back(size_);
    size_ += p.size;
  }
  std::size_t Find(std::uint64_t at) const {
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), at);
    if (it == starts_.begin()) return spans_.size();
    const std::size_t i = std::size_t(it - starts_.begin()) - 1;
    return at - starts_[i] < spans_[i].size ? i : spans_.size();
  }

  const TPeModule& m_;
  std::vector<Span> spans_;
  std::vector<std::uint64_t> starts_;
  std::deque<std::vector<std::uint8_t>> owned_;
  std::uint64_t size_ = 0;
};

// The resource section of the items: the directory, then each item's data in the order the
// directory names them, 8-aligned.
struct TNewSection {
  std::vector<std::uint8_t> dir;
  std::vector<std::size_t> rvaFields;  // data entries' RVA fields, relative to the section
  std::vector<std::pair<std::uint64_t, const TResItem*>> data;
  std::uint64_t size = 0;

  void Emit(TLayout& out, std::uint32_t rva) const {
    const std::uint64_t base = out.size();
    std::uint8_t* d = out.Add(dir.size());
    std::memcpy(d, dir.data(), dir.size());
    for (const std::size_t f : rvaFields) WriteU32(d + f, ReadU32(d + f) + rva);
    for (const auto& [at, item] : data) {
      out.PadTo(base + at);
      out.Refer(item->Data.address(), item->Data.size());
    }
    out.PadTo(base + size);
  }
};

TNewSection BuildSection(const std::vector<TResItem>& items) {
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
  const std::size_t dataAt = entryAt + 16 * leaves;
  TNewSection sec;
  std::vector<std::uint8_t>& out = sec.dir;
  out.assign(dataAt, 0);

  std::size_t nextDir = 0, nextStr = strAt, nextEntry = entryAt;
  std::uint64_t nextData = dataAt;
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
      WriteU32(&out[nextEntry], std::uint32_t(nextData));
      WriteU32(&out[nextEntry + 4], std::uint32_t(item->Data.size()));
      WriteU32(&out[nextEntry + 8], item->CodePage);
      sec.rvaFields.push_back(nextEntry);
      sec.data.emplace_back(nextData, item);
      nextEntry += 16;
      nextData += item->Data.size();
    }
  }
  sec.size = AlignUp(nextData, 8);
  return sec;
}

bool Fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

bool InRange(std::uint64_t v, std::uint64_t begin, std::uint64_t size) {
  return v >= begin && v - begin < size;
}

// Every item, and nothing else, is found in the new module (parsed from m) with its bytes as
// the layout places them.
bool ReadsBack(const std::unique_ptr<TPeModule>& m, const std::vector<TResItem>& items,
               const TLayout& layout) {
  if (!m || !m->ResourcesValid()) return false;
  std::size_t count = 0;
  for (const TResTypeNode& t : m->Resources())
    for (const TResNameNode& n : t.Names) count += n.Langs.size();
  if (count != items.size()) return false;
  for (const TResItem& it : items) {
    const HRSRC r = FindResourceEx(m.get(), it.Type, it.Name, it.Lang);
    if (!r || r->Size != it.Data.size()) return false;
    if (!r->Size) continue;
    std::size_t at = 0;
    if (!m->RvaToOffset(r->DataRva, r->Size, at)) return false;
    const std::uint8_t* data = layout.At(at, r->Size);
    if (!data) return false;
    if (data == it.Data.address()) continue;
    const std::uint8_t* want = it.Data.data();
    if (!want || std::memcmp(data, want, r->Size) != 0) return false;
  }
  return true;
}

// Lays out the module with a resource section holding the items. With SumAt, a checksum field
// is left 0 and its offset given there (0 for a module without a checksum), for the caller to
// fill; otherwise it is filled.
bool Plan(const TPeModule& Module, const std::vector<TResItem>& Items, TLayout& out,
          std::string* Why, std::size_t* SumAt = nullptr) {
  const std::uint8_t* in = Module.Data();
  const std::size_t inSize = Module.Size();
  const std::vector<TSection>& sections = Module.Sections();
  const std::uint32_t fa = Module.FileAlignment(), sa = Module.SectionAlignment();
  if (!PowerOfTwo(fa) || !PowerOfTwo(sa) || fa < 0x200 || fa > 0x10000 || sa < 0x1000 || fa > sa)
    return Fail(Why, "unusual alignment");
  if (!Module.ResourcesValid()) return Fail(Why, "damaged resource directory");
  if (Module.NumberOfRvaAndSizes() <= kDirSecurity) return Fail(Why, "too few data directories");

  // Where the raw data of the sections ends and what lies behind it.
  std::uint64_t rawEnd = Module.SizeOfHeaders();
  std::uint64_t firstRaw = inSize;
  std::uint64_t imageEnd = 0;
  const auto virtualSize = [](const TSection& s) {
    return s.VirtualSize ? s.VirtualSize : s.SizeOfRawData;
  };
  for (const TSection& s : sections) {
    if (s.SizeOfRawData) {
      rawEnd = std::max<std::uint64_t>(rawEnd, std::uint64_t(s.PointerToRawData) + s.SizeOfRawData);
      firstRaw = std::min<std::uint64_t>(firstRaw, s.PointerToRawData);
    }
    imageEnd = std::max<std::uint64_t>(imageEnd, std::uint64_t(s.VirtualAddress) + virtualSize(s));
  }
  if (rawEnd > inSize) return Fail(Why, "headers past the end");
  const std::size_t opt = Module.OptionalHeaderOffset();
  const std::size_t table = Module.SectionTableOffset();
  const std::uint64_t headersEnd = std::min<std::uint64_t>(Module.SizeOfHeaders(), firstRaw);
  if (table + 40 * sections.size() > headersEnd) return Fail(Why, "headers overlap the sections");
  if (!Module.Fill(0, headersEnd)) return Fail(Why, "headers cannot be read");

  // The old resource section: the one the directory starts, holding nothing another directory
  // names.
  const TDataDirectory res = Module.Directory(kDirResource);
  int old = -1;
  bool alone = false, last = false;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const TSection& s = sections[i];
    if (res.VirtualAddress == 0 || s.VirtualAddress != res.VirtualAddress || !s.SizeOfRawData)
      continue;
    old = int(i);
    last = std::uint64_t(s.VirtualAddress) + virtualSize(s) == imageEnd &&
           std::uint64_t(s.PointerToRawData) + s.SizeOfRawData == rawEnd;
    alone = true;
    for (int d = 0; d < int(Module.NumberOfRvaAndSizes()) && alone; ++d) {
      if (d == kDirResource || d == kDirSecurity) continue;
      const TDataDirectory o = Module.Directory(d);
      if (o.VirtualAddress &&
          InRange(o.VirtualAddress, s.VirtualAddress, AlignUp(virtualSize(s), sa)))
        alone = false;
    }
  }
  const TSection* oldSec = old >= 0 ? &sections[std::size_t(old)] : nullptr;

  TNewSection section = BuildSection(Items);
  // In place when the old section is the last one or the new one fits in its room (its bytes
  // in the file, and its addresses up to the next section).
  bool inPlace = false;
  if (oldSec && alone) {
    std::uint64_t room = ~0ull;
    for (const TSection& s : sections)
      if (s.VirtualAddress > oldSec->VirtualAddress)
        room = std::min<std::uint64_t>(room, s.VirtualAddress - oldSec->VirtualAddress);
    inPlace = last || (section.size <= oldSec->SizeOfRawData && section.size <= room &&
                       oldSec->PointerToRawData % fa == 0);
  }
  // Otherwise the old section gives up its bytes when nothing else points into it and the
  // sections behind it in the file can move up by whole file alignments.
  bool reclaim = !inPlace && oldSec && alone && oldSec->PointerToRawData % fa == 0 &&
                 oldSec->SizeOfRawData % fa == 0 && oldSec->PointerToRawData >= headersEnd;
  for (std::size_t i = 0; i < sections.size() && reclaim; ++i) {
    const TSection& s = sections[i];
    if (int(i) == old || !s.SizeOfRawData) continue;
    const std::uint64_t begin = s.PointerToRawData, end = begin + s.SizeOfRawData;
    if (end > oldSec->PointerToRawData &&
        begin < std::uint64_t(oldSec->PointerToRawData) + oldSec->SizeOfRawData)
      reclaim = false;
  }

  std::size_t headerAt;
  if (inPlace) {
    headerAt = table + 40 * std::size_t(old);
  } else {
    headerAt = table + 40 * sections.size();
    if (sections.size() >= std::size_t(kMaxSections) || headerAt + 40 > headersEnd)
      return Fail(Why, "no room for another section header");
    for (std::size_t k = headerAt; k < headerAt + 40; ++k)
      if (in[k]) return Fail(Why, "the section table is followed by other data");
  }

  // The certificate table no longer matches the module; it is dropped when it lies behind the
  // sections, as signing tools put it.
  const TDataDirectory cert = Module.Directory(kDirSecurity);
  std::uint64_t certBegin = inSize, certEnd = inSize;
  if (cert.VirtualAddress || cert.Size) {
    if (cert.VirtualAddress < rawEnd || std::uint64_t(cert.VirtualAddress) + cert.Size > inSize)
      return Fail(Why, "certificate table inside the image");
    certBegin = cert.VirtualAddress;
    certEnd = certBegin + cert.Size;
  }

  // The new file: headers, the sections' bytes, the new section, what lay behind the sections.
  std::uint8_t* hdr = out.Add(std::size_t(headersEnd));
  std::memcpy(hdr, in, std::size_t(headersEnd));
  std::uint64_t newRva, newPtr, rawSize;
  const auto overlay = [&] {
    out.Keep(rawEnd, certBegin - rawEnd);
    out.Keep(certEnd, inSize - certEnd);
  };
  if (inPlace) {
    out.Keep(headersEnd, oldSec->PointerToRawData - headersEnd);
    newPtr = AlignUp(out.size(), fa);
    newRva = oldSec->VirtualAddress;
    rawSize = last ? AlignUp(section.size, fa) : oldSec->SizeOfRawData;
    out.PadTo(newPtr);
    section.Emit(out, std::uint32_t(newRva));
    out.PadTo(newPtr + rawSize);
    if (!last)
      out.Keep(std::uint64_t(oldSec->PointerToRawData) + oldSec->SizeOfRawData,
               rawEnd - oldSec->PointerToRawData - oldSec->SizeOfRawData);
    overlay();
  } else {
    if (reclaim) {
      const std::uint64_t oldEnd = std::uint64_t(oldSec->PointerToRawData) + oldSec->SizeOfRawData;
      out.Keep(headersEnd, oldSec->PointerToRawData - headersEnd);
      out.Keep(oldEnd, rawEnd - oldEnd);
    } else {
      out.Keep(headersEnd, rawEnd - headersEnd);
    }
    newPtr = AlignUp(out.size(), fa);
    newRva = AlignUp(imageEnd, sa);
    rawSize = AlignUp(section.size, fa);
    if (newRva > 0x7FFF0000u) return Fail(Why, "image too large");
    out.PadTo(newPtr);
    section.Emit(out, std::uint32_t(newRva));
    out.PadTo(newPtr + rawSize);
    overlay();
  }
  if (out.size() > kMaxModuleBytes) return Fail(Why, "module too large");

  // Section headers: the sections' bytes where they now lie, the resources' new place.
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const TSection& s = sections[i];
    if (!s.SizeOfRawData || (inPlace && int(i) == old)) continue;
    std::uint64_t moved = 0;
    if (!out.Map(s.PointerToRawData, moved)) {
      if (!reclaim || int(i) != old) return Fail(Why, "section data lost");
      moved = 0;
      WriteU32(&hdr[table + 40 * i + 16], 0);
    }
    WriteU32(&hdr[table + 40 * i + 20], std::uint32_t(moved));
  }
  bool counted = true;  // whether the new section counts as initialised data
  std::uint64_t initialised = ReadU32(&hdr[opt + 8]);
  if (inPlace) {
    initialised -= std::min<std::uint64_t>(initialised, oldSec->SizeOfRawData);
    counted = (oldSec->Characteristics & kInitializedData) != 0;
  } else {
    if (reclaim && (oldSec->Characteristics & kInitializedData))
      initialised -= std::min<std::uint64_t>(initialised, oldSec->SizeOfRawData);
    std::memcpy(&hdr[headerAt], ".rsrc\0\0\0", 8);
    WriteU32(&hdr[headerAt + 12], std::uint32_t(newRva));
    WriteU32(&hdr[headerAt + 36], kRsrcCharacteristics);
    WriteU16(&hdr[Module.PeOffset() + 6], std::uint16_t(sections.size() + 1));
  }
  WriteU32(&hdr[headerAt + 8], std::uint32_t(section.size));
  WriteU32(&hdr[headerAt + 16], std::uint32_t(rawSize));
  WriteU32(&hdr[headerAt + 20], std::uint32_t(newPtr));

  // Optional header: image size, initialised data, the two directories.
  std::uint64_t newImageEnd = newRva + section.size;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (inPlace && int(i) == old) continue;
    newImageEnd = std::max<std::uint64_t>(
        newImageEnd, std::uint64_t(sections[i].VirtualAddress) + virtualSize(sections[i]));
  }
  WriteU32(&hdr[opt + 56], std::uint32_t(AlignUp(newImageEnd, sa)));
  if (counted) WriteU32(&hdr[opt + 8], std::uint32_t(initialised + rawSize));
  const std::size_t dirs = opt + (Module.IsPe32Plus() ? 112 : 96);
  WriteU32(&hdr[dirs + 8 * kDirResource], std::uint32_t(newRva));
  WriteU32(&hdr[dirs + 8 * kDirResource + 4], std::uint32_t(section.size));
  WriteU32(&hdr[dirs + 8 * kDirSecurity], 0);
  WriteU32(&hdr[dirs + 8 * kDirSecurity + 4], 0);

  // File offsets in the headers and the debug directory move with the data they name.
  const std::size_t symAt = Module.PeOffset() + 12;
  if (const std::uint32_t sym = ReadU32(&in[symAt]); sym) {
    std::uint64_t moved;
    if (!out.Map(sym, moved) || moved > 0xFFFFFFFFu) return Fail(Why, "symbol table lost");
    WriteU32(&hdr[symAt], std::uint32_t(moved));
  }
  const TDataDirectory debug = Module.Directory(kDirDebug);
  std::size_t debugAt = 0;
  if (debug.VirtualAddress && debug.Size >= 28 &&
      Module.RvaToOffset(debug.VirtualAddress, debug.Size, debugAt)) {
    if (!Module.Fill(debugAt, debug.Size)) return Fail(Why, "debug directory cannot be read");
    for (std::uint32_t k = 0; k + 28 <= debug.Size; k += 28) {
      const std::size_t field = debugAt + k + 24;
      const std::uint32_t ptr = ReadU32(&in[field]);
      std::uint64_t moved, fieldAt;
      if (!ptr) continue;
      if (!out.Map(ptr, moved) || moved > 0xFFFFFFFFu ||
          !(field + 4 <= headersEnd ? (fieldAt = field, true) : out.Map(field, fieldAt)) ||
          !out.Patch32(fieldAt, std::uint32_t(moved)))
        return Fail(Why, "debug data lost");
    }
  }

  if (SumAt) *SumAt = 0;
  if (ReadU32(&in[opt + 64]) != 0) {
    WriteU32(&hdr[opt + 64], 0);
    if (SumAt)
      *SumAt = opt + 64;
    else if (std::uint32_t sum; out.CheckSum(sum))
      WriteU32(&hdr[opt + 64], sum);
    else
      return Fail(Why, "module cannot be read");
  }
  return true;
}

}  // namespace

const std::uint8_t* TResData::data() const {
  if (!view_) return own_.data();
  return !read_ || read_() ? view_ : nullptr;
}

bool TResData::operator==(const TResData& o) const {
  if (size() != o.size()) return false;
  if (size() == 0 || address() == o.address()) return true;
  const std::uint8_t *a = data(), *b = o.data();
  return a && b && std::memcmp(a, b, size()) == 0;
}

std::uint32_t PeCheckSum(const std::vector<std::uint8_t>& Bytes, std::size_t CheckSumOffset) {
  TCheckSum sum;
  const std::size_t at = std::min(CheckSumOffset, Bytes.size());
  const std::size_t after = std::min(at + 4, Bytes.size());
  sum.Add(Bytes.data(), at);
  sum.Add(kZeros, after - at);
  sum.Add(Bytes.data() + after, Bytes.size() - after);
  return sum.Finish();
}

bool ReadAllResources(const TPeModule& Module, std::vector<TResItem>& Items) {
  if (!Module.ResourcesValid()) return false;
  const TModuleReader reader = Module.Reader();
  for (const TResTypeNode& t : Module.Resources())
    for (const TResNameNode& n : t.Names)
      for (const TResLang& l : n.Langs) {
        // Where the bytes lie, not read: what the module keeps is copied file to file.
        const std::uint8_t* data = LoadResourceHead(&Module, &l, 0);
        if (!data && l.Size) return false;
        std::function<bool()> read;
        if (reader && data)
          read = [reader, at = std::uint64_t(data - Module.Data()), count = l.Size] {
            return reader(at, count);
          };
        Items.push_back(
            TResItem{t.Type, n.Name, l.Lang, l.CodePage,
                     TResData::View(Module.Owner(), data, data ? l.Size : 0, std::move(read))});
      }
  return true;
}

bool RebuildModule(const TPeModule& Module, const std::vector<TResItem>& Items,
                   std::vector<std::uint8_t>& Out, std::string* Why) {
  TLayout layout(Module);
  if (!Plan(Module, Items, layout, Why)) return false;
  auto written = std::make_shared<std::vector<std::uint8_t>>();
  if (!layout.Flatten(*written)) return Fail(Why, "module cannot be read");
  // What we wrote must read back as the module with exactly these resources.
  if (!ReadsBack(TPeModule::Parse(written), Items, layout))
    return Fail(Why, "rewritten module does not read back");
  Out = std::move(*written);
  return true;
}

HUPDATE BeginUpdateResource(const std::string& FileName, bool DeleteExisting) {
  return BeginUpdateResource(FileName, LoadLibraryEx(FileName), DeleteExisting);
}

HUPDATE BeginUpdateResource(const std::string& FileName, HMODULE Module, bool DeleteExisting) {
  if (!Module) return nullptr;
  HUPDATE u(new TResourceUpdate);
  u->FileName = FileName;
  u->Module = std::move(Module);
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
    it->Data = TResData(std::vector<std::uint8_t>(bytes, bytes + Size));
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

bool EndUpdateResource(HUPDATE Update, bool Discard, const std::function<bool()>& Confirm) {
  if (!Update) return false;
  if (Discard) return true;
  TLayout layout(*Update->Module);
  std::size_t sumAt = 0;
  if (!Plan(*Update->Module, Update->Items, layout, nullptr, &sumAt)) return false;
  // The new headers and resources must read back before anything is written; the bytes kept
  // from the old file are not touched for that.
  const std::shared_ptr<std::uint8_t> probe = layout.Probe();
  if (!probe || !ReadsBack(TPeModule::Parse(probe, probe.get(), std::size_t(layout.size())),
                           Update->Items, layout))
    return false;
  // The checksum reads the kept bytes while they are copied, and goes in behind them.
  std::uint32_t checksum = 0;
  std::future<bool> sum;
  if (sumAt) sum = RunAside([&layout, &checksum] { return layout.CheckSum(checksum); });
  TSafeFile file;
  if (!file.Open(Update->FileName)) return false;
  // The new module replaces only the file that was read, not one put at its name meanwhile.
  if (const int fd = Update->Module->FileDescriptor(); fd >= 0) {
    struct stat read;
    if (::fstat(fd, &read) != 0) return false;
    file.RequireTarget(read);
  }
  if (!layout.Write(file)) return false;
  if (sumAt) {
    std::uint8_t field[4];
    if (!sum.get()) return false;
    WriteU32(field, checksum);
    if (!file.WriteAt(sumAt, field, sizeof field)) return false;
  }
  // Bytes copied from a module that changed meanwhile may not belong together.
  if (Update->Module->Changed()) return false;
  return (!Confirm || Confirm()) && file.Commit();
}

}  // namespace pe
