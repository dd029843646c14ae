// The editor's dialogs under a real X server: digits typed into the spin fields and the Tab
// that leaves them, Enter in the dialogs and the message boxes, typed file names in the save
// dialog, and the titles a window manager shows.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <functional>

#include "ModalAnswer.h"
#include "editor/ov_About.h"
#include "editor/ov_AddImage.h"
#include "editor/ov_AddText.h"
#include "editor/ov_Config.h"
#include "editor/ov_CurTest.h"
#include "editor/ov_PasteBmp.h"
#include "editor_fixture.h"
#include "icon/ov_IcoClass.h"
#include "icon_files.h"
#include "platform/ui/SpinEdit.h"
#include "platform/ui/UiMessages.h"
#include "x11_session.h"

namespace {

TEST(EditorDialogsX11, TypedInputAndTitlesUnderX11) {
  ORV_RUN_X11_CHILD("DISABLED_EditorDialogsX11.*", 9);
}

// Each child runs within its time limit.
TEST(EditorDialogsX11, FileDialogsUnderX11) {
  ORV_RUN_X11_CHILD("DISABLED_EditorFileDialogsX11.*", 3);
}

using DISABLED_EditorDialogsX11 = EditorTest;
using DISABLED_EditorFileDialogsX11 = EditorTest;

// Selects the whole text of a field by clicking into it, then types over it.
void TypeInto(ui::TSpinEdit& spin, const QString& digits) {
  x11::Click(spin);
  x11::Key("ctrl+a");
  if (digits.isEmpty())
    x11::Key("BackSpace");
  else
    x11::Type(digits);
}

TEST_F(DISABLED_EditorDialogsX11, SettingsSizeTakesTypedDigitsWithinItsLimits) {
  TfrmConfig dlg;
  dlg.Preset({RGB(234, 234, 234), RGB(218, 109, 109), 48, 8});
  ASSERT_TRUE(x11::ShowActive(dlg));
  TypeInto(*dlg.updSize, "200");
  EXPECT_EQ(dlg.updSize->Text().toStdString(), "200");
  x11::Key("Tab");
  EXPECT_EQ(dlg.updSize->Text().toStdString(), "96");
  // Saved by its key while the field still holds what was typed.
  TypeInto(*dlg.updSize, "5");
  x11::Key("alt+s");
  EXPECT_EQ(Read("DefaultIconSize").toInt(), 8);
  EXPECT_EQ(dlg.updSize->Text().toStdString(), "8");
}

TEST_F(DISABLED_EditorDialogsX11, NewImageSizeTakesTypedDigitsWithinItsLimits) {
  int width = 0, height = 0, bpp = 0;
  TfrmNew dlg(width, height, bpp);
  ASSERT_TRUE(x11::ShowActive(dlg));
  // On the mark: a radio or check box answers only over its mark and text.
  x11::Click(*dlg.rdoSizCustom, QPoint(6, dlg.rdoSizCustom->height() / 2));
  ASSERT_TRUE(dlg.rdoSizCustom->isChecked());
  // Square: the height follows the width as typed, and both are clamped when it is left.
  TypeInto(*dlg.updWidth, "200");
  EXPECT_EQ(dlg.updHeight->Text().toStdString(), "200");
  x11::Key("Tab");
  EXPECT_EQ(dlg.updWidth->Text().toStdString(), "128");
  EXPECT_EQ(dlg.updHeight->Text().toStdString(), "128");
  x11::Click(*dlg.ckbQuadrate, QPoint(6, dlg.ckbQuadrate->height() / 2));
  ASSERT_FALSE(dlg.ckbQuadrate->isChecked());
  TypeInto(*dlg.updHeight, "5");
  x11::Key("alt+o");
  EXPECT_EQ(dlg.result(), 1);
  EXPECT_EQ(width, 128);
  EXPECT_EQ(height, 8);
}

// A click on the mark of a radio or check box, where it answers.
void ClickMark(const QWidget& box) { x11::Click(box, QPoint(6, box.height() / 2)); }

// Enter in the image dialogs is OK, whatever has the focus: the image takes the choice, and the
// stored defaults stay as they were.
TEST_F(DISABLED_EditorDialogsX11, EnterInTheImageDialogsIsOkAndStoresNoDefault) {
  struct Case {
    const char* name;
    void (TfrmMain::*command)();
    std::function<void(TfrmNew&)> choose;
    int image, width, height, bpp;
  };
  const Case cases[] = {
      {"change format, 16 x 16 and 4 bits chosen", &TfrmMain::btnChangeFmtClick,
       [](TfrmNew& d) {
         ClickMark(*d.rdoSiz16x16);
         ClickMark(*d.rdoClr4bpp);
       },
       0, 16, 16, 4},
      {"new image, custom 20 typed", &TfrmMain::btnImageAddClick,
       [](TfrmNew& d) {
         ClickMark(*d.rdoSizCustom);
         TypeInto(*d.updWidth, "20");
       },
       1, 20, 20, 8},
  };
  TfrmMain& w = Open();
  w.RunModal = [](QDialog& d) { return d.exec(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool openAfterEnter = true;
    WhenModal([&](QWidget* d) {
      auto* dlg = qobject_cast<TfrmNew*>(d);
      ASSERT_NE(dlg, nullptr);
      const auto close = qScopeGuard([dlg] {
        if (dlg->isVisible()) dlg->reject();
      });
      ASSERT_TRUE(x11::ShowActive(*dlg));
      c.choose(*dlg);
      x11::Key("Return");
      openAfterEnter = dlg->isVisible();
    });
    (w.*c.command)();
    EXPECT_FALSE(openAfterEnter);
    ASSERT_GT(w.FIcon->ImageCount(), c.image);
    EXPECT_EQ(w.FIcon->XorBitmap(c.image)->Width(), c.width);
    EXPECT_EQ(w.FIcon->XorBitmap(c.image)->Height(), c.height);
    EXPECT_EQ(w.FIcon->IR()->Images[c.image].BitCount, c.bpp);
    EXPECT_FALSE(Read("DefaultIconSize").isValid());
    EXPECT_FALSE(Read("DefaultIconBpp").isValid());
  }
}

// Moves the focus by Tab, as a user does, until it reaches `target`.
bool TabTo(const QWidget& target) {
  for (int i = 0; i < 30 && !target.hasFocus(); ++i) x11::Key("Tab");
  return target.hasFocus();
}

// Enter on a focused button presses that button, as Space does, in every dialog: never the
// dialog's default button in its place.
TEST_F(DISABLED_EditorDialogsX11, EnterOnAFocusedButtonPressesThatButton) {
  int width = 0, height = 0, bpp = 0;
  QFont font;
  TColor color = 0;
  QString text = QStringLiteral("ab");
  TZmIcon cursor;
  cursor.IsIcon = false;
  ASSERT_TRUE(cursor.AddImage(32, 32, 4));
  TBitmap selection;
  TPasteTarget target;
  target.SelBmp = &selection;
  struct Case {
    const char* name;
    std::function<QDialog*()> make;
    std::function<QPushButton*(QDialog&)> button;
    bool open;  // after the press
    int result;
    std::function<void()> expect;
  };
  const Case cases[] = {
      {"image format, 设为默认值(S)", [&] { return new TfrmNew(width, height, bpp); },
       [](QDialog& d) { return static_cast<TfrmNew&>(d).btnDefault; }, true, 0,
       [&] {
         EXPECT_EQ(Read("DefaultIconSize").toInt(), 48);
         EXPECT_EQ(Read("DefaultIconBpp").toInt(), 8);
         EXPECT_EQ(width, 0);
       }},
      {"image format, 取消(C)", [&] { return new TfrmNew(width, height, bpp); },
       [](QDialog& d) { return static_cast<TfrmNew&>(d).btnCancel; }, false, 2,
       [&] { EXPECT_EQ(width, 0); }},
      {"settings, 取消(C)", [] { return new TfrmConfig; },
       [](QDialog& d) { return static_cast<TfrmConfig&>(d).btnCancel; }, false, QDialog::Rejected,
       [] {}},
      {"hot spot, 确定(O)", [&] { return new TfrmCurTest(cursor, 0, TempPath("tmp") + '/'); },
       [](QDialog& d) { return static_cast<TfrmCurTest&>(d).Button1; }, false, QDialog::Accepted,
       [] {}},
      {"text, Cancel", [&] { return new TfrmText(font, color, text); },
       [](QDialog& d) { return static_cast<TfrmText&>(d).btnCancel; }, false, 2, [] {}},
      {"paste region, 取消(C)", [&] { return new TfrmPaste(target); },
       [](QDialog& d) { return static_cast<TfrmPaste&>(d).btnCancel; }, false, IDCANCEL, [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QDialog> dlg(c.make());
    ASSERT_TRUE(x11::ShowActive(*dlg));
    QPushButton* button = c.button(*dlg);
    ASSERT_TRUE(TabTo(*button));
    x11::Key("Return");
    EXPECT_EQ(dlg->isVisible(), c.open);
    EXPECT_EQ(dlg->result(), c.result);
    c.expect();
  }
}

// Saving over a file of more than 32 images asks first; Enter answers No, which keeps it whole.
TEST_F(DISABLED_EditorDialogsX11, EnterAnswersNoToCuttingAFile) {
  const QString name = TempPath("forty.ico");
  WriteImages(name, 40);
  const QByteArray original = Contents(name);
  TfrmMain& w = Open({name});
  ui::QtMessageService boxes;
  InstallMessageService(&boxes);
  const auto restore = qScopeGuard([this] { InstallMessageService(&messages); });
  QString asked;
  WhenModal([&](QWidget* d) {
    auto* box = qobject_cast<QMessageBox*>(d);
    ASSERT_NE(box, nullptr);
    const auto close = qScopeGuard([box] {
      if (box->isVisible()) box->done(QMessageBox::No);
    });
    asked = box->text();
    ASSERT_TRUE(x11::ShowActive(*box));
    x11::Key("Return");
  });
  w.tbtnSaveClick();
  EXPECT_EQ(asked.toStdString(),
            name.toStdString() + " 中有 40 个图像, 保存后只剩 32 个.\n仍然保存 ?");
  EXPECT_EQ(Contents(name), original);
  EXPECT_TRUE(w.FSaveFailed);
}

// Save As to a new name writes the copy without a question, also when the opened file was
// moved away meanwhile: only the opened file itself would be cut.
TEST_F(DISABLED_EditorDialogsX11, SaveAsToANewNameAfterTheFileMovedAsksNothing) {
  const QString name = TempPath("forty.ico"), moved = TempPath("moved.ico");
  const QString copy = TempPath("copy.ico");
  WriteImages(name, 40);
  const QByteArray original = Contents(name);
  TfrmMain& w = Open({name});
  w.RunModal = [](QDialog& d) { return d.exec(); };
  messages.shown.clear();
  ASSERT_EQ(QProcess::execute("mv", {name, moved}), 0);
  WhenModal([&](QWidget* d) {
    const auto close = qScopeGuard([d] {
      if (d->isVisible()) static_cast<QDialog*>(d)->reject();
    });
    ASSERT_TRUE(x11::ShowActive(*d));
    x11::Key("ctrl+a");
    x11::Type(copy);
    x11::Key("Return");
  });
  w.mnuFileSaveAsClick();
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
  EXPECT_EQ(ImagesIn(copy), 32);
  EXPECT_EQ(Contents(moved), original);
  EXPECT_EQ(w.StatusBar1->Text(3).toStdString(), "保存文件成功.");
}

// The file opened, moved away, then saved by Ctrl+S to its old name and by Save As to its new
// one: the first write makes a new file and asks nothing, the second would cut the opened file
// itself and asks first, Enter answering No.
TEST_F(DISABLED_EditorFileDialogsX11, AfterTheFileMovedSaveAsToItsNewNameAsksFirst) {
  const QString name = TempPath("m40.ico"), moved = TempPath("moved40.ico");
  WriteImages(name, 40);
  const QByteArray original = Contents(name);
  TfrmMain& w = Open({name});
  w.RunModal = [](QDialog& d) { return d.exec(); };
  ui::QtMessageService boxes;
  InstallMessageService(&boxes);
  const auto restore = qScopeGuard([this] { InstallMessageService(&messages); });
  ASSERT_EQ(QProcess::execute("mv", {name, moved}), 0);
  ASSERT_TRUE(x11::ShowActive(w));
  x11::Click(*w.PaintBox1);  // a dot
  QPointer<QTimer> noBox = WhenModal([](QWidget* d) {
    ADD_FAILURE() << "asked " << d->metaObject()->className();
    static_cast<QDialog*>(d)->reject();
  });
  x11::Key("ctrl+s");
  delete noBox;
  EXPECT_EQ(ImagesIn(name), 32);
  EXPECT_EQ(Contents(moved), original);

  QString asked;
  WhenModal([&](QWidget* d) {
    const auto close = qScopeGuard([d] {
      if (d->isVisible()) static_cast<QDialog*>(d)->reject();
    });
    ASSERT_TRUE(x11::ShowActive(*d));
    x11::Key("ctrl+a");
    x11::Type(moved);
    // The question comes once the dialog has closed.
    WhenModal(
        [&](QWidget* box) {
          const auto closeBox = qScopeGuard([box] {
            if (box->isVisible()) static_cast<QDialog*>(box)->reject();
          });
          if (auto* b = qobject_cast<QMessageBox*>(box)) asked = b->text();
          ASSERT_TRUE(x11::ShowActive(*box));
          x11::Key("Return");
        },
        d);
    x11::Key("Return");
  });
  w.mnuFileSaveAsClick();
  EXPECT_EQ(asked.toStdString(),
            moved.toStdString() + " 中有 40 个图像, 保存后只剩 32 个.\n仍然保存 ?");
  EXPECT_EQ(Contents(moved), original);
}

// The windows of this process that are mapped popups: a completion list left over holds the
// keyboard.
QStringList MappedPopups() {
  QStringList popups;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->isVisible() && t->windowType() == Qt::Popup) popups << t->metaObject()->className();
  return popups;
}

// A name picked while the completion list is down: the list closes with its dialog, and the
// main window's keys work at once.
TEST_F(DISABLED_EditorFileDialogsX11, TheCompletionListClosesWithItsDialog) {
  const QByteArray home = qgetenv("HOME");
  const auto restoreHome = qScopeGuard([home] { qputenv("HOME", home); });
  qputenv("HOME", QFile::encodeName(TempPath("home")));
  ASSERT_TRUE(QDir().mkpath(TempPath("home")));
  for (const char* n : {"a1.ico", "a2.ico", "ab.ico"}) WriteImages(TempPath("home/") + n, 1);
  TfrmMain& w = Open();
  w.RunModal = [](QDialog& d) { return d.exec(); };
  QStringList started;
  w.StartProgram = [&](const QString&, const QStringList& args) { started << args; };
  struct Case {
    const char* name;
    void (TfrmMain::*command)();
    const char* typed;
  };
  const Case cases[] = {
      {"open", &TfrmMain::tbtnOpenClick, "2.ico"},
      {"save as", &TfrmMain::mnuFileSaveAsClick, "3.ico"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList popupsWhileTyping;
    WhenModal([&](QWidget* d) {
      const auto close = qScopeGuard([d] {
        if (d->isVisible()) static_cast<QDialog*>(d)->reject();
      });
      ASSERT_TRUE(x11::ShowActive(*d));
      x11::Key("ctrl+a");
      x11::Type("~/a");
      QTest::qWait(300);
      popupsWhileTyping = MappedPopups();
      x11::Type(c.typed);
      x11::Key("Return");
    });
    (w.*c.command)();
    EXPECT_FALSE(popupsWhileTyping.isEmpty());
    QTest::qWait(300);
    EXPECT_EQ(MappedPopups().join(' ').toStdString(), "");
    // The main window has the keys: Ctrl+O opens the dialog again. Without a window manager
    // no one hands it the focus back.
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w, 5000));
    bool reopened = false;
    QPointer<QTimer> watch = WhenModal([&](QWidget* d) {
      reopened = true;
      static_cast<QDialog*>(d)->reject();
    });
    x11::Key("ctrl+o");
    QTest::qWait(200);
    delete watch;
    EXPECT_TRUE(reopened);
  }
  EXPECT_EQ(started, QStringList{TempPath("home/a2.ico")});
  EXPECT_EQ(ImagesIn(TempPath("home/a3.ico")), 1);
}

// Open through a linked folder's "..": the file the system reaches is the one opened and the
// one the recent list keeps, typed relative to the dialog's folder or whole.
TEST_F(DISABLED_EditorFileDialogsX11, OpenThroughALinkedFoldersParentOpensTheFileTheSystemReaches) {
  const QString top = QFileInfo(TempPath("")).canonicalFilePath();
  ASSERT_TRUE(QDir().mkpath(top + "/real/sub"));
  ASSERT_TRUE(QFile::link(top + "/real/sub", top + "/lnk"));
  WriteImages(top + "/i.ico", 1);
  WriteImages(top + "/real/i.ico", 2);
  TfrmMain& w = Open();
  w.RunModal = [](QDialog& d) { return d.exec(); };
  QStringList started;
  w.StartProgram = [&](const QString&, const QStringList& args) { started = args; };
  for (const QString& typed : {QStringLiteral("lnk/../i.ico"), top + "/lnk/../i.ico"}) {
    SCOPED_TRACE(typed.toStdString());
    started.clear();
    w.FIcoOpenPath = top + '/';
    WhenModal([&](QWidget* d) {
      const auto close = qScopeGuard([d] {
        if (d->isVisible()) static_cast<QDialog*>(d)->reject();
      });
      ASSERT_TRUE(x11::ShowActive(*d));
      x11::Key("ctrl+a");
      x11::Type(typed);
      x11::Key("Return");
    });
    w.tbtnOpenClick();
    EXPECT_EQ(started, QStringList{top + "/real/i.ico"});
    EXPECT_EQ(w.FRecent->FileName(0), (top + "/real/i.ico").toStdString());
  }
}

// The document gets what the field shows: as typed while typing, clamped once it is left.
TEST_F(DISABLED_EditorDialogsX11, HotSpotIsWhatTheFieldsShow) {
  TZmIcon cursor;
  cursor.IsIcon = false;
  ASSERT_TRUE(cursor.AddImage(32, 32, 4));
  TfrmCurTest dlg(cursor, 0, TempPath("tmp") + '/');
  dlg.updX->SetMaxValue(31);
  dlg.updY->SetMaxValue(31);
  dlg.updX->SetValue(5);
  dlg.updY->SetValue(7);
  ASSERT_TRUE(x11::ShowActive(dlg));
  TypeInto(*dlg.updX, "40");
  EXPECT_EQ(cursor.GetHotSpot(0), (TPoint{40, 7}));
  x11::Key("Tab");
  EXPECT_EQ(dlg.updX->Text().toStdString(), "31");
  EXPECT_EQ(cursor.GetHotSpot(0), (TPoint{31, 7}));
  TypeInto(*dlg.updX, "");
  x11::Key("Tab");
  EXPECT_EQ(dlg.updX->Text().toStdString(), "0");
  EXPECT_EQ(cursor.GetHotSpot(0), (TPoint{0, 7}));
}

// A Linux file name may hold double quotes: the typed name is the one saved.
TEST_F(DISABLED_EditorDialogsX11, SaveTakesATypedNameWithQuotesWhole) {
  TfrmMain& w = Open();
  w.RunModal = [](QDialog& d) { return d.exec(); };
  const QString folder = TempPath("d");
  ASSERT_TRUE(QDir().mkpath(folder));
  WhenModal([&](QWidget* d) {
    const auto close = qScopeGuard([d] {
      if (d->isVisible()) static_cast<QDialog*>(d)->reject();
    });
    ASSERT_TRUE(x11::ShowActive(*d));
    x11::Key("ctrl+a");
    x11::Type(folder + "/my \"q\" x");
    x11::Key("Return");
  });
  w.tbtnSaveClick();
  const QString saved = folder + "/my \"q\" x.ico";
  EXPECT_TRUE(QFileInfo(saved).isFile());
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"my \"q\" x.ico"});
  EXPECT_EQ(w.windowTitle().toStdString(), "Zembrani Orvandi 3.0 - " + saved.toStdString());
}

