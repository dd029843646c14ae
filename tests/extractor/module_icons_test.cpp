#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "RecordingMessages.h"
#include "extractor/ov_BmpModule.h"
#include "icon/ov_IcoClass.h"
#include "pe_fixture.h"
#include "platform/pe/PeBytes.h"
#include "platform/pe/ResUpdate.h"
#include "tests/pe/huge_image_module.h"

namespace {

using icofix::Block;
using icofix::Bytes;
using pe::TResName;
using pefix::Img;

class ModuleIcons : public ::testing::Test {
 protected:
  void SetUp() override { SetIconTextSet(TIconTextSet::Chinese); }
  void TearDown() override { SetIconTextSet(TIconTextSet::English); }
  RecordingMessages messages;
  TempFolder dir;
};

const TResName kMain = TResName::Str(u"MAINICON");

Bytes Resource(const std::string& module, WORD type, const TResName& name, WORD lang) {
  pe::HMODULE m = pe::LoadLibraryEx(module);
  const pe::HRSRC r = pe::FindResourceEx(m.get(), TResName::Int(type), name, lang);
  const BYTE* data = pe::LoadResource(m.get(), r);
  return data ? Bytes(data, data + r->Size) : Bytes();
}

TEST_F(ModuleIcons, GroupsLoadWithTheirImagesAsStored) {
  // Directory fields that lie about size and depth: only the identifiers count.
  icofix::Image liar{Block(16, 16, 4, -1, 3), 99, 7, 0, 5, 17};
  const std::string mod = pefix::Build(
      dir.path(),
      {{"MAINICON", {Img(32, 32, 8, 1), Img(48, 48, 32, 2), liar}}, {"5", {Img(16, 16, 1)}}});
  ASSERT_FALSE(mod.empty());
  const std::unique_ptr<TIconResource> rec = ReadIconGroup(mod, &kMain);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->NumImages, 3u);
  EXPECT_EQ(std::string(rec->ModuleName), mod);
  EXPECT_EQ(std::string(rec->IcoFileName), "");
  const int sizes[3][3] = {{32, 32, 8}, {48, 48, 32}, {16, 16, 4}};
  for (int i = 0; i < 3; ++i) {
    const TIconImageRec& im = rec->Images[i];
    EXPECT_EQ(int(im.Width), sizes[i][0]);
    EXPECT_EQ(int(im.Height), sizes[i][1]);
    EXPECT_EQ(int(im.BitCount), sizes[i][2]);
    EXPECT_EQ(Bytes(im.Data.get(), im.Data.get() + im.DataSize),
              Resource(mod, pe::RT_ICON, TResName::Int(WORD(i + 1)), 0x409));
  }
  TZmModuleIcon doc;
  ASSERT_TRUE(doc.LoadFromModule(mod, TResName::Str(u"mainIcon")));
  EXPECT_EQ(doc.ImageCount(), 3);
  // The second load is refused by the guard in the extractor's words.
  EXPECT_FALSE(doc.LoadFromModule(mod, TResName::Int(5)));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "这个图标资源已载入图标!");
  EXPECT_EQ(messages.shown[0].caption, "错误");
  EXPECT_EQ(doc.ImageCount(), 3);
}

