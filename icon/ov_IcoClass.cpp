/*
 * Keeps an icon or cursor document as a record of stored images (FIR) beside live objects for each
 * image slot: a colour and a mask DIB section, their bitmap wrappers, bit pointers and sizes, an
 * icon handle and a hot spot. Loading parses a file or memory block into a record, and Build makes
 * each slot's live objects from it. Edits go through the live bitmaps, and SaveLive copies their
 * bits back into the record before images are reordered. New, duplicated and converted images are
 * appended with AddImage and removed with RemoveLast when a later step fails. Saving writes each
 * header from the record and the pixel rows from the live bits.
 */
#include "icon/ov_IcoClass.h"

#include <sys/stat.h>

#include <cstring>
#include <new>
#include <utility>

#include "icon/ov_Reduce256.h"
#include "platform/gdi/DibFormat.h"
#include "platform/sys/Messages.h"
#include "platform/sys/SafeFile.h"

// Gives no handle unless both bitmaps are set; otherwise the handle is a new shared object holding
// a copy of Info.
HICON CreateIconIndirect(const TIconInfo& Info) {
  if (!Info.hbmMask || !Info.hbmColor) return nullptr;
  return std::make_shared<const TIconInfo>(Info);
}

namespace {

// Callers pass the image's own height here, not the doubled height the record keeps.
BITMAPV5HEADER ColorHeader32(LONG width, LONG height) {
  BITMAPV5HEADER v5{};
  v5.bV5Size = sizeof v5;
  v5.bV5Width = width;
  v5.bV5Height = height;
  v5.bV5Planes = 1;
  v5.bV5BitCount = 32;
  v5.bV5Compression = BI_BITFIELDS;
  v5.bV5RedMask = 0x00FF0000;
  v5.bV5GreenMask = 0x0000FF00;
  v5.bV5BlueMask = 0x000000FF;
  v5.bV5AlphaMask = 0xFF000000;
  v5.bV5CSType = 2;
  return v5;
}

TRect Whole(const TBitmap& b) { return Rect(0, 0, b.Width(), b.Height()); }

}  // namespace

TZmIcon::TZmIcon(HDC DC) : FDC(DC) {}

TZmIcon::~TZmIcon() = default;

// ---- access -------------------------------------------------------------------------------

HICON TZmIcon::IconHandle(int Index) const { return Filled(Index) ? FIconHandle[Index] : nullptr; }
TBitmap* TZmIcon::XorBitmap(int Index) const {
  return Filled(Index) ? FXorBitmap[Index].get() : nullptr;
}
TBitmap* TZmIcon::AndBitmap(int Index) const {
  return Filled(Index) ? FAndBitmap[Index].get() : nullptr;
}
int TZmIcon::XorDataSize(int Index) const { return Filled(Index) ? int(FXorSize[Index]) : 0; }
int TZmIcon::AndDataSize(int Index) const { return Filled(Index) ? int(FAndSize[Index]) : 0; }
BYTE* TZmIcon::XorDataPointer(int Index) const { return Filled(Index) ? FXorBits[Index] : nullptr; }
BYTE* TZmIcon::AndDataPointer(int Index) const { return Filled(Index) ? FAndBits[Index] : nullptr; }
TPoint TZmIcon::GetHotSpot(int Index) const { return Filled(Index) ? FHotSpot[Index] : TPoint{}; }
void TZmIcon::SetHotSpot(int Index, TPoint Point) {
  if (Filled(Index)) FHotSpot[Index] = Point;
}

// ---- live objects -------------------------------------------------------------------------

bool TZmIcon::BuildImage(int Index) {
  // An allocation failure midway goes through ReleaseImage, so the slot is left empty rather than
  // half built.
  try {
    return Build(Index);
  } catch (const std::bad_alloc&) {
    ReleaseImage(Index);
    return false;
  }
}

