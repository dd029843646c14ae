// The extractor's window under a real X server: digits typed into the start number, the titles
// a window manager shows, and a module that another process cuts short while it is listed and
// while its groups are extracted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "RecordingMessages.h"
#include "extractor/frm_main.h"
#include "icon/ov_BmpIco.h"
#include "pe_fixture.h"
#include "platform/ui/FolderDialog.h"
#include "platform/ui/SpinEdit.h"
#include "platform/ui/UiApp.h"
#include "x11_session.h"

namespace {

using icofix::Bytes;

TEST(ExtractorX11, TypedInputAndTitleUnderX11) {
  ORV_RUN_X11_CHILD("DISABLED_ExtractorX11Child.*", 2);
}

// Enter on the window's focused button presses it, as Space does: here 退出(X), which closes it.
TEST(DISABLED_ExtractorX11Child, EnterOnAFocusedButtonPressesIt) {
  TfrmMain frm;
  ASSERT_TRUE(x11::ShowActive(frm));
  frm.btnExit->setFocus();
  ASSERT_TRUE(frm.btnExit->hasFocus());
  x11::Key("Return");
  QTest::qWait(200);
  EXPECT_FALSE(frm.isVisible());
}

TEST(DISABLED_ExtractorX11Child,
     StartNumberTakesTypedDigitsWithinItsLimitsAndTheTitleIsTheCaption) {
  ui::InitApplication(*qApp, QString::fromUtf8(kExtractorTitle));
  SetIconTextSet(TIconTextSet::Chinese);
  RecordingMessages messages;
  TempFolder dir;
  const std::string module = pefix::Build(dir.path(), {{"MAINICON", {pefix::Img(16, 16, 4)}}},
                                          pefix::Kind::Exe64, "app.exe");
  ASSERT_FALSE(module.empty());
  TfrmMain frm;
  frm.OpenDlg1.Answer = [module](ui::TFileDialog& d) {
    d.FileName = QString::fromStdString(module);
    return true;
  };
  frm.mnuFileOpenClick();
  ASSERT_TRUE(x11::ShowActive(frm));
  EXPECT_EQ(x11::WindowName(frm).toStdString(), "提取/替换 Exe-Dll 图标");

  x11::Click(*frm.updName);
  x11::Key("ctrl+a");
  x11::Type("40000");
  EXPECT_EQ(frm.updName->Text().toStdString(), "32768");
  EXPECT_EQ(frm.StartNo, 32768);
  EXPECT_EQ(frm.labExample->text().toStdString(), "app32768.ico");
  x11::Key("ctrl+a");
  x11::Type("12");
  x11::Key("Tab");
  EXPECT_EQ(frm.updName->Text().toStdString(), "12");
  EXPECT_EQ(frm.labExample->text().toStdString(), "app012.ico");
  SetIconTextSet(TIconTextSet::English);
}

TEST(ExtractorX11, DialogsAndAModuleCutShortUnderX11) {
  ORV_RUN_X11_CHILD("DISABLED_ExtractorX11Commands.*", 2);
}

// Closes the next modal dialog once shown, keeping the title the window manager shows for it.
void CloseNextDialog(QString& title) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, &title] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    QTest::qWait(100);
    title = x11::WindowName(*dialog);
    x11::Key("Escape");
  });
  poll->start(20);
}

TEST(DISABLED_ExtractorX11Commands, DialogsOfOpeningAndSavingOneGroupHaveTitles) {
  ui::InitApplication(*qApp, QString::fromUtf8(kExtractorTitle));
  SetIconTextSet(TIconTextSet::Chinese);
  RecordingMessages messages;
  TempFolder dir;
  const std::string module = pefix::Build(dir.path(), {{"MAINICON", {pefix::Img(16, 16, 4)}}},
                                          pefix::Kind::Exe64, "app.exe");
  ASSERT_FALSE(module.empty());
  TfrmMain frm;
  ASSERT_TRUE(x11::ShowActive(frm));
  QString title;
  CloseNextDialog(title);
  x11::Key("ctrl+o");
  EXPECT_EQ(title.toStdString(), "选择一个 Exe/Dll 文件:");

  frm.OpenDlg1.Answer = [module](ui::TFileDialog& d) {
    d.FileName = QString::fromStdString(module);
    return true;
  };
  ASSERT_TRUE(x11::ShowActive(frm));
  x11::Key("ctrl+o");
  ASSERT_EQ(frm.ListBox1->count(), 1);
  frm.ListBox1->setCurrentRow(0);
  title.clear();
  CloseNextDialog(title);
  x11::Click(*frm.btnExtract);
  EXPECT_EQ(title.toStdString(), "保存提取的图标为:");
  EXPECT_TRUE(messages.shown.empty());
  SetIconTextSet(TIconTextSet::English);
}

// A 1024 x 1024 PNG image of one colour: small in the module, 4 MB in a document, so that the
// groups read ahead while one is saved stay few (kGroupsAheadBytes). Each group's 128 x 128
// image takes more than a read of the module takes at once.
icofix::Image LargePng(unsigned seed) {
  return {icofix::Png(1024, 1024, std::vector<std::uint32_t>(1024 * 1024, seed << 8 | 0xFF))};
}

