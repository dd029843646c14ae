// Our files judged by other programs, and their files read by us: icotool (icoutils), Pillow and
// ImageMagick. A missing tool skips the test, except in CI, where it fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "RecordingMessages.h"
#include "external_tools.h"
#include "ico_fixture.h"
#include "icon/ov_IcoClass.h"
#include "icon/ov_IcoPng.h"

using namespace icofix;
using tools::kIcotool;
using tools::kMagick;
using tools::kPython;
using tools::Quote;
using tools::Shell;

namespace {

// Pillow's view of a file: every frame as RGBA, listed by the offset of its block; or PNG files.
const char* const kHelper = R"PY(
import sys
from PIL import Image
from PIL.IcoImagePlugin import IcoFile

def show(key, im):
    im = im.convert('RGBA')
    print(key, im.size[0], im.size[1], im.tobytes().hex())

if sys.argv[1] == 'ico':
    with open(sys.argv[2], 'rb') as f:
        ico = IcoFile(f)
        for i, e in enumerate(ico.entry):
            show(e['offset'], ico.frame(i))
elif sys.argv[1] == 'png':
    for n, p in enumerate(sys.argv[2:]):
        show(n, Image.open(p))
elif sys.argv[1] == 'make':
    exec(sys.argv[2])
)PY";

// Source pictures for the fixtures: few colours for the small depths, alpha for 32 bits.
const char* const kSources = R"PY(
def grid(n, colours, holes=True):
    im = Image.new('RGBA', (n, n), (0, 0, 0, 0))
    for y in range(n):
        for x in range(n):
            k = (x * 7 + y * 3) % (len(colours) + (1 if holes else 0))
            if k < len(colours):
                im.putpixel((x, y), colours[k])
    return im
grid(16, [(0, 0, 0, 255), (255, 255, 255, 255)]).save('bw16.png')
grid(16, [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (10, 20, 30, 255)]).save('c16.png')
grid(32, [(x * 8, 255 - x * 8, x * 3, 255) for x in range(30)]).save('m32.png')
a = Image.new('RGBA', (48, 48))
a.putdata([((i * 5) % 256, (i * 11) % 256, (i * 17) % 256, (i * 3) % 256) for i in range(48 * 48)])
a.save('a48.png')
m = Image.open('m32.png')
m.save('pil_png.ico', sizes=[(16, 16), (32, 32)])
m.convert('P').save('pil_p_png.ico', sizes=[(32, 32)])
m.convert('L').save('pil_l_png.ico', sizes=[(32, 32)])
m.convert('1').save('pil_1.ico', sizes=[(32, 32)], bitmap_format='bmp')
m.convert('P').save('pil_8.ico', sizes=[(32, 32)], bitmap_format='bmp')
m.convert('L').save('pil_l8.ico', sizes=[(32, 32)], bitmap_format='bmp')
m.convert('RGB').save('pil_24.ico', sizes=[(32, 32)], bitmap_format='bmp')
)PY";

// One image as Pillow reports it: its size and its pixels as RGBA, four bytes per pixel, in the
// order Pillow's tobytes gives them.
struct Frame {
  int w = 0, h = 0;
  Bytes rgba;
};

