// The reference of the start-up benchmark: a bare main window, started and timed the same way.
#include <QApplication>
#include <QMainWindow>

#include "platform/ui/FirstPaint.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.resize(800, 600);
  ui::ExitAfterFirstPaintIfAsked(&window);
  window.show();
  return app.exec();
}
