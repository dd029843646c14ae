// Little-endian fields of a module's bytes, read and written only after a bounds check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pe {

inline std::uint16_t ReadU16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t ReadU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
inline void WriteU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}
inline void WriteU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// A view of a module's bytes whose reads give 0 outside it; callers check has() first where
// the value matters.
class TBytes {
 public:
  TBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t size() const { return size_; }
  bool has(std::uint64_t offset, std::uint64_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }
  std::uint16_t u16(std::size_t at) const { return has(at, 2) ? ReadU16(data_ + at) : 0; }
  std::uint32_t u32(std::size_t at) const { return has(at, 4) ? ReadU32(data_ + at) : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace pe
