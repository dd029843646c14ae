// Small icon files made byte by byte, and a temporary folder to put them in.
#pragma once

#include <png.h>
#include <unistd.h>
#include <zlib.h>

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

// A PNG put together chunk by chunk, so that any part of it can be made wrong: the IHDR fields
// and the zlib stream of the image data, cut into IDAT chunks of `idat` bytes.
struct PngParts {
  std::uint32_t width = 4, height = 4;
  BYTE depth = 8, colorType = 6, interlace = 0;
  Bytes stream;
  std::size_t idat = 1 << 16;
};

inline void Put32Big(Bytes& b, std::uint32_t v) {
  for (int k = 3; k >= 0; --k) b.push_back(BYTE(v >> (8 * k)));
}

// Length, type, data and the CRC of type and data.
inline Bytes PngChunk(const char* type, const Bytes& data) {
  Bytes c(12 + data.size());
  const auto big = [&](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) c[at + std::size_t(k)] = BYTE(v >> (24 - 8 * k));
  };
  big(0, std::uint32_t(data.size()));
  std::memcpy(&c[4], type, 4);
  if (!data.empty()) std::memcpy(&c[8], data.data(), data.size());
  big(8 + data.size(), std::uint32_t(crc32(0, &c[4], uInt(data.size() + 4))));
  return c;
}

inline Bytes Deflated(const Bytes& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  Bytes out(size);
  if (compress(out.data(), &size, raw.data(), uLong(raw.size())) != Z_OK) return {};
  out.resize(size);
  return out;
}

inline Bytes AssembledPng(const PngParts& p) {
  static const BYTE kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes png;
  png.reserve(64 + p.stream.size() + 12 * (p.stream.size() / p.idat + 1));
  png.insert(png.end(), std::begin(kSignature), std::end(kSignature));
  Bytes ihdr;
  Put32Big(ihdr, p.width);
  Put32Big(ihdr, p.height);
  ihdr.insert(ihdr.end(), {p.depth, p.colorType, 0, 0, p.interlace});
  const auto add = [&](const Bytes& c) { png.insert(png.end(), c.begin(), c.end()); };
  add(PngChunk("IHDR", ihdr));
  for (std::size_t at = 0; at < p.stream.size() || at == 0; at += p.idat)
    add(PngChunk("IDAT",
                 Bytes(p.stream.begin() + std::ptrdiff_t(std::min(at, p.stream.size())),
                       p.stream.begin() + std::ptrdiff_t(std::min(at + p.idat, p.stream.size())))));
  add(PngChunk("IEND", {}));
  return png;
}

// The image data of a picture as stored: the rows of each pass (seven when interlaced), each
// behind its filter byte, the pixel bytes counting up from Seed.
inline Bytes PngRows(const PngParts& p, BYTE filter = 0, BYTE seed = 1) {
  const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
  const std::size_t bits = std::size_t(p.depth) * std::size_t(channels[p.colorType]);
  static const int start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
  static const int step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
  Bytes rows;
  BYTE v = seed;
  for (int pass = 0; pass < (p.interlace ? 7 : 1); ++pass) {
    const int x0 = p.interlace ? start[pass][0] : 0, y0 = p.interlace ? start[pass][1] : 0;
    const int dx = p.interlace ? step[pass][0] : 1, dy = p.interlace ? step[pass][1] : 1;
    const std::size_t w = (p.width + std::uint32_t(dx - 1 - x0)) / std::uint32_t(dx);
    const std::size_t h = (p.height + std::uint32_t(dy - 1 - y0)) / std::uint32_t(dy);
    if (w == 0) continue;
    for (std::size_t y = 0; y < h; ++y) {
      rows.push_back(filter);
      for (std::size_t k = 0; k < (w * bits + 7) / 8; ++k) rows.push_back(v++);
    }
  }
  return rows;
}

}  // namespace icofix
