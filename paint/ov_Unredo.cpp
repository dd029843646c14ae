/*
 * Counts steps: DoIt adds one and ends redo; undo and redo shift position and redo mark together.
 */
#include "paint/ov_Unredo.h"

void ZUnredoClass::DoIt() {
  ++FDoCount;
  ++FPos;
  FRedoMark = FDoCount;
}

void ZUnredoClass::UndoIt() {
  --FPos;
  --FRedoMark;
}

void ZUnredoClass::RedoIt() {
  ++FPos;
  ++FRedoMark;
}

void ZUnredoClass::DropIt() {
  --FPos;
  FRedoMark = FDoCount;
}

void ZUnredoClass::Reset() { FDoCount = FPos = FRedoMark = 0; }
