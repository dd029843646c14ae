/*
 * Tests the extractor's main window as a user drives it, without real dialogs. The file dialogs
 * answer through lambdas stored in OpenDlg1, SaveDlg1, OpenDlg2 and SaveDlg2, and the folder
 * dialog answers through ui::FolderAnswerer. RecordingMessages records each message box with its
 * text, caption, flags and owner. The fixture builds a 64-bit executable with two icon groups in a
 * temporary folder and switches the icon texts to Chinese for each test. The tests cover the empty
 * window, listing, the name and number example, extracting one group or all groups, replacing a
 * group into a copy, and how failures are reported.
 */
#include "extractor/frm_main.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "RecordingMessages.h"
#include "pe_fixture.h"
#include "platform/ui/SpinEdit.h"
#include "unwritable_folder.h"

namespace {

using icofix::Bytes;
using pefix::Img;

// The colour pixels of a list icon, as its bitmap holds them.
Bytes IconPixels(const HICON icon) {
  return icon ? Bytes(icon->hbmColor->bits.begin(), icon->hbmColor->bits.end()) : Bytes();
}

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every expected message below is in the Chinese text set; TearDown puts English back so later
    // suites see their own texts.
    SetIconTextSet(TIconTextSet::Chinese);
    // MAINICON holds two images and group "2" holds one. An empty path means the build failed,
    // which is why the next line asserts on it.
    module = pefix::Build(
        dir.path(),
        {{"MAINICON", {Img(16, 16, 4, 1), Img(32, 32, 8, 2)}}, {"2", {Img(48, 48, 24, 3)}}},
        pefix::Kind::Exe64, "app.exe");
    ASSERT_FALSE(module.empty());
  }
  void TearDown() override {
    // Several tests install answerers that capture their locals by reference; clearing the
    // answerer keeps a later test from reaching one whose captures are gone.
    ui::FolderAnswerer = nullptr;
    SetIconTextSet(TIconTextSet::English);
  }

  // Opens the file through the open command, as the user does.
  void Open(TfrmMain& frm, const std::string& file) {
    // The path is captured by value, and mnuFileOpenClick consults the dialog's answer straight
    // away.
    frm.OpenDlg1.Answer = [file](ui::TFileDialog& d) {
      d.FileName = QString::fromStdString(file);
      return true;
    };
    frm.mnuFileOpenClick();
  }
  static void Answer(ui::TFileDialog& dialog, const std::string& file) {
    // The lambda keeps its own copy of the path because callers pass temporaries such as
    // dir.File(...) and the dialog is answered later, inside a click handler.
    dialog.Answer = [file](ui::TFileDialog& d) {
      if (file.empty()) return false;
      d.FileName = QString::fromStdString(file);
      return true;
    };
  }
  // Only the texts, in the order shown, so a test can compare the whole sequence of boxes in one
  // expectation.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const MessageRequest& r : messages.shown) out.push_back(r.text);
    return out;
  }

  TempFolder dir;
  std::string module;
  // Records every message box raised while the fixture lives; tests clear it between steps so each
  // expectation sees only its own boxes.
  RecordingMessages messages;
};

TEST_F(Window, StartsEmptyWithOnlyTheListAndExtractAll) {
  TfrmMain frm;
  EXPECT_EQ(frm.windowTitle(), QString::fromUtf8("提取/替换 Exe-Dll 图标"));
  EXPECT_TRUE(frm.ListBox1->isEnabled());
  EXPECT_TRUE(frm.btnExtAll->isEnabled());
  for (QWidget* w : {static_cast<QWidget*>(frm.btnExtract), static_cast<QWidget*>(frm.btnReplace),
                     static_cast<QWidget*>(frm.edtName), static_cast<QWidget*>(frm.updName)})
    EXPECT_FALSE(w->isEnabled());
  EXPECT_FALSE(frm.labExample->isVisibleTo(&frm));
  EXPECT_EQ(frm.CxIcon, 32);
  // Extract-all on an empty list does nothing at all.
  bool asked = false;
  // The answerer only notes that it was called, so the test proves that extract-all on an empty
  // list returns before the folder dialog is raised.
  ui::FolderAnswerer = [&](const QString&) {
    asked = true;
    return QString();
  };
  frm.btnExtAllClick();
  EXPECT_FALSE(asked);
}

