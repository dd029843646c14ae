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

#include "pillow.h"
#include "platform/gdi/Graphics.h"
#include "temp_dir.h"

namespace {

const std::string kJpegDir = std::string(ORV_TESTDATA_DIR) + "/jpeg/image-rs/";

std::vector<BYTE> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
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
        "cmyk.save(d + '/cmyk.jpg', quality=95)\n";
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
  struct Case {
    const char* what;
    std::vector<BYTE> data;
    const char* reason;
  } const cases[] = {
      {"cut in the pixels", std::vector<BYTE>(good.begin(), good.end() - 100), "cut short"},
      {"cut in the headers", std::vector<BYTE>(good.begin(), good.begin() + 30), "JPEG"},
      {"not a JPEG", std::vector<BYTE>{'B', 'M', 0, 0, 0, 0}, "Not a JPEG file"},
      {"bad marker", badMarker, "JPEG"},
      {"bad table", badHuffman, "DHT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetSize(3, 2);
    std::string error;
    EXPECT_FALSE(LoadJpegFromMemory(c.data.data(), c.data.size(), b, &error));
    EXPECT_EQ(error.rfind("JPEG image is not valid: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.PixelFormat(), pf8bit);
  }
  TBitmap b;
  std::string error;
  EXPECT_FALSE(LoadJpegFromMemory(nullptr, 0, b, &error));
  EXPECT_NE(error.find("empty"), std::string::npos);
}

// A header that claims a huge picture is refused before its pixels are allocated.
TEST_F(JpegFixtures, HugePicturesAreRefusedFromTheHeader) {
  std::vector<BYTE> data = ReadAll(File("baseline.jpg"));
  const BYTE sofMarker[] = {0xFF, 0xC0};
  const auto sof = std::search(data.begin(), data.end(), sofMarker, sofMarker + 2);
  ASSERT_NE(sof, data.end());
  const std::size_t at = std::size_t(sof - data.begin());
  struct Case {
    int w, h;
  } const cases[] = {{40000, 8}, {8, 40000}, {20000, 20000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    data[at + 5] = BYTE(c.h >> 8);
    data[at + 6] = BYTE(c.h);
    data[at + 7] = BYTE(c.w >> 8);
    data[at + 8] = BYTE(c.w);
    int w = 0, h = 0;
    ASSERT_TRUE(ReadJpegSize(data.data(), data.size(), w, h));
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    TBitmap b;
    std::string error;
    EXPECT_FALSE(LoadJpegFromMemory(data.data(), data.size(), b, &error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
  }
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

}  // namespace