TEST_F(ModuleIcons, LargeGroupsAndPngImages) {
  std::vector<icofix::Image> forty;
  for (int i = 0; i < 40; ++i) forty.push_back(Img(16, 16, 24, BYTE(i)));
  std::vector<std::uint32_t> pixels(256 * 256, 0x11223380);
  icofix::Image png{icofix::Png(256, 256, pixels), 0, 0, 0, 1, 32};
  const std::string mod =
      pefix::Build(dir.path(), {{"FORTY", forty}, {"PNG", {png, Img(32, 32, 4)}}});
  ASSERT_FALSE(mod.empty());
  TZmModuleIcon doc;
  ASSERT_TRUE(doc.LoadFromModule(mod, TResName::Str(u"FORTY")));
  EXPECT_EQ(doc.ImageCount(), 32);
  EXPECT_EQ(doc.SourceImageCount(), 40);
  TZmModuleIcon withPng;
  ASSERT_TRUE(withPng.LoadFromModule(mod, TResName::Str(u"PNG")));
  ASSERT_EQ(withPng.ImageCount(), 2);
  EXPECT_EQ(withPng.SourceImageCount(), 2);
  EXPECT_EQ(withPng.IR()->Images[0].Width, 256u);
  EXPECT_EQ(withPng.IR()->Images[0].BitCount, 32u);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ModuleIcons, FailuresSayOnlyWhatThePartSays) {
  // An empty group, and a group naming an image the module lacks.
  const std::string extra =
      "EMPTY 14 BEGIN 0x0000, 0x0001, 0x0000 END\n"
      "LOST 14 BEGIN 0x0000, 0x0001, 0x0001, 0x1010, 0x0000, 0x0001, 0x0004, 0x0100, 0x0000, "
      "0x0063 END\n";
  const std::string mod = pefix::Build(dir.path(), {{"MAINICON", {Img(16, 16, 4)}}},
                                       pefix::Kind::Dll64, "m.dll", extra);
  ASSERT_FALSE(mod.empty());
  EXPECT_FALSE(ReadIconGroup(mod, nullptr));
  EXPECT_FALSE(ReadIconGroup(mod, std::make_unique<TResName>(TResName::Int(77)).get()));
  const TResName lost = TResName::Str(u"LOST");
  EXPECT_FALSE(ReadIconGroup(mod, &lost));
  TZmModuleIcon doc;
  EXPECT_FALSE(doc.LoadFromModule(mod, TResName::Str(u"EMPTY")));
  EXPECT_EQ(doc.ImageCount(), 0);
  EXPECT_EQ(doc.IR(), nullptr);
  EXPECT_TRUE(messages.shown.empty());

  const std::string notModule = dir.File("g0.ico");
  EXPECT_FALSE(ReadIconGroup(notModule, &kMain));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "错误载入文件 - 选择 32 位的 DLL 或 EXE");
  EXPECT_EQ(messages.shown[0].caption, notModule);
  EXPECT_EQ(messages.shown[0].flags, MB_OK | MB_ICONERROR);
}

TEST_F(ModuleIcons, GroupsReadAheadComeInOrderAsEachLoadsAlone) {
  // PNG and plain images, a group of forty, an empty group and one that names a missing image,
  // among enough groups that the readers run ahead of the caller.
  std::vector<pefix::Group> groups;
  std::vector<icofix::Image> forty;
  for (int i = 0; i < 40; ++i) forty.push_back(Img(16, 16, 24, BYTE(i)));
  groups.push_back({"FORTY", forty});
  for (int g = 0; g < 10; ++g) {
    std::vector<std::uint32_t> pixels(std::size_t(64 * 64), 0x10203000u + std::uint32_t(g));
    groups.push_back({"G" + std::to_string(g),
                      {{icofix::Png(64, 64, pixels), 64, 64, 0, 1, 32}, Img(32, 32, 8, BYTE(g))}});
  }
  const std::string extra =
      "EMPTY 14 BEGIN 0x0000, 0x0001, 0x0000 END\n"
      "LOST 14 BEGIN 0x0000, 0x0001, 0x0001, 0x1010, 0x0000, 0x0001, 0x0004, 0x0100, 0x0000, "
      "0x0063 END\n";
  const std::string mod = pefix::Build(dir.path(), groups, pefix::Kind::Dll64, "m.dll", extra);
  ASSERT_FALSE(mod.empty());
  const pe::HMODULE m = pe::LoadLibraryEx(mod);
  std::vector<TResName> names;
  pe::EnumResourceNames(
      m.get(), TResName::Int(pe::RT_GROUP_ICON),
      [](const pe::TPeModule*, const TResName&, const TResName& n, void* p) {
        static_cast<std::vector<TResName>*>(p)->push_back(n);
        return true;
      },
      &names);
  ASSERT_EQ(names.size(), 13u);

  // Each group as a document of its own gives: loaded or not, and the file it saves.
  struct Loaded {
    bool ok;
    Bytes file;
    bool operator==(const Loaded& o) const { return ok == o.ok && file == o.file; }
  };
  const auto saved = [](TZmIcon& doc, bool ok) {
    Loaded l{ok, {}};
    if (ok) {
      EXPECT_TRUE(doc.SaveToMemory(l.file));
    }
    return l;
  };
  std::vector<Loaded> alone;
  for (const TResName& n : names) {
    TZmModuleIcon doc;
    const bool ok = doc.LoadFromModule(m.get(), mod, n);
    alone.push_back(saved(doc, ok));
  }
  EXPECT_EQ(std::count_if(alone.begin(), alone.end(), [](const Loaded& l) { return !l.ok; }), 2);

  // However much may wait ahead: nothing, the default, more than any module needs.
  for (const std::size_t budget : {std::size_t(0), kGroupsAheadBytes, std::size_t(1) << 40}) {
    std::vector<Loaded> ahead;
    LoadIconGroups(
        m.get(), mod, names,
        [&](std::size_t i, TZmIcon& doc, bool ok) {
          EXPECT_EQ(i, ahead.size());
          ahead.push_back(saved(doc, ok));
        },
        budget);
    EXPECT_TRUE(ahead == alone) << "budget " << budget;
  }
  // No groups, and one.
  int calls = 0;
  LoadIconGroups(m.get(), mod, {}, [&](std::size_t, TZmIcon&, bool) { ++calls; });
  EXPECT_EQ(calls, 0);
  LoadIconGroups(m.get(), mod, {names[0]}, [&](std::size_t i, TZmIcon& doc, bool ok) {
    EXPECT_EQ(i, 0u);
    EXPECT_TRUE(saved(doc, ok) == alone[0]);
    ++calls;
  });
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(messages.shown.empty());
}

