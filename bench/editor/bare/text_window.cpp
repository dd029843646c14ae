// A second reference of the start-up benchmark: the least window with text, started as the
// programs start (same application object, style and font), with one menu and one label, at the
// converter's size (the screen less 60 pixels). What it costs over the bare window is what any
// window with text costs.
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/FirstPaint.h"

int main(int argc, char** argv) {
  ui::TApplication app(argc, argv, QStringLiteral("图片到图标"));
  QMainWindow window;
  window.menuBar()->addMenu(QStringLiteral("文件(&F)"));
  auto* label = new QLabel(QStringLiteral("点击 \"文件\"-\"打开\" 来打开一张图片."), &window);
  label->move(8, 40);
  label->adjustSize();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  window.resize(std::max(580, screen.width() - 60), std::max(465, screen.height() - 60));
  ui::ExitAfterFirstPaintIfAsked(&window);
  window.show();
  return app.exec();
}
