/*
 * Keeps up to five distinct names in order of use, with the oldest at index 0.
 */
#include "paint/ov_RecentFile.h"

#include <algorithm>

void ZRecentFile::AddNew(const std::string& Name) {
  const auto held = FFiles.begin() + FCount;
  if (std::find(FFiles.begin(), held, Name) != held) return;
  // When the list is full, rotating it left drops index 0 and frees the last slot for the newest
  // name.
  if (FCount == kMaxFiles) {
    std::rotate(FFiles.begin(), FFiles.begin() + 1, FFiles.end());
    FFiles[kMaxFiles - 1] = Name;
    return;
  }
  FFiles[std::size_t(FCount++)] = Name;
}

std::string ZRecentFile::FileName(int Index) const {
  if (Index < 0 || Index >= kMaxFiles) return std::string();
  return FFiles[std::size_t(Index)];
}
