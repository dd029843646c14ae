// Start-up as the user feels it: each program is started as a process and timed from exec to
// its exit, which ORV_EXIT_ON_FIRST_PAINT makes right after its main window's first paint
// (ui::ExitAfterFirstPaintIfAsked). The reference is a bare QMainWindow built and timed the same
// way, started in turn with the program in the same run; `ratio` is the program's median over
// the bare window's. Each runs on the offscreen platform and on the xcb platform of an Xvfb of
// its own. No program gets arguments, so the editor starts as a user starts it. `text_window`
// times the least window with text (one menu, one label, at the converter's size) the same way:
// the floor under what a window of ours can cost.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

enum class Platform { Offscreen, Xvfb };

double RunToFirstPaint(const std::string& program, const std::vector<std::string>& env) {
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const auto t1 = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// One Xvfb for every run on the xcb platform, ended with the benchmark program.
class XServer {
 public:
  static const std::string& Display() {
    static XServer server;
    return server.display_;
  }
  ~XServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  XServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // No reset when the last client leaves, as on a desktop: a server that resets between two
    // starts refuses the next one while it does.
    std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                     "-screen",   "0",          "1280x1024x24",
                                     "-nolisten", "tcp",        "-noreset"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) pid_ = 0;
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    char c;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ':' + number;
  }

  pid_t pid_ = 0;
  std::string display_;
};

// `program` is a file in the program folder, or a path.
void BM_StartUp(benchmark::State& state, const char* program, Platform platform) {
  std::vector<std::string> env;
  for (const char* keep : {"PATH", "LANG", "LC_ALL", "FONTCONFIG_PATH"})
    if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
  if (platform == Platform::Xvfb) {
    const std::string& display = XServer::Display();
    if (display.empty()) {
      state.SkipWithError("Xvfb did not start");
      return;
    }
    env.insert(env.end(), {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display});
  } else {
    env.push_back("QT_QPA_PLATFORM=offscreen");
  }
  QTemporaryDir home;
  const std::string h = QFile::encodeName(home.path()).toStdString();
  env.insert(env.end(),
             {"HOME=" + h, "XDG_CONFIG_HOME=" + h + "/config", "XDG_DATA_HOME=" + h + "/data",
              "XDG_RUNTIME_DIR=" + h, "TMPDIR=" + h, "ORV_EXIT_ON_FIRST_PAINT=1"});
  // ORV_PROGRAM_DIR in the environment times the programs of another build against this one's
  // bare window.
  const char* folder = std::getenv("ORV_PROGRAM_DIR");
  const std::string path =
      program[0] == '/' ? program
                        : std::string(folder && *folder ? folder : ORV_PROGRAM_DIR) + '/' + program;
  // The first start writes the settings and the desktop entry; later ones find them.
  RunToFirstPaint(path, env);
  RunToFirstPaint(ORV_BARE_WINDOW, env);
  std::vector<double> times, bare;
  for (auto _ : state) {
    const double t = RunToFirstPaint(path, env);
    const double b = RunToFirstPaint(ORV_BARE_WINDOW, env);
    if (t < 0 || b < 0) {
      state.SkipWithError("a program did not reach its first paint");
      return;
    }
    times.push_back(t);
    bare.push_back(b);
  }
  state.counters["program_ms"] = Median(times);
  state.counters["bare_ms"] = Median(bare);
  state.counters["ratio"] = Median(times) / Median(bare);
}

// BM_StartUp/<program>_<platform>, offscreen first.
const bool registered = [] {
  const struct {
    const char* name;
    Platform platform;
  } platforms[] = {{"offscreen", Platform::Offscreen}, {"xvfb", Platform::Xvfb}};
  const struct {
    const char* name;
    const char* file;
  } programs[] = {{"editor", "orvandi"},
                  {"converter", "_morphex"},
                  {"extractor", "_vextor"},
                  {"text_window", ORV_TEXT_WINDOW}};
  for (const auto& p : platforms)
    for (const auto& program : programs)
      benchmark::RegisterBenchmark(
          (std::string("BM_StartUp/") + program.name + '_' + p.name).c_str(),
          [file = program.file, platform = p.platform](benchmark::State& state) {
            BM_StartUp(state, file, platform);
          })
          ->Unit(benchmark::kMillisecond)
          ->Iterations(21);
  return true;
}();

}  // namespace
