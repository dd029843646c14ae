// Run-length compressed bitmaps made by hand: runs, moves, line ends and damaged streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/Graphics.h"

namespace {

// A 40-byte-header BMP of w x h at 4 or 8 bits with the given compression and stream; colour
// table entry i is grey i * 16 (4 bits) or grey i (8 bits).
std::vector<BYTE> RleFile(int w, int h, int bits, DWORD compression, const std::vector<BYTE>& rle) {
  const std::size_t colours = bits == 4 ? 16 : 256;
  const std::size_t offBits = 54 + 4 * colours;
  std::vector<BYTE> d(offBits, 0);
  const auto put32 = [&d](std::size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) d[at + std::size_t(i)] = BYTE(v >> (8 * i));
  };
  d[0] = 'B';
  d[1] = 'M';
  put32(2, DWORD(offBits + rle.size()));
  put32(10, DWORD(offBits));
  put32(14, 40);
  put32(18, DWORD(w));
  put32(22, DWORD(h));
  put32(26, 1 | (DWORD(bits) << 16));
  put32(30, compression);
  put32(34, DWORD(rle.size()));
  for (std::size_t i = 0; i < colours; ++i) {
    const BYTE g = BYTE(bits == 4 ? i * 16 : i);
    d[54 + 4 * i] = d[55 + 4 * i] = d[56 + 4 * i] = g;
  }
  d.insert(d.end(), rle.begin(), rle.end());
  return d;
}

// Indexes of the picture, rows from the top, as the colour table's greys tell them.
std::vector<std::vector<int>> Indexes(TBitmap& b, int bits) {
  std::vector<std::vector<int>> rows(std::size_t(b.Height()));
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      rows[std::size_t(y)].push_back(GetRValue(b.Canvas().Pixels(x, y)) / (bits == 4 ? 16 : 1));
  return rows;
}

using Rows = std::vector<std::vector<int>>;

