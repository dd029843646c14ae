// Reading and writing a full icon file: 32 images from 16 to 256 pixels at every depth.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "icon/ov_IcoClass.h"
#include "temp_dir.h"

namespace {

// Builds the input icon once: 5 sides times 6 depths make 30 images, plus 128 and 256 at 32 bits,
// for 32 in all.
struct IconFiles {
  TempFolder folder;
  std::string in = folder.File("in.ico"), out = folder.File("out.ico");
  long bytes = 0;
  IconFiles() {
    if (folder.path().empty()) std::abort();
    TZmIcon doc;
    const int depths[] = {1, 4, 8, 16, 24, 32};
    for (int side : {16, 24, 32, 48, 64})
      for (int bits : depths) doc.AddImage(side, side, WORD(bits));
    doc.AddImage(128, 128, 32);
    doc.AddImage(256, 256, 32);
    for (int i = 0; i < doc.ImageCount(); ++i) {
      BYTE* x = doc.XorDataPointer(i);
      // XOR and AND data get different byte patterns.
      for (int k = 0; k < doc.XorDataSize(i); ++k) x[k] = BYTE(k * 31 + i);
      BYTE* a = doc.AndDataPointer(i);
      for (int k = 0; k < doc.AndDataSize(i); ++k) a[k] = BYTE(k * 7);
    }
    // Aborts when the count is not 32 or the save fails. The file size is then read by seeking to
    // its end.
    if (doc.ImageCount() != 32 || !doc.SaveToFile(in)) std::abort();
    std::FILE* f = std::fopen(in.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    bytes = std::ftell(f);
    std::fclose(f);
  }
};

void BM_LoadAndSave32Images(benchmark::State& state) {
  // Static, so the file is written once and shared by every repetition.
  static IconFiles files;
  for (auto _ : state) {
    TZmIcon doc;
    if (!doc.LoadFromFile(files.in) || !doc.SaveToFile(files.out)) {
      state.SkipWithError("load or save failed");
      break;
    }
  }
  // Times two, because each iteration reads the whole file and writes it again.
  state.SetBytesProcessed(state.iterations() * files.bytes * 2);
}
BENCHMARK(BM_LoadAndSave32Images)->Unit(benchmark::kMicrosecond);

}  // namespace
