// Adding and replacing resources of a module: the module is written back with a rebuilt
// resource section, its headers made right again, and is replaced only once all is written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/pe/PeModule.h"

namespace pe {

// The bytes of one resource: bytes of its own, or a view of a loaded module's bytes that keeps
// them alive. A view of a module opened from a file names where its bytes lie without reading
// them until data() is asked for; the rewrite copies them from the file instead.
class TResData {
 public:
  TResData() = default;
  TResData(std::vector<std::uint8_t> Own) : own_(std::move(Own)) {}
  // Read, when given, makes the viewed bytes hold the module's (see TPeModule::Reader).
  static TResData View(std::shared_ptr<const void> Owner, const std::uint8_t* Data,
                       std::size_t Size, std::function<bool()> Read = nullptr) {
    TResData d;
    d.owner_ = std::move(Owner);
    d.view_ = Data;
    d.viewSize_ = Size;
    d.read_ = std::move(Read);
    return d;
  }
  // The bytes, read first where they are not; null when they cannot be read.
  const std::uint8_t* data() const;
  // Where the bytes lie, read or not.
  const std::uint8_t* address() const { return view_ ? view_ : own_.data(); }
  std::size_t size() const { return view_ ? viewSize_ : own_.size(); }
  bool empty() const { return size() == 0; }
  // False also when either side cannot be read.
  bool operator==(const TResData& o) const;
  bool operator!=(const TResData& o) const { return !(*this == o); }

 private:
  std::vector<std::uint8_t> own_;
  std::shared_ptr<const void> owner_;
  const std::uint8_t* view_ = nullptr;
  std::size_t viewSize_ = 0;
  std::function<bool()> read_;
};

struct TResItem {
  TResName Type;
  TResName Name;
  std::uint16_t Lang = 0;
  std::uint32_t CodePage = 0;
  TResData Data;
};

class TResourceUpdate {
 public:
  std::string FileName;
  HMODULE Module;
  std::vector<TResItem> Items;
};
using HUPDATE = std::unique_ptr<TResourceUpdate>;

// Every resource of the module (none with DeleteExisting) ready to change; null when the file
// is no module or one of its resources cannot be read. The second form takes the module
// already loaded from FileName.
HUPDATE BeginUpdateResource(const std::string& FileName, bool DeleteExisting);
HUPDATE BeginUpdateResource(const std::string& FileName, HMODULE Module, bool DeleteExisting);
// Adds or replaces the resource of that type, name and language; no data deletes it.
bool UpdateResource(TResourceUpdate* Update, const TResName& Type, const TResName& Name,
                    std::uint16_t Lang, const void* Data, std::uint32_t Size);
// Writes the module with the changes unless Discard; false, with the file untouched, when the
// module cannot be rewritten safely, its file cannot be read whole or changed while it was
// read, or the file cannot be replaced. The bytes the change keeps are copied file to file, not
// through memory. Confirm, when given, is asked once the new bytes
// are written and before they replace the file, which stays as it was when it says no.
bool EndUpdateResource(HUPDATE Update, bool Discard,
                       const std::function<bool()>& Confirm = nullptr);

// The same work in memory: the module's bytes with a resource section holding Items.
// False, with *Why set, for a module that cannot be rewritten safely.
//
// The new section takes the old one's place when it is the last one or the new one fits in it;
// otherwise it is added behind the others, and the old one keeps its addresses but gives up its
// bytes in the file (the sections behind it move up) when nothing else points into it.
bool RebuildModule(const TPeModule& Module, const std::vector<TResItem>& Items,
                   std::vector<std::uint8_t>& Out, std::string* Why = nullptr);

// Every resource of a module as items viewing the module's bytes (which they keep alive, and
// which are not read here); false when one lies outside the file.
bool ReadAllResources(const TPeModule& Module, std::vector<TResItem>& Items);

// The PE checksum of a module's bytes (the checksum field itself left out).
std::uint32_t PeCheckSum(const std::vector<std::uint8_t>& Bytes, std::size_t CheckSumOffset);

}  // namespace pe
