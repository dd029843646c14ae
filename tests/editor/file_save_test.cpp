/*
 * Tests saving from the main window. Save is tested for untitled and named documents, for
 * cancelled and failed writes, and for the question asked before a file opened with more than 32
 * images is cut to 32. Save As must export icon, cursor, bitmap or JPEG copies while the document
 * keeps its name and type. Ctrl+S and the real Qt file dialog's filter are tested as well. Each
 * test queues answers through the EditorWindow fixture, calls a click handler or sends keys, and
 * then checks the file on disk, the window, status pane 3 and the recorded messages.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <sstream>

#include "external_tools.h"
#include "file_window.h"
#include "icon_files.h"
#include "jpeg_check.h"
#include "paint/ov_BmpEffects.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiMessages.h"

namespace {

using FileSave = EditorWindow;

// The type word of an icon file: 1 icon, 2 cursor; 0 when unreadable.
int FileType(const QString& name) {
  QFile f(name);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray head = f.read(4);
  // Icon and cursor files begin with a zero reserved word followed by a little-endian type word.
  // When the first two bytes are zero, byte 2 is therefore the type; a short file or any other
  // head gives 0.
  return head.size() == 4 && head[0] == 0 && head[1] == 0 ? head[2] : 0;
}

TEST_F(FileSave, UntitledDocumentsAskForANameAndTakeIt) {
  struct Case {
    QStringList args;
    const char* typed;  // under the test folder
    const char* written;
    const char* filter;
    int type;
  };
  // A name with no known ending gets the document's extension appended, and an ending matched in
  // any case is kept. A dot in a folder name is not taken as an extension. For example, a.png
  // becomes a.png.ico while a.Ico stays as typed. The last two cases start as cursor documents.
  const Case cases[] = {
      {{}, "pic", "pic.ico", "图标文件(*.ico)", 1},
      {{}, "a.png", "a.png.ico", "图标文件(*.ico)", 1},
      {{}, "a.Ico", "a.Ico", "图标文件(*.ico)", 1},
      {{}, "v1.2/pic", "v1.2/pic.ico", "图标文件(*.ico)", 1},
      {{"无标题(指针)"}, "pic", "pic.cur", "指针文件(*.cur)", 2},
      {{"x.txt"}, "b.CUR", "b.CUR", "指针文件(*.cur)", 2},
  };
  // The fourth case writes into v1.2, so the folder must exist first.
  QDir(QString::fromStdString(Folder())).mkdir("v1.2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // shown collects across cases, so it is cleared before the check for exactly one dialog.
    shown.clear();
    Make(c.args);
    const bool icon = c.type == 1;
    (icon ? w->FIcoSavePath : w->FCurSavePath) = QString::fromStdString(Folder()) + "/";
    // Save is enabled here in place of an edit; a successful write is expected to disable it
    // again.
    w->tbtnSave->setEnabled(true);
    Answer(File(c.typed));
    w->tbtnSaveClick();

    const QString written = File(c.written);
    EXPECT_EQ(FileType(written), c.type);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].folder, QString::fromStdString(Folder()));
    ASSERT_EQ(shown[0].filters.size(), 1);
    // Only the text before the first " (" of the single filter is compared.
    EXPECT_EQ(shown[0].filters[0].left(shown[0].filters[0].indexOf(" (")), c.filter);
    EXPECT_EQ(w->FFileName, written);
    EXPECT_EQ(w->windowTitle(), "Zembrani Orvandi 3.0 - " + written);
    EXPECT_FALSE(w->tbtnSave->isEnabled());
    EXPECT_EQ(w->StatusBar1->Text(3), "保存文件成功.");
    QStringList recent;
    for (int i = 0; i < 5; ++i)
      recent << settings.Value("RecentFiles/" + QString::number(i)).toString();
    EXPECT_TRUE(recent.contains(written));
    // The save folder follows the written file, so typing v1.2/pic moves it into v1.2.
    EXPECT_EQ(icon ? w->FIcoSavePath : w->FCurSavePath, QFileInfo(written).absolutePath() + "/");
    EXPECT_TRUE(messages.shown.empty());
  }
}

TEST_F(FileSave, CancelChangesNothing) {
  Make();
  w->tbtnSave->setEnabled(true);
  Answer("");
  w->tbtnSaveClick();
  EXPECT_EQ(w->FFileName, "无标题(图标)");
  EXPECT_TRUE(w->tbtnSave->isEnabled());
  EXPECT_EQ(w->StatusBar1->Text(3), "");
  EXPECT_EQ(w->windowTitle(), "Zembrani Orvandi 3.0 - 无标题(图标)");
  // A cancelled dialog at closing still lets the window close.
  messages.answer = IDYES;
  Answer("");
  bool canClose = true;
  // FormCloseQuery takes canClose by reference and leaves it true here.
  w->FormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
}

TEST_F(FileSave, NamedDocumentIsWrittenAtOnce) {
  Make();
  w->tbtnSave->setEnabled(true);
  // The first Save of the untitled document asks for a name and keeps it.
  Answer(File("a.ico"));
  w->tbtnSaveClick();
  ASSERT_EQ(FileType(File("a.ico")), 1);
  // Removing the file shows that the second Save writes it again under the kept name without a
  // dialog.
  QFile::remove(File("a.ico"));
  w->tbtnSave->setEnabled(true);
  w->StatusBar1->SetText(3, "");
  w->tbtnSaveClick();
  EXPECT_EQ(shown.size(), 1u) << "no dialog the second time";
  EXPECT_EQ(FileType(File("a.ico")), 1);
  EXPECT_FALSE(w->tbtnSave->isEnabled());
  EXPECT_EQ(w->StatusBar1->Text(3), "保存文件成功.");
}

TEST_F(FileSave, FailedWriteKeepsTheEditsAndTheWindow) {
  Make();
  // A folder where the file should go: no one, not even root, can write it.
  QDir(QString::fromStdString(Folder())).mkdir("busy.ico");
  w->tbtnSave->setEnabled(true);
  Answer(File("busy.ico"));
  w->tbtnSaveClick();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "错误");
  EXPECT_EQ(messages.shown[0].flags & MB_ICONERROR, MB_ICONERROR);
  // The error text is the fixed failure line followed by the full target name.
  EXPECT_EQ(messages.shown[0].text, "保存文件失败.\n" + File("busy.ico").toStdString());
  EXPECT_EQ(w->FFileName, "无标题(图标)");
  EXPECT_TRUE(w->tbtnSave->isEnabled());
  EXPECT_EQ(w->StatusBar1->Text(3), "");
  // A failed write keeps the untitled name, leaves Save enabled and adds nothing to the recent
  // list.
  EXPECT_FALSE(settings.Keys().contains("RecentFiles/0"));

  // Closing, answering Yes: the write fails again and the window stays.
  messages.answer = IDYES;
  Answer(File("busy.ico"));
  bool canClose = true;
  w->FormCloseQuery(canClose);
  // A failed save at closing refuses the close, unlike a cancelled dialog.
  EXPECT_FALSE(canClose);
}

TEST_F(FileSave, AFileOfMoreThan32ImagesSaysSoAndIsCutOnlyWhenTheUserAgrees) {
  const QString name = File("forty.ico");
  // Only the first 32 of the 40 images are loaded, and one notice at open says that the other 8
  // would be lost by saving.
  WriteImages(name, 40);
  const QByteArray original = Contents(name);
  Make({name});
  ASSERT_EQ(w->ListBox1->count(), 32);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "文件中有 40 个图像, 只打开了前 32 个.\n保存到此文件将丢失其余 8 个.");
  EXPECT_EQ(messages.shown[0].caption, "Zembrani Orvandi");
  const std::string question =
      name.toStdString() + " 中有 40 个图像, 保存后只剩 32 个.\n仍然保存 ?";
  auto expectAsked = [&] {
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, question);
    EXPECT_EQ(messages.shown[0].caption, "确认");
    // MB_DEFBUTTON2 makes No the default answer to the question.
    EXPECT_EQ(messages.shown[0].flags, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    messages.shown.clear();
  };

  // No to Ctrl+S leaves the file, the edits and no success text.
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  w->tbtnSave->setEnabled(true);
  // The success text is set beforehand so that the test can see declining clear it.
  w->StatusBar1->SetText(3, "保存文件成功.");
  messages.shown.clear();
  messages.answer = IDNO;
  QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
  expectAsked();
  EXPECT_EQ(Contents(name), original);
  EXPECT_TRUE(w->tbtnSave->isEnabled());
  EXPECT_EQ(w->StatusBar1->Text(3), "");

  // Closing with Yes to the save question and No to this one keeps the window.
  messages.answers = {IDYES, IDNO};
  bool canClose = true;
  w->FormCloseQuery(canClose);
  EXPECT_FALSE(canClose);
  // The save question comes first, so the cut question is at index 1.
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1].text, question);
  EXPECT_EQ(Contents(name), original);
  messages.shown.clear();

  // Save As asks only for the opened file itself, also through a link.
  Answer(File("copy.ico"));
  w->mnuFileSaveAsClick();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(ImagesIn(File("copy.ico")), 32);
  // The symbolic link leads to the opened file, so writing through it asks, and the question names
  // the link.
  ASSERT_TRUE(QFile::link(name, File("link.ico")));
  Answer(File("link.ico"));
  w->mnuFileSaveAsClick();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            File("link.ico").toStdString() + " 中有 40 个图像, 保存后只剩 32 个.\n仍然保存 ?");
  messages.shown.clear();
  EXPECT_EQ(Contents(name), original);

  // Yes writes the 32 images; the file then holds what the document holds and Save asks no more.
  messages.answer = IDYES;
  w->tbtnSaveClick();
  expectAsked();
  EXPECT_EQ(ImagesIn(name), 32);
  TZmIcon back;
  ASSERT_TRUE(back.LoadFromFile(name.toStdString()));
  // Reads the first XOR byte of the last kept image, index 31, back from the written file.
  EXPECT_EQ(back.XorDataPointer(31)[0], 31);
  w->tbtnSave->setEnabled(true);
  // The opened file now holds what the document holds, so the next Save asks nothing.
  w->tbtnSaveClick();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(w->StatusBar1->Text(3), "保存文件成功.");
}

// The question is asked for a write that would replace the opened file, by any name of it, and
// for no other: a name where nothing is, or where another file now is, cuts no file.
TEST_F(FileSave, OnlyAWriteOverTheOpenedFileItselfAsksBeforeCuttingIt) {
  // moveTo builds a meanwhile action that renames the opened file to the given name in the test
  // folder.
  const auto moveTo = [this](const char* to) {
    return [this, to](const QString& f) { ASSERT_TRUE(QFile::rename(f, File(to))); };
  };
  struct Case {
    const char* name;
    std::function<void(const QString& opened)> meanwhile;
    bool savedFirst;     // Save to the opened name before
    const char* target;  // for Save As; null: Save writes the opened name
    bool asks;
  };
  const Case cases[] = {
      {"deleted, Save As to a new name", [](const QString& f) { QFile::remove(f); }, false,
       "new.ico", false},
      {"deleted, Save", [](const QString& f) { QFile::remove(f); }, false, nullptr, false},
      {"Save As to a hard link",
       [this](const QString& f) {
         // ::link gives the opened file a second hard name, and a write to that name must count as
         // a write over the opened file.
         ASSERT_EQ(::link(QFile::encodeName(f).constData(),
                          QFile::encodeName(File("hard.ico")).constData()),
                   0);
       },
       false, "hard.ico", true},
      {"moved, Save As to its new name", moveTo("moved.ico"), false, "moved.ico", true},
      {"moved, Save to the old name, then Save As to the new", moveTo("moved.ico"), true,
       "moved.ico", true},
      {"moved, Save to the old name twice", moveTo("moved.ico"), true, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString opened = File("forty.ico");
    // Files left by the previous case are removed so that each case starts with only the file it
    // writes.
    for (const char* n : {"forty.ico", "hard.ico", "moved.ico", "new.ico"}) QFile::remove(File(n));
    WriteImages(opened, 40);
    Make({opened});
    messages.shown.clear();
    // Every question is declined, so a case that asks leaves all 40 images in the target.
    messages.answer = IDNO;
    // meanwhile changes the disk after the file is opened and before any save.
    c.meanwhile(opened);
    // The first Save writes a new 32-image file where nothing now is, without a question. The
    // moved file is still the opened one, so a later Save As to it asks, while a second Save to
    // the old name only replaces that new file.
    if (c.savedFirst) {
      w->tbtnSave->setEnabled(true);
      w->tbtnSaveClick();
      EXPECT_TRUE(messages.shown.empty());
      EXPECT_EQ(ImagesIn(opened), 32);
      w->tbtnSave->setEnabled(true);
    }
    const QString written = c.target ? File(c.target) : opened;
    if (c.target) {
      Answer(written);
      w->mnuFileSaveAsClick();
    } else {
      w->tbtnSaveClick();
    }
    ASSERT_EQ(messages.shown.size(), c.asks ? 1u : 0u);
    if (c.asks) {
      EXPECT_EQ(messages.shown[0].text,
                written.toStdString() + " 中有 40 个图像, 保存后只剩 32 个.\n仍然保存 ?");
    }
    // A declined question leaves the 40 images; every other case writes 32.
    EXPECT_EQ(ImagesIn(written), c.asks ? 40 : 32);
  }
}

TEST_F(FileSave, AFailedWriteLeavesNoSuccessTextOfAnEarlierOne) {
  // Save and Save As, each after a save that succeeded.
  for (bool saveAs : {false, true}) {
    SCOPED_TRACE(saveAs ? "save as" : "save");
    messages.shown.clear();
    const QString name = File(saveAs ? "as.ico" : "named.ico");
    Make();
    // Setting the name directly makes Save write without a dialog.
    w->FFileName = name;
    w->tbtnSaveClick();
    ASSERT_EQ(w->StatusBar1->Text(3), "保存文件成功.");
    // A folder in the file's place: no one can write it.
    QFile::remove(name);
    ASSERT_TRUE(QDir().mkdir(name));
    if (saveAs) {
      Answer(name);
      w->mnuFileSaveAsClick();
    } else {
      w->tbtnSave->setEnabled(true);
      w->tbtnSaveClick();
    }
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "错误");
    // The failure clears pane 3 as well as showing the error.
    EXPECT_EQ(w->StatusBar1->Text(3), "");
  }
}

TEST_F(FileSave, CtrlSFollowsTheSaveButton) {
  Make();
  w->show();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  // The menu item is disabled while the button is enabled, and the shortcut must still save.
  w->mnuFileSave->setEnabled(false);  // as last copied by a menu
  w->tbtnSave->setEnabled(true);
  Answer(File("k.ico"));
  QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(FileType(File("k.ico")), 1);
  // With the button disabled, Ctrl+S opens no dialog even though the menu item is enabled.
  w->tbtnSave->setEnabled(false);
  w->mnuFileSave->setEnabled(true);
  shown.clear();
  QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(shown.empty());
}

// ---- save as ------------------------------------------------------------------------------

class SaveAs : public EditorWindow {
 protected:
  // Saves a copy under the test folder; true when the success text showed.
  bool SaveCopy(const char* name) {
    // Pane 3 is cleared first so that a success text left by an earlier save cannot satisfy the
    // check.
    w->StatusBar1->SetText(3, "");
    Answer(File(name));
    w->mnuFileSaveAsClick();
    return w->StatusBar1->Text(3) == "保存文件成功.";
  }
  // The document's state that Save As leaves alone.
  void ExpectUnchanged(const QString& fileName, bool isIcon) {
    EXPECT_EQ(w->FFileName, fileName);
    EXPECT_EQ(w->FIcon->IsIcon, isIcon);
    EXPECT_EQ(w->windowTitle(), "Zembrani Orvandi 3.0 - " + fileName);
    // Save As adds nothing to the recent list.
    EXPECT_FALSE(settings.Keys().contains("RecentFiles/0"));
  }
  // Paints the top half of the working image red and writes it back, as an edit does.
  void PaintTopHalf(TColor c) {
    TCanvas& cv = w->FWorkBmp->Canvas();
    cv.Brush().SetColor(c);
    cv.FillRect(Rect(0, 0, w->FWorkBmp->Width(), w->FWorkBmp->Height() / 2));
    w->StoreWorkImage();
  }
};

TEST_F(SaveAs, IconCopyAsCursorAndBack) {
  // The new image is 32 pixels on each side.
  Make({}, 32);
  w->FIcoSavePath = QString::fromStdString(Folder()) + "/";
  ASSERT_TRUE(SaveCopy("copy.cur"));
  EXPECT_EQ(FileType(File("copy.cur")), 2);
  ExpectUnchanged("无标题(图标)", true);
  // Save As offers four filters, and the fourth is JPEG.
  EXPECT_EQ(shown[0].filters.size(), 4);
  EXPECT_EQ(shown[0].filters[3].left(shown[0].filters[3].indexOf(" (")), "Jpeg 文件(*.jpg)");
  // The listing check needs icotool from icoutils.
  ORV_REQUIRE_TOOL(tools::HaveIcotool(), "icoutils");
  std::string listed;
  ASSERT_TRUE(tools::Shell(
      std::string(tools::kIcotool) + " -l " + tools::Quote(File("copy.cur").toStdString()),
      &listed));
  EXPECT_NE(listed.find("--cursor"), std::string::npos) << listed;
  // A cursor made from an icon gets its hot spot at 0,0.
  EXPECT_NE(listed.find("--hotspot-x=0 --hotspot-y=0"), std::string::npos) << listed;
}

TEST_F(SaveAs, CursorCopyAsIcon) {
  Make({"无标题(指针)"});
  ASSERT_TRUE(SaveCopy("x.ico"));
  EXPECT_EQ(FileType(File("x.ico")), 1);
  ExpectUnchanged("无标题(指针)", false);
}

TEST_F(SaveAs, BitmapIsTheCurrentImageAtTwentyFourBits) {
  Make({}, 16);
  PaintTopHalf(RGB(255, 0, 0));
  ASSERT_TRUE(SaveCopy("x.bmp"));
  ExpectUnchanged("无标题(图标)", true);
  ORV_REQUIRE_TOOL(tools::HavePillow(), "python3-pil");
  std::string out;
  // Pillow prints the format, mode, size and compression, plus two pixels: (3,2) in the painted
  // top half and (3,12) in the bottom half, which keeps the transparent colour.
  ASSERT_TRUE(tools::Shell(
      std::string(tools::kPython) +
          " -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]);"
          " print(im.format, im.mode, im.size[0], im.size[1], im.info.get(\"compression\"),"
          " im.getpixel((3, 2)), im.getpixel((3, 12)))' " +
          tools::Quote(File("x.bmp").toStdString()),
      &out));
  std::ostringstream want;
  want << "BMP RGB 16 16 0 (255, 0, 0) (" << GetRValue(TransColor) << ", " << GetGValue(TransColor)
       << ", " << GetBValue(TransColor) << ")\n";
  EXPECT_EQ(out, want.str());
  // Byte 28 of a BMP file is the low byte of the info header's bits-per-pixel field.
  EXPECT_EQ(Contents(File("x.bmp"))[28], 24) << "bits per pixel";
}

TEST_F(SaveAs, AnyOtherNameIsAJpegUnderThatName) {
  Make({}, 32);
  PaintTopHalf(RGB(20, 40, 200));
  // The names .jpeg, .png and a name with no extension all get JPEG data under the name as given,
  // with no .ico appended.
  for (const char* name : {"x.jpg", "x.jpeg", "x", "x.png"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(SaveCopy(name));
    const jpegcheck::Decoded d = jpegcheck::DecodeWithLibjpeg(File(name).toStdString());
    ASSERT_TRUE(d.ok);
    EXPECT_TRUE(d.baseline);
    EXPECT_EQ(d.components, 3);
    ASSERT_EQ(d.width, 32);
    // The second coordinate 4 lies in the painted half and 28 below it; a tolerance of 4 allows
    // for lossy compression.
    EXPECT_NEAR(d.B(8, 4), 200, 4);
    EXPECT_NEAR(d.R(8, 28), GetRValue(TransColor), 4);
  }
  ExpectUnchanged("无标题(图标)", true);
  EXPECT_FALSE(QFileInfo::exists(File("x.png.ico")));
  ORV_REQUIRE_TOOL(tools::HavePillow(), "python3-pil");
  const jpegcheck::PillowView v = jpegcheck::ReadWithPillow(File("x").toStdString());
  ASSERT_TRUE(v.ok);
  EXPECT_EQ(v.format, "JPEG");
  EXPECT_EQ(v.mode, "RGB");
  EXPECT_TRUE(v.quality90Tables);
  EXPECT_FALSE(v.progressive);
}

TEST_F(SaveAs, FloatingSelectionIsMergedFirst) {
  Make({}, 16);
  w->FSelBmp->SetSize(4, 4);
  w->FSelBmp->Canvas().Brush().SetColor(RGB(0, 255, 0));
  w->FSelBmp->Canvas().FillRect(Rect(0, 0, 4, 4));
  // A 4x4 green selection floats at 2,2, and Save As must merge it into the image and drop it.
  w->FSelLeft = w->FSelTop = 2;
  w->FHasSelection = true;
  ASSERT_TRUE(SaveCopy("sel.bmp"));
  EXPECT_FALSE(w->FHasSelection);
  TBitmap back;
  ASSERT_TRUE(back.LoadFromFile(File("sel.bmp").toStdString()));
  // Pixel (3,3) lies inside the merged square, which spans 2 to 5, and pixel (8,8) lies outside
  // it.
  EXPECT_EQ(back.Canvas().Pixels(3, 3), RGB(0, 255, 0));
  EXPECT_EQ(back.Canvas().Pixels(8, 8), TransColor);
}

TEST_F(SaveAs, FailedExportSaysSoAndKeepsTheOldFile) {
  Make();
  // A folder under the target name makes the export fail.
  QDir(QString::fromStdString(Folder())).mkdir("d.jpg");
  EXPECT_FALSE(SaveCopy("d.jpg"));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "保存文件失败.\n" + File("d.jpg").toStdString());
  EXPECT_EQ(messages.shown[0].caption, "错误");
}

TEST_F(SaveAs, CancelWritesNothing) {
  Make();
  w->FHasSelection = false;
  Answer("");
  w->mnuFileSaveAsClick();
  EXPECT_EQ(w->StatusBar1->Text(3), "");
  // Nothing is written, not even a partial file.
  EXPECT_TRUE(QDir(QString::fromStdString(Folder())).isEmpty());
}

// Qt's own dialog with our filter, as a user sees it.
TEST_F(FileSave, OpenDialogListsIconsAndCursorsOfAnyCase) {
  for (const char* n : {"a.ico", "b.cur", "D.ICO", "c.txt"}) {
    QFile f(File(n));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  Make();
  w->FIcoOpenPath = QString::fromStdString(Folder()) + "/";
  QStringList listed;
  QString filterText;
  // Replaces the fixture's answering with Qt's real dialog and reads what its list view and filter
  // combo hold.
  w->RunModal = [&](QDialog& dialog) {
    auto& d = static_cast<QFileDialog&>(dialog);
    d.show();
    // If a widget by this object name is not found, its list stays empty and the checks below
    // fail.
    auto* view = d.findChild<QAbstractItemView*>("listView");
    auto* combo = d.findChild<QComboBox*>("fileTypeCombo");
    if (combo) filterText = combo->currentText();
    if (view) {
      // The folder is read in the background.
      for (int i = 0; i < 100 && view->model()->rowCount(view->rootIndex()) < 3; ++i)
        QTest::qWait(50);
      for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
        listed << view->model()->index(r, 0, view->rootIndex()).data().toString();
    }
    d.reject();
    return int(QDialog::Rejected);
  };
  w->tbtnOpenClick();
  listed.sort();
  // The upper-case D.ICO is listed, and c.txt is not.
  EXPECT_EQ(listed, QStringList({"D.ICO", "a.ico", "b.cur"}));
  EXPECT_EQ(filterText, "图标和指针文件(*.ico;*.cur)");
}

}  // namespace
