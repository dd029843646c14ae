// The user's private folder inside the system's temporary folder, and a folder of each process's
// own inside it. Names inside them are predictable, so the folders themselves must be ours alone.
#pragma once

#include <string>
#include <vector>

// "orvandi-<uid>" in $TMPDIR, or in /tmp where $TMPDIR is not set or can hold no folder of ours
// (missing, not a folder, read-only), made with mode 0700, without a trailing '/'. The uid is
// the effective one, the owner the system gives a folder we make. A folder of that name that is a
// link, not a folder or another user's is refused, and a folder of a random name is made in its
// place, once per process: it is removed at exit when nothing was left in it. Empty when no
// folder can be had. Without orRandom, only a folder of the fixed name is given, in $TMPDIR or
// /tmp: one that a later process finds again.
std::string PrivateTempFolder(bool orRandom = true);

// A folder of this process's own inside PrivateTempFolder(), for files whose names are unique
// only within one process. The process holds a lock on it while it lives; before the first one
// is made, the folders of processes that have ended are removed. It is made anew when the private
// folder changes ($TMPDIR) or the folder is gone. Removed with its files at exit. Without a
// trailing '/'; empty when no folder can be had.
std::string ProcessTempFolder();

// The folder of the user's records that must outlive a process and a restart: "orvandi" in
// $XDG_STATE_HOME where it is set and absolute, else in ~/.local/state, mode 0700, without a
// trailing '/'. With make, it is made with its missing parents (mode 0700). A name that is a
// link, not a folder, another user's or read-only is refused. Empty when no folder can be had.
std::string StateFolder(bool make = true);

// Removes the process's folder with its files, and the random private folder when nothing is
// left in it: at exit, and when a signal ends the process.
void RemoveProcessTempFolders();

// Removes, with their files, our own process folders in folder whose processes have ended; those
// of running processes, those of other users, and everything else in folder, stay.
void RemoveEndedProcessFolders(const std::string& folder);

// The folder's own entries, for the files this layer keeps there: whether name (a path, or a
// name in the folder open as at) is still the file open as fd, neither removed nor replaced;
// and the names in the folder open as fd, without "." and "..".
bool StillThere(int at, const std::string& name, int fd);
std::vector<std::string> FolderNames(int fd);
