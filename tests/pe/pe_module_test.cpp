#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "pe_fixture.h"
#include "platform/pe/FileReader.h"
#include "platform/pe/PeBytes.h"
#include "platform/pe/PeModule.h"
#include "platform/pe/ResUpdate.h"

namespace {

using icofix::Block;
using icofix::Bytes;
using pe::TResName;

std::vector<pefix::Group> Groups() {
  return {
      {"MAINICON", {pefix::Img(32, 32, 8, 1)}, 0x409},
      {"2",
       {pefix::Img(16, 16, 4, 2), pefix::Img(32, 32, 24, 3), pefix::Img(48, 48, 32, 4)},
       0x409},
      {"2", {pefix::Img(16, 16, 1, 5)}, 0x407},
      {"Zebra", {pefix::Img(24, 24, 16, 6)}, 0x804},
  };
}

std::vector<pefix::Listed> OurList(const pe::TPeModule& m) {
  std::vector<pefix::Listed> out;
  for (const pe::TResTypeNode& t : m.Resources())
    for (const pe::TResNameNode& n : t.Names)
      for (const pe::TResLang& l : n.Langs)
        out.push_back({t.Type.Text(), n.Name.Text(), std::to_string(l.Lang), l.Size});
  return out;
}

class Modules : public ::testing::TestWithParam<pefix::Kind> {};

TEST_P(Modules, ListingAgreesWithWrestool) {
  TempFolder dir;
  const std::string mod = pefix::Build(dir.path(), Groups(), GetParam(), "m.bin");
  ASSERT_FALSE(mod.empty());
  pe::HMODULE m = pe::LoadLibraryEx(mod);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->IsPe32Plus(), GetParam() == pefix::Kind::Dll64 || GetParam() == pefix::Kind::Exe64);
  const std::vector<pefix::Listed> theirs = pefix::WrestoolList(mod);
  ASSERT_EQ(theirs.size(), 10u);  // six images, four groups
  const std::vector<pefix::Listed> ours = OurList(*m);
  // wrestool prints names in upper case as the script compiler stored them.
  EXPECT_EQ(ours, theirs);

  // Every image lies where the listing says and holds the block of the script's icon file.
  const pe::HRSRC res =
      pe::FindResourceEx(m.get(), TResName::Int(pe::RT_ICON), TResName::Int(4), 0x409);
  ASSERT_TRUE(res);
  const std::uint8_t* data = pe::LoadResource(m.get(), res);
  ASSERT_TRUE(data);
  EXPECT_EQ(Bytes(data, data + pe::SizeofResource(m.get(), res)), Block(48, 48, 32, -1, 4));
}

INSTANTIATE_TEST_SUITE_P(Kinds, Modules,
                         ::testing::Values(pefix::Kind::Dll64, pefix::Kind::Dll32,
                                           pefix::Kind::Exe64, pefix::Kind::Exe32));

struct Collected {
  std::vector<std::string> names;
  std::vector<int> langs;
};

bool CollectName(const pe::TPeModule*, const TResName&, const TResName& name, void* p) {
  static_cast<Collected*>(p)->names.push_back(name.Text());
  return true;
}

bool CollectLang(const pe::TPeModule*, const TResName&, const TResName&, std::uint16_t lang,
                 void* p) {
  static_cast<Collected*>(p)->langs.push_back(lang);
  return true;
}

bool StopAtFirst(const pe::TPeModule*, const TResName&, const TResName& name, void* p) {
  static_cast<Collected*>(p)->names.push_back(name.Text());
  return false;
}

