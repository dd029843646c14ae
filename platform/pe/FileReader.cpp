#include "platform/pe/FileReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <new>

#include "platform/sys/SafeFile.h"

namespace pe {

namespace {

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Before(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The file's state, taken once its last change lies before the clock's present tick where that
// comes soon: file times move by ticks, so a write in the tick of the last one would otherwise
// leave them as they are. A file that keeps changing, or whose time lies ahead of the clock,
// is taken as it is after a few ticks.
bool SettledStat(int fd, struct stat& st) {
  for (int i = 0; i < 12; ++i) {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (::fstat(fd, &st) != 0) return false;
    if (Before(st.st_ctim, now)) return true;
    const struct timespec pause { 0, 1000000 };
    ::nanosleep(&pause, nullptr);
  }
  return true;
}

}  // namespace

// A module's file and the memory its bytes are read into by Fill: reserved for the whole file
// and filled page by page as parts are asked for. The file's size and times at opening tell
// when it was changed since: its ctime moves with every write, and no one can set it back.
struct TPeModule::TFileBytes {
  static constexpr std::size_t kPage = 4096;
  // What one read takes at least where that much is unread: resources lie together, and a
  // read each costs more than the bytes.
  static constexpr std::size_t kReadAhead = 16;
  enum : std::uint8_t { kUnread, kReading, kRead };

  int fd = -1;
  std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  struct stat opened {};
  mutable std::mutex lock;
  mutable std::condition_variable done;
  mutable std::vector<std::uint8_t> pages;  // per page: kUnread, kReading or kRead
  mutable bool changed = false;

  // The file as TPartReader last found it changed: its directory read again (null where the
  // file was no module then) and its state.
  mutable std::mutex versionLock;
  mutable std::shared_ptr<const TPeModule> latest;
  mutable struct stat latestStat {};
  mutable bool seenChanged = false;
  mutable std::uint64_t generation = 0;  // of latest; 0 is the module opened

  ~TFileBytes() {
    if (bytes) ::munmap(bytes, size);
    if (fd >= 0) ::close(fd);
  }

  // One version of the file for the parts: the same size and times. The ctime moves with every
  // write (and with a rename or a new link, after which the directory is merely read again).
  static bool Same(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && SameTime(a.st_mtim, b.st_mtim) &&
           SameTime(a.st_ctim, b.st_ctim);
  }
  // The bytes Fill reads: the content's size and time, so that a file renamed or removed
  // meanwhile is still the one opened, whose bytes read before stay good.
  bool Same(const struct stat& now) const {
    return now.st_size == opened.st_size && SameTime(now.st_mtim, opened.st_mtim);
  }