// Reads two hex digits per byte, so "ff00" gives {255, 0}; the size is halved downwards, so a
// trailing odd digit is dropped.
Bytes Unhex(const std::string& hex) {
  Bytes b(hex.size() / 2);
  for (std::size_t i = 0; i < b.size(); ++i)
    b[i] = BYTE(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  return b;
}

// Pillow's frames keyed by block offset (or by position for PNG files).
std::map<long, Frame> PillowFrames(const std::string& helper, const std::string& mode,
                                   const std::string& args) {
  std::string out;
  std::map<long, Frame> frames;
  // A failed command gives an empty map, which callers then catch as a size mismatch or a missing
  // key.
  if (!Shell(std::string(kPython) + " " + Quote(helper) + " " + mode + " " + args, &out))
    return frames;
  std::istringstream in(out);
  long key;
  Frame f;
  std::string hex;
  // Each output line is "key width height hex". Reading stops at the first line that does not
  // parse, and a repeated key keeps the last frame read.
  while (in >> key >> f.w >> f.h >> hex) {
    f.rgba = Unhex(hex);
    frames[key] = f;
  }
  return frames;
}

// One line of icotool's list. Options absent from the line are 0, because IcotoolList reads them
// through map operator[].
struct Listed {
  int w, h, bits;
  TPoint hotSpot;
};

// The --name=digits options of one line. Parsed by hand: std::regex trips a false
// maybe-uninitialized warning of gcc 12 in optimised sanitizer builds.
std::map<std::string, int> NumericOptions(const std::string& line) {
  std::map<std::string, int> v;
  // Each "--" starts a candidate name of lowercase letters and hyphens. For a line such as "--icon
  // --width=16 --bit-depth=4", "--icon" is skipped for lacking '=', and the others give width 16
  // and bit-depth 4.
  for (std::size_t at = line.find("--"); at != std::string::npos; at = line.find("--", at + 2)) {
    std::size_t end = at + 2;
    while (end < line.size() &&
           (std::islower(static_cast<unsigned char>(line[end])) || line[end] == '-'))
      ++end;
    // Skips an empty name, a name running to the end of the line, and a name not followed by '='.
    if (end == at + 2 || end >= line.size() || line[end] != '=') continue;
    std::size_t digits = end + 1;
    while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
    // Only takes the option when at least one digit follows '='; stoi stops at the first
    // non-digit.
    if (digits > end + 1) v[line.substr(at + 2, end - at - 2)] = std::stoi(line.substr(end + 1));
  }
  return v;
}

// icotool's list of a file, in file order.
std::vector<Listed> IcotoolList(const std::string& file) {
  std::string out;
  std::vector<Listed> list;
  if (!Shell(std::string(kIcotool) + " -l " + Quote(file), &out)) return list;
  std::istringstream in(out);
  std::string line;
  // Every output line becomes an entry, so a line without options adds one with all fields 0.
  while (std::getline(in, line)) {
    std::map<std::string, int> v = NumericOptions(line);
    // Icons carry no hot spot options, so theirs read as (0, 0).
    list.push_back(
        Listed{v["width"], v["height"], v["bit-depth"], TPoint{v["hotspot-x"], v["hotspot-y"]}});
  }
  return list;
}

// Our image as RGBA, top row first: a set mask bit is alpha 0; 32-bit images carry their own.
Bytes OurRgba(const TZmIcon& doc, int i) {
  // The XOR bitmap supplies the colour and the AND bitmap the mask. Any mask pixel that is not
  // black counts as a set bit.
  const DibSection& dib = *doc.XorBitmap(i)->Handle();
  const DibSection& mask = *doc.AndBitmap(i)->Handle();
  Bytes out;
  for (int y = 0; y < dib.height; ++y)
    for (int x = 0; x < dib.width; ++x) {
      const TColor c = dib.Get(x, y);
      const bool clear = mask.Get(x, y) != clBlack;
      // A 32-bit image takes its alpha from the fourth byte of its own pixel and ignores the mask.
      const BYTE alpha = dib.bitCount == 32 ? dib.Row(y)[4 * x + 3] : BYTE(clear ? 0 : 255);
      out.insert(out.end(), {BYTE(GetRValue(c)), BYTE(GetGValue(c)), BYTE(GetBValue(c)), alpha});
    }
  return out;
}

// Equal alpha, and equal colour wherever the pixel shows; 16-bit colours compare at 5 bits.
::testing::AssertionResult SamePixels(const Bytes& ours, const Frame& theirs, int w, int h,
                                      int bits) {
  // The size check comes first, so the loop below indexes both buffers in range.
  if (theirs.w != w || theirs.h != h || theirs.rgba.size() != ours.size())
    return ::testing::AssertionFailure()
           << "size " << theirs.w << "x" << theirs.h << ", ours " << w << "x" << h;
  // A shift of 3 keeps the top five bits of each channel, so 0xF8 and 0xFF compare equal (both 31)
  // but 0xF0 and 0xF8 do not.
  const int shift = bits == 16 ? 3 : 0;
  for (std::size_t p = 0; p < ours.size(); p += 4) {
    bool same = ours[p + 3] == theirs.rgba[p + 3];
    // Colour is only compared where our alpha is non-zero; fully transparent pixels may differ in
    // colour.
    for (int k = 0; same && ours[p + 3] != 0 && k < 3; ++k)
      same = (ours[p + std::size_t(k)] >> shift) == (theirs.rgba[p + std::size_t(k)] >> shift);
    if (!same) {
      // Reports the first differing pixel as (x, y) = (px % w, px / w).
      const std::size_t px = p / 4;
      char buf[160];
      std::snprintf(
          buf, sizeof buf, "pixel (%zu, %zu): ours %02x%02x%02x/%02x, theirs %02x%02x%02x/%02x",
          px % std::size_t(w), px / std::size_t(w), ours[p], ours[p + 1], ours[p + 2], ours[p + 3],
          theirs.rgba[p], theirs.rgba[p + 1], theirs.rgba[p + 2], theirs.rgba[p + 3]);
      return ::testing::AssertionFailure() << buf;
    }
  }
  return ::testing::AssertionSuccess();
}

class Interop : public ::testing::Test {
 protected:
  void SetUp() override {
    // When the CI variable is set, a missing tool fails the test instead of skipping it.
    const bool ci = std::getenv("CI") != nullptr;
    std::string missing;
    if (!tools::HaveIcotool()) missing += " icotool";
    // ImageMagick is checked by testing that its executable path can be run.
    if (::access(kMagick, X_OK) != 0) missing += " convert-im6.q16";
    if (!tools::HavePillow()) missing += " python3-pil";
    if (!missing.empty()) {
      // A failure or skip in SetUp keeps the test body from running.
      if (ci) FAIL() << "missing:" << missing;
      GTEST_SKIP() << "missing:" << missing;
    }
    // Every test runs Pillow through this script, written into the test's temporary folder.
    helper = dir.File("pillow_view.py");
    WriteAll(helper, Bytes(kHelper, kHelper + std::strlen(kHelper)));
  }

  // Checks a file of another program against icotool's list (when it can list it) and Pillow's
  // pixels.
  void CheckTheirFile(const std::string& file, bool cursor = false, bool listable = true) {
    SCOPED_TRACE(file);
    RecordingMessages messages;
    TZmIcon doc;
    // Set before loading so that the file is read as a cursor or as an icon, as the caller says.
    doc.IsIcon = !cursor;
    ASSERT_TRUE(doc.LoadFromFile(file));
    std::vector<Listed> listed = IcotoolList(file);
    if (listable) {
      ASSERT_EQ(int(listed.size()), doc.ImageCount());
    } else {
      // Placeholder entries keep listed[i] in range; their values are only read in the cursor
      // branch, which callers do not combine with an unlisted file.
      listed.assign(std::size_t(doc.ImageCount()), Listed{});
    }
    const Bytes bytes = ReadAll(file);
    const auto frames = PillowFrames(helper, "ico", Quote(file));
    for (int i = 0; i < doc.ImageCount(); ++i) {
      const TIconImageRec& r = doc.IR()->Images[i];
      // Directory entry i starts at byte 6 + 16 * i, and its data offset is the 32-bit field 12
      // bytes into it; image 1 has its offset at byte 34. Pillow keys its frames by the same
      // offset.
      const std::size_t offset = Get32(bytes, 6 + 16 * std::size_t(i) + 12);
      // The block at that offset decides whether icotool's depth or 32 is expected.
      const bool png = IsPngBlock(bytes.data() + offset, bytes.size() - offset);
      if (listable) {
        EXPECT_EQ(int(r.Width), listed[std::size_t(i)].w) << i;
        EXPECT_EQ(int(r.Height), listed[std::size_t(i)].h) << i;
        // PNG images are decoded to 32 bits whatever the PNG's own depth.
        EXPECT_EQ(int(r.BitCount), png ? 32 : listed[std::size_t(i)].bits) << i;
      }
      if (cursor) {
        EXPECT_EQ(doc.GetHotSpot(i), listed[std::size_t(i)].hotSpot) << i;
        continue;  // Pillow reads a cursor's hot spot as a depth
      }
      // Frames are matched by offset and not by position, so the two readers may list images in
      // different orders.
      const auto f = frames.find(long(offset));
      ASSERT_NE(f, frames.end()) << i;
      EXPECT_TRUE(
          SamePixels(OurRgba(doc, i), f->second, int(r.Width), int(r.Height), int(r.BitCount)))
          << "image " << i;
    }
    // Loading another program's file must not show the user any message.
    EXPECT_TRUE(messages.shown.empty());
  }

  // Holds every file a test writes; the helper script lives here too.
  TempFolder dir;
  std::string helper;
};

// A document with an image of every depth and a few sizes, patterned and partly transparent.
// icotool knows no 16-bit images.
void FillDocument(TZmIcon& doc, bool with16Bits) {
  // Eight images covering depths 1 to 32 and sides 16 to 256; the 16-bit one is dropped for
  // icotool.
  const struct {
    int side, bits;
  } images[] = {{16, 1}, {16, 4}, {16, 8}, {16, 16}, {32, 24}, {32, 32}, {48, 8}, {256, 32}};
  // A fixed seed makes the pixel and mask data the same on every run.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // Returns bits 16 to 23 of the new state.
    return BYTE(seed >> 16);
  };
  for (const auto& im : images) {
    // Skipped before AddImage, so image indices stay contiguous.
    if (im.bits == 16 && !with16Bits) continue;
    ASSERT_TRUE(doc.AddImage(im.side, im.side, WORD(im.bits)));
    const int i = doc.ImageCount() - 1;
    BYTE* x = doc.XorDataPointer(i);
    for (int k = 0; k < doc.XorDataSize(i); ++k) x[k] = next();
    BYTE* a = doc.AndDataPointer(i);
    // ANDing two random bytes sets each mask bit roughly a quarter of the time, leaving the images
    // partly transparent.
    for (int k = 0; k < doc.AndDataSize(i); ++k) a[k] = BYTE(next() & next());
  }
}

}  // namespace