TEST(ModuleResources, NamesLanguagesAndLookupFollowTheDirectory) {
  TempFolder dir;
  const std::string mod = pefix::Build(dir.path(), Groups());
  pe::HMODULE m = pe::LoadLibraryEx(mod);
  ASSERT_TRUE(m);
  Collected c;
  EXPECT_TRUE(pe::EnumResourceNames(m.get(), TResName::Int(pe::RT_GROUP_ICON), CollectName, &c));
  EXPECT_EQ(c.names, (std::vector<std::string>{"MAINICON", "ZEBRA", "2"}));
  EXPECT_TRUE(pe::EnumResourceLanguages(m.get(), TResName::Int(pe::RT_GROUP_ICON), TResName::Int(2),
                                        CollectLang, &c));
  EXPECT_EQ(c.langs, (std::vector<int>{0x407, 0x409}));

  // A string name is found whatever its letter case; the first language is the one found.
  const pe::HRSRC zebra =
      pe::FindResource(m.get(), TResName::Str(u"zEbRa"), TResName::Int(pe::RT_GROUP_ICON));
  ASSERT_TRUE(zebra);
  EXPECT_EQ(zebra->Lang, 0x804);
  EXPECT_EQ(pe::FindResource(m.get(), TResName::Int(2), TResName::Int(pe::RT_GROUP_ICON))->Lang,
            0x407);
  EXPECT_FALSE(pe::FindResource(m.get(), TResName::Str(u"ZEBR"), TResName::Int(pe::RT_GROUP_ICON)));
  EXPECT_FALSE(pe::FindResourceEx(m.get(), TResName::Int(pe::RT_GROUP_ICON), TResName::Int(2), 9));

  // A callback that stops ends the enumeration, which then reports failure; so does a type
  // the module lacks.
  Collected once;
  EXPECT_FALSE(
      pe::EnumResourceNames(m.get(), TResName::Int(pe::RT_GROUP_ICON), StopAtFirst, &once));
  EXPECT_EQ(once.names.size(), 1u);
  EXPECT_FALSE(pe::EnumResourceNames(m.get(), TResName::Int(16), CollectName, &c));
}

TEST(ModuleResources, ExtractIconPicksTheSystemSizeAtTheDeepestColours) {
  TempFolder dir;
  const Bytes want = Block(32, 32, 32, -1, 9);
  const std::vector<pefix::Group> groups = {
      {"A", {pefix::Img(16, 16, 32, 7)}},
      {"B",
       {pefix::Img(48, 48, 8, 1), pefix::Img(32, 32, 4, 8), pefix::Img(32, 32, 32, 9),
        pefix::Img(16, 16, 8, 3)}}};
  const std::string mod = pefix::Build(dir.path(), groups);
  pe::HMODULE m = pe::LoadLibraryEx(mod);
  ASSERT_TRUE(m);
  EXPECT_EQ(pe::ExtractIconBlock(m.get(), 1, 32), want);
  EXPECT_EQ(pe::ExtractIconBlock(m.get(), 0, 32), Block(16, 16, 32, -1, 7));
  EXPECT_TRUE(pe::ExtractIconBlock(m.get(), 2, 32).empty());
  // An image over the caller's limit is refused, not cut short.
  EXPECT_EQ(pe::ExtractIconBlock(m.get(), 1, 32, std::uint32_t(want.size())), want);
  EXPECT_TRUE(pe::ExtractIconBlock(m.get(), 1, 32, std::uint32_t(want.size() - 1)).empty());
}

