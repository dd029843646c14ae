// File half of ov_BmpIco: the .ico/.cur format, the records that hold the images as
// stored, the bitmap-header arithmetic and the default colour tables of new images.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi_types.h"

constexpr int kMaxIconImages = 32;
// The largest side of an image: the reader refuses larger ones, so the document makes none.
constexpr int kMaxIconSide = 1024;
// Largest image block read: a 1024 x 1024 32-bit image with its mask needs under 5 MiB, and a
// PNG block of that picture barely more; the cap keeps a file of many entries from costing many
// times its size in memory.
constexpr unsigned kMaxIconBlockBytes = 16u << 20;

#pragma pack(push, 1)
// Directory entry of an icon or cursor file.
struct TIcoDirEntry {
  BYTE bWidth;
  BYTE bHeight;
  BYTE bColorCount;
  BYTE bReserved;
  WORD wPlanes;    // hot-spot X in a cursor file
  WORD wBitCount;  // hot-spot Y in a cursor file
  DWORD dwBytesInRes;
  DWORD dwImageOffset;
};

// Entry of an icon-group resource.
struct TGroupIconEntry {
  BYTE bWidth;
  BYTE bHeight;
  BYTE bColorCount;
  BYTE bReserved;
  WORD wPlanes;
  WORD wBitCount;
  DWORD dwBytesInRes;
  WORD nID;
};
#pragma pack(pop)

static_assert(sizeof(TIcoDirEntry) == 16, "TIcoDirEntry layout");
static_assert(sizeof(TGroupIconEntry) == 14, "TGroupIconEntry layout");

// One image as stored. Header, XorPixels and AndMask point into Data for a block that was
// read, and into XorBlock/AndBlock for a new image.
struct TIconImageRec {
  DWORD Width = 0;
  DWORD Height = 0;
  DWORD BitCount = 0;
  std::unique_ptr<BYTE[]> Data;
  DWORD DataSize = 0;
  BITMAPINFOHEADER* Header = nullptr;
  BYTE* XorPixels = nullptr;
  BYTE* AndMask = nullptr;
  std::unique_ptr<BYTE[]> XorBlock;
  std::unique_ptr<BYTE[]> AndBlock;
  // The hot spot of a cursor file's entry; (0, 0) otherwise.
  TPoint HotSpot;
};

struct TIconResource {
  DWORD Reserved = 0;
  char IcoFileName[256] = {};
  char ModuleName[256] = {};
  DWORD NumImages = 0;
  TIconImageRec Images[kMaxIconImages];
  // The images the file or group held, which may exceed the kMaxIconImages kept; 0 for a
  // record the document made itself.
  DWORD SourceImages = 0;
};
using PIconResource = TIconResource*;

// Copies a name into a record's name field: at most 255 bytes, never cutting a UTF-8 character
// in two.
void CopyName(char (&Dst)[256], const std::string& Src);

// ---- texts --------------------------------------------------------------------------------

// The reader's and the load guard's texts are the program's own.
enum class TIconTextSet { English, Chinese };

struct TIconTexts {
  const char* OpenError;
  const char* ReadError;
  const char* SeekError;
  const char* LoadedError;  // the document's load guard
  const char* LoadedCaption;
};

void SetIconTextSet(TIconTextSet set);
const TIconTexts& IconTexts();

// ---- header arithmetic --------------------------------------------------------------------

// Copies Count bytes; the blocks may overlap.
void MoveBlock(void* Dst, const void* Src, std::size_t Count);
// Bytes of a row of Bits bits, rounded up to a multiple of 4.
int AlignedLineBytes(DWORD Bits);
// Bytes of one row of the colour part.
int XorLineBytes(const BITMAPINFOHEADER& Header);
WORD ColorTableCount(const BITMAPINFOHEADER& Header);
// 32 bits wide: a table of biClrUsed entries can exceed 64 KiB.
DWORD ColorTableBytes(const BITMAPINFOHEADER& Header);
// First byte of the colour part behind the header and its colour table.
BYTE* PixelDataStart(BITMAPINFOHEADER* Header);
const BYTE* PixelDataStart(const BITMAPINFOHEADER* Header);

// A new zero-filled block of a 40-byte header and room for 256 colour entries, with the default
// colour table of BitCount. Height is stored unchanged (twice the image height for a colour part).
[[nodiscard]] std::unique_ptr<BYTE[]> NewBitmapInfo(int Width, int Height, WORD BitCount);
constexpr std::size_t kBitmapInfoBytes = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);

