// Start-up on fresh and stored settings, the command line, the close prompt and what closing
// writes.
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QScreen>
#include <QToolButton>

#include "editor_fixture.h"
#include "platform/ui/FileAssociation.h"

namespace {

using StartupTest = EditorTest;

// On fresh settings the window is 60 pixels smaller than the screen each way at (30, 30) and holds
// one 48 x 48, 8-bit image.
TEST_F(StartupTest, FreshSettingsGiveTheDefaults) {
  TfrmMain& w = Open();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(w.width(), screen.width() - 60);
  EXPECT_EQ(w.height(), screen.height() - 60);
  EXPECT_EQ(w.x(), 30);
  EXPECT_EQ(w.y(), 30);
  ASSERT_EQ(w.FIcon->ImageCount(), 1);
  EXPECT_EQ(w.FWorkBmp->Width(), 48);
  EXPECT_EQ(w.FWorkBmp->Height(), 48);
  EXPECT_EQ(w.FIcon->IR()->Images[0].BitCount, 8u);
  EXPECT_EQ(TransColor, RGB(234, 234, 234));
  EXPECT_EQ(InvertColor, RGB(218, 109, 109));
  EXPECT_EQ(WhiteColor, clWhite);
  // The stored program folder ends in a slash.
  EXPECT_EQ(Read("AppPath").toString(), QStringLiteral(ORV_PROGRAM_DIR) + '/');
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Zembrani Orvandi 3.0 - 无标题(图标)"));
  // The pencil is current, at its widest option, and its values are written at once.
  EXPECT_EQ(w.FTool, 100);
  EXPECT_EQ(w.FLastTool, 100);
  EXPECT_EQ(w.FPenWidth, 4);
  // The list row and the stored PenWidth are 3, while FPenWidth is 4, one more than the row.
  EXPECT_EQ(w.lbxToolOption->currentRow(), 3);
  EXPECT_EQ(Read("PenWidth").toInt(), 3);
  EXPECT_EQ(Read("PenOpacity").toInt(), 100);
  EXPECT_TRUE(w.Panel1->isVisible());
  EXPECT_TRUE(w.updOpacity->isEnabled());
  EXPECT_FALSE(w.tbtnSave->isEnabled());
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(StartupTest, StoredValuesAreCorrected) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  struct Case {
    const char* name;
    QVariant value;
    std::function<void(TfrmMain&)> check;
  } cases[] = {
      {"FormLeft", 100, [&](TfrmMain& w) { EXPECT_EQ(w.x(), (screen.width() - w.width()) / 2); }},
      {"FormWidth", 150, [&](TfrmMain& w) { EXPECT_EQ(w.width(), screen.width() - 60); }},
      {"FormWidth", 700, [&](TfrmMain& w) { EXPECT_EQ(w.width(), 700); }},
      {"FormTop", 5, [&](TfrmMain& w) { EXPECT_EQ(w.y(), 5); }},
      {"DefaultIconSize", 97, [](TfrmMain& w) { EXPECT_EQ(w.FWorkBmp->Width(), 48); }},
      {"DefaultIconSize", 96, [](TfrmMain& w) { EXPECT_EQ(w.FWorkBmp->Height(), 96); }},
      {"DefaultIconBpp", 33, [](TfrmMain& w) { EXPECT_EQ(w.FNewBpp, 8); }},
      {"DefaultIconBpp", 32, [](TfrmMain& w) { EXPECT_EQ(w.FNewBpp, 32); }},
      // A value of another kind counts as missing.
      {"FormWidth", "wide", [&](TfrmMain& w) { EXPECT_EQ(w.width(), screen.width() - 60); }},
      {"ColorTrans", int(RGB(1, 2, 3)), [](TfrmMain&) { EXPECT_EQ(TransColor, RGB(1, 2, 3)); }},
      {"ColorInvert", "red", [](TfrmMain&) { EXPECT_EQ(InvertColor, RGB(218, 109, 109)); }},
      {"IcoOpenPath", "/srv/icons/", [](TfrmMain& w) { EXPECT_EQ(w.FIcoOpenPath, "/srv/icons/"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The inner block ends the QSettings before Open, so the written value is stored when the
      // window reads it.
      QSettings s(QStringLiteral("Zembra"), QStringLiteral("Orvandi"));
      s.clear();
      s.setValue(c.name, c.value);
    }
    c.check(Open());
    // Destroying the window lets the next case start from its own settings.
    window.reset();
  }
}

TEST_F(StartupTest, CommandLineChoosesTheDocument) {
  QFile text(TempPath("notes.txt"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not an icon");
  text.close();
  struct Case {
    QStringList args;
    QString fileName;
    bool isIcon;
    bool hotSpot;
  } cases[] = {
      {{}, "无标题(图标)", true, false},
      {{"无标题(图标)"}, "无标题(图标)", true, false},
      {{"无标题(指针)"}, "无标题(指针)", false, true},
      {{TempPath("notes.txt")}, "无标题(指针)", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    TfrmMain& w = Open(c.args);
    EXPECT_EQ(w.FFileName, c.fileName);
    EXPECT_EQ(w.FIcon->IsIcon, c.isIcon);
    EXPECT_EQ(w.mnuToolHotSpot->isEnabled(), c.hotSpot);
    EXPECT_EQ(w.FIcon->ImageCount(), 1);
    window.reset();
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(StartupTest, ExtensionDecidesTheKindInAnyCase) {
  // Our own writer makes the files: an icon saved under a .CuR name is opened as a cursor.
  TZmIcon doc;
  // The upper- and mixed-case extensions show the kind is taken from the extension regardless of
  // case, whatever the file contains.
  ASSERT_TRUE(doc.AddImage(16, 16, 4));
  for (const char* name : {"a.ICO", "b.CuR"})
    ASSERT_TRUE(doc.SaveToFile(TempPath(name).toStdString()));
  TfrmMain& w = Open({TempPath("a.ICO")});
  EXPECT_TRUE(w.FIcon->IsIcon);
  EXPECT_FALSE(w.mnuToolHotSpot->isEnabled());
  EXPECT_EQ(w.FWorkBmp->Width(), 16);
  window.reset();
  TfrmMain& c = Open({TempPath("b.CuR")});
  EXPECT_FALSE(c.FIcon->IsIcon);
  EXPECT_TRUE(c.mnuToolHotSpot->isEnabled());
  // A loaded file's full path follows the program name in the title.
  EXPECT_EQ(c.windowTitle(), "Zembrani Orvandi 3.0 - " + TempPath("b.CuR"));
}

TEST_F(StartupTest, AFileThatCannotBeLoadedLeavesTheWindowEmpty) {
  // A missing file brings an error message owned by the window; the title then shows the program
  // name alone, the tool panel is hidden, zooming is disabled and no tool is chosen.
  TfrmMain& w = Open({TempPath("missing.ico")});
  ASSERT_FALSE(messages.shown.empty());
  const MessageRequest& last = messages.shown.back();
  EXPECT_EQ(last.text, "从文件载入图标失败.");
  EXPECT_EQ(last.caption, "错误");
  EXPECT_EQ(last.owner, &w);
  EXPECT_EQ(last.flags & MB_ICONERROR, MB_ICONERROR);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Zembrani Orvandi 3.0"));
  EXPECT_FALSE(w.Panel1->isVisible());
  EXPECT_FALSE(w.tbtnRoomIn->isEnabled());
  EXPECT_EQ(w.FTool, 0);
}

TEST_F(StartupTest, ClosePromptAnswers) {
  struct Case {
    int answer;
    bool closes;
  } cases[] = {{IDYES, true}, {IDNO, true}, {IDCANCEL, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    TfrmMain& w = Open();
    // An enabled save button stands for unsaved changes and brings the prompt.
    w.tbtnSave->setEnabled(true);
    messages.shown.clear();
    messages.answer = c.answer;
    EXPECT_EQ(w.close(), c.closes);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "保存 无标题(图标) ?");
    // The low four flag bits hold the button set.
    EXPECT_EQ(messages.shown[0].flags & 0xF, MB_YESNOCANCEL);
    window.reset();
  }
  // Without changes nothing is asked.
  messages.shown.clear();
  TfrmMain& w = Open();
  EXPECT_TRUE(w.close());
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(StartupTest, ClosingWritesFoldersAndBounds) {
  // Closing writes the three folders and the window bounds, and the next start reads them back.
  TfrmMain& w = Open();
  w.FIcoOpenPath = "/o/";
  w.FIcoSavePath = "/s/";
  w.FCurSavePath = "/c/";
  w.resize(640, 480);
  w.move(12, 34);
  ASSERT_TRUE(w.close());
  EXPECT_EQ(Read("IcoOpenPath").toString(), "/o/");
  EXPECT_EQ(Read("IcoSavePath").toString(), "/s/");
  EXPECT_EQ(Read("CurSavePath").toString(), "/c/");
  EXPECT_EQ(Read("FormWidth").toInt(), 640);
  EXPECT_EQ(Read("FormHeight").toInt(), 480);
  EXPECT_EQ(Read("FormLeft").toInt(), 12);
  EXPECT_EQ(Read("FormTop").toInt(), 34);
  // The next start takes them back.
  window.reset();
  TfrmMain& again = Open();
  EXPECT_EQ(again.size(), QSize(640, 480));
  EXPECT_EQ(again.pos(), QPoint(12, 34));
}

TEST_F(StartupTest, StartRegistersTheDesktopAssociation) {
  Open();
  // The desktop entry, the theme icons at 16, 32 and 48 pixels and the default-application list
  // are all looked for under the test's temporary folder.
  QFile entry(TempPath("data/applications/orvandi.desktop"));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(entry.readAll());
  EXPECT_TRUE(text.contains("MimeType=image/vnd.microsoft.icon;"));
  EXPECT_TRUE(text.contains("Exec=\"" + QCoreApplication::applicationFilePath() + "\" %f"));
  // Launchers show the program's icon from the user's theme folder, among the graphics programs.
  EXPECT_TRUE(text.contains("\nIcon=orvandi\n"));
  EXPECT_TRUE(text.contains("\nCategories=Graphics;\n"));
  for (int side : {16, 32, 48}) {
    const QImage png(
        TempPath(QStringLiteral("data/icons/hicolor/%1x%1/apps/orvandi.png").arg(side)));
    EXPECT_EQ(png.size(), QSize(side, side)) << side;
  }
  QFile list(TempPath("config/mimeapps.list"));
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  EXPECT_TRUE(
      QString::fromUtf8(list.readAll()).contains("image/vnd.microsoft.icon=orvandi.desktop"));
}

TEST(DesktopExecLine, QuotesAndEscapesThePath) {
  struct Case {
    const char* path;
    const char* line;
  } cases[] = {
      {"/opt/orvandi/orvandi", "\"/opt/orvandi/orvandi\" %f"},
      {"/my apps/orvandi", "\"/my apps/orvandi\" %f"},
      // Quote, dollar and backquote are escaped inside the quotes, a backslash twice more
      // for the entry's own string rules; a percent sign is doubled.
      {"/a\"b/$x`y/100%/c\\d", "\"/a\\\\\"b/\\\\$x\\\\`y/100%%/c\\\\\\\\d\" %f"},
      {"/bad\nline", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui::DesktopExecLine(QString::fromUtf8(c.path)), QString::fromUtf8(c.line)) << c.path;
}

TEST_F(StartupTest, AnUnwritableAssociationIsNotFatal) {
  // A file where the data folder should be makes the desktop entry impossible to write.
  QFile blocker(TempPath("data"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  TfrmMain& w = Open();
  EXPECT_EQ(w.FIcon->ImageCount(), 1);
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
