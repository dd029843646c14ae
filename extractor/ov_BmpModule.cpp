#include "extractor/ov_BmpModule.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/gdi/Dib.h"
#include "platform/pe/IconGroup.h"
#include "platform/pe/ResUpdate.h"
#include "platform/sys/Aside.h"
#include "platform/sys/Messages.h"
#include "platform/sys/SafeFile.h"

const char* const kModuleLoadError = "错误载入文件 - 选择 32 位的 DLL 或 EXE";
const char* const kRenameBackError = "不能恢复文件名, 文件现在是: ";

namespace {

// What a block's headers take at most: a V5 header and its masks, or a PNG's signature and
// IHDR.
constexpr DWORD kBlockHeadBytes = 256;

// The image a group names: in the group's language when the module has it there. With Head,
// only that many of its first bytes are read. An image over the block limit is refused before
// any of it is read (null).
const BYTE* FindImage(pe::TPartReader& r, WORD id, WORD lang, DWORD& size, DWORD Head = ~DWORD(0)) {
  const pe::TPeModule* m = r.Module();
  const pe::TResName type = pe::TResName::Int(pe::RT_ICON);
  pe::HRSRC res = pe::FindResourceEx(m, type, IdToResName(id), lang);
  if (!res) res = pe::FindResource(m, IdToResName(id), type);
  size = pe::SizeofResource(m, res);
  return size > kMaxIconBlockBytes ? nullptr : pe::LockResource(r.Load(res, Head));
}

bool TakeBlock(TIconImageRec& img, const BYTE* data, DWORD size) {
  return data && ParseImageBlock(data, size, img) == TIconReadError::None;
}

// Identifiers named by every group of the module but the one being replaced.
std::set<WORD> IdsOfOtherGroups(const pe::TPeModule* m, const pe::TResName& group, WORD lang) {
  std::set<WORD> ids;
  for (const pe::TResTypeNode& t : m->Resources()) {
    if (!t.Type.IsInt || t.Type.Id != pe::RT_GROUP_ICON) continue;
    for (const pe::TResNameNode& n : t.Names)
      for (const pe::TResLang& l : n.Langs) {
        if (n.Name.Matches(group) && l.Lang == lang) continue;
        const BYTE* data = pe::LoadResource(m, &l);
        if (!data) continue;
        const DWORD count = pe::IconGroupEntriesHeld(data, l.Size);
        for (DWORD i = 0; i < count; ++i) ids.insert(pe::ReadIconGroupEntry(data, i).Id);
      }
  }
  return ids;
}

// 1 to n, but an identifier another group names gives way to the lowest one no group names.
std::vector<WORD> NewImageIds(DWORD n, const std::set<WORD>& taken) {
  std::vector<WORD> ids(n, 0);
  std::set<WORD> used;
  for (DWORD i = 0; i < n; ++i)
    if (!taken.count(WORD(i + 1))) used.insert(ids[i] = WORD(i + 1));
  WORD next = 1;
  for (DWORD i = 0; i < n; ++i) {
    if (ids[i]) continue;
    while (next == 0 || taken.count(next) || used.count(next)) ++next;
    used.insert(ids[i] = next);
  }
  return ids;
}

std::vector<BYTE> GroupResource(const std::vector<TIcoBlock>& blocks,
                                const std::vector<WORD>& ids) {
  const std::size_t n = blocks.size();
  std::vector<BYTE> g(pe::IconGroupBytes(n));
  pe::WriteIconGroupHeader(g.data(), WORD(n));
  for (std::size_t i = 0; i < n; ++i) {
    const TIcoBlock& b = blocks[i];
    pe::TIconGroupEntry e;
    e.Width = BYTE(b.Width);
    e.Height = BYTE(b.Height);
    e.Colors = BYTE(b.Colors);
    e.Planes = 1;
    e.BitCount = WORD(b.BitCount);
    e.BytesInRes = b.DataSize;
    e.Id = ids[i];
    pe::WriteIconGroupEntry(g.data(), i, e);
  }
  return g;
}

}  // namespace

pe::TResName IdToResName(WORD Id) { return pe::TResName::Int(Id); }

std::unique_ptr<TIconResource> ReadIconGroup(const std::string& Module, const pe::TResName* Group) {
  const pe::HMODULE m = pe::LoadLibraryEx(Module);
  if (!m) {
    MessageBox(nullptr, kModuleLoadError, Module, MB_OK | MB_ICONERROR);
    return nullptr;
  }
  return ReadIconGroup(m.get(), Module, Group);
}

