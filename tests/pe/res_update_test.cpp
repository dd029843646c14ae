/*
 * Tests rewriting the resources of fixture PE modules, both through the BeginUpdateResource,
 * UpdateResource and EndUpdateResource handle and through RebuildModule working on bytes in
 * memory. Each test builds its module in a fresh TempFolder and judges the result several ways:
 * the project's own resource reader, objdump, wrestool and the header fields. EndUpdateResource
 * takes the handle by move, so a test that wants the expected bytes calls RebuildModule on the
 * handle's Module and Items first. Other tests damage a built module and check that a refused
 * update leaves the file byte for byte as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "pe_fixture.h"
#include "platform/pe/PeModule.h"
#include "platform/pe/ResUpdate.h"
#include "unwritable_folder.h"

namespace {

using icofix::Block;
using icofix::Bytes;
using pe::TResName;

// Two groups share the name "7" and differ only in language (0x409 and 0x407), so lookups must
// match on language too. With four images across three groups, the tests expect seven items in the
// built module.
std::vector<pefix::Group> Groups() {
  return {{"MAINICON", {pefix::Img(32, 32, 8, 1), pefix::Img(16, 16, 4, 2)}, 0x409},
          {"7", {pefix::Img(48, 48, 24, 3)}, 0x409},
          {"7", {pefix::Img(16, 16, 1, 4)}, 0x407}};
}

// A module that fails to load gives an empty list, so the size assertions that follow fail instead
// of dereferencing a null handle.
std::vector<pe::TResItem> Items(const std::string& file) {
  std::vector<pe::TResItem> items;
  pe::HMODULE m = pe::LoadLibraryEx(file);
  if (m) pe::ReadAllResources(*m, items);
  return items;
}

// Reads a 32-bit optional-header field. The PE header offset sits at 0x3C, and the optional header
// starts 24 bytes later, after the 4-byte signature and the 20-byte file header. Offset 64 is
// CheckSum and 56 is SizeOfImage in both PE32 and PE32+.
std::uint32_t OptField(const Bytes& b, std::size_t at) {
  return icofix::Get32(b, icofix::Get32(b, 0x3C) + 24 + at);
}

// objdump reads the whole module: headers, sections, directories.
void ExpectObjdumpAccepts(const std::string& file) {
  // The redirection order sends stderr into the pipe and stdout to /dev/null, so `out` holds only
  // objdump's complaints and an empty string means it had none.
  const pefix::RunResult r =
      pefix::Run("x86_64-w64-mingw32-objdump -p " + pefix::Quote(file) + " 2>&1 >/dev/null");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "") << file;
}

// Runs the same rewrite over 32- and 64-bit DLLs and EXEs.
class Rewrite : public ::testing::TestWithParam<pefix::Kind> {};

TEST_P(Rewrite, ReplacedAndAddedResourcesReadBackEverywhere) {
  TempFolder dir;
  const std::string mod = pefix::Build(dir.path(), Groups(), GetParam(), "m.bin");
  ASSERT_FALSE(mod.empty());
  const Bytes before = icofix::ReadAll(mod);
  const std::vector<pe::TResItem> old = Items(mod);
  ASSERT_EQ(old.size(), 7u);

  // icon1 replaces the existing icon 1, and icon9 adds an icon 9 that the module did not have.
  const Bytes icon1 = Block(64, 64, 32, -1, 50);
  const Bytes icon9 = Block(20, 20, 8, -1, 60);
  // A group directory with one entry: a 6-byte header (reserved 0, type 1, count 1), then a
  // 14-byte entry for a 64x64 icon with 1 plane and 32 bits, a zero byte count and icon id 1.
  const Bytes group = {0, 0, 1, 0, 1, 0, 64, 64, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 1, 0};
  pe::HUPDATE u = pe::BeginUpdateResource(mod, false);
  ASSERT_TRUE(u);
  ASSERT_TRUE(pe::UpdateResource(u.get(), TResName::Int(pe::RT_ICON), TResName::Int(1), 0x409,
                                 icon1.data(), std::uint32_t(icon1.size())));
  ASSERT_TRUE(pe::UpdateResource(u.get(), TResName::Int(pe::RT_ICON), TResName::Int(9), 0x409,
                                 icon9.data(), std::uint32_t(icon9.size())));
  // "mainicon" replaces the group named "MAINICON" rather than adding one, which the count of 8
  // below and the kept spelling checked further down both depend on.
  ASSERT_TRUE(pe::UpdateResource(u.get(), TResName::Int(pe::RT_GROUP_ICON),
                                 TResName::Str(u"mainicon"), 0x409, group.data(),
                                 std::uint32_t(group.size())));
  // The file gets the bytes of the rewrite in memory, its checksum made while the rest is copied.
  std::vector<std::uint8_t> rebuilt;
  // This has to run before EndUpdateResource, which consumes the handle.
  ASSERT_TRUE(pe::RebuildModule(*u->Module, u->Items, rebuilt));
  ASSERT_TRUE(pe::EndUpdateResource(std::move(u), false));
  const Bytes after = icofix::ReadAll(mod);
  EXPECT_EQ(after, rebuilt);
  ExpectObjdumpAccepts(mod);

  // Our reader: the changed resources hold the new data, all others are as they were.
  const std::vector<pe::TResItem> now = Items(mod);
  // The seven original items plus the new icon 9; the replacements add nothing.
  ASSERT_EQ(now.size(), 8u);
  for (const pe::TResItem& o : old) {
    const auto it = std::find_if(now.begin(), now.end(), [&](const pe::TResItem& n) {
      return n.Type.Matches(o.Type) && n.Name.Matches(o.Name) && n.Lang == o.Lang;
    });
    ASSERT_NE(it, now.end());
    // IsInt is tested before Id, because a string name's Id says nothing.
    if (o.Type.Id == pe::RT_ICON && o.Name.IsInt && o.Name.Id == 1)
      EXPECT_EQ(it->Data, icon1);
    else if (o.Type.Id == pe::RT_GROUP_ICON && !o.Name.IsInt)
      EXPECT_EQ(it->Data, group);
    else
      EXPECT_EQ(it->Data, o.Data);
    // The name keeps the module's spelling.
    EXPECT_EQ(it->Name.Text(), o.Name.Text());
  }

  // wrestool finds and extracts the same.
  const std::vector<pefix::Listed> listed = pefix::WrestoolList(mod);
  EXPECT_EQ(listed.size(), 8u);
  // Type 3 is RT_ICON and type 14 is RT_GROUP_ICON.
  EXPECT_EQ(pefix::Run("wrestool -x --raw -t 3 -n 9 " + pefix::Quote(mod)).out,
            std::string(icon9.begin(), icon9.end()));
  EXPECT_EQ(pefix::Run("wrestool -x --raw -t 14 -n MAINICON " + pefix::Quote(mod)).out,
            std::string(group.begin(), group.end()));

  // Headers: a checksum that matches, the image size covering every section.
  const std::unique_ptr<pe::TPeModule> m = pe::TPeModule::Parse(after);
  ASSERT_TRUE(m);
  const std::size_t checksumAt = m->OptionalHeaderOffset() + 64;
  // Checking the untouched file first proves that PeCheckSum agrees with the linker, so a match on
  // the rewritten file means something.
  EXPECT_EQ(OptField(before, 64), pe::PeCheckSum(before, checksumAt)) << "the linker's checksum";
  EXPECT_EQ(OptField(after, 64), pe::PeCheckSum(after, checksumAt));
  std::uint64_t end = 0;
  // Counting at least one byte per section keeps a zero-sized section inside the image. For
  // example, a last section at 0x5000 with virtual size 0x234 ends at 0x5234, and rounding up to
  // 4096 gives 0x6000.
  for (const pe::TSection& s : m->Sections())
    end = std::max<std::uint64_t>(end, s.VirtualAddress + std::max(s.VirtualSize, 1u));
  EXPECT_EQ(OptField(after, 56), (end + 0xFFF) / 0x1000 * 0x1000);
  // The resource directory must hold at least both new icons' bytes.
  EXPECT_GE(m->Directory(pe::kDirResource).Size, icon1.size() + icon9.size());
}

INSTANTIATE_TEST_SUITE_P(Kinds, Rewrite,
                         ::testing::Values(pefix::Kind::Dll64, pefix::Kind::Dll32,
                                           pefix::Kind::Exe64, pefix::Kind::Exe32));

TEST(Rewrite, DataBehindTheSectionsStaysAndTheCertificateGoes) {
  TempFolder dir;
  const std::string mod = pefix::Build(dir.path(), Groups());
  Bytes b = icofix::ReadAll(mod);
  // An overlay, then an 8-aligned certificate table named by the security directory.
  const std::string overlay = "OVERLAY-DATA-KEPT";
  b.insert(b.end(), overlay.begin(), overlay.end());
  // Pads to a multiple of 8 so the certificate table starts 8-aligned.
  b.resize((b.size() + 7) / 8 * 8, 0);
  const std::size_t certAt = b.size();
  Bytes cert(24, 0xCE);
  // The first dword of a certificate entry is its length, here the whole 24 bytes. That leaves a
  // 20-byte run of 0xCE for the search below to catch.
  icofix::Put32(cert, 0, 24);
  b.insert(b.end(), cert.begin(), cert.end());
  // The data directories start at offset 112 of a PE32+ optional header. Entry 4 (8 * 4 bytes in)
  // is the security directory, whose address is a file offset, not an RVA.
  const std::size_t dirs = icofix::Get32(b, 0x3C) + 24 + 112;
  icofix::Put32(b, dirs + 8 * 4, std::uint32_t(certAt));
  icofix::Put32(b, dirs + 8 * 4 + 4, 24);
  std::unique_ptr<pe::TPeModule> m = pe::TPeModule::Parse(b);
  ASSERT_TRUE(m);
  std::vector<pe::TResItem> items;
  ASSERT_TRUE(pe::ReadAllResources(*m, items));
  // A much larger icon, so that the section grows and the overlay moves.
  items.push_back({TResName::Int(pe::RT_ICON), TResName::Int(20), 0x409, 0, Block(128, 128, 32)});
  Bytes out;
  std::string why;
  ASSERT_TRUE(pe::RebuildModule(*m, items, out, &why)) << why;
  const std::string text(out.begin(), out.end());
  const std::size_t at = text.find(overlay);
  ASSERT_NE(at, std::string::npos);
  // No run of 0xCE bytes survives, so the certificate bytes were dropped along with the directory
  // entry.
  EXPECT_EQ(text.find(std::string(8, char(0xCE))), std::string::npos);
  const std::unique_ptr<pe::TPeModule> back = pe::TPeModule::Parse(out);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Directory(pe::kDirSecurity).VirtualAddress, 0u);
  EXPECT_EQ(back->Directory(pe::kDirSecurity).Size, 0u);
  // The symbol table moved with the overlay.
  icofix::WriteAll(dir.File("out.dll"), out);
  ExpectObjdumpAccepts(dir.File("out.dll"));
  // objdump still finds the symbol table, so its file pointer was moved along with the overlay.
  EXPECT_NE(
      pefix::Run("x86_64-w64-mingw32-objdump -t " + dir.File("out.dll")).out.find("SYMBOL TABLE"),
      std::string::npos);
}

TEST(Rewrite, RefusedModulesAreNotTouched) {
  TempFolder dir;
  const std::string mod = pefix::Build(dir.path(), Groups());
  const Bytes good = icofix::ReadAll(mod);
  const std::size_t pe = icofix::Get32(good, 0x3C);
  const std::size_t opt = pe + 24;
  // The section table follows the optional header, whose size is the 16-bit field at offset 20 of
  // the file header.
  const std::size_t table = opt + icofix::Get16(good, pe + 20);
  const struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    bool begins;  // whether BeginUpdateResource accepts it
  } cases[] = {
      {"a resource directory pointing at itself",
       [](Bytes& b) {
         // Finds the .rsrc section header by its name. Offset 20 of a header is PointerToRawData.
         for (std::size_t k = 0; k + 16 < b.size(); ++k)
           if (std::string(reinterpret_cast<const char*>(&b[k]), 5) == ".rsrc") {
             const std::size_t raw = icofix::Get32(b, k + 20);
             // Skips the 16-byte root directory header and writes the first entry's offset field:
             // the subdirectory flag with offset 0, pointing back at the root itself.
             icofix::Put32(b, raw + 16 + 4, 0x80000000);
             return;
           }
       },
       false},
      {"an odd file alignment", [&](Bytes& b) { icofix::Put32(b, opt + 36, 0x300); }, true},
      {"a certificate inside a section",
       [&](Bytes& b) {
         // Points the security directory at the first section's raw data, so that the certificate
         // overlaps a section.
         icofix::Put32(b, opt + 112 + 32, icofix::Get32(b, table + 20));
         icofix::Put32(b, opt + 112 + 36, 16);
       },
       true},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    c.damage(b);
    icofix::WriteAll(mod, b);
    pe::HUPDATE u = pe::BeginUpdateResource(mod, false);
    EXPECT_EQ(bool(u), c.begins) << c.what;
    if (u) {
      const Bytes data = Block(16, 16, 4);
      EXPECT_TRUE(pe::UpdateResource(u.get(), TResName::Int(pe::RT_ICON), TResName::Int(1), 0x409,
                                     data.data(), std::uint32_t(data.size())));
      EXPECT_FALSE(pe::EndUpdateResource(std::move(u), false)) << c.what;
    }
    // Whether it was refused at the start or at the end, every damaged file must be left exactly
    // as written.
    EXPECT_EQ(icofix::ReadAll(mod), b) << c.what;
  }
  EXPECT_FALSE(pe::BeginUpdateResource(dir.File("missing.dll"), false));

  // A confirmation that says no, asked once all is written, leaves the file and no other.
  icofix::WriteAll(mod, good);
  const std::vector<std::string> before = dir.Files();
  // With a "no" the file stays as it was; with a "yes" it changes. Either way the folder listing
  // must not change, so no temporary file is left behind.
  for (const bool yes : {false, true}) {
    pe::HUPDATE u = pe::BeginUpdateResource(mod, false);
    ASSERT_TRUE(u);
    const Bytes data = Block(16, 16, 4, -1, 9);
    EXPECT_TRUE(pe::UpdateResource(u.get(), TResName::Int(pe::RT_ICON), TResName::Int(1), 0x409,
                                   data.data(), std::uint32_t(data.size())));
    int asked = 0;
    // The comma operator counts the call and then returns `yes`; EndUpdateResource must ask
    // exactly once.
    EXPECT_EQ(pe::EndUpdateResource(std::move(u), false, [&] { return ++asked, yes; }), yes);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(icofix::ReadAll(mod) == good, !yes);
    EXPECT_EQ(dir.Files(), before);
  }

  // Discarding writes nothing; deleting a resource leaves the rest.
  icofix::WriteAll(mod, good);
  pe::HUPDATE u = pe::BeginUpdateResource(mod, false);
  ASSERT_TRUE(u);
  // Null data with size 0 deletes a resource. Deleting icon 99, which does not exist, fails.
  EXPECT_TRUE(
      pe::UpdateResource(u.get(), TResName::Int(pe::RT_ICON), TResName::Int(1), 0x409, nullptr, 0));
  EXPECT_FALSE(pe::UpdateResource(u.get(), TResName::Int(pe::RT_ICON), TResName::Int(99), 0x409,
                                  nullptr, 0));
  // Discarding (true) must write nothing, even after an accepted delete.
  EXPECT_TRUE(pe::EndUpdateResource(std::move(u), true));
  EXPECT_EQ(icofix::ReadAll(mod), good);
  u = pe::BeginUpdateResource(mod, false);
  ASSERT_TRUE(u);
  EXPECT_TRUE(
      pe::UpdateResource(u.get(), TResName::Int(pe::RT_ICON), TResName::Int(1), 0x409, nullptr, 0));
  EXPECT_TRUE(pe::EndUpdateResource(std::move(u), false));
  // The seven items less the deleted icon.
  EXPECT_EQ(Items(mod).size(), 6u);
}

TEST(Rewrite, NoRoomForASectionHeaderIsRefused) {
  TempFolder dir;
  const std::string mod = pefix::Build(dir.path(), Groups(), pefix::Kind::Exe64, "m.exe");
  Bytes b = icofix::ReadAll(mod);
  const std::size_t pe = icofix::Get32(b, 0x3C);
  const std::size_t table = pe + 24 + icofix::Get16(b, pe + 20);
  // Each section header is 40 bytes, so `end` is just past the last header, where a new one would
  // have to go.
  const std::size_t end = table + 40 * icofix::Get16(b, pe + 6);
  // Something (as bound imports often are) right behind the section table.
  std::fill(b.begin() + std::ptrdiff_t(end), b.begin() + std::ptrdiff_t(end + 40), 0x11);
  const std::unique_ptr<pe::TPeModule> m = pe::TPeModule::Parse(b);
  ASSERT_TRUE(m);
  std::vector<pe::TResItem> items;
  ASSERT_TRUE(pe::ReadAllResources(*m, items));
  // More than the old section's room, so that a new section is needed.
  items.push_back({TResName::Int(10), TResName::Int(99), 0x409, 0, Bytes(1 << 16, 7)});
  Bytes out;
  std::string why;
  EXPECT_FALSE(pe::RebuildModule(*m, items, out, &why));
  // A refusal must also give a reason.
  EXPECT_NE(why, "");
}

// The resource section of an EXE lies before .reloc and the debug sections: a new one that
// fits takes its place, a larger one goes behind the others and the old one's bytes go.
TEST(Rewrite, AResourceSectionBeforeOthersLeavesNoDeadCopy) {
  const struct Case {
    const char* what;
    int side;  // of the replacing 32-bit image
    bool fits;
  } cases[] = {{"fits", 16, true}, {"grows", 128, false}};
  for (const pefix::Kind kind : {pefix::Kind::Exe64, pefix::Kind::Exe32})
    for (const Case& c : cases) {
      TempFolder dir;
      const std::string mod = pefix::Build(dir.path(), Groups(), kind, "m.exe");
      ASSERT_FALSE(mod.empty());
      const Bytes before = icofix::ReadAll(mod);
      const std::unique_ptr<pe::TPeModule> old = pe::TPeModule::Parse(before);
      ASSERT_TRUE(old);
      // Finds the section that starts at the resource directory's address. It returns the section
      // count when there is none, which the later index checks then catch.
      const auto rsrc = [](const pe::TPeModule& m) {
        for (std::size_t i = 0; i < m.Sections().size(); ++i)
          if (m.Sections()[i].VirtualAddress == m.Directory(pe::kDirResource).VirtualAddress)
            return i;
        return m.Sections().size();
      };
      const std::size_t oldAt = rsrc(*old);
      // The case only means something when other sections follow the resource section.
      ASSERT_LT(oldAt + 1, old->Sections().size()) << "the section is not the last";
      const pe::TSection oldRsrc = old->Sections()[oldAt];

      const Bytes icon = Block(c.side, c.side, 32, -1, 70);
      pe::HUPDATE u = pe::BeginUpdateResource(mod, false);
      ASSERT_TRUE(u);
      ASSERT_TRUE(pe::UpdateResource(u.get(), TResName::Int(pe::RT_ICON), TResName::Int(1), 0x409,
                                     icon.data(), std::uint32_t(icon.size())));
      ASSERT_TRUE(pe::EndUpdateResource(std::move(u), false)) << c.what;
      const Bytes after = icofix::ReadAll(mod);
      ExpectObjdumpAccepts(mod);
      EXPECT_EQ(pefix::Run("wrestool -x --raw -t 3 -n 1 " + pefix::Quote(mod)).out,
                std::string(icon.begin(), icon.end()))
          << c.what;
      const std::unique_ptr<pe::TPeModule> m = pe::TPeModule::Parse(after);
      ASSERT_TRUE(m);
      EXPECT_EQ(OptField(after, 64), pe::PeCheckSum(after, m->OptionalHeaderOffset() + 64));
      // A replacement that fits keeps the file size, the section count and the section's place.
      if (c.fits) {
        EXPECT_EQ(after.size(), before.size()) << c.what;
        ASSERT_EQ(m->Sections().size(), old->Sections().size());
        EXPECT_EQ(rsrc(*m), oldAt);
        continue;
      }
      // The old section keeps its addresses and gives up its bytes; the file grows by the new
      // section less the old one.
      ASSERT_EQ(m->Sections().size(), old->Sections().size() + 1);
      const pe::TSection& gone = m->Sections()[oldAt];
      EXPECT_EQ(gone.VirtualAddress, oldRsrc.VirtualAddress);
      EXPECT_EQ(gone.SizeOfRawData, 0u);
      const pe::TSection& added = m->Sections().back();
      EXPECT_EQ(rsrc(*m), m->Sections().size() - 1);
      // For example, an old raw size of 0x1000 and a new section of 0x3000 make the file 0x2000
      // bytes larger.
      EXPECT_EQ(after.size(), before.size() - oldRsrc.SizeOfRawData + added.SizeOfRawData);
      // The sections behind it moved up with their contents; the symbols went with them.
      for (std::size_t i = oldAt + 1; i < old->Sections().size(); ++i) {
        const pe::TSection& was = old->Sections()[i];
        const pe::TSection& now = m->Sections()[i];
        // Each following section's raw data moves down by exactly the old section's raw size, and
        // its bytes come through unchanged.
        EXPECT_EQ(now.PointerToRawData, was.PointerToRawData - oldRsrc.SizeOfRawData);
        EXPECT_TRUE(std::equal(before.begin() + was.PointerToRawData,
                               before.begin() + was.PointerToRawData + was.SizeOfRawData,
                               after.begin() + now.PointerToRawData))
            << was.Name;
      }
      // Finding "main" in the symbol listing shows that the symbol table's pointer followed the
      // moved sections.
      EXPECT_NE(pefix::Run("x86_64-w64-mingw32-objdump -t " + pefix::Quote(mod)).out.find("main"),
                std::string::npos);
    }
}

// Where the folder allows no new file, the module is rewritten in place, its kept bytes read
// from the old file before any is overwritten.
TEST(Rewrite, AModuleInAFolderWithoutNewFilesIsRewrittenInPlace) {
  TempFolder dir;
  const std::string mod = pefix::Build(dir.path(), Groups(), pefix::Kind::Exe64, "m.exe");
  ASSERT_FALSE(mod.empty());
  const std::string folder = dir.File("ro");
  std::filesystem::create_directory(folder);
  const std::string file = folder + "/m.exe";
  std::filesystem::copy_file(mod, file);
  const UnwritableFolder ro(folder);
  // The in-place path can only be tested where the folder really refuses to create files.
  if (!ro.Refuses()) GTEST_SKIP() << "this file system cannot refuse new files";
  const Bytes icon = Block(128, 128, 32, -1, 80);
  pe::HUPDATE u = pe::BeginUpdateResource(file, false);
  ASSERT_TRUE(u);
  ASSERT_TRUE(pe::UpdateResource(u.get(), TResName::Int(pe::RT_ICON), TResName::Int(1), 0x409,
                                 icon.data(), std::uint32_t(icon.size())));
  std::vector<std::uint8_t> rebuilt;
  // Computes the expected bytes before EndUpdateResource consumes the handle.
  ASSERT_TRUE(pe::RebuildModule(*u->Module, u->Items, rebuilt));
  ASSERT_TRUE(pe::EndUpdateResource(std::move(u), false));
  EXPECT_EQ(icofix::ReadAll(file), rebuilt);
  ExpectObjdumpAccepts(file);
  EXPECT_EQ(pefix::Run("wrestool -x --raw -t 3 -n 1 " + pefix::Quote(file)).out,
            std::string(icon.begin(), icon.end()));
  // The other resources came through the old file unchanged.
  const std::vector<pe::TResItem> before = Items(mod), after = Items(file);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    // Compares item by item by index, so the reader must list items in the same order for both
    // files. The replaced icon 1 is skipped.
    if (before[i].Type.Id == pe::RT_ICON && before[i].Name.Id == 1) continue;
    EXPECT_EQ(after[i].Data, before[i].Data) << i;
  }
}

}  // namespace
