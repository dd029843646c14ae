// Module half of ov_BmpIco in the extractor: icon groups of executables and DLLs read into
// icon records, and icon files written into a module as one group.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "icon/ov_BmpIco.h"
#include "icon/ov_IcoClass.h"
#include "platform/pe/FileReader.h"
#include "platform/pe/PeModule.h"

// The system icon width: list icons are drawn at this size.
constexpr int kSystemIconSize = 32;

// One entry of the extractor's icon-group list.
struct ZIconInfo {
  HICON Icon;
  pe::TResName ResName;
  WORD LangId = 0;
};

pe::TResName IdToResName(WORD Id);

// The group and its images as a new record; null on failure (with a message only when the
// module cannot be loaded). A null Group gives null.
std::unique_ptr<TIconResource> ReadIconGroup(const std::string& Module, const pe::TResName* Group);
// The same from a module already loaded, showing nothing; ModuleName goes into the record.
std::unique_ptr<TIconResource> ReadIconGroup(const pe::TPeModule* Module,
                                             const std::string& ModuleName,
                                             const pe::TResName* Group);
// The same through a reader of that module, whose memory it reuses: the group whole as the file
// holds it when read (see pe::TPartReader), found by its name.
std::unique_ptr<TIconResource> ReadIconGroup(pe::TPartReader& Reader, const std::string& ModuleName,
                                             const pe::TResName* Group);

// The extractor's icon document: the document with the one load that only the extractor has, an
// icon group of a module.
class TZmModuleIcon : public TZmIcon {
 public:
  using TZmIcon::TZmIcon;
  // Loads the group into the empty document, with the load guard's and the module reader's
  // messages.
  bool LoadFromModule(const std::string& Module, const pe::TResName& Group);
  // The same from a module already loaded; ModuleName goes into the record. Shows nothing,
  // whatever happens (a document that already holds images is refused without a word), and
  // touches no Qt: this is the load that LoadIconGroups runs on its readers' threads.
  bool LoadFromModule(const pe::TPeModule* Module, const std::string& ModuleName,
                      const pe::TResName& Group);
  bool LoadFromModule(pe::TPartReader& Reader, const std::string& ModuleName,
                      const pe::TResName& Group);
};

// What the documents of groups read ahead may hold while they wait for their turn.
constexpr std::size_t kGroupsAheadBytes = std::size_t(64) << 20;

// Loads each of Groups of the module into a document of its own, as LoadFromModule does, and
// hands it to Use in order with LoadFromModule's result; the document lives until Use returns.
// While Use works, the groups after it are read on other threads where they can be had, as long
// as the documents read ahead hold less than Budget bytes (one at a time when one holds more).
// Use runs on the calling thread, and only it may show messages. Each group is read whole from
// the file as it is when read: a file changed meanwhile fails only the groups it no longer
// holds, which come to Use as not loaded.
using TUseIconGroup = std::function<void(std::size_t Index, TZmIcon& Doc, bool Loaded)>;
void LoadIconGroups(const pe::TPeModule* Module, const std::string& ModuleName,
                    const std::vector<pe::TResName>& Groups, const TUseIconGroup& Use,
                    std::size_t Budget = kGroupsAheadBytes);

// Writes the images of IcoFile into Target as the group of that name and language: the first
// kMaxIconImages of them. FileImages, when given, gets how many the file holds.
bool ReplaceIconGroup(WORD Lang, const pe::TResName& Group, const std::string& Target,
                      const std::string& IcoFile, DWORD* FileImages = nullptr);

// True when the file cannot be given another name for a moment (it counts as in use).
bool IsFileInUse(const std::string& FileName);

// Keeps in the ZIconInfo passed as Param the language that FindResource, the list's icons and
// the saves take (the group's first); always goes on.
bool EnumIconLangProc(const pe::TPeModule* Module, const pe::TResName& Type,
                      const pe::TResName& Name, WORD Lang, void* Param);

// The Index-th icon group of the module as an icon of the system icon size; null when the
// group or its image cannot be read. Through a reader, its memory serves icon after icon.
HICON ExtractIcon(const pe::TPeModule* Module, unsigned Index);
HICON ExtractIcon(pe::TPartReader& Reader, unsigned Index);
HICON ExtractIcon(const std::string& FileName, unsigned Index);

// The message texts of the module reader.
extern const char* const kModuleLoadError;
extern const char* const kRenameBackError;