// A group resource of entries (width, height, bit count, identifier).
Bytes GroupOf(const std::vector<std::array<int, 4>>& entries) {
  Bytes g(6 + 14 * entries.size(), 0);
  icofix::Put16(g, 2, 1);
  icofix::Put16(g, 4, unsigned(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    g[6 + 14 * i] = BYTE(entries[i][0]);
    g[7 + 14 * i] = BYTE(entries[i][1]);
    icofix::Put16(g, 6 + 14 * i + 6, unsigned(entries[i][2]));
    icofix::Put16(g, 6 + 14 * i + 12, unsigned(entries[i][3]));
  }
  return g;
}

TEST(ModuleResources, IconLookupBySizeThenDepth) {
  struct Case {
    std::vector<std::array<int, 4>> entries;
    int cx, depth, want;
  } cases[] = {
      {{{16, 16, 32, 1}, {32, 32, 8, 2}, {32, 32, 32, 3}}, 32, 32, 3},
      {{{32, 32, 32, 1}, {32, 32, 8, 2}}, 32, 8, 2},  // not deeper than the display
      {{{0, 0, 32, 1}, {48, 48, 32, 2}}, 32, 32, 2},  // 0 stands for 256
      {{{0, 0, 32, 1}, {16, 16, 32, 2}}, 256, 32, 1},
      {{{32, 32, 4, 0}, {16, 16, 4, 5}}, 32, 32, 5},  // identifier 0 is no image
      {{}, 32, 32, 0},
  };
  for (const Case& c : cases) {
    const Bytes g = GroupOf(c.entries);
    EXPECT_EQ(
        pe::LookupIconIdFromDirectoryEx(g.data(), std::uint32_t(g.size()), c.cx, c.cx, c.depth),
        c.want);
  }
  // A count larger than the resource reads only the entries present.
  Bytes g = GroupOf({{32, 32, 32, 7}});
  icofix::Put16(g, 4, 500);
  EXPECT_EQ(pe::LookupIconIdFromDirectoryEx(g.data(), std::uint32_t(g.size()), 32, 32, 32), 7);
}

// ---- damaged modules ------------------------------------------------------------------------

struct Layout {
  std::size_t pe, opt, table, rsrcRaw;
  std::uint16_t sections;
};

Layout Locate(const Bytes& b) {
  Layout l;
  l.pe = icofix::Get32(b, 0x3C);
  l.sections = std::uint16_t(icofix::Get16(b, l.pe + 6));
  l.opt = l.pe + 24;
  l.table = l.opt + icofix::Get16(b, l.pe + 20);
  l.rsrcRaw = 0;
  for (std::size_t i = 0; i < l.sections; ++i)
    if (std::string(reinterpret_cast<const char*>(&b[l.table + 40 * i]), 5) == ".rsrc")
      l.rsrcRaw = icofix::Get32(b, l.table + 40 * i + 20);
  return l;
}

TEST(DamagedModules, HeadersOutsideTheFileAreRefused) {
  TempFolder dir;
  const Bytes good = icofix::ReadAll(pefix::Build(dir.path(), Groups()));
  const Layout l = Locate(good);
  const struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }},
      {"cut in the DOS header", [](Bytes& b) { b.resize(40); }},
      {"cut in the file header", [&](Bytes& b) { b.resize(l.pe + 10); }},
      {"cut in the section table", [&](Bytes& b) { b.resize(l.table + 20); }},
      {"no MZ", [](Bytes& b) { b[0] = 'X'; }},
      {"PE offset past the end", [](Bytes& b) { icofix::Put32(b, 0x3C, 0x7FFFFFF0); }},
      {"no PE signature", [&](Bytes& b) { b[l.pe + 1] = 'X'; }},
      {"unknown magic", [&](Bytes& b) { icofix::Put16(b, l.opt, 0x107); }},
      {"optional header past the end", [&](Bytes& b) { icofix::Put16(b, l.pe + 20, 0xFFFF); }},
      {"absurd section count", [&](Bytes& b) { icofix::Put16(b, l.pe + 6, 0xFFFF); }},
      {"section data past the end", [&](Bytes& b) { icofix::Put32(b, l.table + 20, 0xFFFFFF00); }},
      {"cut in the last section", [&](Bytes& b) { b.resize(l.rsrcRaw + 10); }},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    c.damage(b);
    EXPECT_FALSE(pe::TPeModule::Parse(b)) << c.what;
  }
  EXPECT_TRUE(pe::TPeModule::Parse(good));
  EXPECT_FALSE(pe::LoadLibraryEx(dir.path()));  // a folder
  EXPECT_FALSE(pe::LoadLibraryEx(dir.File("missing.dll")));
}

