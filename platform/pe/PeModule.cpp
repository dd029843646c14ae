/*
 * Parses a PE32 or PE32+ module's headers, section table and resource tree from bytes whose pages
 * may be filled only as they are needed, and answers resource lookups over that tree. Parse
 * records the bytes and their owner, then ParseHeaders fills and checks only the header pages, and
 * ParseResources walks the resource directory into resources_. A damaged directory does not fail
 * the parse; it only leaves resourcesValid_ false and the tree empty. The lookup functions search
 * only a valid tree and return pointers into it, and LoadResourceHead maps a resource's RVA
 * through RvaToOffset before filling its bytes. Icon extraction picks an image from a group's
 * entries and copies its bytes through a TPartReader.
 */
#include "platform/pe/PeModule.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "platform/pe/FileReader.h"
#include "platform/pe/IconGroup.h"
#include "platform/pe/PeBytes.h"

namespace pe {

namespace {

// Subtracts a fixed offset from a few lowercase ranges so that two names compare without regard to
// case; any other unit is returned unchanged. For example u'b' (0x62) becomes u'B' (0x42).
char16_t FoldCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return char16_t(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 32);
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return char16_t(c - 32);
  if (c >= 0x430 && c <= 0x44F) return char16_t(c - 32);
  if (c >= 0x450 && c <= 0x45F) return char16_t(c - 80);
  return c;
}

// Standard UTF-8 encoding in one to four bytes. For example, 0xE9 gives 0xC0|(0xE9>>6)=0xC3, then
// 0x80|(0xE9&0x3F)=0xA9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

}  // namespace

// An integer never matches a string. Strings of equal length are compared unit by unit after
// FoldCase.
bool TResName::Matches(const TResName& other) const {
  if (IsInt != other.IsInt) return false;
  if (IsInt) return Id == other.Id;
  if (Name.size() != other.Name.size()) return false;
  for (std::size_t i = 0; i < Name.size(); ++i)
    if (FoldCase(Name[i]) != FoldCase(other.Name[i])) return false;
  return true;
}

