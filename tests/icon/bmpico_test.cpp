/*
 * Tests the bitmap-header arithmetic helpers and the icon readers. Covered are line and
 * colour-table sizes, mask bits, default palettes, the directory header, and the full reading of
 * well-formed, damaged, PNG and widened-header blocks. The ReadIco fixture writes each byte vector
 * to a temporary file and reads it with ReadIcoFile. It also parses the same bytes in memory with
 * ParseIcoFile and requires both to agree, with exactly one message shown when the parser's error
 * has text. ReadBoth also compares against ReadIcoBlocks plus CheckIcoBlockData, which keep blocks
 * as stored. TearDown restores the English text set, since one test switches that global.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>

#include "RecordingMessages.h"
#include "ico_fixture.h"
#include "icon/ov_BmpIco.h"

using namespace icofix;

namespace {

// Fills only the fields the size helpers read; value-initialisation leaves compression, image size
// and the rest at zero, and biSize 40 marks the plain header.
BITMAPINFOHEADER Header(int w, int h, int bits, DWORD clrUsed = 0) {
  BITMAPINFOHEADER hd{};
  hd.biSize = 40;
  hd.biWidth = w;
  hd.biHeight = h;
  hd.biPlanes = 1;
  hd.biBitCount = WORD(bits);
  hd.biClrUsed = clrUsed;
  return hd;
}

// Palette entry i starts right after the 40-byte header, so entry 2 is at byte 48; memcpy avoids
// reading an RGBQUAD through a misaligned pointer.
RGBQUAD EntryOf(const BYTE* info, int i) {
  RGBQUAD q;
  std::memcpy(&q, info + 40 + 4 * i, 4);
  return q;
}

// A match also requires the reserved byte to be 0, so a palette written with stray fourth bytes
// fails.
bool Same(const RGBQUAD& q, int r, int g, int b) {
  return q.rgbRed == r && q.rgbGreen == g && q.rgbBlue == b && q.rgbReserved == 0;
}

}  // namespace

// AlignedLineBytes rounds a row's bit count up to a multiple of 4 bytes: 33 bits need 5 bytes,
// which becomes 8; 48 * 24 = 1152 bits is exactly 144 bytes; 0 stays 0.
TEST(HeaderArithmetic, LineBytes) {
  const struct {
    DWORD bits;
    int bytes;
  } cases[] = {{0, 0}, {1, 4}, {32, 4}, {33, 8}, {64, 8}, {16 * 4, 8}, {48 * 24, 144}};
  for (const auto& c : cases) EXPECT_EQ(AlignedLineBytes(c.bits), c.bytes) << c.bits;

  // XorLineBytes uses width and bit count only: 16 pixels of 4 bits are 64 bits, which is 8 bytes,
  // whatever the height.
  EXPECT_EQ(XorLineBytes(Header(16, 32, 4)), 8);
  EXPECT_EQ(XorLineBytes(Header(48, 96, 24)), 144);
  // 10 pixels of 8 bits are 10 bytes, padded to 12.
  EXPECT_EQ(XorLineBytes(Header(10, 20, 8)), 12);
  EXPECT_EQ(XorLineBytes(Header(16, 32, 1)), 4);
}

// Expected counts: a nonzero biClrUsed wins, even at 24 bits; otherwise 2^bits up to 8 bits and 0
// above. The last case expects 16, the low 16 bits of 0x10010.
TEST(HeaderArithmetic, ColorTables) {
  const struct {
    int bits;
    DWORD clrUsed;
    WORD count;
  } cases[] = {{1, 0, 2},  {4, 0, 16}, {8, 0, 256}, {16, 0, 0},      {24, 0, 0},
               {32, 0, 0}, {4, 3, 3},  {24, 5, 5},  {8, 0x10010, 16}};
  for (const auto& c : cases) {
    const BITMAPINFOHEADER h = Header(16, 32, c.bits, c.clrUsed);
    EXPECT_EQ(ColorTableCount(h), c.count) << c.bits << "/" << c.clrUsed;
    EXPECT_EQ(ColorTableBytes(h), 4u * c.count);
  }
  // 20000 entries give 80000 bytes, so the byte count is checked at a width past a 16-bit product.
  BITMAPINFOHEADER big = Header(16, 32, 8, 20000);
  EXPECT_EQ(ColorTableBytes(big), 80000u);  // past what 16 bits hold

  // A 4-bit header is followed by a 16-entry palette of 64 bytes, so the pixels must start at byte
  // 104 of this exact-size block.
  BYTE block[40 + 64] = {};
  BITMAPINFOHEADER h = Header(16, 32, 4);
  std::memcpy(block, &h, sizeof h);
  EXPECT_EQ(PixelDataStart(reinterpret_cast<BITMAPINFOHEADER*>(block)), block + 40 + 64);
}

// Shifting bytes 1..4 right by one must act like memmove: a forward byte-by-byte copy would smear
// the first byte into 1,1,1,1,1,6.
TEST(HeaderArithmetic, MoveBlockCopiesOverlapping) {
  BYTE b[6] = {1, 2, 3, 4, 5, 6};
  MoveBlock(b + 1, b, 4);
  const BYTE want[6] = {1, 1, 2, 3, 4, 6};
  EXPECT_EQ(0, std::memcmp(b, want, 6));
}

// Each row stores 16 bits padded to 4 bytes, and y = 0 is the last stored row, at bytes 60..63.
// Pixel (9,15) is the top row, stored first, so it lands in byte 9/8 = 1 with bit 0x80 >> 1 =
// 0x40. Pixel (7,8) lands in stored row 7, byte 28, bit 0x01.
TEST(SetMaskBit, ByteAndBitOfAPixel) {
  // 16 x 16: rows of 4 bytes, stored bottom-up.
  const struct {
    int x, y;
    std::size_t byte;
    BYTE bit;
  } cases[] = {{0, 0, 60, 0x80}, {9, 15, 1, 0x40}, {15, 0, 61, 0x01}, {7, 8, 28, 0x01}};
  for (const auto& c : cases) {
    // A fresh zero mask per case proves that setting touches one byte; the all-ones refill then
    // proves that clearing removes only that bit.
    BYTE mask[64] = {};
    EXPECT_TRUE(SetMaskBit(mask, 16, 16, c.x, c.y, true));
    for (std::size_t i = 0; i < 64; ++i)
      EXPECT_EQ(mask[i], i == c.byte ? c.bit : 0) << c.x << "," << c.y << " byte " << i;
    std::memset(mask, 0xFF, sizeof mask);
    EXPECT_TRUE(SetMaskBit(mask, 16, 16, c.x, c.y, false));
    EXPECT_EQ(mask[c.byte], BYTE(~c.bit));
  }
}

// Points one past either side, and negative ones, must return false and leave every mask byte
// zero.
TEST(SetMaskBit, PointOutsideChangesNothing) {
  BYTE mask[64] = {};
  const int points[][2] = {{16, 0}, {0, 16}, {-1, 0}, {0, -1}};
  for (const auto& p : points) EXPECT_FALSE(SetMaskBit(mask, 16, 16, p[0], p[1], true));
  for (BYTE b : mask) EXPECT_EQ(b, 0);
}

// NewBitmapInfo returns an indexable buffer of kBitmapInfoBytes with the header at its start; at
// 24 bits there is no palette, so everything after byte 40 must be zero.
TEST(NewBitmapInfo, HeaderFields) {
  const auto info = NewBitmapInfo(48, 96, 24);
  BITMAPINFOHEADER h;
  std::memcpy(&h, info.get(), sizeof h);
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 48);
  EXPECT_EQ(h.biHeight, 96);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 24);
  EXPECT_EQ(h.biCompression, 0u);
  EXPECT_EQ(h.biSizeImage, 0u);
  EXPECT_EQ(h.biClrUsed, 0u);
  // ASSERT stops at the first nonzero byte instead of reporting hundreds.
  for (std::size_t i = 40; i < kBitmapInfoBytes; ++i) ASSERT_EQ(info[i], 0) << i;
}

// Default palettes: black and white at 1 bit, a fixed 16-colour table at 4 bits, and at 8 bits 33
// greys followed by a 6 x 6 x 6 colour cube. The cube starts at entry 33, has red slowest, and
// uses levels of 51 per step. Entry 33 + 36 + 12 + 3 is therefore (51,102,153), and entry 248 = 33
// + 215 is the last cube entry, white.
TEST(NewBitmapInfo, DefaultColorTables) {
  const auto one = NewBitmapInfo(16, 16, 1);
  EXPECT_TRUE(Same(EntryOf(one.get(), 0), 0, 0, 0));
  EXPECT_TRUE(Same(EntryOf(one.get(), 1), 255, 255, 255));

  const int four[16][3] = {{0, 0, 0},   {255, 255, 255}, {132, 130, 132}, {198, 195, 198},
                           {132, 0, 0}, {255, 0, 0},     {132, 130, 0},   {255, 255, 0},
                           {0, 255, 0}, {0, 130, 0},     {0, 130, 132},   {0, 255, 255},
                           {0, 0, 132}, {0, 0, 255},     {132, 0, 132},   {255, 0, 255}};
  const auto info4 = NewBitmapInfo(16, 16, 4);
  for (int i = 0; i < 16; ++i)
    EXPECT_TRUE(Same(EntryOf(info4.get(), i), four[i][0], four[i][1], four[i][2])) << i;

  const auto info8 = NewBitmapInfo(16, 16, 8);
  for (int i = 0; i <= 32; ++i) {
    // Greys step by 8, so entries 0..31 run 0..248 and entry 32 wraps to 0, which is black.
    const int g = (8 * i) % 256;
    EXPECT_TRUE(Same(EntryOf(info8.get(), i), g, g, g)) << i;
  }
  EXPECT_TRUE(Same(EntryOf(info8.get(), 32), 0, 0, 0));
  // Red 1, green 2 and blue 3 map to 1*51, 2*51 and 3*51.
  EXPECT_TRUE(Same(EntryOf(info8.get(), 33 + 36 * 1 + 6 * 2 + 3), 51, 102, 153));
  EXPECT_TRUE(Same(EntryOf(info8.get(), 33 + 5), 0, 0, 255));  // blue runs fastest
  EXPECT_TRUE(Same(EntryOf(info8.get(), 248), 255, 255, 255));
  // Entries 249..255 lie past the 33 + 216 filled ones and stay zero.
  for (int i = 249; i < 256; ++i) EXPECT_TRUE(Same(EntryOf(info8.get(), i), 0, 0, 0)) << i;
}

// Words are little-endian: {0,0,2,0,40,0} is reserved 0, type 2, count 40. A nonzero reserved
// word, type 3 or 0, count 0, or a file shorter than 6 bytes all give 0.
TEST(ReadDirHeader, CountOrZero) {
  const struct {
    Bytes bytes;
    WORD count;
  } cases[] = {
      {{0, 0, 1, 0, 3, 0}, 3}, {{0, 0, 2, 0, 40, 0}, 40},
      {{1, 0, 1, 0, 1, 0}, 0}, {{0, 0, 3, 0, 1, 0}, 0},
      {{0, 0, 0, 0, 1, 0}, 0}, {{0, 0, 1, 0, 0, 0}, 0},
      {{0, 0, 1, 0, 1}, 0},    {{}, 0},
  };
  // One file, "h", is rewritten for each case, so every open sees only that case's bytes.
  TempFolder dir;
  for (const auto& c : cases) {
    WriteAll(dir.File("h"), c.bytes);
    std::FILE* f = std::fopen(dir.File("h").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadDirHeader(f), c.count);
    // The position is checked only on success, where the header's 6 bytes must have been consumed.
    if (c.count) {
      EXPECT_EQ(std::ftell(f), 6);
    }
    std::fclose(f);
  }
}

// ---- ReadIcoFile ---------------------------------------------------------------------------

class ReadIco : public ::testing::Test {
 protected:
  // Reads through the file reader and checks that the byte parser, which it wraps, agrees.
  std::unique_ptr<TIconResource> Read(const Bytes& file) {
    WriteAll(path, file);
    // Counting from here isolates the messages this read adds from earlier ones in the same test.
    const std::size_t before = messages.shown.size();
    auto rec = ReadIcoFile(path);
    // ParseIcoFile works on the same bytes in memory, so any difference from ReadIcoFile lies in
    // the file handling.
    const TIconFileResult parsed = ParseIcoFile(file.data(), file.size(), path);
    EXPECT_EQ(bool(parsed.Record), bool(rec));
    const char* text = IconReadErrorText(parsed.Error);
    // A null error text means a silent refusal, as for a file that is not an icon; any text means
    // exactly one message.
    EXPECT_EQ(messages.shown.size(), before + (text ? 1 : 0));
    // Comparing the text only when the count matched keeps back() from running on an empty list.
    if (text && messages.shown.size() == before + 1) {
      EXPECT_EQ(messages.shown.back().text, text);
    }
    return rec;
  }
  // Reads the file as Read does and as a replacement does (its blocks as they stand, then their
  // PNG data checked), and expects the same answer: taken with the same sizes, or refused with
  // the same message.
  bool ReadBoth(const Bytes& file, const std::string& what) {
    const std::size_t before = messages.shown.size();
    const auto rec = Read(file);
    // The text shown by Read is captured before the block reader runs, and is empty when Read
    // stayed silent.
    const std::string shown = messages.shown.size() > before ? messages.shown.back().text : "";
    const std::size_t after = messages.shown.size();
    const TIcoBlocksResult r = ReadIcoBlocks(path);
    // If CheckIcoBlockData rejects the stored blocks, the answer counts as BadImage whatever
    // ReadIcoBlocks reported; otherwise its own error stands.
    const TIconReadError e = CheckIcoBlockData(r.Blocks) ? r.Error : TIconReadError::BadImage;
    EXPECT_EQ(messages.shown.size(), after) << what << ": the block reader shows nothing";
    EXPECT_EQ(e == TIconReadError::None, bool(rec)) << what;
    const char* text = IconReadErrorText(e);
    // A null text is compared as the empty string, so a silent refusal on both sides matches.
    EXPECT_EQ(text ? text : "", shown) << what;
    // Sizes are compared only when both readers took the file.
    if (!rec || e != TIconReadError::None) return false;
    EXPECT_EQ(r.Blocks.size(), rec->NumImages) << what;
    for (std::size_t i = 0; i < r.Blocks.size() && i < rec->NumImages; ++i) {
      const TIcoBlock& b = r.Blocks[i];
      const TIconImageRec& img = rec->Images[i];
      // The decoded side's colour count comes from its header through ColorTableCount, so it must
      // equal the Colors value the block reader reports.
      EXPECT_EQ(
          (std::vector<DWORD>{b.Width, b.Height, b.BitCount, b.Colors}),
          (std::vector<DWORD>{img.Width, img.Height, img.BitCount, ColorTableCount(*img.Header)}))
          << what << " image " << i;
      // Directory entry i starts at 6 + 16i, with its block size at +8 and its offset at +12; the
      // kept block must be those stored bytes, unconverted.
      const std::size_t at = Get32(file, 6 + 16 * i + 12);
      EXPECT_EQ(Bytes(b.Data.get(), b.Data.get() + b.DataSize),
                Bytes(file.begin() + std::ptrdiff_t(at),
                      file.begin() + std::ptrdiff_t(at + Get32(file, 6 + 16 * i + 8))))
          << what << " image " << i << " as stored";
    }
    return true;
  }
  // ChineseTexts switches a global text set; resetting it here keeps the later tests' English
  // message checks valid.
  void TearDown() override { SetIconTextSet(TIconTextSet::English); }
  TempFolder dir;
  // dir is declared before path, so it is constructed first and File can be called while path is
  // initialised.
  std::string path = dir.File("t.ico");
  RecordingMessages messages;
};

// The directory values given after each block disagree with the block headers; the expected sizes
// come from the headers, so the directory's width, height and bits are ignored.
TEST_F(ReadIco, ImagesTakeTheirSizeFromTheirOwnHeaders) {
  Image a{Block(16, 16, 4), 99, 3, 7, 5, 17};
  Image b{Block(32, 32, 24), 0, 0, 0, 0, 0};
  Image c{Block(48, 48, 8), 48, 48, 0, 1, 8};
  const auto rec = Read(IcoFile({a, b, c}));
  ASSERT_TRUE(rec);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(rec->NumImages, 3u);
  EXPECT_STREQ(rec->IcoFileName, path.c_str());
  EXPECT_STREQ(rec->ModuleName, "");
  const struct { DWORD w, h, bits; } want[] = {{16, 16, 4}, {32, 32, 24}, {48, 48, 8}};
  const Image* images[] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    const TIconImageRec& r = rec->Images[i];
    EXPECT_EQ(r.Width, want[i].w);
    EXPECT_EQ(r.Height, want[i].h);
    EXPECT_EQ(r.BitCount, want[i].bits);
    ASSERT_EQ(r.DataSize, images[i]->block.size());
    EXPECT_EQ(0, std::memcmp(r.Data.get(), images[i]->block.data(), r.DataSize));
    // Header points at the start of Data. For 16 x 16 at 4 bits the XOR part follows the 64-byte
    // palette, and the AND mask follows 16 rows of 8 bytes, 128 bytes later.
    EXPECT_EQ(reinterpret_cast<BYTE*>(r.Header), r.Data.get());
    EXPECT_EQ(r.XorPixels, PixelDataStart(r.Header));
    EXPECT_EQ(r.AndMask, r.XorPixels + XorLineBytes(*r.Header) * r.Height);
    EXPECT_EQ(r.HotSpot, TPoint{});  // an icon file has no hot spots
  }
}

// Each block gets seed i, so the first XOR byte of image 31 identifies it and shows that order is
// kept.
TEST_F(ReadIco, FortyImagesAnnouncedGiveTheFirst32) {
  std::vector<Image> images;
  for (int i = 0; i < 32; ++i) images.push_back(Image{Block(16, 16, 4, -1, BYTE(i))});
  // The header announces 40, but the file holds only 32 entries: the rest are never read.
  Bytes file = IcoFile(images, 1, 40);
  const auto rec = Read(file);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->NumImages, 32u);
  // SourceImages keeps the announced count while NumImages counts the images actually built.
  EXPECT_EQ(rec->SourceImages, 40u);
  EXPECT_EQ(rec->Images[31].XorPixels[0], 31);
}

// The blocks carry seeds 10 and 20, so their bytes tell them apart after the swap.
TEST_F(ReadIco, BlocksInAnyOrderWithGaps) {
  Bytes a = Block(16, 16, 8, -1, 10), b = Block(32, 32, 4, -1, 20);
  Bytes file = IcoFile({Image{a}, Image{b}}, 1, -1, 13);
  // Swap the two directory entries: the blocks now lie in the other order.
  std::swap_ranges(file.begin() + 6, file.begin() + 22, file.begin() + 22);
  const auto rec = Read(file);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->Images[0].Width, 32u);
  EXPECT_EQ(0, std::memcmp(rec->Images[0].Data.get(), b.data(), b.size()));
  EXPECT_EQ(rec->Images[1].Width, 16u);
  EXPECT_EQ(0, std::memcmp(rec->Images[1].Data.get(), a.data(), a.size()));
}

// For type 2, the entry's planes and bit count fields are read as the hot spot's x and y, giving
// (5,7); for type 1 the same bytes give no hot spot.
TEST_F(ReadIco, CursorEntriesGiveHotSpots) {
  Image a{Block(32, 32, 1)};
  a.planes = 5;
  a.bitCount = 7;
  auto rec = Read(IcoFile({a}, 2));
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->Images[0].HotSpot, (TPoint{5, 7}));
  rec = Read(IcoFile({a}, 1));
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->Images[0].HotSpot, TPoint{});
}

// Each change makes the header fail ReadDirHeader. Byte 4 is the low byte of the count, and 5
// bytes is one short of the header. Every case must give null with no message at all.
TEST_F(ReadIco, NoIconFileGivesNullWithoutMessage) {
  const Bytes good = IcoFile({Image{Block(16, 16, 4)}});
  const std::function<void(Bytes&)> cases[] = {
      [](Bytes& f) { f[0] = 1; },     // reserved word
      [](Bytes& f) { f[2] = 3; },     // type
      [](Bytes& f) { f[2] = 0; },     // type 0
      [](Bytes& f) { f[4] = 0; },     // no images
      [](Bytes& f) { f.resize(5); },  // shorter than the header
      [](Bytes& f) { f.clear(); },
  };
  for (const auto& change : cases) {
    Bytes f = good;
    change(f);
    EXPECT_FALSE(Read(f));
  }
  EXPECT_TRUE(messages.shown.empty());
}

// Each case damages either the directory entry of the single block, whose size is at byte 14 and
// offset at 18, or the block's own header at h. In every case the read must be refused with the
// single read-error message, captioned by the path.
TEST_F(ReadIco, BadBlocksAreRefusedWithTheReadError) {
  const Bytes good = IcoFile({Image{Block(16, 16, 4)}});
  const std::size_t h = 22;  // the block's header
  const struct {
    const char* what;
    std::function<void(Bytes&)> change;
  } cases[] = {
      {"directory cut short", [](Bytes& f) { f.resize(14); }},
      {"block past the end", [](Bytes& f) { f.resize(f.size() - 1); }},
      {"offset past the end", [](Bytes& f) { Put32(f, 18, 100000); }},
      {"huge size", [](Bytes& f) { Put32(f, 14, 0xFFFFFFF9u); }},
      {"block over 16 MiB inside the file",
       [](Bytes& f) { f.resize(17u << 20), Put32(f, 14, (16u << 20) + 1); }},
      {"empty block", [](Bytes& f) { Put32(f, 14, 0); }},
      {"colour part cut short", [](Bytes& f) { Put32(f, 14, 40 + 64 + 127); }},
      {"colour table past the block", [=](Bytes& f) { Put32(f, h + 32, 200); }},
      {"width over 1024", [=](Bytes& f) { Put32(f, h + 4, 1025); }},
      {"height over 1024", [=](Bytes& f) { Put32(f, h + 8, 2 * 1025); }},
      {"65535 x 65535", [=](Bytes& f) { Put32(f, h + 4, 65535), Put32(f, h + 8, 65535); }},
      {"width 0", [=](Bytes& f) { Put32(f, h + 4, 0); }},
      {"height 1 (no image row)", [=](Bytes& f) { Put32(f, h + 8, 1); }},
      {"top-down", [=](Bytes& f) { Put32(f, h + 8, std::uint32_t(-32)); }},
      {"two planes", [=](Bytes& f) { Put16(f, h + 12, 2); }},
      {"3 bits", [=](Bytes& f) { Put16(f, h + 14, 3); }},
      {"RLE4", [=](Bytes& f) { Put32(f, h + 16, BI_RLE4); }},
      {"core header", [=](Bytes& f) { Put32(f, h, 12); }},
      {"header size 64", [=](Bytes& f) { Put32(f, h, 64); }},
  };
  // Clearing before each case lets the count check see only this case's message.
  for (const auto& c : cases) {
    Bytes f = good;
    c.change(f);
    messages.shown.clear();
    EXPECT_FALSE(Read(f)) << c.what;
    ASSERT_EQ(messages.shown.size(), 1u) << c.what;
    EXPECT_EQ(messages.shown[0].text, "Error Reading File") << c.what;
    EXPECT_EQ(messages.shown[0].caption, path);
    EXPECT_EQ(messages.shown[0].owner, nullptr);
    EXPECT_EQ(messages.shown[0].flags, MB_OK | MB_ICONERROR);
  }
}

// A missing file, a folder and a FIFO each fail to open, giving three messages, one per attempt,
// in that order.
TEST_F(ReadIco, FileThatCannotBeOpened) {
  EXPECT_FALSE(ReadIcoFile(dir.File("missing.ico")));
  EXPECT_FALSE(ReadIcoFile(dir.path()));  // a folder
  const std::string pipe = dir.File("pipe.ico");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(ReadIcoFile(pipe));  // refused at once, not waiting for a writer
  ASSERT_EQ(messages.shown.size(), 3u);
  EXPECT_EQ(messages.shown[0].text, "Error Opening File for Reading");
  EXPECT_EQ(messages.shown[0].caption, dir.File("missing.ico"));
  EXPECT_EQ(messages.shown[1].caption, dir.path());
  EXPECT_EQ(messages.shown[2].text, "Error Opening File for Reading");
}

// After the switch, both the open error and the read error appear in the Chinese set, and
// IconTexts() serves the texts that these reads do not trigger.
TEST_F(ReadIco, ChineseTexts) {
  SetIconTextSet(TIconTextSet::Chinese);
  EXPECT_FALSE(ReadIcoFile(dir.File("missing.ico")));
  Bytes f = IcoFile({Image{Block(16, 16, 4)}});
  f.resize(f.size() - 1);
  EXPECT_FALSE(Read(f));
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].text, "读取时打开文件错误");
  EXPECT_EQ(messages.shown[1].text, "错误读取文件");
  EXPECT_STREQ(IconTexts().SeekError, "在文件中搜索错误");
  EXPECT_STREQ(IconTexts().LoadedError, "这个图标资源已载入图标!");
  EXPECT_STREQ(IconTexts().LoadedCaption, "错误");
}

// Nested "d/" folders push the path past 300 bytes; the record must hold exactly its first 255
// bytes.
TEST_F(ReadIco, LongFileNameIsCutTo255Bytes) {
  std::string name = dir.path() + "/";
  while (name.size() < 300) name += "d/";
  // Only the record's copy is cut; the file itself is found by its whole name.
  std::filesystem::create_directories(name);
  path = name + "x.ico";
  const auto rec = Read(IcoFile({Image{Block(16, 16, 4)}}));
  ASSERT_TRUE(rec);
  EXPECT_EQ(std::strlen(rec->IcoFileName), 255u);
  EXPECT_EQ(std::string(rec->IcoFileName), path.substr(0, 255));
}

// ParseIcoFile returns the error kind and the index of the image that failed, or -1 when the
// failure is not tied to an image.
TEST(ParseIcoFile, GivesTheReasonAndTheImageOfARefusal) {
  const Bytes good = IcoFile({Image{Block(16, 16, 4)}, Image{Block(8, 8, 24)}});
  // With two entries the directory ends at 6 + 32 = 38, which is 22 + 16, so the second block
  // starts after the first block's bytes.
  const std::size_t second = 22 + Block(16, 16, 4).size() + 16;  // header of the second block
  const struct {
    const char* what;
    std::function<void(Bytes&)> change;
    TIconReadError error;
    int image;
  } cases[] = {
      {"whole", [](Bytes&) {}, TIconReadError::None, -1},
      {"no icon", [](Bytes& f) { f[2] = 3; }, TIconReadError::NotIcon, -1},
      {"directory cut short", [](Bytes& f) { f.resize(30); }, TIconReadError::Read, -1},
      {"second block past the end", [](Bytes& f) { f.pop_back(); }, TIconReadError::Read, 1},
      {"second block no image", [=](Bytes& f) { Put16(f, second + 14, 3); },
       TIconReadError::BadImage, 1},
  };
  for (const auto& c : cases) {
    Bytes f = good;
    c.change(f);
    RecordingMessages messages;
    const TIconFileResult r = ParseIcoFile(f.data(), f.size(), "x.ico");
    EXPECT_EQ(r.Error, c.error) << c.what;
    EXPECT_EQ(r.Image, c.image) << c.what;
    EXPECT_EQ(bool(r.Record), c.error == TIconReadError::None) << c.what;
    EXPECT_TRUE(messages.shown.empty()) << c.what;  // the parser shows nothing itself
  }
  // A null buffer of length 0 is refused as not an icon, not as a read error.
  EXPECT_EQ(ParseIcoFile(nullptr, 0).Error, TIconReadError::NotIcon);
}

// ParseImageBlock takes a lone block, BMP or PNG. A PNG comes back with a 40-byte header at 32
// bits. A refusal resets Data and nulls Header, even after an earlier success in the same record.
TEST(ParseImageBlock, TakesABlockOnItsOwn) {
  RecordingMessages messages;
  const Bytes block = Block(16, 16, 8, -1, 5);
  TIconImageRec rec;
  ASSERT_EQ(ParseImageBlock(block.data(), block.size(), rec), TIconReadError::None);
  EXPECT_EQ(rec.Width, 16u);
  EXPECT_EQ(rec.BitCount, 8u);
  EXPECT_EQ(rec.XorPixels[0], 5);
  EXPECT_EQ(rec.HotSpot, TPoint{});

  const Bytes png = Png(2, 2, {0xFF0000FF, 0, 0, 0x00FF00FF});
  ASSERT_EQ(ParseImageBlock(png.data(), png.size(), rec), TIconReadError::None);
  EXPECT_EQ(rec.BitCount, 32u);
  EXPECT_EQ(rec.Header->biSize, 40u);

  // 30 bytes cannot hold the 40-byte header.
  EXPECT_EQ(ParseImageBlock(block.data(), 30, rec), TIconReadError::BadImage);
  EXPECT_FALSE(rec.Data);
  EXPECT_EQ(rec.Header, nullptr);
  EXPECT_EQ(ParseImageBlock(nullptr, 0, rec), TIconReadError::BadImage);
  EXPECT_TRUE(messages.shown.empty());
}

// ---- short and missing masks -------------------------------------------------------------

TEST_F(ReadIco, ShortAndMissingMasksAreCompleted) {
  // 12 x 3: a mask row is 4 bytes, of which 2 hold pixels. Colour bytes and mask bytes count up
  // from the block's seed; the mask of a whole block is ~(seed + k).
  const int w = 12, h = 3;
  // 12 pixels need 12 mask bits, which is 2 bytes, padded to 4 per row; the mask of 3 rows is 12
  // bytes.
  const std::size_t andLine = 4, maskBytes = andLine * h;
  const struct {
    const char* what;
    int bits;
    std::size_t keep;  // mask bytes left in the block
  } cases[] = {
      {"8 bits, no mask", 8, 0},
      {"24 bits, mask ends in a row", 24, 5},
      {"4 bits, mask ends after a row", 4, 4},
      {"32 bits, no mask", 32, 0},
      {"32 bits, mask ends in a row", 32, 6},
      {"1 bit, whole", 1, maskBytes},
  };
  for (const auto& c : cases) {
    Bytes b = Block(w, h, c.bits, -1, 0x30);
    // The mask is the block's last 12 bytes.
    const std::size_t maskAt = b.size() - maskBytes;
    if (c.bits == 32) {
      // Alpha 0 in the first pixel of every row and in pixel 11 of the bottom row.
      for (std::size_t px = maskAt - 4 * w * h + 3, k = 0; k < std::size_t(w * h); ++k, px += 4)
        b[px] = (k % w == 0 || k == 11) ? 0 : 0x80;
    }
    const Bytes whole = b;
    // Cutting the block leaves only keep mask bytes; the second image after it checks that the
    // reader takes the first block at its own size.
    b.resize(maskAt + c.keep);
    const auto rec = Read(IcoFile({Image{b}, Image{Block(16, 16, 4)}}));
    ASSERT_TRUE(rec) << c.what;
    EXPECT_TRUE(messages.shown.empty());
    const TIconImageRec& r = rec->Images[0];
    ASSERT_EQ(r.DataSize, whole.size()) << c.what;  // a full block, as a save writes it
    EXPECT_EQ(rec->Images[1].Width, 16u);           // the other image as it was
    for (std::size_t k = 0; k < maskBytes; ++k) {
      const std::size_t row = k / andLine, x0 = (k % andLine) * 8;
      BYTE want;
      if (k < c.keep) {
        want = whole[maskAt + k];  // bits inside the block as they stand
      } else if (c.bits != 32 || x0 >= std::size_t(w)) {
        want = 0;  // opaque
      } else {
        // For 32 bits a missing byte is built from alpha: row 0, byte 1 covers x 8..15, so pixel
        // 11 sets 0x80 >> 3 = 0x10.
        want = 0;
        for (std::size_t x = x0; x < x0 + 8 && x < std::size_t(w); ++x)
          if (x == 0 || (row == 0 && x == 11)) want |= BYTE(0x80 >> (x - x0));
      }
      EXPECT_EQ(r.AndMask[k], want) << c.what << " mask byte " << k;
    }
    // Colour stays as stored, but is black where a made mask bit marks a transparent pixel.
    for (std::size_t k = 0; k < r.DataSize - maskBytes - 40; ++k) {
      const std::size_t px = k / 4, row = px / w, x = px % w;
      const bool made =
          c.bits == 32 && row * andLine + x / 8 >= c.keep && (x == 0 || (row == 0 && x == 11));
      EXPECT_EQ(r.Data[40 + k], made ? 0 : whole[40 + k]) << c.what << " colour byte " << k;
    }
  }
}

// ---- blocks in other forms ------------------------------------------------------------------

TEST_F(ReadIco, PngBlockBecomesA32BitImageWithItsMask) {
  // 3 x 2, top row first: opaque red, transparent green, half-transparent blue; then grey,
  // transparent white, opaque black.
  const std::vector<std::uint32_t> rgba = {0xFF0000FF, 0x00FF0000, 0x0000FF80,
                                           0x808080FF, 0xFFFFFF00, 0x000000FF};
  // Png takes RGBA words as 0xRRGGBBAA, top row first.
  const Bytes png = Png(3, 2, rgba);
  ASSERT_FALSE(png.empty());
  const auto rec = Read(IcoFile({Image{png}}));
  ASSERT_TRUE(rec);
  const TIconImageRec& r = rec->Images[0];
  EXPECT_EQ(r.Width, 3u);
  EXPECT_EQ(r.Height, 2u);
  EXPECT_EQ(r.BitCount, 32u);
  EXPECT_EQ(r.Header->biSize, 40u);
  // The header height is doubled, 2 * 2 = 4, as for any icon block. DataSize is 40 + 3*2*4 colour
  // bytes + 2 rows of 4 mask bytes = 72.
  EXPECT_EQ(r.Header->biHeight, 4);
  EXPECT_EQ(r.Header->biCompression, BI_RGB);
  EXPECT_EQ(r.DataSize, 40u + 24 + 8);
  // Bottom row first, BGRA; a pixel of alpha 0 is black under a set mask bit.
  const BYTE pixels[24] = {128, 128, 128, 255, 0, 0, 0, 0, 0,   0, 0, 255,
                           0,   0,   255, 255, 0, 0, 0, 0, 255, 0, 0, 128};
  EXPECT_EQ(0, std::memcmp(r.XorPixels, pixels, 24));
  // The transparent pixel of each row is x = 1, bit 0x80 >> 1 = 0x40; the blue pixel with alpha
  // 0x80 stays unmasked.
  const BYTE mask[8] = {0x40, 0, 0, 0, 0x40, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(r.AndMask, mask, 8));
}

TEST_F(ReadIco, UnusablePngBlocksAreRefused) {
  // 1025 is one past the side limit.
  const Bytes wide = Png(1025, 1, std::vector<std::uint32_t>(1025, 0xFFFFFFFF));
  Bytes cut = Png(16, 16, std::vector<std::uint32_t>(256, 0x112233FF));
  cut.resize(cut.size() / 2);
  // A text chunk that claims 256 MiB in a block of a few hundred bytes.
  Bytes lying = Png(4, 4, std::vector<std::uint32_t>(16, 0x112233FF));
  const BYTE chunk[] = {0x10, 0, 0, 0, 't', 'E', 'X', 't', 'k', 0, 'v'};
  // Offset 33 is after the 8-byte signature and the 25-byte IHDR chunk, so the bogus chunk comes
  // first after the header.
  lying.insert(lying.begin() + 33, std::begin(chunk), std::end(chunk));
  // Each PNG must be refused with exactly one read-error message.
  for (const Bytes& png : {wide, cut, lying}) {
    messages.shown.clear();
    EXPECT_FALSE(Read(IcoFile({Image{png}})));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Error Reading File");
  }
}

// Blocks kept as they stand (a replacement's): a PNG image's data are checked without being
// decoded, and every answer must be the one the decoding reader gives.
TEST_F(ReadIco, PngBlocksKeptAsTheyStandAreTakenAndRefusedAsTheDecoderDoes) {
  // parts describes a PNG by its fields and deflates rows built with the given filter type;
  // AssembledPng later turns it into chunks.
  const auto parts = [](std::uint32_t w, std::uint32_t h, BYTE depth, BYTE type, BYTE interlace,
                        BYTE filter = 0) {
    PngParts p;
    p.width = w;
    p.height = h;
    p.depth = depth;
    p.colorType = type;
    p.interlace = interlace;
    p.stream = Deflated(PngRows(p, filter));
    return p;
  };
  const PngParts rgba = parts(4, 4, 8, 6, 0);
  // Where the chunk of the n-th IDAT chunk's CRC lies, and the first IDAT's start.
  const auto idatAt = [](const Bytes& png) {
    std::size_t at = 8;
    while (std::memcmp(&png[at + 4], "IDAT", 4) != 0)
      at += 12 + (std::size_t(png[at]) << 24 | std::size_t(png[at + 1]) << 16 |
                  std::size_t(png[at + 2]) << 8 | png[at + 3]);
    return at;
  };
  const struct {
    const char* what;
    PngParts parts;
    std::function<void(PngParts&)> change;
    std::function<void(Bytes&)> damage;
    bool taken;
  } cases[] = {
      {"plain", rgba, {}, {}, true},
      {"interlaced, 9 x 7", parts(9, 7, 8, 6, 1, 4), {}, {}, true},
      {"interlaced, 1 x 1", parts(1, 1, 8, 6, 1), {}, {}, true},
      {"grey of 1 bit", parts(13, 3, 1, 0, 0, 2), {}, {}, true},
      {"RGBA of 16 bits", parts(3, 2, 16, 6, 0, 3), {}, {}, true},
      {"grey and alpha, interlaced", parts(6, 5, 8, 4, 1), {}, {}, true},
      {"data in chunks of 5 bytes", rgba, [](PngParts& p) { p.idat = 5; }, {}, true},
      {"an empty IDAT chunk among them", rgba, [](PngParts& p) { p.idat = 5; },
       [&](Bytes& b) {
         const Bytes empty = PngChunk("IDAT", {});
         // With p.idat = 5 the first IDAT chunk is 12 + 5 = 17 bytes, so +17 is the start of the
         // second chunk.
         b.insert(b.begin() + std::ptrdiff_t(idatAt(b) + 17), empty.begin(), empty.end());
       },
       true},
      {"a filter byte the format lacks", parts(4, 4, 8, 6, 0, 5), {}, {}, false},
      {"the stream cut short",
       rgba,
       [](PngParts& p) { p.stream.resize(p.stream.size() - 9); },
       {},
       false},
      {"the stream without its check value",
       rgba,
       [](PngParts& p) { p.stream.resize(p.stream.size() - 4); },
       {},
       false},
      {"a wrong check value", rgba, [](PngParts& p) { p.stream.back() ^= 1; }, {}, false},
      {"bytes behind the stream",
       rgba,
       [](PngParts& p) { p.stream.insert(p.stream.end(), 3, 0); },
       {},
       true},
      {"a row too many",
       rgba,
       [](PngParts& p) {
         Bytes rows = PngRows(p);
         rows.insert(rows.end(), 17, 0);
         p.stream = Deflated(rows);
       },
       {},
       true},
      {"a row too few",
       rgba,
       [](PngParts& p) {
         Bytes rows = PngRows(p);
         rows.resize(rows.size() - 17);
         p.stream = Deflated(rows);
       },
       {},
       false},
      {"no image data", rgba, [](PngParts& p) { p.stream.clear(); }, {}, false},
      {"a wrong IDAT CRC", rgba, {}, [&](Bytes& b) { b[idatAt(b) + 8 + 5] ^= 1; }, false},
      {"a wrong IDAT CRC in a later chunk", rgba, [](PngParts& p) { p.idat = 5; },
       [&](Bytes& b) { b[idatAt(b) + 17 + 12] ^= 1; }, false},
      {"a wrong IHDR CRC", rgba, {}, [](Bytes& b) { b[8 + 8 + 13] ^= 1; }, false},
      {"a text chunk between IDAT chunks", rgba, [](PngParts& p) { p.idat = 5; },
       [&](Bytes& b) {
         const Bytes text = PngChunk("tEXt", {'k', 0, 'v'});
         b.insert(b.begin() + std::ptrdiff_t(idatAt(b) + 17), text.begin(), text.end());
       },
       false},
      {"width 0", rgba, [](PngParts& p) { p.width = 0; }, {}, false},
      {"width 1025", parts(1025, 1, 8, 6, 0), {}, {}, false},
      {"bit depth 3", rgba, [](PngParts& p) { p.depth = 3; }, {}, false},
      {"RGBA of 4 bits", rgba, [](PngParts& p) { p.depth = 4; }, {}, false},
      {"interlace method 2", rgba, [](PngParts& p) { p.interlace = 2; }, {}, false},
  };
  // Each PNG follows a plain BMP block, so ReadBoth compares both readers on a second image; taken
  // is the outcome both must reach.
  for (const auto& c : cases) {
    PngParts p = c.parts;
    if (c.change) c.change(p);
    Bytes png = AssembledPng(p);
    if (c.damage) c.damage(png);
    EXPECT_EQ(ReadBoth(IcoFile({Image{Block(16, 16, 4)}, Image{png}}), c.what), c.taken) << c.what;
  }
}

// Every cut and many changes of the compressed data (with right CRCs, so that only the
// stream can refuse them) get the same answer both ways.
TEST_F(ReadIco, DamagedPngImageDataGetTheDecodersAnswer) {
  // For both interlace modes, an 8 x 8 image is split into 16-byte IDAT chunks and its stream is
  // both cut at every length and changed in the low and high bit of every byte. AssembledPng
  // writes fresh CRCs, so only the stream itself can be refused.
  for (const BYTE interlace : {0, 1}) {
    PngParts p;
    p.width = p.height = 8;
    p.interlace = interlace;
    p.idat = 16;
    const Bytes stream = Deflated(PngRows(p, 1));
    int taken = 0, refused = 0;
    // n runs to stream.size() inclusive, so the whole stream is one case and n = 0 is a stream
    // with no data.
    for (std::size_t n = 0; n <= stream.size(); ++n) {
      p.stream.assign(stream.begin(), stream.begin() + std::ptrdiff_t(n));
      (ReadBoth(IcoFile({Image{AssembledPng(p)}}), "cut at " + std::to_string(n)) ? taken
                                                                                  : refused)++;
    }
    for (std::size_t i = 0; i < stream.size(); ++i)
      for (const BYTE flip : {0x01, 0x80}) {
        p.stream = stream;
        p.stream[i] ^= flip;
        (ReadBoth(IcoFile({Image{AssembledPng(p)}}), "byte " + std::to_string(i) + " changed")
             ? taken
             : refused)++;
      }
    // Both answers occur: the sweep reaches past the CRCs into the stream.
    EXPECT_GT(taken, 1) << int(interlace);
    // Checks that both outcomes occur, so the sweep actually reaches the stream: more than one
    // taken, more than 100 refused.
    EXPECT_GT(refused, 100) << int(interlace);
  }
}

namespace {

// A V4 or V5 block: the 40-byte block with its header widened, and bytes after the pixels.
Bytes Widened(const Bytes& plain, DWORD headerSize, DWORD compression) {
  // The first 40 header bytes are kept and zero-padded to headerSize; biSize at 0 and compression
  // at 16 are rewritten.
  Bytes b(plain.begin(), plain.begin() + 40);
  b.resize(headerSize, 0);
  Put32(b, 0, headerSize);
  Put32(b, 16, compression);
  // The bit count sits at byte 14 of the header.
  const WORD bits = WORD(Get16(plain, 14));
  if (compression == BI_BITFIELDS) {
    // Masks at 40, 44 and 48 describe 5-5-5 for 16 bits and 8-8-8 otherwise, the layouts the
    // reader accepts.
    Put32(b, 40, bits == 16 ? 0x7C00 : 0xFF0000);
    Put32(b, 44, bits == 16 ? 0x03E0 : 0x00FF00);
    Put32(b, 48, bits == 16 ? 0x001F : 0x0000FF);
  }
  // Palette, pixels and mask follow the wide header unchanged, then 64 bytes of 0xAB.
  b.insert(b.end(), plain.begin() + 40, plain.end());
  b.insert(b.end(), 64, 0xAB);  // a colour profile
  return b;
}

}  // namespace

// Every widened block must come back byte-equal to the plain 40-byte block: biSize 40, BI_RGB, the
// extra header and trailing bytes gone.
TEST_F(ReadIco, WideHeadersAreBroughtIntoThe40ByteForm) {
  const struct {
    int bits;
    DWORD headerSize, compression;
  } cases[] = {{32, 124, BI_BITFIELDS}, {32, 124, BI_RGB}, {8, 108, BI_RGB},
               {16, 108, BI_BITFIELDS}, {24, 56, BI_RGB},  {4, 52, BI_RGB}};
  for (const auto& c : cases) {
    const Bytes plain = Block(8, 4, c.bits, -1, 3);
    const auto rec = Read(IcoFile({Image{Widened(plain, c.headerSize, c.compression)}}));
    ASSERT_TRUE(rec) << c.bits << "/" << c.headerSize;
    const TIconImageRec& r = rec->Images[0];
    EXPECT_EQ(r.Header->biSize, 40u);
    EXPECT_EQ(r.Header->biCompression, BI_RGB);
    ASSERT_EQ(r.DataSize, plain.size());
    EXPECT_EQ(0, std::memcmp(r.Data.get(), plain.data(), plain.size())) << c.bits;
  }
}

// PreparedBlockBytes must predict the DataSize ParseImageBlock produces, or 0 when it refuses.
// This covers trailing bytes dropped, a missing mask added, a V5 header shrunk and a PNG expanded.
TEST(PreparedBlockBytes, IsWhatParsingTheBlockTakes) {
  const Bytes plain = Block(12, 3, 8);
  Bytes trailing = plain;
  trailing.resize(plain.size() + 9, 0);
  Bytes noMask = Block(12, 3, 24);
  // 12 x 3 has a 12-byte mask, so this removes the whole mask.
  noMask.resize(noMask.size() - 12);
  Bytes wide = Png(1025, 1, std::vector<std::uint32_t>(1025, 0xFFFFFFFF));
  const struct {
    const char* what;
    Bytes block;
  } cases[] = {
      {"plain", plain},
      {"bytes behind the mask", trailing},
      {"no mask", noMask},
      {"V5 header", Widened(Block(8, 4, 32), 124, BI_BITFIELDS)},
      {"PNG", Png(3, 2, std::vector<std::uint32_t>(6, 0x11223380))},
      {"PNG too wide", wide},
      {"cut header", Bytes(plain.begin(), plain.begin() + 30)},
  };
  for (const auto& c : cases) {
    TIconImageRec rec;
    const bool taken = ParseImageBlock(c.block.data(), c.block.size(), rec) == TIconReadError::None;
    EXPECT_EQ(PreparedBlockBytes(c.block.data(), c.block.size()), taken ? rec.DataSize : 0u)
        << c.what;
  }
  EXPECT_EQ(PreparedBlockBytes(nullptr, 0), 0u);
}

TEST_F(ReadIco, EmbeddedProfileMustLeaveThePartsWhole) {
  const Bytes plain = Block(8, 4, 24);
  const std::size_t parts = plain.size() - 40;
  const struct {
    std::size_t profileAt;  // from the start of the header
    bool loads;
  } cases[] = {{124 + parts, true}, {124 + parts - 4, false}, {124 + 20, false}};
  // Bytes 112 and 116 hold the profile offset and size from the header start. The parts occupy 124
  // .. 124 + parts, so a profile starting at their end loads, while one overlapping their last 4
  // bytes or lying inside them is refused.
  for (const auto& c : cases) {
    Bytes b = Widened(plain, 124, BI_RGB);  // 64 bytes of profile behind the parts
    Put32(b, 56, 0x4D424544);               // 'MBED'
    Put32(b, 112, std::uint32_t(c.profileAt));
    Put32(b, 116, 64);
    EXPECT_EQ(bool(Read(IcoFile({Image{b}}))), c.loads) << c.profileAt;
  }
}

// A 5-6-5 layout is refused. A 40-byte header followed by three 8-8-8 masks is accepted, and the
// masks are dropped so the pixels follow the header directly.
TEST_F(ReadIco, BitFieldsOtherThanThePlainLayoutAreRefused) {
  Bytes b = Widened(Block(8, 4, 16), 124, BI_BITFIELDS);
  Put32(b, 40, 0xF800);  // 5-6-5
  Put32(b, 44, 0x07E0);
  EXPECT_FALSE(Read(IcoFile({Image{b}})));
  Bytes plain = Block(8, 4, 32);
  // A 40-byte header with three masks behind it.
  Bytes masked(plain.begin(), plain.begin() + 40);
  Put32(masked, 16, BI_BITFIELDS);
  for (std::uint32_t m : {0xFF0000u, 0x00FF00u, 0x0000FFu}) {
    masked.resize(masked.size() + 4);
    Put32(masked, masked.size() - 4, m);
  }
  masked.insert(masked.end(), plain.begin() + 40, plain.end());
  const auto rec = Read(IcoFile({Image{masked}}));
  ASSERT_TRUE(rec);
  EXPECT_EQ(0, std::memcmp(rec->Images[0].Data.get() + 40, plain.data() + 40, plain.size() - 40));
  // The one message is the refusal of the 5-6-5 block; the second read adds none.
  EXPECT_EQ(messages.shown.size(), 1u);
}

// Data holds the whole block, but a DataSize one byte short must make LinkImageParts fail and
// leave both part pointers null.
TEST(LinkImageParts, ShortBlockLinksNothing) {
  TIconImageRec r;
  const Bytes b = Block(16, 16, 8);
  r.DataSize = DWORD(b.size() - 1);
  r.Data.reset(new BYTE[b.size()]);
  std::memcpy(r.Data.get(), b.data(), b.size());
  EXPECT_FALSE(LinkImageParts(r));
  EXPECT_EQ(r.XorPixels, nullptr);
  EXPECT_EQ(r.AndMask, nullptr);
  r.DataSize = DWORD(b.size());
  EXPECT_TRUE(LinkImageParts(r));
  // An 8-bit header is followed by 256 entries of 4 bytes, so the XOR pixels start at byte 40 +
  // 1024.
  EXPECT_EQ(r.XorPixels, r.Data.get() + 40 + 1024);
}

// Sides are limited to 1024 on each axis separately; 1-bit blocks keep the files small.
TEST_F(ReadIco, SidesUpTo1024) {
  const struct {
    int w, h;
    bool loads;
  } cases[] = {{1024, 1, true}, {1, 1024, true}, {1025, 1, false}, {1, 1025, false}};
  for (const auto& c : cases) {
    const auto rec = Read(IcoFile({Image{Block(c.w, c.h, 1)}}));
    EXPECT_EQ(bool(rec), c.loads) << c.w << "x" << c.h;
  }
}