// Another process cuts the module short, writes into it (putting its old time back, too) or
// grows it while its groups are read ahead and saved: each later group comes as the file holds
// it when read, the same as a load of the changed file gives, and a group the file no longer
// holds comes as not loaded (the window's failed-group message). Nothing is shown from the
// readers. The images are larger than one read of the module, so that no later group is read
// with an earlier one.
TEST_F(ModuleIcons, AModuleChangedWhileItsGroupsAreSavedFailsOnlyWhatItNoLongerHolds) {
  std::vector<pefix::Group> groups;
  for (int g = 0; g < 8; ++g)
    groups.push_back({std::to_string(g + 1), {Img(256, 256, 32, BYTE(g + 1)), Img(16, 16, 4)}});
  const std::string mod = pefix::Build(dir.path(), groups, pefix::Kind::Dll64, "m.dll");
  ASSERT_FALSE(mod.empty());
  std::vector<TResName> names;
  for (int g = 0; g < 8; ++g) names.push_back(TResName::Int(WORD(g + 1)));
  // Each group as a load of the module file alone gives it: empty where it cannot be loaded.
  const auto alone = [&](const std::string& file) {
    std::vector<Bytes> saved;
    for (const TResName& n : names) {
      TZmModuleIcon doc;
      saved.emplace_back();
      if (doc.LoadFromModule(file, n)) {
        EXPECT_TRUE(doc.SaveToMemory(saved.back()));
      }
    }
    messages.shown.clear();
    return saved;
  };
  // Where the fifth group's first image lies: the bytes written into it.
  std::size_t fifth = 0;
  {
    const pe::HMODULE m = pe::LoadLibraryEx(mod);
    const BYTE* group = pe::LoadResource(
        m.get(), pe::FindResource(m.get(), names[4], TResName::Int(pe::RT_GROUP_ICON)));
    ASSERT_TRUE(group);
    const pe::HRSRC image = pe::FindResource(m.get(), TResName::Int(pe::ReadU16(group + 6 + 12)),
                                             TResName::Int(pe::RT_ICON));
    ASSERT_TRUE(image && m->RvaToOffset(image->DataRva, image->Size, fifth));
  }
  const std::string pristine = dir.File("pristine.dll");
  std::filesystem::copy_file(mod, pristine);

  const std::string quoted = pefix::Quote(mod);
  const std::string zeros = "head -c 4000 /dev/zero | dd of=" + quoted +
                            " bs=1 seek=" + std::to_string(fifth + 200) +
                            " conv=notrunc 2>/dev/null";
  struct Case {
    std::string command;
    int loaded;  // the groups had
  } const cases[] = {
      {"truncate -s 4096 " + quoted, 3},
      {zeros, 8},
      {zeros + " && touch -d 2001-01-01 " + quoted, 8},
      {"head -c 1048576 /dev/zero >>" + quoted, 8},
  };
  for (const Case& c : cases) {
    std::filesystem::copy_file(pristine, mod, std::filesystem::copy_options::overwrite_existing);
    // An old time, so that the change cannot fall in the same tick of the clock.
    ASSERT_EQ(pefix::Run("touch -d 2001-01-01 " + quoted).status, 0);
    const std::vector<Bytes> before = alone(mod);
    const pe::HMODULE m = pe::LoadLibraryEx(mod);
    ASSERT_TRUE(m);
    std::vector<Bytes> got(names.size());
    int loaded = 0;
    // One group read at a time, so that the change comes between the third and the fourth.
    LoadIconGroups(
        m.get(), mod, names,
        [&](std::size_t i, TZmIcon& doc, bool ok) {
          if (ok) {
            EXPECT_TRUE(doc.SaveToMemory(got[i]));
            ++loaded;
          }
          if (i == 2) {
            EXPECT_EQ(pefix::Run(c.command).status, 0);
          }
        },
        0);
    EXPECT_TRUE(messages.shown.empty()) << c.command;
    const std::vector<Bytes> after = alone(mod);
    EXPECT_EQ(loaded, c.loaded) << c.command;
    for (std::size_t i = 0; i < names.size(); ++i)
      EXPECT_EQ(got[i], i < 3 ? before[i] : after[i]) << c.command << ", group " << i;
  }
}