TEST_F(Window, OpeningAModuleListsItsGroupsAndSetsTheNames) {
  TfrmMain frm;
  Open(frm, module);
  EXPECT_TRUE(messages.shown.empty());
  ASSERT_EQ(frm.ListBox1->count(), 2);
  EXPECT_EQ(frm.ListBox1->item(0)->text(), "Icon [MAINICON]");
  EXPECT_EQ(frm.ListBox1->item(1)->text(), "Icon [2]");
  EXPECT_EQ(frm.StatusPanel0->text(), QString::fromUtf8("图标数量: 2"));
  // The name box starts as the module's base name plus "###", and the example shows start number 0
  // padded to three digits: app000.ico.
  EXPECT_EQ(frm.edtName->text(), "app###");
  EXPECT_EQ(frm.labExample->text(), "app000.ico");
  EXPECT_TRUE(frm.labExample->isVisibleTo(&frm));
  EXPECT_EQ(frm.updName->Value(), 0);
  EXPECT_EQ(frm.updName->MaxValue(), 32768);
  EXPECT_TRUE(frm.btnExtract->isEnabled() && frm.btnReplace->isEnabled() &&
              frm.edtName->isEnabled() && frm.updName->isEnabled());
  // Row height 40 is the 32-pixel icon plus a 4-pixel inset on each side: 4 + 32 + 4.
  EXPECT_EQ(frm.ListBox1->sizeHintForRow(0), 40);
  ASSERT_TRUE(frm.Info(0)->Icon);
  EXPECT_EQ(frm.Info(0)->Icon->hbmColor->width, 32);

  // The item's icon is drawn at 32 x 32 from 4 pixels inside.
  QImage canvas(48, 48, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  QPainter p(&canvas);
  // Row 1 is drawn unselected into a white 48 x 48 canvas. Pixel 3 sits in the inset and pixel 4
  // is the icon's first, and 35 = 4 + 32 - 1 is its last while 36 lies outside again.
  frm.ListBox1DrawItem(p, 1, QRect(0, 0, 48, 48), false);
  p.end();
  // The inset takes the list's base colour rather than staying white, so the painter fills the
  // background before drawing the icon.
  EXPECT_EQ(canvas.pixel(3, 3), frm.ListBox1->palette().base().color().rgb());
  EXPECT_NE(canvas.pixel(4, 4), canvas.pixel(3, 3));
  EXPECT_NE(canvas.pixel(35, 35), canvas.pixel(36, 36));
}

TEST_F(Window, ModulesThatCannotBeListed) {
  // One hundred bytes of text are not a module, and the bare DLL carries only a data resource with
  // no icon groups.
  icofix::WriteAll(dir.File("text.exe"), Bytes(100, 'x'));
  const std::string bare =
      pefix::Build(dir.path(), {}, pefix::Kind::Dll64, "bare.dll", "1 RCDATA { \"no icons\" }\n");
  ASSERT_FALSE(bare.empty());
  const struct Case {
    std::string file, text;
  } cases[] = {
      {dir.File("text.exe"), "Load library failed - " + dir.File("text.exe")},
      {dir.File("missing.exe"), "Load library failed - " + dir.File("missing.exe")},
      {bare, "Failed to enum icons from " + bare},
  };
  for (const Case& c : cases) {
    TfrmMain frm;
    // Each case first opens the good module and saves a group, so the status panels are non-empty
    // and the checks below show that the failed open clears them.
    Open(frm, module);
    frm.ListBox1->setCurrentRow(0);
    Answer(frm.SaveDlg1, dir.File("saved.ico"));
    frm.btnExtractClick();
    ASSERT_FALSE(frm.StatusPanel1->text().isEmpty());
    messages.shown.clear();
    Open(frm, c.file);
    ASSERT_EQ(messages.shown.size(), 1u) << c.file;
    EXPECT_EQ(messages.shown[0].text, c.text);
    EXPECT_EQ(messages.shown[0].caption, "Error");
    EXPECT_EQ(messages.shown[0].flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(messages.shown[0].owner, &frm);
    EXPECT_EQ(frm.ListBox1->count(), 0);
    // No count or success of the module listed before stays beside the empty list.
    EXPECT_EQ(frm.StatusPanel0->text(), "") << c.file;
    EXPECT_EQ(frm.StatusPanel1->text(), "") << c.file;
    for (QWidget* w : {static_cast<QWidget*>(frm.btnExtract), static_cast<QWidget*>(frm.btnReplace),
                       static_cast<QWidget*>(frm.edtName), static_cast<QWidget*>(frm.updName),
                       static_cast<QWidget*>(frm.btnExtAll)})
      EXPECT_FALSE(w->isEnabled());
    EXPECT_FALSE(frm.labExample->isVisibleTo(&frm));
  }
}

// The cases show that after trimming blanks, the last run of '#' sets the digit count. Any other
// '#' and every character a file name cannot hold are dropped from the main name. With no '#' the
// number prints unpadded, as in "0.ico".
TEST_F(Window, NameBoxAndStartNumberMakeTheExample) {
  TfrmMain frm;
  Open(frm, module);
  const struct Case {
    const char* text;
    const char* mainName;
    const char* format;
    const char* example;
  } cases[] = {
      {"my:icon##", "myicon", "00", "myicon00.ico"},
      {"", "", "", "0.ico"},
      {"   ", "", "", "0.ico"},
      {" a#b\\c/d?e<f>g\"h|i*j # ", "abcdefghij", "0", "abcdefghij0.ico"},
      {"x#####", "x", "00000", "x00000.ico"},
      {"###", "", "000", "000.ico"},
  };
  for (const Case& c : cases) {
    frm.edtName->setText(QString::fromUtf8(c.text));
    EXPECT_EQ(frm.MainName, c.mainName) << c.text;
    EXPECT_EQ(frm.NumFormat, c.format) << c.text;
    EXPECT_EQ(frm.labExample->text(), c.example) << c.text;
    // Only the derived name and format are cleaned; the text the user entered stays in the box.
    EXPECT_EQ(frm.edtName->text(), QString::fromUtf8(c.text));  // the box keeps what it holds
  }
  frm.edtName->setText("app###");
  frm.updName->SetValue(7);
  EXPECT_EQ(frm.labExample->text(), "app007.ico");
  // 40000 is clamped to the maximum 32768, and the example prints all five digits even though the
  // format is "000", so the digit count is a minimum width.
  frm.updName->SetValue(40000);
  EXPECT_EQ(frm.StartNo, 32768);
  EXPECT_EQ(frm.updName->Value(), 32768);
  EXPECT_EQ(frm.labExample->text(), "app32768.ico");

  // Typed characters that cannot stand in a file name are swallowed; '#' is not.
  frm.edtName->clear();
  frm.show();
  QTest::keyClicks(frm.edtName, "a\\/:*?\"<>|b#");
  EXPECT_EQ(frm.edtName->text(), "ab#");
}

TEST_F(Window, ExtractingOneGroup) {
  TfrmMain frm;
  Open(frm, module);
  Answer(frm.SaveDlg1, dir.File("one.ico"));
  // With no row selected the window shows a hint captioned with the application's display name and
  // writes no file.
  frm.btnExtractClick();
  EXPECT_EQ(Texts(), std::vector<std::string>{"请首先从左边选择一个图标."});
  EXPECT_EQ(messages.shown[0].caption, QApplication::applicationDisplayName().toStdString());
  EXPECT_FALSE(std::filesystem::exists(dir.File("one.ico")));

  frm.ListBox1->setCurrentRow(0);
  Answer(frm.SaveDlg1, "");
  frm.btnExtractClick();
  EXPECT_FALSE(std::filesystem::exists(dir.File("one.ico")));
  Answer(frm.SaveDlg1, dir.File("one.ico"));
  frm.btnExtractClick();
  EXPECT_EQ(frm.StatusPanel1->text(), QString::fromUtf8("提取图标成功."));
  // The file holds the group's images exactly as the module stores them.
  const std::vector<Bytes> blocks = pefix::IcoBlocks(icofix::ReadAll(dir.File("one.ico")));
  ASSERT_EQ(blocks.size(), 2u);
  // The saved blocks match the module's images byte for byte and in group order.
  EXPECT_EQ(blocks[0], Img(16, 16, 4, 1).block);
  EXPECT_EQ(blocks[1], Img(32, 32, 8, 2).block);
  EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(Window, ExtractingAllGroupsNumbersTheFiles) {
  // The extra script adds a group named LOST whose image the module does not hold.
  const std::string extra =
      "LOST 14 BEGIN 0x0000, 0x0001, 0x0001, 0x1010, 0x0000, 0x0001, "
      "0x0004, 0x0100, 0x0000, 0x0063 END\n";
  const std::string mod =
      pefix::Build(dir.path(), {{"MAINICON", {Img(16, 16, 4, 1)}}, {"2", {Img(32, 32, 8, 2)}}},
                   pefix::Kind::Dll64, "lib.dll", extra);
  TfrmMain frm;
  Open(frm, mod);
  ASSERT_EQ(frm.ListBox1->count(), 3);  // LOST, MAINICON, 2
  const std::string out = dir.path() + "/out";
  std::filesystem::create_directory(out);
  // A stale three-byte file takes the name the second group will get, to show that extract-all
  // replaces it.
  icofix::WriteAll(out + "/lib008.ico", Bytes{1, 2, 3});
  // Starting at 7, rows 0, 1 and 2 get 007, 008 and 009. Row 0 (LOST) fails, so lib007.ico never
  // appears.
  frm.updName->SetValue(7);
  QString asked;
  ui::FolderAnswerer = [&](const QString& caption) {
    asked = caption;
    return QString::fromStdString(out);
  };
  frm.btnExtAllClick();
  EXPECT_EQ(asked, QString::fromUtf8("导出图标到哪?"));
  // The group whose image is missing is reported and skipped; the others are numbered by
  // their place in the list, replacing what was there.
  EXPECT_EQ(Texts(), std::vector<std::string>{"导出图标失败. 错误代码:005"});
  EXPECT_FALSE(std::filesystem::exists(out + "/lib007.ico"));
  EXPECT_EQ(pefix::IcoBlocks(icofix::ReadAll(out + "/lib008.ico")),
            std::vector<Bytes>{Img(16, 16, 4, 1).block});
  EXPECT_EQ(pefix::IcoBlocks(icofix::ReadAll(out + "/lib009.ico")),
            std::vector<Bytes>{Img(32, 32, 8, 2).block});
  EXPECT_EQ(frm.StatusPanel1->text(), QString::fromUtf8("提取图标成功"));
  // After extracting all, the current row is left on the last group processed.
  EXPECT_EQ(frm.ListBox1->currentRow(), 2);

  // Without "#" the numbers get no leading zeros; a cancelled folder dialog does nothing.
  frm.edtName->setText("n");
  // With name "n" and start 999, row 0 fails again and the two good rows become n1000.ico and
  // n1001.ico.
  frm.updName->SetValue(999);
  frm.btnExtAllClick();
  EXPECT_TRUE(std::filesystem::exists(out + "/n1000.ico"));
  EXPECT_TRUE(std::filesystem::exists(out + "/n1001.ico"));
  // An empty folder string counts as a cancelled dialog: no box appears and nothing is written.
  ui::FolderAnswerer = [](const QString&) { return QString(); };
  messages.shown.clear();
  frm.btnExtAllClick();
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Window, ReplacingAGroupInACopy) {
  TfrmMain frm;
  Open(frm, module);
  const Bytes original = icofix::ReadAll(module);
  icofix::WriteAll(dir.File("new.ico"), icofix::IcoFile({Img(24, 24, 32, 9), Img(64, 64, 8, 8)}));
  Answer(frm.OpenDlg2, dir.File("new.ico"));
  Answer(frm.SaveDlg2, dir.File("copy.exe"));

  // Replacing with no row selected only shows a hint.
  frm.btnReplaceClick();
  EXPECT_EQ(Texts(), std::vector<std::string>{"请首先在左边选择一个图标."});
  messages.shown.clear();
  frm.ListBox1->setCurrentRow(0);

  // The copy may not be the opened module under any of its names.
  std::filesystem::create_symlink(module, dir.File("link.exe"));
  // The module itself, a path through "/./" and a symbolic link all name the same file, and each
  // one is refused with the same box.
  for (const std::string& same : {module, dir.path() + "/./app.exe", dir.File("link.exe")}) {
    Answer(frm.SaveDlg2, same);
    frm.btnReplaceClick();
    EXPECT_EQ(Texts(), std::vector<std::string>{"必须保存修改后的 Exe/Dll 到另一个地方."}) << same;
    messages.shown.clear();
  }
  EXPECT_EQ(icofix::ReadAll(module), original);

  // An existing file with this temporary name makes the window treat the module as in use, the
  // same rule IsFileInUse keeps in the module tests.
  icofix::WriteAll(dir.File("ZmTempRn.tmp"), Bytes{7});
  frm.btnReplaceClick();
  EXPECT_EQ(Texts(), std::vector<std::string>{"这个文件可能在运行, 不能被改变."});
  std::filesystem::remove(dir.File("ZmTempRn.tmp"));
  messages.shown.clear();

  Answer(frm.SaveDlg2, dir.File("copy.exe"));
  frm.btnReplaceClick();
  EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.shown[0].text);
  EXPECT_EQ(icofix::ReadAll(module), original);
  // The list shows the copy; the opened module stays the one saves read.
  EXPECT_EQ(frm.FileName, QString::fromStdString(module));
  EXPECT_EQ(frm.edtName->text(), "app###");
  ASSERT_EQ(frm.ListBox1->count(), 2);
  TZmModuleIcon doc;
  ASSERT_TRUE(doc.LoadFromModule(dir.File("copy.exe"), pe::TResName::Str(u"MAINICON")));
  ASSERT_EQ(doc.ImageCount(), 2);
  EXPECT_EQ(doc.IR()->Images[1].Width, 64u);
  // The redirection keeps only objdump's error output, so an empty string means objdump found
  // nothing to complain about in the rewritten copy.
  EXPECT_EQ(
      pefix::Run("x86_64-w64-mingw32-objdump -p " + dir.File("copy.exe") + " 2>&1 >/dev/null").out,
      "");
  // The group keeps its language.
  const pe::HMODULE copy = pe::LoadLibraryEx(dir.File("copy.exe"));
  EXPECT_TRUE(pe::FindResourceEx(copy.get(), pe::TResName::Int(pe::RT_GROUP_ICON),
                                 pe::TResName::Str(u"MAINICON"), 0x409));

  // An icon file that cannot be read: the reader's message, then the window's; the success of
  // a save before does not stay.
  frm.ListBox1->setCurrentRow(1);
  Answer(frm.SaveDlg1, dir.File("saved.ico"));
  frm.btnExtractClick();
  ASSERT_EQ(frm.StatusPanel1->text(), QString::fromUtf8("提取图标成功."));
  // An icon file whose only image is ten zero bytes cannot be read.
  icofix::WriteAll(dir.File("bad.ico"), icofix::IcoFile({{Bytes(10, 0)}}));
  Answer(frm.OpenDlg2, dir.File("bad.ico"));
  Answer(frm.SaveDlg2, dir.File("copy2.exe"));
  frm.btnReplaceClick();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"错误读取文件", "替换 Exe/Dll 图标失败."}));
  EXPECT_EQ(messages.shown[1].caption, "Error");
  // copy2.exe is still written, but it holds the module's bytes unchanged because the replacement
  // never happened.
  EXPECT_EQ(icofix::ReadAll(dir.File("copy2.exe")), original);
  EXPECT_EQ(frm.StatusPanel1->text(), "");
}