TEST(DamagedModules, DamagedResourceDirectoriesEnumerateNothing) {
  TempFolder dir;
  const Bytes good = icofix::ReadAll(pefix::Build(dir.path(), Groups()));
  const Layout l = Locate(good);
  ASSERT_NE(l.rsrcRaw, 0u);
  const std::size_t root = l.rsrcRaw;
  const std::size_t firstType = root + 16;
  const struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"a type pointing back at the root",
       [&](Bytes& b) { icofix::Put32(b, firstType + 4, 0x80000000); }},
      {"a name table pointing at its type table",
       [&](Bytes& b) {
         const std::uint32_t types = icofix::Get32(b, firstType + 4) & 0x7FFFFFFF;
         icofix::Put32(b, root + types + 16 + 4, 0x80000000 | types);
       }},
      {"absurd entry count", [&](Bytes& b) { icofix::Put16(b, root + 14, 0xFFFF); }},
      {"subdirectory past the section",
       [&](Bytes& b) { icofix::Put32(b, firstType + 4, 0x8FFFFFF0); }},
      {"data entry at the type level", [&](Bytes& b) { icofix::Put32(b, firstType + 4, 0x10); }},
      {"name string past the section", [&](Bytes& b) { icofix::Put32(b, firstType, 0xFFFFFF00); }},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    c.damage(b);
    const std::unique_ptr<pe::TPeModule> m = pe::TPeModule::Parse(b);
    ASSERT_TRUE(m) << c.what;
    EXPECT_FALSE(m->ResourcesValid()) << c.what;
    Collected got;
    EXPECT_FALSE(
        pe::EnumResourceNames(m.get(), TResName::Int(pe::RT_GROUP_ICON), CollectName, &got))
        << c.what;
    EXPECT_FALSE(pe::FindResource(m.get(), TResName::Int(2), TResName::Int(pe::RT_GROUP_ICON)));
  }
}

TEST(DamagedModules, ResourceDataOutsideTheFileCannotBeLoaded) {
  TempFolder dir;
  Bytes b = icofix::ReadAll(pefix::Build(dir.path(), Groups()));
  std::unique_ptr<pe::TPeModule> m = pe::TPeModule::Parse(b);
  ASSERT_TRUE(m);
  ASSERT_TRUE(pe::FindResource(m.get(), TResName::Int(1), TResName::Int(pe::RT_ICON)));
  const pe::TResLang icon =
      *pe::FindResource(m.get(), TResName::Int(1), TResName::Int(pe::RT_ICON));
  // Move the first image's data entry far away, then make it huge.
  std::size_t entry = 0;
  for (std::size_t k = Locate(b).rsrcRaw; k + 8 < b.size(); k += 4)
    if (icofix::Get32(b, k) == icon.DataRva && icofix::Get32(b, k + 4) == icon.Size) entry = k;
  ASSERT_NE(entry, 0u);
  for (std::uint32_t rva : {0x7FFF0000u, icon.DataRva}) {
    Bytes d = b;
    icofix::Put32(d, entry, rva);
    icofix::Put32(d, entry + 4, rva == icon.DataRva ? 0x10000000u : icon.Size);
    m = pe::TPeModule::Parse(d);
    ASSERT_TRUE(m);
    const pe::HRSRC r = pe::FindResource(m.get(), TResName::Int(1), TResName::Int(pe::RT_ICON));
    ASSERT_TRUE(r);
    EXPECT_FALSE(pe::LoadResource(m.get(), r));
  }
}

}  // namespace

