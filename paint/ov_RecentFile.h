// The five most recently used files, oldest first.
#pragma once

#include <array>
#include <string>

class ZRecentFile {
 public:
  static constexpr int kMaxFiles = 5;

  // Appends Name as the newest; a name already held (exactly, case and all) keeps its place.
  // A sixth name drops the oldest.
  void AddNew(const std::string& Name);
  // The name at Index 0..4 (0 the oldest); empty at or above FileCount and outside 0..4.
  std::string FileName(int Index) const;
  int FileCount() const { return FCount; }

 private:
  std::array<std::string, kMaxFiles> FFiles;
  int FCount = 0;
};
