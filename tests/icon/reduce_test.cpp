/*
 * Tests the reduction of 24-bit pictures to an 8-bit, 256-entry palette. Pictures are built from
 * 15-bit colour keys with random low bits and run through ReduceTo256Colors into marker-filled
 * buffers that end in guard bytes. A parameterised suite requires the fast method's header,
 * palette and indices to equal ReduceTo256ColorsLiteral's, byte for byte, over varied pictures.
 * The remaining tests check concrete outcomes: palette order by count, mapping of rare colours to
 * the nearest entry, bottom-up padded rows, the header fields and the conversion of 32-bit input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "icon/ov_Reduce256.h"
#include "reduce_literal.h"

namespace {

// Channel order of a 24-bit row.
struct Bgr {
  BYTE b, g, r;
};

// A 40-byte header followed by 256 four-byte palette entries: 1064 bytes.
constexpr std::size_t kInfoBytes = 40 + 256 * 4;
constexpr std::size_t kGuard = 64;
// Marker written before a run and required to survive in the guard bytes.
constexpr BYTE kFill = 0xCD;

// The top five bits of each channel, with blue in bits 10 to 14, green in 5 to 9 and red in 0 to
// 4; {255, 0, 8} gives 31 << 10 | 1 = 31745.
int KeyOf(Bgr c) { return (c.b >> 3) << 10 | (c.g >> 3) << 5 | c.r >> 3; }
// The inverse of KeyOf with the low three bits zero: key 31745 gives {248, 0, 8}.
Bgr ColorOfKey(int key) {
  return Bgr{BYTE(((key >> 10) & 31) * 8), BYTE(((key >> 5) & 31) * 8), BYTE((key & 31) * 8)};
}

std::unique_ptr<TBitmap> MakePicture(int w, int h, const std::vector<Bgr>& pixels) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    BYTE* row = bmp->ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const Bgr& c = pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)];
      row[3 * x] = c.b;
      row[3 * x + 1] = c.g;
      row[3 * x + 2] = c.r;
    }
  }
  return bmp;
}

// Pixels for the given keys, each key `count` times, shuffled, with random low bits (which the
// reduction must drop); the last row is padded with the first key.
struct KeyCount {
  int key;
  int count;
};
// ORing in rng() & 7 changes only the low three bits, so each pixel keeps its key. The height is
// rounded up: 21 pixels at width 7 give 3 rows, while 22 give 4, whose 6 padding pixels raise the
// first key's count.
std::vector<Bgr> PixelsOf(const std::vector<KeyCount>& keys, int w, int* h, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Bgr> px;
  for (const KeyCount& kc : keys) {
    for (int i = 0; i < kc.count; ++i) {
      const Bgr c = ColorOfKey(kc.key);
      px.push_back(Bgr{BYTE(c.b | (rng() & 7)), BYTE(c.g | (rng() & 7)), BYTE(c.r | (rng() & 7))});
    }
  }
  std::shuffle(px.begin(), px.end(), rng);
  *h = int((px.size() + std::size_t(w) - 1) / std::size_t(w));
  px.resize(std::size_t(w) * std::size_t(*h), ColorOfKey(keys.front().key));
  return px;
}

struct Reduced {
  bool ok = false;
  int stride = 0;
  std::vector<BYTE> info;
  std::vector<BYTE> bits;

  // The first 40 bytes of the header block.
  BITMAPINFOHEADER Header() const {
    BITMAPINFOHEADER h;
    std::memcpy(&h, info.data(), sizeof h);
    return h;
  }
  // Palette entry p sits at 40 + 4 * p.
  RGBQUAD Color(int p) const {
    RGBQUAD q;
    std::memcpy(&q, info.data() + 40 + 4 * p, sizeof q);
    return q;
  }
  // Row y counted from the top of the picture.
  BYTE Index(int x, int y, int height) const {
    // Stored rows run bottom-up, so picture row y is stored row height - 1 - y.
    return bits[std::size_t(height - 1 - y) * std::size_t(stride) + std::size_t(x)];
  }
};

using ReduceFn = bool (*)(TBitmap&, void*, BYTE*);

// Runs a reduction into buffers filled with a marker and followed by guard bytes that must stay.
Reduced RunReduce(ReduceFn fn, TBitmap& bmp) {
  Reduced r;
  // One byte per pixel, with rows rounded up to 4 bytes: width 10 gives (80 + 31) / 32 * 4 = 12.
  r.stride = ((bmp.Width() * 8 + 31) / 32) * 4;
  const std::size_t pixelBytes = std::size_t(r.stride) * std::size_t(bmp.Height());
  r.info.assign(kInfoBytes + kGuard, kFill);
  r.bits.assign(pixelBytes + kGuard, kFill);
  // The function gets only pointers, so the guard bytes past each block are the only check that it
  // wrote nothing past what it owns.
  r.ok = fn(bmp, r.info.data(), r.bits.data());
  for (std::size_t i = 0; i < kGuard; ++i) {
    EXPECT_EQ(r.info[kInfoBytes + i], kFill) << "written past the header block";
    EXPECT_EQ(r.bits[pixelBytes + i], kFill) << "written past the pixel block";
  }
  // Trims the guards, so later comparisons cover just the header and pixel blocks.
  r.info.resize(kInfoBytes);
  r.bits.resize(pixelBytes);
  return r;
}

Reduced Fast(TBitmap& bmp) { return RunReduce(&ReduceTo256Colors, bmp); }

// Squared distance in 8-bit units, with no weighting per channel.
int Dist(const RGBQUAD& q, Bgr c) {
  const int db = q.rgbBlue - c.b, dg = q.rgbGreen - c.g, dr = q.rgbRed - c.r;
  return db * db + dg * dg + dr * dr;
}

// ---- the fast method against the plain step-by-step reference ----

struct PictureCase {
  std::string name;
  int width;
  std::function<std::vector<Bgr>(int w, int* h)> make;
};

std::vector<KeyCount> SpreadKeys(int n, unsigned seed,
                                 const std::function<int(int, std::mt19937&)>& count) {
  // Shuffling all 32768 keys and taking the first n gives n distinct keys, so n must not exceed
  // 32768.
  std::mt19937 rng(seed);
  std::vector<int> all(32768);
  for (int k = 0; k < 32768; ++k) all[std::size_t(k)] = k;
  std::shuffle(all.begin(), all.end(), rng);
  std::vector<KeyCount> keys;
  for (int i = 0; i < n; ++i) keys.push_back({all[std::size_t(i)], count(i, rng)});
  return keys;
}

std::function<std::vector<Bgr>(int, int*)> FromKeys(std::vector<KeyCount> keys, unsigned seed) {
  // Captures the keys and seed by value, so the picture is rebuilt identically for each call.
  return [keys, seed](int w, int* h) { return PixelsOf(keys, w, h, seed); };
}

std::vector<PictureCase> Pictures() {
  auto constant = [](int c) { return [c](int, std::mt19937&) { return c; }; };
  auto uniform = [](int lo, int hi) {
    return [lo, hi](int, std::mt19937& rng) {
      return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
  };
  std::vector<PictureCase> cases = {
      {"OneKey", 7, FromKeys({{12345, 21}}, 1)},
      {"TwoKeysTied", 4, FromKeys({{5, 2}, {3, 2}}, 2)},
      {"FourKeys", 8, FromKeys({{10, 1}, {20, 2}, {30, 2}, {40, 3}}, 3)},
      {"FewKeysFewCounts", 16, FromKeys(SpreadKeys(40, 4, uniform(1, 3)), 4)},
      {"255Keys", 32, FromKeys(SpreadKeys(255, 5, uniform(1, 9)), 5)},
      {"256Keys", 32, FromKeys(SpreadKeys(256, 6, uniform(1, 9)), 6)},
      {"257Keys", 32, FromKeys(SpreadKeys(257, 7, uniform(1, 9)), 7)},
      {"300Keys", 32, FromKeys(SpreadKeys(300, 8, uniform(1, 4)), 8)},
      {"2000KeysTies", 64, FromKeys(SpreadKeys(2000, 9, uniform(1, 3)), 9)},
      {"5000KeysSkewed", 100,
       FromKeys(SpreadKeys(5000, 10,
                           [](int, std::mt19937& rng) {
                             // The geometric draw is 0 or more, so every count is at least 1, most
                             // of them small and a few large.
                             return 1 + int(std::geometric_distribution<int>(0.05)(rng));
                           }),
                10)},
      // Counts rising with the key make the longest chains of records in each pass.
      {"RisingCounts", 400,
       FromKeys(
           [] {
             std::vector<KeyCount> k;
             for (int i = 0; i < 400; ++i) k.push_back({i * 80, i + 1});
             return k;
           }(),
           11)},
      {"FallingCounts", 400,
       FromKeys(
           [] {
             std::vector<KeyCount> k;
             for (int i = 0; i < 400; ++i) k.push_back({i * 80, 400 - i});
             return k;
           }(),
           12)},
      // Rising counts repeated in waves: many records, many ties.
      {"SawCounts", 256,
       FromKeys(SpreadKeys(3000, 13, [](int i, std::mt19937&) { return 1 + i % 37; }), 13)},
      {"GradientNoise", 128,
       [](int w, int* h) {
         *h = 96;
         std::mt19937 rng(14);
         std::uniform_int_distribution<int> noise(-12, 12);
         std::vector<Bgr> px;
         for (int y = 0; y < *h; ++y)
           for (int x = 0; x < w; ++x)
             px.push_back(Bgr{BYTE(std::clamp((x + y) + noise(rng), 0, 255)),
                              BYTE(std::clamp(2 * y + noise(rng), 0, 255)),
                              BYTE(std::clamp(2 * x + noise(rng), 0, 255))});
         return px;
       }},
      // Every key once: the palette is the 256 lowest keys, all in one corner of the cube.
      {"AllKeysOnce", 256, FromKeys(SpreadKeys(32768, 15, constant(1)), 15)},
      {"AllKeysUneven", 256, FromKeys(SpreadKeys(32768, 16, uniform(1, 4)), 16)},
  };
  return cases;
}

// Lets gtest print a case by its name and not its bytes.
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class MatchesLiteral : public ::testing::TestWithParam<PictureCase> {};

TEST_P(MatchesLiteral, SameHeaderPaletteAndPixels) {
  const PictureCase& c = GetParam();
  int h = 0;
  const std::vector<Bgr> px = c.make(c.width, &h);
  auto bmp = MakePicture(c.width, h, px);
  const Reduced fast = Fast(*bmp);
  const Reduced literal = RunReduce(&ReduceTo256ColorsLiteral, *bmp);
  ASSERT_TRUE(fast.ok);
  ASSERT_TRUE(literal.ok);
  // Compares the whole header and palette block, byte for byte.
  EXPECT_EQ(fast.info, literal.info);
  ASSERT_EQ(fast.bits.size(), literal.bits.size());
  std::size_t differing = 0;
  // Counts the differing index bytes, row padding included.
  for (std::size_t i = 0; i < fast.bits.size(); ++i) differing += fast.bits[i] != literal.bits[i];
  EXPECT_EQ(differing, 0u);
}

// Each instance is named after its picture case.
INSTANTIATE_TEST_SUITE_P(Pictures, MatchesLiteral, ::testing::ValuesIn(Pictures()),
                         [](const auto& param) { return param.param.name; });

// ---- what the reduction gives ----

TEST(ReduceTo256Colors, OneColourIsEntryZeroAndTheRestBlack) {
  const Bgr c{77, 150, 201};
  auto bmp = MakePicture(5, 3, std::vector<Bgr>(15, c));
  const Reduced r = Fast(*bmp);
  ASSERT_TRUE(r.ok);
  const RGBQUAD first = r.Color(0);
  EXPECT_EQ(first.rgbBlue, 72);
  EXPECT_EQ(first.rgbGreen, 144);
  EXPECT_EQ(first.rgbRed, 200);
  EXPECT_EQ(first.rgbReserved, 0);
  for (int p = 1; p < 256; ++p) {
    const RGBQUAD q = r.Color(p);
    EXPECT_EQ(q.rgbBlue | q.rgbGreen | q.rgbRed | q.rgbReserved, 0) << "entry " << p;
  }
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(r.Index(x, y, 3), 0);
}

// Three white pixels outnumber one black one, so white (255 reduced to 248) is entry 0 and black
// entry 1.
TEST(ReduceTo256Colors, WhiteDropsItsLowBitsAndBlackStays) {
  auto bmp = MakePicture(4, 1, {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}});
  const Reduced r = Fast(*bmp);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.Color(0).rgbBlue, 248);
  EXPECT_EQ(r.Color(0).rgbGreen, 248);
  EXPECT_EQ(r.Color(0).rgbRed, 248);
  EXPECT_EQ(r.Color(1).rgbBlue | r.Color(1).rgbGreen | r.Color(1).rgbRed, 0);
  const std::vector<BYTE> want = {0, 0, 0, 1};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(r.Index(x, 0, 1), want[std::size_t(x)]);
}

TEST(ReduceTo256Colors, ColoursDifferingInLowBitsShareOneEntry) {
  // Two shades of one key (2 + 2 pixels) outnumber a single colour of 3 pixels together.
  const Bgr a1{80, 40, 16}, a2{87, 47, 23}, b{200, 100, 50};
  auto bmp = MakePicture(7, 1, {b, a1, b, a2, a1, b, a2});
  const Reduced r = Fast(*bmp);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.Color(0).rgbBlue, 80);
  EXPECT_EQ(r.Color(0).rgbGreen, 40);
  EXPECT_EQ(r.Color(0).rgbRed, 16);
  EXPECT_EQ(r.Color(1).rgbBlue, 200);
  EXPECT_EQ(r.Color(2).rgbBlue | r.Color(2).rgbGreen | r.Color(2).rgbRed, 0);
  const std::vector<BYTE> want = {1, 0, 1, 0, 0, 1, 0};
  for (int x = 0; x < 7; ++x) EXPECT_EQ(r.Index(x, 0, 1), want[std::size_t(x)]) << x;
}

TEST(ReduceTo256Colors, EqualCountsKeepTheExchangeSortsOrder) {
  // Counts 1, 2, 2, 3 in ascending key order come out as 3, the second 2, the first 2, 1.
  const std::vector<int> keys = {100, 200, 300, 400};
  std::vector<Bgr> px = {ColorOfKey(100), ColorOfKey(200), ColorOfKey(200), ColorOfKey(300),
                         ColorOfKey(300), ColorOfKey(400), ColorOfKey(400), ColorOfKey(400)};
  auto bmp = MakePicture(8, 1, px);
  const Reduced r = Fast(*bmp);
  ASSERT_TRUE(r.ok);
  const std::vector<int> order = {400, 300, 200, 100};
  for (int p = 0; p < 4; ++p) {
    const Bgr want = ColorOfKey(order[std::size_t(p)]);
    EXPECT_EQ(Dist(r.Color(p), want), 0) << "entry " << p;
  }
}

TEST(ReduceTo256Colors, ExactlyTheMostFrequent256KeysMakeThePalette) {
  for (const int keyCount : {256, 300}) {
    SCOPED_TRACE(keyCount);
    // Keys 0..255 are frequent (3 pixels or more), the rest occur once.
    std::vector<KeyCount> keys;
    // For i < 300, i * 109 is at most 32591, so every key is distinct. Padding uses the first key,
    // which is frequent, so the frequent set stays the same.
    for (int i = 0; i < keyCount; ++i) keys.push_back({i * 109 % 32768, i < 256 ? 3 + i % 5 : 1});
    int h = 0;
    const std::vector<Bgr> px = PixelsOf(keys, 40, &h, 21);
    auto bmp = MakePicture(40, h, px);
    const Reduced r = Fast(*bmp);
    ASSERT_TRUE(r.ok);
    std::vector<int> paletteKeys;
    for (int p = 0; p < 256; ++p) {
      const RGBQUAD q = r.Color(p);
      paletteKeys.push_back(KeyOf(Bgr{q.rgbBlue, q.rgbGreen, q.rgbRed}));
    }
    std::vector<int> sorted = paletteKeys, frequent;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 256; ++i) frequent.push_back(keys[std::size_t(i)].key);
    std::sort(frequent.begin(), frequent.end());
    EXPECT_EQ(sorted, frequent);

    int mapped = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < 40; ++x) {
        const Bgr own = ColorOfKey(KeyOf(px[std::size_t(y * 40 + x)]));
        const int index = r.Index(x, y, h);
        const int d = Dist(r.Color(index), own);
        if (d == 0) continue;
        ++mapped;
        // Any other entry is farther, or as far with a higher index.
        for (int p = 0; p < 256; ++p) {
          const int dp = Dist(r.Color(p), own);
          EXPECT_TRUE(dp > d || (dp == d && p >= index)) << "entry " << p << " is nearer";
        }
      }
    }
    // Only the rare keys lack an exact entry and each occurs once, so 300 keys give 44 mapped
    // pixels and 256 give none.
    EXPECT_EQ(mapped, keyCount - 256);
  }
}

TEST(ReduceTo256Colors, TiedNearestEntriesGoToTheLowerIndex) {
  // A rare key halfway between two palette colours (red 0 and red 16, in 8-bit units) takes
  // whichever of them comes first in the palette.
  for (const bool redZeroFirst : {true, false}) {
    SCOPED_TRACE(redZeroFirst);
    std::vector<KeyCount> keys = {{0, redZeroFirst ? 50 : 40}, {2, redZeroFirst ? 40 : 50}};
    // The other keys have blue 16 to 31 and green 0 to 15, far from keys 0, 1 and 2. Key 1 (red 8)
    // is 8 from key 0 (red 0) and 8 from key 2 (red 16), and the counts 50 and 40 decide which of
    // them comes first.
    for (int i = 0; i < 254; ++i) keys.push_back({(16 + i % 16) << 10 | (i / 16) << 5, 10});
    keys.push_back({1, 1});
    // 2631 pixels fill three rows exactly, so no padding changes a count.
    const int w = 877;
    int h = 0;
    const std::vector<Bgr> px = PixelsOf(keys, w, &h, 22);
    ASSERT_EQ(h, 3);
    auto bmp = MakePicture(w, h, px);
    const Reduced r = Fast(*bmp);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Color(0).rgbRed, redZeroFirst ? 0 : 16);
    EXPECT_EQ(r.Color(1).rgbRed, redZeroFirst ? 16 : 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (KeyOf(px[std::size_t(y * w + x)]) == 1) {
          // Whichever of red 0 and red 16 sits first is entry 0, so the tied key maps to 0 in both
          // orders.
          EXPECT_EQ(r.Index(x, y, h), 0);
        }
  }
}

TEST(ReduceTo256Colors, RowsAreAlignedBottomUpAndPaddedWithZero) {
  struct Case {
    int width;
    int stride;
  };
  // Strides round 1, 10, 13 and 16 bytes up to 4, 12, 16 and 16.
  for (const Case c : {Case{1, 4}, Case{10, 12}, Case{13, 16}, Case{16, 16}}) {
    SCOPED_TRACE(c.width);
    // Row 0 holds key x + 1 at x, the rows below key 0, so each index tells its position.
    const int h = 3;
    std::vector<Bgr> px(std::size_t(c.width * h), Bgr{0, 0, 0});
    for (int x = 0; x < c.width; ++x) px[std::size_t(x)] = ColorOfKey(x + 1);
    auto bmp = MakePicture(c.width, h, px);
    const Reduced r = Fast(*bmp);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.stride, c.stride);
    ASSERT_EQ(r.bits.size(), std::size_t(c.stride * h));
    // The top picture row is the last stored row.
    const BYTE* top = r.bits.data() + std::size_t(c.stride * (h - 1));
    for (int x = 0; x < c.width; ++x) {
      const RGBQUAD q = r.Color(top[x]);
      EXPECT_EQ(KeyOf(Bgr{q.rgbBlue, q.rgbGreen, q.rgbRed}), x + 1) << "byte " << x;
    }
    for (int row = 0; row < h; ++row)
      for (int b = c.width; b < c.stride; ++b)
        EXPECT_EQ(r.bits[std::size_t(row * c.stride + b)], 0) << "row " << row << " byte " << b;
  }
}

TEST(ReduceTo256Colors, HeaderHasTheSingleHeightAndNothingElse) {
  // One colour at 10 x 7; biHeight must be 7, not doubled, and the unused fields zero.
  auto bmp = MakePicture(10, 7, std::vector<Bgr>(70, Bgr{1, 2, 3}));
  const Reduced r = Fast(*bmp);
  ASSERT_TRUE(r.ok);
  const BITMAPINFOHEADER h = r.Header();
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 10);
  EXPECT_EQ(h.biHeight, 7);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 8);
  EXPECT_EQ(h.biCompression, 0u);
  EXPECT_EQ(h.biSizeImage, 0u);
  EXPECT_EQ(h.biXPelsPerMeter, 0);
  EXPECT_EQ(h.biYPelsPerMeter, 0);
  EXPECT_EQ(h.biClrUsed, 0u);
  EXPECT_EQ(h.biClrImportant, 0u);
  // Seven rows of 12 bytes; RunReduce checks that nothing past them is written.
  EXPECT_EQ(r.bits.size(), std::size_t(12 * 7));
}

// The alpha byte 0x80 is set on every pixel, and must change neither the palette nor the indices.
TEST(ReduceTo256Colors, ConvertsTheBitmapTo24BitsFirst) {
  // A 32-bit picture gives what its 24-bit twin gives and is itself left at 24 bits.
  std::vector<Bgr> px;
  for (int i = 0; i < 48; ++i) px.push_back(Bgr{BYTE(i * 5), BYTE(255 - i * 3), BYTE(i * i % 256)});
  auto twin = MakePicture(8, 6, px);
  TBitmap bmp;
  bmp.SetPixelFormat(pf32bit);
  bmp.SetSize(8, 6);
  for (int y = 0; y < 6; ++y) {
    BYTE* row = bmp.ScanLine(y);
    for (int x = 0; x < 8; ++x) {
      const Bgr& c = px[std::size_t(y * 8 + x)];
      row[4 * x] = c.b;
      row[4 * x + 1] = c.g;
      row[4 * x + 2] = c.r;
      row[4 * x + 3] = 0x80;
    }
  }
  const Reduced r = Fast(bmp);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  const Reduced want = Fast(*twin);
  EXPECT_EQ(r.info, want.info);
  EXPECT_EQ(r.bits, want.bits);
}

}  // namespace
