/*
 * Tests the help viewer that ShowHelp opens on an HTML file, at the anchor context-N for the
 * context number N it is given. The process keeps a single viewer, reached through
 * CurrentHelpViewer and reused by later calls. ViewerGone deletes it at the end of each test so
 * the next test starts without one. Links to anchors in the same file stay in the browser, while
 * other links go to the desktop, where UrlRecorder catches them per scheme. The last test checks
 * the help file shipped with the program.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QUrl>

#include "RecordingMessages.h"
#include "Screenshots.h"
#include "UrlRecorder.h"
#include "platform/ui/HelpViewer.h"

namespace {

// Puts context-1 at the top and context-2 after 200 paragraphs, so a jump to context-2 must scroll
// far down. The space in the file name checks that paths with spaces work.
QString WriteFixture(const QTemporaryDir& dir) {
  QString html = QStringLiteral(
      "<html><body><h1><a name=\"context-1\"></a>Start</h1>"
      "<p><a href=\"#context-2\">down</a> <a href=\"https://zembra.example/x\">web</a></p>");
  for (int i = 0; i < 200; ++i) html += QStringLiteral("<p>line %1</p>").arg(i);
  html += QStringLiteral("<h2><a name=\"context-2\"></a>Far</h2>");
  for (int i = 0; i < 200; ++i) html += QStringLiteral("<p>more %1</p>").arg(i);
  html += QStringLiteral("</body></html>");
  const QString path = dir.filePath(QStringLiteral("help file.html"));
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(html.toUtf8());
  return path;
}

// Closes the process's viewer so that each test starts without one.
struct ViewerGone {
  ~ViewerGone() { delete ui::CurrentHelpViewer(); }
};

TEST(HelpViewer, OpensAtTheContextAnchorAndReusesItsWindow) {
  ViewerGone gone;
  QTemporaryDir dir;
  const QString file = WriteFixture(dir);
  ui::ShowHelp(nullptr, file, 2);
  ui::HelpViewer* viewer = ui::CurrentHelpViewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Zembrani Orvandi 帮助"));
  EXPECT_EQ(viewer->Browser()->source().fragment(), QStringLiteral("context-2"));
  // With 200 paragraphs above context-2, its anchor lies well past 100 scroll units.
  const int far = viewer->Browser()->verticalScrollBar()->value();
  EXPECT_GT(far, 100);

  // A second call must reuse the same window and scroll back near the top for context-1.
  ui::ShowHelp(nullptr, file, 1);
  EXPECT_EQ(ui::CurrentHelpViewer(), viewer);
  EXPECT_EQ(viewer->Browser()->source().fragment(), QStringLiteral("context-1"));
  EXPECT_LT(viewer->Browser()->verticalScrollBar()->value(), 20);
}

TEST(HelpViewer, MissingFileGivesAnOwnedErrorAndNoWindow) {
  ViewerGone gone;
  RecordingMessages messages;
  QWidget owner;
  // The folder does not exist, so ShowHelp must report an error instead of opening a viewer.
  const QString file = QStringLiteral("/nonexistent folder/orvandi.html");
  ui::ShowHelp(&owner, file, 1);
  EXPECT_EQ(ui::CurrentHelpViewer(), nullptr);
  // Exactly one message box must appear, owned by the caller's widget and carrying the error icon
  // in the icon bits masked by 0xF0.
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].owner, &owner);
  EXPECT_EQ(messages.shown[0].text, "找不到帮助文件: /nonexistent folder/orvandi.html");
  EXPECT_EQ(messages.shown[0].caption, "错误");
  EXPECT_EQ(messages.shown[0].flags & 0xF0, MB_ICONERROR);
}

TEST(HelpViewer, LinksInsideTheFileStayOthersGoToTheDesktop) {
  ViewerGone gone;
  QTemporaryDir dir;
  const QString file = WriteFixture(dir);
  UrlRecorder web(QStringLiteral("https"));
  UrlRecorder files(QStringLiteral("file"));
  ui::ShowHelp(nullptr, file, 1);
  QTextBrowser* browser = ui::CurrentHelpViewer()->Browser();
  // Emitting anchorClicked as a click would: an inner link must move the browser within the same
  // local file and scroll it down.
  emit browser->anchorClicked(QUrl(QStringLiteral("#context-2")));
  EXPECT_EQ(browser->source().fragment(), QStringLiteral("context-2"));
  EXPECT_EQ(browser->source().toLocalFile(), QFileInfo(file).absoluteFilePath());
  EXPECT_GT(browser->verticalScrollBar()->value(), 0);
  // An https link must reach the desktop handler once, open no file, and leave the browser at
  // context-2.
  emit browser->anchorClicked(QUrl(QStringLiteral("https://zembra.example/x")));
  ASSERT_EQ(web.opened.size(), 1u);
  EXPECT_EQ(web.opened[0], QUrl(QStringLiteral("https://zembra.example/x")));
  EXPECT_TRUE(files.opened.empty());
  EXPECT_EQ(browser->source().fragment(), QStringLiteral("context-2"));
}

// The shipped help file: its start is context 1 and every link inside it finds its anchor.
TEST(HelpFile, StartsAtContextOneAndEveryInnerLinkHasItsAnchor) {
  // The help file lies in a resources folder beside the test source folder.
  const QString file = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../resources/orvandi.html");
  ASSERT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
  QTextBrowser browser;
  browser.setSource(QUrl::fromLocalFile(file));
  QSet<QString> anchors;
  QStringList links;
  // Walks every text fragment, collecting the anchor names it defines and the hrefs of the links
  // it holds.
  for (QTextBlock b = browser.document()->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      for (const QString& name : f.anchorNames()) anchors.insert(name);
      if (f.isAnchor() && !f.anchorHref().isEmpty()) links << f.anchorHref();
    }
  EXPECT_TRUE(anchors.contains(QStringLiteral("context-1")));
  const QString first = browser.document()->begin().text();
  EXPECT_FALSE(first.isEmpty());
  int inner = 0;
  for (const QString& link : links) {
    const QUrl url(link);
    // Links with a scheme lead out of the file and may only be https or mailto.
    if (!url.scheme().isEmpty()) {
      EXPECT_TRUE(url.scheme() == "https" || url.scheme() == "mailto") << link.toStdString();
      continue;
    }
    ++inner;
    // Inner links must be bare fragments with no path, and each must name an anchor collected
    // above.
    EXPECT_TRUE(url.path().isEmpty()) << link.toStdString();
    EXPECT_TRUE(anchors.contains(url.fragment())) << link.toStdString();
  }
  // Requiring more than 10 inner links catches a walk that found almost none.
  EXPECT_GT(inner, 10);

  ViewerGone gone;
  // Opening the shipped file at context 1 must give a viewer, whose picture is then saved.
  ui::ShowHelp(nullptr, file, 1);
  ASSERT_NE(ui::CurrentHelpViewer(), nullptr);
  SaveScreenshot(*ui::CurrentHelpViewer(), QStringLiteral("help_viewer"));
}

}  // namespace
