#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/DibFormat.h"
#include "platform/gdi/Graphics.h"
#include "platform/gdi/PictureFile.h"
#include "platform/sys/SafeFile.h"

namespace {

constexpr DWORD kAlphaBitfields =
    6;                            // masks for red, green, blue and alpha behind a 40-byte header
constexpr DWORD kOs2Huffman = 3;  // what BI_BITFIELDS means in an OS/2 2.x header
constexpr DWORD kRle24 = 4;       // in an OS/2 2.x header
constexpr DWORD kJpeg = 4;  // a JPEG or PNG file as the pixels, behind a 40-byte or later header
constexpr DWORD kPng = 5;

DWORD Le32(const BYTE* p) {
  return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}
WORD Le16(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }
void Put32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}
void Put16(BYTE* p, WORD v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
}

const char* const kInvalid = "Bitmap image is not valid: ";

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = kInvalid + why + ".";
  return false;
}

// One colour channel of a bit-field pixel, scaled to 0..255.
struct Channel {
  DWORD mask = 0;
  int shift = 0;
  std::uint64_t max = 0;
  explicit Channel(DWORD m) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    max = m >> shift;
  }
  BYTE Of(DWORD px) const {
    if (!max) return 0;
    return BYTE(((std::uint64_t((px & mask) >> shift) * 255) + max / 2) / max);
  }
};

struct Header {
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative: rows stored top-down
  int bitCount = 0;
  DWORD compression = BI_RGB;
  DWORD clrUsed = 0;
  DWORD masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  bool core = false;              // 12-byte header with 3-byte colour entries
  std::size_t afterHeader = 0;    // offset of the colour table in the file
};

bool ReadHeader(const BYTE* data, std::size_t size, Header& h, std::string* error) {
  const DWORD headerSize = Le32(data + 14);
  if (headerSize == 12) {
    if (size < 26) return Fail(error, "the file is too short");
    h.core = true;
    h.width = Le16(data + 18);
    h.height = Le16(data + 20);  // no top-down rows in this old layout
    h.bitCount = Le16(data + 24);
    h.afterHeader = 26;
    return true;
  }
  const bool known = headerSize == kInfoHeaderBytes || headerSize == 52 || headerSize == 56 ||
                     headerSize == 108 || headerSize == 124;
  // OS/2 2.x headers share the first fields and may be cut anywhere after the depth.
  const bool os2 = !known && headerSize >= 16 && headerSize <= 64;
  if (!known && !os2) return Fail(error, "unknown header size " + std::to_string(headerSize));
  if (size < 14 + std::size_t(headerSize)) return Fail(error, "the file is too short");
  BYTE fields[124] = {};
  std::memcpy(fields, data + 14, headerSize);
  h.width = std::int32_t(Le32(fields + 4));
  h.height = std::int32_t(Le32(fields + 8));
  h.bitCount = Le16(fields + 14);
  h.compression = Le32(fields + 16);
  h.clrUsed = Le32(fields + 32);
  h.afterHeader = 14 + headerSize;
  if (os2 && h.compression == kOs2Huffman)
    return Fail(error, "OS/2 bitmaps of Huffman compression are not supported");
  if (os2 && h.compression == kRle24)
    return Fail(error, "OS/2 bitmaps of RLE24 compression are not supported");
  if (h.compression == BI_BITFIELDS || h.compression == kAlphaBitfields) {
    if (headerSize >= 52) {
      for (int i = 0; i < 3; ++i) h.masks[i] = Le32(fields + 40 + 4 * i);
      if (headerSize >= 56) h.masks[3] = Le32(fields + 52);
    } else {
      const int count = h.compression == kAlphaBitfields ? 4 : 3;
      if (size < h.afterHeader + 4 * std::size_t(count))
        return Fail(error, "the file is too short");
      for (int i = 0; i < count; ++i) h.masks[i] = Le32(data + h.afterHeader + 4 * i);
      h.afterHeader += 4 * std::size_t(count);
    }
  }
  return true;
}

