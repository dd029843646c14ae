// Every third-party icon and cursor file loads, or is refused cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "RecordingMessages.h"
#include "ico_fixture.h"
#include "icon/ov_IcoClass.h"

using namespace icofix;
namespace fs = std::filesystem;

namespace {

// Root of the third-party files. Each path found below it is later cut back to a name relative to
// this folder by skipping this string's length plus the slash.
const std::string kIcons = std::string(ORV_TESTDATA_DIR) + "/icons";

// Collects every regular file under the root, sorted so the run order repeats. The error_code
// overload makes a missing folder give an empty list instead of an exception, and the test turns
// that into a skip.
std::vector<std::string> IconFiles() {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(kIcons, ec))
    if (e.is_regular_file()) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// Joins image i's colour (XOR) bytes and then its mask (AND) bytes, so one equality check compares
// both planes of two documents.
Bytes Live(const TZmIcon& doc, int i) {
  Bytes b(doc.XorDataPointer(i), doc.XorDataPointer(i) + doc.XorDataSize(i));
  b.insert(b.end(), doc.AndDataPointer(i), doc.AndDataPointer(i) + doc.AndDataSize(i));
  return b;
}

// The outcome expected for one known file. If images is 0, LoadFromFile must fail; a non-null
// message must then be the single text shown, and a null one means nothing may be shown. For a
// loaded file, w, h and bits describe its first image only.
struct Expected {
  int images;           // 0: refused
  const char* message;  // the refusal's text, or null for none
  int w, h, bits;       // image 0
};

// What the files are known to hold; the .out.ico copies are alike.
const std::map<std::string, Expected> kKnown = {
    {"pillow/hopper_256x256.ico", {1, nullptr, 256, 256, 24}},
    {"pillow/pillow.ico", {5, nullptr, 256, 256, 32}},  // a PNG image first
    {"pillow/python.ico", {3, nullptr, 16, 16, 32}},
    {"pillow/deerstalker.cur", {1, nullptr, 32, 32, 32}},
    {"pillow/hopper.ico", {1, nullptr, 16, 16, 8}},
    {"pillow/hopper_unexpected.ico", {1, nullptr, 16, 16, 8}},  // the entry says 16 x 32
    {"pillow/hopper_mask.ico", {1, nullptr, 16, 16, 1}},
    {"pillow/hopper_draw.ico", {1, nullptr, 16, 16, 32}},
    {"pillow/black_and_white.ico", {1, nullptr, 16, 16, 1}},
    {"pillow/decompression_bomb.ico", {0, "Error Reading File"}},
    {"pillow/no_cursors.cur", {0, nullptr}},
    {"pillow/mask_1.cur", {0, "Error Reading File"}},  // 8-byte blocks
    {"pillow/mask_L.cur", {0, "Error Reading File"}},
    // Its colour profile lies where the mask should be.
    {"image-rs/images_ico_images_bmp_v5_with_icc.ico", {0, "Error Reading File"}},
    {"image-rs/images_ico_images_bmp-24bpp-mask.ico", {1, nullptr, 32, 32, 24}},
    {"image-rs/images_ico_images_multiple_entries_with_different_bit_depth.ico",
     {9, nullptr, 32, 32, 4}},
    {"image-rs/images_ico_images_png_l8.ico", {1, nullptr, 32, 32, 32}},
    {"image-rs/images_ico_images_smile.ico", {2, nullptr, 32, 32, 4}},
    // Its mask is cut short: the missing bits come from the alpha.
    {"image-rs/images_ico_images_truncated_mask_32bpp.ico", {1, nullptr, 64, 64, 32}},
    {"image-rs/bad_ico_Bad_smile-incorrect-image-length.ico", {0, "Error Reading File"}},
    {"image-rs/regression_ico_crash-981fee302fe0fc543ee48292cc3d6ace7e97e633.ico",
     {0, "Error Reading File"}},
    {"image-rs/regression_ico_oom-0d0085eb7f66ea55d9119206235cd29e089b9140.ico",
     {0, "Error Reading File"}},  // PNG headers of huge pictures
    {"image-rs/regression_ico_oom-ff076e7064c13ec1f8e2c5bbbfb7a77a08db2361.ico",
     {0, "Error Reading File"}},
    {"image-rs/LICENSE-MIT", {0, nullptr}},
};

}  // namespace

