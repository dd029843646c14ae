/*
 * Tests TBitmap's BMP saving and loading, checked against the raw bytes on disk. Pattern builds
 * small pictures of known colours. The save tests write them out, read the header fields back with
 * ReadAll and Le32, and reload the file. The load tests use the image-rs collection under kBmpDir,
 * large files grown from its rows, and hand-built headers that lie about their sizes. A refused
 * load must give its reason in the error string and, where checked, must leave the bitmap as it
 * was.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Graphics.h"
#include "temp_dir.h"

namespace {

const std::string kBmpDir = std::string(ORV_TESTDATA_DIR) + "/bmp/image-rs/";

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<BYTE> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// Little-endian 32-bit read that checks no bounds, so callers must keep at + 4 within d.size().
DWORD Le32(const std::vector<BYTE>& d, std::size_t at) {
  return DWORD(d[at]) | (DWORD(d[at + 1]) << 8) | (DWORD(d[at + 2]) << 16) |
         (DWORD(d[at + 3]) << 24);
}

// Pixel (x, y) gets red x * 40, green y * 60 and blue (x + y) * 20. For example, (0, 2) is RGB(0,
// 120, 40), the pixel checked at file offset 54 below.
std::unique_ptr<TBitmap> Pattern(int w, int h, TPixelFormat pf) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf);
  b->SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->Canvas().SetPixels(x, y, RGB(x * 40, y * 60, (x + y) * 20));
  return b;
}

// Widths 1 to 5 give every amount of row padding of a 24-bit row.
TEST(BmpFileSave, RoundTripAtEveryRowPadding) {
  TempFolder dir;
  for (int w = 1; w <= 5; ++w) {
    SCOPED_TRACE(w);
    auto b = Pattern(w, 3, pf24bit);
    const std::string path = dir.File("w" + std::to_string(w) + ".bmp");
    ASSERT_TRUE(b->SaveToFile(path));
    const std::vector<BYTE> file = ReadAll(path);
    // Each 3w-byte row rounds up to a multiple of 4: widths 1 to 5 give strides 4, 8, 12, 12 and
    // 16, that is, padding of 1, 2, 3, 0 and 1 bytes.
    const std::size_t stride = std::size_t((w * 3 + 3) / 4 * 4);
    ASSERT_EQ(file.size(), 54 + stride * 3);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // The size field at offset 2 must equal the number of bytes actually written.
    EXPECT_EQ(Le32(file, 2), file.size());
    EXPECT_EQ(Le32(file, 10), 54u);
    EXPECT_EQ(Le32(file, 14), 40u);
    EXPECT_EQ(Le32(file, 18), DWORD(w));
    EXPECT_EQ(Le32(file, 22), 3u);  // positive: bottom-up
    EXPECT_EQ(file[28], 24);
    EXPECT_EQ(Le32(file, 30), BI_RGB);
    // First stored row is the bottom one: pixel (0, 2) is blue 40, green 120, red 0.
    EXPECT_EQ(file[54], 40);
    EXPECT_EQ(file[55], 120);

    TBitmap back;
    std::string error;
    ASSERT_TRUE(back.LoadFromFile(path, &error)) << error;
    EXPECT_EQ(back.Width(), w);
    EXPECT_EQ(back.Height(), 3);
    EXPECT_EQ(back.PixelFormat(), pf24bit);
    // Same width and depth give the same row layout, so the reloaded section must match the saved
    // one byte for byte, padding included.
    EXPECT_EQ(back.Handle()->bits, b->Handle()->bits);
  }
}

TEST(BmpFileSave, AnyDepthIsWrittenAsTwentyFourBits) {
  TempFolder dir;
  // Whatever the source format, the file comes back at 24 bits and with each pixel's colour as the
  // source format reports it.
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit, pf16bit, pf32bit}) {
    SCOPED_TRACE(PixelFormatBits(pf));
    auto b = Pattern(6, 2, pf);
    ASSERT_TRUE(b->SaveToFile(dir.File("d.bmp")));
    TBitmap back;
    ASSERT_TRUE(back.LoadFromFile(dir.File("d.bmp")));
    EXPECT_EQ(back.Handle()->bitCount, 24);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 6; ++x) EXPECT_EQ(back.Canvas().Pixels(x, y), b->Canvas().Pixels(x, y));
  }
}

TEST(BmpFileSave, ReplacesAnExistingFileAndLeavesNoTemporaryFile) {
  TempFolder dir;
  const std::string path = dir.File("step.rgb");
  ASSERT_TRUE(Pattern(2, 2, pf24bit)->SaveToFile(path));
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(Pattern(7, 1, pf24bit)->SaveToFile(path));
  TBitmap back;
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_EQ(back.Width(), 7);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Only the target remains, so saving leaves no other file behind in the folder.
  EXPECT_EQ(dir.Files(), std::vector<std::string>({"step.rgb"}));
}

TEST(BmpFileSave, FailuresReportFalseAndLeaveTheOldFile) {
  TempFolder dir;
  TBitmap empty;
  // An empty bitmap has nothing to write: the save fails and creates no file.
  EXPECT_FALSE(empty.SaveToFile(dir.File("e.bmp")));
  EXPECT_TRUE(dir.Files().empty());
  // A missing parent folder and an empty path must both make the save fail.
  EXPECT_FALSE(Pattern(2, 2, pf24bit)->SaveToFile(dir.File("missing/x.bmp")));
  EXPECT_FALSE(Pattern(2, 2, pf24bit)->SaveToFile(""));
}

TEST(BmpFileLoad, KnownFilesDecodeToTheirPixels) {
  struct Pixel {
    int x, y;
    TColor c;
  };
  struct Case {
    const char* file;
    int w, h, bits;
    std::vector<Pixel> pixels;
  } const cases[] = {
      {"rgb24.bmp",
       127,
       64,
       24,
       {{0, 0, RGB(255, 0, 0)}, {20, 10, RGB(215, 165, 165)}, {100, 50, RGB(109, 109, 113)}}},
      {"rgb16.bmp", 127, 64, 16, {{0, 0, RGB(255, 0, 0)}, {100, 50, RGB(107, 107, 115)}}},
      {"rgb16-565.bmp", 127, 64, 24, {{20, 10, RGB(214, 166, 165)}, {100, 50, RGB(107, 109, 115)}}},
      {"rgba32.bmp", 127, 64, 32, {{20, 10, RGB(215, 165, 165)}, {27, 21, RGB(0, 255, 0)}}},
      {"pal8v5.bmp", 127, 64, 8, {{20, 10, RGB(255, 170, 204)}, {100, 50, RGB(102, 128, 102)}}},
      {"pal8os2sp.bmp", 127, 64, 8, {{0, 0, RGB(255, 0, 0)}, {20, 10, RGB(255, 170, 204)}}},
      {"Core_8_Bit.bmp", 435, 353, 8, {{0, 0, RGB(192, 128, 64)}, {106, 0, RGB(224, 32, 64)}}},
      {"Core_1_Bit.bmp", 435, 353, 1, {{0, 0, clBlack}}},
      {"V4_A8_R8_G8_B8.bmp", 16, 16, 32, {{1, 0, RGB(7, 0, 15)}, {2, 6, RGB(63, 95, 31)}}},
      {"pal2.bmp", 127, 64, 4, {}},
  };
  // bitCount is the depth of the loaded section, which need not be the file's: rgb16-565.bmp is
  // expected to load at 24 bits.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TBitmap b;
    std::string error;
    ASSERT_TRUE(b.LoadFromFile(kBmpDir + c.file, &error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(b.Width(), c.w);
    EXPECT_EQ(b.Height(), c.h);
    EXPECT_EQ(b.Handle()->bitCount, c.bits);
    EXPECT_EQ(b.PixelFormat(), PixelFormatOfBits(c.bits));
    for (const Pixel& p : c.pixels)
      EXPECT_EQ(b.Canvas().Pixels(p.x, p.y), p.c) << p.x << "," << p.y;
  }
}

TEST(BmpFileLoad, AlphaOfThirtyTwoBitsIsTheFourthByte) {
  TBitmap b;
  ASSERT_TRUE(b.LoadFromFile(kBmpDir + "rgba32.bmp"));
  // ScanLine gives one row's bytes at 4 per pixel, so 4 * x + 3 is the alpha of pixel x: 255 at
  // (20, 10) and 0 at (27, 21).
  EXPECT_EQ(b.ScanLine(10)[4 * 20 + 3], 255);
  EXPECT_EQ(b.ScanLine(21)[4 * 27 + 3], 0);
}

TEST(BmpFileLoad, TopDownAndBottomUpGiveThePicture) {
  for (const char* name :
       {"Info_1_Bit", "Info_4_Bit", "Info_8_Bit", "Info_R8_G8_B8", "Info_A8_R8_G8_B8",
        "Info_X1_R5_G5_B5", "V3_R5_G6_B5", "V3_A4_R4_G4_B4", "V3_X8_R8_G8_B8"}) {
    SCOPED_TRACE(name);
    TBitmap up, down;
    // Each file and its _Top_Down twin must give the same depth and the same pixel at every
    // position.
    ASSERT_TRUE(up.LoadFromFile(kBmpDir + name + ".bmp"));
    ASSERT_TRUE(down.LoadFromFile(kBmpDir + name + "_Top_Down.bmp"));
    ASSERT_EQ(down.Width(), up.Width());
    ASSERT_EQ(down.Height(), up.Height());
    EXPECT_EQ(down.Handle()->bitCount, up.Handle()->bitCount);
    for (int y = 0; y < up.Height(); ++y)
      for (int x = 0; x < up.Width(); ++x)
        EXPECT_EQ(down.Canvas().Pixels(x, y), up.Canvas().Pixels(x, y)) << x << "," << y;
  }
}

// Plain rows of a file larger than the first read of its headers go straight from the file
// into the section: the pictures are those its bytes give from memory, tables, top-down rows
// and row padding included. Each file of the collection grows by repeating its rows.
TEST(BmpFileLoad, LargeFilesGiveWhatTheirBytesGiveFromMemory) {
  const TempFolder dir;
  for (const char* name : {"Core_8_Bit", "Info_1_Bit", "Info_1_Bit_Top_Down", "Info_4_Bit_Top_Down",
                           "Info_8_Bit", "Info_R8_G8_B8", "Info_R8_G8_B8_Top_Down",
                           "Info_A8_R8_G8_B8", "Info_X1_R5_G5_B5_Top_Down", "V3_X8_R8_G8_B8"}) {
    SCOPED_TRACE(name);
    const std::vector<BYTE> small = ReadAll(kBmpDir + name + ".bmp");
    TBitmap original;
    ASSERT_TRUE(original.LoadFromMemory(small.data(), small.size()));
    // A 12-byte core header holds 16-bit width and height at 18 and 20, and the bit count at 24.
    // The larger headers hold 32-bit sizes at 18 and 22, and the bit count at 28.
    const bool core = Le32(small, 14) == 12;
    const int w = original.Width(), h = original.Height();
    const int bits = core ? small[24] : small[28];
    // rows is the stored pixel data, each row rounded to 32 bits. For Core_8_Bit, 435 pixels at 8
    // bits gives (3480 + 31) / 32 * 4 = 436 bytes, times 353 rows.
    const std::size_t start = Le32(small, 10), rows = std::size_t((w * bits + 31) / 32 * 4) * h;
    // floor(70000 / rows) + 2 copies always put more than 70000 bytes of rows into the file.
    const int times = int(70000 / rows) + 2;
    // The bytes up to the pixel offset are kept as they are, so the headers, masks and colour
    // table stay in place.
    std::vector<BYTE> big(small.begin(), small.begin() + std::ptrdiff_t(start));
    for (int i = 0; i < times; ++i)
      big.insert(big.end(), small.begin() + std::ptrdiff_t(start),
                 small.begin() + std::ptrdiff_t(start + rows));
    // A core height is unsigned and always bottom-up. An info height of 0x80000000 or more is
    // negative, meaning top-down, so the grown height keeps that sign.
    const int tall = h * times, stored = core || Le32(small, 22) < 0x80000000u ? tall : -tall;
    // Writes the new height little-endian over 2 bytes for core headers and 4 for the others.
    for (int i = 0; i < (core ? 2 : 4); ++i) big[(core ? 20 : 22) + i] = BYTE(stored >> (8 * i));
    std::ofstream(dir.File("big.bmp"), std::ios::binary)
        .write(reinterpret_cast<const char*>(big.data()), std::streamsize(big.size()));
    TBitmap fromFile, fromMemory;
    std::string error;
    ASSERT_TRUE(fromFile.LoadFromFile(dir.File("big.bmp"), &error)) << error;
    ASSERT_TRUE(fromMemory.LoadFromMemory(big.data(), big.size()));
    ASSERT_EQ(fromFile.Height(), tall);
    EXPECT_EQ(fromFile.Handle()->bits, fromMemory.Handle()->bits);
    EXPECT_EQ(fromFile.Handle()->colors.size(), fromMemory.Handle()->colors.size());
    // Every seventh row is checked against row y % h of the small picture, since the big one
    // repeats its rows.
    for (int y = 0; y < tall; y += 7)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(fromFile.Canvas().Pixels(x, y), original.Canvas().Pixels(x, y % h))
            << x << "," << y;
  }
}

TEST(BmpFileLoad, RefusedFilesSayWhy) {
  struct Case {
    const char* file;
    const char* reason;
  } const cases[] = {
      {"bad_bmp_Bad_badbitcount.bmp", "bit depth 30000"},
      {"bad_bmp_Bad_height.bmp", "too large"},
      {"bad_bmp_Bad_width.bmp", "too large"},
      {"bad_bmp_Bad_reallybig.bmp", "too large"},
      {"bad_bmp_Bad_shortfile.bmp", "cut short"},
      {"rgb24rle24.bmp", "OS/2 bitmaps of RLE24 compression"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A refused load must leave the earlier picture untouched, so its size, format and bytes are
    // compared afterwards.
    auto b = Pattern(3, 2, pf8bit);
    const std::vector<BYTE> before = b->Handle()->bits;
    std::string error;
    EXPECT_FALSE(b->LoadFromFile(kBmpDir + c.file, &error));
    // rfind with position 0 only matches at the start, so this checks that the message begins with
    // the prefix.
    EXPECT_EQ(error.rfind("Bitmap image is not valid: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(b->Width(), 3);  // unchanged
    EXPECT_EQ(b->PixelFormat(), pf8bit);
    EXPECT_EQ(b->Handle()->bits, before);
  }
  TBitmap b;
  std::string error;
  EXPECT_FALSE(b.LoadFromFile(kBmpDir + "no such file.bmp", &error));
  // The message for an unopenable file must name its path.
  EXPECT_NE(error.find("no such file.bmp"), std::string::npos);
  // A pipe or a folder is refused at once, not read or waited on.
  TempFolder dir;
  const std::string pipe = dir.File("pipe.bmp");
  // With no writer, opening a pipe for reading would block, so refusing it shows the type is
  // checked before any read.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {pipe, dir.path()}) {
    EXPECT_FALSE(b.LoadFromFile(path, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  }
}

// Every file of the collection loads or is refused with a message.
TEST(BmpFileLoad, EveryTestFileLoadsOrIsRefused) {
  // Entries come unsorted, which does not matter here because only counts are kept.
  DIR* d = ::opendir(kBmpDir.c_str());
  ASSERT_NE(d, nullptr);
  int loaded = 0, refused = 0;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() < 4 || name.substr(name.size() - 4) != ".bmp") continue;
    SCOPED_TRACE(name);
    TBitmap b;
    std::string error;
    if (b.LoadFromFile(kBmpDir + name, &error)) {
      ++loaded;
      EXPECT_FALSE(b.Empty());
      // Reads of every pixel stay inside the section (the sanitizers watch this).
      TColor sum = 0;
      for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) sum ^= b.Canvas().Pixels(x, y);
      (void)sum;
    } else {
      ++refused;
      EXPECT_FALSE(error.empty());
      EXPECT_TRUE(b.Empty());
    }
  }
  ::closedir(d);
  // The lower bounds make sure both outcomes really occur across the collection.
  EXPECT_GT(loaded, 50);
  EXPECT_GT(refused, 5);
}

// Hand-made headers that lie about their sizes.
TEST(BmpFileLoad, LyingHeadersAreRefused) {
  // Builds a zero-filled buffer of size bytes and writes each header field only where it fits, so
  // a truncated buffer still gets a partial header. No file size field or colour table is written.
  auto file = [](int w, int h, int bits, DWORD compression, DWORD offBits, std::size_t size,
                 DWORD headerSize = 40) {
    std::vector<BYTE> d(size, 0);
    auto put32 = [&d](std::size_t at, DWORD v) {
      for (int i = 0; i < 4; ++i)
        if (at + std::size_t(i) < d.size()) d[at + std::size_t(i)] = BYTE(v >> (8 * i));
    };
    if (size >= 2) {
      d[0] = 'B';
      d[1] = 'M';
    }
    put32(10, offBits);
    put32(14, headerSize);
    put32(18, DWORD(w));
    put32(22, DWORD(h));
    put32(26, 1 | (DWORD(bits) << 16));
    put32(30, compression);
    return d;
  };
  // Worked sizes: two 24-bit rows of 2 pixels take 8 bytes each, so 54 + 15 bytes is one short. An
  // offset of 1 << 31 points far past the data, and an offset of 20 falls inside the 54-byte
  // header. Bit fields at 16 bits with all-zero masks are refused as empty, and at 8 bits they are
  // refused outright. Compressions 4 and 5 carry JPEG and PNG.
  struct Case {
    std::vector<BYTE> data;
    const char* reason;
  } const cases[] = {
      {file(2, 2, 24, BI_RGB, 54, 10), "too short"},
      {file(2, 2, 24, BI_RGB, 54, 40), "too short"},
      {file(2, 2, 24, BI_RGB, 54, 54 + 15), "cut short"},
      {file(2, 2, 24, BI_RGB, 1u << 31, 54 + 16), "cut short"},
      {file(2, 2, 24, BI_RGB, 20, 54 + 16), "inside the header"},
      {file(0, 2, 24, BI_RGB, 54, 70), "not positive"},
      {file(2, int(0x80000000u), 24, BI_RGB, 54, 70), "too large"},
      {file(20000, 20000, 1, BI_RGB, 62, 70), "too large"},
      {file(32768, 32768, 24, BI_RGB, 54, 70), "too large"},
      {file(2, 2, 16, BI_BITFIELDS, 66, 66 + 8), "masks are empty"},
      {file(2, 2, 8, BI_BITFIELDS, 66, 66 + 8), "bit fields"},
      {file(2, 2, 24, 9, 54, 70), "compression 9"},
      {file(2, 2, 0, 4, 54, 70), "bitmaps holding a JPEG picture are not supported"},
      {file(2, 2, 0, 5, 54, 70), "bitmaps holding a PNG picture are not supported"},
      // An OS/2 2.x header: compression 3 is Huffman there, not bit fields.
      {file(2, 2, 1, 3, 78, 90, 64), "OS/2 bitmaps of Huffman compression are not supported"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    TBitmap b;
    std::string error;
    EXPECT_FALSE(b.LoadFromMemory(cases[i].data.data(), cases[i].data.size(), &error));
    EXPECT_NE(error.find(cases[i].reason), std::string::npos) << error;
  }
  // The headers are valid except for the signature, and the message must quote the expected "BM".
  std::vector<BYTE> notBmp = file(2, 2, 24, BI_RGB, 54, 70);
  notBmp[0] = 'P';
  std::string error;
  TBitmap b;
  EXPECT_FALSE(b.LoadFromMemory(notBmp.data(), notBmp.size(), &error));
  EXPECT_NE(error.find("\"BM\""), std::string::npos);
  // A null buffer of size zero is refused rather than read.
  EXPECT_FALSE(b.LoadFromMemory(nullptr, 0, &error));
}

TEST(BmpFileLoad, ShortColourTableKeepsTheEntriesThatAreThere) {
  // 8 bits, no colour count, pixels right behind two table entries.
  std::vector<BYTE> d(54 + 8 + 4, 0);
  d[0] = 'B';
  d[1] = 'M';
  d[10] = 62;
  d[14] = 40;
  d[18] = 2;
  d[22] = 1;
  d[26] = 1;
  d[28] = 8;
  const BYTE table[8] = {10, 20, 30, 0, 40, 50, 60, 0};
  std::memcpy(&d[54], table, 8);
  d[62] = 1;
  d[63] = 7;  // beyond the table: black
  TBitmap b;
  std::string error;
  ASSERT_TRUE(b.LoadFromMemory(d.data(), d.size(), &error)) << error;
  EXPECT_EQ(b.Handle()->colors.size(), 2u);
  // Table entries are stored blue, green, red, reserved, so entry 1, {40, 50, 60}, reads as
  // RGB(60, 50, 40).
  EXPECT_EQ(b.Canvas().Pixels(0, 0), RGB(60, 50, 40));
  EXPECT_EQ(b.Canvas().Pixels(1, 0), clBlack);
}

}  // namespace