bool TZmIcon::Build(int Index) {
  // Needs a record whose header, colour part and mask are all linked.
  if (!FIR || Index < 0 || Index >= kMaxIconImages) return false;
  const TIconImageRec& r = FIR->Images[Index];
  if (!r.Header || !r.XorPixels || !r.AndMask) return false;
  // The mask header is 1-bit and uses the image's own height.
  const std::unique_ptr<BYTE[]> maskInfo = NewBitmapInfo(int(r.Width), int(r.Height), 1);
  if (!maskInfo) return false;

  BYTE* xorBits = nullptr;
  HBITMAP xorBmp;
  if (r.BitCount == 32) {
    const BITMAPV5HEADER v5 = ColorHeader32(r.Header->biWidth, LONG(r.Height));
    xorBmp = CreateDIBSection(&v5, DIB_RGB_COLORS, &xorBits);
  } else {
    // The record keeps twice the height; the section is made with the image's own.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + ColorTableBytes(*r.Header));
    std::memcpy(info.data(), r.Header, info.size());
    reinterpret_cast<BITMAPINFOHEADER*>(info.data())->biHeight = LONG(r.Height);
    xorBmp = CreateDIBSection(info.data(), DIB_RGB_COLORS, &xorBits);
  }
  const DWORD xorSize = DWORD(XorLineBytes(*r.Header)) * r.Height;
  // The section must hold exactly the record's row size times the height, or the copy below would
  // run past one of the two buffers.
  if (!xorBmp || xorBmp->bits.size() != xorSize) return false;
  std::memcpy(xorBits, r.XorPixels, xorSize);

  BYTE* andBits = nullptr;
  HBITMAP andBmp = CreateDIBSection(maskInfo.get(), DIB_RGB_COLORS, &andBits);
  // Mask rows hold 1 bit per pixel, padded to 4 bytes. A width of 20 gives 20 bits, which round up
  // to 3 bytes and pad to 4, so 20 rows take 80 bytes.
  const DWORD andSize = DWORD(AlignedLineBytes(r.Width)) * r.Height;
  if (!andBmp || andBmp->bits.size() != andSize) return false;
  std::memcpy(andBits, r.AndMask, andSize);

  // The icon gets no hot spot; a cursor's hot spot is kept only in FHotSpot.
  HICON icon = CreateIconIndirect(TIconInfo{IsIcon, TPoint{}, andBmp, xorBmp});
  if (!icon) return false;
  auto xorWrapper = std::make_unique<TBitmap>();
  xorWrapper->SetHandle(xorBmp);
  auto andWrapper = std::make_unique<TBitmap>();
  andWrapper->SetHandle(andBmp);

  // Nothing is stored in the slot before this point, so each early false leaves the slot as it
  // was.
  FXorHBmp[Index] = std::move(xorBmp);
  FAndHBmp[Index] = std::move(andBmp);
  FXorBits[Index] = xorBits;
  FAndBits[Index] = andBits;
  FXorSize[Index] = xorSize;
  FAndSize[Index] = andSize;
  FIconHandle[Index] = std::move(icon);
  FXorBitmap[Index] = std::move(xorWrapper);
  FAndBitmap[Index] = std::move(andWrapper);
  return true;
}

// Clears only the live objects; the slot's record and hot spot are left for the caller to reset.
void TZmIcon::ReleaseImage(int Index) {
  FXorBitmap[Index].reset();
  FAndBitmap[Index].reset();
  FIconHandle[Index].reset();
  FXorHBmp[Index].reset();
  FAndHBmp[Index].reset();
  FXorBits[Index] = FAndBits[Index] = nullptr;
  FXorSize[Index] = FAndSize[Index] = 0;
}

// Brings the record up to date with edits made through the live bitmaps. Build made the live sizes
// equal to the record's parts.
void TZmIcon::SaveLive(int Index) {
  TIconImageRec& r = FIR->Images[Index];
  if (r.XorPixels && FXorBits[Index]) std::memcpy(r.XorPixels, FXorBits[Index], FXorSize[Index]);
  if (r.AndMask && FAndBits[Index]) std::memcpy(r.AndMask, FAndBits[Index], FAndSize[Index]);
}