bool IsRle(const Header& h) { return h.compression == BI_RLE4 || h.compression == BI_RLE8; }

bool CheckHeader(const Header& h, std::string* error) {
  if (h.compression == kJpeg)
    return Fail(error, "bitmaps holding a JPEG picture are not supported");
  if (h.compression == kPng) return Fail(error, "bitmaps holding a PNG picture are not supported");
  if (h.compression != BI_RGB && h.compression != BI_BITFIELDS &&
      h.compression != kAlphaBitfields && !IsRle(h))
    return Fail(error, "unsupported compression " + std::to_string(h.compression));
  const int b = h.bitCount;
  if (b != 1 && b != 2 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32)
    return Fail(error, "unsupported bit depth " + std::to_string(b));
  if (h.compression == BI_RLE8 && b != 8)
    return Fail(error, "RLE8 compression needs 8 bits per pixel, not " + std::to_string(b));
  if (h.compression == BI_RLE4 && b != 4)
    return Fail(error, "RLE4 compression needs 4 bits per pixel, not " + std::to_string(b));
  const bool fields = h.compression == BI_BITFIELDS || h.compression == kAlphaBitfields;
  if (fields && b != 16 && b != 24 && b != 32)
    return Fail(error, "bit fields need 16, 24 or 32 bits per pixel");
  if (fields && !h.masks[0] && !h.masks[1] && !h.masks[2])
    return Fail(error, "the colour masks are empty");
  const std::int64_t w = h.width, hh = h.height < 0 ? -h.height : h.height;
  if (w <= 0 || hh <= 0) return Fail(error, "width or height is not positive");
  if (w > kMaxDibSide || hh > kMaxDibSide || w * hh > kMaxPicturePixels)
    return Fail(error, "the picture is too large (" + std::to_string(w) + " x " +
                           std::to_string(hh) + " pixels)");
  return true;
}

// Pictures up to this size load whatever their run-length data covers.
constexpr std::int64_t kRleAnyDataPixels = std::int64_t(1) << 22;

// Whether run-length data of `bytes` bytes can paint a picture of w x h. Each run takes two
// bytes and paints at most 255 pixels, none past its row's end; the codes that skip pixels
// leave them at index 0, which a small picture may do but a large one cannot plausibly.
bool RleCanFill(std::int64_t w, std::int64_t h, std::int64_t bytes) {
  return w * h <= kRleAnyDataPixels || w * h <= bytes / 2 * std::min<std::int64_t>(w, 255);
}

std::vector<RGBQUAD> ReadColorTable(const BYTE* data, std::size_t size, const Header& h,
                                    std::size_t pixelStart) {
  const std::size_t entry = h.core ? 3 : 4;
  std::size_t count = std::size_t(FullColorCount(h.bitCount));
  if (!h.core && h.clrUsed && h.clrUsed < count) count = h.clrUsed;
  // The table ends where the pixels begin; a table cut short keeps the entries that are there.
  const std::size_t end = std::min(pixelStart, size);
  const std::size_t room = end > h.afterHeader ? (end - h.afterHeader) / entry : 0;
  count = std::min(count, room);
  std::vector<RGBQUAD> t(count);
  for (std::size_t i = 0; i < count; ++i) {
    const BYTE* p = data + h.afterHeader + i * entry;
    t[i] = RGBQUAD{p[0], p[1], p[2], 0};
  }
  return t;
}

// The section depth a file depth becomes: 2 bits widen to 4, bit fields other than the stored
// 5-5-5 and 8-8-8 layouts become 24 bits, or 32 when they carry alpha.
int TargetBits(const Header& h, bool& raw) {
  raw = true;
  if (h.bitCount == 2) {
    raw = false;
    return 4;
  }
  if (h.bitCount <= 8 || h.compression == BI_RGB) return h.bitCount;
  const DWORD* m = h.masks;
  if (PlainMasks(h.bitCount, m[0], m[1], m[2])) {
    if (h.bitCount == 16 && !m[3]) return 16;
    if (h.bitCount == 32 && (!m[3] || m[3] == kAlphaMask8888)) return 32;
    if (h.bitCount == 24) return 24;
  }
  raw = false;
  return m[3] ? 32 : 24;
}

