// The converter's window under a real X server: the title a window manager shows, Enter on its
// buttons and names typed into its open dialog.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "ModalAnswer.h"
#include "converter/ov_PicToIcon.h"
#include "platform/gdi/Graphics.h"
#include "platform/ui/UiApp.h"
#include "x11_session.h"

namespace {

TEST(ConverterX11, KeysAndTitleUnderX11) { ORV_RUN_X11_CHILD("DISABLED_ConverterX11Child.*", 3); }

TEST(DISABLED_ConverterX11Child, TitleIsTheCaptionAlone) {
  ui::InitApplication(*qApp, QStringLiteral("图片到图标"));
  TfrmPicToIcon frm;
  ASSERT_TRUE(x11::ShowActive(frm));
  EXPECT_EQ(x11::WindowName(frm).toStdString(), "转换图片为图标");
}

// Enter on the focused 退出(X) presses it, as Space does.
TEST(DISABLED_ConverterX11Child, EnterOnAFocusedButtonPressesIt) {
  TfrmPicToIcon frm;
  ASSERT_TRUE(x11::ShowActive(frm));
  for (int i = 0; i < 30 && !frm.btnCancel->hasFocus(); ++i) x11::Key("Tab");
  ASSERT_TRUE(frm.btnCancel->hasFocus());
  x11::Key("Return");
  EXPECT_FALSE(frm.isVisible());
}

// A name through a linked folder's ".." opens the picture the system reaches, typed relative to
// the dialog's folder or whole.
TEST(DISABLED_ConverterX11Child, OpenThroughALinkedFoldersParentOpensThePictureTheSystemReaches) {
  // A name xdotool can type: the default one takes the application's Chinese name.
  QTemporaryDir dir(QDir::tempPath() + "/converter-XXXXXX");
  const QString top = QFileInfo(dir.path()).canonicalFilePath();
  ASSERT_TRUE(QDir().mkpath(top + "/real/sub"));
  ASSERT_TRUE(QFile::link(top + "/real/sub", top + "/lnk"));
  for (const auto& [name, width] : {std::pair{"/p.bmp", 10}, std::pair{"/real/p.bmp", 20}}) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(width, 8);
    ASSERT_TRUE(b.SaveToFile((top + name).toStdString()));
  }
  TfrmPicToIcon frm;
  ASSERT_TRUE(x11::ShowActive(frm));
  for (const QString& typed : {QStringLiteral("lnk/../p.bmp"), top + "/lnk/../p.bmp"}) {
    SCOPED_TRACE(typed.toStdString());
    frm.OpenPicDlg.FileName = top + "/start.bmp";
    WhenModal([&](QWidget* d) {
      const auto close = qScopeGuard([d] {
        if (d->isVisible()) static_cast<QDialog*>(d)->reject();
      });
      ASSERT_TRUE(x11::ShowActive(*d));
      x11::Key("ctrl+a");
      x11::Type(typed);
      QPointer<QTimer> refusal = WhenModal(
          [](QWidget* box) {
            ADD_FAILURE() << "refused: "
                          << (qobject_cast<QMessageBox*>(box)
                                  ? static_cast<QMessageBox*>(box)->text().toStdString()
                                  : std::string("?"));
            static_cast<QDialog*>(box)->reject();
          },
          d);
      x11::Key("Return");
      delete refusal;
    });
    frm.mnuFileOpen->trigger();
    EXPECT_EQ(frm.FileName.toStdString(), (top + "/real/p.bmp").toStdString());
    ASSERT_TRUE(frm.PictureShown);
    EXPECT_EQ(frm.Picture->Width(), 20);
  }
}

}  // namespace