// Records, live objects and hot spots move together; hot spots follow their images.
void TZmIcon::SwapImages(int A, int B) {
  // Swapping records moves their owning pointers, but the blocks stay at their addresses, so each
  // record's Header, XorPixels and AndMask still point into its own blocks.
  std::swap(FIR->Images[A], FIR->Images[B]);
  std::swap(FXorBits[A], FXorBits[B]);
  std::swap(FAndBits[A], FAndBits[B]);
  std::swap(FXorSize[A], FXorSize[B]);
  std::swap(FAndSize[A], FAndSize[B]);
  std::swap(FXorHBmp[A], FXorHBmp[B]);
  std::swap(FAndHBmp[A], FAndHBmp[B]);
  std::swap(FXorBitmap[A], FXorBitmap[B]);
  std::swap(FAndBitmap[A], FAndBitmap[B]);
  std::swap(FIconHandle[A], FIconHandle[B]);
  std::swap(FHotSpot[A], FHotSpot[B]);
}

// Needs at least one image. Clears the last slot and lowers the count held in the record as well.
void TZmIcon::RemoveLast() {
  const int last = int(FImageCount) - 1;
  ReleaseImage(last);
  FIR->Images[last] = TIconImageRec{};
  FHotSpot[last] = TPoint{};
  --FImageCount;
  FIR->NumImages = FImageCount;
}

// ---- image operations ---------------------------------------------------------------------

bool TZmIcon::AddImage(int Width, int Height, WORD BitCount) {
  if (FImageCount >= kMaxIconImages) return false;
  if (Width < 1 || Height < 1 || Width > kMaxIconSide || Height > kMaxIconSide ||
      !SupportedDibDepth(BitCount))
    return false;
  try {
    TIconImageRec rec;
    rec.Data = NewBitmapInfo(Width, 2 * Height, BitCount);
    if (!rec.Data) return false;
    rec.Header = reinterpret_cast<BITMAPINFOHEADER*>(rec.Data.get());
    const std::size_t xorBytes = std::size_t(XorLineBytes(*rec.Header)) * std::size_t(Height);
    const std::size_t andBytes = std::size_t(AlignedLineBytes(DWORD(Width))) * std::size_t(Height);
    rec.XorBlock.reset(new BYTE[xorBytes]());
    rec.AndBlock.reset(new BYTE[andBytes]());
    rec.Width = DWORD(Width);
    rec.Height = DWORD(Height);
    rec.BitCount = BitCount;
    // DataSize counts the block as a file stores it: header, colour table, colour rows and mask
    // rows.
    rec.DataSize = DWORD(kInfoHeaderBytes + ColorTableBytes(*rec.Header) + xorBytes + andBytes);
    rec.XorPixels = rec.XorBlock.get();
    rec.AndMask = rec.AndBlock.get();

    // The first image starts a new record; the old one comes back if the image cannot be made.
    std::unique_ptr<TIconResource> old;
    if (FImageCount == 0) {
      std::unique_ptr<TIconResource> fresh(new TIconResource);
      old = std::move(FIR);
      FIR = std::move(fresh);
    }
    const int n = int(FImageCount);
    FIR->Images[n] = std::move(rec);
    FIR->NumImages = DWORD(n + 1);
    FImageCount = DWORD(n + 1);
    FHotSpot[n] = TPoint{};
    // RemoveLast clears the slot and the count before the old record is put back.
    if (!BuildImage(n)) {
      RemoveLast();
      if (n == 0) FIR = std::move(old);
      return false;
    }
    // Only the live bitmaps are filled; the record's zeroed blocks take these values when SaveLive
    // next runs. A black colour part with every mask bit set starts the image transparent.
    TCanvas& colour = FXorBitmap[n]->Canvas();
    colour.Brush().SetColor(clBlack);
    colour.FillRect(Rect(0, 0, Width, Height));
    TCanvas& mask = FAndBitmap[n]->Canvas();
    mask.Brush().SetColor(clWhite);
    mask.FillRect(Rect(0, 0, Width, Height));
    return true;
  } catch (const std::bad_alloc&) {
    // Nothing was stored before the allocations that can fail.
    return false;
  }
}