// Every file must either load with sane images that survive a save-and-reload round trip, or fail,
// leaving an empty document and at most one message whose caption is the path.
TEST(ThirdPartyFiles, EachLoadsOrIsRefusedCleanly) {
  const std::vector<std::string> files = IconFiles();
  if (files.empty()) GTEST_SKIP() << "no test files at " << kIcons;
  TempFolder dir;
  std::size_t known = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    RecordingMessages messages;
    TZmIcon doc;
    const bool loaded = doc.LoadFromFile(path);
    if (loaded) {
      EXPECT_TRUE(messages.shown.empty());
      // A loaded document holds 1 to 32 images, each 1 to 1024 pixels wide, and each colour bitmap
      // must match the width and height in its record.
      ASSERT_GE(doc.ImageCount(), 1);
      ASSERT_LE(doc.ImageCount(), 32);
      for (int i = 0; i < doc.ImageCount(); ++i) {
        const TIconImageRec& r = doc.IR()->Images[i];
        EXPECT_GE(r.Width, 1u);
        EXPECT_LE(r.Width, 1024u);
        EXPECT_EQ(doc.XorBitmap(i)->Width(), int(r.Width));
        EXPECT_EQ(doc.XorBitmap(i)->Height(), int(r.Height));
      }
      // What we save reads back the same.
      const std::string copy = dir.File("copy.ico");
      // The same copy.ico is overwritten for each file. It must reload with the same image count
      // and, image by image, byte-for-byte equal colour and mask data.
      ASSERT_TRUE(doc.SaveToFile(copy));
      TZmIcon back;
      ASSERT_TRUE(back.LoadFromFile(copy));
      ASSERT_EQ(back.ImageCount(), doc.ImageCount());
      for (int i = 0; i < doc.ImageCount(); ++i) EXPECT_EQ(Live(back, i), Live(doc, i)) << i;
    } else {
      // A refused file leaves no image record behind: the count is 0 and IR() is null.
      EXPECT_EQ(doc.ImageCount(), 0);
      EXPECT_EQ(doc.IR(), nullptr);
      ASSERT_LE(messages.shown.size(), 1u);
      if (!messages.shown.empty()) {
        EXPECT_EQ(messages.shown[0].caption, path);
      }
    }

    // Strips the root and slash, then a trailing ".out.ico.out.ico" or ".out.ico", longer first.
    // For example, pillow/python.ico.out.ico.out.ico loses 16 bytes and becomes pillow/python.ico,
    // which no longer ends in ".out.ico", so it is checked against that entry.
    std::string name = path.substr(kIcons.size() + 1);
    for (const std::string suffix : {".out.ico.out.ico", ".out.ico"})
      if (name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    const auto it = kKnown.find(name);
    // Files with no entry are held only to the general rules above.
    if (it == kKnown.end()) continue;
    ++known;
    const Expected& e = it->second;
    EXPECT_EQ(doc.ImageCount(), e.images);
    if (e.images) {
      const TIconImageRec& r = doc.IR()->Images[0];
      EXPECT_EQ(int(r.Width), e.w);
      EXPECT_EQ(int(r.Height), e.h);
      EXPECT_EQ(int(r.BitCount), e.bits);
    } else if (e.message) {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, e.message);
    } else {
      EXPECT_TRUE(messages.shown.empty());
    }
  }
  // Copies map to the same entry, so known counts matches rather than distinct names. This only
  // requires at least as many matches as entries.
  EXPECT_GE(known, kKnown.size());
}