namespace {

TEST(LoadedModules, KeepWhatTheyLoadedWhenTheFileIsReplaced) {
  TempFolder dir;
  const Bytes image = Block(16, 16, 4, -1, 5);
  const std::string a =
      pefix::Build(dir.path(), {{"A", {pefix::Img(16, 16, 4, 5)}}}, pefix::Kind::Dll64, "a.dll");
  const std::string b =
      pefix::Build(dir.path(), {{"BB", {pefix::Img(16, 16, 4)}}}, pefix::Kind::Dll64, "b.dll");
  const auto firstName = [](const pe::TPeModule* m) {
    return m && !m->Resources().empty() && !m->Resources().back().Names.empty()
               ? m->Resources().back().Names.front().Name.Text()
               : std::string();
  };
  std::vector<pe::TResItem> items;
  {
    const pe::HMODULE m = pe::LoadLibraryEx(a);
    ASSERT_TRUE(m && pe::ReadAllResources(*m, items));
    // Another file under the name (a new inode, as a save makes): the module keeps its bytes.
    std::filesystem::copy_file(b, a + ".new");
    std::filesystem::rename(a + ".new", a);
    EXPECT_EQ(firstName(m.get()), "A");
    const pe::HRSRC r = pe::FindResource(m.get(), TResName::Int(1), TResName::Int(pe::RT_ICON));
    ASSERT_TRUE(r);
    EXPECT_EQ(Bytes(pe::LoadResource(m.get(), r), pe::LoadResource(m.get(), r) + r->Size), image);
    EXPECT_EQ(firstName(pe::LoadLibraryEx(a).get()), "BB");
  }
  // The items view bytes that outlive the module they came from.
  const auto icon = std::find_if(items.begin(), items.end(), [](const pe::TResItem& it) {
    return it.Type.IsInt && it.Type.Id == pe::RT_ICON;
  });
  ASSERT_NE(icon, items.end());
  EXPECT_EQ(Bytes(icon->Data.data(), icon->Data.data() + icon->Data.size()), image);
  // An empty file is no module.
  icofix::WriteAll(a, Bytes());
  EXPECT_FALSE(pe::LoadLibraryEx(a));
}

// Another process cuts the module short, or writes into it, while it is open: what was read
// stays readable until the change is seen, nothing read afterwards is taken, and a rewrite of
// such a module writes nothing. The images are larger than one read of the module.
TEST(LoadedModules, AFileChangedByAnotherProcessGivesFailedReadsNotAFault) {
  struct Case {
    const char* what;
    std::string command;  // %s: the module
  } const cases[] = {
      {"cut short", "truncate -s 2048 %s"},
      {"written in place", "printf 'xxxxxxxx' | dd of=%s bs=1 seek=3000 conv=notrunc 2>/dev/null"},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    const std::string mod = pefix::Build(dir.path(),
                                         {{"A", {pefix::Img(128, 128, 32, 1)}},
                                          {"B", {pefix::Img(128, 128, 32, 2)}},
                                          {"C", {pefix::Img(128, 128, 32, 3)}}},
                                         pefix::Kind::Dll64, "m.dll");
    ASSERT_FALSE(mod.empty());
    // An old time, so that the change cannot fall in the same tick of the clock.
    ASSERT_EQ(pefix::Run("touch -d 2001-01-01 " + pefix::Quote(mod)).status, 0);
    const std::string command = c.command.substr(0, c.command.find("%s")) + pefix::Quote(mod) +
                                c.command.substr(c.command.find("%s") + 2);
    const auto image = [](const pe::TPeModule* m, WORD id) {
      return pe::FindResource(m, TResName::Int(id), TResName::Int(pe::RT_ICON));
    };

    const pe::HMODULE m = pe::LoadLibraryEx(mod);
    ASSERT_TRUE(m);
    const std::uint8_t* first = pe::LoadResource(m.get(), image(m.get(), 1));
    ASSERT_TRUE(first) << c.what;
    const Bytes before(first, first + image(m.get(), 1)->Size);
    std::vector<pe::TResItem> items;
    ASSERT_TRUE(pe::ReadAllResources(*m, items));
    pe::HUPDATE update = pe::BeginUpdateResource(mod, pe::LoadLibraryEx(mod), false);
    ASSERT_TRUE(update);
    const Bytes icon = Block(16, 16, 4, -1, 9);
    ASSERT_TRUE(pe::UpdateResource(update.get(), TResName::Int(pe::RT_ICON), TResName::Int(1),
                                   0x409, icon.data(), std::uint32_t(icon.size())));
    EXPECT_FALSE(m->Changed());

    ASSERT_EQ(pefix::Run(command).status, 0) << c.what;
    const Bytes changed = icofix::ReadAll(mod);
    EXPECT_EQ(Bytes(first, first + before.size()), before) << c.what;
    EXPECT_FALSE(pe::LoadResource(m.get(), image(m.get(), 3))) << c.what;
    EXPECT_TRUE(m->Changed()) << c.what;
    // Once seen, nothing more is had.
    EXPECT_FALSE(pe::LoadResource(m.get(), image(m.get(), 1))) << c.what;
    const auto third = std::find_if(items.begin(), items.end(), [](const pe::TResItem& it) {
      return it.Type.Id == pe::RT_ICON && it.Name.Id == 3;
    });
    ASSERT_NE(third, items.end());
    EXPECT_FALSE(third->Data.data()) << c.what;
    std::vector<std::uint8_t> rebuilt;
    EXPECT_FALSE(pe::RebuildModule(*m, items, rebuilt)) << c.what;

    // The rewrite of the changed file fails, leaving it as the other process made it and no
    // new file beside it.
    EXPECT_FALSE(pe::EndUpdateResource(std::move(update), false)) << c.what;
    EXPECT_EQ(icofix::ReadAll(mod), changed) << c.what;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      names.push_back(e.path().filename().string());
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.rfind(".m.dll", 0) == 0; }),
              0)
        << c.what;
  }
}

}  // namespace