bool TZmIcon::DeleteImage(int Index) {
  if (!Filled(Index)) return false;
  // Moves the image at Index to the end through neighbour swaps, so the other images keep their
  // order. With four images, deleting 1 swaps (1,2) and then (2,3), giving 0, 2, 3, 1 before the
  // last is removed.
  for (int j = Index; j < int(FImageCount); ++j) SaveLive(j);
  for (int j = Index; j + 1 < int(FImageCount); ++j) SwapImages(j, j + 1);
  RemoveLast();
  return true;
}

bool TZmIcon::DuplicateImage(int Index) {
  if (!Filled(Index)) return false;
  const TIconImageRec& src = FIR->Images[Index];
  // AddImage appends, so the copy lands in the last slot.
  if (!AddImage(int(src.Width), int(src.Height), WORD(src.BitCount))) return false;
  try {
    CopyInto(Index, int(FImageCount) - 1);
    return true;
  } catch (const std::bad_alloc&) {
    RemoveLast();
    return false;
  }
}

// Throws std::bad_alloc, which the caller turns into its result.
void TZmIcon::CopyInto(int Index, int n) {
  const TIconImageRec& src = FIR->Images[Index];
  TIconImageRec& dst = FIR->Images[n];
  // The copy keeps the colour table too, so that it shows the same colours.
  const std::size_t infoBytes = sizeof(BITMAPINFOHEADER) + ColorTableBytes(*src.Header);
  // A new image's block has room for a 40-byte header and 256 colour entries, so a larger source
  // table needs a bigger block. Its pixels live in XorBlock and AndBlock, so nothing else points
  // into the replaced block.
  if (infoBytes > kBitmapInfoBytes) {
    dst.Data.reset(new BYTE[infoBytes]);
    dst.Header = reinterpret_cast<BITMAPINFOHEADER*>(dst.Data.get());
  }
  std::memcpy(dst.Data.get(), src.Header, infoBytes);
  // The live section was built with the depth's default table and must show the source's colours.
  FXorHBmp[n]->colors = FXorHBmp[Index]->colors;
  dst.DataSize = DWORD(infoBytes + FXorSize[n] + FAndSize[n]);
  // Both the live bits and the record take the source's live bits, which may hold edits not yet
  // saved to the source record. The sizes match because both images share size and depth.
  std::memcpy(FXorBits[n], FXorBits[Index], FXorSize[n]);
  std::memcpy(FAndBits[n], FAndBits[Index], FAndSize[n]);
  std::memcpy(dst.XorPixels, FXorBits[Index], FXorSize[n]);
  std::memcpy(dst.AndMask, FAndBits[Index], FAndSize[n]);
  FHotSpot[n] = FHotSpot[Index];
}

bool TZmIcon::ExchangeImages(int A, int B) {
  if (!Filled(A) || !Filled(B)) return false;
  if (A == B) return true;
  // Saving first makes the swapped records carry any edits.
  SaveLive(A);
  SaveLive(B);
  SwapImages(A, B);
  return true;
}

bool TZmIcon::ChangeImageFormat(int Index, int Width, int Height, WORD BitCount) {
  if (!Filled(Index)) return false;
  // The new format is built as an extra last image, so the document is unchanged until the
  // conversion succeeds.
  if (!AddImage(Width, Height, BitCount)) return false;
  const int n = int(FImageCount) - 1;
  bool ok;
  try {
    ok = ConvertInto(Index, n, Width, Height, BitCount);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) {
    // The document stays as it was.
    RemoveLast();
    return false;
  }
  // The converted image takes the old one's place and hot spot, and the old image, now last, is
  // deleted. With images 0 to 2 and Index 1, the new image 3 swaps with 1 and the old one, now at
  // 3, is removed.
  FHotSpot[n] = FHotSpot[Index];
  ExchangeImages(Index, n);
  DeleteImage(n);
  return true;
}

