/*
 * Keeps at most one help window per process in a guarded pointer that empties when the window is
 * destroyed, so ShowHelp creates it once and afterwards only raises it and moves it to the
 * requested context anchor. Links inside the shown file are followed in the window; every other
 * link goes to the desktop.
 */
#include "platform/ui/HelpViewer.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/sys/Messages.h"

namespace ui {

namespace {

QPointer<HelpViewer>& Viewer() {
  // A QPointer, so a viewer deleted along with its owner reads as null and is created again.
  static QPointer<HelpViewer> viewer;
  return viewer;
}

}  // namespace

HelpViewer::HelpViewer(QWidget* owner) : QWidget(owner, Qt::Window) {
  setWindowTitle(QStringLiteral("Zembrani Orvandi 帮助"));
  browser_ = new QTextBrowser(this);
  // Links are followed by hand: those inside the file stay here, the rest go to the desktop.
  browser_->setOpenLinks(false);
  connect(browser_, &QTextBrowser::anchorClicked, this, &HelpViewer::FollowLink);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  resize(720, 560);
}

void HelpViewer::ShowContext(const QString& file, int context) {
  QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
  // Context 12 gives the anchor "context-12".
  url.setFragment(QStringLiteral("context-%1").arg(context));
  browser_->setSource(url);
  browser_->scrollToAnchor(url.fragment());
}

void HelpViewer::FollowLink(const QUrl& link) {
  const QUrl here = browser_->source();
  const QUrl target = here.resolved(link);
  // The same file once fragments are dropped: stay in this browser and scroll to the anchor.
  if (target.adjusted(QUrl::RemoveFragment) == here.adjusted(QUrl::RemoveFragment)) {
    browser_->setSource(target);
    browser_->scrollToAnchor(target.fragment());
    return;
  }
  QDesktopServices::openUrl(target);
}

void ShowHelp(QWidget* owner, const QString& file, int context) {
  if (!QFileInfo(file).isFile()) {
    MessageBox(owner, ("找不到帮助文件: " + file).toStdString(), "错误", MB_OK | MB_ICONERROR);
    return;
  }
  QPointer<HelpViewer>& viewer = Viewer();
  if (!viewer) viewer = new HelpViewer(owner);
  viewer->show();
  viewer->raise();
  viewer->activateWindow();
  viewer->ShowContext(file, context);
}

HelpViewer* CurrentHelpViewer() { return Viewer().data(); }

}  // namespace ui
