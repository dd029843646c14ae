// The help viewer: the program's HTML help file in one window per process, opened at
// the anchor of a context number.
#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;
class QUrl;

namespace ui {

class HelpViewer : public QWidget {
  Q_OBJECT

 public:
  explicit HelpViewer(QWidget* owner);
  QTextBrowser* Browser() const { return browser_; }
  // Opens `file` at the anchor "context-<context>".
  void ShowContext(const QString& file, int context);

 private:
  void FollowLink(const QUrl& link);
  QTextBrowser* browser_ = nullptr;
};

// Shows context `context` of `file` in the process's viewer, creating it the first time
// (owned by `owner`) and raising it afterwards. A missing file gives an error box owned by
// `owner` instead.
void ShowHelp(QWidget* owner, const QString& file, int context);

// The viewer while one is open, else null.
HelpViewer* CurrentHelpViewer();

}  // namespace ui
