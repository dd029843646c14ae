// Writing a file so that a failed write never leaves a damaged file in place of a good one: the
// bytes go to a new file beside the target, which replaces the target only once all is written.
// Where no new file can be made beside it (the folder's rights, or a name its file system
// refuses) and the target may be written, the target is written in place under a lock on the
// target itself, with its old bytes kept in a journal until the new ones are on disk, and
// written back on any failure. Each save in flight is recorded (SaveRecords.h), so that what a
// process ended midway leaves is settled by RecoverUnfinishedSaves at any later start.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/SaveRecords.h"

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
  // Makes Commit fail, with nothing written, unless the target is still the file read to make
  // the new bytes (read: its device, inode, size and modification time) when it is replaced or
  // written in place. The replacement swaps the two files and puts the target back where the
  // one it took from the name was not that file.
  void RequireTarget(const struct stat& read);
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
  bool Replace();
  bool IsRequired(const struct stat& st) const;
  void ReturnRecord();
  void DropRecord();
  int fd_ = -1;
  saves::TRecord record_;  // of this save, held locked while it runs
  bool failed_ = false;
  bool inPlace_ = false;
  bool required_ = false;
  struct stat requiredSt_ {};
  std::string target_;
  std::string temp_;
  // The whole new content when writing in place, else the bytes not yet written.
  std::vector<unsigned char> buffer_;
};

// Settles the saves of ended processes recorded in the state folder (and in the private
// temporary folder, where records go when no state folder can be had): a target written in place
// that was not finished gets its old bytes back while it holds only what that write left (each
// block old or new); a file written since by anyone stays as it is. The target is found through
// a link, under another name in its folder or where a folder of its path was renamed, by its
// identity or by that content. Where its folder is not there the record waits (a mount may come
// back); where the folder is there without it, its old bytes are written out beside the record
// and said on standard error. The new files left beside their targets are removed, and a file
// renamed aside gets its name back. The saves of running processes, and files a save in place
// or a read holds locked, stay as they are. Each program runs it at start-up.
void RecoverUnfinishedSaves();

// Renames the file at path to aside and back, to learn whether it may be renamed (aside must
// not exist). The pair is recorded first, so that a process ended between the two renames
// leaves the file under its own name by the next start.
enum class TRenameTest { Renamed, Refused, NotBack };
TRenameTest RenameAsideAndBack(const std::string& path, const std::string& aside);

// A shared lock on a file open for reading, held against our own writers of it: a save in place
// and a put-back hold an exclusive lock on the file while they write it. Take waits a few
// seconds at most for them and, with settle, first settles what a save in place of that file
// that was cut short left, so that no read meets a file half written by us. Threads of one
// process reading the same descriptor share one lock, held until the last lets go. Hold it only
// while reading: a save in place of the same file by this process waits for it like any other.
class TReadLock {
 public:
  TReadLock() = default;
  ~TReadLock() { Release(); }
  TReadLock(const TReadLock&) = delete;
  TReadLock& operator=(const TReadLock&) = delete;
  // False when a writer of ours still held the file at the end of the wait: the file must not
  // be read now. A file system that refuses locks gives true, with no lock held.
  [[nodiscard]] bool Take(int fd, bool settle = true);
  // Before the descriptor is closed.
  void Release();

 private:
  int fd_ = -1;
};

// Makes a file-size limit (ulimit -f) end a write as a full disk does, with EFBIG, rather than
// end the process by SIGXFSZ. Each program calls it first at start-up.
void TakeFileSizeLimitAsFailedWrite();
