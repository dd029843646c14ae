// The converter's window under a real X server: the title a window manager shows.
#include <gtest/gtest.h>

#include "converter/ov_PicToIcon.h"
#include "platform/ui/UiApp.h"
#include "x11_session.h"

namespace {

TEST(ConverterX11, TitleUnderX11) { ORV_RUN_X11_CHILD("DISABLED_ConverterX11Child.*", 1); }

TEST(DISABLED_ConverterX11Child, TitleIsTheCaptionAlone) {
  ui::InitApplication(*qApp, QStringLiteral("图片到图标"));
  TfrmPicToIcon frm;
  ASSERT_TRUE(x11::ShowActive(frm));
  EXPECT_EQ(x11::WindowName(frm).toStdString(), "转换图片为图标");
}

}  // namespace