bool TZmIcon::ConvertInto(int Index, int N, int Width, int Height, WORD BitCount) {
  TIconImageRec& rec = FIR->Images[N];
  TBitmap& srcColour = *FXorBitmap[Index];
  TBitmap& dstColour = *FXorBitmap[N];
  // Reduction runs only when going from a deeper image down to 8 bits. The source is drawn into a
  // temporary bitmap of the target size, and ReduceTo256Colors writes into the record's header and
  // colour part.
  if (BitCount == 8 && FIR->Images[Index].BitCount > 8) {
    TBitmap temp;
    temp.SetSize(Width, Height);
    temp.Canvas().CopyRect(Whole(temp), srcColour.Canvas(), Whole(srcColour));
    if (!ReduceTo256Colors(temp, rec.Header, rec.XorPixels)) return false;
    // Restores the doubled height the record keeps for a colour part.
    rec.Header->biHeight = 2 * Height;
    const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(rec.Data.get() + kInfoHeaderBytes);
    // The live section takes the record's new table and pixels so that it shows what the record
    // holds.
    FXorHBmp[N]->colors.assign(table, table + ColorTableCount(*rec.Header));
    std::memcpy(FXorBits[N], rec.XorPixels, FXorSize[N]);
  } else {
    // Other conversions draw through the canvases, then copy the live result into the record.
    dstColour.Canvas().CopyRect(Whole(dstColour), srcColour.Canvas(), Whole(srcColour));
    std::memcpy(rec.XorPixels, FXorBits[N], FXorSize[N]);
  }
  TBitmap& dstMask = *FAndBitmap[N];
  TBitmap& srcMask = *FAndBitmap[Index];
  dstMask.Canvas().CopyRect(Whole(dstMask), srcMask.Canvas(), Whole(srcMask));
  std::memcpy(rec.AndMask, FAndBits[N], FAndSize[N]);
  // The handle is made again after the bitmaps have changed; if that fails, the whole conversion
  // fails and is undone.
  FIconHandle[N] = CreateIconIndirect(TIconInfo{IsIcon, TPoint{}, FAndHBmp[N], FXorHBmp[N]});
  return bool(FIconHandle[N]);
}

