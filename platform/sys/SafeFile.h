// Writing a file so that a failed write never leaves a damaged file in place of a good one: the
// bytes go to a new file beside the target, which replaces the target only once all is written.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class TSafeFile {
 public:
  TSafeFile() = default;
  // Removes the new file unless Commit succeeded.
  ~TSafeFile();
  TSafeFile(const TSafeFile&) = delete;
  TSafeFile& operator=(const TSafeFile&) = delete;

  // Creates the new file in the target's folder; false when it cannot be made.
  bool Open(const std::string& target);
  // False once any write came short; later writes do nothing.
  bool Write(const void* data, std::size_t count);
  // Flushes the file to disk and renames it over the target; false, with the target left as it
  // was, when anything failed.
  bool Commit();
  // Removes the new file; the target stays as it was.
  void Discard();

 private:
  bool Flush();
  int fd_ = -1;
  bool failed_ = false;
  std::string target_;
  std::string temp_;
  std::vector<unsigned char> buffer_;
};
