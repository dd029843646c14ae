#include "platform/gdi/JpegRead.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "jpeg_check.h"
#include "jpeg_encode.h"
#include "pillow.h"
#include "platform/gdi/Graphics.h"
#include "temp_dir.h"

namespace {

const std::string kJpegDir = std::string(ORV_TESTDATA_DIR) + "/jpeg/image-rs/";

std::vector<BYTE> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

using jpegcheck::Claiming;

// Where each scan of the file begins (its header) and ends (the marker after its data).
std::vector<std::pair<std::size_t, std::size_t>> Scans(const std::vector<BYTE>& data) {
  std::vector<std::pair<std::size_t, std::size_t>> scans;
  for (std::size_t i = 2; i + 3 < data.size() && data[i + 1] != 0xD9;) {
    std::size_t next = i + 2 + ((std::size_t(data[i + 2]) << 8) | data[i + 3]);
    if (data[i + 1] == 0xDA) {
      // Entropy data runs to the next marker that is neither a stuffed zero nor a restart.
      while (next + 1 < data.size() &&
             !(data[next] == 0xFF && data[next + 1] != 0 && (data[next + 1] & 0xF8) != 0xD0))
        ++next;
      scans.emplace_back(i, next);
    }
    i = next;
  }
  return scans;
}

// The file with one of its scans repeated after its last scan: the given one, or the first of
// the smallest size.
std::vector<BYTE> WithScanRepeated(const std::vector<BYTE>& data, int times, int which = -1) {
  const auto scans = Scans(data);
  EXPECT_GT(int(scans.size()), which);
  if (int(scans.size()) <= which) return data;
  auto smallest = scans.front();
  for (const auto& s : scans)
    if (s.second - s.first < smallest.second - smallest.first) smallest = s;
  if (which >= 0) smallest = scans[std::size_t(which)];
  const auto end = data.begin() + std::ptrdiff_t(scans.back().second);
  std::vector<BYTE> out(data.begin(), end);
  for (int i = 0; i < times; ++i)
    out.insert(out.end(), data.begin() + std::ptrdiff_t(smallest.first),
               data.begin() + std::ptrdiff_t(smallest.second));
  out.insert(out.end(), end, data.end());
  return out;
}

// Largest difference of any channel between our decoding and Pillow's.
int MaxDifference(const TBitmap& ours, const pillow::RgbImage& theirs) {
  int worst = 0;
  for (int y = 0; y < ours.Height(); ++y) {
    const BYTE* row = ours.ScanLine(y);
    const unsigned char* ref = theirs.rgb.data() + std::size_t(y) * std::size_t(theirs.width) * 3;
    for (int x = 0; x < ours.Width(); ++x)
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(int(row[3 * x + 2 - c]) - int(ref[3 * x + c])));
  }
  return worst;
}

// The reader refuses data for the reason given and leaves the bitmap as it was.
void ExpectRefused(const std::vector<BYTE>& data, const char* reason) {
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(3, 2);
  std::string error;
  EXPECT_FALSE(LoadJpegFromMemory(data.data(), data.size(), b, &error));
  EXPECT_EQ(error.rfind("JPEG image is not valid: ", 0), 0u) << error;
  EXPECT_NE(error.find(reason), std::string::npos) << error;
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.PixelFormat(), pf8bit);
}

void ExpectLikePillow(const std::string& path) {
  SCOPED_TRACE(path);
  TBitmap ours;
  std::string error;
  ASSERT_TRUE(LoadJpegFromFile(path, ours, &error)) << error;
  EXPECT_TRUE(error.empty());
  pillow::RgbImage theirs;
  ASSERT_TRUE(pillow::Decode(path, theirs));
  ASSERT_EQ(ours.Width(), theirs.width);
  ASSERT_EQ(ours.Height(), theirs.height);
  EXPECT_EQ(ours.PixelFormat(), pf24bit);
  EXPECT_LE(MaxDifference(ours, theirs), 2);
}

