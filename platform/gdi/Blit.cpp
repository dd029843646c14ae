#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "PixelRuns.h"
#include "platform/gdi/Graphics.h"

namespace gdi_runs {

void FillRun(DibSection& dib, int y, int x0, int x1, TColor c) {
  if (x0 >= x1) return;
  BYTE* row = dib.Row(y);
  switch (dib.bitCount) {
    case 1:
    case 4: {
      const int i = dib.NearestIndex(c);
      for (int x = x0; x < x1; ++x) PutPackedIndex(row, x, dib.bitCount, i);
      break;
    }
    case 8:
      std::memset(row + x0, dib.NearestIndex(c), std::size_t(x1 - x0));
      break;
    case 16:
      dib.Put(x0, y, c);
      for (int x = x0 + 1; x < x1; ++x) std::memcpy(row + 2 * x, row + 2 * x0, 2);
      break;
    case 24: {
      const BYTE b = BYTE(GetBValue(c)), g = BYTE(GetGValue(c)), r = BYTE(GetRValue(c));
      for (BYTE *p = row + 3 * x0, *end = row + 3 * x1; p < end; p += 3) {
        p[0] = b;
        p[1] = g;
        p[2] = r;
      }
      break;
    }
    case 32: {
      // A fill is opaque paint of the device: the alpha byte becomes 0, as the editor expects
      // when it clears a 32-bit image before writing it back.
      const BYTE q[4] = {BYTE(GetBValue(c)), BYTE(GetGValue(c)), BYTE(GetRValue(c)), 0};
      for (int x = x0; x < x1; ++x) std::memcpy(row + 4 * x, q, 4);
      break;
    }
    default:
      break;
  }
}

}  // namespace gdi_runs

namespace {

// Pixel values inside a transfer are raw true colour: 0x00BBGGRR with the alpha byte of a 32-bit
// pixel on top (0 for every other depth), so the raster operations combine all stored bits.
using Raw = std::uint32_t;

class Reader {
 public:
  explicit Reader(const DibSection& d) : d_(d) {}
  Raw At(const BYTE* row, int x) const {
    const Raw c = d_.GetInRow(row, x);
    return d_.bitCount == 32 ? c | (Raw(row[4 * x + 3]) << 24) : c;
  }

 private:
  const DibSection& d_;
};

class Writer {
 public:
  explicit Writer(DibSection& d) : d_(d) {}
  void Put(BYTE* row, int x, Raw v) {
    if (d_.bitCount <= 8) {
      d_.PutIndex(row, x, Index(v));
      return;
    }
    d_.PutTrueColor(row, x, v & 0xFFFFFF);
    if (d_.bitCount == 32) row[4 * x + 3] = BYTE(v >> 24);
  }

