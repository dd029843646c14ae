// Executables and DLLs opened as data: the headers, the section table and the resource
// directory of PE32 and PE32+ files. No code of a module is ever run; every offset and size
// read from the file is checked against it before use. A module opened from a file is never
// mapped, so that a file another process cuts short or rewrites meanwhile gives a failed read,
// not a fault: its parts are read as they are needed, either into an image of the whole file
// (Fill, for a rewrite of the module) or into the memory of a TPartReader (the groups); see
// FileReader.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pe {

constexpr std::uint16_t RT_ICON = 3;
constexpr std::uint16_t RT_GROUP_ICON = 14;

// Bounds that keep a damaged directory from costing unbounded time or memory.
constexpr int kMaxSections = 96;
constexpr std::size_t kMaxResourceEntries = 1u << 20;
// Modules larger than this are not opened.
constexpr std::uint64_t kMaxModuleBytes = 1ull << 31;

// A resource type or name: an integer identifier or a UTF-16 string.
struct TResName {
  bool IsInt = true;
  std::uint16_t Id = 0;
  std::u16string Name;

  static TResName Int(std::uint16_t id) { return TResName{true, id, {}}; }
  static TResName Str(std::u16string name) { return TResName{false, 0, std::move(name)}; }
  // Letter case does not count for string names: resource compilers store them in upper case,
  // and a lookup may name them in any case.
  bool Matches(const TResName& other) const;
  // The identifier in decimal, or the name in UTF-8.
  std::string Text() const;
};

struct TResLang {
  std::uint16_t Lang = 0;
  std::uint32_t DataRva = 0;
  std::uint32_t Size = 0;
  std::uint32_t CodePage = 0;
};

struct TResNameNode {
  TResName Name;
  std::vector<TResLang> Langs;
};

struct TResTypeNode {
  TResName Type;
  std::vector<TResNameNode> Names;
};

struct TSection {
  char Name[9] = {};
  std::uint32_t VirtualSize = 0;
  std::uint32_t VirtualAddress = 0;
  std::uint32_t SizeOfRawData = 0;
  std::uint32_t PointerToRawData = 0;
  std::uint32_t Characteristics = 0;
};

struct TDataDirectory {
  std::uint32_t VirtualAddress = 0;
  std::uint32_t Size = 0;
};

constexpr int kDirResource = 2;
constexpr int kDirSecurity = 4;
constexpr int kDirDebug = 6;

class TPeModule;
class TPartReader;
using HMODULE = std::unique_ptr<TPeModule>;
// Makes count bytes of a module from a file offset on hold the file's; false when they cannot.
using TModuleReader = std::function<bool(std::uint64_t Offset, std::uint64_t Count)>;

class TPeModule {
 public:
  // Parses the bytes of a module; null for anything that is not a PE32 or PE32+ file whose
  // headers and sections lie inside it.
  static std::unique_ptr<TPeModule> Parse(std::vector<std::uint8_t> bytes);
  static std::unique_ptr<TPeModule> Parse(std::shared_ptr<const std::vector<std::uint8_t>> bytes);
  // Bytes that Owner keeps alive (and unchanged) for as long as the module lives.
  static std::unique_ptr<TPeModule> Parse(std::shared_ptr<const void> Owner,
                                          const std::uint8_t* Data, std::size_t Size);

  // The module's bytes at their file offsets. For a module opened from a file only the bytes
  // Fill has taken are read; the others read as zeros.
  const std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  // Makes Data()'s count bytes from offset on hold the file's bytes, reading what is not read
  // yet (with Ahead, what follows too, up to a read's worth); safe on any thread. False when
  // they do not all lie in the module or could not be read as they were when it was opened:
  // once the file was found shorter or changed, no further bytes are had (and Changed() is
  // true).
  bool Fill(std::uint64_t offset, std::uint64_t count, bool Ahead = true) const;
  // Whether the module's file is no longer what was opened (cut short, written, replaced in
  // place); false for a module parsed from memory.
  bool Changed() const;
  // An open descriptor of the module's file, which holds Data() from offset 0, for copies that
  // need not pass through memory; -1 for a module parsed from memory.
  int FileDescriptor() const;
  // What keeps Data() alive.
  const std::shared_ptr<const void>& Owner() const { return owner_; }
  // Fill for as long as the reader lives, which keeps Data() alive; null for a module parsed
  // from memory, whose bytes are all there.
  TModuleReader Reader() const;
  bool IsPe32Plus() const { return plus_; }
  const std::vector<TSection>& Sections() const { return sections_; }
  TDataDirectory Directory(int index) const;
  std::size_t PeOffset() const { return peOffset_; }
  std::size_t OptionalHeaderOffset() const { return peOffset_ + 24; }
  std::size_t SectionTableOffset() const { return sectionTable_; }
  std::uint32_t FileAlignment() const { return fileAlign_; }
  std::uint32_t SectionAlignment() const { return sectionAlign_; }
  std::uint32_t SizeOfHeaders() const { return sizeOfHeaders_; }
  std::uint32_t NumberOfRvaAndSizes() const { return numDirs_; }

