#include <algorithm>
#include <cstring>
#include <new>

#include "PixelRuns.h"
#include "platform/gdi/Graphics.h"

int PixelFormatBits(TPixelFormat pf) {
  switch (pf) {
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf15bit:
    case pf16bit:
      return 16;
    case pf32bit:
      return 32;
    case pfDevice:
    case pf24bit:
    default:
      return 24;
  }
}

TPixelFormat PixelFormatOfBits(int bitCount) {
  switch (bitCount) {
    case 1:
      return pf1bit;
    case 4:
      return pf4bit;
    case 8:
      return pf8bit;
    case 16:
      return pf15bit;
    case 32:
      return pf32bit;
    default:
      return pf24bit;
  }
}

namespace {

// Whole bytes of a row that hold pixels (the padding is left alone).
std::size_t PixelBytes(int width, int bitCount) {
  return std::size_t((std::int64_t(width) * bitCount + 7) / 8);
}

// Fills the part of the section right of column x0 and below row y0 with white.
void WhiteOutside(DibSection& dib, int x0, int y0) {
  for (int y = 0; y < dib.height; ++y) {
    const int from = y < y0 ? x0 : 0;
    if (from < dib.width) gdi_runs::FillRun(dib, y, from, dib.width, clWhite);
  }
}

// Pixel-by-pixel conversion between depths; tables of indexed targets are matched by colour.
void ConvertPixels(const DibSection& from, DibSection& to) {
  int lastIndex = -1;
  TColor lastColor = 0;
  const bool indexed = to.bitCount <= 8;
  for (int y = 0; y < to.height; ++y) {
    BYTE* row = to.Row(y);
    for (int x = 0; x < to.width; ++x) {
      const TColor c = from.Get(x, y);
      if (!indexed) {
        to.Put(x, y, c);
        continue;
      }
      // Pictures have long runs of one colour; skip the table search for them.
      if (lastIndex < 0 || c != lastColor) {
        lastColor = c;
        lastIndex = to.NearestIndex(c);
      }
      PutPackedIndex(row, x, to.bitCount, lastIndex);
    }
  }
}

}  // namespace

TBitmap::TBitmap() : canvas_(std::make_unique<TCanvas>(*this)) {}
TBitmap::~TBitmap() = default;

int TBitmap::Width() const { return dib_ ? dib_->width : emptyWidth_; }
int TBitmap::Height() const { return dib_ ? dib_->height : emptyHeight_; }
bool TBitmap::Empty() const { return !dib_; }

void TBitmap::SetWidth(int w) { SetSize(w, Height()); }
void TBitmap::SetHeight(int h) { SetSize(Width(), h); }

void TBitmap::SetSize(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w == Width() && h == Height()) return;
  if (w == 0 || h == 0) {
    Replace(nullptr);
    emptyWidth_ = w;
    emptyHeight_ = h;
    return;
  }
  const int bitCount = dib_ ? dib_->bitCount : PixelFormatBits(format_);
  HBITMAP next = NewDibSection(w, h, bitCount);
  if (!next) return;  // too large: the bitmap stays as it was
  if (dib_) {
    next->colors = dib_->colors;
    const int keepW = std::min(w, dib_->width), keepH = std::min(h, dib_->height);
    const std::size_t bytes = PixelBytes(keepW, bitCount);
    for (int y = 0; y < keepH; ++y) std::memcpy(next->Row(y), dib_->Row(y), bytes);
    // A partial last byte of a packed row also carried pixels beyond keepW; repaint those.
    WhiteOutside(*next, keepW, keepH);
  } else {
    WhiteOutside(*next, 0, 0);
  }
  Replace(std::move(next));
}

void TBitmap::SetPixelFormat(TPixelFormat pf) {
  const int oldBits = PixelFormatBits(format_), newBits = PixelFormatBits(pf);
  format_ = pf;
  if (!dib_ || oldBits == newBits) return;
  HBITMAP next = NewDibSection(dib_->width, dib_->height, newBits);
  if (!next) return;
  ConvertPixels(*dib_, *next);
  Replace(std::move(next));
}

BYTE* TBitmap::ScanLine(int y) {
  if (!dib_ || y < 0 || y >= dib_->height) return nullptr;
  return dib_->Row(y);
}

const BYTE* TBitmap::ScanLine(int y) const {
  if (!dib_ || y < 0 || y >= dib_->height) return nullptr;
  return dib_->Row(y);
}

void TBitmap::SetHandle(HBITMAP dib) {
  if (dib && (dib->width < 1 || dib->height < 1)) dib.reset();
  emptyWidth_ = emptyHeight_ = 0;
  if (dib) format_ = PixelFormatOfBits(dib->bitCount);
  Replace(std::move(dib));
}

void TBitmap::Assign(const TBitmap& src) {
  if (&src == this) return;
  HBITMAP copy;
  if (src.dib_) {
    try {
      copy = std::make_shared<DibSection>(*src.dib_);
    } catch (const std::bad_alloc&) {
      return;  // no memory for the copy: the bitmap stays as it was
    }
  }
  format_ = src.format_;
  emptyWidth_ = src.emptyWidth_;
  emptyHeight_ = src.emptyHeight_;
  Replace(std::move(copy));
}

void TBitmap::Replace(HBITMAP dib) { dib_ = std::move(dib); }
