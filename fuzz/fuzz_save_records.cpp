// The records of saves cut short, as a start reads them: whatever a record holds, the sweep
// neither crashes nor writes past what the record says. Each input is one record in a state
// folder of the target's own, beside files at the paths the seeds name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sys/SafeFile.h"

namespace {

namespace fs = std::filesystem;

// The seeds name files here.
const char kWork[] = "/tmp/orvandi-fuzz-records";

void WriteFile(const std::string& path, std::size_t size, char fill) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(size, fill);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::error_code ec;
  fs::remove_all(kWork, ec);
  fs::create_directories(std::string(kWork) + "/tmp");
  ::setenv("XDG_STATE_HOME", (std::string(kWork) + "/state").c_str(), 1);
  ::setenv("TMPDIR", (std::string(kWork) + "/tmp").c_str(), 1);
  std::atexit([] {
    std::error_code left;
    fs::remove_all(kWork, left);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string work = kWork, state = work + "/state/orvandi";
  std::error_code ec;
  fs::remove_all(work + "/state", ec);
  fs::create_directories(state);
  ::chmod((work + "/state").c_str(), 0700);
  ::chmod(state.c_str(), 0700);
  WriteFile(work + "/target.ico", 20000, 'o');
  WriteFile(work + "/.target.ico.Ab12Cd", 100, 'n');
  const std::string record = state + "/save-Fuzzed";
  {
    std::ofstream out(record, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  ::chmod(record.c_str(), 0600);
  RecoverUnfinishedSaves();
  return 0;
}