// Every group names, as its 32 x 32 image, one of 1.5 GB lying in a hole of the file: it is
// refused for its size before any of it is read, so the groups list without an icon and do not
// load. The same groups with their own images list and load.
TEST_F(ModuleIcons, GroupsNamingAHugeImageFailWithoutReadingIt) {
  const std::string plain = hugefix::Build(dir.path(), "plain.dll", false);
  const std::string huge = hugefix::Build(dir.path(), "huge.dll", true);
  ASSERT_FALSE(plain.empty());
  ASSERT_FALSE(huge.empty());
  std::vector<TResName> names;
  for (int g = 0; g < hugefix::kGroups; ++g) names.push_back(TResName::Int(WORD(g + 1)));
  for (const std::string& mod : {plain, huge}) {
    const bool isHuge = mod == huge;
    const std::uint64_t before = hugefix::BytesRead();
    const pe::HMODULE m = pe::LoadLibraryEx(mod);
    ASSERT_TRUE(m) << mod;
    pe::TPartReader reader(m.get());
    int icons = 0, loaded = 0;
    for (unsigned g = 0; g < unsigned(hugefix::kGroups); ++g)
      icons += ExtractIcon(reader, g) != nullptr;
    LoadIconGroups(m.get(), mod, names, [&](std::size_t, TZmIcon& doc, bool ok) {
      loaded += ok;
      EXPECT_EQ(doc.ImageCount(), ok ? 2 : 0);
    });
    EXPECT_EQ(icons, isHuge ? 0 : hugefix::kGroups) << mod;
    EXPECT_EQ(loaded, isHuge ? 0 : hugefix::kGroups) << mod;
    // The module's headers, directory and small images: far less than the huge image.
    EXPECT_LT(hugefix::BytesRead() - before, std::uint64_t(16) << 20) << mod;
  }
  // A lone load fails the same way, the group's images as they stood otherwise.
  TZmModuleIcon doc;
  EXPECT_FALSE(doc.LoadFromModule(huge, TResName::Int(3)));
  EXPECT_TRUE(doc.LoadFromModule(plain, TResName::Int(3)));
  EXPECT_TRUE(messages.shown.empty());
}

// An icon file written by our own document writer: one image per (size, depth).
std::string WriteIcon(const std::string& path, const std::vector<std::pair<int, int>>& images) {
  TZmIcon doc;
  for (const auto& [side, bits] : images) {
    EXPECT_TRUE(doc.AddImage(side, side, WORD(bits)));
    BYTE* px = doc.XorDataPointer(doc.ImageCount() - 1);
    for (int k = 0; k < doc.XorDataSize(doc.ImageCount() - 1); ++k) px[k] = BYTE(k * 7 + side);
  }
  EXPECT_TRUE(doc.SaveToFile(path));
  return path;
}

struct GroupEntry {
  int width, height, colors, planes, bits;
  std::uint32_t bytes;
  int id;
};

