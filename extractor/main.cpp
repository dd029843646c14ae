#include <QApplication>

#include "extractor/frm_main.h"
#include "icon/ov_BmpIco.h"
#include "platform/ui/FirstPaint.h"
#include "platform/ui/UiApp.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::InitApplication(app, QString::fromUtf8(kExtractorTitle));
  // The icon reader speaks the extractor's Chinese.
  SetIconTextSet(TIconTextSet::Chinese);
  TfrmMain frmMain;
  ui::ExitAfterFirstPaintIfAsked(&frmMain);
  frmMain.show();
  return app.exec();
}
