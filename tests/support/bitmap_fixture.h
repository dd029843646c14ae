// Small bitmaps made and described for tests: filled, drawn from rows of letters, and read back
// as rows of letters, through the section's own pixel store, not through a canvas.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Graphics.h"

namespace bmpfix {

using Rows = std::vector<std::string>;

// A w x h bitmap of format pf with every pixel `fill` (the nearest entry of a colour table) and
// the row padding bytes zero.
inline std::unique_ptr<TBitmap> MakeBitmap(int w, int h, TColor fill, TPixelFormat pf = pf24bit) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf);
  bmp->SetSize(w, h);
  if (DibSection* d = bmp->Handle().get()) {
    std::fill(d->bits.begin(), d->bits.end(), BYTE(0));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) d->Put(x, y, fill);
  }
  return bmp;
}

// The colour of pixel (x, y); CLR_INVALID outside the bitmap.
inline TColor PixelAt(const TBitmap& bmp, int x, int y) {
  if (!bmp.Handle() || x < 0 || y < 0 || x >= bmp.Width() || y >= bmp.Height()) return CLR_INVALID;
  return bmp.Handle()->Get(x, y);
}

// A bitmap from rows of letters, all of one length: letter i of `letters` is colours[i].
inline std::unique_ptr<TBitmap> FromRows(const Rows& rows, const std::string& letters,
                                         const std::vector<TColor>& colours,
                                         TPixelFormat pf = pf24bit) {
  auto bmp = MakeBitmap(int(rows[0].size()), int(rows.size()), colours[0], pf);
  for (int y = 0; y < bmp->Height(); ++y)
    for (int x = 0; x < bmp->Width(); ++x)
      bmp->Handle()->Put(x, y, colours[letters.find(rows[std::size_t(y)][std::size_t(x)])]);
  return bmp;
}

// The bitmap as rows of letters: the letter of the first of `colours` a pixel equals, '?' for
// any other colour. Small pictures read well in failure messages.
inline Rows ToRows(const TBitmap& bmp, const std::string& letters,
                   const std::vector<TColor>& colours) {
  Rows rows;
  for (int y = 0; y < bmp.Height(); ++y) {
    std::string row;
    for (int x = 0; x < bmp.Width(); ++x) {
      const TColor c = PixelAt(bmp, x, y);
      char ch = '?';
      for (std::size_t i = 0; i < colours.size() && ch == '?'; ++i)
        if (colours[i] == c) ch = letters[i];
      row += ch;
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace bmpfix
