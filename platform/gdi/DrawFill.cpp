// Flood fill of the canvas: spans grown from a seed, with an explicit stack of seeds.
#include <utility>
#include <vector>

#include "DrawRaster.h"
#include "platform/gdi/Graphics.h"

using namespace gdi_draw;

namespace {

// Paints every span reachable from (x, y) through 4-connected pixels that match. A painted pixel
// must no longer match, or the caller marks it some other way.
template <class Match, class Paint>
void SpanFill(int width, int height, int x, int y, Match&& match, Paint&& paint) {
  std::vector<std::pair<int, int>> seeds{{x, y}};
  while (!seeds.empty()) {
    const auto [sx, sy] = seeds.back();
    seeds.pop_back();
    if (!match(sx, sy)) continue;
    int l = sx, r = sx;
    while (l > 0 && match(l - 1, sy)) --l;
    while (r < width - 1 && match(r + 1, sy)) ++r;
    paint(sy, l, r);
    for (const int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= height) continue;
      for (int nx = l; nx <= r;) {
        if (!match(nx, ny)) {
          ++nx;
          continue;
        }
        seeds.emplace_back(nx, ny);
        while (nx <= r && match(nx, ny)) ++nx;
      }
    }
  }
}

}  // namespace

bool ExtFloodFill(HDC dc, int x, int y, COLORREF c, UINT type) {
  if (!dc || (type != FLOODFILLSURFACE && type != FLOODFILLBORDER)) return false;
  DibSection* dib = dc->Bitmap().Handle().get();
  if (!dib || x < 0 || y < 0 || x >= dib->width || y >= dib->height) return false;
  const int w = dib->width, h = dib->height;
  // Colours are compared as the section holds them.
  const TColor target = dib->Fit(c & 0xFFFFFF);
  const TBrush& brush = dc->Brush();
  const TColor fillColor = brush.Color() & 0xFFFFFF;
  const Painter painter(*dib, pmCopy);

  if (type == FLOODFILLSURFACE) {
    if (dib->Get(x, y) != target) return false;
    // A hollow brush, or one that leaves the area as it is, has nothing to paint.
    if (brush.Style() == bsClear || dib->Fit(fillColor) == target) return true;
    if (dib->bitCount == 24) {
      const BYTE tb = BYTE(GetBValue(target)), tg = BYTE(GetGValue(target)),
                 tr = BYTE(GetRValue(target));
      SpanFill(
          w, h, x, y,
          [&](int px, int py) {
            const BYTE* p = dib->Row(py) + 3 * px;
            return p[0] == tb && p[1] == tg && p[2] == tr;
          },
          [&](int py, int l, int r) { painter.Run(py, l, r, fillColor); });
    } else {
      SpanFill(
          w, h, x, y, [&](int px, int py) { return dib->Get(px, py) == target; },
          [&](int py, int l, int r) { painter.Run(py, l, r, fillColor); });
    }
    return true;
  }

  // FLOODFILLBORDER: everything up to pixels of colour c. Painted pixels may still differ from
  // the border colour, so they are marked.
  if (dib->Get(x, y) == target) return false;
  std::vector<bool> done(std::size_t(w) * std::size_t(h), false);
  const bool paint = brush.Style() == bsSolid;
  SpanFill(
      w, h, x, y,
      [&](int px, int py) { return !done[std::size_t(py) * w + px] && dib->Get(px, py) != target; },
      [&](int py, int l, int r) {
        for (int i = l; i <= r; ++i) done[std::size_t(py) * w + i] = true;
        if (paint) painter.Run(py, l, r, fillColor);
      });
  return true;
}

void TCanvas::FloodFill(int x, int y, TColor c, TFillStyle style) {
  ExtFloodFill(this, x, y, c, style == fsSurface ? FLOODFILLSURFACE : FLOODFILLBORDER);
}
