// Open and save dialogs over QFileDialog, taking the programs' own filter strings, with a seam
// that tests answer in place of the user.
#pragma once

#include <QFileDialog>
#include <QString>
#include <functional>

namespace ui {

// Qt's own file dialog for one file, which takes a typed name whole: Qt reads double quotes
// as a list of names, and a Linux file name may hold them.
class TFileNameDialog : public QFileDialog {
  Q_OBJECT

 public:
  TFileNameDialog(QWidget* parent, AcceptMode mode);
  // The file chosen at the last acceptance.
  QString ChosenFile() const;
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QString typed_;
};

class TFileDialog {
 public:
  enum Kind { Open, Save };
  explicit TFileDialog(Kind kind) : kind_(kind) {}

  // The programs' filter strings: "description|patterns|description|patterns", patterns
  // separated by ';'. QtFilter turns them into QFileDialog's form.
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
