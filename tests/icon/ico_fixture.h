// Small icon files made byte by byte, and a temporary folder to put them in.
#pragma once

#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/gdi_types.h"
#include "temp_dir.h"

namespace icofix {

using Bytes = std::vector<BYTE>;

using TempDir = ::TempFolder;

inline Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void Put16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = BYTE(v);
  b[at + 1] = BYTE(v >> 8);
}
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = BYTE(v >> (8 * i));
}
inline unsigned Get16(const Bytes& b, std::size_t at) { return unsigned(b[at] | (b[at + 1] << 8)); }
inline std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

inline std::size_t RowBytes(std::size_t bits) { return ((bits + 31) / 32) * 4; }

// A plain image block: 40-byte header, a colour table of `colors` entries, colour part and mask.
// Colour byte k is `seed + k` and mask byte k is `~(seed + k)`, so blocks can be told apart.
inline Bytes Block(int w, int h, int bits, int colors = -1, BYTE seed = 1) {
  if (colors < 0) colors = bits <= 8 ? (1 << bits) : 0;
  const std::size_t xorBytes = RowBytes(std::size_t(w) * std::size_t(bits)) * std::size_t(h);
  const std::size_t andBytes = RowBytes(std::size_t(w)) * std::size_t(h);
  Bytes b(40 + 4 * std::size_t(colors) + xorBytes + andBytes, 0);
  Put32(b, 0, 40);
  Put32(b, 4, std::uint32_t(w));
  Put32(b, 8, std::uint32_t(2 * h));
  Put16(b, 12, 1);
  Put16(b, 14, unsigned(bits));
  if (bits <= 8 && colors != (1 << bits)) Put32(b, 32, std::uint32_t(colors));
  for (int i = 0; i < colors; ++i) {
    const std::size_t at = 40 + 4 * std::size_t(i);
    b[at] = BYTE(i * 7);
    b[at + 1] = BYTE(255 - i);
    b[at + 2] = BYTE(i * 3);
  }
  const std::size_t px = 40 + 4 * std::size_t(colors);
  for (std::size_t k = 0; k < xorBytes; ++k) b[px + k] = BYTE(seed + k);
  for (std::size_t k = 0; k < andBytes; ++k) b[px + xorBytes + k] = BYTE(~(seed + k));
  return b;
}

struct Image {
  Bytes block;
  // Directory fields other than size and offset; the reader ignores them.
  BYTE width = 0, height = 0, colors = 0;
  WORD planes = 1, bitCount = 0;
};

// An icon file with the blocks behind the directory in order, `gap` bytes apart. `count` is the
// header's image count (default: the number of images).
inline Bytes IcoFile(const std::vector<Image>& images, WORD type = 1, int count = -1,
                     std::size_t gap = 0) {
  const std::size_t n = images.size();
  Bytes f(6 + 16 * n, 0);
  Put16(f, 2, type);
  Put16(f, 4, unsigned(count < 0 ? int(n) : count));
  for (std::size_t i = 0; i < n; ++i) {
    const Image& im = images[i];
    f.insert(f.end(), gap, 0xEE);
    const std::size_t e = 6 + 16 * i;
    f[e] = im.width;
    f[e + 1] = im.height;
    f[e + 2] = im.colors;
    Put16(f, e + 4, im.planes);
    Put16(f, e + 6, im.bitCount);
    Put32(f, e + 8, std::uint32_t(im.block.size()));
    Put32(f, e + 12, std::uint32_t(f.size()));
    f.insert(f.end(), im.block.begin(), im.block.end());
  }
  return f;
}

// A PNG of w x h RGBA pixels (top row first).
inline Bytes Png(int w, int h, const std::vector<std::uint32_t>& rgba) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w);
  image.height = png_uint_32(h);
  image.format = PNG_FORMAT_RGBA;
  Bytes pixels;
  for (std::uint32_t p : rgba)
    for (int k = 0; k < 4; ++k) pixels.push_back(BYTE(p >> (24 - 8 * k)));
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return {};
  Bytes out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr))
    return {};
  out.resize(size);
  return out;
}

}  // namespace icofix
