// A module whose icon groups all name one huge image: sixteen groups of a 16 x 16 and a 32 x 32
// image, every 32 x 32 entry naming the same RT_ICON, which holds a 32 x 32 block's headers and
// then lies in a hole of the sparse file. The file is as large as the image, its disk use small.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pe_fixture.h"
#include "platform/pe/PeModule.h"

namespace hugefix {

using icofix::Bytes;

constexpr int kGroups = 16;
constexpr std::uint32_t kHugeImageBytes = 1536u << 20;
constexpr WORD kHugeImageId = 2;  // the first group's 32 x 32 image

// The groups as the script compiler builds them; group g's images get the identifiers 2g + 1
// and 2g + 2.
inline std::vector<pefix::Group> Groups() {
  std::vector<pefix::Group> groups;
  for (int g = 0; g < kGroups; ++g)
    groups.push_back({std::to_string(g + 1),
                      {pefix::Img(16, 16, 4, BYTE(g + 1)), pefix::Img(32, 32, 32, BYTE(g + 1))}});
  return groups;
}

// The module of Groups() in dir as named; with Huge, made the huge one at that name too. Empty
// on failure.
inline std::string Build(const std::string& dir, const std::string& name, bool huge) {
  const std::string plain = pefix::Build(dir, Groups(), pefix::Kind::Dll64, name);
  if (plain.empty() || !huge) return plain;
  Bytes b = icofix::ReadAll(plain);
  const std::unique_ptr<pe::TPeModule> m = pe::TPeModule::Parse(b);
  if (!m || m->Sections().empty()) return {};
  // The resources must be the last section: the symbols behind them go, and the section grows
  // to the end of the huge image.
  const std::size_t last = m->Sections().size() - 1;
  const pe::TSection rsrc = m->Sections()[last];
  if (rsrc.VirtualAddress != m->Directory(pe::kDirResource).VirtualAddress) return {};
  const std::uint64_t hugeAt =
      (std::uint64_t(rsrc.PointerToRawData) + rsrc.SizeOfRawData + 4095) / 4096 * 4096;
  const std::uint64_t end = (hugeAt + kHugeImageBytes + 511) / 512 * 512;
  const std::uint32_t hugeRva =
      std::uint32_t(rsrc.VirtualAddress + (hugeAt - rsrc.PointerToRawData));
  icofix::Put32(b, m->PeOffset() + 12, 0);  // no symbol table
  icofix::Put32(b, m->PeOffset() + 16, 0);  // and no symbols
  const std::size_t header = m->SectionTableOffset() + 40 * last;
  icofix::Put32(b, header + 8, std::uint32_t(end - rsrc.PointerToRawData));
  icofix::Put32(b, header + 16, std::uint32_t(end - rsrc.PointerToRawData));
  const std::uint32_t imageEnd = rsrc.VirtualAddress + std::uint32_t(end - rsrc.PointerToRawData);
  icofix::Put32(
      b, m->OptionalHeaderOffset() + 56,
      (imageEnd + m->SectionAlignment() - 1) / m->SectionAlignment() * m->SectionAlignment());

  // The image's data entry points into the hole, and every group's 32 x 32 entry at it.
  const pe::HRSRC image =
      pe::FindResource(m.get(), pe::TResName::Int(kHugeImageId), pe::TResName::Int(pe::RT_ICON));
  if (!image) return {};
  std::size_t entry = 0;
  for (std::size_t k = rsrc.PointerToRawData; k + 8 <= b.size(); k += 4)
    if (icofix::Get32(b, k) == image->DataRva && icofix::Get32(b, k + 4) == image->Size) entry = k;
  if (!entry) return {};
  icofix::Put32(b, entry, hugeRva);
  icofix::Put32(b, entry + 4, kHugeImageBytes);
  for (int g = 0; g < kGroups; ++g) {
    const pe::HRSRC group = pe::FindResource(m.get(), pe::TResName::Int(WORD(g + 1)),
                                             pe::TResName::Int(pe::RT_GROUP_ICON));
    std::size_t at = 0;
    if (!group || group->Size < 6 + 2 * 14 || !m->RvaToOffset(group->DataRva, group->Size, at))
      return {};
    icofix::Put32(b, at + 6 + 14 + 8, kHugeImageBytes);
    icofix::Put16(b, at + 6 + 14 + 12, kHugeImageId);
  }
  b.resize(std::size_t(hugeAt));
  const Bytes head = icofix::Block(32, 32, 32);
  b.insert(b.end(), head.begin(), head.begin() + 40);

  const int fd = ::open(plain.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return {};
  const bool ok =
      ::write(fd, b.data(), b.size()) == ssize_t(b.size()) && ::ftruncate(fd, off_t(end)) == 0;
  return ::close(fd) == 0 && ok ? plain : std::string();
}

// The bytes this process has read from files so far, by any thread.
inline std::uint64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

}  // namespace hugefix
