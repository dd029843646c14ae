/*
 * Starts the extractor: creates the application under the window title, sets the icon reader's
 * language, then shows the main window and runs the event loop.
 */
#include "extractor/frm_main.h"
#include "icon/ov_BmpIco.h"
#include "platform/ui/Application.h"
#include "platform/ui/FirstPaint.h"

int main(int argc, char** argv) {
  ui::TApplication app(argc, argv, QString::fromUtf8(kExtractorTitle));
  // The icon reader speaks the extractor's Chinese.
  SetIconTextSet(TIconTextSet::Chinese);
  TfrmMain frmMain;
  ui::ExitAfterFirstPaintIfAsked(&frmMain);
  frmMain.show();
  return app.exec();
}
