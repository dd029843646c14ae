// The editor through its real window on the offscreen platform: strokes of 1000 moves on a
// 256 x 256 image at zoom 8 with the canvas repainted after each move, beside a full repaint
// of the canvas. Start-up is in bench_startup.cpp.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>

#include "editor/ov_main.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/UiApp.h"

namespace {

void Settings(int size, int bpp) {
  QSettings s(QStringLiteral("Zembra"), QStringLiteral("Orvandi"));
  s.clear();
  s.setValue("DefaultIconSize", size);
  s.setValue("DefaultIconBpp", bpp);
}

std::unique_ptr<TfrmMain> Window() {
  auto w = std::make_unique<TfrmMain>();
  w->FormActivate();
  w->show();
  QApplication::processEvents();
  return w;
}

void Send(QWidget* to, QEvent::Type type, int x, int y) {
  const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(x, y), to->mapToGlobal(QPointF(x, y)), b,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(to, &e);
}

// One stroke of 1000 moves; each move is followed by the repaint it asked for.
void Stroke(benchmark::State& state, QToolButton* TfrmMain::*button) {
  // The image is larger than the default dialog offers; the document takes it directly.
  Settings(48, 24);
  auto w = Window();
  w->FIcon = std::make_unique<TZmIcon>();
  w->FIcon->AddImage(256, 256, 24);
  w->LoadWorkImage(0);
  w->LayoutCanvas(0);
  w->resize(2400, 2300);
  QApplication::processEvents();
  (w.get()->*button)->click();
  QWidget* canvas = w->PaintBox1;
  double first = 0, last = 0;
  for (auto _ : state) {
    Send(canvas, QEvent::MouseButtonPress, 40, 40);
    QElapsedTimer t;
    for (int i = 0; i < 1000; ++i) {
      if (i == 0 || i == 900) t.restart();
      const int x = 40 + (i * 7) % 1900, y = 40 + (i * 13) % 1900;
      Send(canvas, QEvent::MouseMove, x, y);
      QApplication::processEvents();
      if (i == 99) first += t.nsecsElapsed();
      if (i == 999) last += t.nsecsElapsed();
    }
    Send(canvas, QEvent::MouseButtonRelease, 60, 60);
    QApplication::processEvents();
    w->LoadWorkImage(0);
  }
  // Reference in the same run: a full repaint of the 2048 x 2048 canvas.
  QElapsedTimer t;
  const int repaints = 20;
  t.start();
  for (int i = 0; i < repaints; ++i) w->PaintBox1->Repaint();
  const double full = double(t.nsecsElapsed()) / repaints;
  const double perMove = (first + last) / 200.0 / state.iterations();
  state.counters["move_ms"] = perMove / 1e6;
  state.counters["last_to_first"] = last / first;
  state.counters["move_to_full_repaint"] = perMove / full;
  state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_PencilStroke(benchmark::State& state) { Stroke(state, &TfrmMain::btnPencil); }
void BM_BrushStroke(benchmark::State& state) { Stroke(state, &TfrmMain::btnBrush); }
BENCHMARK(BM_PencilStroke)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BrushStroke)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
  qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
  QApplication app(argc, argv);
  ui::SetProgramFolder(QStringLiteral(ORV_PROGRAM_DIR));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