std::vector<GroupEntry> Entries(const Bytes& g) {
  std::vector<GroupEntry> out;
  for (std::size_t i = 0; 6 + 14 * (i + 1) <= g.size(); ++i) {
    const std::size_t e = 6 + 14 * i;
    out.push_back({g[e], g[e + 1], g[e + 2], int(icofix::Get16(g, e + 4)),
                   int(icofix::Get16(g, e + 6)), icofix::Get32(g, e + 8),
                   int(icofix::Get16(g, e + 12))});
  }
  return out;
}

TEST_F(ModuleIcons, ReplacementWritesTheGroupAndItsImagesAsTheIconFileHoldsThem) {
  const std::string mod = pefix::Build(dir.path(), {{"MAINICON", {Img(32, 32, 8, 1)}, 0x407}},
                                       pefix::Kind::Dll64, "m.dll", "9 RCDATA { \"kept\" }\n");
  ASSERT_FALSE(mod.empty());
  const Bytes before9 = Resource(mod, 10, TResName::Int(9), 0x407);
  ASSERT_FALSE(before9.empty());
  // A 256 x 256 PNG image (kept as PNG), and images of 8, 4 and 32 bits.
  Bytes ico = icofix::ReadAll(WriteIcon(dir.File("new.ico"), {{48, 8}, {16, 4}, {32, 32}}));
  std::vector<icofix::Image> images;
  images.push_back({icofix::Png(256, 256, std::vector<std::uint32_t>(65536, 0x00FF00FF))});
  for (const Bytes& b : pefix::IcoBlocks(ico)) images.push_back({b});
  icofix::WriteAll(dir.File("new.ico"), icofix::IcoFile(images));

  ASSERT_TRUE(ReplaceIconGroup(0x407, kMain, mod, dir.File("new.ico")));
  const Bytes group = Resource(mod, pe::RT_GROUP_ICON, kMain, 0x407);
  ASSERT_EQ(group.size(), 6u + 14 * 4);
  EXPECT_EQ(icofix::Get16(group, 0), 0u);
  EXPECT_EQ(icofix::Get16(group, 2), 1u);
  EXPECT_EQ(icofix::Get16(group, 4), 4u);
  const std::vector<GroupEntry> e = Entries(group);
  const int want[4][5] = {
      {0, 0, 0, 1, 32}, {48, 48, 0, 1, 8}, {16, 16, 16, 1, 4}, {32, 32, 0, 1, 32}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ((std::vector<int>{e[i].width, e[i].height, e[i].colors, e[i].planes, e[i].bits}),
              std::vector<int>(want[i], want[i] + 5))
        << i;
    EXPECT_EQ(e[i].id, i + 1);
    EXPECT_EQ(e[i].bytes, images[i].block.size());
    EXPECT_EQ(Resource(mod, pe::RT_ICON, TResName::Int(WORD(i + 1)), 0x407), images[i].block);
  }
  // Other resources are as they were; wrestool extracts the new group with the file's blocks.
  EXPECT_EQ(Resource(mod, 10, TResName::Int(9), 0x407), before9);
  const std::string out = dir.File("wrestool.ico");
  ASSERT_EQ(pefix::Run("wrestool -x -t 14 -n MAINICON -o " + out + " " + mod).status, 0);
  const std::vector<Bytes> extracted = pefix::IcoBlocks(icofix::ReadAll(out));
  ASSERT_EQ(extracted.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(extracted[std::size_t(i)], images[std::size_t(i)].block);
  EXPECT_EQ(pefix::Run("x86_64-w64-mingw32-objdump -p " + mod + " 2>&1 >/dev/null").out, "");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ModuleIcons, NewImagesNeverOverwriteAnotherGroupsImages) {
  // Script order gives group 2 the images 1 to 3 and MAINICON image 4; the list shows
  // MAINICON first.
  const std::string script =
      "2 ICON \"" + dir.File("three.ico") + "\"\nMAINICON ICON \"" + dir.File("one.ico") + "\"\n";
  icofix::WriteAll(dir.File("three.ico"),
                   icofix::IcoFile({Img(16, 16, 4, 1), Img(32, 32, 8, 2), Img(48, 48, 24, 3)}));
  icofix::WriteAll(dir.File("one.ico"), icofix::IcoFile({Img(32, 32, 32, 4)}));
  const std::string mod =
      pefix::Build(dir.path(), {}, pefix::Kind::Dll64, "m.dll", "LANGUAGE 9, 1\n" + script);
  ASSERT_FALSE(mod.empty());
  const Bytes group2 = Resource(mod, pe::RT_GROUP_ICON, TResName::Int(2), 0x409);
  ASSERT_EQ(Entries(group2)[0].id, 1);

  WriteIcon(dir.File("new.ico"), {{16, 24}, {24, 24}, {32, 24}});
  ASSERT_TRUE(ReplaceIconGroup(0x409, kMain, mod, dir.File("new.ico")));
  std::vector<int> ids;
  for (const GroupEntry& g : Entries(Resource(mod, pe::RT_GROUP_ICON, kMain, 0x409)))
    ids.push_back(g.id);
  // 1 to 3 belong to group 2; the old image 4 of MAINICON may be reused.
  EXPECT_EQ(ids, (std::vector<int>{4, 5, 6}));
  TZmModuleIcon other;
  ASSERT_TRUE(other.LoadFromModule(mod, TResName::Int(2)));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Bytes(other.IR()->Images[i].Data.get(),
                    other.IR()->Images[i].Data.get() + other.IR()->Images[i].DataSize),
              Img(16 * (i + 1), 16 * (i + 1),
                  i == 0   ? 4
                  : i == 1 ? 8
                           : 24,
                  BYTE(i + 1))
                  .block);
}