// icotool must list every image with our size and depth, then extract each one as a PNG that
// Pillow reads back with our pixels.
TEST_F(Interop, OurFilesAreListedAndExtractedByIcotool) {
  TZmIcon doc;
  FillDocument(doc, false);
  const std::string file = dir.File("ours.ico");
  ASSERT_TRUE(doc.SaveToFile(file));
  const std::vector<Listed> listed = IcotoolList(file);
  ASSERT_EQ(int(listed.size()), doc.ImageCount());
  std::vector<std::string> pngs;
  for (int i = 0; i < doc.ImageCount(); ++i) {
    const TIconImageRec& r = doc.IR()->Images[i];
    EXPECT_EQ(listed[std::size_t(i)].w, int(r.Width)) << i;
    EXPECT_EQ(listed[std::size_t(i)].h, int(r.Height)) << i;
    EXPECT_EQ(listed[std::size_t(i)].bits, int(r.BitCount)) << i;
    // The names this test expects icotool -x to give the extracted images: a 1-based index, then
    // width x height x depth.
    pngs.push_back(dir.File("ours_" + std::to_string(i + 1) + "_" + std::to_string(r.Width) + "x" +
                            std::to_string(r.Height) + "x" + std::to_string(r.BitCount) + ".png"));
  }
  ASSERT_TRUE(Shell(std::string(kIcotool) + " -x -o " + Quote(dir.path()) + " " + Quote(file)));
  std::string args;
  for (const auto& p : pngs) args += " " + Quote(p);
  const auto frames = PillowFrames(helper, "png", args);
  // In "png" mode Pillow keys frames by argument position, so frames.at(i) is image i.
  ASSERT_EQ(int(frames.size()), doc.ImageCount());
  for (int i = 0; i < doc.ImageCount(); ++i) {
    const TIconImageRec& r = doc.IR()->Images[i];
    EXPECT_TRUE(
        SamePixels(OurRgba(doc, i), frames.at(i), int(r.Width), int(r.Height), int(r.BitCount)))
        << "image " << i;
  }
}