void DecodeRow(const BYTE* in, BYTE* out, int width, const Header& h) {
  if (h.bitCount == 2) {
    for (int x = 0; x < width; ++x) PutPackedIndex(out, x, 4, GetPackedIndex(in, x, 2));
    return;
  }
  const Channel r(h.masks[0]), g(h.masks[1]), b(h.masks[2]), a(h.masks[3]);
  const int inBytes = h.bitCount / 8, outBytes = h.masks[3] ? 4 : 3;
  for (int x = 0; x < width; ++x) {
    const BYTE* p = in + inBytes * x;
    DWORD px = 0;
    for (int k = 0; k < inBytes; ++k) px |= DWORD(p[k]) << (8 * k);
    BYTE* q = out + outBytes * x;
    q[0] = b.Of(px);
    q[1] = g.Of(px);
    q[2] = r.Of(px);
    if (outBytes == 4) q[3] = a.Of(px);
  }
}

// Run-length pixels of 4 or 8 bits, in file row order. Every run and move is bounded by the
// picture: pixels past a row's end are dropped, and decoding ends at the end-of-bitmap code, at
// the last row or where the data ends. Pixels no run reaches keep index 0.
void DecodeRle(const BYTE* p, const BYTE* end, DibSection& dib, bool topDown) {
  const int w = dib.width, h = dib.height, bits = dib.bitCount;
  int x = 0, row = 0;
  BYTE* out = dib.Row(topDown ? 0 : h - 1);
  const auto nextRow = [&](int rows) {
    row += rows;
    if (row < h) out = dib.Row(topDown ? row : h - 1 - row);
    return row < h;
  };
  while (end - p >= 2) {
    const int n = p[0], v = p[1];
    p += 2;
    if (n > 0) {
      // An encoded run: one index, or two alternating ones at 4 bits.
      for (int i = 0; i < n && x < w; ++i, ++x)
        PutPackedIndex(out, x, bits, bits == 8 ? v : (i & 1) ? v & 0x0F : v >> 4);
      continue;
    }
    if (v == 0) {  // end of line
      x = 0;
      if (!nextRow(1)) return;
    } else if (v == 1) {  // end of bitmap
      return;
    } else if (v == 2) {  // move right and up
      if (end - p < 2) return;
      x = std::min(w, x + p[0]);
      const int up = p[1];
      p += 2;
      if (up && !nextRow(up)) return;
    } else {  // v indexes as they are, padded to a whole word
      const std::ptrdiff_t bytes = bits == 8 ? v : (v + 1) / 2;
      const std::ptrdiff_t have = std::min<std::ptrdiff_t>(bytes, end - p);
      const int count = int(bits == 8 ? have : std::min<std::ptrdiff_t>(v, 2 * have));
      for (int i = 0; i < count && x < w; ++i, ++x)
        PutPackedIndex(out, x, bits, bits == 8 ? p[i] : GetPackedIndex(p, i, 4));
      p += std::min<std::ptrdiff_t>((bytes + 1) & ~std::ptrdiff_t(1), end - p);
    }
  }
}

// Where and how a file's pixels become a section.
struct Layout {
  Header h;
  int width = 0;
  int height = 0;
  bool topDown = false;
  std::size_t pixelStart = 0;
  std::int64_t fileStride = 0;
  int bits = 0;     // of the section
  bool raw = true;  // rows copied as they are
};

