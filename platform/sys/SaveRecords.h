// The records of saves in flight, which outlive a process ended midway: what TSafeFile writes
// into them, and the sweep that settles what an ended process's record says.
//
// A record is a file "save-XXXXXX" in the user's state folder (or, where none can be had, the
// private temporary folder of the fixed name), held locked by its process for as long as it
// lives. Each process keeps its records and reuses them from save to save: an empty record is a
// save not in flight. Once the process has ended, however it ended, the lock is gone and the
// next sweep settles what the record says, then removes it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace saves {

enum class Kind : std::uint32_t {
  None = 0,     // no save in flight: a record its process keeps for the next one
  Beside = 1,   // a new file made beside its target, to be renamed over it
  Journal = 2,  // a target written in place, with its old bytes
  Aside = 3,    // a file renamed to another name, to be renamed back
};
// Beside: Preparing while the new file is made (it is then empty), Ready once its identity is
// known, Exchanging while it is swapped with its target. Journal: Preparing while the old bytes
// are copied, Ready once they are all there (the target may then be half written). Aside:
// Ready while the file may be under the other name.
enum class State : std::uint32_t { Preparing = 0, Ready = 1, Exchanging = 3 };

// A record this process holds locked.
struct TRecord {
  int fd = -1;
  std::string name;
  bool durable = false;  // its name outlives a power cut
  bool large = false;    // it held a journal
};

// A record for a save of this process: one of its empty ones in the folder where records go,
// else a new one. With fallback, in the private temporary folder, for a save whose record could
// not be written in the state folder. False when none can be had there.
bool TakeRecord(TRecord& r, bool fallback = false);
// The save is over: the record is emptied and kept for the next save (or removed).
void ReturnRecord(TRecord& r);
// The save left work for a sweep (old bytes it could not put back): the record is let go with
// what it says, and the next sweep settles it.
void LeaveRecord(TRecord& r);

// The header of a record of kind, with the path it is about and a second path; false when it
// could not be written.
bool WriteRecord(const TRecord& r, Kind kind, State state, const struct stat* of,
                 const std::string& path, const std::string& other = std::string());
bool SetRecordState(const TRecord& r, State state);

// Keeps the old bytes of the target open as fd (of the identity st) in the record, with a
// digest of each block of the new bytes, and marks it Ready: a sweep may then put them back.
bool WriteJournal(TRecord& r, int target, const struct stat& st, const std::string& path,
                  const unsigned char* data, std::size_t size);
// Writes the journal's old bytes back into the target; false when they could not all be.
bool PutBackJournal(const TRecord& r, int target);

// How long a save in place, a put-back or a read waits for another's lock on a file.
constexpr int kLockWaitMs = 3000;
// Takes the lock (LOCK_EX or LOCK_SH) on the file open as fd, waiting until deadline (ms on the
// monotonic clock) at most. False when another still held it; true without a lock where the
// file system refuses locks (refused then tells).
bool LockUntil(int fd, int operation, std::int64_t deadline, bool* refused = nullptr);
std::int64_t NowMs();

// A file a save in place or a read holds locked: records about it are waited for and settled
// through it.
struct TOwnFile {
  int fd;
  struct stat st;
  std::int64_t deadline;
};

// Settles the records of ended processes. With own, those about own's file are waited for
// (until own's deadline) and settled through it; gives false when one of them could not be
// settled.
bool SweepRecords(const TOwnFile* own);
// Whether a record names own's file: a save of it was cut short, or is being settled.
bool RecordsAbout(const TOwnFile& own);

// Six characters for a unique name, as mkstemp draws them.
std::string RandomSuffix();
std::string FolderOf(const std::string& path);
std::string BaseOf(const std::string& path);
bool WriteAllAt(int fd, const unsigned char* p, std::size_t n, off_t at);

}  // namespace saves