// Another process cuts the module short, as a copy over it or a rebuild does, or appends to it:
// while the list is filled, and while "提取全部图标" saves the groups. The program goes on; every
// file written is the group whole, every group that could not be read has the failed-group
// message, and no temporary file stays. A module that still holds every group (it grew) has
// every icon drawn and every group saved, without a word.
TEST(DISABLED_ExtractorX11Commands,
     AModuleChangedWhileListedOrExtractedFailsOnlyWhatItNoLongerHolds) {
  ui::InitApplication(*qApp, QString::fromUtf8(kExtractorTitle));
  SetIconTextSet(TIconTextSet::Chinese);
  RecordingMessages messages;
  TempFolder dir;
  constexpr int kGroups = 24;
  std::vector<pefix::Group> groups;
  for (int g = 0; g < kGroups; ++g)
    groups.push_back(
        {std::to_string(g + 1), {LargePng(unsigned(g)), pefix::Img(128, 128, 32, BYTE(g))}});
  const std::string built = pefix::Build(dir.path(), groups, pefix::Kind::Exe64, "app.exe");
  ASSERT_FALSE(built.empty());
  const std::string module = dir.File("work.exe");
  const auto fresh = [&] {
    std::filesystem::copy_file(built, module, std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(pefix::Run("touch -d 2001-01-01 " + pefix::Quote(module)).status, 0);
  };
  struct Change {
    const char* what;
    std::string command;
    bool holdsAll;
  } const changes[] = {
      {"cut short", "truncate -s 8K " + pefix::Quote(module), false},
      {"1 MB appended", "head -c 1048576 /dev/zero >>" + pefix::Quote(module), true},
  };

  TfrmMain frm;
  frm.OpenDlg1.Answer = [module](ui::TFileDialog& d) {
    d.FileName = QString::fromStdString(module);
    return true;
  };
  ASSERT_TRUE(x11::ShowActive(frm));
  int run = 0;
  for (const Change& c : changes) {
    const auto change = [&] { EXPECT_EQ(pefix::Run(c.command).status, 0) << c.what; };
    // Changed once the list has its first item, before its icons are read.
    fresh();
    bool changedWhileListed = false;
    const QMetaObject::Connection listed =
        QObject::connect(frm.ListBox1->model(), &QAbstractItemModel::rowsInserted, [&] {
          if (!changedWhileListed) change();
          changedWhileListed = true;
        });
    x11::Key("ctrl+o");
    QObject::disconnect(listed);
    ASSERT_TRUE(changedWhileListed);
    EXPECT_EQ(frm.StatusPanel0->text().toStdString(), "图标数量: 24") << c.what;
    EXPECT_TRUE(messages.shown.empty()) << c.what;
    for (int i = 0; i < kGroups && c.holdsAll; ++i) {
      EXPECT_TRUE(frm.Info(i)->Icon) << c.what << ", icon " << i;
    }

    // Changed when the second group's turn comes.
    fresh();
    x11::Key("ctrl+o");
    ASSERT_EQ(frm.ListBox1->count(), kGroups);
    const std::string out = dir.File("out" + std::to_string(run++));
    std::filesystem::create_directory(out);
    ui::FolderAnswerer = [&](const QString&) { return QString::fromStdString(out); };
    bool changedWhileSaved = false;
    const QMetaObject::Connection turned =
        QObject::connect(frm.ListBox1, &QListWidget::currentRowChanged, [&](int row) {
          if (row == 1 && !changedWhileSaved) {
            change();
            changedWhileSaved = true;
          }
        });
    messages.shown.clear();
    x11::Click(*frm.btnExtAll);
    QObject::disconnect(turned);
    ui::FolderAnswerer = nullptr;
    ASSERT_TRUE(changedWhileSaved);

    int written = 0;
    for (int g = 0; g < kGroups; ++g) {
      char name[32];
      std::snprintf(name, sizeof name, "/work%03d.ico", g);
      if (!std::filesystem::exists(out + name)) continue;
      ++written;
      TZmModuleIcon doc;
      Bytes whole;
      ASSERT_TRUE(doc.LoadFromModule(built, pe::TResName::Int(WORD(g + 1))));
      ASSERT_TRUE(doc.SaveToMemory(whole));
      EXPECT_EQ(icofix::ReadAll(out + name), whole) << c.what << name;
    }
    if (c.holdsAll) {
      EXPECT_EQ(written, kGroups) << c.what;
    } else {
      EXPECT_GE(written, 1) << c.what;
      EXPECT_LT(written, kGroups) << c.what;
    }
    EXPECT_EQ(messages.shown.size(), std::size_t(kGroups - written)) << c.what;
    for (const MessageRequest& r : messages.shown) EXPECT_EQ(r.text, "导出图标失败. 错误代码:005");
    for (const auto& e : std::filesystem::directory_iterator(out))
      EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    messages.shown.clear();
  }
  SetIconTextSet(TIconTextSet::English);
}

}  // namespace
