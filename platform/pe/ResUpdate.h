// Adding and replacing resources of a module: the module is written back with a rebuilt
// resource section, its headers made right again, and is replaced only once all is written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pe/PeModule.h"

namespace pe {

struct TResItem {
  TResName Type;
  TResName Name;
  std::uint16_t Lang = 0;
  std::uint32_t CodePage = 0;
  std::vector<std::uint8_t> Data;
};

class TResourceUpdate {
 public:
  std::string FileName;
  HMODULE Module;
  std::vector<TResItem> Items;
};
using HUPDATE = std::unique_ptr<TResourceUpdate>;

// Every resource of the module (none with DeleteExisting) ready to change; null when the file
// is no module or one of its resources cannot be read.
HUPDATE BeginUpdateResource(const std::string& FileName, bool DeleteExisting);
// Adds or replaces the resource of that type, name and language; no data deletes it.
bool UpdateResource(TResourceUpdate* Update, const TResName& Type, const TResName& Name,
                    std::uint16_t Lang, const void* Data, std::uint32_t Size);
// Writes the module with the changes unless Discard; false, with the file untouched, when the
// module cannot be rewritten safely or the file cannot be replaced.
bool EndUpdateResource(HUPDATE Update, bool Discard);

// The same work in memory: the module's bytes with a resource section holding Items.
// False, with *Why set, for a module that cannot be rewritten safely.
bool RebuildModule(const TPeModule& Module, const std::vector<TResItem>& Items,
                   std::vector<std::uint8_t>& Out, std::string* Why = nullptr);

// Every resource of a module as items; false when one lies outside the file.
bool ReadAllResources(const TPeModule& Module, std::vector<TResItem>& Items);

// The PE checksum of a module's bytes (the checksum field itself left out).
std::uint32_t PeCheckSum(const std::vector<std::uint8_t>& Bytes, std::size_t CheckSumOffset);

}  // namespace pe
