/*
 * Drives the main window's file commands through the EditorWindow fixture: the recent-file menu
 * and its stored list, Open, New and recent items, which start the program again rather than
 * loading in place, a detached process start, and the settings dialog. Each test prepares the
 * settings store, calls Make, queues file dialog answers with Answer, and then reads what the
 * fixture recorded in starts, shown and config, along with what the store now holds.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QToolButton>

#include "external_tools.h"
#include "file_window.h"
#include "paint/ov_BmpEffects.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Process.h"

namespace {

using FileCommands = EditorWindow;

// Every recorded start must name the running test executable, as the window starts itself again.
QString App() { return QCoreApplication::applicationFilePath(); }

// Creates or truncates an empty file so that Open finds a real one; a failed open returns only
// from this helper, since ASSERT in a void function returns from it.
void Touch(const QString& name) {
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
}

// The visible recent items' captions, top first.
QStringList RecentMenu(const TfrmMain& w) {
  QStringList shown;
  // The five fixed actions are shown or hidden rather than created, so the hidden ones are the
  // unused slots.
  for (QAction* a : {w.mnuRecent0, w.mnuRecent1, w.mnuRecent2, w.mnuRecent3, w.mnuRecent4})
    if (a->isVisible()) shown << a->text();
  return shown;
}

QString StoredRecent(const TempSettings& s, int i) {
  return s.Value("RecentFiles/" + QString::number(i)).toString();
}

TEST_F(FileCommands, RecentListComesFromTheStore) {
  settings.Set("RecentFiles/0", "/x/a.ico");
  settings.Set("RecentFiles/2", "/x/R&D.cur");
  settings.Set("RecentFiles/3", "/x/a.ico");  // a duplicate keeps its first place
  Make();
  // Slot 1 is empty and the duplicate in slot 3 is dropped, so two items show. The ampersand is
  // doubled in the caption so that the menu shows it literally, while FileName keeps the stored
  // text.
  EXPECT_EQ(RecentMenu(*w), QStringList({"a.ico", "R&&D.cur"}));
  EXPECT_EQ(w->FRecent->FileName(1), "/x/R&D.cur");

  // The next write puts the names at 0 and 1 and leaves what lies above.
  Touch(File("b.ico"));
  // The list is written before the new process starts: the two names read in go to slots 0 and 1
  // and the new file to slot 2. Slot 3 lies above the written range and keeps its old value.
  Answer(File("b.ico"));
  w->tbtnOpenClick();
  EXPECT_EQ(StoredRecent(settings, 0), "/x/a.ico");
  EXPECT_EQ(StoredRecent(settings, 1), "/x/R&D.cur");
  EXPECT_EQ(StoredRecent(settings, 2), File("b.ico"));
  EXPECT_EQ(StoredRecent(settings, 3), "/x/a.ico");
}

TEST_F(FileCommands, EmptyStoreShowsNoRecentItem) {
  Make();
  EXPECT_TRUE(RecentMenu(*w).isEmpty());
  // Making the window with nothing stored creates no slot key.
  EXPECT_FALSE(settings.Keys().contains("RecentFiles/0"));
}

TEST_F(FileCommands, OpenKeepsFiveNamesOldestFirst) {
  Make();
  const char* names[] = {"1.ico", "2.cur", "3.ico", "4.ico", "5.ico", "3.ico", "6.ico"};
  // Each Open appends its name, and reopening 3.ico leaves the list as it was. The sixth distinct
  // name then pushes out the oldest, 1.ico, giving 2, 3, 4, 5 and 6.
  for (const char* n : names) {
    Touch(File(n));
    Answer(File(n));
    w->tbtnOpenClick();
  }
  EXPECT_EQ(RecentMenu(*w), QStringList({"2.cur", "3.ico", "4.ico", "5.ico", "6.ico"}));
  // Slots 0 to 3 hold names[1] to names[4] and slot 4 holds names[6]; names[5] is the duplicate
  // that changed nothing.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(StoredRecent(settings, i), File(names[i == 4 ? 6 : i + 1]));
  // Open also remembers the folder of the last opened file, with a trailing slash added.
  EXPECT_EQ(w->FIcoOpenPath, QString::fromStdString(Folder()) + "/");
}

TEST_F(FileCommands, OpenDialogShowsItsFilterAtTheOpenFolder) {
  // The stored folder has no trailing slash and still reaches the dialog as the directory it opens
  // at.
  settings.Set("IcoOpenPath", QString::fromStdString(Folder()));
  Make();
  // An empty answer makes AnswerFile reject the dialog, which the window takes as Cancel.
  Answer("");
  w->tbtnOpenClick();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].folder, QString::fromStdString(Folder()));
  EXPECT_TRUE(starts.empty()) << "a cancelled Open starts nothing";
  EXPECT_TRUE(RecentMenu(*w).isEmpty());
}

TEST_F(FileCommands, StartsTakeTheirArgumentsWhole) {
  Make();
  // Blanks, a quote and a command substitution would split the name or run a command if the name
  // went through a shell.
  const QString odd = File("a b'c $(touch x).ico");
  Touch(odd);
  // The new process reads the list at its start: it must already be on disk.
  QString storedAtStart;
  // onStart runs inside the recorded start, so it sees the store as the new process would see it.
  onStart = [&] { storedAtStart = StoredRecent(settings, 0); };
  Answer(odd);
  w->tbtnOpenClick();
  w->tbtnNewClick();
  w->mnuFileNewCursorClick();
  w->mnuRecent0Click(0);
  // Open, New, New Cursor and the first recent item record one start each. New passes no argument,
  // and New Cursor passes the untitled cursor name.
  ASSERT_EQ(starts.size(), 4u);
  for (const Start& s : starts) EXPECT_EQ(s.program, App());
  EXPECT_EQ(starts[0].args, QStringList({odd}));
  EXPECT_EQ(starts[1].args, QStringList());
  EXPECT_EQ(starts[2].args, QStringList({"无标题(指针)"}));
  EXPECT_EQ(starts[3].args, QStringList({odd}));
  EXPECT_EQ(storedAtStart, odd);

  // A recent file that vanished starts nothing and stays listed.
  QFile::remove(odd);
  // The vanished file is neither started nor removed from the menu.
  w->mnuRecent0Click(0);
  EXPECT_EQ(starts.size(), 4u);
  EXPECT_EQ(RecentMenu(*w).size(), 1);
}

TEST_F(FileCommands, DetachedStartPassesTheNameAsOneArgument) {
  // A stand-in program that writes its arguments, one a line.
  const QString script = File("args.sh");
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Each argument goes on its own line into a file named after the script with .out appended.
    f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.out\"\n");
  }
  ::chmod(script.toLocal8Bit().constData(), 0700);
  // If the name reached a shell, the embedded command would create file x, which the last check
  // rules out.
  const QString odd = "a b'c\"d $(touch " + File("x") + ")";
  ASSERT_TRUE(ui::WinExec(script, {odd}));
  QFile out(script + ".out");
  // The process is detached, so the test polls for the output for up to about five seconds, then
  // waits once more for the write to finish.
  for (int i = 0; i < 100 && !out.exists(); ++i) QTest::qWait(50);
  QTest::qWait(50);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(out.readAll()), odd + "\n");
  EXPECT_FALSE(QFileInfo::exists(File("x")));
}

TEST_F(FileCommands, SettingsOpenWithTheValuesInUse) {
  Make();
  // The dialog reports 96 for the size instead of the custom 128, while the bit depth 4 carries
  // over.
  w->FNewWidth = 128;  // a custom size of the new-image dialog
  w->FNewBpp = 4;
  w->mnuSettingsClick();
  EXPECT_EQ(config.TransColor, TransColor);
  EXPECT_EQ(config.InvertColor, InvertColor);
  EXPECT_EQ(config.NewWidth, 96);
  EXPECT_EQ(config.NewBpp, 4);
}

}  // namespace
