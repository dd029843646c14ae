// What the BMP and JPEG readers share: the largest picture they accept and the reading of
// picture files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gdi_types.h"
#include "platform/sys/SafeFile.h"

// A few bytes of a file can claim a picture of gigabytes: pictures of more pixels than this are
// refused before anything is allocated for them.
constexpr std::int64_t kMaxPicturePixels = 178956970;

// No picture within the limit needs a larger file: its pixels at 32 bits, and room for headers.
constexpr std::int64_t kMaxPictureFileBytes = kMaxPicturePixels * 4 + (std::int64_t(1) << 20);

// A regular file opened for reading a picture.
class TPictureFile {
 public:
  TPictureFile() = default;
  ~TPictureFile();
  TPictureFile(const TPictureFile&) = delete;
  TPictureFile& operator=(const TPictureFile&) = delete;

  // False, with *error naming the file and saying why, when it cannot be opened or is no
  // regular file (a pipe or device is not waited on).
  bool Open(const std::string& path, std::string* error);
  // The size the file had when it was opened.
  std::int64_t Size() const { return size_; }
  // Reads up to count bytes from the file's position; the number read, or -1 on a read error.
  std::int64_t Read(BYTE* to, std::size_t count);
  enum Result { kRead, kReadError, kTooLarge, kNoMemory };
  // Reads what is left of the file after the bytes already in data (kept at its front).
  // Reading stops early once data differs from the signature (the reader refuses what was
  // read). A file larger than kMaxPictureFileBytes is too large.
  Result ReadRest(std::vector<BYTE>& data, const BYTE* signature, std::size_t signatureSize);
  // Lets the file go once what is needed of it is read, so that no save of ours waits on it
  // while the picture is decoded; Size and Why still answer.
  void Close();
  // What a result other than kRead means, in a reader's words: `invalid` opens its texts of a
  // file it cannot take ("JPEG image is not valid: ").
  std::string Why(Result result, const std::string& invalid) const;

 private:
  int fd_ = -1;
  TReadLock lock_;  // held while the picture is read
  std::int64_t size_ = 0;
  std::string path_;
};
