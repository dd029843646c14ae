#include "icon/ov_IcoPng.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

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

// The picture as stored and as the reader gives it.
struct Header {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool wide = false;        // 16 bits a channel
  int channels = 0;         // as stored
  int storedBits = 0;       // of a pixel in the image data
  bool interlaced = false;  // in seven passes
  std::size_t rowBytes = 0;
};

// libpng reports errors by longjmp; these two hold the only frames it jumps out of, and own
// nothing that needs a destructor.
bool ReadHeader(png_structp png, png_infop info, Input* in, int maxSide, Header& h) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, in, ReadInput);
  png_set_user_limits(png, png_uint_32(maxSide), png_uint_32(maxSide));
  png_read_info(png, info);
  h.width = png_get_image_width(png, info);
  h.height = png_get_image_height(png, info);
  const int type = png_get_color_type(png, info);
  h.wide = png_get_bit_depth(png, info) == 16;
  h.channels = png_get_channels(png, info);
  h.storedBits = png_get_bit_depth(png, info) * h.channels;
  h.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  const bool wide = h.wide;
  // The values as stored: expansion to 8-bit RGBA and nothing else, no gamma, no colour profile.
  png_set_expand(png);
  if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_add_alpha(png, wide ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
  // A DIB keeps its channels in BGRA order.
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  h.rowBytes = png_get_rowbytes(png, info);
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

// A block read up to its image data: libpng has taken every chunk before them and the header of
// the first IDAT chunk.
struct Opened {
  ReadStruct rs;
  Input in{nullptr, 0, 0};
  Header h;

  bool Open(const BYTE* data, std::size_t size, int maxSide) {
    if (!IsPngBlock(data, size) || !ChunksInsideBlock(data, size)) return false;
    rs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Refuse, Quiet);
    if (!rs.png) return false;
    rs.info = png_create_info_struct(rs.png);
    if (!rs.info) return false;
    in = Input{data, size, 0};
    // The size is known before any pixel memory is taken.
    return ReadHeader(rs.png, rs.info, &in, maxSide, h) && h.width >= 1 && h.height >= 1 &&
           h.width <= png_uint_32(maxSide) && h.height <= png_uint_32(maxSide) &&
           h.rowBytes == std::size_t(h.width) * (h.wide ? 8 : 4);
  }
};

// The rows of one pass of the image data, each with its filter byte in front.
struct Pass {
  std::uint64_t rows;
  std::uint64_t bytes;
};

