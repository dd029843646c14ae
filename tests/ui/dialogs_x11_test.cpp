// The standard dialogs under a real X server, driven by typed keys: the font dialog's Enter,
// file names that hold double quotes and file names through folders that are not there.
#include <gtest/gtest.h>
#include <pwd.h>

#include <QFile>
#include <QFontDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "ModalAnswer.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FontDialog.h"
#include "platform/ui/UiApp.h"
#include "x11_session.h"

namespace {

TEST(DialogsX11, TypedKeysUnderX11) { ORV_RUN_X11_CHILD("DISABLED_DialogsX11Child.*", 4); }

// Enter in the font-name field accepts the whole window; the picker never vanishes from it.
TEST(DISABLED_DialogsX11Child, EnterInTheFontNameFieldAcceptsTheWindow) {
  ui::FontDialog dlg;
  dlg.Font = {ui::WindowFont(), RGB(10, 20, 30)};
  bool pickerShownWhileOpen = true;
  bool stillOpen = false;
  WhenModal([&](QWidget* w) {
    auto* window = qobject_cast<ui::FontDialogWindow*>(w);
    ASSERT_NE(window, nullptr);
    // A failed step must not leave the window open.
    const auto close = qScopeGuard([window] {
      if (window->isVisible()) window->reject();
    });
    ASSERT_TRUE(x11::ShowActive(*window));
    auto* field = window->Picker()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    // The name field hands its focus to the list of names, where typing picks a name.
    x11::Click(*field);
    x11::Type("DejaVu Sans");
    x11::Key("Return");
    stillOpen = window->isVisible();
    if (stillOpen) pickerShownWhileOpen = window->Picker()->isVisible();
  });
  EXPECT_TRUE(dlg.Execute(nullptr));
  EXPECT_FALSE(stillOpen);
  EXPECT_TRUE(pickerShownWhileOpen);
  EXPECT_EQ(dlg.Font.Font.family().toStdString(), "DejaVu Sans");
}

// Enter on the focused colour button opens the colour dialog, as Space does; the font window
// stays open.
TEST(DISABLED_DialogsX11Child, EnterOnTheColourButtonPressesIt) {
  ui::FontDialogWindow window({ui::WindowFont(), RGB(10, 20, 30)}, nullptr);
  ASSERT_TRUE(x11::ShowActive(window));
  auto* button = window.findChild<QPushButton*>(QStringLiteral("colorButton"));
  ASSERT_NE(button, nullptr);
  for (int i = 0; i < 30 && !button->hasFocus(); ++i) x11::Key("Tab");
  ASSERT_TRUE(button->hasFocus());
  QString opened;
  QPointer<QTimer> watch = WhenModal(
      [&](QWidget* d) {
        opened = d->metaObject()->className();
        static_cast<QDialog*>(d)->reject();
      },
      &window);
  x11::Key("Return");
  delete watch;
  EXPECT_EQ(opened.toStdString(), "QColorDialog");
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.result(), 0);
}

