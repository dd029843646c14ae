// The class library's open and save dialogs over QFileDialog, with a seam that tests answer
// in place of the user.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace ui {

class TFileDialog {
 public:
  enum Kind { Open, Save };
  explicit TFileDialog(Kind kind) : kind_(kind) {}

  // Filters as the class library writes them: "description|patterns|description|patterns",
  // patterns separated by ';'.
  QString Filter;
  QString DefaultExt;  // ".ico": added to a typed name without an extension
  QString Title;
  QString FileName;  // the chosen path after Execute
  bool OverwritePrompt = false;

  // Shows the dialog; false when the user cancels. With Answer set, Answer decides instead.
  bool Execute(QWidget* owner);
  std::function<bool(TFileDialog&)> Answer;

  // The filters in QFileDialog's form: "description (pattern pattern);;...".
  static QString QtFilter(const QString& filter);

 private:
  Kind kind_;
};

}  // namespace ui
