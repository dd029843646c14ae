// A main window for the file and colour tests: its own settings store and desktop folders,
// dialogs answered in place of a user, program starts recorded in place of processes.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <deque>
#include <memory>

#include "RecordingMessages.h"
#include "editor/ov_Config.h"
#include "editor/ov_main.h"
#include "platform/ui/SpinEdit.h"
#include "platform/ui/UiApp.h"
#include "temp_settings.h"

class EditorWindow : public ::testing::Test {
 protected:
  struct Start {
    QString program;
    QStringList args;
  };
  // What a file dialog showed when it opened.
  struct Shown {
    QStringList filters;
    QString folder;
  };

  EditorWindow() {
    QApplication::setApplicationDisplayName(QStringLiteral("Zembrani Orvandi"));
    const QString root = QString::fromStdString(settings.folder());
    // The desktop association goes into the test's folders, not the user's.
    oldData_ = qgetenv("XDG_DATA_HOME");
    oldConfig_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", root.toUtf8());
    ui::SetProgramFolder(QStringLiteral(ORV_PROGRAM_DIR));
  }
  ~EditorWindow() override {
    w.reset();
    qputenv("XDG_DATA_HOME", oldData_);
    qputenv("XDG_CONFIG_HOME", oldConfig_);
  }

  // Makes the window and builds its document from the command line, as its first activation
  // does.
  void Make(const QStringList& args = {}, int side = 0, int bpp = 0, int height = 0) {
    w = std::make_unique<TfrmMain>(args);
    if (side) w->FNewWidth = w->FNewHeight = side;
    if (height) w->FNewHeight = height;
    if (bpp) w->FNewBpp = bpp;
    w->StartProgram = [this](const QString& p, const QStringList& a) {
      starts.push_back({p, a});
      if (onStart) onStart();
    };
    // Modal dialogs are answered here in place of a user.
    w->RunModal = [this](QDialog& d) {
      if (auto* f = qobject_cast<QFileDialog*>(&d)) return AnswerFile(*f);
      if (auto* c = qobject_cast<QColorDialog*>(&d)) return AnswerColor(*c);
      if (auto* s = qobject_cast<TfrmConfig*>(&d)) {
        config = {s->TransClr(), s->InvertClr(), s->updSize->Value(), s->SelectedBpp()};
        return int(QDialog::Rejected);
      }
      ADD_FAILURE() << "unexpected dialog " << d.metaObject()->className();
      return int(QDialog::Rejected);
    };
    w->FormActivate();
    // Paint boxes take their size when shown.
    w->show();
    QApplication::processEvents();
  }
  int AnswerFile(QFileDialog& d) {
    shown.push_back({d.nameFilters(), d.directory().absolutePath()});
    if (answers.empty()) return QDialog::Rejected;
    const QString name = answers.front();
    answers.pop_front();
    if (name.isEmpty()) return QDialog::Rejected;
    d.selectFile(name);
    return QDialog::Accepted;
  }
  int AnswerColor(QColorDialog& d) {
    offered.push_back(d.currentColor());
    const bool ok = colorAnswer.isValid();
    d.setCurrentColor(ok ? colorAnswer : QColor(200, 100, 0));  // a cancel browses first
    ok ? d.accept() : d.reject();
    return ok ? QDialog::Accepted : QDialog::Rejected;
  }
  // The next file dialog's answer: a full name, or empty for Cancel.
  void Answer(const QString& name) { answers.push_back(name); }
  std::string Folder() const { return dir.path(); }
  QString File(const char* name) const { return QString::fromStdString(dir.File(name)); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& m : messages.shown) t.push_back(m.text);
    return t;
  }

  TempSettings settings;
  TempFolder dir;
  RecordingMessages messages;
  std::unique_ptr<TfrmMain> w;
  std::vector<Start> starts;
  std::function<void()> onStart;
  std::deque<QString> answers;
  std::vector<Shown> shown;
  QColor colorAnswer;       // invalid: Cancel
  TConfigPresets config{};  // what the settings dialog showed
  std::vector<QColor> offered;

 private:
  QByteArray oldData_, oldConfig_;
};
