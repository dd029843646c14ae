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

void ZUnredoClass::Reset() { FDoCount = FPos = FRedoMark = 0; }

void ZRecentFile::AddNew(const std::string& Name) {
  for (int i = 0; i < FCount; ++i)
    if (FFiles[i] == Name) return;
  if (FCount < kMaxFiles) {
    FFiles[FCount++] = Name;
    return;
  }
  for (int i = 1; i < kMaxFiles; ++i) FFiles[i - 1] = FFiles[i];
  FFiles[kMaxFiles - 1] = Name;
}

std::string ZRecentFile::FileName(int Index) const {
  if (Index < 0 || Index >= kMaxFiles) return {};
  return FFiles[Index];
}
