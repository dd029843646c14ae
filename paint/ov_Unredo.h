// Counters of the editor's undo histories: plain values; the main window names, writes and
// deletes the step files.
#pragma once

class ZUnredoClass {
 public:
  void DoIt();
  // Undo and redo move without checking; the callers test CanUndo and CanRedo first.
  void UndoIt();
  void RedoIt();
  // Takes back the last DoIt, whose step file could not be written: the position returns and
  // nothing is left to redo. DoCount stays, as files up to it may exist.
  void DropIt();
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
