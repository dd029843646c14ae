#include <QApplication>

#include "editor/ov_main.h"
#include "icon/ov_BmpIco.h"
#include "platform/ui/FirstPaint.h"
#include "platform/ui/UiApp.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::InitApplication(app, QStringLiteral("Zembrani Orvandi"));
  SetIconTextSet(TIconTextSet::English);
  QStringList args = QApplication::arguments();
  args.removeFirst();
  TfrmMain window(args);
  ui::ExitAfterFirstPaintIfAsked(&window);
  window.show();
  return app.exec();
}