// A textured picture: every block holds detail, down to the last row.
jpegencode::Picture Textured(int w, int h, int components = 3) {
  jpegencode::Picture p{w, h, components, {}};
  p.samples.resize(std::size_t(w) * std::size_t(h) * std::size_t(components));
  unsigned noise = 1;
  unsigned char* s = p.samples.data();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < components; ++c) {
        noise = noise * 1103515245u + 12345u;
        const int wave = (x * (c + 3) / 5 + y * (4 - c) / 3 + ((x / 9) ^ (y / 7)) * 11) & 255;
        *s++ = static_cast<unsigned char>(wave / 2 + 60 + int(noise >> 28));
      }
  return p;
}

// The picture with its rows from `first` down one plain grey.
jpegencode::Picture PlainFrom(jpegencode::Picture p, int first) {
  const std::size_t stride = std::size_t(p.width) * std::size_t(p.components);
  std::fill(p.samples.begin() + std::ptrdiff_t(stride * std::size_t(first)), p.samples.end(), 128);
  return p;
}

// The file as libjpeg itself decodes it, from a file in dir.
jpegcheck::Decoded DecodedByLibjpeg(const std::vector<BYTE>& file, const TempFolder& dir) {
  const std::string path = dir.File("by_libjpeg.jpg");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  return jpegcheck::DecodeWithLibjpeg(path);
}

// libjpeg reads the file without a warning, and our decoding matches its own, sample for sample.
void ExpectLikeLibjpeg(const std::vector<BYTE>& file, const TempFolder& dir) {
  const jpegcheck::Decoded theirs = DecodedByLibjpeg(file, dir);
  ASSERT_TRUE(theirs.ok);
  EXPECT_EQ(theirs.warnings, 0);
  TBitmap ours;
  std::string error;
  ASSERT_TRUE(LoadJpegFromMemory(file.data(), file.size(), ours, &error)) << error;
  ASSERT_EQ(ours.Width(), theirs.width);
  ASSERT_EQ(ours.Height(), theirs.height);
  for (int y = 0; y < ours.Height(); ++y) {
    const BYTE* row = ours.ScanLine(y);
    for (int x = 0; x < ours.Width(); ++x)
      ASSERT_TRUE(row[3 * x + 2] == theirs.R(x, y) && row[3 * x + 1] == theirs.G(x, y) &&
                  row[3 * x] == theirs.B(x, y))
          << x << "," << y;
  }
}

class JpegFixtures : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempFolder>();
    ASSERT_FALSE(dir_->path().empty());
    // Odd sizes, so that the last block row and column and chroma subsampling are partial.
    const std::string script =
        "from PIL import Image\n"
        "d = " +
        pillow::Quote(dir_->path()) +
        "\n"
        "rgb = Image.new('RGB', (37, 21))\n"
        "rgb.putdata([(x * 7 % 256, y * 12 % 256, (x * y) % 256) for y in range(21) for x in "
        "range(37)])\n"
        "rgb.save(d + '/baseline.jpg', quality=90)\n"
        "rgb.save(d + '/progressive.jpg', quality=90, progressive=True)\n"
        "rgb.save(d + '/full_chroma.jpg', quality=95, subsampling=0)\n"
        "rgb.convert('L').save(d + '/grey.jpg', quality=90)\n"
        "cmyk = Image.new('CMYK', (19, 11))\n"
        "cmyk.putdata([(x * 13 % 256, y * 23 % 256, 40, (x + y) * 5 % 256) for y in range(11) for "
        "x in range(19)])\n"
        "cmyk.save(d + '/cmyk.jpg', quality=95)\n"
        // For the claims below: a tiny progressive file and noise that compresses badly.
        "Image.new('RGB', (16, 16), (120, 30, 200)).save(d + '/tiny_progressive.jpg', "
        "progressive=True)\n"
        "import random\n"
        "noise = random.Random(1).randbytes(800 * 600 * 3)\n"
        "Image.frombytes('RGB', (800, 600), noise).save(d + '/noise.jpg', quality=95)\n";
    ASSERT_TRUE(pillow::Run(script));
  }
  static void TearDownTestSuite() { dir_.reset(); }
  static std::string File(const std::string& name) { return dir_->File(name); }
  static std::unique_ptr<TempFolder> dir_;
};
std::unique_ptr<TempFolder> JpegFixtures::dir_;

