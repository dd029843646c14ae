// Opening a 4000 x 3000 photo, as JPEG and as a 24-bit BMP, until the picture is painted in the
// converter's window, beside Pillow opening and converting the same files to RGB in one process.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "converter/ov_PicToIcon.h"
#include "platform/ui/PaintBox.h"

namespace {

std::string g_dir;
std::map<std::string, double> g_pillowSeconds;  // per open, by file

bool Python(const std::string& script, std::string* out) {
  const std::string path = g_dir + "/script.py";
  if (std::FILE* f = std::fopen(path.c_str(), "w")) {
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  std::FILE* p = ::popen(("/usr/bin/python3 " + path).c_str(), "r");
  if (!p) return false;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out->append(buf, n);
  return ::pclose(p) == 0;
}

bool MakePictures() {
  char dir[] = "/tmp/bench_open.XXXXXX";
  if (!::mkdtemp(dir)) return false;
  g_dir = dir;
  std::string out;
  return Python(
      "from PIL import Image\n"
      "im = Image.open('" ORV_TESTDATA_DIR
      "/jpeg/image-rs/examples_scaledown_test.jpg')\n"
      "im = im.convert('RGB').resize((4000, 3000))\n"
      "im.save('" +
          g_dir +
          "/photo.jpg', quality=90)\n"
          "im.save('" +
          g_dir + "/photo.bmp')\n",
      &out);
}

// Pillow's time per open and conversion, each measured inside one Python process.
void PillowOpen(benchmark::State& state, const char* name) {
  const int rounds = int(state.max_iterations);
  std::string out;
  const std::string script =
      "import time\nfrom PIL import Image\n"
      "for i in range(" +
      std::to_string(rounds) +
      "):\n"
      "    t = time.perf_counter()\n"
      "    Image.open('" +
      g_dir + "/" + name +
      "').convert('RGB')\n"
      "    print(time.perf_counter() - t)\n";
  if (!Python(script, &out)) {
    state.SkipWithError("Pillow did not run");
    return;
  }
  std::istringstream times(out);
  double total = 0;
  int n = 0;
  for (auto _ : state) {
    double t = 0;
    times >> t;
    state.SetIterationTime(t);
    total += t;
    ++n;
  }
  g_pillowSeconds[name] = total / n;
}

void OursOpen(benchmark::State& state, const char* name) {
  TfrmPicToIcon form;
  form.resize(1280, 1024);
  form.show();
  QApplication::processEvents();
  const std::string path = g_dir + "/" + name;
  form.OpenPicDlg.Answer = [&path](ui::TFileDialog& d) {
    d.FileName = QString::fromStdString(path);
    return true;
  };
  double total = 0;
  int n = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    form.mnuFileOpen->trigger();  // reads, resets the selection and paints the view at once
    const double t =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(t);
    total += t;
    ++n;
  }
  if (!form.PictureShown || form.Picture->Width() != 4000) state.SkipWithError("not opened");
  if (g_pillowSeconds.count(name))
    state.counters["vs_pillow"] = (total / n) / g_pillowSeconds[name];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (!MakePictures()) return 1;
  for (const char* name : {"photo.jpg", "photo.bmp"}) {
    benchmark::RegisterBenchmark((std::string("Pillow/") + name).c_str(), PillowOpen, name)
        ->UseManualTime()
        ->Iterations(10)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("Converter/") + name).c_str(), OursOpen, name)
        ->UseManualTime()
        ->Iterations(10)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::system(("rm -rf '" + g_dir + "'").c_str());
  return 0;
}
