// The extractor's work on large modules: listing and saving 300 icon groups beside wrestool
// doing the same, and replacing a group in a 20 MB module beside copying that module.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "extractor/ov_BmpModule.h"
#include "icon/ov_IcoClass.h"
#include "platform/sys/Messages.h"

namespace {

namespace fs = std::filesystem;

std::vector<BYTE> Block(int side, int bits, int seed) {
  const int row = ((side * bits + 31) / 32) * 4, mrow = ((side + 31) / 32) * 4;
  const int colors = bits <= 8 ? 1 << bits : 0;
  std::vector<BYTE> b(40 + 4 * colors + row * side + mrow * side, 0);
  const auto put = [&](int at, std::uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b[std::size_t(at + k)] = BYTE(v >> (8 * k));
  };
  put(0, 40, 4);
  put(4, std::uint32_t(side), 4);
  put(8, std::uint32_t(2 * side), 4);
  put(12, 1, 2);
  put(14, std::uint32_t(bits), 2);
  for (std::size_t k = 40; k < b.size(); ++k) b[k] = BYTE(k * 31 + std::size_t(seed));
  return b;
}

void WriteIco(const std::string& path, const std::vector<std::pair<int, int>>& images, int seed) {
  std::vector<std::vector<BYTE>> blocks;
  for (const auto& [side, bits] : images) blocks.push_back(Block(side, bits, seed));
  std::vector<BYTE> f(6 + 16 * blocks.size(), 0);
  f[2] = 1;
  f[4] = BYTE(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    BYTE* e = &f[6 + 16 * i];
    e[0] = e[1] = BYTE(images[i].first);
    e[4] = 1;
    e[6] = BYTE(images[i].second);
    const std::uint32_t size = std::uint32_t(blocks[i].size()), at = std::uint32_t(f.size());
    for (int k = 0; k < 4; ++k) e[8 + k] = BYTE(size >> (8 * k)), e[12 + k] = BYTE(at >> (8 * k));
    f.insert(f.end(), blocks[i].begin(), blocks[i].end());
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
}

// A folder in memory where there is one, so that the figures measure work, not the disk.
char gWork[64];

std::string Work() {
  if (!gWork[0]) {
    std::snprintf(gWork, sizeof gWork, "%s/orv-bench-pe-XXXXXX",
                  fs::exists("/dev/shm") ? "/dev/shm" : "/tmp");
    if (!::mkdtemp(gWork)) std::abort();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(gWork, ec);
    });
  }
  return gWork;
}

std::string BuildModule(const std::string& name, int groups, std::size_t padding) {
  const std::string dir = Work() + "/" + name;
  fs::create_directories(dir);
  std::ofstream rc(dir + "/m.rc");
  for (int g = 0; g < groups; ++g) {
    const std::string ico = dir + "/g" + std::to_string(g) + ".ico";
    WriteIco(ico, {{16, 4}, {32, 8}, {32, 32}}, g);
    rc << (g == 0 ? std::string("MAINICON") : std::to_string(g + 1)) << " ICON \"" << ico << "\"\n";
  }
  if (padding) {
    std::ofstream(dir + "/pad.bin", std::ios::binary) << std::string(padding, 'p');
    rc << "1 RCDATA \"" << dir << "/pad.bin\"\n";
  }
  rc.close();
  const std::string module = dir + "/m.dll";
  const std::string cmd = "x86_64-w64-mingw32-windres -i " + dir + "/m.rc -o " + dir +
                          "/m.o && x86_64-w64-mingw32-ld --dll -e 0 -o " + module + " " + dir +
                          "/m.o";
  if (std::system(cmd.c_str()) != 0) std::abort();
  return module;
}

const std::string& Module300() {
  static const std::string m = BuildModule("g300", 300, 0);
  return m;
}

bool Name(const pe::TPeModule*, const pe::TResName&, const pe::TResName& n, void* p) {
  static_cast<std::vector<pe::TResName>*>(p)->push_back(n);
  return true;
}

// What the window does: list the groups with their icons, then save every group to a file.
void BM_ListAndSaveAllGroups(benchmark::State& state) {
  const std::string module = Module300();
  const std::string out = Work() + "/ours";
  fs::create_directories(out);
  for (auto _ : state) {
    std::vector<pe::TResName> names;
    {
      const pe::HMODULE m = pe::LoadLibraryEx(module);
      pe::EnumResourceNames(m.get(), pe::TResName::Int(pe::RT_GROUP_ICON), Name, &names);
      for (std::size_t i = 0; i < names.size(); ++i)
        benchmark::DoNotOptimize(ExtractIcon(m.get(), unsigned(i)));
    }
    const pe::TKeepLoaded keep(module);  // as the window's extract-all does
    for (std::size_t i = 0; i < names.size(); ++i) {
      TZmIcon doc;
      if (!doc.LoadFromModule(module, names[i]) ||
          !doc.SaveToFile(out + "/m" + std::to_string(i) + ".ico"))
        state.SkipWithError("extraction failed");
    }
    if (names.size() != 300) state.SkipWithError("not 300 groups");
  }
}
BENCHMARK(BM_ListAndSaveAllGroups)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: wrestool extracting every group icon of the same module into a folder.
void BM_WrestoolExtractAllGroups(benchmark::State& state) {
  const std::string module = Module300();
  const std::string out = Work() + "/wrestool";
  fs::create_directories(out);
  const std::string cmd = "wrestool -x -t 14 -o " + out + " " + module + " >/dev/null 2>&1";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("wrestool failed");
}
BENCHMARK(BM_WrestoolExtractAllGroups)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::string& Module20MB() {
  static const std::string m = BuildModule("big", 8, 20u << 20);
  return m;
}

// Replacing a group in a copy of a 20 MB module (the copy made beforehand, as the window does).
void BM_ReplaceGroupIn20MBModule(benchmark::State& state) {
  const std::string module = Module20MB();
  const std::string copy = Work() + "/big-copy.dll", ico = Work() + "/new.ico";
  WriteIco(ico, {{16, 4}, {32, 8}, {48, 32}}, 99);
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(module, copy, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    if (!ReplaceIconGroup(0x409, pe::TResName::Str(u"MAINICON"), copy, ico))
      state.SkipWithError("replace failed");
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fs::file_size(module)));
}
BENCHMARK(BM_ReplaceGroupIn20MBModule)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: copying the same module once.
void BM_Copy20MBModule(benchmark::State& state) {
  const std::string module = Module20MB();
  const std::string copy = Work() + "/big-plain-copy.dll";
  for (auto _ : state) fs::copy_file(module, copy, fs::copy_options::overwrite_existing);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fs::file_size(module)));
}
BENCHMARK(BM_Copy20MBModule)->Unit(benchmark::kMillisecond)->UseRealTime();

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