// Pillow reads 16-bit images, so this document includes one.
TEST_F(Interop, OurFilesAreReadByPillow) {
  TZmIcon doc;
  FillDocument(doc, true);
  const std::string file = dir.File("ours.ico");
  ASSERT_TRUE(doc.SaveToFile(file));
  const Bytes bytes = ReadAll(file);
  const auto frames = PillowFrames(helper, "ico", Quote(file));
  ASSERT_EQ(int(frames.size()), doc.ImageCount());
  for (int i = 0; i < doc.ImageCount(); ++i) {
    const TIconImageRec& r = doc.IR()->Images[i];
    // Looks up the frame by the same directory offset that Pillow reports for it.
    const auto f = frames.find(long(Get32(bytes, 6 + 16 * std::size_t(i) + 12)));
    ASSERT_NE(f, frames.end());
    EXPECT_TRUE(
        SamePixels(OurRgba(doc, i), f->second, int(r.Width), int(r.Height), int(r.BitCount)))
        << "image " << i;
  }
}

// A 4-bit and a 32-bit cursor, with hot spots at a corner and an edge, must come back unchanged
// through icotool's list.
TEST_F(Interop, OurCursorsCarryTheirHotSpots) {
  TZmIcon doc;
  doc.IsIcon = false;
  ASSERT_TRUE(doc.AddImage(32, 32, 4));
  ASSERT_TRUE(doc.AddImage(48, 48, 32));
  doc.SetHotSpot(0, TPoint{5, 7});
  doc.SetHotSpot(1, TPoint{47, 0});
  const std::string file = dir.File("ours.cur");
  ASSERT_TRUE(doc.SaveToFile(file));
  const std::vector<Listed> listed = IcotoolList(file);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].hotSpot, (TPoint{5, 7}));
  EXPECT_EQ(listed[1].hotSpot, (TPoint{47, 0}));
  EXPECT_EQ(listed[1].bits, 32);
}

