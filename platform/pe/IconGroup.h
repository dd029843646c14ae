// The layout of an icon-group resource (RT_GROUP_ICON): a 6-byte header (reserved, the type 1,
// the count of entries), then one 14-byte entry per image, which names the image by its
// RT_ICON identifier. Callers check that the bytes are there (IconGroupEntriesHeld).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pe/PeBytes.h"

namespace pe {

constexpr std::size_t kIconGroupHeaderBytes = 6;
constexpr std::size_t kIconGroupEntryBytes = 14;

// The bytes of a group of that many entries.
constexpr std::size_t IconGroupBytes(std::size_t Entries) {
  return kIconGroupHeaderBytes + kIconGroupEntryBytes * Entries;
}

struct TIconGroupEntry {
  std::uint8_t Width = 0;  // 0 for 256
  std::uint8_t Height = 0;
  std::uint8_t Colors = 0;
  std::uint16_t Planes = 0;
  std::uint16_t BitCount = 0;
  std::uint32_t BytesInRes = 0;
  std::uint16_t Id = 0;
};

// The count of entries the header gives; Group holds the header.
inline std::uint16_t IconGroupCount(const std::uint8_t* Group) { return ReadU16(Group + 4); }

// The entries of those counted that Size bytes of the group hold whole.
inline std::uint32_t IconGroupEntriesHeld(const std::uint8_t* Group, std::size_t Size) {
  if (Size < kIconGroupHeaderBytes) return 0;
  const std::size_t whole = (Size - kIconGroupHeaderBytes) / kIconGroupEntryBytes;
  const std::uint16_t count = IconGroupCount(Group);
  return count < whole ? count : std::uint32_t(whole);
}

// Entry Index, which the group holds whole.
inline TIconGroupEntry ReadIconGroupEntry(const std::uint8_t* Group, std::size_t Index) {
  const std::uint8_t* e = Group + IconGroupBytes(Index);
  TIconGroupEntry entry;
  entry.Width = e[0];
  entry.Height = e[1];
  entry.Colors = e[2];
  entry.Planes = ReadU16(e + 4);
  entry.BitCount = ReadU16(e + 6);
  entry.BytesInRes = ReadU32(e + 8);
  entry.Id = ReadU16(e + 12);
  return entry;
}

// Writes the header of a group of Count entries into IconGroupBytes(Count) bytes.
inline void WriteIconGroupHeader(std::uint8_t* Group, std::uint16_t Count) {
  WriteU16(Group, 0);
  WriteU16(Group + 2, 1);
  WriteU16(Group + 4, Count);
}

// Writes entry Index, its reserved byte 0.
inline void WriteIconGroupEntry(std::uint8_t* Group, std::size_t Index,
                                const TIconGroupEntry& Entry) {
  std::uint8_t* e = Group + IconGroupBytes(Index);
  e[0] = Entry.Width;
  e[1] = Entry.Height;
  e[2] = Entry.Colors;
  e[3] = 0;
  WriteU16(e + 4, Entry.Planes);
  WriteU16(e + 6, Entry.BitCount);
  WriteU32(e + 8, Entry.BytesInRes);
  WriteU16(e + 12, Entry.Id);
}

}  // namespace pe
