/*
 * Moves one image of an icon or cursor between its stored colour part and mask and 24-bit work
 * bitmaps. LoadWorkPixels draws the image over Trans. StoreWorkPixels rebuilds the colour part and
 * the mask from the work pixels. BuildAlphaPlane and StoreAlphaPlane carry a 32-bit image's alpha
 * bytes to and from a grey plane. StoreAlphaPlane has to run after StoreWorkPixels, which leaves
 * alpha at 0.
 */
#include "icon/ov_WorkImage.h"

#include <cstddef>

namespace {

bool Same(const BYTE* bgr, TColor c) {
  return bgr[0] == GetBValue(c) && bgr[1] == GetGValue(c) && bgr[2] == GetRValue(c);
}

bool IsPlaneRed(const BYTE* bgr) { return Same(bgr, kPlaneRed); }

void Fill(TBitmap& b, TColor c) {
  b.Canvas().Brush().SetColor(c);
  b.Canvas().FillRect(Rect(0, 0, b.Width(), b.Height()));
}

// The alpha byte of image pixel (x, y), y from the top, of a bottom-up 32-bit section.
BYTE* AlphaByte(BYTE* bits, int w, int h, int x, int y) {
  // Example: w = h = 16, x = 0, y = 0 reads row 15, byte (15 * 16 + 0) * 4 + 3 = 963.
  return bits + (std::size_t(h - 1 - y) * w + x) * 4 + 3;
}

}  // namespace

void LoadWorkPixels(const TZmIcon& Icon, int Index, TBitmap& Work, TColor Trans) {
  TBitmap* colour = Icon.XorBitmap(Index);
  TBitmap* mask = Icon.AndBitmap(Index);
  const int w = colour->Width(), h = colour->Height();
  Work.SetSize(w, h);
  Fill(Work, Trans);
  // Transparent pixels (mask set, colour black) keep Trans through both steps. Opaque ones (mask
  // clear) turn black under the AND and then take their colour under the XOR.
  BitBlt(&Work.Canvas(), 0, 0, w, h, &mask->Canvas(), 0, 0, SRCAND);
  BitBlt(&Work.Canvas(), 0, 0, w, h, &colour->Canvas(), 0, 0, SRCINVERT);
}

void StoreWorkPixels(TZmIcon& Icon, int Index, const TBitmap& Work, TColor Trans, TColor Invert) {
  TBitmap* colour = Icon.XorBitmap(Index);
  TBitmap* mask = Icon.AndBitmap(Index);
  BYTE* maskBits = Icon.AndDataPointer(Index);
  const int w = Work.Width(), h = Work.Height();
  // Every pixel starts transparent, so the loop only needs to change what each pixel's branch
  // sets.
  Fill(*colour, clBlack);
  Fill(*mask, clWhite);
  const bool cursor = !Icon.IsIcon;
  for (int y = 0; y < h; ++y) {
    const BYTE* work = Work.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const BYTE* p = work + x * 3;
      if (Same(p, Trans)) {
        SetMaskBit(maskBits, w, h, x, y, true);
      } else {
        // The single-pixel write keeps the nearest colour the depth holds.
        SetPixelV(&colour->Canvas(), x, y, RGB(p[2], p[1], p[0]));
        SetMaskBit(maskBits, w, h, x, y, false);
      }
      // This check comes after the opaque write so it can override it.
      if (cursor && Same(p, Invert)) {
        SetMaskBit(maskBits, w, h, x, y, true);
        SetPixelV(&colour->Canvas(), x, y, clWhite);
      }
    }
  }
}

void BuildAlphaPlane(const TZmIcon& Icon, int Index, const TBitmap& Work, TColor Trans,
                     TBitmap& Plane) {
  const int w = Work.Width(), h = Work.Height();
  BYTE* bits = Icon.XorDataPointer(Index);
  Plane.SetSize(w, h);
  Fill(Plane, kPlaneRed);
  for (int y = h - 1; y >= 0; --y) {
    const BYTE* work = Work.ScanLine(y);
    BYTE* plane = Plane.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      if (Same(work + x * 3, Trans)) continue;
      BYTE a = *AlphaByte(bits, w, h, x, y);
      // An alpha of 0 shows as opaque, so an image whose alpha bytes are all 0 does not look
      // empty.
      if (a == 0) a = 255;
      plane[x * 3] = plane[x * 3 + 1] = plane[x * 3 + 2] = a;
    }
  }
}

void StoreAlphaPlane(TZmIcon& Icon, int Index, const TBitmap& Plane, int GreyByte) {
  const int w = Plane.Width(), h = Plane.Height();
  BYTE* bits = Icon.XorDataPointer(Index);
  for (int y = h - 1; y >= 0; --y) {
    const BYTE* plane = Plane.ScanLine(y);
    // Red plane pixels stand for transparent ones and keep their alpha.
    for (int x = 0; x < w; ++x)
      if (!IsPlaneRed(plane + x * 3)) *AlphaByte(bits, w, h, x, y) = plane[x * 3 + GreyByte];
  }
}