// The helper's "make" mode runs kSources, which writes the source PNGs into the folder; icotool -c
// then builds icons at each depth from them.
TEST_F(Interop, FilesOfIcotoolLoad) {
  ASSERT_TRUE(Shell("cd " + Quote(dir.path()) + " && " + kPython + " " + Quote(helper) + " make " +
                    Quote(kSources)));
  const std::string tool = std::string("cd ") + Quote(dir.path()) + " && " + kIcotool + " -c ";
  const struct {
    const char* name;
    const char* args;
  } made[] = {
      {"t1.ico", "-b 1 bw16.png"},          {"t4.ico", "-b 4 c16.png"},
      {"t8.ico", "-b 8 m32.png bw16.png"},  {"t24.ico", "-b 24 m32.png"},
      {"t32.ico", "-b 32 a48.png m32.png"}, {"traw.ico", "-b 32 -r a48.png m32.png"},
  };
  for (const auto& m : made) {
    ASSERT_TRUE(Shell(tool + "-o " + m.name + " " + m.args)) << m.name;
    CheckTheirFile(dir.File(m.name));
  }
  // The hot spot given here (3, 4) is compared against icotool's list inside CheckTheirFile.
  ASSERT_TRUE(Shell(tool + "--cursor -X 3 -Y 4 -o t.cur c16.png"));
  CheckTheirFile(dir.File("t.cur"), true);
}

TEST_F(Interop, FilesOfImageMagickLoad) {
  ASSERT_TRUE(Shell("cd " + Quote(dir.path()) + " && " + kPython + " " + Quote(helper) + " make " +
                    Quote(kSources)));
  // ImageMagick writes the file named after the arguments; the depth and sizes come from the given
  // options.
  const std::string tool = std::string("cd ") + Quote(dir.path()) + " && " + kMagick + " ";
  const struct {
    const char* name;
    const char* args;
  } made[] = {
      {"im_sizes.ico", "m32.png -define icon:auto-resize=16,32,48,256"},  // 256 as PNG
      {"im4.ico", "c16.png -type palette -colors 16"},
      {"im8.ico", "m32.png -type palette"},
      {"im32.ico", "a48.png"},
  };
  for (const auto& m : made) {
    ASSERT_TRUE(Shell(tool + m.args + " " + m.name)) << m.name;
    CheckTheirFile(dir.File(m.name));
  }
}

TEST_F(Interop, FilesOfPillowLoad) {
  ASSERT_TRUE(Shell("cd " + Quote(dir.path()) + " && " + kPython + " " + Quote(helper) + " make " +
                    Quote(kSources)));
  // The "_png" files hold PNG images; the others are bitmaps of 1, 8 (palette and grey) and 24
  // bits.
  for (const char* name : {"pil_png.ico", "pil_p_png.ico", "pil_l_png.ico", "pil_1.ico",
                           "pil_8.ico", "pil_l8.ico", "pil_24.ico"})
    CheckTheirFile(dir.File(name));
}