TEST_F(JpegFixtures, EveryKindDecodesLikePillow) {
  for (const char* name :
       {"baseline.jpg", "progressive.jpg", "full_chroma.jpg", "grey.jpg", "cmyk.jpg"})
    ExpectLikePillow(File(name));
}

TEST(JpegRead, CollectionDecodesLikePillowOrIsRefused) {
  DIR* d = ::opendir(kJpegDir.c_str());
  ASSERT_NE(d, nullptr);
  int loaded = 0;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || name == "LICENSE-MIT") continue;
    if (name.rfind("regression_", 0) == 0) {
      // Found by fuzzing: its entropy data ends early.
      TBitmap b;
      std::string error;
      EXPECT_FALSE(LoadJpegFromFile(kJpegDir + name, b, &error)) << name;
      EXPECT_FALSE(error.empty());
      EXPECT_TRUE(b.Empty());
      continue;
    }
    ExpectLikePillow(kJpegDir + name);
    ++loaded;
  }
  ::closedir(d);
  EXPECT_GE(loaded, 7);
}

TEST_F(JpegFixtures, DamagedFilesAreRefusedAndLeaveTheBitmap) {
  const std::vector<BYTE> good = ReadAll(File("baseline.jpg"));
  ASSERT_GT(good.size(), 400u);
  std::vector<BYTE> badMarker = good;
  badMarker[3] ^= 0xFF;  // the first segment's marker is no marker
  std::vector<BYTE> badHuffman = good;
  // The table class and number of the first DHT segment.
  const BYTE dhtMarker[] = {0xFF, 0xC4};
  const auto dht = std::search(good.begin(), good.end(), dhtMarker, dhtMarker + 2);
  ASSERT_NE(dht, good.end());
  badHuffman[std::size_t(dht - good.begin()) + 4] = 0x7F;
  // Pixel data cut short before an end marker: libjpeg would fill the rest with grey.
  std::vector<BYTE> cutBeforeEnd(good.begin(), good.end() - 100);
  cutBeforeEnd.insert(cutBeforeEnd.end(), {0xFF, 0xD9});
  struct Case {
    const char* what;
    std::vector<BYTE> data;
    const char* reason;
  } const cases[] = {
      {"cut in the pixels", std::vector<BYTE>(good.begin(), good.end() - 100), "cut short"},
      {"pixels cut before the end marker", cutBeforeEnd, "premature end of data segment"},
      {"cut in the headers", std::vector<BYTE>(good.begin(), good.begin() + 30), "JPEG"},
      {"not a JPEG", std::vector<BYTE>{'B', 'M', 0, 0, 0, 0}, "Not a JPEG file"},
      {"bad marker", badMarker, "JPEG"},
      {"bad table", badHuffman, "DHT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefused(c.data, c.reason);
  }
  TBitmap b;
  std::string error;
  EXPECT_FALSE(LoadJpegFromMemory(nullptr, 0, b, &error));
  EXPECT_NE(error.find("empty"), std::string::npos);
}

// A header that claims a huge picture is refused before its pixels are allocated: a side
// beyond 32768 or more than 178,956,970 pixels.
TEST_F(JpegFixtures, HugePicturesAreRefusedFromTheHeader) {
  const std::vector<BYTE> baseline = ReadAll(File("baseline.jpg"));
  const std::vector<BYTE> progressive = ReadAll(File("tiny_progressive.jpg"));
  struct Case {
    const std::vector<BYTE>& file;
    int w, h;
  } const cases[] = {{baseline, 40000, 8},     {baseline, 8, 40000},
                     {baseline, 20000, 20000}, {baseline, 16000, 12000},
                     {baseline, 13377, 13378}, {progressive, 16384, 16384}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    const std::vector<BYTE> data = Claiming(c.file, c.w, c.h);
    int w = 0, h = 0;
    ASSERT_TRUE(ReadJpegSize(data.data(), data.size(), w, h));
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    TBitmap b;
    std::string error;
    EXPECT_FALSE(LoadJpegFromMemory(data.data(), data.size(), b, &error));
    EXPECT_NE(
        error.find("too large (" + std::to_string(c.w) + " x " + std::to_string(c.h) + " pixels)"),
        std::string::npos)
        << error;
  }
}

// Files within the limit that claim more than their data holds, or make the decoder pass over
// the picture again and again, are refused before their picture is allocated.
TEST_F(JpegFixtures, ClaimsTheDataCannotBackAreRefused) {
  const std::vector<BYTE> baseline = ReadAll(File("baseline.jpg"));
  const std::vector<BYTE> progressive = ReadAll(File("tiny_progressive.jpg"));
  const std::vector<BYTE> noise = ReadAll(File("noise.jpg"));
  jpegencode::Options dcThenAc;
  dcThenAc.scans = {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 0}};
  struct Case {
    const char* what;
    std::vector<BYTE> data;
    const char* reason;
  } const cases[] = {
      // The largest picture below the limit: its coefficients alone would take 500 MB.
      {"progressive, 13377 x 13377", Claiming(progressive, 13377, 13377), "needs more than 256 MB"},
      {"progressive, 8000 x 8000", Claiming(progressive, 8000, 8000),
       "premature end of data segment"},
      {"one scan, 12000 x 9000 in 1 KB", Claiming(baseline, 12000, 9000), "cannot hold"},
      // Enough bytes to pass that, too few to fill the picture: read through first.
      {"one scan, 10000 x 9000", Claiming(noise, 10000, 9000), "premature end of data segment"},
      {"one scan, 4000 x 3000", Claiming(noise, 4000, 3000), "premature end of data segment"},
      // Scans at full precision, which libjpeg takes again without a word: a DC scan of few
      // blocks, an AC scan of a plain picture that covers many in a few bytes.
      {"20000 scans", WithScanRepeated(jpegencode::Encode(Textured(64, 64, 1), dcThenAc), 20000, 0),
       "too long to decode"},
      {"scans that each pass over 4.8 million pixels",
       WithScanRepeated(jpegencode::Encode(PlainFrom(Textured(2200, 2200, 1), 0), dcThenAc), 290,
                        1),
       "too long to decode"},
  };
  ASSERT_GE(noise.size() * 4, 10000u * 9000 / 64 * 3 / 2);
  // Scans of one subsampled colour's DC take little work each: the count of scans stops them.
  jpegencode::Options dcApart;
  for (int c = 0; c < 3; ++c) dcApart.scans.push_back({1, {c}, 0, 0, 0, 0});
  for (int c = 0; c < 3; ++c) dcApart.scans.push_back({1, {c}, 1, 63, 0, 0});
  const std::vector<BYTE> blueDc =
      WithScanRepeated(jpegencode::Encode(Textured(64, 64), dcApart), 300, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefused(c.data, c.reason);
  }
  ExpectRefused(blueDc, "more than 300 scans");
}