 private:
  // Neighbouring pixels mostly share a colour, so one remembered match saves most searches.
  int Index(Raw v) {
    const TColor c = v & 0xFFFFFF;
    if (lastIndex_ < 0 || c != lastColor_) {
      lastColor_ = c;
      lastIndex_ = d_.NearestIndex(c);
    }
    return lastIndex_;
  }
  DibSection& d_;
  TColor lastColor_ = 0;
  int lastIndex_ = -1;
};

enum class Op { kCopy, kAnd, kXor, kOr, kBlack, kWhite };

bool OpOfRop(DWORD rop, Op& op) {
  switch (rop) {
    case SRCCOPY:
      op = Op::kCopy;
      return true;
    case SRCAND:
      op = Op::kAnd;
      return true;
    case SRCINVERT:
      op = Op::kXor;
      return true;
    case SRCPAINT:
      op = Op::kOr;
      return true;
    case BLACKNESS:
      op = Op::kBlack;
      return true;
    case WHITENESS:
      op = Op::kWhite;
      return true;
    default:
      return false;
  }
}

bool NeedsSource(Op op) { return op != Op::kBlack && op != Op::kWhite; }

Raw Apply(Op op, Raw d, Raw s) {
  switch (op) {
    case Op::kCopy:
      return s;
    case Op::kAnd:
      return d & s;
    case Op::kXor:
      return d ^ s;
    case Op::kOr:
      return d | s;
    case Op::kBlack:
      return 0;
    case Op::kWhite:
    default:
      return 0xFFFFFFFF;
  }
}

// Which source pixels feed each target pixel along one axis. Target i of n takes the source
// pixels from lo = floor(i * sn / n) up to the next target's lo: one pixel when enlarging (an
// integer factor gives equal blocks), the whole group when shrinking. Only targets inside the
// target bitmap whose pixels lie inside the source are listed.
struct Axis {
  int first = 0;            // first target coordinate listed
  std::vector<int> lo, hi;  // source range [lo, hi) per listed target
  bool single = true;       // every range holds one pixel
  bool identity = false;    // lo runs with the target, one to one
};

Axis MapAxis(int d0, int dn, int destSize, int s0, int sn, int srcSize, bool groups) {
  Axis a;
  const std::int64_t from = std::max<std::int64_t>(0, -std::int64_t(d0));
  const std::int64_t to = std::min<std::int64_t>(dn, std::int64_t(destSize) - d0);
  for (std::int64_t i = from; i < to; ++i) {
    std::int64_t lo = s0 + i * sn / dn;
    std::int64_t hi = groups ? s0 + (i + 1) * sn / dn : lo + 1;
    if (hi <= lo) hi = lo + 1;
    lo = std::max<std::int64_t>(lo, 0);
    hi = std::min<std::int64_t>(hi, srcSize);
    if (lo >= hi) {
      if (a.lo.empty()) continue;  // still left of the source
      break;                       // past its right edge
    }
    if (a.lo.empty()) a.first = int(d0 + i);
    a.lo.push_back(int(lo));
    a.hi.push_back(int(hi));
    if (hi - lo != 1) a.single = false;
  }
  a.identity = a.single && sn == dn;
  return a;
}

// Copies whole pixels of one byte depth with the source's own bytes.
void RawCopy(DibSection& dst, const DibSection& src, const Axis& xs, const Axis& ys) {
  const std::size_t bpp = std::size_t(dst.bitCount / 8);
  const std::size_t n = xs.lo.size();
  BYTE* prev = nullptr;
  for (std::size_t j = 0; j < ys.lo.size(); ++j) {
    BYTE* out = dst.Row(ys.first + int(j)) + bpp * std::size_t(xs.first);
    if (prev && ys.lo[j] == ys.lo[j - 1]) {
      std::memcpy(out, prev, n * bpp);  // enlarged rows repeat the row above
    } else {
      const BYTE* in = src.Row(ys.lo[j]);
      if (xs.identity) {
        std::memcpy(out, in + bpp * std::size_t(xs.lo[0]), n * bpp);
      } else if (bpp == 3) {
        for (std::size_t i = 0; i < n; ++i)
          std::memcpy(out + 3 * i, in + 3 * std::size_t(xs.lo[i]), 3);
      } else {
        for (std::size_t i = 0; i < n; ++i)
          std::memcpy(out + bpp * i, in + bpp * std::size_t(xs.lo[i]), bpp);
      }
    }
    prev = out;
  }
}

bool SameTable(const DibSection& a, const DibSection& b) {
  if (a.colors.size() != b.colors.size()) return false;
  for (std::size_t i = 0; i < a.colors.size(); ++i) {
    const RGBQUAD &p = a.colors[i], &q = b.colors[i];
    if (p.rgbRed != q.rgbRed || p.rgbGreen != q.rgbGreen || p.rgbBlue != q.rgbBlue) return false;
  }
  return true;
}

void Transfer(DibSection& dst, const DibSection* src, const Axis& xs, const Axis& ys, Op op,
              int mode) {
  if (xs.lo.empty() || ys.lo.empty()) return;
  if (src && op == Op::kCopy && xs.single && ys.single && src->bitCount == dst.bitCount &&
      dst.bitCount >= 8 && (dst.bitCount > 8 || SameTable(dst, *src))) {
    RawCopy(dst, *src, xs, ys);
    return;
  }
  const Reader dstReader(dst);
  std::unique_ptr<Reader> srcReader = src ? std::make_unique<Reader>(*src) : nullptr;
  Writer writer(dst);
  const bool orGroups = mode == WHITEONBLACK;
  for (std::size_t j = 0; j < ys.lo.size(); ++j) {
    BYTE* out = dst.Row(ys.first + int(j));
    for (std::size_t i = 0; i < xs.lo.size(); ++i) {
      const int x = xs.first + int(i);
      Raw s = 0;
      if (srcReader) {
        s = srcReader->At(src->Row(ys.lo[j]), xs.lo[i]);
        for (int sy = ys.lo[j]; sy < ys.hi[j]; ++sy) {
          const BYTE* in = src->Row(sy);
          for (int sx = (sy == ys.lo[j] ? xs.lo[i] + 1 : xs.lo[i]); sx < xs.hi[i]; ++sx)
            s = orGroups ? s | srcReader->At(in, sx) : s & srcReader->At(in, sx);
        }
      }
      const Raw d = (op == Op::kCopy || !NeedsSource(op)) ? 0 : dstReader.At(out, x);
      writer.Put(out, x, Apply(op, d, s));
    }
  }
}

const DibSection* SourceOf(HDC src, Op op) {
  if (!NeedsSource(op)) return nullptr;
  return src ? src->Bitmap().Handle().get() : nullptr;
}

}  // namespace

