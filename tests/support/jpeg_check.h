// Reading a JPEG file we wrote as two other decoders see it: libjpeg itself and Pillow.
#pragma once

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "external_tools.h"

namespace jpegcheck {

struct Decoded {
  bool ok = false;
  int width = 0, height = 0, components = 0;
  bool baseline = false;     // frame type SOF0
  bool progressive = false;  // SOF2
  J_COLOR_SPACE colorSpace = JCS_UNKNOWN;
  long warnings = 0;               // libjpeg's own count: damage it covered over
  std::vector<unsigned char> rgb;  // top row first
  int R(int x, int y) const { return rgb[std::size_t(3 * (y * width + x))]; }
  int G(int x, int y) const { return rgb[std::size_t(3 * (y * width + x) + 1)]; }
  int B(int x, int y) const { return rgb[std::size_t(3 * (y * width + x) + 2)]; }
};

namespace detail {
struct Err {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};
[[noreturn]] inline void Jump(j_common_ptr c) {
  std::longjmp(reinterpret_cast<Err*>(c->err)->jump, 1);
}
inline void Quiet(j_common_ptr) {}

// No C++ objects in this frame: the error jump may leave it.
inline bool Decode(std::FILE* f, Decoded* out, unsigned char** pixels) {
  jpeg_decompress_struct cinfo;
  Err err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = Jump;
  err.pub.output_message = Quiet;
  *pixels = nullptr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::free(*pixels);
    *pixels = nullptr;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  out->components = cinfo.num_components;
  out->colorSpace = cinfo.jpeg_color_space;
  out->progressive = cinfo.progressive_mode != 0;
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  out->width = int(cinfo.output_width);
  out->height = int(cinfo.output_height);
  const std::size_t stride = std::size_t(cinfo.output_width) * 3;
  *pixels = static_cast<unsigned char*>(std::malloc(stride * cinfo.output_height));
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = *pixels + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  out->warnings = err.pub.num_warnings;
  jpeg_destroy_decompress(&cinfo);
  return true;
}
}  // namespace detail

// libjpeg's reading of the file, and the frame marker found in its bytes.
inline Decoded DecodeWithLibjpeg(const std::string& path) {
  Decoded d;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return d;
  std::vector<unsigned char> bytes;
  for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
  std::rewind(f);
  unsigned char* pixels = nullptr;
  d.ok = detail::Decode(f, &d, &pixels);
  std::fclose(f);
  if (d.ok) {
    d.rgb.assign(pixels, pixels + std::size_t(d.width) * std::size_t(d.height) * 3);
    std::free(pixels);
  }
  for (std::size_t i = 2; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
      d.baseline = bytes[i + 1] == 0xC0;
      break;
    }
  return d;
}

struct PillowView {
  bool ok = false;
  std::string format, mode;
  int width = 0, height = 0;
  bool progressive = true;
  bool quality90Tables = false;  // the quantization tables Pillow itself writes at quality 90
  std::vector<int> rgb;          // top row first
};

// Pillow's reading of the file, its tables compared with those of its own quality-90 save.
inline PillowView ReadWithPillow(const std::string& path) {
  static const char* const kScript = R"PY(
import io, sys
from PIL import Image
im = Image.open(sys.argv[1])
ref = io.BytesIO()
Image.new('RGB', (16, 16), (90, 40, 200)).save(ref, 'JPEG', quality=90)
ref.seek(0)
same = Image.open(ref).quantization == im.quantization
prog = 1 if im.info.get('progressive') or im.info.get('progression') else 0
print(im.format, im.mode, im.size[0], im.size[1], prog, 1 if same else 0)
print(' '.join(str(v) for px in im.convert('RGB').getdata() for v in px))
)PY";
  PillowView v;
  std::string out;
  if (!tools::Shell(
          std::string(tools::kPython) + " -c " + tools::Quote(kScript) + " " + tools::Quote(path),
          &out))
    return v;
  std::istringstream in(out);
  int prog = 1, same = 0;
  if (!(in >> v.format >> v.mode >> v.width >> v.height >> prog >> same)) return v;
  v.progressive = prog != 0;
  v.quality90Tables = same != 0;
  for (int x; in >> x;) v.rgb.push_back(x);
  v.ok = v.rgb.size() == std::size_t(v.width) * std::size_t(v.height) * 3;
  return v;
}

// The file's bytes with its frame header (of any coding) claiming a picture of w x h; empty
// when it has none.
inline std::vector<unsigned char> Claiming(std::vector<unsigned char> data, int w, int h) {
  for (std::size_t i = 2; i + 9 < data.size();) {
    const unsigned char marker = data[i + 1];
    // SOF0 to SOF15, but for DHT, JPG and DAC, which share the range.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      data[i + 5] = static_cast<unsigned char>(h >> 8);
      data[i + 6] = static_cast<unsigned char>(h);
      data[i + 7] = static_cast<unsigned char>(w >> 8);
      data[i + 8] = static_cast<unsigned char>(w);
      return data;
    }
    i += 2 + ((std::size_t(data[i + 2]) << 8) | data[i + 3]);
  }
  return {};
}

}  // namespace jpegcheck