// Sets (Value) or clears the mask bit of pixel (X, Y), Y counted from the top.
// False, with nothing changed, for a point outside the mask.
bool SetMaskBit(BYTE* Mask, int Width, int Height, int X, int Y, bool Value);

// ---- reading ------------------------------------------------------------------------------

// Why the reader refused a file or a block.
enum class TIconReadError {
  None,
  NotIcon,      // no icon or cursor header: no message, the caller says so in its own words
  Open,         // the file does not exist or cannot be opened
  Read,         // the directory or a block lies outside the file or cannot be read in full
  Seek,         // the file position cannot be set to a block
  BadImage,     // a block that holds no image we can use
  OutOfMemory,  // a block or the record cannot be allocated
};

// The reader's text for a refusal in the program's text set; null for None and NotIcon.
const char* IconReadErrorText(TIconReadError Error);
// Shows the text of Error as the reader does: no owner, Caption as caption, the error icon.
void ShowIconReadError(const std::string& Caption, TIconReadError Error);

struct [[nodiscard]] TIconFileResult {
  std::unique_ptr<TIconResource> Record;  // null on refusal
  TIconReadError Error = TIconReadError::None;
  int Image = -1;  // the image whose entry or block was refused, -1 for the file as a whole
};

// Reads and checks the 6-byte header: the image count, or 0 for a file that is no icon or cursor.
WORD ReadDirHeader(std::FILE* File);

// Parses an icon or cursor file held in memory into a new record, showing nothing. FileName
// goes into the record's IcoFileName.
TIconFileResult ParseIcoFile(const BYTE* Data, std::size_t Size,
                             const std::string& FileName = std::string());

// Parses one image block (of a file, or an icon resource of a module) into Rec, in the form the
// document works with (see PrepareImageBlock). On refusal Rec holds no image.
[[nodiscard]] TIconReadError ParseImageBlock(const BYTE* Data, std::size_t Size,
                                             TIconImageRec& Rec);

// Sets Header, Width, Height, BitCount, XorPixels and AndMask from Data. False when the block
// does not hold a 40-byte header of a supported form with its colour table, colour part and
// mask; the part pointers are then null.
[[nodiscard]] bool LinkImageParts(TIconImageRec& Rec);

// Brings a block as found in a file or module into the form the document works with: a PNG
// image becomes a 32-bit block with its mask, a V4 or V5 header the 40-byte form; then links the
// parts. False for a block that cannot be used (bad header, parts outside the block, a side over
// kMaxIconSide).
[[nodiscard]] bool PrepareImageBlock(TIconImageRec& Rec);

// The bytes PrepareImageBlock's block of this one takes, read from the headers without
// decoding; 0 for a block it refuses on its headers.
std::size_t PreparedBlockBytes(const BYTE* Data, std::size_t Size);

// Reads a whole icon or cursor file into a new record, or null after showing why.
[[nodiscard]] std::unique_ptr<TIconResource> ReadIcoFile(const std::string& FileName);

// An image block as the file stores it, with the fields of its entry in a module's icon group.
struct TIcoBlock {
  DWORD Width = 0;
  DWORD Height = 0;
  DWORD BitCount = 0;
  WORD Colors = 0;   // entries of its colour table
  bool Png = false;  // a PNG image, whose pixel data CheckIcoBlockData checks
  std::unique_ptr<BYTE[]> Data;
  DWORD DataSize = 0;
};

struct [[nodiscard]] TIcoBlocksResult {
  std::vector<TIcoBlock> Blocks;  // those before the refused one, if any
  TIconReadError Error = TIconReadError::None;
  DWORD SourceImages = 0;  // the images the file's directory counts, past 32 too; 0 if refused
};

// The blocks of an icon or cursor file as they stand, for writing elsewhere (a PNG image stays a
// PNG), showing nothing. A block is refused as ReadIcoFile refuses it, but for the compressed
// pixel data of PNG images, which CheckIcoBlockData checks. The file is one ReadIcoFile takes
// when both take it; when CheckIcoBlockData refuses blocks of a refused file, its refusal
// (BadImage) is the one ReadIcoFile gives, as it comes first.
TIcoBlocksResult ReadIcoBlocks(const std::string& FileName);
// Shows nothing and reads only the blocks: it may run on a thread of its own.
[[nodiscard]] bool CheckIcoBlockData(const std::vector<TIcoBlock>& Blocks);