std::unique_ptr<TIconResource> ReadIconGroup(const pe::TPeModule* Module,
                                             const std::string& ModuleName,
                                             const pe::TResName* Group) {
  pe::TPartReader reader(Module);
  return ReadIconGroup(reader, ModuleName, Group);
}

std::unique_ptr<TIconResource> ReadIconGroup(pe::TPartReader& Reader, const std::string& ModuleName,
                                             const pe::TResName* Group) {
  if (!Reader.Opened() || !Group) return nullptr;
  std::unique_ptr<TIconResource> rec;
  const bool read = Reader.Read([&](pe::TPartReader& r) {
    rec.reset();
    const pe::TPeModule* m = r.Module();
    const pe::HRSRC res = pe::FindResource(m, *Group, pe::TResName::Int(pe::RT_GROUP_ICON));
    const BYTE* group = pe::LockResource(r.Load(res));
    const DWORD size = pe::SizeofResource(m, res);
    if (!group || size < pe::kIconGroupHeaderBytes) return false;
    rec.reset(new (std::nothrow) TIconResource);
    if (!rec) return false;
    rec->SourceImages = pe::IconGroupCount(group);
    rec->NumImages = std::min<DWORD>(rec->SourceImages, kMaxIconImages);
    CopyName(rec->ModuleName, ModuleName);
    const DWORD held = pe::IconGroupEntriesHeld(group, size);
    for (DWORD i = 0; i < rec->NumImages; ++i) {
      // Only the identifier of an entry counts: size and depth come from the image itself.
      if (i >= held) return false;
      const WORD id = pe::ReadIconGroupEntry(group, i).Id;
      DWORD imageSize = 0;
      const BYTE* image = FindImage(r, id, res->Lang, imageSize);
      if (!TakeBlock(rec->Images[i], image, imageSize)) return false;
    }
    return true;
  });
  if (!read) rec.reset();
  return rec;
}

bool TZmModuleIcon::LoadFromModule(const std::string& Module, const pe::TResName& Group) {
  if (RefuseWhenLoaded()) return false;
  return LoadRecord(ReadIconGroup(Module, &Group));
}

bool TZmModuleIcon::LoadFromModule(const pe::TPeModule* Module, const std::string& ModuleName,
                                   const pe::TResName& Group) {
  pe::TPartReader reader(Module);
  return LoadFromModule(reader, ModuleName, Group);
}

bool TZmModuleIcon::LoadFromModule(pe::TPartReader& Reader, const std::string& ModuleName,
                                   const pe::TResName& Group) {
  // Neither the load guard nor anything it reaches may show a message here.
  if (IR() || ImageCount() > 0) return false;
  return LoadRecord(ReadIconGroup(Reader, ModuleName, &Group));
}

namespace {

// The most a group's document can hold: each image's prepared block, once in the record and
// once in the live sections. An image that cannot be found or is refused counts for nothing:
// the load then fails without holding it.
std::size_t GroupBytes(pe::TPartReader& reader, const pe::TResName& name) {
  std::size_t total = sizeof(TIconResource);
  reader.Read([&](pe::TPartReader& r) {
    total = sizeof(TIconResource);
    const pe::TPeModule* m = r.Module();
    const pe::HRSRC res = pe::FindResource(m, name, pe::TResName::Int(pe::RT_GROUP_ICON));
    const BYTE* group = pe::LockResource(r.Load(res));
    const DWORD size = pe::SizeofResource(m, res);
    if (!group) return true;
    const DWORD count = std::min<DWORD>(pe::IconGroupEntriesHeld(group, size), kMaxIconImages);
    for (DWORD i = 0; i < count; ++i) {
      DWORD n = 0;
      // Only the headers are read here: the readers read the rest.
      const BYTE* image =
          FindImage(r, pe::ReadIconGroupEntry(group, i).Id, res->Lang, n, kBlockHeadBytes);
      total += 2 * PreparedBlockBytes(image, n);
    }
    return true;
  });
  return total;
}

// What the readers of LoadIconGroups and its caller share, under the lock.
struct GroupsAhead {
  std::mutex lock;
  std::condition_variable changed;
  std::size_t next = 0;  // the first group no reader has taken
  std::size_t held = 0;  // the bytes of the groups taken and not yet used
  bool stop = false;
  std::vector<std::size_t> bytes;
  std::vector<std::unique_ptr<TZmModuleIcon>> docs;
  std::vector<char> loaded, ready;
};

}  // namespace

