// The BMP reader against two outside decoders, file by file of the collection.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "external_tools.h"
#include "pillow.h"
#include "platform/gdi/Graphics.h"
#include "temp_dir.h"

namespace {

const std::string kBmpDir = std::string(ORV_TESTDATA_DIR) + "/bmp/image-rs/";

std::vector<std::string> CollectionFiles() {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(kBmpDir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".bmp") names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// ImageMagick's decoding as RGB of a picture of w x h, for what Pillow does not read.
bool MagickDecode(const std::string& file, int w, int h, const TempFolder& dir,
                  pillow::RgbImage& image) {
  const std::string raw = dir.File("magick.rgb");
  if (!tools::Shell(std::string(tools::kMagick) + " " + tools::Quote(file) +
                    " -alpha off -depth 8 rgb:" + tools::Quote(raw)))
    return false;
  std::ifstream in(raw, std::ios::binary);
  image.rgb.assign(std::istreambuf_iterator<char>(in), {});
  image.width = w;
  image.height = h;
  return image.rgb.size() == std::size_t(w) * std::size_t(h) * 3;
}

// Pillow's decodings of all files in one run: name to picture, for the files it reads.
std::map<std::string, pillow::RgbImage> PillowDecodeAll(const std::vector<std::string>& names,
                                                        const TempFolder& dir) {
  std::string script = "from PIL import Image\nfor name in [";
  for (const std::string& n : names) script += pillow::Quote(n) + ",";
  script +=
      "]:\n"
      "    try:\n"
      "        im = Image.open(" +
      pillow::Quote(kBmpDir) +
      " + name).convert('RGB')\n"
      "    except Exception:\n"
      "        continue\n"
      "    open(" +
      pillow::Quote(dir.path() + "/") +
      " + name + '.rgb', 'wb').write(im.tobytes())\n"
      "    print(name, im.size[0], im.size[1])\n";
  std::string listing;
  std::map<std::string, pillow::RgbImage> out;
  if (!pillow::Run(script, &listing)) return out;
  std::istringstream lines(listing);
  std::string name;
  pillow::RgbImage image;
  while (lines >> name >> image.width >> image.height) {
    std::ifstream in(dir.File(name + ".rgb"), std::ios::binary);
    image.rgb.assign(std::istreambuf_iterator<char>(in), {});
    out[name] = image;
  }
  return out;
}

DWORD Le32(const std::vector<BYTE>& d, std::size_t at) {
  return at + 4 <= d.size() ? DWORD(d[at]) | (DWORD(d[at + 1]) << 8) | (DWORD(d[at + 2]) << 16) |
                                  (DWORD(d[at + 3]) << 24)
                            : 0;
}

struct Layout {
  DWORD compression = 0;
  int bits[3] = {8, 8, 8};  // of red, green and blue
};

Layout LayoutOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<BYTE> d(std::istreambuf_iterator<char>(in), {});
  Layout l;
  const DWORD header = Le32(d, 14);
  if (header < 20) return l;
  l.compression = Le32(d, 30);
  const int depth = int(d[28] | (d[29] << 8));
  if (l.compression == BI_RGB && depth == 16) l.bits[0] = l.bits[1] = l.bits[2] = 5;
  if (l.compression != BI_BITFIELDS && l.compression != 6) return l;
  const std::size_t masks = header >= 52 ? 54 : 14 + header;
  for (int i = 0; i < 3; ++i) {
    int bits = 0;
    for (DWORD v = Le32(d, masks + 4 * std::size_t(i)); v; v >>= 1) bits += int(v & 1);
    l.bits[i] = bits;
  }
  return l;
}

// Largest difference beyond what two decoders may differ by. A channel of fewer than 8 bits is
// widened by bit copies, by scaling with truncation or with rounding: all agree on its own bits.
// A wider one is narrowed with truncation or rounding: 1 apart at most.
int MaxDifference(TBitmap& ours, const pillow::RgbImage& theirs, const Layout& l, int& atX,
                  int& atY) {
  const auto diff = [](int a, int b, int bits) {
    if (bits >= 8) return std::max(0, std::abs(a - b) - (bits > 8 ? 1 : 0));
    const int shift = 8 - std::max(bits, 1);
    return std::abs((a >> shift) - (b >> shift));
  };
  int worst = 0;
  for (int y = 0; y < ours.Height(); ++y)
    for (int x = 0; x < ours.Width(); ++x) {
      const TColor c = ours.Canvas().Pixels(x, y);
      const unsigned char* p = &theirs.rgb[3 * (std::size_t(y) * std::size_t(theirs.width) + x)];
      const int d =
          std::max({diff(GetRValue(c), p[0], l.bits[0]), diff(GetGValue(c), p[1], l.bits[1]),
                    diff(GetBValue(c), p[2], l.bits[2])});
      if (d > worst) {
        worst = d;
        atX = x;
        atY = y;
      }
    }
  return worst;
}

// Files where we differ from the judge by choice, or the judge is wrong.
const std::map<std::string, const char*> kOwnChoice = {
    // Indexes past the colour table show black.
    {"pal8badindex.bmp", "indexes past the table"},
    {"lenient_badrle.bmp", "a damaged run-length stream"},
    // ImageMagick widens the full 6-bit red of this layout to 251.
    {"rgba32-61754.bmp", "the judge's widening of a 6-bit channel"},
    {"lenient_rle_overflow.bmp", "an absolute run past its row is cut at the row's end"},
    {"bad_bmp_Bad_unusual_extend_buffer_usage.bmp", "runs past the last row are dropped"},
};

TEST(BmpJudges, CollectionDecodesLikePillowOrImageMagick) {
  TempFolder dir;
  const std::vector<std::string> names = CollectionFiles();
  const std::map<std::string, pillow::RgbImage> byPillow = PillowDecodeAll(names, dir);
  ASSERT_GT(byPillow.size(), 40u);
  int compared = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string path = kBmpDir + name;
    TBitmap ours;
    std::string error;
    const bool loaded = ours.LoadFromFile(path, &error);
    const Layout layout = LayoutOf(path);
    // Pillow's run-length decoder reads a move's bytes twice and drops the last index of an
    // odd absolute run at 4 bits: ImageMagick judges those files.
    const bool rle = layout.compression == BI_RLE4 || layout.compression == BI_RLE8;
    pillow::RgbImage theirs;
    const char* judge = "Pillow";
    bool judged = !rle && byPillow.count(name);
    if (judged) {
      theirs = byPillow.at(name);
    } else {
      judge = "ImageMagick";
      judged =
          loaded ? MagickDecode(path, ours.Width(), ours.Height(), dir, theirs)
                 : tools::Shell(std::string(tools::kMagick) + " " + tools::Quote(path) + " info:");
    }
    if (!loaded) {
      EXPECT_FALSE(error.empty());
      EXPECT_TRUE(ours.Empty());
      if (judged) ADD_FAILURE() << judge << " reads it, we refuse it: " << error;
      continue;
    }
    if (!judged || kOwnChoice.count(name)) continue;
    ++compared;
    ASSERT_EQ(ours.Width(), theirs.width);
    ASSERT_EQ(ours.Height(), theirs.height);
    int x = 0, y = 0;
    EXPECT_EQ(MaxDifference(ours, theirs, layout, x, y), 0) << judge << " at " << x << "," << y;
  }
  EXPECT_GE(compared, 50);
}

}  // namespace
