// Pillow as an outside judge: decodes pictures to RGB and makes fixtures, through the system's
// Python so that the installed Pillow is the one used.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "external_tools.h"

namespace pillow {

// Runs a Python script; its standard output goes to *out. False when it fails.
inline bool Run(const std::string& script, std::string* out = nullptr) {
  char path[] = "/tmp/pillow_script.XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return false;
  const bool written = ::write(fd, script.data(), script.size()) == ssize_t(script.size());
  ::close(fd);
  bool ok = false;
  if (written) {
    const std::string command = std::string(tools::kPython) + " " + path + " 2>/dev/null";
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
        if (out) out->append(buffer, n);
      const int status = ::pclose(p);
      ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
  }
  ::unlink(path);
  return ok;
}

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\\' || c == '\'') q += '\\';
    q += c;
  }
  return q + "'";
}

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;  // rows top-down, three bytes a pixel
};

// Pillow's decoding of a picture converted to RGB; false when Pillow cannot read it.
inline bool Decode(const std::string& picture, RgbImage& image) {
  char raw[] = "/tmp/pillow_rgb.XXXXXX";
  const int fd = ::mkstemp(raw);
  if (fd < 0) return false;
  ::close(fd);
  std::string size;
  const bool ok =
      Run("from PIL import Image\n"
          "im = Image.open(" +
              Quote(picture) +
              ").convert('RGB')\n"
              "open(" +
              Quote(raw) +
              ", 'wb').write(im.tobytes())\n"
              "print(im.size[0], im.size[1])\n",
          &size);
  if (ok && std::sscanf(size.c_str(), "%d %d", &image.width, &image.height) == 2) {
    std::ifstream in(raw, std::ios::binary);
    image.rgb.assign(std::istreambuf_iterator<char>(in), {});
  }
  ::unlink(raw);
  return ok && image.rgb.size() == std::size_t(image.width) * std::size_t(image.height) * 3;
}

}  // namespace pillow