// The passes that hold pixels: one, or those of the seven an interlaced picture of this size
// has.
std::vector<Pass> Passes(const Header& h) {
  const auto row = [&](std::uint64_t pixels) {
    return (pixels * unsigned(h.storedBits) + 7) / 8 + 1;
  };
  if (!h.interlaced) return {{h.height, row(h.width)}};
  static const int kStart[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
  static const int kStep[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
  std::vector<Pass> passes;
  for (int p = 0; p < 7; ++p) {
    const std::uint64_t w = (h.width + kStep[p][0] - 1 - kStart[p][0]) / kStep[p][0];
    const std::uint64_t n = (h.height + kStep[p][1] - 1 - kStart[p][1]) / kStep[p][1];
    if (w && n) passes.push_back({n, row(w)});
  }
  return passes;
}

struct Inflater {
  z_stream z{};
  bool ready = false;
  ~Inflater() {
    if (ready) inflateEnd(&z);
  }
};

// Whether the image data that follow the first IDAT header (at At) are plainly whole: each IDAT
// chunk up to the end of the compressed stream has a right CRC and a length libpng takes, the
// stream inflates without fault to exactly the rows of the passes, every row with a filter
// byte the format knows, and ends there with nothing behind it. libpng then reads them without
// complaint. False says only that a full read must decide.
bool ImageDataWhole(const BYTE* data, std::size_t size, std::size_t at, const Header& h) {
  if (at < 8 || at > size || std::memcmp(data + at - 4, "IDAT", 4) != 0) return false;
  const std::vector<Pass> passes = Passes(h);
  std::uint64_t total = 0;
  for (const Pass& p : passes) total += p.rows * p.bytes;
  // No IDAT chunk of this length is too large for libpng, whatever limits it was built with.
  const std::uint64_t longest =
      std::uint64_t(h.height) *
      (std::uint64_t(h.width) * h.channels * (h.wide ? 2 : 1) + 1 + (h.interlaced ? 6 : 0));
  Inflater inf;
  // The window the stream's own header gives, as libpng reads it.
  if (inflateInit2(&inf.z, 0) != Z_OK) return false;
  inf.ready = true;
  z_stream& z = inf.z;

  std::size_t pass = 0;
  std::uint64_t rowsLeft = passes.empty() ? 0 : passes[0].rows;
  std::uint64_t produced = 0, nextRow = passes.empty() ? ~0ull : 0;
  BYTE out[1 << 15];
  for (std::size_t chunk = at - 8;;) {
    if (size - chunk < 12 || std::memcmp(data + chunk + 4, "IDAT", 4) != 0) return false;
    const std::uint32_t length = BigEndian32(data + chunk);
    if (length > size - chunk - 12 || length > longest) return false;
    const BYTE* body = data + chunk + 8;
    if (crc32(0, data + chunk + 4, uInt(length) + 4) != BigEndian32(body + length)) return false;
    z.next_in = const_cast<BYTE*>(body);
    z.avail_in = uInt(length);
    int ret;
    do {
      z.next_out = out;
      z.avail_out = sizeof out;
      ret = inflate(&z, Z_NO_FLUSH);
      if (ret != Z_OK && ret != Z_STREAM_END && !(ret == Z_BUF_ERROR && z.avail_in == 0))
        return false;
      const std::uint64_t end = produced + (sizeof out - z.avail_out);
      if (end > total) return false;
      while (nextRow < end) {
        if (out[nextRow - produced] > PNG_FILTER_VALUE_PAETH) return false;
        nextRow += passes[pass].bytes;
        if (--rowsLeft == 0 && ++pass < passes.size()) rowsLeft = passes[pass].rows;
        if (rowsLeft == 0) nextRow = ~0ull;  // behind the last row
      }
      produced = end;
    } while (ret == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
    if (ret == Z_STREAM_END) return produced == total && z.avail_in == 0;
    chunk += 12 + std::size_t(length);
  }
}

// The rounding of a 16-bit channel to the nearest 8-bit value.
BYTE Narrow(const BYTE* bigEndian) {
  const unsigned v = unsigned(bigEndian[0]) << 8 | bigEndian[1];
  return BYTE((v * 255 + 32767) / 65535);
}

}  // namespace

bool IsPngBlock(const BYTE* Data, std::size_t Size) {
  return Data && Size >= sizeof kSignature && std::memcmp(Data, kSignature, sizeof kSignature) == 0;
}

bool PngSides(const BYTE* Data, std::size_t Size, DWORD& Width, DWORD& Height) {
  // The signature, then IHDR's length and type, then its width and height.
  if (!IsPngBlock(Data, Size) || Size < 24) return false;
  Width = BigEndian32(Data + 16);
  Height = BigEndian32(Data + 20);
  return true;
}

bool CheckPngHeader(const BYTE* Data, std::size_t Size, int MaxSide, DWORD& Width, DWORD& Height) {
  Opened o;
  const bool ok = o.Open(Data, Size, MaxSide);
  Width = ok ? o.h.width : 0;
  Height = ok ? o.h.height : 0;
  return ok;
}

bool CheckPngImageData(const BYTE* Data, std::size_t Size, int MaxSide) {
  Opened o;
  if (!o.Open(Data, Size, MaxSide)) return false;
  // Anything out of the ordinary is left to the full decode: its answer is DecodePngBlock's.
  DWORD ignored = 0;
  return ImageDataWhole(Data, Size, o.in.at, o.h) || DecodePngBlock(Data, Size, MaxSide, ignored);
}

std::unique_ptr<BYTE[]> DecodePngBlock(const BYTE* Data, std::size_t Size, int MaxSide,
                                       DWORD& BlockSize) {
  BlockSize = 0;
  Opened o;
  if (!o.Open(Data, Size, MaxSide)) return nullptr;
  const int w = int(o.h.width), h = int(o.h.height);
  const std::size_t xorBytes = std::size_t(w) * 4 * std::size_t(h);
  const std::size_t maskLine = std::size_t(RowStride(std::uint32_t(w), 1));
  const std::size_t total = kInfoHeaderBytes + xorBytes + maskLine * std::size_t(h);
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[total]);
  std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[std::size_t(h)]);
  if (!block || !rows) return nullptr;
  BYTE* pixels = block.get() + kInfoHeaderBytes;
  const std::size_t line = std::size_t(w) * 4;
  // 8-bit channels go straight into the colour part (PNG rows run top-down, a DIB's bottom-up);
  // 16-bit ones are narrowed from a buffer of their own.
  std::unique_ptr<BYTE[]> wide;
  if (o.h.wide) {
    wide.reset(new (std::nothrow) BYTE[o.h.rowBytes * std::size_t(h)]);
    if (!wide) return nullptr;
    for (int y = 0; y < h; ++y) rows[std::size_t(y)] = wide.get() + o.h.rowBytes * std::size_t(y);
  } else {
    for (int y = 0; y < h; ++y) rows[std::size_t(y)] = pixels + std::size_t(h - 1 - y) * line;
  }
  if (!ReadRows(o.rs.png, rows.get())) return nullptr;
  if (wide) {
    for (int y = 0; y < h; ++y) {
      const BYTE* src = rows[std::size_t(y)];
      BYTE* dst = pixels + std::size_t(h - 1 - y) * line;
      for (std::size_t i = 0; i < line; ++i) dst[i] = Narrow(src + 2 * i);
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
  std::memset(mask, 0, maskLine * std::size_t(h));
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
