/*
 * Starts the application with English icon texts and opens the main window on the command-line
 * arguments, minus the program's own path.
 */
#include "editor/ov_main.h"
#include "icon/ov_BmpIco.h"
#include "platform/ui/Application.h"
#include "platform/ui/FirstPaint.h"

int main(int argc, char** argv) {
  ui::TApplication app(argc, argv, QStringLiteral("Zembrani Orvandi"));
  SetIconTextSet(TIconTextSet::English);
  QStringList args = QApplication::arguments();
  args.removeFirst();
  TfrmMain window(args);
  ui::ExitAfterFirstPaintIfAsked(&window);
  window.show();
  return app.exec();
}