// The read-through that guards large pictures of one scan leaves them whole.
TEST(JpegRead, LargePictureOfOneScanOpens) {
  const TempFolder dir;
  const std::string path = dir.File("large.jpg");
  ASSERT_TRUE(
      pillow::Run("from PIL import Image\n"
                  "Image.new('L', (9500, 9500), 77).save(" +
                  pillow::Quote(path) + ", quality=90)\n"));
  TBitmap b;
  std::string error;
  EXPECT_TRUE(LoadJpegFromFile(path, b, &error)) << error;
  ASSERT_EQ(b.Width(), 9500);
  ASSERT_EQ(b.Height(), 9500);
  for (const TPoint& p : {TPoint{0, 0}, TPoint{9499, 0}, TPoint{4000, 5000}, TPoint{9499, 9499}})
    EXPECT_EQ(b.Canvas().Pixels(p.X, p.Y), RGB(77, 77, 77)) << p.X << "," << p.Y;
}

TEST(JpegRead, FilesThatCannotBeOpenedSayWhy) {
  TBitmap b;
  std::string error;
  EXPECT_FALSE(LoadJpegFromFile(kJpegDir + "missing.jpg", b, &error));
  EXPECT_NE(error.find("missing.jpg"), std::string::npos) << error;
  TempFolder dir;
  const std::string pipe = dir.File("pipe.jpg");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {pipe, dir.path()}) {
    EXPECT_FALSE(LoadJpegFromFile(path, b, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  }
}

// Scans are bounded by the passes they make over the picture's own coefficients, not by a count
// of blocks: a large picture of many scans opens, whatever its size.
TEST(JpegRead, ProgressivePictureOfManyScansOpens) {
  // Sixty scans, one colour component each: the DC, its AC in ten bands at half precision, the
  // last DC bit and the last AC bits in eight bands.
  std::vector<jpeg_scan_info> scans;
  const int first[][2] = {{1, 2},   {3, 5},   {6, 9},   {10, 14}, {15, 20},
                          {21, 27}, {28, 35}, {36, 44}, {45, 53}, {54, 63}};
  const int last[][2] = {{1, 3}, {4, 7}, {8, 12}, {13, 19}, {20, 28}, {29, 39}, {40, 51}, {52, 63}};
  for (int c = 0; c < 3; ++c) {
    scans.push_back({1, {c}, 0, 0, 0, 1});
    for (const auto& band : first) scans.push_back({1, {c}, band[0], band[1], 0, 1});
    scans.push_back({1, {c}, 0, 0, 1, 0});
    for (const auto& band : last) scans.push_back({1, {c}, band[0], band[1], 1, 0});
  }
  ASSERT_EQ(scans.size(), 60u);
  jpegencode::Options options;
  options.scans = scans;
  options.fullChroma = true;
  const std::vector<BYTE> file = jpegencode::Encode(Textured(6000, 4000), options);
  ASSERT_FALSE(file.empty());
  const TempFolder dir;
  ExpectLikeLibjpeg(file, dir);
}

TEST(JpegRead, ArithmeticCodedPicturesOpen) {
  struct Case {
    const char* what;
    int components;
    bool progressive, fullChroma;
    unsigned restartRows;
  } const cases[] = {
      {"sequential", 3, false, false, 0},
      {"progressive", 3, true, false, 0},
      {"grey, progressive", 1, true, false, 0},
      {"full colour resolution, a restart every row", 3, false, true, 1},
      {"progressive, a restart every two rows", 3, true, false, 2},
  };
  const TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    jpegencode::Options options;
    options.arithmetic = true;
    options.progressive = c.progressive;
    options.fullChroma = c.fullChroma;
    options.restartRows = c.restartRows;
    const std::vector<BYTE> file = jpegencode::Encode(Textured(397, 301, c.components), options);
    ASSERT_FALSE(file.empty());
    ExpectLikeLibjpeg(file, dir);
  }
}

