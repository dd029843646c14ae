// Running the outside programs that judge our files (Pillow, icotool) from a test.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tools {

inline const char* const kPython = "/usr/bin/python3";
inline const char* const kIcotool = "/usr/bin/icotool";
inline const char* const kMagick = "/usr/bin/convert-im6.q16";

// One shell word, whatever the text holds.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command; its standard output, or false when it fails.
inline bool Shell(const std::string& cmd, std::string* out = nullptr) {
  std::FILE* p = ::popen((cmd + " 2>/dev/null").c_str(), "r");
  if (!p) return false;
  std::string text;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  const int status = ::pclose(p);
  if (out) *out = std::move(text);
  return status == 0;
}

inline bool HavePillow() { return Shell(std::string(kPython) + " -c 'import PIL'"); }
inline bool HaveIcotool() { return ::access(kIcotool, X_OK) == 0; }

}  // namespace tools

// A missing judge skips the test, except in CI, where it fails.
#define ORV_REQUIRE_TOOL(have, name)                          \
  do {                                                        \
    if (!(have)) {                                            \
      if (std::getenv("CI")) FAIL() << "missing: " << (name); \
      GTEST_SKIP() << "missing: " << (name);                  \
    }                                                         \
  } while (0)
