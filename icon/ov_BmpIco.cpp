#include "icon/ov_BmpIco.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "icon/ov_IcoPng.h"
#include "platform/gdi/DibFormat.h"
#include "platform/gdi/Graphics.h"
#include "platform/sys/Messages.h"
#include "platform/sys/SafeFile.h"

namespace {

const TIconTexts kEnglish = {"Error Opening File for Reading", "Error Reading File",
                             "Error Seeking in File", "This IconResource has loaded icon!",
                             "Error"};
const TIconTexts kChinese = {"读取时打开文件错误", "错误读取文件", "在文件中搜索错误",
                             "这个图标资源已载入图标!", "错误"};
const TIconTexts* gTexts = &kEnglish;

bool KnownHeaderSize(DWORD size) {
  // BITMAPINFOHEADER, its V2 and V3 extensions, BITMAPV4HEADER and BITMAPV5HEADER.
  return size == kInfoHeaderBytes || size == 52 || size == 56 || size == 108 || size == 124;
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
  // Bytes of the mask inside the block: writers that leave the mask out, or store it cut short,
  // are common, and the image is whole without it.
  std::uint64_t andPresent = 0;
  // The block is already in the 40-byte plain form the writer stores, mask complete.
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
  if (h.biPlanes != 1 || !SupportedDibDepth(h.biBitCount)) return false;
  std::uint64_t masksBehind = 0;
  if (h.biCompression == BI_BITFIELDS) {
    // Only the masks that mean the plain layout: the pixels can then be kept as they are.
    if (h.biBitCount != 16 && h.biBitCount != 32) return false;
    if (h.biSize == 40) masksBehind = 12;
    if (std::uint64_t(40) + 12 > size) return false;
    const DWORD r = ReadDword(data + 40), g = ReadDword(data + 44), b = ReadDword(data + 48);
    if (!PlainMasks(h.biBitCount, r, g, b)) return false;
  } else if (h.biCompression != BI_RGB) {
    return false;
  }
  out.tableOffset = h.biSize + masksBehind;
  out.tableBytes = ColorTableBytes(h);
  out.pixelOffset = out.tableOffset + out.tableBytes;
  const std::uint64_t xorLine = std::uint64_t(RowStride(std::uint32_t(h.biWidth), h.biBitCount));
  const std::uint64_t andLine = std::uint64_t(RowStride(std::uint32_t(h.biWidth), 1));
  out.xorBytes = xorLine * std::uint64_t(height);
  out.andBytes = andLine * std::uint64_t(height);
  const std::uint64_t maskOffset = out.pixelOffset + out.xorBytes;
  if (maskOffset > size) return false;
  out.andPresent = std::min<std::uint64_t>(out.andBytes, size - maskOffset);
  if (h.biSize >= sizeof(BITMAPV5HEADER) && !ClearOfProfile(data, out)) return false;
  out.plain =
      h.biSize == kInfoHeaderBytes && h.biCompression == BI_RGB && out.andPresent == out.andBytes;
  return true;
}

// Mask bytes missing from a block: a 32-bit image takes them from its alpha, with black under
// a set bit so that the pixel is transparent, not inverting; other depths stay opaque.
void CompleteMask(BYTE* pixels, BYTE* mask, const Layout& l) {
  const std::uint64_t present = l.andPresent;
  std::memset(mask + present, 0, std::size_t(l.andBytes - present));
  if (l.header.biBitCount != 32) return;
  const int width = l.header.biWidth, height = l.header.biHeight / 2;
  const std::size_t andLine = std::size_t(RowStride(std::uint32_t(width), 1));
  for (int y = 0; y < height; ++y) {
    BYTE* row = pixels + std::size_t(y) * std::size_t(width) * 4;
    BYTE* maskRow = mask + std::size_t(y) * andLine;
    for (int x = 0; x < width; ++x) {
      if (std::size_t(y) * andLine + std::size_t(x / 8) < present || row[4 * x + 3] != 0) continue;
      std::memset(row + 4 * x, 0, 4);
      PutPackedIndex(maskRow, x, 1, 1);
    }
  }
}

// Copies header, colour table, colour part and mask into a new block with a 40-byte header,
// completing a mask that the block holds only in part.
bool MakePlain(TIconImageRec& rec, const Layout& l) {
  const std::uint64_t total = kInfoHeaderBytes + l.tableBytes + l.xorBytes + l.andBytes;
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[std::size_t(total)]);
  if (!block) return false;
  BITMAPINFOHEADER h = l.header;
  h.biSize = kInfoHeaderBytes;
  h.biCompression = BI_RGB;
  std::memcpy(block.get(), &h, sizeof h);
  BYTE* pixels = block.get() + kInfoHeaderBytes + l.tableBytes;
  std::memcpy(block.get() + kInfoHeaderBytes, rec.Data.get() + l.tableOffset,
              std::size_t(l.tableBytes));
  std::memcpy(pixels, rec.Data.get() + l.pixelOffset, std::size_t(l.xorBytes + l.andPresent));
  if (l.andPresent < l.andBytes) CompleteMask(pixels, pixels + l.xorBytes, l);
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

void ShowError(const std::string& fileName, const char* text) {
  MessageBox(nullptr, text, fileName, MB_OK | MB_ICONERROR);
}

bool ReadWord(std::FILE* f, WORD& w) {
  BYTE b[2];
  if (std::fread(b, 1, 2, f) != 2) return false;
  w = WORD(b[0] | (b[1] << 8));
  return true;
}

}  // namespace

