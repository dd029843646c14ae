// What the BMP and JPEG readers share: the largest picture they accept and reading a picture
// file whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gdi_types.h"

// A few bytes of a file can claim a picture of gigabytes: pictures of more pixels than this are
// refused before anything is allocated for them.
constexpr std::int64_t kMaxPicturePixels = 178956970;

// No picture within the limit needs a larger file: its pixels at 32 bits, and room for headers.
constexpr std::int64_t kMaxPictureFileBytes = kMaxPicturePixels * 4 + (std::int64_t(1) << 20);

enum class TPictureRead { Ok, Failed, TooLarge };

// Reads the regular file at path into data. Reading stops early once the first bytes differ
// from signature (the reader refuses what was read). Failed: *error names the file and says why
// it cannot be opened or read. TooLarge: the file is larger than kMaxPictureFileBytes.
TPictureRead ReadPictureFile(const std::string& path, const BYTE* signature,
                             std::size_t signatureSize, std::vector<BYTE>& data,
                             std::string* error);