// Reads and checks the headers of a file of `size` bytes whose first `have` bytes are in data.
bool ReadLayout(const BYTE* data, std::size_t have, std::size_t size, Layout& l,
                std::string* error) {
  if (!data || have < 18) return Fail(error, "the file is too short");
  if (data[0] != 'B' || data[1] != 'M') return Fail(error, "it does not start with \"BM\"");
  Header& h = l.h;
  if (!ReadHeader(data, have, h, error) || !CheckHeader(h, error)) return false;
  l.width = int(h.width);
  l.height = int(h.height < 0 ? -h.height : h.height);
  l.topDown = h.height < 0;
  l.pixelStart = Le32(data + 10);
  if (l.pixelStart == 0) {
    l.pixelStart = h.afterHeader + std::size_t(FullColorCount(h.bitCount)) * (h.core ? 3 : 4);
  } else if (l.pixelStart < h.afterHeader) {
    return Fail(error, "the pixel data begins inside the header");
  }
  l.fileStride = RowStride(std::uint32_t(l.width), std::uint32_t(h.bitCount));
  if (l.pixelStart > size ||
      (!IsRle(h) && std::int64_t(size - l.pixelStart) < l.fileStride * l.height))
    return Fail(error, "the pixel data is cut short");
  if (IsRle(h) && !RleCanFill(l.width, l.height, std::int64_t(size - l.pixelStart)))
    return Fail(error, std::to_string(size - l.pixelStart) +
                           " bytes of run-length data cannot fill a picture of " +
                           std::to_string(l.width) + " x " + std::to_string(l.height) + " pixels");
  l.bits = TargetBits(h, l.raw);
  return true;
}

// Whole bytes of a section row that hold pixels: the file's row padding may hold anything,
// ours stays zero.
std::size_t PixelBytes(const Layout& l) {
  return std::size_t((std::int64_t(l.width) * l.bits + 7) / 8);
}

// A section for the layout with the colour table that data (the file's first `have` bytes)
// holds; null when it cannot be allocated.
HBITMAP NewSection(const Layout& l, const BYTE* data, std::size_t have) {
  HBITMAP dib = NewDibSection(l.width, l.height, l.bits);
  if (dib && l.bits <= 8) dib->colors = ReadColorTable(data, have, l.h, l.pixelStart);
  return dib;
}

// The pixels from the whole file in memory.
void FillFromMemory(const Layout& l, const BYTE* data, std::size_t size, DibSection& dib) {
  if (IsRle(l.h)) {
    DecodeRle(data + l.pixelStart, data + size, dib, l.topDown);
    return;
  }
  const std::size_t copyBytes = PixelBytes(l);
  for (int y = 0; y < l.height; ++y) {
    // File row 0 is the bottom row unless the picture is stored top-down.
    const BYTE* in = data + l.pixelStart + std::size_t(l.fileStride) * std::size_t(y);
    BYTE* out = dib.Row(l.topDown ? y : l.height - 1 - y);
    if (l.raw)
      std::memcpy(out, in, copyBytes);
    else
      DecodeRow(in, out, l.width, l.h);
  }
}

// Plain rows go straight from the file into the section, which keeps them in the same layout:
// no copy of the file in memory. `ahead` holds the first pixel bytes, read with the headers.
// False when the file gives fewer bytes than its rows need.
bool FillFromFile(const Layout& l, const BYTE* ahead, std::size_t aheadBytes, TPictureFile& file,
                  DibSection& dib) {
  const std::size_t total = dib.bits.size(), first = std::min(aheadBytes, total);
  std::memcpy(dib.bits.data(), ahead, first);
  if (first < total &&
      file.Read(dib.bits.data() + first, total - first) != std::int64_t(total - first))
    return false;
  if (l.topDown) {  // the file's first row is the top one, the section's the bottom one
    std::vector<BYTE> row(std::size_t(dib.stride));
    for (int y = 0; y < l.height / 2; ++y) {
      BYTE* a = dib.Row(y);
      BYTE* b = dib.Row(l.height - 1 - y);
      std::memcpy(row.data(), a, row.size());
      std::memcpy(a, b, row.size());
      std::memcpy(b, row.data(), row.size());
    }
  }
  const std::size_t copyBytes = PixelBytes(l);
  if (copyBytes < std::size_t(dib.stride))
    for (int y = 0; y < l.height; ++y)
      std::memset(dib.Row(y) + copyBytes, 0, std::size_t(dib.stride) - copyBytes);
  return true;
}

}  // namespace

