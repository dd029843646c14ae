// Real modules for the tests: icon files written here, compiled into a resource script by
// MinGW windres and linked by ld (a resource-only DLL) or gcc (a small EXE), 32- or 64-bit.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/icon/ico_fixture.h"

namespace pefix {

using icofix::Bytes;

struct Group {
  std::string name;  // "MAINICON" or a number
  std::vector<icofix::Image> images;
  int lang = 0x409;
};

// An image with the directory fields that a group entry copies from the icon file.
inline icofix::Image Img(int w, int h, int bits, BYTE seed = 1) {
  icofix::Image im{icofix::Block(w, h, bits, -1, seed)};
  im.width = BYTE(w);
  im.height = BYTE(h);
  im.bitCount = WORD(bits);
  im.colors = BYTE(bits <= 8 ? 1 << bits : 0);
  return im;
}

// Output and exit status of a shell command.
struct RunResult {
  int status = -1;
  std::string out;
};

inline RunResult Run(const std::string& cmd) {
  RunResult r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

enum class Kind { Dll64, Dll32, Exe64, Exe32 };

// The resource script of the groups; their icon files are written beside it.
inline std::string Script(const std::string& dir, const std::vector<Group>& groups) {
  std::ostringstream rc;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const Group& g = groups[i];
    const std::string ico = dir + "/g" + std::to_string(i) + ".ico";
    icofix::WriteAll(ico, icofix::IcoFile(g.images));
    rc << "LANGUAGE " << (g.lang & 0x3FF) << ", " << (g.lang >> 10) << "\n"
       << g.name << " ICON \"" << ico << "\"\n";
  }
  return rc.str();
}

// Builds a module of the groups (and any further script text) in dir; empty on failure.
inline std::string Build(const std::string& dir, const std::vector<Group>& groups,
                         Kind kind = Kind::Dll64, const std::string& name = "fx.dll",
                         const std::string& extraScript = "") {
  const bool is64 = kind == Kind::Dll64 || kind == Kind::Exe64;
  const std::string tool = is64 ? "x86_64-w64-mingw32-" : "i686-w64-mingw32-";
  const std::string rcFile = dir + "/" + name + ".rc";
  const std::string obj = dir + "/" + name + ".res.o";
  const std::string out = dir + "/" + name;
  std::ofstream(rcFile) << Script(dir, groups) << extraScript;
  if (Run(tool + "windres -i " + Quote(rcFile) + " -o " + Quote(obj) + " 2>&1").status != 0)
    return {};
  std::string link;
  if (kind == Kind::Dll64 || kind == Kind::Dll32) {
    link = tool + "ld --dll -e 0 -o " + Quote(out) + " " + Quote(obj);
  } else {
    const std::string c = dir + "/" + name + ".c";
    std::ofstream(c) << "int main(void) { return 0; }\n";
    link = tool + "gcc -o " + Quote(out) + " " + Quote(c) + " " + Quote(obj);
  }
  if (Run(link + " 2>&1").status != 0) return {};
  return out;
}

// One line of `wrestool -l`: type, name and language as it prints them, and the size.
struct Listed {
  std::string type, name, lang;
  unsigned size = 0;
  bool operator==(const Listed& o) const {
    return type == o.type && name == o.name && lang == o.lang && size == o.size;
  }
};

inline std::vector<Listed> WrestoolList(const std::string& module) {
  std::vector<Listed> out;
  std::istringstream lines(Run("wrestool -l " + Quote(module) + " 2>/dev/null").out);
  std::string line;
  while (std::getline(lines, line)) {
    Listed l;
    const auto field = [&](const std::string& key) {
      const std::size_t at = line.find(key);
      if (at == std::string::npos) return std::string();
      std::size_t end = line.find(' ', at);
      std::string v = line.substr(at + key.size(), end - at - key.size());
      if (v.size() >= 2 && v.front() == '\'') v = v.substr(1, v.size() - 2);
      return v;
    };
    l.type = field("--type=");
    l.name = field("--name=");
    l.lang = field("--language=");
    const std::size_t s = line.find("size=");
    if (s != std::string::npos) l.size = unsigned(std::stoul(line.substr(s + 5)));
    if (!l.type.empty()) out.push_back(l);
  }
  return out;
}

// The image blocks of an icon file in directory order.
inline std::vector<Bytes> IcoBlocks(const Bytes& f) {
  std::vector<Bytes> out;
  if (f.size() < 6) return out;
  const unsigned n = icofix::Get16(f, 4);
  for (unsigned i = 0; i < n && 6 + 16 * (i + 1) <= f.size(); ++i) {
    const std::uint32_t size = icofix::Get32(f, 6 + 16 * i + 8);
    const std::uint32_t at = icofix::Get32(f, 6 + 16 * i + 12);
    if (std::uint64_t(at) + size > f.size()) break;
    out.emplace_back(f.begin() + at, f.begin() + at + size);
  }
  return out;
}

}  // namespace pefix