bool StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                DWORD rop) {
  Op op;
  if (!dest || !OpOfRop(rop, op)) return false;
  DibSection* dst = dest->Bitmap().Handle().get();
  if (!dst || w <= 0 || h <= 0) return false;
  const DibSection* from = SourceOf(src, op);
  if (NeedsSource(op) && (!from || sw <= 0 || sh <= 0)) return false;
  if (!from) {
    sx = sy = 0;
    sw = w;
    sh = h;
  }
  const int mode = dest->StretchMode();
  const bool groups = mode != COLORONCOLOR;
  const int srcW = from ? from->width : w, srcH = from ? from->height : h;
  const Axis xs = MapAxis(x, w, dst->width, sx, sw, srcW, groups);
  const Axis ys = MapAxis(y, h, dst->height, sy, sh, srcH, groups);
  // Reading and writing one section: read from a copy taken before.
  DibSection copy;
  if (from == dst) {
    copy = *dst;
    from = &copy;
  }
  Transfer(*dst, from, xs, ys, op, mode);
  return true;
}

bool BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  return StretchBlt(dest, x, y, w, h, src, sx, sy, w, h, rop);
}

int SetStretchBltMode(HDC dc, int mode) {
  if (!dc || mode < BLACKONWHITE || mode > COLORONCOLOR) return 0;
  const int old = dc->StretchMode();
  dc->SetStretchMode(mode);
  return old;
}

bool SetPixelV(HDC dc, int x, int y, COLORREF c) {
  if (!dc) return false;
  DibSection* d = dc->Bitmap().Handle().get();
  if (!d || x < 0 || y < 0 || x >= d->width || y >= d->height) return false;
  d->Put(x, y, c & 0xFFFFFF);  // leaves alpha 0 in a 32-bit section
  return true;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  if (!dc) return CLR_INVALID;
  const DibSection* d = dc->Bitmap().Handle().get();
  if (!d || x < 0 || y < 0 || x >= d->width || y >= d->height) return CLR_INVALID;
  return d->Get(x, y);
}

TColor TCanvas::Pixels(int x, int y) const { return GetPixel(const_cast<TCanvas*>(this), x, y); }

void TCanvas::SetPixels(int x, int y, TColor c) { SetPixelV(this, x, y, c); }

void TCanvas::FillRect(const TRect& r) {
  DibSection* d = owner_.Handle().get();
  if (!d || brush_.Style() == bsClear) return;
  const int x0 = std::max(r.Left, 0), x1 = std::min(r.Right, d->width);
  const int y0 = std::max(r.Top, 0), y1 = std::min(r.Bottom, d->height);
  if (x0 >= x1 || y0 >= y1) return;
  gdi_runs::FillRun(*d, y0, x0, x1, brush_.Color());
  // The first row holds the matched colour; the others copy its bytes where they are whole.
  const int bits = d->bitCount;
  if (bits >= 8) {
    const std::size_t bpp = std::size_t(bits / 8);
    const BYTE* first = d->Row(y0) + bpp * std::size_t(x0);
    for (int y = y0 + 1; y < y1; ++y)
      std::memcpy(d->Row(y) + bpp * std::size_t(x0), first, bpp * std::size_t(x1 - x0));
  } else {
    for (int y = y0 + 1; y < y1; ++y) gdi_runs::FillRun(*d, y, x0, x1, brush_.Color());
  }
}

namespace {

DWORD RopOf(TCopyMode m) {
  switch (m) {
    case cmSrcAnd:
      return SRCAND;
    case cmSrcInvert:
      return SRCINVERT;
    case cmSrcPaint:
      return SRCPAINT;
    case cmBlackness:
      return BLACKNESS;
    case cmWhiteness:
      return WHITENESS;
    case cmSrcCopy:
    default:
      return SRCCOPY;
  }
}

}  // namespace

void TCanvas::CopyRect(const TRect& dest, TCanvas& src, const TRect& source) {
  StretchBlt(this, dest.Left, dest.Top, dest.Width(), dest.Height(), &src, source.Left, source.Top,
             source.Width(), source.Height(), RopOf(copyMode_));
}

void TCanvas::Draw(int x, int y, TBitmap& bmp) {
  if (bmp.Empty()) return;
  StretchBlt(this, x, y, bmp.Width(), bmp.Height(), &bmp.Canvas(), 0, 0, bmp.Width(), bmp.Height(),
             RopOf(copyMode_));
}

void TCanvas::StretchDraw(const TRect& dest, TBitmap& bmp) {
  if (bmp.Empty()) return;
  // The mode holds for this call only; later CopyRects keep the canvas's own mode.
  const int old = stretchMode_;
  stretchMode_ = COLORONCOLOR;
  StretchBlt(this, dest.Left, dest.Top, dest.Width(), dest.Height(), &bmp.Canvas(), 0, 0,
             bmp.Width(), bmp.Height(), RopOf(copyMode_));
  stretchMode_ = old;
}