void LoadIconGroups(const pe::TPeModule* Module, const std::string& ModuleName,
                    const std::vector<pe::TResName>& Groups, const TUseIconGroup& Use,
                    std::size_t Budget) {
  const std::size_t n = Groups.size();
  // The silent load: the readers' threads may show no message and touch no Qt. Each thread
  // reads through a reader of its own, whose memory serves group after group.
  const auto load = [&](pe::TPartReader& reader, std::size_t i, TZmModuleIcon& doc) {
    return doc.LoadFromModule(reader, ModuleName, Groups[i]);
  };
  GroupsAhead s;
  std::vector<std::thread> readers;
  // Stops the readers however the caller's work ends.
  struct Join {
    GroupsAhead& s;
    std::vector<std::thread>& readers;
    ~Join() {
      {
        const std::lock_guard<std::mutex> hold(s.lock);
        s.stop = true;
      }
      s.changed.notify_all();
      for (std::thread& t : readers) t.join();
    }
  } join{s, readers};
  if (n > 1) {
    s.bytes.resize(n);
    pe::TPartReader sizes(Module);
    for (std::size_t i = 0; i < n; ++i) s.bytes[i] = GroupBytes(sizes, Groups[i]);
    s.docs.resize(n);
    s.loaded.assign(n, 0);
    s.ready.assign(n, 0);
    const auto read = [&] {
      pe::TPartReader reader(Module);
      for (;;) {
        std::unique_lock<std::mutex> hold(s.lock);
        // Groups are taken in order, so the one the caller waits for always finds room.
        s.changed.wait(hold, [&] {
          return s.stop || s.next == n || s.held == 0 || s.held + s.bytes[s.next] <= Budget;
        });
        if (s.stop || s.next == n) return;
        const std::size_t i = s.next++;
        s.held += s.bytes[i];
        hold.unlock();
        std::unique_ptr<TZmModuleIcon> doc(new (std::nothrow) TZmModuleIcon);
        const bool ok = doc && load(reader, i, *doc);
        hold.lock();
        s.docs[i] = std::move(doc);
        s.loaded[i] = ok;
        s.ready[i] = 1;
        s.changed.notify_all();
      }
    };
    const unsigned cores = UsableCores();
    try {
      for (unsigned t = 0; t < std::min<std::size_t>(cores, n); ++t) readers.emplace_back(read);
    } catch (const std::system_error&) {
      // Fewer readers, or none: then every group is read here.
    }
  }
  if (readers.empty()) {
    pe::TPartReader reader(Module);
    for (std::size_t i = 0; i < n; ++i) {
      TZmModuleIcon doc;
      Use(i, doc, load(reader, i, doc));
    }
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::unique_ptr<TZmModuleIcon> doc;
    bool ok;
    {
      std::unique_lock<std::mutex> hold(s.lock);
      s.changed.wait(hold, [&] { return s.ready[i] != 0; });
      doc = std::move(s.docs[i]);
      ok = s.loaded[i] != 0;
    }
    if (doc) {
      Use(i, *doc, ok);
      doc.reset();
    } else {
      TZmIcon none;  // no memory for the reader's document
      Use(i, none, false);
    }
    {
      const std::lock_guard<std::mutex> hold(s.lock);
      s.held -= s.bytes[i];
    }
    s.changed.notify_all();
  }
}

namespace {

// Writes the blocks into Target as the group of that name and language; Confirm is asked once
// the new module is written and before it replaces the old one.
bool WriteGroup(WORD Lang, const pe::TResName& Group, const std::string& Target,
                const std::vector<TIcoBlock>& blocks, const std::function<bool()>& Confirm) {
  // One loading of the target serves both the identifier search and the update.
  pe::HMODULE m = pe::LoadLibraryEx(Target);
  if (!m) return false;
  const std::vector<WORD> ids =
      NewImageIds(DWORD(blocks.size()), IdsOfOtherGroups(m.get(), Group, Lang));
  const std::vector<BYTE> group = GroupResource(blocks, ids);

  pe::HUPDATE update = pe::BeginUpdateResource(Target, std::move(m), false);
  if (!update) return false;
  bool ok = pe::UpdateResource(update.get(), pe::TResName::Int(pe::RT_GROUP_ICON), Group, Lang,
                               group.data(), DWORD(group.size()));
  for (std::size_t i = 0; i < blocks.size() && ok; ++i)
    ok = pe::UpdateResource(update.get(), pe::TResName::Int(pe::RT_ICON), IdToResName(ids[i]), Lang,
                            blocks[i].Data.get(), blocks[i].DataSize);
  if (!ok) {
    pe::EndUpdateResource(std::move(update), true);
    return false;
  }
  return pe::EndUpdateResource(std::move(update), false, Confirm);
}

}  // namespace

