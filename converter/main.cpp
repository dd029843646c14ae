// The picture-to-icon converter: no arguments, no settings, one window.
#include <QApplication>

#include "converter/ov_PicToIcon.h"
#include "platform/ui/FirstPaint.h"
#include "platform/ui/UiApp.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::InitApplication(app, QStringLiteral("图片到图标"));
  TfrmPicToIcon form;
  ui::ExitAfterFirstPaintIfAsked(&form);
  form.show();
  return app.exec();
}
