// The extractor's work on large modules, each beside its reference timed in the same loop:
// listing and saving every group beside `wrestool -x -t 14` on the same module, replacing a
// group beside a plain copy of the module, groups naming a huge image beside the same groups
// without it. The counter `ratio` is ours over the reference (smaller is better).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "extractor/ov_BmpModule.h"
#include "icon/ov_IcoClass.h"
#include "pe_fixture.h"
#include "platform/sys/Messages.h"
#include "tests/pe/huge_image_module.h"

namespace {

namespace fs = std::filesystem;
using icofix::Bytes;

// A folder in memory where there is one, so that the figures measure work, not the disk.
std::string Work() {
  static const TempFolder work(fs::exists("/dev/shm") ? fs::path("/dev/shm")
                                                      : fs::temp_directory_path());
  if (work.path().empty()) std::abort();
  return work.path();
}

void Must(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "bench_extractor: %s\n", what);
    std::abort();
  }
}

// A 256 x 256 picture that does not compress to nothing.
icofix::Image Png256(int seed) {
  std::vector<std::uint32_t> rgba(256 * 256);
  std::uint32_t x = 2463534242u + std::uint32_t(seed);
  for (std::uint32_t& p : rgba) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    p = (x & 0xFFFFFF00u) | 0xFF;
  }
  return {icofix::Png(256, 256, rgba)};
}

std::vector<icofix::Image> IconImages(int seed) {
  return {Png256(seed), pefix::Img(48, 48, 32, BYTE(seed)), pefix::Img(32, 32, 32, BYTE(seed)),
          pefix::Img(16, 16, 32, BYTE(seed))};
}

// An EXE of the tests' toolchain: eight groups with 256 x 256 PNG images, and a data section
// of the given size between the code and the resources.
std::string PngModule(int megabytes) {
  static std::map<int, std::string> built;
  std::string& module = built[megabytes];
  if (!module.empty()) return module;
  const std::string dir = Work() + "/png" + std::to_string(megabytes);
  fs::create_directories(dir);
  std::vector<pefix::Group> groups;
  for (int g = 0; g < 8; ++g)
    groups.push_back({g == 0 ? "MAINICON" : std::to_string(g + 1), IconImages(g)});
  std::ofstream(dir + "/m.rc") << pefix::Script(dir, groups);
  std::ofstream(dir + "/m.c") << "const unsigned char data[" << (megabytes << 20) + 1
                              << "] = {1};\nint main(void) { return data[0] - 1; }\n";
  module = dir + "/m.exe";
  Must(pefix::Run("x86_64-w64-mingw32-windres -i " + dir + "/m.rc -o " + dir + "/m.o && " +
                  "x86_64-w64-mingw32-gcc -o " + module + " " + dir + "/m.c " + dir + "/m.o")
               .status == 0,
       "cannot build the module");
  return module;
}

// A resource-only DLL of 300 small groups.
const std::string& Module300() {
  static const std::string m = [] {
    const std::string dir = Work() + "/g300";
    fs::create_directories(dir);
    std::vector<pefix::Group> groups;
    for (int g = 0; g < 300; ++g)
      groups.push_back({g == 0 ? "MAINICON" : std::to_string(g + 1),
                        {pefix::Img(16, 16, 4, BYTE(g)), pefix::Img(32, 32, 8, BYTE(g)),
                         pefix::Img(32, 32, 32, BYTE(g))}});
    const std::string mod = pefix::Build(dir, groups, pefix::Kind::Dll64, "m.dll");
    Must(!mod.empty(), "cannot build the module");
    return mod;
  }();
  return m;
}

// A resource-only DLL of 120 groups, each a 256 x 256 PNG image and three small ones: about
// 30 MB, nearly all of it images.
const std::string& Module120PngGroups() {
  static const std::string m = [] {
    const std::string dir = Work() + "/png120";
    fs::create_directories(dir);
    std::vector<pefix::Group> groups;
    for (int g = 0; g < 120; ++g)
      groups.push_back({g == 0 ? "MAINICON" : std::to_string(g + 1), IconImages(g)});
    const std::string mod = pefix::Build(dir, groups, pefix::Kind::Dll64, "m.dll");
    Must(!mod.empty(), "cannot build the module");
    return mod;
  }();
  return m;
}

