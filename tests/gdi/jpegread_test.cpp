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

// Our decoding of the file matches libjpeg's own, sample for sample.
void ExpectLikeLibjpeg(const std::vector<BYTE>& file, const TempFolder& dir) {
  const std::string path = dir.File("like_libjpeg.jpg");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  const jpegcheck::Decoded theirs = jpegcheck::DecodeWithLibjpeg(path);
  ASSERT_TRUE(theirs.ok);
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

// The words of a refusal for damaged data: cut short, ending early, or impossible codes.
bool SaysDamaged(const std::string& error) {
  for (const char* words : {"cut short", "premature end of data segment", "bad arithmetic code"})
    if (error.find(words) != std::string::npos) return true;
  return false;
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
        // For the claims below: a tiny progressive file, noise that compresses badly, a flat
        // progressive picture whose scans cover many blocks in a few bytes.
        "Image.new('RGB', (16, 16), (120, 30, 200)).save(d + '/tiny_progressive.jpg', "
        "progressive=True)\n"
        "import random\n"
        "noise = random.Random(1).randbytes(800 * 600 * 3)\n"
        "Image.frombytes('RGB', (800, 600), noise).save(d + '/noise.jpg', quality=95)\n"
        "Image.new('L', (64, 64), 100).save(d + '/small_progressive.jpg', progressive=True)\n"
        "Image.new('L', (2200, 2200), 100).save(d + '/flat_progressive.jpg', "
        "progressive=True)\n";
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
      {"20000 scans", WithScanRepeated(ReadAll(File("small_progressive.jpg")), 20000),
       "too long to decode"},
      {"scans that each pass over 4.8 million pixels",
       WithScanRepeated(ReadAll(File("flat_progressive.jpg")), 290), "too long to decode"},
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

// A file cut short is refused, whether or not its end marker was put back after the cut, in
// either coding. Arithmetic-coded data that meets a marker reads zeros after it, without a word
// from libjpeg.
TEST(JpegRead, CutFilesOfEitherCodingAreRefused) {
  const jpegencode::Picture picture = Textured(397, 301);
  for (const bool arithmetic : {false, true})
    for (const bool progressive : {false, true}) {
      jpegencode::Options options;
      options.arithmetic = arithmetic;
      options.progressive = progressive;
      const std::vector<BYTE> file = jpegencode::Encode(picture, options);
      ASSERT_GT(file.size(), 10000u);
      for (const double kept : {0.3, 0.6})
        for (const bool endMarker : {false, true}) {
          SCOPED_TRACE(std::string(arithmetic ? "arithmetic" : "Huffman") +
                       (progressive ? ", progressive" : ", sequential") + ", " +
                       std::to_string(int(kept * 100)) + "% kept" +
                       (endMarker ? ", end marker put back" : ""));
          std::vector<BYTE> cut(file.begin(), file.begin() + std::ptrdiff_t(file.size() * kept));
          if (endMarker) cut.insert(cut.end(), {0xFF, 0xD9});
          TBitmap b;
          b.SetPixelFormat(pf8bit);
          b.SetSize(3, 2);
          std::string error;
          EXPECT_FALSE(LoadJpegFromMemory(cut.data(), cut.size(), b, &error));
          EXPECT_TRUE(SaysDamaged(error)) << error;
          EXPECT_EQ(b.Width(), 3);
        }
    }
}

// Arithmetic coding lets a few bytes stand for many blocks, so that no count of bytes bounds the
// picture; a claim the data does not fill is found in the first scan, before the picture is
// allocated.
TEST(JpegRead, ArithmeticCodedClaimsAreRefused) {
  const jpegencode::Picture picture = Textured(397, 301);
  jpegencode::Options options;
  options.arithmetic = true;
  const std::vector<BYTE> sequential = jpegencode::Encode(picture, options);
  options.progressive = true;
  const std::vector<BYTE> progressive = jpegencode::Encode(picture, options);
  struct Case {
    const char* what;
    std::vector<BYTE> data;
  } const cases[] = {
      {"one scan, 12000 x 12000", Claiming(sequential, 12000, 12000)},
      {"one scan, 2000 x 1500", Claiming(sequential, 2000, 1500)},
      {"progressive, 8000 x 8000", Claiming(progressive, 8000, 8000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.data.empty());
    TBitmap b;
    std::string error;
    EXPECT_FALSE(LoadJpegFromMemory(c.data.data(), c.data.size(), b, &error));
    EXPECT_TRUE(SaysDamaged(error)) << error;
  }
}

}  // namespace
