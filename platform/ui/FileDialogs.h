// The open and save dialogs and the folder-browse dialog, set up as their callers describe
// them. A test installs an answerer in place of the modal dialog.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace ui {

class TFileDialog {
 public:
  enum Kind { Open, Save };
  explicit TFileDialog(Kind kind) : kind_(kind) {}

  // Filter as "description|patterns|description|patterns", patterns separated by ';'.
  QString Filter;
  QString DefaultExt;  // with or without the leading dot
  QString Title;
  QString FileName;  // the chosen file after Execute
  bool FileMustExist = false;
  bool OverwritePrompt = false;

  Kind kind() const { return kind_; }
  // Shows the dialog; false on cancel.
  bool Execute(QWidget* owner);

  // Answers every dialog while set: fills FileName and gives false for cancel.
  static std::function<bool(TFileDialog&)> Answerer;

 private:
  Kind kind_;
};

// Asks for a folder; empty on cancel.
QString SelectDirectory(QWidget* owner, const QString& caption);
// Answers the folder dialog while set.
extern std::function<QString(const QString& caption)> FolderAnswerer;

}  // namespace ui