// Eight groups beside a 20 MB resource of other data.
const std::string& Module20MBResource() {
  static const std::string m = [] {
    const std::string dir = Work() + "/rc20";
    fs::create_directories(dir);
    std::ofstream(dir + "/pad.bin", std::ios::binary) << std::string(20u << 20, 'p');
    std::vector<pefix::Group> groups;
    for (int g = 0; g < 8; ++g)
      groups.push_back({g == 0 ? "MAINICON" : std::to_string(g + 1),
                        {pefix::Img(16, 16, 4, BYTE(g)), pefix::Img(32, 32, 32, BYTE(g))}});
    const std::string mod = pefix::Build(dir, groups, pefix::Kind::Dll64, "m.dll",
                                         "1 RCDATA \"" + dir + "/pad.bin\"\n");
    Must(!mod.empty(), "cannot build the module");
    return mod;
  }();
  return m;
}

double Millis(const std::function<void()>& f) {
  const auto t = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// Times ours and the reference in turn, each iteration; the iteration time is ours.
void Compare(benchmark::State& state, const std::function<void()>& ours,
             const std::function<void()>& reference, const std::function<void()>& before = {}) {
  double oursTotal = 0, referenceTotal = 0;
  for (auto _ : state) {
    if (before) before();
    const double a = Millis(ours);
    const double b = Millis(reference);
    oursTotal += a;
    referenceTotal += b;
    state.SetIterationTime(a / 1000);
  }
  state.counters["ratio"] = oursTotal / referenceTotal;
  state.counters["reference_ms"] = referenceTotal / double(state.iterations());
}

bool Name(const pe::TPeModule*, const pe::TResName&, const pe::TResName& n, void* p) {
  static_cast<std::vector<pe::TResName>*>(p)->push_back(n);
  return true;
}

// What the window does: list the groups with their icons, then save every group that loads to
// a file. The groups listed, and those saved.
std::pair<std::size_t, std::size_t> ListAndSave(const std::string& module, const std::string& out) {
  std::vector<pe::TResName> names;
  {
    const pe::HMODULE m = pe::LoadLibraryEx(module);
    pe::EnumResourceNames(m.get(), pe::TResName::Int(pe::RT_GROUP_ICON), Name, &names);
    pe::TPartReader reader(m.get());
    for (std::size_t i = 0; i < names.size(); ++i)
      benchmark::DoNotOptimize(ExtractIcon(reader, unsigned(i)));
  }
  const pe::HMODULE m = pe::LoadLibraryEx(module);
  std::size_t saved = 0;
  LoadIconGroups(m.get(), module, names, [&](std::size_t i, TZmIcon& doc, bool loaded) {
    if (!loaded) return;
    Must(doc.SaveToFile(out + "/m" + std::to_string(i) + ".ico"), "save failed");
    ++saved;
  });
  return {names.size(), saved};
}

void ListAndSaveAll(const std::string& module, const std::string& out, std::size_t groups) {
  Must(ListAndSave(module, out) == std::make_pair(groups, groups), "extraction failed");
}

void CompareWithWrestool(benchmark::State& state, const std::string& module, std::size_t groups) {
  const std::string ours = Work() + "/ours", theirs = Work() + "/wrestool";
  fs::create_directories(ours);
  fs::create_directories(theirs);
  const std::string cmd = "wrestool -x -t 14 -o " + theirs + " " + module + " >/dev/null 2>&1";
  Compare(
      state, [&] { ListAndSaveAll(module, ours, groups); },
      [&] { Must(std::system(cmd.c_str()) == 0, "wrestool failed"); });
}

// The data sections of the PNG modules, in MB.
void DataSizes(benchmark::internal::Benchmark* b) {
  b->ArgName("data_MB")->Arg(0)->Arg(16)->Arg(80)->Unit(benchmark::kMillisecond)->UseManualTime();
}

// Listing and saving the eight groups of a module with a data section of state.range(0) MB.
void BM_ListAndSaveAllPngGroups(benchmark::State& state) {
  CompareWithWrestool(state, PngModule(int(state.range(0))), 8);
}
BENCHMARK(BM_ListAndSaveAllPngGroups)->Apply(DataSizes);

void BM_ListAndSave300Groups(benchmark::State& state) {
  CompareWithWrestool(state, Module300(), 300);
}
BENCHMARK(BM_ListAndSave300Groups)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ListAndSave120PngGroups(benchmark::State& state) {
  CompareWithWrestool(state, Module120PngGroups(), 120);
}
BENCHMARK(BM_ListAndSave120PngGroups)->Unit(benchmark::kMillisecond)->UseManualTime();

// The resident memory of the process in MB, and its peak since the last call of Peak.
double Resident(const char* field = "VmRSS:") {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024;
  return 0;
}
double Peak() {
  const double peak = Resident("VmHWM:");
  std::ofstream("/proc/self/clear_refs") << "5";
  return peak;
}

// What f adds to the process's memory at its peak, in MB; the largest of the calls is kept.
void Rise(double& rise, const std::function<void()>& f) {
  const double before = Resident();
  Peak();
  f();
  rise = std::max(rise, Peak() - before);
}

// Sixteen groups whose 32 x 32 entries all name one image of 1.5 GB lying in a hole of the
// file, which is refused unread, beside the same groups with their own 32 x 32 images, which
// load. `peak_MB` and `reference_peak_MB` are what listing and saving each module adds to the
// process's memory at its peak.
void BM_ListAndSaveGroupsOfAHugeImage(benchmark::State& state) {
  const auto build = [](bool huge) {
    const std::string dir = Work() + (huge ? "/huge" : "/unhuge");
    fs::create_directories(dir);
    const std::string mod = hugefix::Build(dir, "m.dll", huge);
    Must(!mod.empty(), "cannot build the module");
    return mod;
  };
  static const std::string huge = build(true), plain = build(false);
  const std::string out = Work() + "/ours";
  fs::create_directories(out);
  double rise = 0, referenceRise = 0;
  Compare(
      state,
      [&] {
        Rise(rise, [&] {
          Must(ListAndSave(huge, out) ==
                   std::make_pair(std::size_t(hugefix::kGroups), std::size_t(0)),
               "the huge image was taken");
        });
      },
      [&] { Rise(referenceRise, [&] { ListAndSaveAll(plain, out, hugefix::kGroups); }); });
  state.counters["peak_MB"] = rise;
  state.counters["reference_peak_MB"] = referenceRise;
}
BENCHMARK(BM_ListAndSaveGroupsOfAHugeImage)->Unit(benchmark::kMillisecond)->UseManualTime();

// Replacing MAINICON in a copy of the module (the copy made beforehand, as the window does)
// beside copying the module once.
void CompareWithCopy(benchmark::State& state, const std::string& module, bool withCopy) {
  const std::string copy = Work() + "/copy.bin", plain = Work() + "/plain.bin",
                    ico = Work() + "/new.ico";
  icofix::WriteAll(ico, icofix::IcoFile(IconImages(99)));
  const auto makeCopy = [&] { fs::copy_file(module, copy, fs::copy_options::overwrite_existing); };
  Compare(
      state,
      [&] {
        if (withCopy) makeCopy();
        Must(ReplaceIconGroup(0x409, pe::TResName::Str(u"MAINICON"), copy, ico),
             "replacement failed");
      },
      [&] { fs::copy_file(module, plain, fs::copy_options::overwrite_existing); },
      withCopy ? std::function<void()>() : makeCopy);
}

void BM_ReplaceGroupInPngModule(benchmark::State& state) {
  CompareWithCopy(state, PngModule(int(state.range(0))), false);
}
BENCHMARK(BM_ReplaceGroupInPngModule)->Apply(DataSizes);

// The window's whole command: the copy, then the replacement in it.
void BM_CopyAndReplaceGroupInPngModule(benchmark::State& state) {
  CompareWithCopy(state, PngModule(int(state.range(0))), true);
}
BENCHMARK(BM_CopyAndReplaceGroupInPngModule)
    ->ArgName("data_MB")
    ->Arg(80)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// A module whose other data is one 20 MB resource, which the new section must carry.
void BM_ReplaceGroupBeside20MBResource(benchmark::State& state) {
  CompareWithCopy(state, Module20MBResource(), false);
}
BENCHMARK(BM_ReplaceGroupBeside20MBResource)->Unit(benchmark::kMillisecond)->UseManualTime();

class Silent : public MessageService {
 public:
  int Show(const MessageRequest&) override { return IDOK; }
};

}  // namespace

int main(int argc, char** argv) {
  Silent silent;
  InstallMessageService(&silent);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  InstallMessageService(nullptr);
  return 0;
}
