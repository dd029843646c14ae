// Counters of the editor's undo histories and its recent-file list. Both are plain values: the
// main window names, writes and deletes the step files and keeps the registry.
#pragma once

#include <array>
#include <string>

class ZUnredoClass {
 public:
  void DoIt();
  // Undo and redo move without checking; the callers test CanUndo and CanRedo first.
  void UndoIt();
  void RedoIt();
  void Reset();
  int Pos() const { return FPos; }
  int DoCount() const { return FDoCount; }
  bool CanUndo() const { return FPos > 0; }
  bool CanRedo() const { return FRedoMark < FDoCount; }

 private:
  int FDoCount = 0;
  int FPos = 0;
  int FRedoMark = 0;
};

// The five most recent files, index 0 the oldest.
class ZRecentFile {
 public:
  static constexpr int kMaxFiles = 5;
  void AddNew(const std::string& Name);
  // Empty outside 0..4 and at or above the count.
  std::string FileName(int Index) const;
  int FileCount() const { return FCount; }

 private:
  std::array<std::string, kMaxFiles> FFiles;
  int FCount = 0;
};