// Each colour component's DC, then its AC 1 to 59: the last four coefficients are never coded.
std::vector<jpeg_scan_info> WithoutTheLastCoefficients() {
  std::vector<jpeg_scan_info> scans;
  for (int c = 0; c < 3; ++c) scans.push_back({1, {c}, 0, 0, 0, 0});
  for (int c = 0; c < 3; ++c) scans.push_back({1, {c}, 1, 59, 0, 0});
  return scans;
}

std::vector<BYTE> CutTo(const std::vector<BYTE>& file, double kept, bool endMarker) {
  std::vector<BYTE> cut(file.begin(), file.begin() + std::ptrdiff_t(double(file.size()) * kept));
  if (endMarker) cut.insert(cut.end(), {0xFF, 0xD9});
  return cut;
}

// What libjpeg reads without a warning opens, as libjpeg reads it. Arithmetic-coded data reads as
// zeros past its end, and the coder leaves out the zero bytes that would end it: a plain lower
// part of the picture may take none, so that its data meets the end marker early, as does that
// of a file cut short with its end marker put back, which nothing tells from such a picture.
TEST(JpegRead, WhatLibjpegReadsWithoutAWarningOpens) {
  const jpegencode::Picture noise = Textured(256, 256);
  jpegencode::Options arithmetic;
  arithmetic.arithmetic = true;
  jpegencode::Options progressive = arithmetic;
  progressive.progressive = true;
  jpegencode::Options fewerCoefficients;
  fewerCoefficients.scans = WithoutTheLastCoefficients();
  jpegencode::Options fewerArithmetic = fewerCoefficients;
  fewerArithmetic.arithmetic = true;
  const std::vector<BYTE> textured = jpegencode::Encode(Textured(397, 301), arithmetic);
  const std::vector<BYTE> texturedProgressive = jpegencode::Encode(Textured(397, 301), progressive);
  struct Case {
    const char* what;
    std::vector<BYTE> file;
  } const cases[] = {
      {"noise above, plain below", jpegencode::Encode(PlainFrom(noise, 128), arithmetic)},
      {"noise above, plain below, progressive",
       jpegencode::Encode(PlainFrom(noise, 128), progressive)},
      {"a plain band of 56 rows", jpegencode::Encode(PlainFrom(noise, 200), arithmetic)},
      {"a plain band of 56 rows, progressive",
       jpegencode::Encode(PlainFrom(noise, 200), progressive)},
      {"all plain", jpegencode::Encode(PlainFrom(noise, 0), arithmetic)},
      {"all plain, progressive", jpegencode::Encode(PlainFrom(noise, 0), progressive)},
      {"all plain, grey", jpegencode::Encode(PlainFrom(Textured(64, 48, 1), 0), arithmetic)},
      {"AC 60 to 63 never coded", jpegencode::Encode(Textured(397, 301), fewerCoefficients)},
      {"AC 60 to 63 never coded, arithmetic",
       jpegencode::Encode(Textured(397, 301), fewerArithmetic)},
      {"cut to 30%, end marker put back", CutTo(textured, 0.3, true)},
      {"cut to 60%, end marker put back, progressive", CutTo(texturedProgressive, 0.6, true)},
      {"data for 397 x 301, a frame of 2000 x 1500", Claiming(textured, 2000, 1500)},
  };
  const TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(c.file.size(), 100u);
    ExpectLikeLibjpeg(c.file, dir);
  }
}