  // Reads the whole pages [first, end) from the file; false on a short read.
  bool ReadPages(std::size_t first, std::size_t end) const {
    std::size_t at = first * kPage;
    const std::size_t stop = std::min(end * kPage, size);
#ifdef MADV_POPULATE_WRITE
    // The pages in one call, not one fault each while the file is copied into them.
    static_cast<void>(::madvise(bytes + at, end * kPage - at, MADV_POPULATE_WRITE));
#endif
    // No save of ours writes the file while it is read.
    TReadLock hold;
    if (!hold.Take(fd, false)) return false;
    while (at < stop) {
      const ssize_t n = ::pread(fd, bytes + at, stop - at, off_t(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      at += std::size_t(n);
    }
    return true;
  }

  // Pages are read outside the lock, each by the one caller that claimed it, so that readers of
  // different parts do not wait for each other; a caller whose pages another is reading waits
  // for them.
  bool Fill(std::uint64_t offset, std::uint64_t count, bool ahead) const {
    const std::size_t first = std::size_t(offset / kPage);
    const std::size_t end = std::size_t((offset + count + kPage - 1) / kPage);
    std::vector<std::pair<std::size_t, std::size_t>> mine;
    std::unique_lock<std::mutex> hold(lock);
    if (changed) return false;
    for (std::size_t p = first; p < end;) {
      if (pages[p] != kUnread) {
        ++p;
        continue;
      }
      std::size_t q = p;
      const std::size_t stop = ahead ? std::min(pages.size(), std::max(end, p + kReadAhead)) : end;
      while (q < stop && pages[q] == kUnread) pages[q++] = kReading;
      mine.emplace_back(p, q);
      p = q;
    }
    if (!mine.empty()) {
      hold.unlock();
      bool ok = true;
      for (const auto& [p, q] : mine) ok = ok && ReadPages(p, q);
      // Bytes read after the file was cut short or written may not belong with those before.
      struct stat now;
      ok = ok && ::fstat(fd, &now) == 0 && Same(now);
      hold.lock();
      for (const auto& [p, q] : mine)
        for (std::size_t k = p; k < q; ++k) pages[k] = ok ? kRead : kUnread;
      if (!ok) changed = true;
      done.notify_all();
    }
    done.wait(hold, [&] {
      if (changed) return true;
      for (std::size_t p = first; p < end; ++p)
        if (pages[p] != kRead) return false;
      return true;
    });
    return !changed;
  }

  // The version of the file a part is read from, for the file in state now: the module opened
  // while the file is as it was, else the file as it is now (its directory read again once for
  // every state), with its state and generation. Null when the file is no module now.
  const TPeModule* Version(const TPeModule* opening, const struct stat& now,
                           std::shared_ptr<const TPeModule>& keep, struct stat& state,
                           std::uint64_t& version) const {
    if (Same(now, opened)) {
      state = opened;
      version = 0;
      return opening;
    }
    const std::lock_guard<std::mutex> hold(versionLock);
    if (!seenChanged || !Same(now, latestStat)) {
      const int again = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
      latest = again >= 0 ? TPeModule::Open(again) : nullptr;
      latestStat = latest ? latest->file_->opened : now;
      seenChanged = true;
      ++generation;
    }
    keep = latest;
    state = latestStat;
    version = generation;
    return latest.get();
  }
};

bool TPeModule::Fill(std::uint64_t offset, std::uint64_t count, bool Ahead) const {
  if (offset > size_ || count > size_ - offset) return false;
  return !file_ || count == 0 || file_->Fill(offset, count, Ahead);
}

bool TPeModule::Changed() const {
  if (!file_) return false;
  struct stat now;
  const std::lock_guard<std::mutex> hold(file_->lock);
  if (!file_->changed && (::fstat(file_->fd, &now) != 0 || !file_->Same(now)))
    file_->changed = true;
  return file_->changed;
}

int TPeModule::FileDescriptor() const { return file_ ? file_->fd : -1; }

TModuleReader TPeModule::Reader() const {
  if (!file_) return nullptr;
  const std::shared_ptr<const void> keep = owner_;
  const TFileBytes* file = file_;
  const std::size_t size = size_;
  return [keep, file, size](std::uint64_t offset, std::uint64_t count) {
    if (offset > size || count > size - offset) return false;
    return count == 0 || file->Fill(offset, count, true);
  };
}

std::unique_ptr<TPeModule> TPeModule::Open(int fd) {
  // A file changed while its directory was read is read again as it is then.
  for (int attempt = 0;; ++attempt) {
    auto file = std::make_shared<TFileBytes>();
    file->fd = fd;
    struct stat& st = file->opened;
    if (!SettledStat(fd, st) || !S_ISREG(st.st_mode) ||
        std::uint64_t(st.st_size) > kMaxModuleBytes || st.st_size == 0)
      return nullptr;
    file->size = std::size_t(st.st_size);
    // Pages never asked for cost nothing.
    void* room = ::mmap(nullptr, file->size, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return nullptr;
    file->bytes = static_cast<std::uint8_t*>(room);
    file->pages.assign((file->size + TFileBytes::kPage - 1) / TFileBytes::kPage,
                       TFileBytes::kUnread);
    TFileBytes* const bytes = file.get();
    std::unique_ptr<TPeModule> m(new TPeModule);
    m->data_ = file->bytes;
    m->size_ = file->size;
    m->file_ = bytes;
    m->owner_ = std::move(file);
    const bool parsed = m->ParseHeaders();
    if (parsed) m->ParseResources();
    if (!bytes->changed) return parsed ? std::move(m) : nullptr;
    if (attempt == 2) return nullptr;
    bytes->fd = -1;  // the next attempt's
  }
}

HMODULE LoadLibraryEx(const std::string& FileName) {
  // Not blocking: a pipe or device would otherwise wait for a writer.
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  // A save of ours cut short over the module is settled before its headers are read; each read
  // then holds the file against our writers.
  TReadLock settled;
  const bool unheld = settled.Take(fd);
  settled.Release();
  if (!unheld) {
    ::close(fd);
    return nullptr;
  }
  return TPeModule::Open(fd);
}

struct TPartReader::TState {
  struct stat st;
};

namespace {

// The readers' memory, handed on from reader to reader: fresh memory costs more than the reads
// into it. Up to kKeep bytes wait for the next reader.
class TBufferPool {
 public:
  static TBufferPool& Get() {
    static TBufferPool pool;
    return pool;
  }
  std::unique_ptr<std::uint8_t[]> Take(std::size_t n, std::size_t& room) {
    const std::lock_guard<std::mutex> hold(lock_);
    std::size_t best = free_.size();
    for (std::size_t i = 0; i < free_.size(); ++i)
      if (free_[i].second >= n && (best == free_.size() || free_[i].second < free_[best].second))
        best = i;
    if (best == free_.size()) {
      room = n;
      return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[n]);
    }
    std::unique_ptr<std::uint8_t[]> bytes = std::move(free_[best].first);
    room = free_[best].second;
    held_ -= room;
    free_.erase(free_.begin() + std::ptrdiff_t(best));
    return bytes;
  }
  void Give(std::unique_ptr<std::uint8_t[]> bytes, std::size_t room) {
    if (!bytes) return;
    const std::lock_guard<std::mutex> hold(lock_);
    if (held_ + room > kKeep) return;
    held_ += room;
    free_.emplace_back(std::move(bytes), room);
  }

 private:
  static constexpr std::size_t kKeep = std::size_t(16) << 20;
  std::mutex lock_;
  std::vector<std::pair<std::unique_ptr<std::uint8_t[]>, std::size_t>> free_;
  std::size_t held_ = 0;
};

}  // namespace

TPartReader::~TPartReader() {
  for (std::vector<TSlot>* slots : {&slots_, &windows_})
    for (TSlot& slot : *slots) TBufferPool::Get().Give(std::move(slot.bytes), slot.room);
}

bool TPartReader::Read(const std::function<bool(TPartReader&)>& Part) {
  if (!module_) return false;
  const TPeModule::TFileBytes* const file = module_->file_;
  ++part_;
  if (!file) {
    version_ = module_;
    used_ = 0;
    const bool ok = Part(*this);
    version_ = nullptr;
    return ok;
  }
  if (!last_) {
    last_ = std::make_shared<TState>();
    if (::fstat(file->fd, &last_->st) != 0) {
      last_.reset();
      return false;
    }
  }
  // The state the last part ended with stands for the file's now: a change since shows at the
  // end of this one, which is then read again from the file as it is then. A file that changes
  // at every turn gives up.
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::shared_ptr<const TPeModule> keep;
    struct stat state;
    std::uint64_t version = 0;
    version_ = file->Version(module_, last_->st, keep, state, version);
    if (!version_) {
      // The next part looks again: the file may hold a module by then.
      if (::fstat(file->fd, &last_->st) != 0) last_.reset();
      return false;
    }
    // Bytes read in a part that was read again, or of another version, are not taken.
    if (attempt > 0 || version != windowsOf_)
      for (TSlot& w : windows_) w.size = 0;
    windowsOf_ = version;
    used_ = 0;
    readInPart_ = false;
    const bool ok = Part(*this);
    version_ = nullptr;
    // Bytes all had from windows that an earlier part's state vouched for are of that version.
    if (!readInPart_) return ok;
    const bool stated = ::fstat(file->fd, &last_->st) == 0;
    if (stated && TPeModule::TFileBytes::Same(last_->st, state)) return ok;
    // What this part read may mix versions: none of it serves another part.
    for (TSlot& w : windows_) w.size = 0;
    if (!stated) {
      last_.reset();
      return false;
    }
    ++part_;
  }
  return false;
}

std::uint8_t* TPartReader::Room(TSlot& slot, std::size_t n) {
  if (!slot.bytes || slot.room < n) {
    TBufferPool::Get().Give(std::move(slot.bytes), slot.room);
    slot.bytes = TBufferPool::Get().Take(std::max<std::size_t>(n, 64), slot.room);
    if (!slot.bytes) slot.room = 0;
  }
  return slot.bytes.get();
}

bool TPartReader::ReadAt(std::uint8_t* to, std::uint64_t offset, std::size_t n, std::size_t& got) {
  got = 0;
  readInPart_ = true;
  TReadLock hold;
  if (!hold.Take(version_->file_->fd, false)) return false;
  while (got < n) {
    const ssize_t r = ::pread(version_->file_->fd, to + got, n - got, off_t(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += std::size_t(r);
  }
  return true;
}

const std::uint8_t* TPartReader::Load(HRSRC Res, std::uint32_t Count) {
  const TPeModule* const m = version_;
  std::size_t offset = 0;
  if (!m || !Res || !m->RvaToOffset(Res->DataRva, Res->Size, offset)) return nullptr;
  if (!m->file_) return m->Data() + offset;
  const std::size_t n = std::min(Count, Res->Size);
  std::size_t got = 0;
  if (n > kWindow / 2) {
    if (used_ == slots_.size()) slots_.emplace_back();
    std::uint8_t* to = Room(slots_[used_++], n);
    return to && ReadAt(to, offset, n, got) ? to : nullptr;
  }
  TSlot* spare = nullptr;
  for (TSlot& w : windows_) {
    if (w.size && w.from <= offset && offset - w.from + n <= w.size) {
      w.part = part_;
      return w.bytes.get() + (offset - w.from);
    }
    if (w.part != part_ && (!spare || w.part < spare->part)) spare = &w;
  }
  if (!spare) {
    windows_.emplace_back();
    spare = &windows_.back();
  }
  std::uint8_t* to = Room(*spare, kWindow);
  if (!to) return nullptr;
  spare->size = 0;
  spare->part = part_;
  // As much of the window as the file holds; a shorter read than the resource is a failure.
  const std::size_t want = std::size_t(std::min<std::uint64_t>(kWindow, m->Size() - offset));
  ReadAt(to, offset, want, got);
  if (got < n) return nullptr;
  spare->from = offset;
  spare->size = got;
  return to;
}

}  // namespace pe
