// The user's private folder inside the system's temporary folder, for the editor's step files
// and test files. Names inside it are predictable, so the folder itself must be ours alone.
#pragma once

#include <QString>

namespace ui {

// The folder with a trailing '/': "orvandi-<uid>" in the temporary folder, made with mode
// 0700. A folder of that name that is a link, not a folder or another user's is refused and
// a fresh folder of a random name is made instead. Empty when no folder can be had.
QString PrivateTempFolder();

}  // namespace ui
