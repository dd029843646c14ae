// The cost of a safe save of 16 MB: beside the file (a new file renamed over it) and in place
// (the old bytes kept in a journal first), against the reference of writing the same bytes
// straight into the file and flushing them to disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sys/SafeFile.h"
#include "temp_dir.h"

namespace {

constexpr std::size_t kBytes = 16 << 20;

const std::vector<unsigned char>& Content() {
  static const std::vector<unsigned char> bytes = [] {
    std::vector<unsigned char> b(kBytes);
    unsigned v = 1;
    for (unsigned char& c : b) c = static_cast<unsigned char>((v = v * 1103515245u + 12345u) >> 16);
    return b;
  }();
  return bytes;
}

struct Target {
  TempFolder dir;
  std::string path;
  explicit Target(bool inPlace) {
    // A name that leaves no room for a file beside it: saved in place.
    path = dir.File(inPlace ? std::string(250, 'n') + ".ico" : "icon.ico");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, Content().data(), kBytes) != ssize_t(kBytes)) std::abort();
    ::close(fd);
  }
};

void BM_WriteStraight(benchmark::State& state) {
  const Target t(false);
  for (auto _ : state) {
    const int fd = ::open(t.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0 || ::write(fd, Content().data(), kBytes) != ssize_t(kBytes) || ::fsync(fd) != 0)
      std::abort();
    ::close(fd);
  }
}

void BM_SafeSave(benchmark::State& state) {
  const Target t(state.range(0) != 0);
  for (auto _ : state) {
    TSafeFile f;
    if (!f.Open(t.path) || f.InPlace() != (state.range(0) != 0) ||
        !f.Write(Content().data(), kBytes) || !f.Commit())
      std::abort();
  }
}

BENCHMARK(BM_WriteStraight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SafeSave)->ArgName("in_place")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
