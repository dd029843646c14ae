// Undo and redo by step files.
#include <QFile>
#include <QToolButton>
#include <vector>

#include "editor/ov_main.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/UiMessages.h"

void TfrmMain::CreateUndoControls() {
  ConnectCommand(&TfrmMain::tbtnUndoClick, tbtnUndo, {mnuEditUndo});
  ConnectCommand(&TfrmMain::tbtnRedoClick, tbtnRedo, {mnuEditRedo});
}

QString TfrmMain::UndoFileName(int Step, bool Alpha) const {
  return FTempDir + QString::number(quint64(winId())) + "Z_Z" + QString::number(Step) +
         (Alpha ? ".alp" : ".rgb");
}

namespace {

// Without a temporary folder the name has no folder: the file is written nowhere else. A step
// file is this process's scratch, written at every stroke's end: straight, without the sync to
// disk and the save record that keep a user's file whole, which would cost each stroke a flush.
// A step whose file comes short is not kept, so a half-written one is never read.
bool SaveStep(const TBitmap& b, const QString& name) {
  if (!name.startsWith('/')) return false;
  const std::vector<BYTE> bytes = b.SaveToMemory();
  QFile file(name);
  const bool written = !bytes.empty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                       file.write(reinterpret_cast<const char*>(bytes.data()),
                                  qint64(bytes.size())) == qint64(bytes.size());
  file.close();
  // A file cut short (a full disk, a file-size limit) is not left to take room.
  if (written && file.error() == QFileDevice::NoError) return true;
  QFile::remove(name);
  return false;
}

void CannotCreate(const QString& name, QWidget* owner) {
  ui::ShowMessage(owner, QStringLiteral("Cannot create file \"%1\".").arg(name));
}

}  // namespace

// A step whose state before could not be kept does not open; the edit's end says so, as a
// message during a stroke would take its button release.
void TfrmMain::BeginUndoStep() {
  ZUnredoClass& history = FAlphaMode ? *FUndoAlpha : *FUndoRGB;
  TBitmap& b = FAlphaMode ? *FAlphaBmp : *FWorkBmp;
  tbtnRedo->setEnabled(false);
  if (history.Pos() == 0 && !SaveStep(b, UndoFileName(0, FAlphaMode))) return;
  history.DoIt();
}

void TfrmMain::EndUndoStep() {
  ZUnredoClass& history = FAlphaMode ? *FUndoAlpha : *FUndoRGB;
  TBitmap& b = FAlphaMode ? *FAlphaBmp : *FWorkBmp;
  // The edit changed the document whether or not its step is kept.
  tbtnSave->setEnabled(true);
  // Only a step that did not open ends at position 0.
  if (history.Pos() == 0) {
    CannotCreate(UndoFileName(0, FAlphaMode), this);
    return;
  }
  if (!SaveStep(b, UndoFileName(history.Pos(), FAlphaMode))) {
    CannotCreate(UndoFileName(history.Pos(), FAlphaMode), this);
    // A step without its file is not offered to Undo.
    history.DropIt();
    if (!history.CanUndo()) tbtnUndo->setEnabled(false);
    return;
  }
  tbtnUndo->setEnabled(true);
}

namespace {

bool LoadStep(TBitmap& b, const QString& name, QWidget* owner) {
  std::string error;
  TBitmap loaded;
  if (!loaded.LoadFromFile(QFile::encodeName(name).toStdString(), &error)) {
    ui::ShowMessage(owner, QString::fromStdString(error));
    return false;
  }
  b.Assign(loaded);
  b.SetPixelFormat(pf24bit);
  return true;
}

}  // namespace

void TfrmMain::UndoStep() {
  ZUnredoClass& history = FAlphaMode ? *FUndoAlpha : *FUndoRGB;
  if (!history.CanUndo()) return;
  history.UndoIt();
  tbtnRedo->setEnabled(true);
  if (!LoadStep(FAlphaMode ? *FAlphaBmp : *FWorkBmp, UndoFileName(history.Pos(), FAlphaMode), this))
    return;
  StoreWorkImage();
  PaintBox1->Repaint();
  if (!history.CanUndo()) tbtnUndo->setEnabled(false);
}

void TfrmMain::RedoStep() {
  ZUnredoClass& history = FAlphaMode ? *FUndoAlpha : *FUndoRGB;
  if (!history.CanRedo()) return;
  history.RedoIt();
  tbtnUndo->setEnabled(true);
  if (!LoadStep(FAlphaMode ? *FAlphaBmp : *FWorkBmp, UndoFileName(history.Pos(), FAlphaMode), this))
    return;
  StoreWorkImage();
  PaintBox1->Repaint();
  if (!history.CanRedo()) tbtnRedo->setEnabled(false);
}

void TfrmMain::DeleteUndoFiles() {
  for (bool alpha : {false, true}) {
    const ZUnredoClass& history = alpha ? *FUndoAlpha : *FUndoRGB;
    if (history.DoCount() <= 0) continue;
    for (int n = 0; n <= history.DoCount(); ++n) {
      const QString name = UndoFileName(n, alpha);
      if (QFile::exists(name)) QFile::remove(name);
    }
  }
}

void TfrmMain::tbtnUndoClick() { UndoStep(); }

void TfrmMain::tbtnRedoClick() { RedoStep(); }