// A Linux file name may hold double quotes: the typed name is taken whole.
TEST(DISABLED_DialogsX11Child, TypedNameWithQuotesIsTakenWhole) {
  QTemporaryDir dir;
  struct Case {
    ui::TFileDialog::Kind kind;
    QString typed, chosen;
  };
  const QString folder = dir.path() + "/d";
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile existing(folder + "/old \"x\".ico");
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  const Case cases[] = {
      {ui::TFileDialog::Save, folder + "/my \"q\" x", folder + "/my \"q\" x.ico"},
      {ui::TFileDialog::Save, "\"a\" \"b\".ico", folder + "/\"a\" \"b\".ico"},
      {ui::TFileDialog::Open, "old \"x\".ico", folder + "/old \"x\".ico"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    ui::TFileDialog dlg(c.kind);
    dlg.Filter = QStringLiteral("图标文件(*.ico)|*.ico");
    dlg.DefaultExt = QStringLiteral(".ico");
    dlg.FileName = folder + "/start.ico";
    WhenModal([&](QWidget* w) {
      const auto close = qScopeGuard([w] {
        if (w->isVisible()) static_cast<QDialog*>(w)->reject();
      });
      ASSERT_TRUE(x11::ShowActive(*w));
      x11::Key("ctrl+a");
      x11::Type(c.typed);
      x11::Key("Return");
    });
    ASSERT_TRUE(dlg.Execute(nullptr));
    EXPECT_EQ(dlg.FileName.toStdString(), c.chosen.toStdString());
  }
}

// A typed name whose folder is not there is refused by the dialog itself, which stays open; a
// name through ".." is the file the system reaches, a link followed, in both dialogs; "~" and
// "~user" start a home, and a "~" that names no user is a plain name.
TEST(DISABLED_DialogsX11Child, AFolderThatIsNotThereIsRefusedAndDotsAreResolved) {
  QTemporaryDir dir;
  const QString root = QFileInfo(dir.path()).canonicalFilePath();
  ASSERT_TRUE(QDir().mkpath(root + "/w2/sub") && QDir().mkpath(root + "/other/deep") &&
              QDir().mkpath(root + "/home"));
  ASSERT_TRUE(QFile::link(root + "/other/deep", root + "/w2/link"));
  for (const char* name : {"w2/a.ico", "w2/o.ico", "other/o.ico", "other/only.ico"}) {
    QFile existing(root + '/' + name);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  }
  const QByteArray home = qgetenv("HOME");
  const auto restoreHome = qScopeGuard([home] { qputenv("HOME", home); });
  qputenv("HOME", QFile::encodeName(root + "/home"));
  const passwd* rootUser = ::getpwnam("root");
  ASSERT_NE(rootUser, nullptr);
  const QString rootHome = QFile::decodeName(rootUser->pw_dir);
  struct Case {
    ui::TFileDialog::Kind kind;
    const char* start;  // the dialog's folder
    QString typed;
    QString chosen;       // under the test folder, or absolute; empty: refused
    QString missingPart;  // the folder the refusal names
  };
  const Case cases[] = {
      {ui::TFileDialog::Save, "w2/sub", "w2/sub/../b.ico", {}, "w2/sub/.."},
      {ui::TFileDialog::Save, "w2/sub", root + "/none/b", {}, root + "/none"},
      {ui::TFileDialog::Save, "w2/sub", "../b.ico", "w2/b.ico", {}},
      {ui::TFileDialog::Save, "w2", "link/../c.ico", "other/c.ico", {}},
      {ui::TFileDialog::Open, "w2/sub", "../a.ico", "w2/a.ico", {}},
      {ui::TFileDialog::Open, "w2", "link/../o.ico", "other/o.ico", {}},
      {ui::TFileDialog::Open, "w2/sub", root + "/w2/link/../o.ico", "other/o.ico", {}},
      {ui::TFileDialog::Open, "w2", "link/../only.ico", "other/only.ico", {}},
      {ui::TFileDialog::Save, "w2", "~draft.ico", "w2/~draft.ico", {}},
      {ui::TFileDialog::Save, "w2", "~/x.ico", "home/x.ico", {}},
      {ui::TFileDialog::Save, "w2", "~root/x.ico", rootHome + "/x.ico", {}},
      {ui::TFileDialog::Save, "w2", "~no-such-user-9/x.ico", {}, "~no-such-user-9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    ui::TFileDialog dlg(c.kind);
    dlg.Filter = QStringLiteral("图标文件(*.ico)|*.ico");
    dlg.FileName = root + '/' + c.start + "/start.ico";
    QString refusal;
    bool openAfterEnter = false;
    WhenModal([&](QWidget* w) {
      const auto close = qScopeGuard([w] {
        if (w->isVisible()) static_cast<QDialog*>(w)->reject();
      });
      ASSERT_TRUE(x11::ShowActive(*w));
      x11::Key("ctrl+a");
      x11::Type(c.typed);
      // The refusal's box, answered by Enter; the watch ends with this step.
      QPointer<QTimer> boxWatch;
      if (c.chosen.isEmpty()) {
        boxWatch = WhenModal(
            [&](QWidget* box) {
              const auto closeBox = qScopeGuard([box] {
                if (box->isVisible()) static_cast<QDialog*>(box)->reject();
              });
              refusal = qobject_cast<QMessageBox*>(box) ? static_cast<QMessageBox*>(box)->text()
                                                        : QString();
              ASSERT_TRUE(x11::ShowActive(*box));
              x11::Key("Return");
            },
            w);
      }
      x11::Key("Return");
      delete boxWatch;
      openAfterEnter = w->isVisible();
    });
    const bool accepted = dlg.Execute(nullptr);
    if (!c.chosen.isEmpty()) {
      ASSERT_TRUE(accepted);
      const QString chosen = c.chosen.startsWith('/') ? c.chosen : root + '/' + c.chosen;
      EXPECT_EQ(dlg.FileName.toStdString(), chosen.toStdString());
    } else {
      EXPECT_FALSE(accepted);
      EXPECT_TRUE(openAfterEnter);
      EXPECT_TRUE(refusal.startsWith(c.missingPart + '\n')) << refusal.toStdString();
    }
  }
}

}  // namespace