// A warning about what a marker says, not about the data, leaves the picture as libjpeg decodes it.
TEST(JpegRead, AWarningAboutAHeaderAloneOpens) {
  std::vector<BYTE> file = jpegencode::Encode(Textured(64, 48), jpegencode::Options{});
  ASSERT_TRUE(file[6] == 'J' && file[7] == 'F' && file[10] == 0);
  file[11] = 2;  // JFIF 2.01, a revision libjpeg does not know
  const TempFolder dir;
  const jpegcheck::Decoded theirs = DecodedByLibjpeg(file, dir);
  ASSERT_TRUE(theirs.ok);
  EXPECT_EQ(theirs.warnings, 1);
  TBitmap ours;
  std::string error;
  ASSERT_TRUE(LoadJpegFromMemory(file.data(), file.size(), ours, &error)) << error;
  ASSERT_EQ(ours.Width(), theirs.width);
  for (int y = 0; y < ours.Height(); ++y)
    for (int x = 0; x < ours.Width(); ++x)
      ASSERT_EQ(ours.ScanLine(y)[3 * x + 1], theirs.G(x, y)) << x << "," << y;
}

// libjpeg's count of warnings for the file: damage it covered over.
long LibjpegWarnings(const std::vector<BYTE>& file, const TempFolder& dir) {
  const jpegcheck::Decoded theirs = DecodedByLibjpeg(file, dir);
  return theirs.ok ? theirs.warnings : -1;
}

