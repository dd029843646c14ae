// The picture-to-icon converter: no arguments, no settings, one window.
#include "converter/ov_PicToIcon.h"
#include "platform/ui/Application.h"
#include "platform/ui/FirstPaint.h"

int main(int argc, char** argv) {
  ui::TApplication app(argc, argv, QStringLiteral("图片到图标"));
  TfrmPicToIcon form;
  ui::ExitAfterFirstPaintIfAsked(&form);
  form.show();
  return app.exec();
}
