/*
 * Checks how the icon document lays out, edits, saves and loads its images, using files built byte
 * by byte by the fixture header and temporary folders for output. Each case works on a fresh
 * fixture holding a document, a folder and a recorder of shown messages, so every message a case
 * checks comes from that case alone. Most cases compare an image's live colour and mask bytes
 * before and after an operation, and read saved files back field by field. Many cases rely on the
 * 32-image limit, on rows being stored bottom-up and padded to four bytes, and on a document
 * refusing to load while it holds a record.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "RecordingMessages.h"
#include "ico_fixture.h"
#include "icon/ov_IcoClass.h"

using namespace icofix;

namespace {

// Writes a recognisable pattern into an image's live colour part and mask.
void Paint(TZmIcon& doc, int i, BYTE seed) {
  BYTE* x = doc.XorDataPointer(i);
  for (int k = 0; k < doc.XorDataSize(i); ++k) x[k] = BYTE(seed + k * 3);
  BYTE* a = doc.AndDataPointer(i);
  for (int k = 0; k < doc.AndDataSize(i); ++k) a[k] = BYTE(seed ^ k);
}

// Joins the colour bytes and then the mask bytes, in stored order. Comparing the result covers
// both parts in one check.
Bytes Live(const TZmIcon& doc, int i) {
  Bytes b(doc.XorDataPointer(i), doc.XorDataPointer(i) + doc.XorDataSize(i));
  b.insert(b.end(), doc.AndDataPointer(i), doc.AndDataPointer(i) + doc.AndDataSize(i));
  return b;
}

struct Shape {
  int w, h, bits;
};

// Reads the record's own fields, not the bitmap wrappers, so it shows what a save would write.
Shape ShapeOf(const TZmIcon& doc, int i) {
  const TIconImageRec& r = doc.IR()->Images[i];
  return Shape{int(r.Width), int(r.Height), int(r.BitCount)};
}

// Needed because the cases compare shapes with EXPECT_TRUE and this struct has no comparison of
// its own.
bool operator==(const Shape& a, const Shape& b) {
  return a.w == b.w && a.h == b.h && a.bits == b.bits;
}

class Document : public ::testing::Test {
 protected:
  // LoadGuard switches the global message language, so it is reset here even when a case fails
  // partway.
  void TearDown() override { SetIconTextSet(TIconTextSet::English); }
  // Declared before `path` because members are built in declaration order and `path` calls
  // `dir.File` while it is initialised.
  TempFolder dir;
  std::string path = dir.File("doc.ico");
  RecordingMessages messages;
  TZmIcon doc;
};

}  // namespace

TEST_F(Document, NewImageIsBlackAndFullyTransparent) {
  // A new 16x16 4-bit image is 8 bytes per row over 16 rows of colour, and 16 mask bits padded to
  // 4 bytes per row.
  ASSERT_TRUE(doc.AddImage(16, 16, 4));
  EXPECT_EQ(doc.ImageCount(), 1);
  ASSERT_EQ(doc.XorDataSize(0), 16 * 8);
  for (int k = 0; k < 128; ++k) EXPECT_EQ(doc.XorDataPointer(0)[k], 0) << k;
  ASSERT_EQ(doc.AndDataSize(0), 16 * 4);
  for (int row = 0; row < 16; ++row) {
    const BYTE* m = doc.AndDataPointer(0) + 4 * row;
    EXPECT_EQ(m[0], 0xFF);
    EXPECT_EQ(m[1], 0xFF);
    EXPECT_EQ(m[2], 0);  // the bytes that fill the row up stay clear
    EXPECT_EQ(m[3], 0);
  }
  const TIconImageRec& r = doc.IR()->Images[0];
  // The header height is twice the image height, because the colour part and the mask are stacked.
  EXPECT_EQ(r.Header->biHeight, 32);
  // 296 is 40 header bytes, plus a 16-entry table of 4 bytes each (64), plus 128 colour bytes and
  // 64 mask bytes.
  EXPECT_EQ(r.DataSize, 296u);
  EXPECT_STREQ(doc.IR()->IcoFileName, "");
  // The wrappers draw into the same pixels.
  ASSERT_NE(doc.XorBitmap(0), nullptr);
  EXPECT_EQ(doc.XorBitmap(0)->Width(), 16);
  EXPECT_EQ(doc.XorBitmap(0)->PixelFormat(), pf4bit);
  // Rows are stored bottom-up, so y 15 is the first stored row. Pixel 0 sits in the high nibble of
  // byte 0, which is why the check expects 0x10 there.
  doc.XorBitmap(0)->Canvas().SetPixels(0, 15, clWhite);
  EXPECT_EQ(doc.XorDataPointer(0)[0], 0x10);
  EXPECT_NE(doc.IconHandle(0), nullptr);
}

TEST_F(Document, WrittenFileLayout) {
  // `table` is 4 bytes per colour entry: 2 entries at 1 bit, 16 at 4 bits and 256 at 8 bits.
  // Deeper images have none.
  const struct {
    int w, h, bits;
    std::size_t table;
  } cases[] = {{16, 16, 1, 8},  {16, 16, 4, 64}, {32, 32, 8, 1024}, {48, 48, 16, 0},
               {48, 48, 24, 0}, {32, 32, 32, 0}, {256, 256, 32, 0}, {10, 3, 24, 0}};
  // The first block sits right after the 6-byte header and one 16-byte entry for each of the 8
  // cases, at offset 134.
  std::size_t offset = 6 + 16 * std::size(cases);
  for (const auto& c : cases) ASSERT_TRUE(doc.AddImage(c.w, c.h, WORD(c.bits)));
  for (int i = 0; i < doc.ImageCount(); ++i) Paint(doc, i, BYTE(i));
  ASSERT_TRUE(doc.SaveToFile(path));
  const Bytes f = ReadAll(path);
  EXPECT_EQ(Get16(f, 0), 0u);
  EXPECT_EQ(Get16(f, 2), 1u);
  EXPECT_EQ(Get16(f, 4), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    // For the 10x3 24-bit case, 240 bits round up to 32 bytes per row, so the colour part is 96
    // bytes. The mask is 12 bytes and the block is 148 bytes.
    const std::size_t xorBytes = RowBytes(std::size_t(c.w * c.bits)) * std::size_t(c.h);
    const std::size_t andBytes = RowBytes(std::size_t(c.w)) * std::size_t(c.h);
    const std::size_t size = 40 + c.table + xorBytes + andBytes;
    const std::size_t e = 6 + 16 * i;
    EXPECT_EQ(f[e], BYTE(c.w)) << i;  // 256 is written as 0
    EXPECT_EQ(f[e + 1], BYTE(c.h));
    EXPECT_EQ(f[e + 2], 0);
    EXPECT_EQ(f[e + 3], 0);
    EXPECT_EQ(Get16(f, e + 4), 1u);
    EXPECT_EQ(Get16(f, e + 6), unsigned(c.bits));
    EXPECT_EQ(Get32(f, e + 8), size) << i;
    EXPECT_EQ(Get32(f, e + 12), offset) << i;
    EXPECT_EQ(Get32(f, offset), 40u);
    EXPECT_EQ(Get32(f, offset + 8), std::uint32_t(2 * c.h));
    const Bytes live = Live(doc, int(i));
    // The pixels that follow the header and table must equal the painted live bytes, so a save
    // writes the current buffers.
    EXPECT_EQ(0, std::memcmp(f.data() + offset + 40 + c.table, live.data(), live.size())) << i;
    offset += size;
  }
  // Blocks are written back to back, with no gap and nothing after the last one.
  EXPECT_EQ(f.size(), offset);
}

TEST_F(Document, OneImageFileSizes) {
  const struct {
    int w, bits;
    std::size_t bytes;
  } cases[] = {{16, 4, 6 + 16 + 296}, {32, 32, 4286}};
  for (const auto& c : cases) {
    TZmIcon one;
    ASSERT_TRUE(one.AddImage(c.w, c.w, WORD(c.bits)));
    ASSERT_TRUE(one.SaveToFile(path));
    const Bytes f = ReadAll(path);
    EXPECT_EQ(f.size(), c.bytes);
    // A one-image file always puts its block at 6 + 16 = 22, read from the entry's offset field at
    // byte 18.
    EXPECT_EQ(Get32(f, 18), 22u);
  }
}

TEST_F(Document, CursorEntriesCarryHotSpots) {
  // The kind is set before any image is added, so the save writes type 2 and hot spots in place of
  // planes and bit count.
  doc.IsIcon = false;
  ASSERT_TRUE(doc.AddImage(32, 32, 4));
  ASSERT_TRUE(doc.AddImage(16, 16, 24));
  doc.SetHotSpot(0, TPoint{5, 7});
  doc.SetHotSpot(1, TPoint{15, 0});
  ASSERT_TRUE(doc.SaveToFile(path));
  const Bytes f = ReadAll(path);
  EXPECT_EQ(Get16(f, 2), 2u);
  EXPECT_EQ(Get16(f, 6 + 4), 5u);
  EXPECT_EQ(Get16(f, 6 + 6), 7u);
  // The second entry starts at 22, so its hot spot is at 26 and 28.
  EXPECT_EQ(Get16(f, 22 + 4), 15u);
  EXPECT_EQ(Get16(f, 22 + 6), 0u);

  // Read back, the hot spots are those written.
  TZmIcon back;
  back.IsIcon = false;
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_EQ(back.GetHotSpot(0), (TPoint{5, 7}));
  EXPECT_EQ(back.GetHotSpot(1), (TPoint{15, 0}));
  // Index 2 has no image, so the query returns the default point.
  EXPECT_EQ(back.GetHotSpot(2), TPoint{});
}

TEST_F(Document, SaveAndLoadKeepEveryPixel) {
  for (int bits : {1, 4, 8, 16, 24, 32}) ASSERT_TRUE(doc.AddImage(24, 20, WORD(bits)));
  for (int i = 0; i < doc.ImageCount(); ++i) Paint(doc, i, BYTE(40 + i));
  ASSERT_TRUE(doc.SaveToFile(path));
  TZmIcon back;
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_TRUE(messages.shown.empty());
  ASSERT_EQ(back.ImageCount(), doc.ImageCount());
  // A load from a file records the path as the document's file name.
  EXPECT_STREQ(back.IR()->IcoFileName, path.c_str());
  for (int i = 0; i < doc.ImageCount(); ++i) {
    EXPECT_TRUE(ShapeOf(back, i) == ShapeOf(doc, i)) << i;
    EXPECT_EQ(Live(back, i), Live(doc, i)) << i;
  }
  EXPECT_TRUE(back.IsIcon);

  // In memory: the same bytes as the file, and they load alike.
  Bytes bytes;
  ASSERT_TRUE(doc.SaveToMemory(bytes));
  EXPECT_EQ(bytes, ReadAll(path));
  TZmIcon fromMemory;
  ASSERT_TRUE(fromMemory.LoadFromMemory(bytes.data(), bytes.size(), "mem.ico"));
  for (int i = 0; i < doc.ImageCount(); ++i) EXPECT_EQ(Live(fromMemory, i), Live(doc, i)) << i;
  EXPECT_STREQ(fromMemory.IR()->IcoFileName, "mem.ico");
  // Dropping one byte from a valid image makes the memory load fail, and the message uses the
  // given name as its caption.
  bytes.pop_back();
  TZmIcon cut;
  EXPECT_FALSE(cut.LoadFromMemory(bytes.data(), bytes.size(), "cut.ico"));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Error Reading File");
  EXPECT_EQ(messages.shown[0].caption, "cut.ico");
  // A document without images cannot save, and the failure empties the output buffer, which held
  // bytes before the call.
  EXPECT_FALSE(TZmIcon().SaveToMemory(bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST_F(Document, ReadColourTablesAreKept) {
  // A 4-bit image with a table of its own and an 8-bit one with only 3 entries.
  const Bytes a = Block(16, 16, 4, -1, 9), b = Block(8, 8, 8, 3, 0);
  WriteAll(path, IcoFile({Image{a}, Image{b}}));
  ASSERT_TRUE(doc.LoadFromFile(path));
  // The section shows the file's colours: entry 1 of the test table is (3, 254, 7).
  EXPECT_EQ(doc.XorBitmap(0)->Handle()->colors[1].rgbGreen, 254);
  const auto pal = doc.ImagePalette(0);
  ASSERT_TRUE(pal);
  EXPECT_EQ(pal->Count, 16u);
  // The palette holds the file's own 16 entries, 64 bytes taken straight after the 40-byte header.
  EXPECT_EQ(0, std::memcmp(pal->Entries.data(), a.data() + 40, 64));
  EXPECT_EQ(doc.ImagePalette(1)->Count, 3u);

  const std::string copy = dir.File("copy.ico");
  ASSERT_TRUE(doc.SaveToFile(copy));
  const Bytes f = ReadAll(copy);
  // With two entries the first block starts at 6 + 32 = 38. Both blocks, the short table included,
  // are written back unchanged.
  EXPECT_EQ(Bytes(f.begin() + 38, f.begin() + 38 + long(a.size())), a);
  EXPECT_EQ(Bytes(f.end() - long(b.size()), f.end()), b);
}

TEST_F(Document, PaletteOfTrueColourImages) {
  // Each depth gets the same fixed palette, with the same count and the same entries, as the loop
  // checks.
  for (int bits : {16, 24, 32}) ASSERT_TRUE(doc.AddImage(8, 8, WORD(bits)));
  for (int i = 0; i < 3; ++i) {
    const auto pal = doc.ImagePalette(i);
    ASSERT_TRUE(pal);
    EXPECT_EQ(pal->Count, 247u);
    ASSERT_GE(pal->Entries.size(), 256u);
    EXPECT_EQ(pal->Entries[8].rgbRed, 64);
    EXPECT_EQ(pal->Entries[32].rgbRed, 0);
    EXPECT_EQ(pal->Entries[247].rgbBlue, 204);  // just past the count
    EXPECT_EQ(pal->Entries[248].rgbRed, 255);
    EXPECT_EQ(pal->Entries[249].rgbRed, 0);
  }
  // Asking for a palette past the last image gives an empty result.
  EXPECT_FALSE(doc.ImagePalette(3));
}

TEST_F(Document, ThirtyTwoImagesAtMost) {
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(doc.AddImage(16, 16, 8)) << i;
  for (int i = 0; i < 32; ++i) Paint(doc, i, BYTE(i));
  std::vector<Bytes> before;
  for (int i = 0; i < 32; ++i) before.push_back(Live(doc, i));
  // Once all 32 slots are full, adding, duplicating and even changing the format of an existing
  // image are all refused, and every image stays as it was.
  EXPECT_FALSE(doc.AddImage(16, 16, 8));
  EXPECT_FALSE(doc.DuplicateImage(0));
  EXPECT_FALSE(doc.ChangeImageFormat(3, 32, 32, 4));
  EXPECT_EQ(doc.ImageCount(), 32);
  EXPECT_EQ(doc.IR()->NumImages, 32u);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(Live(doc, i), before[std::size_t(i)]) << i;
    EXPECT_EQ(ShapeOf(doc, i).w, 16);
  }
}

TEST_F(Document, SidesUpToWhatTheReaderTakes) {
  // 1025 is refused in either dimension. Since these adds come first, no record is ever created.
  for (const auto& side : {std::pair<int, int>{1025, 16}, {16, 1025}, {1025, 1025}}) {
    EXPECT_FALSE(doc.AddImage(side.first, side.second, 32)) << side.first << "x" << side.second;
  }
  EXPECT_EQ(doc.IR(), nullptr);
  ASSERT_TRUE(doc.AddImage(1024, 1024, 32));
  ASSERT_TRUE(doc.AddImage(16, 1024, 4));
  // The side limit also applies when an existing image is resized.
  EXPECT_FALSE(doc.ChangeImageFormat(1, 1025, 16, 4));
  EXPECT_EQ(doc.ImageCount(), 2);
  Paint(doc, 0, 3);
  ASSERT_TRUE(doc.SaveToFile(path));
  TZmIcon back;
  // A 1024x1024 32-bit image is 4 MiB of colour plus 128 KiB of mask, and it still reads back
  // without a message.
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_TRUE(ShapeOf(back, 0) == (Shape{1024, 1024, 32}));
  EXPECT_TRUE(ShapeOf(back, 1) == (Shape{16, 1024, 4}));
  EXPECT_EQ(Live(back, 0), Live(doc, 0));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Document, EmptySlotsAndBadArguments) {
  // Saving an empty document fails before any file is created.
  EXPECT_FALSE(doc.SaveToFile(path));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(doc.AddImage(0, 16, 8));
  EXPECT_FALSE(doc.AddImage(16, 16, 3));
  EXPECT_EQ(doc.IR(), nullptr);  // failed adds leave no record behind
  ASSERT_TRUE(doc.AddImage(16, 16, 8));
  // With one image, each of these indices is out of range, including 31, which is still inside the
  // 32-slot array. Every accessor returns null or zero, and every edit fails.
  for (int i : {-1, 1, 31, 32, 100}) {
    EXPECT_EQ(doc.XorBitmap(i), nullptr);
    EXPECT_EQ(doc.AndBitmap(i), nullptr);
    EXPECT_EQ(doc.XorDataPointer(i), nullptr);
    EXPECT_EQ(doc.AndDataPointer(i), nullptr);
    EXPECT_EQ(doc.XorDataSize(i), 0);
    EXPECT_EQ(doc.AndDataSize(i), 0);
    EXPECT_EQ(doc.IconHandle(i), nullptr);
    doc.SetHotSpot(i, TPoint{3, 3});
    EXPECT_EQ(doc.GetHotSpot(i), TPoint{});
    EXPECT_FALSE(doc.DeleteImage(i));
    EXPECT_FALSE(doc.DuplicateImage(i));
    EXPECT_FALSE(doc.ExchangeImages(0, i));
    EXPECT_FALSE(doc.ChangeImageFormat(i, 8, 8, 8));
  }
  EXPECT_EQ(doc.ImageCount(), 1);
}

TEST_F(Document, DeletingTheLastImage) {
  ASSERT_TRUE(doc.AddImage(16, 16, 8));
  const Bytes old = {1, 2, 3};
  WriteAll(path, old);
  // Deleting the last image keeps the record, with a count of 0.
  ASSERT_TRUE(doc.DeleteImage(0));
  EXPECT_EQ(doc.ImageCount(), 0);
  EXPECT_EQ(doc.XorBitmap(0), nullptr);
  ASSERT_NE(doc.IR(), nullptr);
  EXPECT_EQ(doc.IR()->NumImages, 0u);
  EXPECT_FALSE(doc.DeleteImage(0));
  // The failed save leaves the earlier file's bytes untouched.
  EXPECT_FALSE(doc.SaveToFile(path));
  EXPECT_EQ(ReadAll(path), old);
  // The record is kept, so a load is still refused; a new image starts a new record.
  EXPECT_FALSE(doc.LoadFromFile(path));
  EXPECT_EQ(messages.shown.size(), 1u);
  // After this add the count is 1 and the new image occupies slot 0.
  ASSERT_TRUE(doc.AddImage(32, 32, 24));
  EXPECT_EQ(doc.IR()->NumImages, 1u);
  EXPECT_EQ(ShapeOf(doc, 0).w, 32);
}

TEST_F(Document, HotSpotsFollowTheirImages) {
  for (int i = 0; i < 4; ++i) {
    // The widths run from 8 to 11, so each image can be told apart by its width as well as by its
    // pixels.
    ASSERT_TRUE(doc.AddImage(8 + i, 8, 24));
    Paint(doc, i, BYTE(10 * i));
    doc.SetHotSpot(i, TPoint{i, 10 + i});
  }
  const Bytes img2 = Live(doc, 2), img3 = Live(doc, 3);

  ASSERT_TRUE(doc.DeleteImage(1));  // images 2 and 3 move down
  ASSERT_EQ(doc.ImageCount(), 3);
  EXPECT_EQ(Live(doc, 1), img2);
  EXPECT_EQ(doc.GetHotSpot(1), (TPoint{2, 12}));
  EXPECT_EQ(Live(doc, 2), img3);
  EXPECT_EQ(doc.GetHotSpot(2), (TPoint{3, 13}));
  // Image 3, 11 wide, is now at index 2, so its record moved along with its pixels.
  EXPECT_EQ(ShapeOf(doc, 2).w, 11);

  ASSERT_TRUE(doc.ExchangeImages(0, 2));
  EXPECT_EQ(Live(doc, 0), img3);
  EXPECT_EQ(doc.GetHotSpot(0), (TPoint{3, 13}));
  EXPECT_EQ(doc.GetHotSpot(2), (TPoint{0, 10}));
  // The wrapper moves with the swap and shows the 11-wide image at index 0.
  EXPECT_EQ(doc.XorBitmap(0)->Width(), 11);

  // The duplicate is appended at index 3 and copies both the pixels and the hot spot.
  ASSERT_TRUE(doc.DuplicateImage(0));
  EXPECT_EQ(Live(doc, 3), img3);
  EXPECT_EQ(doc.GetHotSpot(3), (TPoint{3, 13}));

  // A slot freed by a delete starts again at (0, 0).
  ASSERT_TRUE(doc.DeleteImage(3));
  ASSERT_TRUE(doc.AddImage(8, 8, 24));
  EXPECT_EQ(doc.GetHotSpot(3), TPoint{});
}

TEST_F(Document, ExchangeWithItselfChangesNothing) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(doc.AddImage(16, 16, 8));
    Paint(doc, i, BYTE(i));
  }
  const Bytes before = Live(doc, 2);
  TBitmap* wrapper = doc.XorBitmap(2);
  EXPECT_TRUE(doc.ExchangeImages(2, 2));
  EXPECT_EQ(Live(doc, 2), before);
  // A self-exchange keeps the same wrapper object, not just equal bytes.
  EXPECT_EQ(doc.XorBitmap(2), wrapper);
}

TEST_F(Document, MovedImagesAreSavedFromTheirLivePixels) {
  // Records move with their images: the file holds each image's current pixels in order.
  for (int bits : {4, 8, 24}) ASSERT_TRUE(doc.AddImage(16, 16, WORD(bits)));
  for (int i = 0; i < 3; ++i) Paint(doc, i, BYTE(50 + i));
  const Bytes img0 = Live(doc, 0), img2 = Live(doc, 2);
  // After the swap the order is 24-bit, 8-bit, 4-bit. Deleting index 1 leaves the 24-bit image
  // first and the 4-bit image second.
  ASSERT_TRUE(doc.ExchangeImages(0, 2));
  ASSERT_TRUE(doc.DeleteImage(1));
  ASSERT_TRUE(doc.SaveToFile(path));
  TZmIcon back;
  ASSERT_TRUE(back.LoadFromFile(path));
  ASSERT_EQ(back.ImageCount(), 2);
  EXPECT_EQ(ShapeOf(back, 0).bits, 24);
  EXPECT_EQ(Live(back, 0), img2);
  EXPECT_EQ(ShapeOf(back, 1).bits, 4);
  EXPECT_EQ(Live(back, 1), img0);
}

TEST_F(Document, DuplicateKeepsTheColourTable) {
  // An 8-bit block with the fixture's own table, not the default one, so equal pixel colours show
  // that the table was copied.
  WriteAll(path, IcoFile({Image{Block(16, 16, 8, -1, 5)}}));
  ASSERT_TRUE(doc.LoadFromFile(path));
  ASSERT_TRUE(doc.DuplicateImage(0));
  ASSERT_EQ(doc.ImageCount(), 2);
  EXPECT_EQ(Live(doc, 1), Live(doc, 0));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(doc.XorBitmap(1)->Canvas().Pixels(x, y), doc.XorBitmap(0)->Canvas().Pixels(x, y));
  const std::string copy = dir.File("copy.ico");
  ASSERT_TRUE(doc.SaveToFile(copy));
  const Bytes f = ReadAll(copy);
  const std::size_t a = Get32(f, 6 + 12), b = Get32(f, 22 + 12);
  EXPECT_EQ(Get32(f, 6 + 8), Get32(f, 22 + 8));
  // Both saved blocks have the same size and identical bytes, table included.
  EXPECT_EQ(0, std::memcmp(f.data() + a, f.data() + b, Get32(f, 6 + 8)));
}

// ---- format changes -----------------------------------------------------------------------

TEST_F(Document, ChangeTo4BitsMatchesTheDefaultTable) {
  ASSERT_TRUE(doc.AddImage(8, 8, 8));
  ASSERT_TRUE(doc.AddImage(4, 4, 24));
  ASSERT_TRUE(doc.AddImage(8, 8, 8));
  doc.SetHotSpot(1, TPoint{2, 3});
  // Image 1 is 4x4 at 24 bits, between two 8-bit images that must stay where they are.
  TCanvas& c = doc.XorBitmap(1)->Canvas();
  const TColor colours[4] = {RGB(255, 0, 0), RGB(0, 0, 132), RGB(250, 250, 250), RGB(0, 120, 0)};
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) c.SetPixels(x, y, colours[x]);
  // Column 3 opaque, the others transparent.
  for (int y = 0; y < 4; ++y) doc.AndBitmap(1)->Canvas().SetPixels(3, y, clBlack);

  // The width doubles from 4 to 8, so each source column becomes two and each 4-bit byte holds the
  // same index twice.
  ASSERT_TRUE(doc.ChangeImageFormat(1, 8, 4, 4));
  ASSERT_EQ(doc.ImageCount(), 3);
  EXPECT_TRUE(ShapeOf(doc, 1) == (Shape{8, 4, 4}));
  EXPECT_EQ(doc.GetHotSpot(1), (TPoint{2, 3}));
  const BYTE* row = doc.XorDataPointer(1);  // bottom row; every row is the same
  // Each source column is doubled: indices 5 (red), 12 (dark blue), 1 (white), 9 (green).
  EXPECT_EQ(row[0], 0x55);
  EXPECT_EQ(row[1], 0xCC);
  EXPECT_EQ(row[2], 0x11);
  EXPECT_EQ(row[3], 0x99);
  // New masks start all set. Column 3, painted black, becomes columns 6 and 7 and clears the two
  // low bits: 0xFC.
  EXPECT_EQ(doc.AndDataPointer(1)[0], 0xFC);
  EXPECT_EQ(doc.ImagePalette(1)->Count, 16u);
  // 40 header bytes, a 64-byte table, 4 colour bytes per row over 4 rows, and 4 mask bytes per row
  // over 4 rows.
  EXPECT_EQ(doc.IR()->Images[1].DataSize, 40u + 64 + 16 + 16);
}

TEST_F(Document, ChangeTo8BitsReducesTheColours) {
  ASSERT_TRUE(doc.AddImage(16, 16, 32));
  ASSERT_TRUE(doc.AddImage(10, 10, 24));
  TCanvas& c = doc.XorBitmap(1)->Canvas();
  // The image is white apart from the top three rows, 30 pixels of blue, so white is the more
  // frequent colour (70 pixels).
  c.Brush().SetColor(RGB(255, 255, 255));
  c.FillRect(Rect(0, 0, 10, 10));
  c.Brush().SetColor(RGB(13, 70, 200));
  c.FillRect(Rect(0, 0, 10, 3));
  ASSERT_TRUE(doc.ChangeImageFormat(1, 10, 10, 8));
  EXPECT_TRUE(ShapeOf(doc, 1) == (Shape{10, 10, 8}));
  // The stored header height is twice the image height, as for a new image.
  EXPECT_EQ(doc.IR()->Images[1].Header->biHeight, 20);
  const auto pal = doc.ImagePalette(1);
  ASSERT_TRUE(pal);
  ASSERT_EQ(pal->Count, 256u);
  // The most frequent colour first, each component with its low three bits cleared.
  EXPECT_EQ(pal->Entries[0].rgbRed, 248);
  EXPECT_EQ(pal->Entries[1].rgbRed, 8);
  EXPECT_EQ(pal->Entries[1].rgbGreen, 64);
  EXPECT_EQ(pal->Entries[1].rgbBlue, 200);
  EXPECT_EQ(pal->Entries[2].rgbRed, 0);
  // The section shows the reduced colours.
  EXPECT_EQ(doc.XorBitmap(1)->Canvas().Pixels(0, 0), RGB(8, 64, 200));
  EXPECT_EQ(doc.XorBitmap(1)->Canvas().Pixels(9, 9), RGB(248, 248, 248));
  // An 8-bit row of 10 pixels pads to 12 bytes. Byte 11 is padding, and 12 * 9 is the start of the
  // top stored row, which is blue at index 1.
  EXPECT_EQ(doc.XorDataPointer(1)[0], 0);   // bottom row: white
  EXPECT_EQ(doc.XorDataPointer(1)[11], 0);  // row padding
  EXPECT_EQ(doc.XorDataPointer(1)[12 * 9], 1);

  ASSERT_TRUE(doc.SaveToFile(path));
  TZmIcon back;
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_EQ(back.XorBitmap(1)->Canvas().Pixels(0, 0), RGB(8, 64, 200));
}

TEST_F(Document, ChangeOfSizeKeepsAlpha) {
  ASSERT_TRUE(doc.AddImage(2, 2, 32));
  for (int k = 0; k < 4; ++k) {
    BYTE* p = doc.XorDataPointer(0) + 4 * k;
    // Pixel k runs bottom-left, bottom-right, top-left, top-right, with alpha 5, 65, 125 and 185.
    p[0] = BYTE(10 * k), p[1] = 1, p[2] = 2, p[3] = BYTE(60 * k + 5);
  }
  ASSERT_TRUE(doc.ChangeImageFormat(0, 4, 4, 32));
  const BYTE* p = doc.XorDataPointer(0);
  // At 4x4 a row is 16 bytes, so 4 * 3 + 3 is the alpha of the bottom row's last pixel, and 16 * 3
  // is the start of the top row.
  EXPECT_EQ(p[3], 5);              // bottom-left pixel, doubled
  EXPECT_EQ(p[4 * 3 + 3], 65);     // bottom-right
  EXPECT_EQ(p[16 * 3 + 3], 125);   // top-left
  EXPECT_EQ(p[16 * 3 + 15], 185);  // top-right
}

// ---- loading ------------------------------------------------------------------------------

TEST_F(Document, LoadGuard) {
  const struct {
    TIconTextSet set;
    const char* text;
    const char* caption;
  } cases[] = {{TIconTextSet::English, "This IconResource has loaded icon!", "Error"},
               {TIconTextSet::Chinese, "这个图标资源已载入图标!", "错误"}};
  WriteAll(path, IcoFile({Image{Block(16, 16, 4)}, Image{Block(32, 32, 4)}}));
  // The document already holds an image, so every load attempt must be refused and that image must
  // remain untouched.
  ASSERT_TRUE(doc.AddImage(48, 48, 24));
  Paint(doc, 0, 7);
  const Bytes before = Live(doc, 0);
  for (const auto& c : cases) {
    SetIconTextSet(c.set);
    messages.shown.clear();
    EXPECT_FALSE(doc.LoadFromFile(path));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, c.text);
    EXPECT_EQ(messages.shown[0].caption, c.caption);
    EXPECT_EQ(messages.shown[0].owner, nullptr);
    EXPECT_EQ(messages.shown[0].flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(doc.ImageCount(), 1);
    EXPECT_EQ(Live(doc, 0), before);
  }
}

TEST_F(Document, FailedLoadsLeaveTheDocumentEmpty) {
  // A missing file makes the load fail without showing any message.
  EXPECT_FALSE(doc.LoadFromFile(dir.File("none.ico")));
  EXPECT_TRUE(messages.shown.empty());  // a missing file is the caller's to report
  Bytes bad = IcoFile({Image{Block(16, 16, 4)}, Image{Block(16, 16, 4)}});
  // Cutting 10 bytes leaves the second block short, which the load reports. The document is left
  // with no record.
  bad.resize(bad.size() - 10);
  WriteAll(path, bad);
  EXPECT_FALSE(doc.LoadFromFile(path));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Error Reading File");
  EXPECT_EQ(doc.ImageCount(), 0);
  EXPECT_EQ(doc.IR(), nullptr);
  // An empty document can load again.
  WriteAll(path, IcoFile({Image{Block(16, 16, 4)}}));
  EXPECT_TRUE(doc.LoadFromFile(path));
  EXPECT_EQ(doc.ImageCount(), 1);
}

TEST_F(Document, LoadTellsHowManyImagesTheFileHeld) {
  // Over 32 the document keeps the first 32, and the count says what the file had.
  const struct { int images, kept; } cases[] = {{3, 3}, {32, 32}, {40, 32}, {200, 32}};
  for (const auto& c : cases) {
    std::vector<Image> images;
    // The seed equals the image index and colour byte 0 equals the seed, so the last kept image's
    // first byte shows that the first 32 were kept in order.
    for (int i = 0; i < c.images; ++i) images.push_back(Image{Block(16, 16, 4, -1, BYTE(i))});
    WriteAll(path, IcoFile(images));
    TZmIcon loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path)) << c.images;
    EXPECT_EQ(loaded.ImageCount(), c.kept) << c.images;
    EXPECT_EQ(loaded.SourceImageCount(), c.images) << c.images;
    EXPECT_EQ(loaded.XorDataPointer(c.kept - 1)[0], BYTE(c.kept - 1)) << c.images;
  }
  EXPECT_TRUE(messages.shown.empty());
  // Nothing loaded, nothing held.
  ASSERT_TRUE(doc.AddImage(16, 16, 4));
  // An image added by hand has no source file, so the source count is 0.
  EXPECT_EQ(doc.SourceImageCount(), 0);
  TZmIcon failed;
  EXPECT_FALSE(failed.LoadFromFile(dir.File("none.ico")));
  EXPECT_EQ(failed.SourceImageCount(), 0);
}

TEST_F(Document, LoadKeepsTheKind) {
  // The file's type field says cursor, but the load leaves the document's kind as it was.
  WriteAll(path, IcoFile({Image{Block(16, 16, 4)}}, 2));
  ASSERT_TRUE(doc.LoadFromFile(path));
  EXPECT_TRUE(doc.IsIcon);  // the caller sets the kind from the file name
}