TEST_F(Interop, ThirdPartyFilesShowAsPillowShowsThem) {
  // Files that cannot be read are skipped, so the test passes with any subset of the data present.
  const std::string icons = std::string(ORV_TESTDATA_DIR) + "/icons/";
  for (const char* name :
       {"pillow/pillow.ico", "pillow/python.ico", "pillow/hopper_256x256.ico", "pillow/hopper.ico",
        "pillow/black_and_white.ico", "pillow/hopper_draw.ico",
        "image-rs/images_ico_images_multiple_entries_with_different_bit_depth.ico",
        "image-rs/images_ico_images_png_l8.ico", "image-rs/images_ico_images_png_rgb8.ico",
        "image-rs/images_ico_images_bmp-32bpp-conflicting-and-mask.ico"}) {
    if (::access((icons + name).c_str(), R_OK) != 0) continue;
    CheckTheirFile(icons + name, false, false);  // icotool refuses some of them
  }
}

// Pillow's bitmap_format="bmp" leaves the mask out of 32-bit images and stores the others' masks
// with rows of whole bytes, shorter than the block's 4-byte rows.
TEST_F(Interop, PillowBitmapIconsWithShortMasksLoadAndSaveWhole) {
  // Random RGBA pictures with alpha drawn from 0, 90 and 255 are saved three ways at each size.
  // Side 20 gives mask rows of 3 bytes against the block's 4; side 48 gives 6 against 8.
  const char* const make = R"PY(
import random
random.seed(7)
for n in (16, 20, 48):
    im = Image.new('RGBA', (n, n))
    im.putdata([(random.randrange(256), random.randrange(256), random.randrange(256),
                 random.choice([0, 0, 90, 255, 255])) for i in range(n * n)])
    for mode, ref in (('RGBA', im), ('RGB', im.convert('RGB')), ('P', im.convert('RGB').convert('P'))):
        ref.save('pil_%s%d.ico' % (mode, n), sizes=[(n, n)], bitmap_format='bmp')
        ref.convert('RGBA').save('ref_%s%d.png' % (mode, n))
)PY";
  ASSERT_TRUE(Shell("cd " + Quote(dir.path()) + " && " + kPython + " " + Quote(helper) + " make " +
                    Quote(make)));
  for (const char* mode : {"RGBA", "RGB", "P"}) {
    for (int n : {16, 20, 48}) {
      const std::string name = std::string(mode) + std::to_string(n);
      SCOPED_TRACE(name);
      RecordingMessages messages;
      TZmIcon doc;
      ASSERT_TRUE(doc.LoadFromFile(dir.File("pil_" + name + ".ico")));
      EXPECT_TRUE(messages.shown.empty());
      ASSERT_EQ(doc.ImageCount(), 1);
      // "RGBA" gives 32 and "RGB" gives 24, since its mode[3] is the terminating null; "P" gives
      // 8.
      const int bits = mode[0] == 'R' ? (mode[3] == 'A' ? 32 : 24) : 8;
      EXPECT_EQ(int(doc.IR()->Images[0].BitCount), bits);
      const std::string out = dir.File("ours_" + name + ".ico");
      ASSERT_TRUE(doc.SaveToFile(out));

      const auto ref = PillowFrames(helper, "png", Quote(dir.File("ref_" + name + ".png")));
      ASSERT_EQ(ref.size(), 1u);
      // The loaded image must match the source as Pillow saw it before it wrote the icon.
      EXPECT_TRUE(SamePixels(OurRgba(doc, 0), ref.at(0), n, n, bits));
      // The saved file as Pillow and icotool see it: the source's colours, its transparency.
      const auto pillow = PillowFrames(helper, "ico", Quote(out));
      ASSERT_EQ(pillow.size(), 1u);
      EXPECT_TRUE(SamePixels(OurRgba(doc, 0), pillow.begin()->second, n, n, bits)) << "Pillow";
      const std::vector<Listed> listed = IcotoolList(out);
      ASSERT_EQ(listed.size(), 1u);
      EXPECT_EQ(listed[0].bits, bits);
      const std::string png = dir.File("x_" + name + ".png");
      // Here -o names the output PNG itself, since the icon holds a single image.
      ASSERT_TRUE(Shell(std::string(kIcotool) + " -x -o " + Quote(png) + " " + Quote(out)));
      const auto icotool = PillowFrames(helper, "png", Quote(png));
      ASSERT_EQ(icotool.size(), 1u);
      EXPECT_TRUE(SamePixels(OurRgba(doc, 0), icotool.at(0), n, n, bits)) << "icotool";
    }
  }
}

