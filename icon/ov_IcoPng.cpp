#include "icon/ov_IcoPng.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/gdi/DibFormat.h"

namespace {

const BYTE kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t BigEndian32(const BYTE* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// libpng takes a chunk's length on trust and allocates it before reading the data; a chunk that
// claims more than the block holds could make it take gigabytes.
bool ChunksInsideBlock(const BYTE* data, std::size_t size) {
  std::size_t at = sizeof kSignature;
  while (at < size) {
    if (size - at < 12) return false;
    const std::uint64_t length = BigEndian32(data + at);
    if (length > size - at - 12) return false;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
    at += 12 + std::size_t(length);
  }
  return true;
}

struct Input {
  const BYTE* data;
  std::size_t size;
  std::size_t at;
};

void ReadInput(png_structp png, png_bytep out, png_size_t count) {
  auto* in = static_cast<Input*>(png_get_io_ptr(png));
  if (count > in->size - in->at) png_error(png, "PNG block cut short");
  std::memcpy(out, in->data + in->at, count);
  in->at += count;
}

void Quiet(png_structp, png_const_charp) {}

[[noreturn]] void Refuse(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// libpng reports errors by longjmp; these two hold the only frames it jumps out of, and own
// nothing that needs a destructor.
bool ReadHeader(png_structp png, png_infop info, Input* in, int maxSide, png_uint_32& width,
                png_uint_32& height, bool& wide, std::size_t& rowBytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, in, ReadInput);
  png_set_user_limits(png, png_uint_32(maxSide), png_uint_32(maxSide));
  png_read_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  const int type = png_get_color_type(png, info);
  wide = png_get_bit_depth(png, info) == 16;
  // The values as stored: expansion to 8-bit RGBA and nothing else, no gamma, no colour profile.
  png_set_expand(png);
  if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_add_alpha(png, wide ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  rowBytes = png_get_rowbytes(png, info);
  return true;
}

bool ReadRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

struct ReadStruct {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadStruct() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// The rounding of a 16-bit channel to the nearest 8-bit value.
BYTE Narrow(const BYTE* bigEndian) {
  const unsigned v = unsigned(bigEndian[0]) << 8 | bigEndian[1];
  return BYTE((v * 255 + 32767) / 65535);
}

}  // namespace

bool IsPngBlock(const BYTE* Data, std::size_t Size) {
  return Data && Size >= sizeof kSignature && std::memcmp(Data, kSignature, sizeof kSignature) == 0;
}

std::unique_ptr<BYTE[]> DecodePngBlock(const BYTE* Data, std::size_t Size, int MaxSide,
                                       DWORD& BlockSize) {
  BlockSize = 0;
  if (!IsPngBlock(Data, Size) || !ChunksInsideBlock(Data, Size)) return nullptr;
  ReadStruct rs;
  rs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Refuse, Quiet);
  if (!rs.png) return nullptr;
  rs.info = png_create_info_struct(rs.png);
  if (!rs.info) return nullptr;
  Input in{Data, Size, 0};
  png_uint_32 width = 0, height = 0;
  bool wide = false;
  std::size_t rowBytes = 0;
  // The size is known before any pixel memory is taken.
  if (!ReadHeader(rs.png, rs.info, &in, MaxSide, width, height, wide, rowBytes)) return nullptr;
  if (width < 1 || height < 1 || width > png_uint_32(MaxSide) || height > png_uint_32(MaxSide) ||
      rowBytes != std::size_t(width) * (wide ? 8 : 4))
    return nullptr;
  const int w = int(width), h = int(height);
  std::unique_ptr<BYTE[]> rgba(new (std::nothrow) BYTE[rowBytes * std::size_t(h)]);
  std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[std::size_t(h)]);
  if (!rgba || !rows) return nullptr;
  for (int y = 0; y < h; ++y) rows[std::size_t(y)] = rgba.get() + rowBytes * std::size_t(y);
  if (!ReadRows(rs.png, rows.get())) return nullptr;

  const std::size_t xorBytes = std::size_t(w) * 4 * std::size_t(h);
  const std::size_t maskLine = std::size_t(RowStride(std::uint32_t(w), 1));
  const std::size_t total = kInfoHeaderBytes + xorBytes + maskLine * std::size_t(h);
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[total]());
  if (!block) return nullptr;
  BYTE* pixels = block.get() + kInfoHeaderBytes;
  // PNG rows run top-down in RGBA; a DIB keeps them bottom-up in BGRA.
  for (int y = 0; y < h; ++y) {
    const BYTE* src = rows[std::size_t(y)];
    BYTE* dst = pixels + std::size_t(h - 1 - y) * std::size_t(w) * 4;
    for (int x = 0; x < w; ++x, dst += 4) {
      BYTE c[4];
      for (int k = 0; k < 4; ++k) c[k] = wide ? Narrow(src + 8 * x + 2 * k) : src[4 * x + k];
      dst[0] = c[2];
      dst[1] = c[1];
      dst[2] = c[0];
      dst[3] = c[3];
    }
  }
  BITMAPINFOHEADER header{};
  header.biSize = kInfoHeaderBytes;
  header.biWidth = w;
  header.biHeight = 2 * h;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  std::memcpy(block.get(), &header, sizeof header);
  BYTE* mask = pixels + xorBytes;
  for (int row = 0; row < h; ++row) {
    BYTE* p = pixels + std::size_t(row) * std::size_t(w) * 4;
    BYTE* m = mask + std::size_t(row) * maskLine;
    for (int x = 0; x < w; ++x, p += 4) {
      if (p[3] != 0) continue;
      // Black under a set mask bit is transparent; any other colour would invert the screen.
      std::memset(p, 0, 4);
      PutPackedIndex(m, x, 1, 1);
    }
  }
  BlockSize = DWORD(total);
  return block;
}
