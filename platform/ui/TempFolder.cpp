#include "platform/ui/TempFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>

namespace ui {

namespace {

// True when path is a folder of ours, not a link, reachable by us alone afterwards.
bool IsOurs(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
  if (ok && (st.st_mode & 077) != 0) ok = ::fchmod(fd, 0700) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

QString PrivateTempFolder() {
  const QString base = QDir::tempPath();
  const QByteArray fixed = QFile::encodeName(base + "/orvandi-" + QString::number(::getuid()));
  if (::mkdir(fixed.constData(), 0700) == 0 || errno == EEXIST) {
    if (IsOurs(fixed)) return QFile::decodeName(fixed) + '/';
  }
  QByteArray pattern = QFile::encodeName(base + "/orvandi-XXXXXX");
  if (::mkdtemp(pattern.data()) != nullptr) return QFile::decodeName(pattern) + '/';
  return {};
}

}  // namespace ui