TEST_F(Window, WritesThatFailAreReportedAndNotCounted) {
  TfrmMain frm;
  Open(frm, module);
  frm.ListBox1->setCurrentRow(0);
  Answer(frm.SaveDlg1, dir.File("one.ico"));
  // click() goes through the button's signal rather than calling the handler directly, so the
  // connection is tested too.
  frm.btnExtract->click();
  ASSERT_EQ(frm.StatusPanel1->text(), QString::fromUtf8("提取图标成功."));

  const UnwritableFolder ro(dir.File("ro"));
  if (!ro.Refuses()) GTEST_SKIP() << "this file system cannot refuse new files";
  // Each failure is expected to raise exactly one error box owned by the window; the recorder is
  // cleared for the next step.
  const auto box = [&](const std::string& text) {
    ASSERT_EQ(messages.shown.size(), 1u) << text;
    EXPECT_EQ(messages.shown[0].text, text);
    EXPECT_EQ(messages.shown[0].caption, "错误");
    EXPECT_EQ(messages.shown[0].flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(messages.shown[0].owner, &frm);
    messages.shown.clear();
  };
  // One group: the box names the file, and the success of the save before does not stay.
  Answer(frm.SaveDlg1, ro.File("one.ico"));
  frm.btnExtract->click();
  box("保存文件失败.\n" + ro.File("one.ico"));
  EXPECT_EQ(frm.StatusPanel1->text(), "");

  // Every group: one box for the command, and the panel counts only the files written.
  ui::FolderAnswerer = [&](const QString&) { return QString::fromStdString(ro.File("")); };
  frm.btnExtAll->click();
  // One box covers the whole command: it names the first file that failed and counts the rest,
  // here 1 of the 2 groups.
  box("保存文件失败.\n" + ro.File("app000.ico") + "\n以及另外 1 个文件.");
  EXPECT_EQ(frm.StatusPanel1->text(), QString::fromUtf8("已提取 0 个图标, 共 2 个."));
  EXPECT_FALSE(std::filesystem::exists(ro.File("app000.ico")));

  // A name taken by a folder fails for that file alone.
  const std::string out = dir.File("out");
  // A folder that already holds the name app001.ico makes only the second file fail, so the panel
  // counts 1 written of 2.
  std::filesystem::create_directories(out + "/app001.ico");
  ui::FolderAnswerer = [&](const QString&) { return QString::fromStdString(out); };
  frm.btnExtAll->click();
  box("保存文件失败.\n" + out + "/app001.ico");
  EXPECT_EQ(frm.StatusPanel1->text(), QString::fromUtf8("已提取 1 个图标, 共 2 个."));
  EXPECT_TRUE(std::filesystem::is_regular_file(out + "/app000.ico"));
}

TEST_F(Window, AGroupInTwoLanguagesIsShownSavedAndReplacedAsOne) {
  // MAINICON in 1033 and in 2052: the list shows the first, and the replacement must change
  // that one.
  const std::string mod = pefix::Build(dir.path(),
                                       {{"MAINICON", {Img(32, 32, 32, 1)}, 0x409},
                                        {"MAINICON", {Img(32, 32, 32, 2)}, 0x804},
                                        {"2", {Img(32, 32, 32, 3)}}},
                                       pefix::Kind::Dll64, "two.dll");
  ASSERT_FALSE(mod.empty());
  TfrmMain frm;
  Open(frm, mod);
  ASSERT_EQ(frm.ListBox1->count(), 2);
  // The pixels of the list's icon for the first language are kept to compare with after the
  // replacement.
  const Bytes shown = IconPixels(frm.Info(0)->Icon);
  ASSERT_FALSE(shown.empty());
  frm.ListBox1->setCurrentRow(0);
  Answer(frm.SaveDlg1, dir.File("before.ico"));
  frm.btnExtract->click();
  EXPECT_EQ(pefix::IcoBlocks(icofix::ReadAll(dir.File("before.ico"))),
            std::vector<Bytes>{Img(32, 32, 32, 1).block});

  const icofix::Image replacement = Img(32, 32, 32, 9);
  icofix::WriteAll(dir.File("new.ico"), icofix::IcoFile({replacement}));
  Answer(frm.OpenDlg2, dir.File("new.ico"));
  Answer(frm.SaveDlg2, dir.File("copy.dll"));
  frm.btnReplace->click();
  ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text;
  // The list now shows the copy: its first item is the new picture.
  ASSERT_EQ(frm.ListBox1->count(), 2);
  // The first item's picture changes, so the replacement hit the language the list shows.
  EXPECT_NE(IconPixels(frm.Info(0)->Icon), shown);

  // The copy opened and saved as the user would: the group holds what was written.
  TfrmMain again;
  // A fresh window opens the copy so the check does not depend on state the first window kept.
  Open(again, dir.File("copy.dll"));
  again.ListBox1->setCurrentRow(0);
  Answer(again.SaveDlg1, dir.File("after.ico"));
  again.btnExtract->click();
  EXPECT_EQ(pefix::IcoBlocks(icofix::ReadAll(dir.File("after.ico"))),
            std::vector<Bytes>{replacement.block});
  EXPECT_EQ(IconPixels(again.Info(0)->Icon), IconPixels(frm.Info(0)->Icon));
  // The other language is kept as it was.
  const pe::HMODULE copy = pe::LoadLibraryEx(dir.File("copy.dll"));
  // The second language's group is still in the copy.
  EXPECT_TRUE(pe::FindResourceEx(copy.get(), pe::TResName::Int(pe::RT_GROUP_ICON),
                                 pe::TResName::Str(u"MAINICON"), 0x804));
}

TEST_F(Window, GroupsOfMoreThan32ImagesAreSavedCutWithOneWord) {
  std::vector<icofix::Image> forty, thirtyThree;
  for (int i = 0; i < 40; ++i) forty.push_back(Img(16, 16, 24, BYTE(i)));
  for (int i = 0; i < 33; ++i) thirtyThree.push_back(Img(16, 16, 4, BYTE(i)));
  const std::string mod = pefix::Build(
      dir.path(), {{"FORTY", forty}, {"SMALL", {Img(32, 32, 8)}}, {"MORE", thirtyThree}},
      pefix::Kind::Dll64, "many.dll");
  ASSERT_FALSE(mod.empty());
  TfrmMain frm;
  Open(frm, mod);
  ASSERT_EQ(frm.ListBox1->count(), 3);
  const auto row = [&](const char* text) {
    for (int i = 0; i < frm.ListBox1->count(); ++i)
      if (frm.ListBox1->item(i)->text() == text) return i;
    return -1;
  };
  frm.ListBox1->setCurrentRow(row("Icon [SMALL]"));
  Answer(frm.SaveDlg1, dir.File("small.ico"));
  frm.btnExtract->click();
  // A group of one image saves with no box.
  EXPECT_TRUE(messages.shown.empty());

  frm.ListBox1->setCurrentRow(row("Icon [FORTY]"));
  Answer(frm.SaveDlg1, dir.File("forty.ico"));
  frm.btnExtract->click();
  EXPECT_EQ(Texts(), std::vector<std::string>{"这个图标组的图像多于 32 个, 只保存了前 32 个."});
  EXPECT_EQ(pefix::IcoBlocks(icofix::ReadAll(dir.File("forty.ico"))).size(), 32u);
  messages.shown.clear();

  const std::string out = dir.File("out");
  std::filesystem::create_directory(out);
  ui::FolderAnswerer = [&](const QString&) { return QString::fromStdString(out); };
  frm.btnExtAll->click();
  // Extract-all raises one box counting the two groups over 32 (FORTY and MORE) instead of one box
  // per group, and still reports success.
  EXPECT_EQ(Texts(),
            std::vector<std::string>{"2 个图标组的图像多于 32 个, 只保存了每组的前 32 个."});
  EXPECT_EQ(frm.StatusPanel1->text(), QString::fromUtf8("提取图标成功"));
}

// The replacement takes the first 32 images of a larger file and says so as the saves do; the
// copy keeps the module's permissions (less the umask), so that a program stays one.
TEST_F(Window, ReplacingFromAFileOfMoreThan32ImagesSaysSoAndTheCopyKeepsTheMode) {
  ASSERT_EQ(::chmod(module.c_str(), 0750), 0);
  // With umask 022 the expected mode is 0750 & ~022 = 0750. The old mask is saved so it can be
  // restored at the end.
  const mode_t umask = ::umask(022);
  std::vector<icofix::Image> forty, thirtyTwo;
  for (int i = 0; i < 40; ++i) forty.push_back(Img(16, 16, 24, BYTE(i)));
  for (int i = 0; i < 32; ++i) thirtyTwo.push_back(Img(16, 16, 4, BYTE(i)));
  icofix::WriteAll(dir.File("forty.ico"), icofix::IcoFile(forty));
  icofix::WriteAll(dir.File("thirty-two.ico"), icofix::IcoFile(thirtyTwo));
  struct Case {
    const char* ico;
    // The boxes the replacement is expected to show: none for exactly 32 images, one for forty.
    std::vector<std::string> said;
  } const cases[] = {
      {"thirty-two.ico", {}},
      {"forty.ico", {"图标文件中有 40 个图像, 图标组只写入了前 32 个."}},
  };
  for (const Case& c : cases) {
    TfrmMain frm;
    Open(frm, module);
    frm.ListBox1->setCurrentRow(0);
    Answer(frm.OpenDlg2, dir.File(c.ico));
    Answer(frm.SaveDlg2, dir.File("copy.exe"));
    messages.shown.clear();
    QTest::mouseClick(frm.btnReplace, Qt::LeftButton);
    EXPECT_EQ(Texts(), c.said) << c.ico;
    struct stat st;
    ASSERT_EQ(::stat(dir.File("copy.exe").c_str(), &st), 0);
    // Masking with 07777 keeps only the permission and special bits of the copy's mode.
    EXPECT_EQ(st.st_mode & 07777, 0750u) << c.ico;
    TZmModuleIcon doc;
    ASSERT_TRUE(doc.LoadFromModule(dir.File("copy.exe"), pe::TResName::Str(u"MAINICON")));
    // Both icon files end as 32 images in the group: one had exactly 32, and the other was cut
    // from 40.
    EXPECT_EQ(doc.ImageCount(), 32) << c.ico;
    // The copy is removed so the next case writes a fresh file and its mode is checked anew.
    std::filesystem::remove(dir.File("copy.exe"));
  }
  ::umask(umask);
}

}  // namespace