// PNG images load with the values they store: no gamma or colour-profile conversion, 16-bit
// channels rounded to 8 bits. Each PNG is compared with Pillow's reading of a reference.
TEST_F(Interop, PngImagesKeepTheirStoredValues) {
  // Writes PNGs chunk by chunk: 16 bits per channel, a gAMA of 100000 (gamma 1.0), and an sRGB
  // iCCP profile together with that gAMA. The 16-bit reference rounds each value to 8 bits, so 128
  // * 257 = 32896 gives (32896 * 255 + 32767) // 65535 = 128.
  const char* const make = R"PY(
import struct, zlib
from PIL import ImageCms

def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

def png(name, w, h, depth, colour, rows, extra=b''):
    ihdr = struct.pack('>IIBBBBB', w, h, depth, colour, 0, 0, 0)
    raw = b''.join(b'\0' + r for r in rows)
    with open(name, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + extra +
                chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))

px16 = [(128 * 257, 64 * 257, 32 * 257, 65535), (200, 0x7F7F, 0x8080, 65535),
        (65535, 65534, 1, 0x4000), (0x1234, 0xFEDC, 0x00FF, 128), (0, 0, 0, 0),
        (257, 0x017F, 0x0180, 65535)]
png('p16.png', 3, 2, 16, 6, [b''.join(struct.pack('>4H', *p) for p in px16[y * 3:y * 3 + 3])
                             for y in range(2)])
ref = Image.new('RGBA', (3, 2))
ref.putdata([tuple((v * 255 + 32767) // 65535 for v in p) for p in px16])
ref.save('ref_p16.png')

px8 = [(128, 64, 32, 255), (10, 200, 90, 128), (255, 255, 255, 0), (1, 2, 3, 255)]
gamma1 = chunk(b'gAMA', struct.pack('>I', 100000))
png('g8.png', 2, 2, 8, 6, [bytes(sum(px8[y * 2:y * 2 + 2], ())) for y in range(2)], gamma1)
icc = ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes()
iccp = chunk(b'iCCP', b'ours\0\0' + zlib.compress(icc))
png('icc.png', 2, 2, 8, 2, [bytes(sum((p[:3] for p in px8[y * 2:y * 2 + 2]), ()))
                            for y in range(2)], iccp + gamma1)
)PY";
  ASSERT_TRUE(Shell("cd " + Quote(dir.path()) + " && " + kPython + " " + Quote(helper) + " make " +
                    Quote(make)));
  const struct {
    const char* png;
    const char* reference;
  } cases[] = {{"p16.png", "ref_p16.png"}, {"g8.png", "g8.png"}, {"icc.png", "icc.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.png);
    const Bytes png = ReadAll(dir.File(c.png));
    ASSERT_FALSE(png.empty());
    const std::string file = dir.File(std::string(c.png) + ".ico");
    // Wraps the PNG unchanged as the only image of an icon file built by the fixture.
    WriteAll(file, IcoFile({Image{png}}));
    RecordingMessages messages;
    TZmIcon doc;
    ASSERT_TRUE(doc.LoadFromFile(file));
    const auto ref = PillowFrames(helper, "png", Quote(dir.File(c.reference)));
    ASSERT_EQ(ref.size(), 1u);
    const TIconImageRec& r = doc.IR()->Images[0];
    // PNG images load at 32 bits, so the comparison uses 32 and real alpha.
    EXPECT_TRUE(SamePixels(OurRgba(doc, 0), ref.at(0), int(r.Width), int(r.Height), 32));
  }
}
