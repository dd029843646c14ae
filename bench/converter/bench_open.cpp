// Opening a 4000 x 3000 photo, as JPEG and as a 24-bit BMP, and a 6000 x 4000 progressive one of
// sixty scans, until the picture is painted in the converter's window, beside Pillow opening and
// converting the same files to RGB in one process; and the memory that holding a 6000 x 4000
// photo adds, against its 24-bit pixels (Pillow's figure beside it).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <csetjmp>
#include <cstdio>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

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

struct JpegErr {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};
[[noreturn]] void JpegJump(j_common_ptr c) {
  std::longjmp(reinterpret_cast<JpegErr*>(c->err)->jump, 1);
}

// The same coefficients rewritten as sixty scans of one colour component each: the DC, its AC
// in ten bands at half precision, the last DC bit and the last AC bits in eight bands. No C++
// objects in this frame: the error jump may leave it.
bool RewriteAsSixtyScans(std::FILE* in, std::FILE* out, jpeg_scan_info* scans) {
  jpeg_decompress_struct d;
  jpeg_compress_struct c;
  JpegErr err;
  d.err = c.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegJump;
  jpeg_create_decompress(&d);
  jpeg_create_compress(&c);
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&c);
    jpeg_destroy_decompress(&d);
    return false;
  }
  jpeg_stdio_src(&d, in);
  jpeg_read_header(&d, TRUE);
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&d);
  jpeg_copy_critical_parameters(&d, &c);
  int n = 0;
  static const int kFirst[][2] = {{1, 2},   {3, 5},   {6, 9},   {10, 14}, {15, 20},
                                  {21, 27}, {28, 35}, {36, 44}, {45, 53}, {54, 63}};
  static const int kLast[][2] = {{1, 3},   {4, 7},   {8, 12},  {13, 19},
                                 {20, 28}, {29, 39}, {40, 51}, {52, 63}};
  for (int ci = 0; ci < 3; ++ci) {
    scans[n++] = {1, {ci}, 0, 0, 0, 1};
    for (const auto& band : kFirst) scans[n++] = {1, {ci}, band[0], band[1], 0, 1};
    scans[n++] = {1, {ci}, 0, 0, 1, 0};
    for (const auto& band : kLast) scans[n++] = {1, {ci}, band[0], band[1], 1, 0};
  }
  c.scan_info = scans;
  c.num_scans = n;
  jpeg_stdio_dest(&c, out);
  jpeg_write_coefficients(&c, coefficients);
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return true;
}

bool MakeSixtyScans() {
  std::FILE* in = std::fopen((g_dir + "/full_chroma.jpg").c_str(), "rb");
  std::FILE* out = std::fopen((g_dir + "/scans60.jpg").c_str(), "wb");
  std::vector<jpeg_scan_info> scans(60);
  const bool ok = in && out && RewriteAsSixtyScans(in, out, scans.data());
  if (in) std::fclose(in);
  if (out) std::fclose(out);
  return ok;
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
                 "im = im.resize((6000, 4000))\n"
                 "im.save('" +
                 g_dir +
                 "/large.jpg', quality=90)\n"
                 "im.save('" +
                 g_dir + "/full_chroma.jpg', quality=90, subsampling=0)\n",
             &out) &&
         MakeSixtyScans();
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
  if (!form.PictureShown || form.Picture->Width() < 4000) state.SkipWithError("not opened");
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
  for (const char* name : {"photo.jpg", "photo.bmp", "scans60.jpg"}) {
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
