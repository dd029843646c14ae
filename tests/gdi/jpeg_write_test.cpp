#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "jpeg_check.h"
#include "platform/gdi/Graphics.h"
#include "platform/gdi/JpegWrite.h"
#include "temp_dir.h"

namespace {

// Four flat quadrants meeting on a 16-pixel block edge, so colours survive compression within a
// few levels; odd sides exercise the partial blocks and row padding.
constexpr int kW = 37, kH = 35;
const TColor kQuadrant[4] = {RGB(200, 30, 40), RGB(20, 180, 60), RGB(30, 60, 220),
                             RGB(240, 240, 240)};

TColor Expected(int x, int y) { return kQuadrant[(x >= 16 ? 1 : 0) + (y >= 16 ? 2 : 0)]; }

std::unique_ptr<TBitmap> Fixture(TPixelFormat pf) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf);
  bmp->SetSize(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) bmp->Handle()->Put(x, y, Expected(x, y));
  return bmp;
}

// Samples away from the quadrant edges, where block ringing is largest.
const TPoint kSamples[] = {{4, 4}, {30, 5}, {5, 30}, {35, 33}};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(JpegWrite, BaselineRgbThatLibjpegAndPillowRead) {
  TempFolder dir;
  const std::string path = dir.File("x.jpg");
  ASSERT_TRUE(SaveJpegFile(*Fixture(pf24bit), path));

  const jpegcheck::Decoded d = jpegcheck::DecodeWithLibjpeg(path);
  ASSERT_TRUE(d.ok);
  EXPECT_TRUE(d.baseline);
  EXPECT_FALSE(d.progressive);
  EXPECT_EQ(d.components, 3);
  EXPECT_EQ(d.colorSpace, JCS_YCbCr);
  ASSERT_EQ(d.width, kW);
  ASSERT_EQ(d.height, kH);
  for (const TPoint& p : kSamples) {
    SCOPED_TRACE(testing::Message() << "at " << p.X << "," << p.Y);
    const TColor c = Expected(p.X, p.Y);
    EXPECT_NEAR(d.R(p.X, p.Y), GetRValue(c), 4);
    EXPECT_NEAR(d.G(p.X, p.Y), GetGValue(c), 4);
    EXPECT_NEAR(d.B(p.X, p.Y), GetBValue(c), 4);
  }

  ORV_REQUIRE_TOOL(tools::HavePillow(), "python3-pil");
  const jpegcheck::PillowView v = jpegcheck::ReadWithPillow(path);
  ASSERT_TRUE(v.ok);
  EXPECT_EQ(v.format, "JPEG");
  EXPECT_EQ(v.mode, "RGB");
  EXPECT_EQ(v.width, kW);
  EXPECT_EQ(v.height, kH);
  EXPECT_FALSE(v.progressive);
  EXPECT_TRUE(v.quality90Tables);
  for (const TPoint& p : kSamples) {
    const std::size_t at = std::size_t(3 * (p.Y * kW + p.X));
    EXPECT_NEAR(v.rgb[at], d.R(p.X, p.Y), 2);
    EXPECT_NEAR(v.rgb[at + 2], d.B(p.X, p.Y), 2);
  }
}

TEST(JpegWrite, OtherDepthsAreWrittenByTheirColours) {
  for (TPixelFormat pf : {pf8bit, pf16bit, pf32bit}) {
    SCOPED_TRACE(PixelFormatBits(pf));
    TempFolder dir;
    const auto bmp = Fixture(pf);
    ASSERT_TRUE(SaveJpegFile(*bmp, dir.File("x.jpg")));
    const jpegcheck::Decoded d = jpegcheck::DecodeWithLibjpeg(dir.File("x.jpg"));
    ASSERT_TRUE(d.ok);
    for (const TPoint& p : kSamples) {
      const TColor c = bmp->Handle()->Get(p.X, p.Y);  // the colour the depth could hold
      EXPECT_NEAR(d.R(p.X, p.Y), GetRValue(c), 4);
      EXPECT_NEAR(d.G(p.X, p.Y), GetGValue(c), 4);
      EXPECT_NEAR(d.B(p.X, p.Y), GetBValue(c), 4);
    }
  }
}

TEST(JpegWrite, FailuresGiveFalseAndLeaveTheOldFile) {
  TempFolder dir;
  const std::string old = dir.File("old.jpg");
  { std::ofstream(old) << "old contents"; }

  EXPECT_FALSE(SaveJpegFile(TBitmap(), old));  // nothing to encode
  EXPECT_FALSE(SaveJpegFile(*Fixture(pf24bit), dir.File("missing/x.jpg")));
  ::mkdir(dir.File("folder.jpg").c_str(), 0700);
  EXPECT_FALSE(SaveJpegFile(*Fixture(pf24bit), dir.File("folder.jpg")));
  EXPECT_EQ(ReadFile(old), "old contents");

  // Wider than JPEG allows: libjpeg's error exit must come back as false, and leave the
  // library usable.
  std::vector<BYTE> wide(70000 * 3, 0x80);
  const BYTE* rows[1] = {wide.data()};
  std::vector<BYTE> out(5, 1);
  EXPECT_FALSE(EncodeJpegBgr(rows, 70000, 1, 90, out));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(SaveJpegFile(*Fixture(pf24bit), old));
  EXPECT_TRUE(jpegcheck::DecodeWithLibjpeg(old).ok);
}

}  // namespace