std::unique_ptr<TImagePalette> TZmIcon::ImagePalette(int Index) const {
  if (!Filled(Index)) return nullptr;
  try {
    auto pal = std::make_unique<TImagePalette>();
    const BITMAPINFOHEADER& h = *FIR->Images[Index].Header;
    const DWORD count = ColorTableCount(h);
    if (count != 0) {
      const RGBQUAD* table =
          reinterpret_cast<const RGBQUAD*>(FIR->Images[Index].Data.get() + kInfoHeaderBytes);
      pal->Count = count;
      pal->Entries.assign(table, table + count);
    } else {
      // The default 8-bit table, of which the count leaves the last two cube colours out.
      pal->Count = 247;
      pal->Entries = DefaultColorTable(8);
    }
    return pal;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// ---- files --------------------------------------------------------------------------------

bool TZmIcon::RefuseWhenLoaded() const {
  // Only an empty document, with no record and no images, may load; otherwise the program's own
  // text is shown and the load is refused.
  if (!FIR && FImageCount == 0) return false;
  const TIconTexts& t = IconTexts();
  MessageBox(nullptr, t.LoadedError, t.LoadedCaption, MB_OK | MB_ICONERROR);
  return true;
}

bool TZmIcon::LoadRecord(std::unique_ptr<TIconResource> Record) {
  if (!Record || Record->NumImages == 0) {
    FImageCount = 0;
    return false;
  }
  FIR = std::move(Record);
  // Keeps at most kMaxIconImages images, and the record's count is cut to match.
  FImageCount = FIR->NumImages > kMaxIconImages ? kMaxIconImages : FIR->NumImages;
  FIR->NumImages = FImageCount;
  for (int i = 0; i < int(FImageCount); ++i) {
    // Loading is all or nothing: one image that cannot be built clears every slot and hot spot and
    // drops the record.
    if (!BuildImage(i)) {
      for (int j = 0; j < kMaxIconImages; ++j) {
        ReleaseImage(j);
        FHotSpot[j] = TPoint{};
      }
      FIR.reset();
      FImageCount = 0;
      return false;
    }
    FHotSpot[i] = FIR->Images[i].HotSpot;
  }
  return true;
}

bool TZmIcon::LoadFromFile(const std::string& FileName) {
  if (RefuseWhenLoaded()) return false;
  struct stat st;
  // A file that cannot be found fails without a message; ReadIcoFile shows its own reasons for
  // other failures.
  if (::stat(FileName.c_str(), &st) != 0) {
    FImageCount = 0;
    return false;
  }
  return LoadRecord(ReadIcoFile(FileName));
}

bool TZmIcon::LoadFromMemory(const BYTE* Data, std::size_t Size, const std::string& FileName) {
  if (RefuseWhenLoaded()) return false;
  TIconFileResult r = ParseIcoFile(Data, Size, FileName);
  ShowIconReadError(FileName, r.Error);
  return LoadRecord(std::move(r.Record));
}

// The file layout: header, directory, then the blocks contiguously in image order.
template <class Sink>
bool TZmIcon::WriteDocument(Sink& Out) const {
  // Reserved 0, then type 1 for an icon or 2 for a cursor, then the image count.
  const WORD header[3] = {0, WORD(IsIcon ? 1 : 2), WORD(FImageCount)};
  bool ok = Out.Write(header, sizeof header);
  // Blocks start after the 6-byte header and one 16-byte entry per image, so three images put the
  // first block at 54.
  DWORD offset = DWORD(6 + 16 * FImageCount);
  for (int i = 0; ok && i < int(FImageCount); ++i) {
    const TIconImageRec& r = FIR->Images[i];
    const DWORD size =
        DWORD(kInfoHeaderBytes) + ColorTableBytes(*r.Header) + FXorSize[i] + FAndSize[i];
    TIcoDirEntry e{};
    e.bWidth = BYTE(r.Width);
    e.bHeight = BYTE(r.Height);
    e.wPlanes = IsIcon ? WORD(1) : WORD(FHotSpot[i].X);
    e.wBitCount = IsIcon ? WORD(r.BitCount) : WORD(FHotSpot[i].Y);
    e.dwBytesInRes = size;
    e.dwImageOffset = offset;
    // Each size equals the bytes the second loop writes for that image, so every offset lands on
    // its block.
    offset += size;
    ok = Out.Write(&e, sizeof e);
  }
  for (int i = 0; ok && i < int(FImageCount); ++i) {
    const TIconImageRec& r = FIR->Images[i];
    // The header and colour table come from the record, the pixel rows from the live bits, so
    // edits are saved without SaveLive.
    ok = Out.Write(r.Header, kInfoHeaderBytes + ColorTableBytes(*r.Header)) &&
         Out.Write(FXorBits[i], FXorSize[i]) && Out.Write(FAndBits[i], FAndSize[i]);
  }
  return ok;
}

bool TZmIcon::SaveToFile(const std::string& FileName) {
  if (FImageCount == 0) return false;
  TSafeFile file;
  if (!file.Open(FileName)) return false;
  // Commit runs only after every write has succeeded.
  return WriteDocument(file) && file.Commit();
}

namespace {

struct MemorySink {
  std::vector<BYTE>& out;
  // Reports success every time; a failed allocation throws instead, and SaveToMemory catches it.
  bool Write(const void* data, std::size_t count) {
    const auto* p = static_cast<const BYTE*>(data);
    out.insert(out.end(), p, p + count);
    return true;
  }
};

}  // namespace

bool TZmIcon::SaveToMemory(std::vector<BYTE>& Out) const {
  Out.clear();
  if (FImageCount == 0) return false;
  try {
    MemorySink sink{Out};
    return WriteDocument(sink);
  } catch (const std::bad_alloc&) {
    // Leaves no partial document behind in Out.
    Out.clear();
    Out.shrink_to_fit();
    return false;
  }
}
