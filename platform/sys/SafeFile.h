// Writing a file so that a failed write never leaves a damaged file in place of a good one: the
// bytes go to a new file beside the target, which replaces the target only once all is written.
// Where no new file can be made beside it (the folder's rights, or a name its file system
// refuses) and the target may be written, the target is written in place under a lock on the
// target itself, with its old bytes kept in a journal until the new ones are on disk, and
// written back on any failure. Each save in flight is recorded, under a lock its process holds,
// in the user's state folder (StateFolder), so that what a process ended midway leaves is
// settled by RecoverUnfinishedSaves at any later start, whatever $TMPDIR then says.
#pragma once

#include <sys/stat.h>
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
  // Makes Commit fail, with nothing written, unless the target is still the file of that device
  // and inode (the one read to make the new bytes) when it is replaced or written in place.
  void RequireTarget(std::uint64_t dev, std::uint64_t ino);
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
  bool IsRequired(const struct stat& st) const;
  void DropRecord();
  int fd_ = -1;
  int recordFd_ = -1;  // the locked record of this save in the private folder
  std::string record_;
  bool failed_ = false;
  bool inPlace_ = false;
  bool required_ = false;
  std::uint64_t requiredDev_ = 0, requiredIno_ = 0;
  std::string target_;
  std::string temp_;
  // The whole new content when writing in place, else the bytes not yet written.
  std::vector<unsigned char> buffer_;
};

// Settles the saves of ended processes recorded in the state folder (and in the private
// temporary folder, where records go when no state folder can be had): a target written in place
// that was not finished gets its old bytes back while it holds only what that write left (each
// block old or new); a file written since by anyone stays as it is. The target is found through
// a link, or under another name in its folder by its device and inode. The new files left beside
// their targets are removed. The saves of running processes, and files a save in place holds
// locked, stay as they are. Each program runs it at start-up, and a save in place before it
// writes.
void RecoverUnfinishedSaves();

// Makes a file-size limit (ulimit -f) end a write as a full disk does, with EFBIG, rather than
// end the process by SIGXFSZ. Each program calls it first at start-up.
void TakeFileSizeLimitAsFailedWrite();