TEST_F(ModuleIcons, FailedReplacementsLeaveTheModule) {
  const std::string mod = pefix::Build(dir.path(), {{"MAINICON", {Img(32, 32, 8)}}});
  const Bytes before = icofix::ReadAll(mod);
  EXPECT_FALSE(ReplaceIconGroup(0x409, kMain, mod, dir.File("missing.ico")));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "读取时打开文件错误");
  WriteIcon(dir.File("new.ico"), {{16, 4}});
  const std::string notModule = dir.File("g0.ico");
  const Bytes icoBytes = icofix::ReadAll(notModule);
  EXPECT_FALSE(ReplaceIconGroup(0x409, kMain, notModule, dir.File("new.ico")));
  EXPECT_EQ(icofix::ReadAll(notModule), icoBytes);
  EXPECT_EQ(icofix::ReadAll(mod), before);
}

// A PNG image is checked without being decoded; damage anywhere in it is still refused before
// the module changes, with the reader's message, and leaves no file behind.
TEST_F(ModuleIcons, DamagedPngImagesAreRefusedAndTheModuleKept) {
  const std::string mod = pefix::Build(dir.path(), {{"MAINICON", {Img(32, 32, 8)}}});
  ASSERT_FALSE(mod.empty());
  const Bytes before = icofix::ReadAll(mod);
  icofix::PngParts parts;
  parts.width = parts.height = 48;
  parts.idat = 100;
  const Bytes rows = icofix::PngRows(parts, 1);
  parts.stream = icofix::Deflated(rows);
  const std::size_t idat = 8 + 25;  // behind the signature and IHDR
  const struct {
    const char* what;
    std::function<void(icofix::PngParts&)> change;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"a wrong CRC in the image data", {}, [&](Bytes& b) { b[idat + 12 + 100 + 12 + 40] ^= 4; }},
      {"the image data cut short",
       [](icofix::PngParts& p) { p.stream.resize(p.stream.size() / 2); },
       {}},
      {"a row with a filter byte the format lacks",
       [&](icofix::PngParts& p) {
         Bytes bad = rows;
         bad[bad.size() / 2 / (1 + 48 * 4) * (1 + 48 * 4)] = 9;
         p.stream = icofix::Deflated(bad);
       },
       {}},
      {"a bad IHDR", [](icofix::PngParts& p) { p.depth = 5; }, {}},
  };
  for (const auto& c : cases) {
    icofix::PngParts p = parts;
    if (c.change) c.change(p);
    Bytes png = icofix::AssembledPng(p);
    if (c.damage) c.damage(png);
    icofix::WriteAll(dir.File("new.ico"), icofix::IcoFile({Img(16, 16, 4), {png}}));
    const std::vector<std::string> files = dir.Files();
    messages.shown.clear();
    EXPECT_FALSE(ReplaceIconGroup(0x409, kMain, mod, dir.File("new.ico"))) << c.what;
    ASSERT_EQ(messages.shown.size(), 1u) << c.what;
    EXPECT_EQ(messages.shown[0].text, "错误读取文件") << c.what;
    EXPECT_EQ(messages.shown[0].caption, dir.File("new.ico")) << c.what;
    EXPECT_EQ(icofix::ReadAll(mod), before) << c.what;
    EXPECT_EQ(dir.Files(), files) << c.what;
  }
  // Whole, the same image goes in as it stands.
  const Bytes png = icofix::AssembledPng(parts);
  icofix::WriteAll(dir.File("new.ico"), icofix::IcoFile({Img(16, 16, 4), {png}}));
  messages.shown.clear();
  ASSERT_TRUE(ReplaceIconGroup(0x409, kMain, mod, dir.File("new.ico")));
  EXPECT_TRUE(messages.shown.empty());
  const std::vector<GroupEntry> e = Entries(Resource(mod, pe::RT_GROUP_ICON, kMain, 0x409));
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ((std::vector<int>{e[1].width, e[1].height, e[1].bits}), (std::vector<int>{48, 48, 32}));
  EXPECT_EQ(Resource(mod, pe::RT_ICON, TResName::Int(WORD(e[1].id)), 0x409), png);
}

