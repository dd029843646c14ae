// The extractor's window under a real X server: digits typed into the start number, and the
// title a window manager shows.
#include <gtest/gtest.h>

#include <QLabel>

#include "RecordingMessages.h"
#include "extractor/frm_main.h"
#include "icon/ov_BmpIco.h"
#include "pe_fixture.h"
#include "platform/ui/SpinEdit.h"
#include "platform/ui/UiApp.h"
#include "x11_session.h"

namespace {

TEST(ExtractorX11, TypedInputAndTitleUnderX11) {
  ORV_RUN_X11_CHILD("DISABLED_ExtractorX11Child.*", 1);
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

}  // namespace