bool ReplaceIconGroup(WORD Lang, const pe::TResName& Group, const std::string& Target,
                      const std::string& IcoFile, DWORD* FileImages) {
  // The blocks go into the module exactly as they stand in the file (a PNG stays a PNG).
  const TIcoBlocksResult ico = ReadIcoBlocks(IcoFile);
  if (FileImages) *FileImages = ico.SourceImages;
  if (ico.Error != TIconReadError::None) {
    ShowIconReadError(IcoFile,
                      CheckIcoBlockData(ico.Blocks) ? ico.Error : TIconReadError::BadImage);
    return false;
  }
  // PNG images' pixel data are checked while the module is rewritten, on a thread of their own
  // where one can be had; the module is replaced only once they are found whole.
  const auto run = [&ico] { return CheckIcoBlockData(ico.Blocks); };
  const bool png =
      std::any_of(ico.Blocks.begin(), ico.Blocks.end(), [](const TIcoBlock& b) { return b.Png; });
  std::future<bool> check = png ? RunAside(run) : std::async(std::launch::deferred, run);
  std::optional<bool> whole;
  const auto taken = [&] {
    if (!whole) whole = check.get();
    return *whole;
  };
  const bool written = WriteGroup(Lang, Group, Target, ico.Blocks, taken);
  if (!taken()) {
    ShowIconReadError(IcoFile, TIconReadError::BadImage);
    return false;
  }
  return written;
}

bool IsFileInUse(const std::string& FileName) {
  const std::size_t slash = FileName.rfind('/');
  const std::string temp =
      (slash == std::string::npos ? std::string() : FileName.substr(0, slash + 1)) + "ZmTempRn.tmp";
  // Never over an existing file of that name, and never left under it: the pair is recorded
  // first, so that a start after a kill between the renames gives the module its name back.
  switch (RenameAsideAndBack(FileName, temp)) {
    case TRenameTest::Renamed:
      return false;
    case TRenameTest::Refused:
      return true;
    case TRenameTest::NotBack:
      break;
  }
  MessageBox(nullptr, std::string(kRenameBackError) + temp, FileName, MB_OK | MB_ICONERROR);
  return true;
}

bool EnumIconLangProc(const pe::TPeModule* Module, const pe::TResName& Type,
                      const pe::TResName& Name, WORD Lang, void* Param) {
  // Only the language the list and the saves read is kept: a replacement then changes the
  // group the user sees.
  const pe::HRSRC shown = pe::FindResource(Module, Name, Type);
  if (shown && shown->Lang == Lang) static_cast<ZIconInfo*>(Param)->LangId = Lang;
  return true;
}

HICON ExtractIcon(const pe::TPeModule* Module, unsigned Index) {
  pe::TPartReader reader(Module);
  return ExtractIcon(reader, Index);
}

HICON ExtractIcon(pe::TPartReader& Reader, unsigned Index) {
  const std::vector<BYTE> block =
      pe::ExtractIconBlock(Reader, Index, kSystemIconSize, kMaxIconBlockBytes);
  TIconImageRec img;
  if (block.empty() || !TakeBlock(img, block.data(), DWORD(block.size()))) return nullptr;
  // The colour section keeps the image's own height; the record's header holds twice it.
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + ColorTableBytes(*img.Header));
  std::memcpy(info.data(), img.Header, info.size());
  reinterpret_cast<BITMAPINFOHEADER*>(info.data())->biHeight = LONG(img.Height);
  BYTE* colorBits = nullptr;
  HBITMAP color = CreateDIBSection(info.data(), DIB_RGB_COLORS, &colorBits);
  const std::size_t colorSize = std::size_t(XorLineBytes(*img.Header)) * img.Height;
  const std::unique_ptr<BYTE[]> maskInfo = NewBitmapInfo(int(img.Width), int(img.Height), 1);
  BYTE* maskBits = nullptr;
  HBITMAP mask = maskInfo ? CreateDIBSection(maskInfo.get(), DIB_RGB_COLORS, &maskBits) : nullptr;
  const std::size_t maskSize = std::size_t(AlignedLineBytes(img.Width)) * img.Height;
  if (!color || !mask || color->bits.size() != colorSize || mask->bits.size() != maskSize)
    return nullptr;
  std::memcpy(colorBits, img.XorPixels, colorSize);
  std::memcpy(maskBits, img.AndMask, maskSize);
  return CreateIconIndirect(TIconInfo{true, TPoint{}, mask, color});
}

HICON ExtractIcon(const std::string& FileName, unsigned Index) {
  const pe::HMODULE m = pe::LoadLibraryEx(FileName);
  return m ? ExtractIcon(m.get(), Index) : nullptr;
}
