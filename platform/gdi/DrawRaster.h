// Rasterisation behind the canvas drawing calls: spans clipped to a section, the pen mode
// applied to them, thin and wide lines, figure outlines and polygon fill. Internal to gdi.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/Dib.h"
#include "platform/gdi/Graphics.h"

namespace gdi_draw {

// Pixels x0..x1 (inclusive) of row y, inside the section.
struct Span {
  int y;
  int x0;
  int x1;
};
using Spans = std::vector<Span>;

// Appends the part of row y, columns x0..x1, that lies inside a width x height section.
void AddSpan(Spans& s, int width, int height, long long y, long long x0, long long x1);
// Sorts by row and column and joins spans that overlap or touch, so every pixel is listed once.
void Normalize(Spans& s);
// The pixels of a that are not in b; both normalised.
Spans Subtract(const Spans& a, const Spans& b);

// Lays a colour on pixels with a pen mode: copy, invert the destination, or XOR.
class Painter {
 public:
  Painter(DibSection& dib, TPenMode mode) : dib_(dib), mode_(mode) {}
  void Fill(const Spans& spans, TColor c) const;
  void Run(int y, int x0, int x1, TColor c) const;
  void Pixel(int x, int y, TColor c) const { Run(y, x, x, c); }

 private:
  DibSection& dib_;
  TPenMode mode_;
};

// What a pen draws, taken from the canvas pen or the ExtCreatePen pen it holds.
struct PenSpec {
  enum Kind { kNone, kThin, kWide };
  enum Pattern { kSolid, kDot, kAlternate };
  Kind kind = kThin;
  Pattern pattern = kSolid;
  int width = 1;
  TColor color = clBlack;
};
PenSpec ResolvePen(const TPen& pen);

// Calls visit(k, x, y) for every pixel of the line from a to b that lies inside a width x height
// section; k counts the steps from a (0 is a). b itself is not part of the line. The pixels do
// not depend on the direction, so a->b and b->a differ only in the end they leave out.
template <class Visit>
void ThinLine(TPoint a, TPoint b, int width, int height, Visit&& visit);

// The pixels of a wide pen's stroke from a to b: a disk of diameter `width` at each end and the
// band between, by the pixel-centre test. Odd widths centre the disk on the end pixel, even
// widths on the corner above and left of it.
void AddCapsule(Spans& out, int width, int height, TPoint a, TPoint b, int penWidth);

// Rows of the pen's disk, as column offsets from its centre pixel.
struct DiskRow {
  int dy;
  int xl;
  int xr;
};
std::vector<DiskRow> DiskRows(int penWidth);

// Column extents of a convex figure row by row; `any` is false where the row is empty.
struct RowExtent {
  bool any = false;
  long long l = 0;
  long long r = -1;
};

// Row extents, rows j0..j1, of the digital ellipse that fills a w x h box whose top-left pixel is
// (0, 0). The ellipse touches all four sides of the box and is symmetric in both axes.
std::vector<RowExtent> EllipseRows(long long w, long long h, long long j0, long long j1);

// Even-odd fill of a closed polygon, vertices at pixel centres: a pixel is inside when its centre
// is, and a centre on the boundary counts as inside.
void AddPolygonFill(Spans& out, int width, int height, const TPoint* points, int count);

// ---- template implementation --------------------------------------------------------------

template <class Visit>
void ThinLine(TPoint a, TPoint b, int width, int height, Visit&& visit) {
  const long long dx = (long long)b.X - a.X, dy = (long long)b.Y - a.Y;
  const long long adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const long long n = adx > ady ? adx : ady;
  if (n == 0) return;
  const bool xMajor = adx >= ady;
  // The steps are counted from the end with the smaller major coordinate whichever way the line
  // is drawn, so a line drawn there and back covers one set of pixels.
  const bool fromA = xMajor ? dx > 0 : dy > 0;
  const TPoint p = fromA ? a : b;
  const long long pMajor = xMajor ? p.X : p.Y, pMinor = xMajor ? p.Y : p.X;
  const long long dMinor = (xMajor ? dy : dx) * (fromA ? 1 : -1);
  const long long sMinor = dMinor < 0 ? -1 : 1, aMinor = dMinor < 0 ? -dMinor : dMinor;
  const long long majorLimit = xMajor ? width : height, minorLimit = xMajor ? height : width;

  long long jlo = fromA ? 0 : 1, jhi = fromA ? n - 1 : n;
  if (jlo < -pMajor) jlo = -pMajor;
  if (jhi > majorLimit - 1 - pMajor) jhi = majorLimit - 1 - pMajor;
  if (jlo > jhi) return;

  // Minor offset at step j is floor((2 j aMinor + n) / 2n): nearest, halves away from p.
  __extension__ typedef __int128 Wide;
  const long long twoN = 2 * n;
  const Wide num = Wide(2) * jlo * aMinor + n;
  long long off = (long long)(num / twoN), rem = (long long)(num % twoN);
  for (long long j = jlo;; ++j) {
    const long long minor = pMinor + sMinor * off;
    if (minor >= 0 && minor < minorLimit) {
      const long long k = fromA ? j : n - j;
      const long long major = pMajor + j;
      if (xMajor)
        visit(k, int(major), int(minor));
      else
        visit(k, int(minor), int(major));
    }
    if (j == jhi) break;
    rem += 2 * aMinor;
    if (rem >= twoN) {
      rem -= twoN;
      ++off;
    }
  }
}

}  // namespace gdi_draw
