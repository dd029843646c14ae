// A replacement lands only on the module it read: a file that a second process renames onto the
// module's name while the replacement runs is never overwritten by it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "pe_fixture.h"
#include "platform/pe/ResUpdate.h"

namespace {

using icofix::Bytes;
using pe::TResName;

// Replaces icon 1 of mod while a child renames other onto mod after delay; gives the
// replacement's result.
bool ReplaceWhileRenamed(const std::string& mod, const std::string& other,
                         std::chrono::microseconds delay) {
  pe::HUPDATE u = pe::BeginUpdateResource(mod, false);
  if (!u) return false;
  const Bytes icon = icofix::Block(16, 16, 4, -1, 9);
  if (!pe::UpdateResource(u.get(), TResName::Int(pe::RT_ICON), TResName::Int(1), 0x409, icon.data(),
                          std::uint32_t(icon.size())))
    return false;
  std::fflush(nullptr);
  const pid_t child = delay.count() < 0 ? -1 : ::fork();
  if (child == 0) {
    const timespec wait = {time_t(delay.count() / 1000000), long(delay.count() % 1000000) * 1000};
    ::nanosleep(&wait, nullptr);
    ::_exit(std::rename(other.c_str(), mod.c_str()) == 0 ? 0 : 1);
  }
  const bool ok = pe::EndUpdateResource(std::move(u), false);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return ok;
}

TEST(Replacement, AFileRenamedOntoTheModuleMeanwhileStaysAsItIs) {
  TempFolder build, dir;
  std::vector<pefix::Group> groups;
  for (int i = 0; i < 40; ++i)
    groups.push_back({std::to_string(i + 1), {pefix::Img(128, 128, 32, BYTE(i + 1))}});
  const std::string built = pefix::Build(build.path(), groups, pefix::Kind::Dll64, "m.dll");
  ASSERT_FALSE(built.empty());
  const Bytes module = icofix::ReadAll(built);
  const Bytes other(1000, 'o');
  // A name that leaves no room for a file beside it: the module is rewritten in place.
  for (const std::string& name : {std::string("t.exe"), std::string(250, 't') + ".exe"}) {
    SCOPED_TRACE(name.size() > 100 ? "in place" : "beside");
    const std::string mod = dir.File(name), moved = dir.File("other");
    // How long a replacement takes alone: the renames fall from its start to past its end.
    icofix::WriteAll(mod, module);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(ReplaceWhileRenamed(mod, moved, std::chrono::microseconds(-1)));
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    int refused = 0;
    for (int tenth = 0; tenth <= 12; ++tenth) {
      const auto delay = whole * tenth / 10;
      SCOPED_TRACE("renamed " + std::to_string(delay.count()) + " us in, of " +
                   std::to_string(whole.count()));
      icofix::WriteAll(mod, module);
      icofix::WriteAll(moved, other);
      refused += ReplaceWhileRenamed(mod, moved, delay) ? 0 : 1;
      // Whether the rename came before or after the replacement, the renamed file is what stays.
      EXPECT_TRUE(icofix::ReadAll(mod) == other) << "the renamed file was overwritten";
      EXPECT_EQ(dir.Files(), std::vector<std::string>{name});
    }
    EXPECT_GT(refused, 0) << "no rename fell within a replacement";
    std::filesystem::remove(dir.File(name));
  }
}

}  // namespace
