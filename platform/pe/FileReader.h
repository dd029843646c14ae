// Reading a module's file that another process may change under the reader: the pages of the
// file read into memory as they are asked for (TPeModule::Fill), and parts of a module read
// whole from one version of the file (TPartReader).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/pe/PeModule.h"

namespace pe {

// Reads parts of a module (a group and its images, say) into memory of its own, which it
// reuses from part to part, each part whole from one version of the module's file: the module
// as opened, or, once the file was written, cut or grown, the file as it is then, its directory
// read again. One reader serves one thread at a time; readers of one module may run at once.
class TPartReader {
 public:
  explicit TPartReader(const TPeModule* Module) : module_(Module) {}
  ~TPartReader();
  TPartReader(const TPartReader&) = delete;
  TPartReader& operator=(const TPartReader&) = delete;

  // The module opened.
  const TPeModule* Opened() const { return module_; }
  // Runs Part, which finds what it needs in Module()'s tree and reads it with Load, again
  // while the file changes under it (so Part starts afresh each time), until what it read
  // comes from one version. Part's result; false when no version could be had (the file is no
  // longer a module, or keeps changing).
  bool Read(const std::function<bool(TPartReader&)>& Part);
  // The version Part reads: where it finds resources. Only valid inside Part.
  const TPeModule* Module() const { return version_; }
  // The resource's first Count bytes (all of them when it is shorter), valid until Part
  // returns; null when they lie outside the file or cannot be read.
  const std::uint8_t* Load(HRSRC Res, std::uint32_t Count = ~std::uint32_t(0));

 private:
  // Small resources are read a window at a time, for they lie together: the next ones are
  // then had without another read. A window used by the part being read stays until it ends.
  static constexpr std::size_t kWindow = std::size_t(128) << 10;
  struct TSlot {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t room = 0;
    std::uint64_t from = 0;  // a window's file offset
    std::size_t size = 0;    // the bytes a window holds
    std::uint64_t part = 0;  // the part that last used a window
  };
  struct TState;
  std::uint8_t* Room(TSlot& slot, std::size_t n);
  bool ReadAt(std::uint8_t* to, std::uint64_t offset, std::size_t n, std::size_t& got);

  const TPeModule* module_;
  const TPeModule* version_ = nullptr;
  std::vector<TSlot> slots_;  // whole resources, one per Load of a part
  std::size_t used_ = 0;
  std::vector<TSlot> windows_;  // of the version windowsOf_ names
  std::uint64_t windowsOf_ = 0;
  std::uint64_t part_ = 0;
  bool readInPart_ = false;
  std::shared_ptr<TState> last_;  // the file's state at the end of the last part
};

}  // namespace pe
