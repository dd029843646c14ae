#include "icon/ov_BmpIco.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/gdi/Graphics.h"
#include "platform/sys/Messages.h"
#include "icon/ov_IcoPng.h"

namespace {

const TIconTexts kEnglish = {"Error Opening File for Reading", "Error Reading File",
                             "Error Seeking in File", "This IconResource has loaded icon!",
                             "Error"};
const TIconTexts kChinese = {"读取时打开文件错误", "错误读取文件", "在文件中搜索错误",
                             "这个图标资源已载入图标!", "错误"};
const TIconTexts* gTexts = &kEnglish;

bool SupportedDepth(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

bool KnownHeaderSize(DWORD size) {
  // BITMAPINFOHEADER, its V2 and V3 extensions, BITMAPV4HEADER and BITMAPV5HEADER.
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

DWORD ReadDword(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Where the parts of a block lie, all checked to fit in the block.
struct Layout {
  BITMAPINFOHEADER header;
  std::uint64_t tableOffset = 0;  // behind the header and any bit masks
  std::uint64_t tableBytes = 0;
  std::uint64_t pixelOffset = 0;
  std::uint64_t xorBytes = 0;
  std::uint64_t andBytes = 0;
  // The block is already in the 40-byte plain form the writer stores.
  bool plain = false;
};

// An embedded colour profile that lies where the pixels or the mask should be means that they
// are not all there.
bool ClearOfProfile(const BYTE* data, const Layout& l) {
  BITMAPV5HEADER v5;
  std::memcpy(&v5, data, sizeof v5);
  constexpr DWORD kEmbedded = 0x4D424544;  // 'MBED'
  if (v5.bV5CSType != kEmbedded || v5.bV5ProfileSize == 0) return true;
  const std::uint64_t from = v5.bV5ProfileData, to = from + v5.bV5ProfileSize;
  const std::uint64_t partsFrom = l.tableOffset, partsTo = l.pixelOffset + l.xorBytes + l.andBytes;
  return to <= partsFrom || from >= partsTo;
}

// Takes nothing on trust: every size is computed in 64 bits and checked against the block.
bool Measure(const BYTE* data, DWORD size, Layout& out) {
  if (!data || size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER& h = out.header;
  std::memcpy(&h, data, sizeof h);
  if (!KnownHeaderSize(h.biSize) || h.biSize > size) return false;
  const int height = h.biHeight / 2;
  if (h.biWidth < 1 || h.biWidth > kMaxIconSide || height < 1 || height > kMaxIconSide)
    return false;
  if (h.biPlanes != 1 || !SupportedDepth(h.biBitCount)) return false;
  std::uint64_t masksBehind = 0;
  if (h.biCompression == BI_BITFIELDS) {
    // Only the masks that mean the plain layout: the pixels can then be kept as they are.
    if (h.biBitCount != 16 && h.biBitCount != 32) return false;
    if (h.biSize == 40) masksBehind = 12;
    if (std::uint64_t(40) + 12 > size) return false;
    const DWORD r = ReadDword(data + 40), g = ReadDword(data + 44), b = ReadDword(data + 48);
    const bool standard = h.biBitCount == 16 ? (r == 0x7C00 && g == 0x03E0 && b == 0x001F)
                                             : (r == 0xFF0000 && g == 0x00FF00 && b == 0x0000FF);
    if (!standard) return false;
  } else if (h.biCompression != BI_RGB) {
    return false;
  }
  out.tableOffset = h.biSize + masksBehind;
  out.tableBytes = ColorTableBytes(h);
  out.pixelOffset = out.tableOffset + out.tableBytes;
  const std::uint64_t xorLine = ((std::uint64_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  const std::uint64_t andLine = ((std::uint64_t(h.biWidth) + 31) / 32) * 4;
  out.xorBytes = xorLine * std::uint64_t(height);
  out.andBytes = andLine * std::uint64_t(height);
  if (out.pixelOffset + out.xorBytes + out.andBytes > size) return false;
  if (h.biSize >= sizeof(BITMAPV5HEADER) && !ClearOfProfile(data, out)) return false;
  out.plain = h.biSize == 40 && h.biCompression == BI_RGB;
  return true;
}

// Copies header, colour table, colour part and mask into a new block with a 40-byte header.
bool MakePlain(TIconImageRec& rec, const Layout& l) {
  const std::uint64_t total = 40 + l.tableBytes + l.xorBytes + l.andBytes;
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[std::size_t(total)]);
  if (!block) return false;
  BITMAPINFOHEADER h = l.header;
  h.biSize = 40;
  h.biCompression = BI_RGB;
  std::memcpy(block.get(), &h, sizeof h);
  std::memcpy(block.get() + 40, rec.Data.get() + l.tableOffset, std::size_t(l.tableBytes));
  std::memcpy(block.get() + 40 + l.tableBytes, rec.Data.get() + l.pixelOffset,
              std::size_t(l.xorBytes + l.andBytes));
  rec.Data = std::move(block);
  rec.DataSize = DWORD(total);
  return true;
}

void ClearParts(TIconImageRec& rec) {
  rec.Header = nullptr;
  rec.XorPixels = nullptr;
  rec.AndMask = nullptr;
  rec.Width = rec.Height = rec.BitCount = 0;
}

// Copies a name of at most 255 bytes, not cutting a UTF-8 character in two.
void CopyName(char (&dst)[256], const std::string& src) {
  std::size_t n = src.size();
  if (n > 255) {
    n = 255;
    while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

void ShowError(const std::string& fileName, const char* text) {
  MessageBox(nullptr, text, fileName, MB_OK | MB_ICONERROR);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool ReadWord(std::FILE* f, WORD& w) {
  BYTE b[2];
  if (std::fread(b, 1, 2, f) != 2) return false;
  w = WORD(b[0] | (b[1] << 8));
  return true;
}

}  // namespace

void SetIconTextSet(TIconTextSet set) {
  gTexts = set == TIconTextSet::Chinese ? &kChinese : &kEnglish;
}

const TIconTexts& IconTexts() { return *gTexts; }

void MoveBlock(void* Dst, const void* Src, std::size_t Count) {
  if (Count) std::memmove(Dst, Src, Count);
}

int AlignedLineBytes(DWORD Bits) { return int(((std::uint64_t(Bits) + 31) / 32) * 4); }

int XorLineBytes(const BITMAPINFOHEADER& Header) {
  return int(
      ((std::uint64_t(std::uint32_t(Header.biWidth)) * Header.biPlanes * Header.biBitCount + 31) /
       32) *
      4);
}

WORD ColorTableCount(const BITMAPINFOHEADER& Header) {
  if (Header.biClrUsed != 0) return WORD(Header.biClrUsed & 0xFFFF);
  switch (Header.biBitCount) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

DWORD ColorTableBytes(const BITMAPINFOHEADER& Header) { return 4 * DWORD(ColorTableCount(Header)); }

BYTE* PixelDataStart(BITMAPINFOHEADER* Header) {
  return reinterpret_cast<BYTE*>(Header) + Header->biSize + ColorTableBytes(*Header);
}

const BYTE* PixelDataStart(const BITMAPINFOHEADER* Header) {
  return reinterpret_cast<const BYTE*>(Header) + Header->biSize + ColorTableBytes(*Header);
}

std::unique_ptr<BYTE[]> NewBitmapInfo(int Width, int Height, WORD BitCount) {
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[kBitmapInfoBytes]());
  if (!block) return nullptr;
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = Width;
  h.biHeight = Height;
  h.biPlanes = 1;
  h.biBitCount = BitCount;
  std::memcpy(block.get(), &h, sizeof h);
  const std::vector<RGBQUAD>& table = DefaultColorTable(BitCount);
  if (!table.empty()) std::memcpy(block.get() + 40, table.data(), table.size() * sizeof(RGBQUAD));
  return block;
}

bool SetMaskBit(BYTE* Mask, int Width, int Height, int X, int Y, bool Value) {
  if (!Mask || X < 0 || Y < 0 || X >= Width || Y >= Height) return false;
  BYTE& b = Mask[std::size_t(AlignedLineBytes(DWORD(Width))) * std::size_t(Height - Y - 1) +
                 std::size_t(X / 8)];
  const BYTE bit = BYTE(0x80 >> (X % 8));
  b = Value ? BYTE(b | bit) : BYTE(b & ~bit);
  return true;
}

WORD ReadDirHeader(std::FILE* File) {
  WORD reserved, type, count;
  if (!File || !ReadWord(File, reserved) || !ReadWord(File, type) || !ReadWord(File, count))
    return 0;
  if (reserved != 0 || (type != 1 && type != 2)) return 0;
  return count;
}

bool LinkImageParts(TIconImageRec& Rec) {
  Layout l;
  if (!Measure(Rec.Data.get(), Rec.DataSize, l) || !l.plain) {
    ClearParts(Rec);
    return false;
  }
  Rec.Header = reinterpret_cast<BITMAPINFOHEADER*>(Rec.Data.get());
  Rec.Width = DWORD(l.header.biWidth);
  Rec.Height = DWORD(l.header.biHeight / 2);
  Rec.BitCount = DWORD(l.header.biPlanes) * l.header.biBitCount;
  Rec.XorPixels = Rec.Data.get() + l.pixelOffset;
  Rec.AndMask = Rec.XorPixels + l.xorBytes;
  return true;
}

bool PrepareImageBlock(TIconImageRec& Rec) {
  ClearParts(Rec);
  if (IsPngBlock(Rec.Data.get(), Rec.DataSize)) {
    DWORD size = 0;
    std::unique_ptr<BYTE[]> block =
        DecodePngBlock(Rec.Data.get(), Rec.DataSize, kMaxIconSide, size);
    if (!block) return false;
    Rec.Data = std::move(block);
    Rec.DataSize = size;
  } else {
    Layout l;
    if (!Measure(Rec.Data.get(), Rec.DataSize, l)) return false;
    if (!l.plain && !MakePlain(Rec, l)) return false;
  }
  return LinkImageParts(Rec);
}

std::unique_ptr<TIconResource> ReadIcoFile(const std::string& FileName) {
  const TIconTexts& texts = IconTexts();
  // Not blocking: opening a pipe or device would otherwise wait for a writer.
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    ShowError(FileName, texts.OpenError);
    return nullptr;
  }
  FilePtr file(::fdopen(fd, "rb"));
  if (!file) {
    ::close(fd);
    ShowError(FileName, texts.OpenError);
    return nullptr;
  }
  const std::uint64_t fileSize = std::uint64_t(st.st_size);

  std::unique_ptr<TIconResource> rec(new (std::nothrow) TIconResource);
  if (!rec) return nullptr;
  // The type word decides whether the entries carry hot spots.
  WORD type = 0;
  if (std::fseek(file.get(), 2, SEEK_SET) != 0 || !ReadWord(file.get(), type)) type = 0;
  std::rewind(file.get());
  DWORD count = ReadDirHeader(file.get());
  if (count == 0) return nullptr;
  if (count > kMaxIconImages) count = kMaxIconImages;
  rec->NumImages = count;
  CopyName(rec->IcoFileName, FileName);

  TIcoDirEntry dir[kMaxIconImages];
  for (DWORD i = 0; i < count; ++i) {
    if (std::fread(&dir[i], 1, sizeof dir[i], file.get()) != sizeof dir[i]) {
      ShowError(FileName, texts.ReadError);
      return nullptr;
    }
  }
  for (DWORD i = 0; i < count; ++i) {
    TIconImageRec& img = rec->Images[i];
    const TIcoDirEntry& e = dir[i];
    // A block must lie in the file: nothing larger is ever allocated.
    if (std::uint64_t(e.dwImageOffset) + e.dwBytesInRes > fileSize ||
        e.dwBytesInRes > kMaxIconBlockBytes) {
      ShowError(FileName, texts.ReadError);
      return nullptr;
    }
    img.Data.reset(new (std::nothrow) BYTE[e.dwBytesInRes ? e.dwBytesInRes : 1]);
    if (!img.Data) {
      ShowError(FileName, texts.ReadError);
      return nullptr;
    }
    img.DataSize = e.dwBytesInRes;
    if (::fseeko(file.get(), off_t(e.dwImageOffset), SEEK_SET) != 0) {
      ShowError(FileName, texts.SeekError);
      return nullptr;
    }
    if (std::fread(img.Data.get(), 1, e.dwBytesInRes, file.get()) != e.dwBytesInRes ||
        !PrepareImageBlock(img)) {
      ShowError(FileName, texts.ReadError);
      return nullptr;
    }
    if (type == 2) img.HotSpot = TPoint{e.wPlanes, e.wBitCount};
  }
  return rec;
}
