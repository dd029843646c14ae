// Opening a 4000 x 3000 photo, as JPEG and as a 24-bit BMP, until the picture is painted in the
// converter's window, beside Pillow opening and converting the same files to RGB in one process;
// and the memory that holding a 6000 x 4000 photo adds, against its 24-bit pixels (Pillow's
// figure beside it).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "converter/ov_PicToIcon.h"
#include "platform/ui/PaintBox.h"
#include "temp_dir.h"

namespace {

std::string g_dir;                              // main's temporary folder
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
  if (g_dir.empty()) return false;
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
          g_dir +
          "/photo.bmp')\n"
          "im.resize((6000, 4000)).save('" +
          g_dir + "/large.jpg', quality=90)\n",
      &out);
}

// Times are the process's CPU time, which other work on a shared machine does not stretch.
double CpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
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
      "    t = time.process_time()\n"
      "    Image.open('" +
      g_dir + "/" + name +
      "').convert('RGB')\n"
      "    print(time.process_time() - t)\n";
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
    const double start = CpuSeconds();
    form.mnuFileOpen->trigger();  // reads, resets the selection and paints the view at once
    const double t = CpuSeconds() - start;
    state.SetIterationTime(t);
    total += t;
    ++n;
  }
  if (!form.PictureShown || form.Picture->Width() != 4000) state.SkipWithError("not opened");
  if (g_pillowSeconds.count(name)) state.counters["ratio"] = (total / n) / g_pillowSeconds[name];
}

constexpr double kLargeBytes = 6000.0 * 4000 * 3;  // the 24-bit pixels of large.jpg

long ResidentBytes() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * ::sysconf(_SC_PAGESIZE);
}

// What holding the opened picture adds to the process, once it is painted.
void OursHold(benchmark::State& state) {
  const std::string path = g_dir + "/large.jpg";
  double raised = 0;
  int n = 0;
  for (auto _ : state) {
    TfrmPicToIcon form;
    form.resize(1280, 1024);
    form.show();
    QApplication::processEvents();
    form.OpenPicDlg.Answer = [&path](ui::TFileDialog& d) {
      d.FileName = QString::fromStdString(path);
      return true;
    };
    const long before = ResidentBytes();
    form.mnuFileOpen->trigger();
    QApplication::processEvents();
    raised += double(ResidentBytes() - before);
    ++n;
    if (form.Picture->Width() != 6000) state.SkipWithError("not opened");
  }
  state.counters["ratio"] = raised / n / kLargeBytes;
}

// The same for Pillow: what its opened and converted picture adds to its process.
void PillowHold(benchmark::State& state) {
  const std::string script =
      "import os\nfrom PIL import Image\n"
      "def rss():\n"
      "    return int(open('/proc/self/statm').read().split()[1]) * os.sysconf('SC_PAGE_SIZE')\n"
      "before = rss()\n"
      "im = Image.open('" +
      g_dir +
      "/large.jpg').convert('RGB')\n"
      "print(rss() - before)\n";
  std::string out;
  for (auto _ : state) {
    out.clear();
    if (!Python(script, &out)) state.SkipWithError("Pillow did not run");
  }
  state.counters["ratio"] = std::atof(out.c_str()) / kLargeBytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const TempFolder folder;
  g_dir = folder.path();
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
  benchmark::RegisterBenchmark("Pillow/hold/large.jpg", PillowHold)->Iterations(1);
  benchmark::RegisterBenchmark("Converter/hold/large.jpg", OursHold)
      ->Iterations(3)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