TEST(BmpRle, StreamsDecodeToTheirIndexes) {
  struct Case {
    const char* what;
    int w, h, bits;
    std::vector<BYTE> rle;
    Rows top;  // rows from the top of the picture
  } const cases[] = {
      {"RLE8 runs and line ends",
       4,
       2,
       8,
       {2, 7, 2, 9, 0, 0, 4, 5, 0, 1},
       {{5, 5, 5, 5}, {7, 7, 9, 9}}},
      {"RLE8 absolute run, padded to a word",
       4,
       2,
       8,
       {0, 3, 1, 2, 3, 0, 1, 4, 0, 0, 4, 6, 0, 1},
       {{6, 6, 6, 6}, {1, 2, 3, 4}}},
      {"RLE4 runs alternate their two indexes", 5, 1, 4, {5, 0x12, 0, 1}, {{1, 2, 1, 2, 1}}},
      {"RLE4 odd absolute run",
       5,
       2,
       4,
       {0, 3, 0x12, 0x30, 2, 0x55, 0, 0, 0, 5, 0x67, 0x89, 0xA0, 0, 0, 1},
       {{6, 7, 8, 9, 10}, {1, 2, 3, 5, 5}}},
      {"a move right and up leaves index 0",
       4,
       3,
       8,
       {1, 9, 0, 2, 2, 1, 1, 8, 0, 1},
       {{0, 0, 0, 0}, {0, 0, 0, 8}, {9, 0, 0, 0}}},
      {"a run past the row's end is cut",
       3,
       2,
       8,
       {5, 4, 0, 0, 1, 6, 0, 1},
       {{6, 0, 0}, {4, 4, 4}}},
      {"an absolute run past the row's end is cut",
       2,
       2,
       8,
       {0, 4, 1, 2, 3, 4, 0, 0, 1, 5, 0, 1},
       {{5, 0}, {1, 2}}},
      {"rows past the top are dropped", 2, 1, 8, {2, 3, 0, 0, 2, 4, 0, 2, 0, 200, 2, 5}, {{3, 3}}},
      {"no end code: the stream's end", 3, 2, 8, {3, 2}, {{0, 0, 0}, {2, 2, 2}}},
      {"cut inside an absolute run", 4, 1, 8, {0, 4, 7, 8}, {{7, 8, 0, 0}}},
      {"cut inside a move", 2, 1, 8, {1, 3, 0, 2, 1}, {{3, 0}}},
      {"huge moves stay bounded",
       2,
       2,
       8,
       {0, 2, 255, 0, 0, 2, 255, 0, 0, 2, 255, 0, 1, 1, 0, 2, 0, 255, 1, 2},
       {{0, 0}, {0, 0}}},
      {"an odd byte at the end", 2, 1, 8, {2, 1, 0}, {{1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<BYTE> file =
        RleFile(c.w, c.h, c.bits, c.bits == 8 ? BI_RLE8 : BI_RLE4, c.rle);
    TBitmap b;
    std::string error;
    ASSERT_TRUE(b.LoadFromMemory(file.data(), file.size(), &error)) << error;
    EXPECT_EQ(b.PixelFormat(), c.bits == 8 ? pf8bit : pf4bit);
    EXPECT_EQ(Indexes(b, c.bits), c.top);
  }
}

TEST(BmpRle, TopDownStreamsStartAtTheTop) {
  std::vector<BYTE> file = RleFile(2, 2, 8, BI_RLE8, {2, 1, 0, 0, 2, 2, 0, 1});
  file[22] = 0xFE;  // height -2
  file[23] = file[24] = file[25] = 0xFF;
  TBitmap b;
  ASSERT_TRUE(b.LoadFromMemory(file.data(), file.size()));
  EXPECT_EQ(Indexes(b, 8), (Rows{{1, 1}, {2, 2}}));
}

TEST(BmpRle, CompressionMustMatchTheDepth) {
  struct Case {
    int bits;
    DWORD compression;
    const char* reason;
  } const cases[] = {
      {4, BI_RLE8, "RLE8 compression needs 8 bits per pixel, not 4"},
      {8, BI_RLE4, "RLE4 compression needs 4 bits per pixel, not 8"},
  };
  for (const Case& c : cases) {
    const std::vector<BYTE> file = RleFile(2, 2, c.bits, c.compression, {0, 1});
    TBitmap b;
    std::string error;
    EXPECT_FALSE(b.LoadFromMemory(file.data(), file.size(), &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// A run of two bytes paints at most 255 pixels: a large picture whose stream is too short for
// its pixels is refused before it is allocated. Small pictures load whatever their stream covers.
TEST(BmpRle, LargePicturesNeedDataForTheirPixels) {
  // Moves down 255 rows at a time: 1.9 KB under headers that claim up to 16384 x 16384 pixels.
  std::vector<BYTE> moves;
  for (int i = 0; i < 480; ++i) moves.insert(moves.end(), {0, 2, 0, 255});
  moves.insert(moves.end(), {0, 1});
  // Every row in runs of index 3 as long as they can be, each row ended.
  const auto fullRuns = [](int w, int h) {
    std::vector<BYTE> s;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; x += 255) s.insert(s.end(), {BYTE(std::min(255, w - x)), 3});
      s.insert(s.end(), {0, 0});
    }
    s.insert(s.end(), {0, 1});
    return s;
  };
  struct Case {
    const char* what;
    int w, h;
    std::vector<BYTE> rle;
    const char* refusal;  // null: it loads
  } const cases[] = {
      {"16384 x 16384 in moves", 16384, 16384, moves, "too large (16384 x 16384 pixels)"},
      {"8000 x 8000 in moves", 8000, 8000, moves,
       "1922 bytes of run-length data cannot fill a picture of 8000 x 8000 pixels"},
      {"2049 x 2048 in an end code", 2049, 2048, {0, 1}, "cannot fill"},
      {"2048 x 2048 in an end code", 2048, 2048, {0, 1}, nullptr},
      {"3000 x 2000 in full runs", 3000, 2000, fullRuns(3000, 2000), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<BYTE> file = RleFile(c.w, c.h, 8, BI_RLE8, c.rle);
    TBitmap b;
    std::string error;
    const bool loaded = b.LoadFromMemory(file.data(), file.size(), &error);
    if (c.refusal) {
      EXPECT_FALSE(loaded);
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
      EXPECT_TRUE(b.Empty());
      continue;
    }
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(b.Width(), c.w);
    EXPECT_EQ(GetRValue(b.Canvas().Pixels(c.w - 1, c.h - 1)), c.rle.size() > 2 ? 3 : 0);
  }
}

}  // namespace
