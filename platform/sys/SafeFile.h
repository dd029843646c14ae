// Writing a file so that a failed write never leaves a damaged file in place of a good one: the
// bytes go to a new file beside the target, which replaces the target only once all is written.
// Where no new file can be made beside it (the folder's rights, or a name its file system
// refuses) and the target may be written, the target is written in place with its old bytes
// kept in the private temporary folder until the new ones are on disk, and written back on any
// failure. Each save in flight is recorded in the private folder under a lock its process holds,
// so that what a process ended midway leaves is settled by RecoverUnfinishedSaves.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TSafeFile {
 public:
  TSafeFile() = default;
  // Removes the new file unless Commit succeeded.
  ~TSafeFile();
  TSafeFile(const TSafeFile&) = delete;
  TSafeFile& operator=(const TSafeFile&) = delete;

  // Creates the new file in the target's folder; false when it cannot be made. An existing
  // target keeps its owner and permissions; a new one gets NewFileMode less the umask.
  [[nodiscard]] bool Open(const std::string& target, mode_t NewFileMode = 0666);
  // False once any write came short; later writes do nothing.
  [[nodiscard]] bool Write(const void* data, std::size_t count);
  // Writes count bytes of the open file fd from offset on, copied by the system where it can
  // (without passing through this process's memory); the same rules as Write.
  [[nodiscard]] bool WriteFrom(int fd, std::uint64_t offset, std::uint64_t count);
  // Puts count bytes over bytes already written, from offset on; false when they were not all
  // written yet.
  [[nodiscard]] bool WriteAt(std::uint64_t offset, const void* data, std::size_t count);
  // Flushes the file to disk and renames it over the target; false, with the target left as it
  // was, when anything failed.
  [[nodiscard]] bool Commit();
  // Removes the new file; the target stays as it was.
  void Discard();

  // Whether Open chose to write the target in place.
  bool InPlace() const { return inPlace_; }

 private:
  bool Flush();
  bool CommitInPlace();
  void DropRecord();
  int fd_ = -1;
  int recordFd_ = -1;  // the locked record of this save in the private folder
  std::string record_;
  bool failed_ = false;
  bool inPlace_ = false;
  std::string target_;
  std::string temp_;
  // The whole new content when writing in place, else the bytes not yet written.
  std::vector<unsigned char> buffer_;
};

// Settles the saves of ended processes recorded in the private folder: a target written in place
// that was not finished gets its old bytes back (when it is still the file that was written),
// and the new files left beside their targets are removed. The saves of running processes stay
// as they are. Each program runs it at start-up, and a save in place before it begins.
void RecoverUnfinishedSaves();