// The file with 32 set bits `before` bytes before the end of its first scan's data: no code is
// all ones. Near the end libjpeg decodes code by code, and says so; further up its faster way
// reads such a code as zero, and the data runs on out of step.
std::vector<BYTE> WithImpossibleCode(std::vector<BYTE> file, std::size_t before) {
  const auto scan = Scans(file).front();
  const std::size_t data =
      scan.first + 2 + ((std::size_t(file[scan.first + 2]) << 8) | file[scan.first + 3]);
  EXPECT_LT(data + before, scan.second);
  const BYTE ones[] = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};
  std::copy(std::begin(ones), std::end(ones), file.begin() + std::ptrdiff_t(scan.second - before));
  return file;
}

// The file with bytes that are neither data nor a marker before its end marker.
std::vector<BYTE> WithBytesBeforeEnd(std::vector<BYTE> file) {
  file.insert(file.end() - 2, 40, 0x5A);
  return file;
}

// The file's second restart marker numbered as its sixth.
std::vector<BYTE> WithRestartOutOfTurn(std::vector<BYTE> file) {
  const BYTE rst1[] = {0xFF, 0xD1};
  const auto at = std::search(file.begin(), file.end(), rst1, rst1 + 2);
  EXPECT_NE(at, file.end());
  if (at != file.end()) at[1] = 0xD5;
  return file;
}

// What libjpeg warns about is refused, in either coding: a file cut short ends before its end
// marker, Huffman-coded data cut with one put back ends before its segment, impossible codes,
// bytes to skip, a restart out of turn, a scan that refines what is already whole.
TEST(JpegRead, WhatLibjpegWarnsAboutIsRefused) {
  const jpegencode::Picture picture = Textured(397, 301);
  struct Coding {
    const char* name;
    bool arithmetic, progressive;
  } const codings[] = {{"Huffman", false, false},
                       {"Huffman, progressive", false, true},
                       {"arithmetic", true, false},
                       {"arithmetic, progressive", true, true}};
  struct Case {
    std::string what;
    std::vector<BYTE> file;
    const char* reason;
  };
  std::vector<Case> cases;
  for (const Coding& coding : codings) {
    jpegencode::Options options;
    options.arithmetic = coding.arithmetic;
    options.progressive = coding.progressive;
    const std::vector<BYTE> file = jpegencode::Encode(picture, options);
    options.restartRows = 1;
    const std::vector<BYTE> restarts = jpegencode::Encode(picture, options);
    ASSERT_GT(file.size(), 10000u);
    const std::string name = coding.name;
    for (const double kept : {0.3, 0.6, 0.99}) {
      const std::string share = std::to_string(int(kept * 100)) + "% kept";
      cases.push_back({name + ", " + share, CutTo(file, kept, false), "the file is cut short."});
      if (!coding.arithmetic)
        cases.push_back({name + ", " + share + ", end marker put back", CutTo(file, kept, true),
                         "Corrupt JPEG data: premature end of data segment."});
    }
    cases.push_back({name + ", bytes before the end marker", WithBytesBeforeEnd(file),
                     "extraneous bytes before marker 0xd9."});
    cases.push_back({name + ", a restart out of turn", WithRestartOutOfTurn(restarts),
                     "Corrupt JPEG data: found marker 0xd5 instead of RST1."});
  }
  cases.push_back({"Huffman, an impossible code",
                   WithImpossibleCode(jpegencode::Encode(picture, {}), 200),
                   "Corrupt JPEG data: bad Huffman code."});
  jpegencode::Options progressive;
  progressive.progressive = true;
  const std::vector<BYTE> steps = jpegencode::Encode(picture, progressive);
  cases.push_back({"Huffman, progressive, its last refining scan again",
                   WithScanRepeated(steps, 1, int(Scans(steps).size()) - 1),
                   "Inconsistent progression sequence for component 0 coefficient 1."});
  progressive.arithmetic = true;
  cases.push_back({"arithmetic, progressive, data for 397 x 301 in a frame of 1000 x 1000",
                   Claiming(jpegencode::Encode(picture, progressive), 1000, 1000),
                   "Corrupt JPEG data: bad arithmetic code."});
  const TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_GT(LibjpegWarnings(c.file, dir), 0);
    ExpectRefused(c.file, c.reason);
  }
}

}  // namespace