  // The resource tree in directory order; empty for a module without resources.
  const std::vector<TResTypeNode>& Resources() const { return resources_; }
  // False when the resource directory is damaged (out of bounds, a cycle, a wrong depth).
  bool ResourcesValid() const { return resourcesValid_; }

  // File offset of count bytes at rva inside one section's raw data (or the headers); false
  // when they do not all lie in the file.
  bool RvaToOffset(std::uint32_t rva, std::uint32_t count, std::size_t& offset) const;

 private:
  struct TFileBytes;  // the file and the memory Fill reads it into (FileReader.cpp)
  friend HMODULE LoadLibraryEx(const std::string& FileName);
  friend class TPartReader;
  static std::unique_ptr<TPeModule> Open(int fd);

  TPeModule() = default;
  bool ParseHeaders();
  void ParseResources();

  std::shared_ptr<const void> owner_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  TFileBytes* file_ = nullptr;  // owned through owner_; null for bytes in memory
  bool plus_ = false;
  std::size_t peOffset_ = 0;
  std::size_t sectionTable_ = 0;
  std::uint32_t fileAlign_ = 0;
  std::uint32_t sectionAlign_ = 0;
  std::uint32_t sizeOfHeaders_ = 0;
  std::uint32_t numDirs_ = 0;
  TDataDirectory dirs_[16];
  std::vector<TSection> sections_;
  std::vector<TResTypeNode> resources_;
  bool resourcesValid_ = true;
};

// A found resource: one language of one name, pointing into its module's tree.
using HRSRC = const TResLang*;

// Opens a module file as data, reading only its headers and resource directory; the rest is
// read as it is used. Null when it cannot be opened, is no module or changed while read.
HMODULE LoadLibraryEx(const std::string& FileName);

using ENUMRESNAMEPROC = bool (*)(const TPeModule* Module, const TResName& Type,
                                 const TResName& Name, void* Param);
using ENUMRESLANGPROC = bool (*)(const TPeModule* Module, const TResName& Type,
                                 const TResName& Name, std::uint16_t Lang, void* Param);

// Calls Proc for every name of Type in directory order until it gives false. False when the
// module has no resource of that type, its directory is damaged or Proc stopped.
bool EnumResourceNames(const TPeModule* Module, const TResName& Type, ENUMRESNAMEPROC Proc,
                       void* Param);
bool EnumResourceLanguages(const TPeModule* Module, const TResName& Type, const TResName& Name,
                           ENUMRESLANGPROC Proc, void* Param);

// The first language of the name in directory order; null when absent.
HRSRC FindResource(const TPeModule* Module, const TResName& Name, const TResName& Type);
HRSRC FindResourceEx(const TPeModule* Module, const TResName& Type, const TResName& Name,
                     std::uint16_t Lang);
// The resource's bytes inside the module; null when they lie outside the file or cannot be read
// (see TPeModule::Fill).
const std::uint8_t* LoadResource(const TPeModule* Module, HRSRC Res);
// The same with only its first Count bytes read (all of them when it is shorter): enough for
// the headers of a block whose size alone matters. The bytes behind them read as zeros until
// LoadResource reads them.
const std::uint8_t* LoadResourceHead(const TPeModule* Module, HRSRC Res, std::uint32_t Count);
inline const std::uint8_t* LockResource(const std::uint8_t* Data) { return Data; }
std::uint32_t SizeofResource(const TPeModule* Module, HRSRC Res);

// Picks the image of an icon group that best fits cx x cy pixels on a display of the given
// depth: the closest size, then the deepest colours not above the display; its identifier,
// or 0 for a group without usable entries.
int LookupIconIdFromDirectoryEx(const std::uint8_t* Group, std::uint32_t Size, int cx, int cy,
                                int depth);

// The image block of the Index-th icon group (directory order of the module opened) that best
// fits cx x cx pixels on a 32-bit display (LookupIconIdFromDirectoryEx), in the group's
// language where the module has it; empty when there is no such group or image, or when the
// image is larger than MaxBytes (then none of it is read). The group is read as TPartReader
// reads it, found by its name in a file changed since.
std::vector<std::uint8_t> ExtractIconBlock(const TPeModule* Module, unsigned Index, int cx,
                                           std::uint32_t MaxBytes = ~std::uint32_t(0));
std::vector<std::uint8_t> ExtractIconBlock(TPartReader& Reader, unsigned Index, int cx,
                                           std::uint32_t MaxBytes = ~std::uint32_t(0));

}  // namespace pe