std::string TResName::Text() const {
  if (IsInt) return std::to_string(Id);
  std::string out;
  for (std::size_t i = 0; i < Name.size(); ++i) {
    std::uint32_t c = Name[i];
    // A high surrogate followed by a low one is joined into one code point. For example, D83D DE00
    // gives 0x10000 + (0x3D<<10) + 0x200 = 0x1F600, and i skips the low half.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < Name.size() && Name[i + 1] >= 0xDC00 &&
        Name[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (Name[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // a lone surrogate
    }
    AppendUtf8(out, c);
  }
  return out;
}

TDataDirectory TPeModule::Directory(int index) const {
  // An index past the count the header declares returns a zeroed entry, so callers read
  // VirtualAddress 0 as "absent".
  if (index < 0 || std::uint32_t(index) >= numDirs_) return {};
  return dirs_[index];
}

std::unique_ptr<TPeModule> TPeModule::Parse(std::vector<std::uint8_t> bytes) {
  // The vector moves into a shared owner, so the module's pointers stay valid for as long as the
  // module lives.
  return Parse(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
}

std::unique_ptr<TPeModule> TPeModule::Parse(
    std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
  if (!bytes) return nullptr;
  // Data and size are taken before bytes is moved into the call, which would leave bytes null.
  const std::uint8_t* data = bytes->data();
  const std::size_t size = bytes->size();
  return Parse(std::move(bytes), data, size);
}

std::unique_ptr<TPeModule> TPeModule::Parse(std::shared_ptr<const void> Owner,
                                            const std::uint8_t* Data, std::size_t Size) {
  if (!Data && Size) return nullptr;
  std::unique_ptr<TPeModule> m(new TPeModule);
  m->owner_ = std::move(Owner);
  m->data_ = Data;
  m->size_ = Size;
  // Only header damage makes Parse return null; damaged resources only mark the tree invalid.
  if (!m->ParseHeaders()) return nullptr;
  m->ParseResources();
  return m;
}

bool TPeModule::ParseHeaders() {
  const TBytes b(data_, size_);
  // The headers' pages alone: what follows them is seldom wanted, and memory filled costs.
  if (!Fill(0, 64, false) || b.u16(0) != 0x5A4D) return false;  // "MZ"
  // e_lfanew, the offset of the PE signature, comes from the 64 bytes just filled.
  peOffset_ = b.u32(0x3C);
  if (!Fill(peOffset_, 24, false) || b.u32(peOffset_) != 0x00004550) return false;  // "PE\0\0"
  const std::uint16_t numSections = b.u16(peOffset_ + 6);
  const std::uint16_t optSize = b.u16(peOffset_ + 20);
  const std::size_t opt = OptionalHeaderOffset();
  // The section count is capped before any size is derived from it, and the optional header must
  // be readable before its magic is read.
  if (numSections > kMaxSections || !Fill(opt, optSize, false) || optSize < 2) return false;
  const std::uint16_t magic = b.u16(opt);
  if (magic != 0x10B && magic != 0x20B) return false;
  plus_ = magic == 0x20B;
  // The data directory array starts 96 or 112 bytes into the optional header, and its entry count
  // sits in the four bytes just before it.
  const std::size_t dirsAt = plus_ ? 112 : 96;
  if (optSize < dirsAt) return false;
  sectionAlign_ = b.u32(opt + 32);
  fileAlign_ = b.u32(opt + 36);
  sizeOfHeaders_ = b.u32(opt + 60);
  // The count is capped at 16 so dirs_ cannot overflow. For PE32 with 16 entries, 96 + 128 = 224
  // bytes must fit in optSize.
  numDirs_ = std::min<std::uint32_t>(b.u32(opt + dirsAt - 4), 16);
  if (dirsAt + 8 * std::size_t(numDirs_) > optSize) return false;
  for (std::uint32_t i = 0; i < numDirs_; ++i) {
    dirs_[i].VirtualAddress = b.u32(opt + dirsAt + 8 * i);
    dirs_[i].Size = b.u32(opt + dirsAt + 8 * i + 4);
  }
  sectionTable_ = opt + optSize;
  if (!Fill(sectionTable_, 40 * std::size_t(numSections), false)) return false;
  for (std::uint16_t i = 0; i < numSections; ++i) {
    const std::size_t at = sectionTable_ + 40 * std::size_t(i);
    TSection s;
    // Eight name bytes are copied into a char[9] whose ninth byte stays zero, so Name is always
    // terminated.
    std::memcpy(s.Name, data_ + at, 8);
    s.VirtualSize = b.u32(at + 8);
    s.VirtualAddress = b.u32(at + 12);
    s.SizeOfRawData = b.u32(at + 16);
    s.PointerToRawData = b.u32(at + 20);
    s.Characteristics = b.u32(at + 36);
    // Raw data must lie in the file; a section with none occupies only memory.
    if (s.SizeOfRawData != 0 && !b.has(s.PointerToRawData, s.SizeOfRawData)) return false;
    sections_.push_back(s);
  }
  return true;
}

bool TPeModule::RvaToOffset(std::uint32_t rva, std::uint32_t count, std::size_t& offset) const {
  const TBytes b(data_, size_);
  for (const TSection& s : sections_) {
    // The span covers the memory-only tail too. An RVA there matches this section and then fails
    // on the raw-size test, rather than falling through to another section.
    const std::uint32_t span = std::max(s.VirtualSize, s.SizeOfRawData);
    if (rva < s.VirtualAddress || rva - s.VirtualAddress >= span) continue;
    // within is 64-bit so within + count cannot wrap. For example, VA 0x1000 with raw data at
    // 0x400 and rva 0x1010 gives offset 0x410.
    const std::uint64_t within = rva - s.VirtualAddress;
    if (within + count > s.SizeOfRawData) return false;
    offset = std::size_t(s.PointerToRawData + within);
    return b.has(offset, count);
  }
  // Below the first section an image maps its headers as they lie in the file.
  if (std::uint64_t(rva) + count <= sizeOfHeaders_ && b.has(rva, count)) {
    offset = rva;
    return true;
  }
  return false;
}

namespace {

// Walks the three levels of the resource directory (type, name, language), refusing any
// directory seen twice, so that a directory pointing back at itself ends the walk.
class TResourceWalker {
 public:
  // base is the directory's file offset. limit is how many raw bytes of its section follow it, and
  // every entry offset is checked against that limit.
  TResourceWalker(const TPeModule& m, std::size_t base, std::size_t limit)
      : m_(m), b_(m.Data(), m.Size()), base_(base), limit_(limit) {}

  bool Walk(std::vector<TResTypeNode>& types) {
    std::vector<Entry> top;
    if (!Directory(0, top)) return false;
    for (const Entry& t : top) {
      // A type or name entry that is not a subdirectory fails the whole walk, as does a language
      // entry that is a subdirectory or has a string name.
      if (!t.subdir) return false;
      TResTypeNode type{t.name, {}};
      std::vector<Entry> names;
      if (!Directory(t.offset, names)) return false;
      for (const Entry& n : names) {
        if (!n.subdir) return false;
        TResNameNode name{n.name, {}};
        std::vector<Entry> langs;
        if (!Directory(n.offset, langs)) return false;
        for (const Entry& l : langs) {
          if (l.subdir || !l.name.IsInt || !Has(l.offset, 16)) return false;
          const std::size_t at = base_ + l.offset;
          // Each 16-byte data entry holds the data RVA, the size and the code page at offsets 0, 4
          // and 8.
          name.Langs.push_back(TResLang{l.name.Id, b_.u32(at), b_.u32(at + 4), b_.u32(at + 8)});
        }
        type.Names.push_back(std::move(name));
      }
      types.push_back(std::move(type));
    }
    return true;
  }

 private:
  struct Entry {
    TResName name;
    bool subdir = false;
    // Relative to base, with the subdirectory flag bit cleared.
    std::uint32_t offset = 0;
  };

  // Inside the directory's room, and read: its pages alone, for the resources' data that
  // follows is read by the parts that use it.
  bool Has(std::uint64_t offset, std::uint64_t count) const {
    // Comparing count with limit_ - offset after offset <= limit_ keeps the sum from overflowing.
    return offset <= limit_ && count <= limit_ - offset && m_.Fill(base_ + offset, count, false);
  }

  bool Directory(std::uint32_t offset, std::vector<Entry>& out) {
    if (!seen_.insert(offset).second || !Has(offset, 16)) return false;
    const std::size_t at = base_ + offset;
    // Named entries and ID entries are counted separately in the header; together they give the
    // entries that follow it.
    const std::uint32_t count = std::uint32_t(b_.u16(at + 12)) + b_.u16(at + 14);
    if (!Has(offset + 16ull, 8ull * count)) return false;
    // total_ adds up the entries of every directory walked, so the cap bounds the whole tree, not
    // just one table.
    total_ += count;
    if (total_ > kMaxResourceEntries) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t e = at + 16 + 8 * std::size_t(i);
      const std::uint32_t name = b_.u32(e);
      const std::uint32_t data = b_.u32(e + 4);
      Entry entry;
      if (name & 0x80000000u) {
        const std::uint32_t s = name & 0x7FFFFFFFu;
        if (!Has(s, 2)) return false;
        // A string name is a 16-bit length followed by that many UTF-16 units, at an offset
        // relative to base.
        const std::uint16_t len = b_.u16(base_ + s);
        if (!Has(s + 2ull, 2ull * len)) return false;
        std::u16string text(len, u'\0');
        for (std::uint16_t k = 0; k < len; ++k) text[k] = char16_t(b_.u16(base_ + s + 2 + 2 * k));
        entry.name = TResName::Str(std::move(text));
      } else {
        // Integer IDs wider than 16 bits are refused because TResName holds only 16 bits.
        if (name > 0xFFFF) return false;
        entry.name = TResName::Int(std::uint16_t(name));
      }
      entry.subdir = (data & 0x80000000u) != 0;
      entry.offset = data & 0x7FFFFFFFu;
      out.push_back(std::move(entry));
    }
    return true;
  }

  const TPeModule& m_;
  TBytes b_;
  std::size_t base_;
  std::size_t limit_;
  std::unordered_set<std::uint32_t> seen_;
  std::size_t total_ = 0;
};

}  // namespace

void TPeModule::ParseResources() {
  const TDataDirectory dir = Directory(kDirResource);
  // A module without a resource directory keeps resourcesValid_ true and an empty tree.
  if (dir.VirtualAddress == 0) return;
  // The directory's offsets are relative to its start and stay inside its section's raw data.
  for (const TSection& s : sections_) {
    const std::uint32_t span = std::max(s.VirtualSize, s.SizeOfRawData);
    if (dir.VirtualAddress < s.VirtualAddress || dir.VirtualAddress - s.VirtualAddress >= span)
      continue;
    const std::uint32_t within = dir.VirtualAddress - s.VirtualAddress;
    // A directory that starts in the memory-only tail of a section has no bytes to read, so the
    // loop breaks and the tree is marked invalid.
    if (within >= s.SizeOfRawData) break;
    TResourceWalker walker(*this, s.PointerToRawData + within, s.SizeOfRawData - within);
    resourcesValid_ = walker.Walk(resources_);
    if (!resourcesValid_) resources_.clear();
    return;
  }
  // No section contains the directory's RVA.
  resourcesValid_ = false;
}

namespace {

// A linear search that returns the first match in directory order. It yields null for a null
// module or an invalid tree, so every lookup built on it fails the same way.
const TResTypeNode* FindType(const TPeModule* m, const TResName& type) {
  if (!m || !m->ResourcesValid()) return nullptr;
  for (const TResTypeNode& t : m->Resources())
    if (t.Type.Matches(type)) return &t;
  return nullptr;
}

const TResNameNode* FindName(const TPeModule* m, const TResName& type, const TResName& name) {
  const TResTypeNode* t = FindType(m, type);
  if (!t) return nullptr;
  for (const TResNameNode& n : t->Names)
    if (n.Name.Matches(name)) return &n;
  return nullptr;
}

}  // namespace

bool EnumResourceNames(const TPeModule* Module, const TResName& Type, ENUMRESNAMEPROC Proc,
                       void* Param) {
  const TResTypeNode* t = FindType(Module, Type);
  if (!t || t->Names.empty() || !Proc) return false;
  for (const TResNameNode& n : t->Names)
    if (!Proc(Module, t->Type, n.Name, Param)) return false;
  return true;
}

bool EnumResourceLanguages(const TPeModule* Module, const TResName& Type, const TResName& Name,
                           ENUMRESLANGPROC Proc, void* Param) {
  const TResNameNode* n = FindName(Module, Type, Name);
  if (!n || n->Langs.empty() || !Proc) return false;
  for (const TResLang& l : n->Langs)
    if (!Proc(Module, Type, n->Name, l.Lang, Param)) return false;
  return true;
}

// Takes its arguments as Name, then Type, unlike FindResourceEx. The result points into the
// module's tree and lives as long as the module.
HRSRC FindResource(const TPeModule* Module, const TResName& Name, const TResName& Type) {
  const TResNameNode* n = FindName(Module, Type, Name);
  return n && !n->Langs.empty() ? &n->Langs.front() : nullptr;
}

HRSRC FindResourceEx(const TPeModule* Module, const TResName& Type, const TResName& Name,
                     std::uint16_t Lang) {
  const TResNameNode* n = FindName(Module, Type, Name);
  if (!n) return nullptr;
  for (const TResLang& l : n->Langs)
    if (l.Lang == Lang) return &l;
  return nullptr;
}

const std::uint8_t* LoadResource(const TPeModule* Module, HRSRC Res) {
  return Res ? LoadResourceHead(Module, Res, Res->Size) : nullptr;
}

const std::uint8_t* LoadResourceHead(const TPeModule* Module, HRSRC Res, std::uint32_t Count) {
  std::size_t offset = 0;
  // RvaToOffset checks that the whole resource lies in the file even when only Count bytes are
  // filled. Read-ahead is asked for only when the whole resource is wanted.
  if (!Module || !Res || !Module->RvaToOffset(Res->DataRva, Res->Size, offset) ||
      !Module->Fill(offset, std::min(Count, Res->Size), Count >= Res->Size))
    return nullptr;
  return Module->Data() + offset;
}

std::uint32_t SizeofResource(const TPeModule* Module, HRSRC Res) {
  return Module && Res ? Res->Size : 0;
}

int LookupIconIdFromDirectoryEx(const std::uint8_t* Group, std::uint32_t Size, int cx, int cy,
                                int depth) {
  if (!Group) return 0;
  const std::uint32_t count = IconGroupEntriesHeld(Group, Size);
  int best = 0;
  long bestDistance = 0;
  int bestBits = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const TIconGroupEntry e = ReadIconGroupEntry(Group, i);
    // A width or height of 0 stands for 256. When BitCount is 0, the depth is derived from the
    // colour count: 2 colours give 1 bit, up to 16 give 4, and others give 8.
    const int w = e.Width ? e.Width : 256;
    const int h = e.Height ? e.Height : 256;
    int bits = e.BitCount;
    if (bits == 0) bits = e.Colors == 0 ? 8 : (e.Colors <= 2 ? 1 : e.Colors <= 16 ? 4 : 8);
    const int id = e.Id;
    // ID 0 is skipped because the function returns 0 to mean no usable entry.
    if (id == 0) continue;
    const long distance = std::labs(long(w) - cx) + std::labs(long(h) - cy);
    // Deeper is better up to the display's depth; beyond it, shallower is better.
    const auto rank = [depth](int b) { return b <= depth ? b : depth - b; };
    if (best == 0 || distance < bestDistance ||
        (distance == bestDistance && rank(bits) > rank(bestBits))) {
      best = id;
      bestDistance = distance;
      bestBits = bits;
    }
  }
  return best;
}

std::vector<std::uint8_t> ExtractIconBlock(const TPeModule* Module, unsigned Index, int cx,
                                           std::uint32_t MaxBytes) {
  // Builds a reader over the module and reads through it.
  TPartReader reader(Module);
  return ExtractIconBlock(reader, Index, cx, MaxBytes);
}

std::vector<std::uint8_t> ExtractIconBlock(TPartReader& Reader, unsigned Index, int cx,
                                           std::uint32_t MaxBytes) {
  const TResTypeNode* t = FindType(Reader.Opened(), TResName::Int(RT_GROUP_ICON));
  if (!t || Index >= t->Names.size()) return {};
  // The group is chosen by index in the opened module, then looked up again by name inside Read in
  // r.Module().
  const TResName& name = t->Names[Index].Name;
  std::vector<std::uint8_t> block;
  const bool read = Reader.Read([&](TPartReader& r) {
    // Each run of the callback starts with an empty block.
    block.clear();
    const TPeModule* m = r.Module();
    const HRSRC groupRes = FindResource(m, name, TResName::Int(RT_GROUP_ICON));
    const std::uint8_t* group = r.Load(groupRes);
    if (!group) return false;
    const int id = LookupIconIdFromDirectoryEx(group, groupRes->Size, cx, cx, 32);
    if (id == 0) return false;
    // The image in the group's language when there is one, else the first.
    HRSRC image =
        FindResourceEx(m, TResName::Int(RT_ICON), TResName::Int(std::uint16_t(id)), groupRes->Lang);
    if (!image) image = FindResource(m, TResName::Int(std::uint16_t(id)), TResName::Int(RT_ICON));
    // Refused by its size alone: a directory entry may name gigabytes the file never held.
    if (!image || image->Size > MaxBytes) return false;
    const std::uint8_t* data = r.Load(image);
    if (!data) return false;
    block.assign(data, data + image->Size);
    return true;
  });
  // The block is emptied whenever Read fails, so a failure always returns an empty block.
  if (!read) block.clear();
  return block;
}

}  // namespace pe
