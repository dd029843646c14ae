#include "icon/ov_IcoPng.h"

#include <png.h>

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

}  // namespace

bool IsPngBlock(const BYTE* Data, std::size_t Size) {
  return Data && Size >= sizeof kSignature && std::memcmp(Data, kSignature, sizeof kSignature) == 0;
}

std::unique_ptr<BYTE[]> DecodePngBlock(const BYTE* Data, std::size_t Size, int MaxSide,
                                       DWORD& BlockSize) {
  BlockSize = 0;
  if (!IsPngBlock(Data, Size) || !ChunksInsideBlock(Data, Size)) return nullptr;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, Data, Size)) return nullptr;
  // The size is known before any pixel memory is taken.
  if (image.width < 1 || image.height < 1 || image.width > png_uint_32(MaxSide) ||
      image.height > png_uint_32(MaxSide)) {
    png_image_free(&image);
    return nullptr;
  }
  const int w = int(image.width), h = int(image.height);
  const std::size_t xorBytes = std::size_t(w) * 4 * std::size_t(h);
  const std::size_t maskLine = std::size_t(RowStride(std::uint32_t(w), 1));
  const std::size_t total = sizeof(BITMAPINFOHEADER) + xorBytes + maskLine * std::size_t(h);
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[total]());
  if (!block) {
    png_image_free(&image);
    return nullptr;
  }
  BYTE* pixels = block.get() + sizeof(BITMAPINFOHEADER);
  image.format = PNG_FORMAT_BGRA;
  // A negative stride stores the rows bottom-up, as a DIB keeps them.
  if (!png_image_finish_read(&image, nullptr, pixels, -png_int_32(w * 4), nullptr)) {
    png_image_free(&image);
    return nullptr;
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