// The title bar reads the window's caption, with nothing of Qt's added.
TEST_F(DISABLED_EditorDialogsX11, TitlesAreTheCaptionsAlone) {
  ui::InitApplication(*qApp, QStringLiteral("Zembrani Orvandi"));
  TfrmMain& main = Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  EXPECT_EQ(x11::WindowName(main).toStdString(), "Zembrani Orvandi 3.0 - 无标题(图标)");

  TZmIcon cursor;
  cursor.IsIcon = false;
  ASSERT_TRUE(cursor.AddImage(32, 32, 4));
  QFont font;
  TColor color = 0;
  QString text;
  QAction web(nullptr);
  int w = 0, h = 0, bpp = 0;
  TBitmap sel;
  TPasteTarget target;
  target.SelBmp = &sel;
  TfrmConfig config;
  TfrmCurTest hotSpot(cursor, 0, TempPath("tmp") + '/');
  TfrmText textDialog(font, color, text);
  TfrmAbout about(&web);
  TfrmNew newImage(w, h, bpp);
  newImage.setWindowTitle(QStringLiteral("添加新的图像"));
  TfrmPaste paste(target);
  paste.setWindowTitle(QStringLiteral("在剪切板选择图片的一部份"));
  for (QWidget* d :
       std::initializer_list<QWidget*>{&config, &hotSpot, &textDialog, &about, &newImage, &paste}) {
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    EXPECT_EQ(x11::WindowName(*d).toStdString(), d->windowTitle().toStdString());
    d->hide();
  }
}

}  // namespace