namespace {

// A module of three groups of one 128 x 128 image each, and where each image lies in the file.
struct ThreeImages {
  TempFolder dir;
  std::string mod;
  std::size_t at[3] = {};
  std::uint32_t size[3] = {};

  ThreeImages() {
    mod = pefix::Build(dir.path(),
                       {{"A", {pefix::Img(128, 128, 32, 1)}},
                        {"B", {pefix::Img(128, 128, 32, 2)}},
                        {"C", {pefix::Img(128, 128, 32, 3)}}},
                       pefix::Kind::Dll64, "m.dll");
    const pe::HMODULE m = pe::LoadLibraryEx(mod);
    for (WORD id = 1; id <= 3; ++id) {
      const pe::HRSRC r = pe::FindResource(m.get(), TResName::Int(id), TResName::Int(pe::RT_ICON));
      if (r && m->RvaToOffset(r->DataRva, r->Size, at[id - 1])) size[id - 1] = r->Size;
    }
  }
  // The image as the file holds it now.
  Bytes Image(WORD id) const {
    const Bytes file = icofix::ReadAll(mod);
    return Bytes(file.begin() + std::ptrdiff_t(at[id - 1]),
                 file.begin() + std::ptrdiff_t(at[id - 1] + size[id - 1]));
  }
  // A shell command with %s for the module, %1 and %3 for the first and third images' offsets.
  std::string Command(std::string c) const {
    const std::pair<const char*, std::string> keys[] = {
        {"%s", pefix::Quote(mod)}, {"%1", std::to_string(at[0])}, {"%3", std::to_string(at[2])}};
    for (const auto& [key, value] : keys)
      for (std::size_t p; (p = c.find(key)) != std::string::npos;) c.replace(p, 2, value);
    return c;
  }
};

Bytes Loaded(pe::TPartReader& r, WORD id) {
  const pe::HRSRC res = pe::FindResource(r.Module(), TResName::Int(id), TResName::Int(pe::RT_ICON));
  const std::uint8_t* data = r.Load(res);
  return data ? Bytes(data, data + res->Size) : Bytes();
}

// Another process changes the module while a part is read, between its first image and its
// last: the part is read again, and what it gives is one version of the file, the one it holds
// now, even where the change put the old modification time back. A file that no longer holds
// the part fails it.
TEST(PartReaders, APartTheFileChangesUnderIsReadAgainWholeFromTheFileAsItIsThen) {
  struct Case {
    const char* what;
    const char* command;
    bool held;
  } const cases[] = {
      {"written in place", "printf 'xxxxxxxx' | dd of=%s bs=1 seek=$((%1 + 100)) conv=notrunc",
       true},
      {"both images written, the old time put back",
       "printf 'yyyy' | dd of=%s bs=1 seek=$((%1 + 60)) conv=notrunc && "
       "printf 'zzzz' | dd of=%s bs=1 seek=$((%3 + 60)) conv=notrunc && touch -d 2001-01-01 %s",
       true},
      {"1 MB appended", "head -c 1048576 /dev/zero >>%s", true},
      {"cut short", "truncate -s 2048 %s", false},
  };
  for (const Case& c : cases) {
    ThreeImages f;
    ASSERT_TRUE(f.size[0] && f.size[2]);
    // An old time, so that the change cannot fall in the same tick of the clock.
    ASSERT_EQ(pefix::Run(f.Command("touch -d 2001-01-01 %s")).status, 0);
    const pe::HMODULE m = pe::LoadLibraryEx(f.mod);
    ASSERT_TRUE(m);
    pe::TPartReader reader(m.get());
    int turns = 0;
    Bytes first, third;
    const bool ok = reader.Read([&](pe::TPartReader& r) {
      first = Loaded(r, 1);
      if (turns++ == 0) {
        EXPECT_EQ(pefix::Run(f.Command("(" + std::string(c.command) + ") 2>/dev/null")).status, 0);
      }
      third = Loaded(r, 3);
      return !first.empty() && !third.empty();
    });
    EXPECT_EQ(ok, c.held) << c.what;
    // A file that is no module any more has no version to read the part from again.
    EXPECT_EQ(turns, c.held ? 2 : 1) << c.what;
    if (c.held) {
      EXPECT_EQ(first, f.Image(1)) << c.what;
      EXPECT_EQ(third, f.Image(3)) << c.what;
    }
    // The module as opened still gives its own bytes to whole-module readers until they see the
    // change; parts after the change are read from the file as it is.
    int later = 0;
    EXPECT_EQ(reader.Read([&](pe::TPartReader& r) {
      ++later;
      return Loaded(r, 2) == (c.held ? f.Image(2) : Bytes()) && c.held;
    }),
              c.held)
        << c.what;
    EXPECT_EQ(later, c.held ? 1 : 0) << c.what;
  }
}

// Readers on four threads fill overlapping ranges of a module none has read, and each range
// must hold the file's bytes once its Fill returns, however the pages were shared out: a
// reader whose pages another thread is reading waits for them. Then four part readers on four
// threads find the file changed at once and read its directory again.
TEST(PartReaders, ThreadsSharingAModuleReadTheFilesBytes) {
  TempFolder dir;
  std::vector<pefix::Group> groups;
  for (int g = 0; g < 24; ++g)
    groups.push_back({"G" + std::to_string(g), {pefix::Img(64, 64, 32, BYTE(g + 1))}});
  const std::string mod = pefix::Build(dir.path(), groups, pefix::Kind::Dll64, "m.dll");
  ASSERT_FALSE(mod.empty());
  const Bytes file = icofix::ReadAll(mod);
  for (int round = 0; round < 20; ++round) {
    const pe::HMODULE m = pe::LoadLibraryEx(mod);
    ASSERT_TRUE(m);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        std::uint32_t x = 2463534242u + std::uint32_t(97 * round + t);
        for (int k = 0; k < 64; ++k) {
          x ^= x << 13;
          x ^= x >> 17;
          x ^= x << 5;
          const std::size_t from = x % file.size();
          const std::size_t count = std::min<std::size_t>(1 + (x >> 8) % 40000, file.size() - from);
          if (!m->Fill(from, count) ||
              !std::equal(file.begin() + std::ptrdiff_t(from),
                          file.begin() + std::ptrdiff_t(from + count), m->Data() + from))
            ++wrong;
        }
      });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong, 0) << "round " << round;
  }

  const pe::HMODULE m = pe::LoadLibraryEx(mod);
  ASSERT_TRUE(m);
  ASSERT_EQ(pefix::Run("head -c 65536 /dev/zero >>" + pefix::Quote(mod)).status, 0);
  const Bytes grown = icofix::ReadAll(mod);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      pe::TPartReader reader(m.get());
      for (WORD id = 1; id <= 24; ++id)
        if (!reader.Read([&](pe::TPartReader& r) {
              const pe::HRSRC res =
                  pe::FindResource(r.Module(), TResName::Int(id), TResName::Int(pe::RT_ICON));
              std::size_t at = 0;
              const std::uint8_t* data = r.Load(res);
              return data && r.Module()->RvaToOffset(res->DataRva, res->Size, at) &&
                     std::equal(data, data + res->Size, grown.begin() + std::ptrdiff_t(at));
            }))
          ++wrong;
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
