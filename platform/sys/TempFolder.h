// The user's private folder inside the system's temporary folder. Names inside it are
// predictable, so the folder itself must be ours alone.
#pragma once

#include <string>

// "orvandi-<uid>" in $TMPDIR (or /tmp), made with mode 0700, without a trailing '/'. A folder of
// that name that is a link, not a folder or another user's is refused and a fresh folder of a
// random name is made instead. Empty when no folder can be had.
std::string PrivateTempFolder();