bool TBitmap::LoadFromMemory(const BYTE* data, std::size_t size, std::string* error) {
  Layout l;
  if (!ReadLayout(data, size, size, l, error)) return false;
  HBITMAP dib = NewSection(l, data, size);
  if (!dib) return Fail(error, "the picture is too large");
  FillFromMemory(l, data, size, *dib);
  SetHandle(std::move(dib));
  if (error) error->clear();
  return true;
}

bool TBitmap::LoadFromFile(const std::string& path, std::string* error) {
  static const BYTE kSignature[] = {'B', 'M'};
  TPictureFile file;
  if (!file.Open(path, error)) return false;
  // The headers and the colour table lie in the first bytes.
  std::vector<BYTE> data(std::size_t(std::clamp<std::int64_t>(file.Size(), 0, 65536)));
  const std::int64_t got = file.Read(data.data(), data.size());
  if (got < 0) {
    if (error) *error = file.Why(TPictureFile::kReadError, kInvalid);
    return false;
  }
  data.resize(std::size_t(got));
  const std::size_t size = std::size_t(file.Size());
  Layout l;
  if (data.size() >= 18 && data.size() < size && data[0] == 'B' && data[1] == 'M') {
    if (!ReadLayout(data.data(), data.size(), size, l, error)) return false;
    if (l.raw && !IsRle(l.h) && l.pixelStart <= data.size()) {
      HBITMAP dib = NewSection(l, data.data(), data.size());
      if (!dib) return Fail(error, "the picture is too large");
      if (!FillFromFile(l, data.data() + l.pixelStart, data.size() - l.pixelStart, file, *dib))
        return Fail(error, "the pixel data is cut short");
      SetHandle(std::move(dib));
      if (error) error->clear();
      return true;
    }
  }
  const TPictureFile::Result read = file.ReadRest(data, kSignature, sizeof kSignature);
  file.Close();
  if (read != TPictureFile::kRead) {
    if (error) *error = file.Why(read, kInvalid);
    return false;
  }
  return LoadFromMemory(data.data(), data.size(), error);
}

std::vector<BYTE> TBitmap::SaveToMemory() const {
  if (!dib_) return {};
  const DibSection& d = *dib_;
  const std::size_t stride = std::size_t(DibStride(d.width, 24));
  const std::size_t imageBytes = stride * std::size_t(d.height);
  const std::size_t headerBytes = 14 + kInfoHeaderBytes;
  std::vector<BYTE> file(headerBytes + imageBytes, 0);
  BYTE* p = file.data();
  p[0] = 'B';
  p[1] = 'M';
  Put32(p + 2, DWORD(file.size()));
  Put32(p + 10, DWORD(headerBytes));
  Put32(p + 14, DWORD(kInfoHeaderBytes));
  Put32(p + 18, DWORD(d.width));
  Put32(p + 22, DWORD(d.height));
  Put16(p + 26, 1);
  Put16(p + 28, 24);
  Put32(p + 30, BI_RGB);
  Put32(p + 34, DWORD(imageBytes));
  BYTE* pixels = p + headerBytes;
  if (d.bitCount == 24) {
    std::memcpy(pixels, d.bits.data(), imageBytes);  // same bottom-up rows, same padding
  } else {
    for (int y = 0; y < d.height; ++y) {
      BYTE* out = pixels + stride * std::size_t(d.height - 1 - y);
      for (int x = 0; x < d.width; ++x) {
        const TColor c = d.Get(x, y);
        out[3 * x] = BYTE(GetBValue(c));
        out[3 * x + 1] = BYTE(GetGValue(c));
        out[3 * x + 2] = BYTE(GetRValue(c));
      }
    }
  }
  return file;
}

bool TBitmap::SaveToFile(const std::string& path) const {
  if (!dib_ || path.empty()) return false;
  const std::vector<BYTE> file = SaveToMemory();
  TSafeFile out;
  return out.Open(path) && out.Write(file.data(), file.size()) && out.Commit();
}
