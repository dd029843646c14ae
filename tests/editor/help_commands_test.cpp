/*
 * Checks the help and tool menus and buttons of a main window made by ExtrasWindow: their order,
 * texts, tooltips and shortcut. It also checks the web and mail links handed to the desktop, the
 * help viewer opened at its start anchor and reused, the error for a missing help page, and
 * companion programs started from the program folder. Each test makes its own window over a
 * one-image 32x32 4-bit icon and checks the recorded URLs, messages or log files.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTextBrowser>
#include <QThread>
#include <QToolButton>
#include <QUrl>

#include "RecordingMessages.h"
#include "UrlRecorder.h"
#include "extras_window.h"
#include "platform/ui/HelpViewer.h"

namespace {

TEST(HelpCommands, MenusAndButtonsInTheirOrderWithTheirTexts) {
  ExtrasWindow e({{32, 32, 4, {}}});
  TfrmMain& w = e.w();
  QStringList help;
  // Separators are recorded as "-" so that their places are checked along with the texts.
  for (QAction* a : w.mnuHelp->actions()) help << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(help, (QStringList{"内容", "-", "Orvandi 在 Web", "写信给我们", "-", "关于"}));
  EXPECT_EQ(w.mnuHelpCont->shortcut(), QKeySequence(Qt::Key_F1));
  QStringList tools;
  for (QAction* a : w.mnuTool->actions()) tools << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(tools, (QStringList{"提取/替换 EXE 图标", "转换图片为图标", "-", "设置指针热点"}));
  // The picture button's hint differs from its menu item's text.
  const std::pair<QToolButton*, const char*> hints[] = {{w.tbtnExeDll, "提取/替换 EXE 图标"},
                                                        {w.tbtnPicToIco, "转换图像为图标"},
                                                        {w.tbtnHelp, "帮助 (F1)"},
                                                        {w.tbtnWebsite, "Orvandi 在 Web"}};
  for (auto [button, hint] : hints) {
    EXPECT_EQ(button->toolTip(), QString::fromUtf8(hint));
    EXPECT_TRUE(button->isEnabled()) << hint;
  }
}

TEST(HelpCommands, WebAndMailGoToTheDesktop) {
  ExtrasWindow e({{32, 32, 4, {}}});
  TfrmMain& w = e.w();
  // Each recorder collects in opened the URLs sent to the desktop for its scheme.
  UrlRecorder web(QStringLiteral("https"));
  UrlRecorder mail(QStringLiteral("mailto"));
  w.tbtnWebsite->click();
  w.mnuHelpWeb->trigger();
  w.mnuHelpEmail->trigger();
  // The button and the menu item open the same page, so two equal URLs are recorded.
  EXPECT_EQ(web.opened, (std::vector<QUrl>{QUrl("https://zembra.example/orvandi/"),
                                           QUrl("https://zembra.example/orvandi/")}));
  EXPECT_EQ(mail.opened, std::vector<QUrl>{QUrl("mailto:orvandi@zembra.example")});
}

TEST(HelpCommands, F1ShowsTheStartAndReusesTheViewer) {
  ExtrasWindow e({{32, 32, 4, {}}});
  TfrmMain& w = e.w();
  w.mnuHelpCont->trigger();
  ui::HelpViewer* viewer = ui::CurrentHelpViewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->Browser()->source().fragment(), QStringLiteral("context-1"));
  EXPECT_EQ(viewer->Browser()->source().toLocalFile(),
            QStringLiteral(ORV_PROGRAM_DIR "/orvandi.html"));
  // After a link moves the viewer elsewhere, the help button brings back the same viewer at the
  // start anchor.
  emit viewer->Browser()->anchorClicked(QUrl(QStringLiteral("#tools")));
  w.tbtnHelp->click();
  EXPECT_EQ(ui::CurrentHelpViewer(), viewer);
  EXPECT_EQ(viewer->Browser()->source().fragment(), QStringLiteral("context-1"));
  // The viewer is deleted here, before the window goes.
  delete viewer;
}

TEST(HelpCommands, MissingHelpFileIsReported) {
  ExtrasWindow e({{32, 32, 4, {}}});
  RecordingMessages messages;
  // The document folder has no help page; ExtrasWindow's destructor resets the program folder.
  ui::SetProgramFolder(e.dir.path() + '/');
  e.w().tbtnHelpClick();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "找不到帮助文件: " + e.dir.filePath("orvandi.html").toStdString());
  EXPECT_EQ(messages.shown[0].caption, "错误");
  // The error belongs to the main window, and no viewer is made.
  EXPECT_EQ(messages.shown[0].owner, &e.w());
  EXPECT_EQ(ui::CurrentHelpViewer(), nullptr);
}

// Companions start from the program folder without arguments and are not waited for.
TEST(HelpCommands, CompanionsStartWithoutArguments) {
  ExtrasWindow e({{32, 32, 4, {}}});
  // Blanks and quotes in the folder check that the path is passed whole.
  const QString folder = e.dir.filePath(QStringLiteral("a \"folder\" with blanks")) + '/';
  ASSERT_TRUE(QDir().mkpath(folder));
  for (const char* name : {"_vextor", "_morphex"}) {
    QFile stub(folder + name);
    ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    // Each script appends its argument count to a log beside itself. A line reading 0 means a
    // start without arguments, and the number of lines counts the starts.
    stub.write(QStringLiteral("#!/bin/sh\necho \"$#\" >> \"$0.log\"\n").toUtf8());
    stub.close();
    stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  ui::SetProgramFolder(folder);
  // The EXE button and the extract item start _vextor twice, and the picture item starts _morphex
  // once.
  e.w().tbtnExeDll->click();
  e.w().mnuToolPicToIco->trigger();
  e.w().mnuToolExtract->trigger();
  auto lines = [&](const char* name) {
    QFile log(folder + name + ".log");
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
  };
  // The starts are not waited for, so the logs are polled for up to about two seconds.
  for (int i = 0; i < 200 && (lines("_vextor") != "0\n0\n" || lines("_morphex") != "0\n"); ++i)
    QThread::msleep(10);
  EXPECT_EQ(lines("_vextor"), QStringLiteral("0\n0\n"));
  EXPECT_EQ(lines("_morphex"), QStringLiteral("0\n"));
}

}  // namespace
