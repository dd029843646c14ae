// A folder that refuses new files whoever runs the test (root included), while the files in
// it may still be written.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

// Without write rights, or for root marked immutable; made writable again when it goes.
class UnwritableFolder {
 public:
  explicit UnwritableFolder(std::string path) : path_(std::move(path)) {
    std::filesystem::create_directories(path_);
    Immutable(true);
    if (::geteuid() != 0) ::chmod(path_.c_str(), 0555);
    const int probe = ::open((path_ + "/probe").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    refuses_ = probe < 0;
    if (probe >= 0) ::close(probe);
  }
  ~UnwritableFolder() {
    Immutable(false);
    ::chmod(path_.c_str(), 0755);
  }
  bool Refuses() const { return refuses_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  void Immutable(bool on) {
    if (::geteuid() != 0) return;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      static_cast<void>(::ioctl(fd, FS_IOC_SETFLAGS, &flags));
    }
    if (fd >= 0) ::close(fd);
  }
  std::string path_;
  bool refuses_ = false;
};
