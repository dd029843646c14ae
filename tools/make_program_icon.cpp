// Draws the program icon (a pencil over a pixel sheet) at 16, 32 and 48 pixels and writes
// it with our icon writer: make_program_icon resources/orvandi.ico
#include <cmath>
#include <cstdio>

#include "icon/ov_IcoClass.h"

namespace {

// Straight, not premultiplied, colour; every table entry has alpha 0 or 255.
struct Rgba {
  BYTE r, g, b, a;
};

constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kOutline{48, 44, 56, 255};
constexpr Rgba kSheet{252, 252, 250, 255};
constexpr Rgba kGrid{206, 212, 224, 255};
constexpr Rgba kShadow{150, 156, 170, 255};
// Indexed by the values 0..3 of kPattern.
constexpr Rgba kCells[] = {
    {222, 60, 60, 255}, {52, 118, 222, 255}, {60, 172, 86, 255}, {250, 196, 40, 255}};
constexpr Rgba kBody{248, 184, 40, 255};
constexpr Rgba kBodyDark{206, 138, 22, 255};
constexpr Rgba kWood{238, 204, 150, 255};
constexpr Rgba kLead{56, 56, 64, 255};
constexpr Rgba kBand{176, 178, 190, 255};
constexpr Rgba kEraser{236, 128, 150, 255};

// Cells of the sheet's 4 x 4 pixel pattern: a small heart, -1 empty.
constexpr int kPattern[4][4] = {{0, -1, 0, -1}, {0, 0, 0, 3}, {-1, 0, -1, 1}, {2, -1, 1, 1}};

// The square runs from left = n/16 to right = n*13/16, with height equal to width. For n = 32 that
// gives left 2, top 6, right 26, bottom 30. The one-pixel shadow lies just outside the right and
// bottom edges, starting one pixel in, and is tested before the clear check. The inside splits
// into 4 x 4 cells of (right - left - 2) / 4 pixels: 2 at 16, 5 at 32, 8 at 48. Leftover pixels
// are plain sheet.
Rgba SheetPixel(int x, int y, int n) {
  const int left = n / 16, top = n * 3 / 16, right = n * 13 / 16, bottom = top + right - left;
  if (x == right && y > top && y <= bottom) return kShadow;  // drop shadow
  if (y == bottom && x > left && x <= right) return kShadow;
  if (x < left || x >= right || y < top || y >= bottom) return kClear;
  if (x == left || x == right - 1 || y == top || y == bottom - 1) return kOutline;
  const int cell = (right - left - 2) / 4;
  const int cx = (x - left - 1) / cell, cy = (y - top - 1) / cell;
  if (cx > 3 || cy > 3) return kSheet;
  // Grid lines appear only from 32 pixels up, on the last pixel of each cell.
  if (n >= 32 && ((x - left - 1) % cell == cell - 1 || (y - top - 1) % cell == cell - 1))
    return kGrid;
  const int c = kPattern[cy][cx];
  return c < 0 ? kSheet : kCells[c];
}

// The pencil lies on the diagonal from its tip (down left) to its eraser (up right).
bool PencilPixel(int x, int y, int n, Rgba& out) {
  // Turns the pixel centre into coordinates relative to the tip at (0.3n, 0.7n), with y flipped.
  // `along` runs up-right along the pencil and `across` to its lower-right side. The cone widens
  // linearly over 0.22n to the half-width 0.105n. At n = 32 the tip sits at (9.6, 22.4) and the
  // pencil is 27.52 long.
  const double tipX = n * 0.30, tipY = n * 0.70;
  const double dx = x + 0.5 - tipX, dy = tipY - (y + 0.5);
  const double along = (dx + dy) / std::sqrt(2.0);
  const double across = (dx - dy) / std::sqrt(2.0);
  const double length = n * 0.86, half = n * 0.105;
  const double cone = n * 0.22;
  if (along < 0 || along > length) return false;
  const double reach = along < cone ? half * along / cone : half;
  if (std::fabs(across) > reach + 0.5) return false;
  const bool edge = std::fabs(across) > reach - 0.9 || along > length - 1.2;
  // The order of the tests decides the colour: lead first, then the outline, then wood, eraser and
  // band, and finally the body, shaded darker where across > 0.
  if (along < cone * 0.4) {
    out = kLead;
  } else if (edge) {
    out = kOutline;
  } else if (along < cone) {
    out = kWood;
  } else if (along > length - n * 0.14) {
    out = kEraser;
  } else if (along > length - n * 0.2) {
    out = kBand;
  } else {
    out = across > 0 ? kBodyDark : kBody;
  }
  return true;
}

bool DrawImage(TZmIcon& icon, int n) {
  if (!icon.AddImage(n, n, 32)) return false;
  // The new image is the last one, so its index is the count minus one.
  const int index = icon.ImageCount() - 1;
  TBitmap& colour = *icon.XorBitmap(index);
  TCanvas& mask = icon.AndBitmap(index)->Canvas();
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      Rgba p = SheetPixel(x, y, n);
      Rgba pencil;
      // The pencil is drawn over the sheet wherever it covers a pixel.
      if (PencilPixel(x, y, n, pencil)) p = pencil;
      BYTE* px = colour.ScanLine(y) + 4 * x;
      // Pixels are stored as blue, green, red, alpha; fully transparent pixels get zero colour.
      px[0] = p.a ? p.b : 0;
      px[1] = p.a ? p.g : 0;
      px[2] = p.a ? p.r : 0;
      px[3] = p.a;
      mask.SetPixels(x, y, p.a ? clBlack : clWhite);
    }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_program_icon FILE.ico\n");
    return 2;
  }
  TZmIcon icon;
  // The sizes are added in the order 16, 32, 48, and the first failure stops the run before
  // anything is saved.
  for (int n : {16, 32, 48})
    if (!DrawImage(icon, n)) return 1;
  return icon.SaveToFile(argv[1]) ? 0 : 1;
}