void CopyName(char (&dst)[256], const std::string& src) {
  std::size_t n = src.size();
  if (n > 255) {
    n = 255;
    while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

void SetIconTextSet(TIconTextSet set) {
  gTexts = set == TIconTextSet::Chinese ? &kChinese : &kEnglish;
}

const TIconTexts& IconTexts() { return *gTexts; }

void MoveBlock(void* Dst, const void* Src, std::size_t Count) {
  if (Count) std::memmove(Dst, Src, Count);
}

int AlignedLineBytes(DWORD Bits) { return int(RowStride(Bits, 1)); }

int XorLineBytes(const BITMAPINFOHEADER& Header) {
  return int(RowStride(std::uint32_t(Header.biWidth), DWORD(Header.biPlanes) * Header.biBitCount));
}

WORD ColorTableCount(const BITMAPINFOHEADER& Header) {
  if (Header.biClrUsed != 0) return WORD(Header.biClrUsed & 0xFFFF);
  // Only the depths of icon images have a table; 2 bits is none of them.
  return SupportedDibDepth(Header.biBitCount) ? WORD(FullColorCount(Header.biBitCount)) : 0;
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
  h.biSize = kInfoHeaderBytes;
  h.biWidth = Width;
  h.biHeight = Height;
  h.biPlanes = 1;
  h.biBitCount = BitCount;
  std::memcpy(block.get(), &h, sizeof h);
  const std::vector<RGBQUAD>& table = DefaultColorTable(BitCount);
  if (!table.empty())
    std::memcpy(block.get() + kInfoHeaderBytes, table.data(), table.size() * sizeof(RGBQUAD));
  return block;
}

bool SetMaskBit(BYTE* Mask, int Width, int Height, int X, int Y, bool Value) {
  if (!Mask || X < 0 || Y < 0 || X >= Width || Y >= Height) return false;
  BYTE* row = Mask + std::size_t(AlignedLineBytes(DWORD(Width))) * std::size_t(Height - Y - 1);
  PutPackedIndex(row, X, 1, Value ? 1 : 0);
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

namespace {

// Rec's block becomes the 32-bit block of the PNG image in Data.
bool DecodeInto(TIconImageRec& Rec, const BYTE* Data, std::size_t Size) {
  DWORD size = 0;
  std::unique_ptr<BYTE[]> block = DecodePngBlock(Data, Size, kMaxIconSide, size);
  if (!block) return false;
  Rec.Data = std::move(block);
  Rec.DataSize = size;
  return true;
}

}  // namespace

bool PrepareImageBlock(TIconImageRec& Rec) {
  ClearParts(Rec);
  if (IsPngBlock(Rec.Data.get(), Rec.DataSize)) {
    if (!DecodeInto(Rec, Rec.Data.get(), Rec.DataSize)) return false;
  } else {
    Layout l;
    if (!Measure(Rec.Data.get(), Rec.DataSize, l)) return false;
    if (!l.plain && !MakePlain(Rec, l)) return false;
  }
  return LinkImageParts(Rec);
}

std::size_t PreparedBlockBytes(const BYTE* Data, std::size_t Size) {
  if (!Data || Size > kMaxIconBlockBytes) return 0;
  if (IsPngBlock(Data, Size)) {
    DWORD w = 0, h = 0;
    if (!PngSides(Data, Size, w, h) || w < 1 || h < 1 || w > kMaxIconSide || h > kMaxIconSide)
      return 0;
    return kInfoHeaderBytes + std::size_t(w) * h * 4 + std::size_t(RowStride(w, 1)) * h;
  }
  Layout l;
  if (!Measure(Data, DWORD(Size), l)) return 0;
  // A block in the plain form is kept whole, bytes behind its mask included; another is copied
  // into that form (see MakePlain).
  return l.plain ? Size : std::size_t(kInfoHeaderBytes + l.tableBytes + l.xorBytes + l.andBytes);
}

namespace {

// Where the reader takes its bytes from: a file image in memory or an open file, so that a file
// costs only the memory of its blocks.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Copies Count bytes from Offset into Dst.
  virtual TIconReadError Read(std::uint64_t Offset, void* Dst, std::size_t Count) = 0;
};

class MemorySource : public ByteSource {
 public:
  MemorySource(const BYTE* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  TIconReadError Read(std::uint64_t offset, void* dst, std::size_t count) override {
    if (offset > size_ || count > size_ - offset) return TIconReadError::Read;
    if (count) std::memcpy(dst, data_ + offset, count);
    return TIconReadError::None;
  }

 private:
  const BYTE* data_;
  std::size_t size_;
};

class FileSource : public ByteSource {
 public:
  FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  TIconReadError Read(std::uint64_t offset, void* dst, std::size_t count) override {
    if (::lseek(fd_, off_t(offset), SEEK_SET) < 0) return TIconReadError::Seek;
    auto* p = static_cast<BYTE*>(dst);
    while (count > 0) {
      const ssize_t n = ::read(fd_, p, count);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return TIconReadError::Read;
      p += n;
      count -= std::size_t(n);
    }
    return TIconReadError::None;
  }

 private:
  int fd_;
  std::uint64_t size_;
};

WORD Word(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }

TIconFileResult Refuse(TIconReadError error, int image = -1) {
  TIconFileResult r;
  r.Error = error;
  r.Image = image;
  return r;
}

// Takes the block as it stands into Out when PrepareImageBlock would take it (but for a PNG
// image's data), with the fields its group entry gives.
bool TakeAsStored(TIconImageRec& img, TIcoBlock& out) {
  if (IsPngBlock(img.Data.get(), img.DataSize)) {
    if (!CheckPngHeader(img.Data.get(), img.DataSize, kMaxIconSide, out.Width, out.Height))
      return false;
    out.BitCount = 32;
    out.Png = true;
  } else {
    Layout l;
    if (!Measure(img.Data.get(), img.DataSize, l)) return false;
    out.Width = DWORD(l.header.biWidth);
    out.Height = DWORD(l.header.biHeight / 2);
    out.BitCount = DWORD(l.header.biPlanes) * l.header.biBitCount;
    out.Colors = ColorTableCount(l.header);
  }
  out.Data = std::move(img.Data);
  out.DataSize = img.DataSize;
  img.DataSize = 0;
  return true;
}

// With Stored, the blocks go there as they stand and the record keeps none.
TIconFileResult Parse(ByteSource& src, const std::string& fileName,
                      std::vector<TIcoBlock>* stored = nullptr) {
  BYTE head[6];
  if (src.Read(0, head, sizeof head) != TIconReadError::None)
    return Refuse(TIconReadError::NotIcon);
  const WORD type = Word(head + 2);
  DWORD count = Word(head + 4);
  if (Word(head) != 0 || (type != 1 && type != 2) || count == 0)
    return Refuse(TIconReadError::NotIcon);
  if (count > kMaxIconImages) count = kMaxIconImages;

  TIcoDirEntry dir[kMaxIconImages];
  if (src.Read(sizeof head, dir, sizeof dir[0] * count) != TIconReadError::None)
    return Refuse(TIconReadError::Read);
  std::unique_ptr<TIconResource> rec(new (std::nothrow) TIconResource);
  if (!rec) return Refuse(TIconReadError::OutOfMemory);
  rec->NumImages = count;
  rec->SourceImages = Word(head + 4);
  CopyName(rec->IcoFileName, fileName);

  for (DWORD i = 0; i < count; ++i) {
    TIconImageRec& img = rec->Images[i];
    const TIcoDirEntry& e = dir[i];
    // A block must lie in the file: nothing larger is ever allocated.
    if (std::uint64_t(e.dwImageOffset) + e.dwBytesInRes > src.Size() ||
        e.dwBytesInRes > kMaxIconBlockBytes)
      return Refuse(TIconReadError::Read, int(i));
    img.Data.reset(new (std::nothrow) BYTE[e.dwBytesInRes ? e.dwBytesInRes : 1]);
    if (!img.Data) return Refuse(TIconReadError::OutOfMemory, int(i));
    img.DataSize = e.dwBytesInRes;
    const TIconReadError read = src.Read(e.dwImageOffset, img.Data.get(), e.dwBytesInRes);
    if (read != TIconReadError::None) return Refuse(read, int(i));
    if (stored) {
      TIcoBlock b;
      if (!TakeAsStored(img, b)) return Refuse(TIconReadError::BadImage, int(i));
      stored->push_back(std::move(b));
    } else if (!PrepareImageBlock(img)) {
      return Refuse(TIconReadError::BadImage, int(i));
    }
    if (type == 2) img.HotSpot = TPoint{e.wPlanes, e.wBitCount};
  }
  TIconFileResult r;
  r.Record = std::move(rec);
  return r;
}

}  // namespace

const char* IconReadErrorText(TIconReadError Error) {
  const TIconTexts& t = IconTexts();
  switch (Error) {
    case TIconReadError::Open:
      return t.OpenError;
    case TIconReadError::Seek:
      return t.SeekError;
    case TIconReadError::Read:
    case TIconReadError::BadImage:
    case TIconReadError::OutOfMemory:
      return t.ReadError;
    default:
      return nullptr;
  }
}

void ShowIconReadError(const std::string& Caption, TIconReadError Error) {
  if (const char* text = IconReadErrorText(Error)) ShowError(Caption, text);
}

TIconFileResult ParseIcoFile(const BYTE* Data, std::size_t Size, const std::string& FileName) {
  MemorySource src(Data, Data ? Size : 0);
  return Parse(src, FileName);
}

TIconReadError ParseImageBlock(const BYTE* Data, std::size_t Size, TIconImageRec& Rec) {
  Rec = TIconImageRec{};
  if (!Data || Size > kMaxIconBlockBytes) return TIconReadError::BadImage;
  if (IsPngBlock(Data, Size)) {
    // Decoded from where it lies: a copy of the PNG would only be thrown away.
    if (DecodeInto(Rec, Data, Size) && LinkImageParts(Rec)) return TIconReadError::None;
  } else {
    Rec.Data.reset(new (std::nothrow) BYTE[Size ? Size : 1]);
    if (!Rec.Data) return TIconReadError::OutOfMemory;
    if (Size) std::memcpy(Rec.Data.get(), Data, Size);
    Rec.DataSize = DWORD(Size);
    if (PrepareImageBlock(Rec)) return TIconReadError::None;
  }
  Rec = TIconImageRec{};
  return TIconReadError::BadImage;
}

namespace {

// The file's blocks parsed, showing nothing; with Stored, as they stand.
TIconFileResult ReadFile(const std::string& fileName, std::vector<TIcoBlock>* stored) {
  // Not blocking: opening a pipe or device would otherwise wait for a writer.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st;
  // Read only while no save of ours writes the file, and its size taken once none does.
  TReadLock lock;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !lock.Take(fd) ||
      ::fstat(fd, &st) != 0) {
    lock.Release();
    if (fd >= 0) ::close(fd);
    return Refuse(TIconReadError::Open);
  }
  FileSource src(fd, std::uint64_t(st.st_size));
  TIconFileResult r = Parse(src, fileName, stored);
  lock.Release();
  ::close(fd);
  return r;
}

}  // namespace

std::unique_ptr<TIconResource> ReadIcoFile(const std::string& FileName) {
  TIconFileResult r = ReadFile(FileName, nullptr);
  ShowIconReadError(FileName, r.Error);
  return std::move(r.Record);
}

TIcoBlocksResult ReadIcoBlocks(const std::string& FileName) {
  TIcoBlocksResult r;
  const TIconFileResult read = ReadFile(FileName, &r.Blocks);
  r.Error = read.Error;
  if (read.Record) r.SourceImages = read.Record->SourceImages;
  return r;
}

bool CheckIcoBlockData(const std::vector<TIcoBlock>& Blocks) {
  for (const TIcoBlock& b : Blocks)
    if (b.Png && !CheckPngImageData(b.Data.get(), b.DataSize, kMaxIconSide)) return false;
  return true;
}