TEST_F(ModuleIcons, InUseTestRenamesAndRestoresWithoutReplacing) {
  const std::string file = dir.File("app.exe");
  icofix::WriteAll(file, Bytes{1, 2, 3});
  EXPECT_FALSE(IsFileInUse(file));
  EXPECT_EQ(icofix::ReadAll(file), (Bytes{1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists(dir.File("ZmTempRn.tmp")));

  // An existing temporary name means "in use", and that file is kept.
  icofix::WriteAll(dir.File("ZmTempRn.tmp"), Bytes{9});
  EXPECT_TRUE(IsFileInUse(file));
  EXPECT_EQ(icofix::ReadAll(dir.File("ZmTempRn.tmp")), Bytes{9});
  EXPECT_EQ(icofix::ReadAll(file), (Bytes{1, 2, 3}));
  EXPECT_TRUE(IsFileInUse(dir.File("missing.exe")));
  if (::geteuid() != 0) {
    std::filesystem::remove(dir.File("ZmTempRn.tmp"));
    ::chmod(dir.path().c_str(), 0555);
    EXPECT_TRUE(IsFileInUse(file));
    ::chmod(dir.path().c_str(), 0755);
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ModuleIcons, LanguageCallbackKeepsTheLanguageTheReadersTake) {
  // Directory order puts 0x407 first: FindResource, the list's icon and the saves take it.
  const std::string mod =
      pefix::Build(dir.path(), {{"7", {Img(16, 16, 4)}, 0x409}, {"7", {Img(16, 16, 4)}, 0x407}});
  pe::HMODULE m = pe::LoadLibraryEx(mod);
  ZIconInfo info;
  info.ResName = IdToResName(7);
  EXPECT_EQ(info.LangId, 0);
  EXPECT_TRUE(pe::EnumResourceLanguages(m.get(), TResName::Int(pe::RT_GROUP_ICON), info.ResName,
                                        EnumIconLangProc, &info));
  EXPECT_EQ(info.LangId, 0x407);
  EXPECT_EQ(pe::FindResource(m.get(), info.ResName, TResName::Int(pe::RT_GROUP_ICON))->Lang,
            info.LangId);
  EXPECT_TRUE(IdToResName(7).IsInt);
  EXPECT_EQ(IdToResName(7).Id, 7);
}

TEST_F(ModuleIcons, ListIconsComeAtTheSystemSize) {
  const std::string mod = pefix::Build(
      dir.path(),
      {{"A", {Img(16, 16, 8), Img(32, 32, 32), Img(48, 48, 32)}}, {"B", {Img(16, 16, 4)}}});
  const HICON a = ExtractIcon(mod, 0);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->hbmColor->width, 32);
  EXPECT_EQ(a->hbmColor->bitCount, 32);
  const HICON b = ExtractIcon(mod, 1);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->hbmColor->width, 16);
  EXPECT_FALSE(ExtractIcon(mod, 2));
}

}  // namespace
