// The icon or cursor document: up to 32 images, each kept as its stored record and as live
// bitmap sections that callers draw on and the writer saves from. Running out of memory is a
// false or null result that leaves the document as it was.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "icon/ov_BmpIco.h"
#include "platform/gdi/Graphics.h"

// What an icon handle stands for: the two sections and the kind.
struct TIconInfo {
  bool fIcon = true;
  TPoint HotSpot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};
using HICON = std::shared_ptr<const TIconInfo>;

// Null when either section is missing.
HICON CreateIconIndirect(const TIconInfo& Info);

// A palette block: Count entries in use; Entries may hold more (room for 256).
struct TImagePalette {
  DWORD Count = 0;
  std::vector<RGBQUAD> Entries;
};

class TZmIcon {
 public:
  explicit TZmIcon(HDC DC = nullptr);
  ~TZmIcon();
  TZmIcon(const TZmIcon&) = delete;
  TZmIcon& operator=(const TZmIcon&) = delete;

  bool BuildImage(int Index);
  bool AddImage(int Width, int Height, WORD BitCount);
  bool DeleteImage(int Index);
  bool DuplicateImage(int Index);
  bool ExchangeImages(int A, int B);
  bool ChangeImageFormat(int Index, int Width, int Height, WORD BitCount);
  // Null for an empty slot or when memory runs out.
  [[nodiscard]] std::unique_ptr<TImagePalette> ImagePalette(int Index) const;
  [[nodiscard]] bool LoadFromFile(const std::string& FileName);
  // The same for a file image held in memory; FileName is the caption of the reader's messages.
  [[nodiscard]] bool LoadFromMemory(const BYTE* Data, std::size_t Size,
                                    const std::string& FileName);
  // Replaces the file only once the whole document is written.
  [[nodiscard]] bool SaveToFile(const std::string& FileName);
  // The bytes SaveToFile writes; false, with Out empty, for a document without images or when
  // memory runs out.
  [[nodiscard]] bool SaveToMemory(std::vector<BYTE>& Out) const;

  HICON IconHandle(int Index) const;
  TBitmap* XorBitmap(int Index) const;
  TBitmap* AndBitmap(int Index) const;
  int XorDataSize(int Index) const;
  int AndDataSize(int Index) const;
  BYTE* XorDataPointer(int Index) const;
  BYTE* AndDataPointer(int Index) const;
  int ImageCount() const { return int(FImageCount); }
  // The images the file or group last loaded held: more than ImageCount() when only the first
  // kMaxIconImages of them could be kept. 0 when the images were not loaded.
  int SourceImageCount() const { return FIR ? int(FIR->SourceImages) : 0; }
  PIconResource IR() const { return FIR.get(); }
  TPoint GetHotSpot(int Index) const;
  void SetHotSpot(int Index, TPoint Point);

  bool IsIcon = true;

 protected:
  // For documents that load from other sources (the extractor's, from modules).
  // Shows the load guard's message when the document already has a record or images.
  bool RefuseWhenLoaded() const;
  // Takes a record read from a file or module into the empty document and builds its images;
  // shows nothing.
  bool LoadRecord(std::unique_ptr<TIconResource> Record);

 private:
  bool Filled(int Index) const { return Index >= 0 && Index < int(FImageCount); }
  bool Build(int Index);
  void ReleaseImage(int Index);
  // Copies the live colour part and mask back into the record.
  void SaveLive(int Index);
  void SwapImages(int A, int B);
  void RemoveLast();
  bool ConvertInto(int Index, int N, int Width, int Height, WORD BitCount);
  void CopyInto(int Index, int N);
  template <class Sink>
  bool WriteDocument(Sink& Out) const;

  [[maybe_unused]] HDC FDC = nullptr;  // kept, never drawn on
  std::unique_ptr<TIconResource> FIR;
  DWORD FImageCount = 0;
  std::array<BYTE*, kMaxIconImages> FXorBits{};
  std::array<BYTE*, kMaxIconImages> FAndBits{};
  std::array<DWORD, kMaxIconImages> FXorSize{};
  std::array<DWORD, kMaxIconImages> FAndSize{};
  std::array<HBITMAP, kMaxIconImages> FXorHBmp;
  std::array<HBITMAP, kMaxIconImages> FAndHBmp;
  std::array<std::unique_ptr<TBitmap>, kMaxIconImages> FXorBitmap;
  std::array<std::unique_ptr<TBitmap>, kMaxIconImages> FAndBitmap;
  std::array<HICON, kMaxIconImages> FIconHandle;
  std::array<TPoint, kMaxIconImages> FHotSpot{};
};
