#include "paint/ov_BmpEffects.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TRGBBytes BytesOf(TColor c) {
  TRGBBytes b;
  b.Red = BYTE(GetRValue(c));
  b.Green = BYTE(GetGValue(c));
  b.Blue = BYTE(GetBValue(c));
  return b;
}

constexpr TColor kGridColor = 0xC0C0C0;

// The part of Width x Height both 24-bit bitmaps really hold, so rows are never read past.
bool SharedArea(const TBitmap& a, const TBitmap& b, int& width, int& height) {
  const HBITMAP& da = a.Handle();
  const HBITMAP& db = b.Handle();
  if (!da || !db || da->bitCount != 24 || db->bitCount != 24) return false;
  width = std::min({width, da->width, db->width});
  height = std::min({height, da->height, db->height});
  return width >= 1 && height >= 1;
}

inline BYTE Mix(BYTE w, BYTE s, int p) { return BYTE((w * p + s * (100 - p)) / 100); }

// The grid's pixels written row by row into a 24-bit section: the same pixels as the pen's
// MoveTo/LineTo pairs (the alternate pen sets the even steps of each line), but it walks the
// zoomed view once in memory order instead of a cache miss per pixel of every column line.
// Redrawn at every mouse move, so it matters. False when the canvas is not a 24-bit section.
bool GridOnRows(TCanvas& canvas, int cols, int rows, int cell, bool dotted, const TRect& area) {
  const DibSection* dib = canvas.Bitmap().Handle().get();
  if (!dib || dib->bitCount != 24) return false;
  const long long right = std::min<long long>(
      {static_cast<long long>(cols) * cell, dib->width, static_cast<long long>(area.Right)});
  const long long bottom = std::min<long long>(
      {static_cast<long long>(rows) * cell, dib->height, static_cast<long long>(area.Bottom)});
  const long long left = std::max(area.Left, 0), top = std::max(area.Top, 0);
  const int step = dotted ? 2 : 1;
  const BYTE b = BYTE(GetBValue(kGridColor)), g = BYTE(GetGValue(kGridColor)),
             r = BYTE(GetRValue(kGridColor));
  auto put = [&](BYTE* p) {
    p[0] = b;
    p[1] = g;
    p[2] = r;
  };
  // The first column of each kind at or after `left`.
  const long long firstDot = (left + step - 1) / step * step;
  const long long firstLine = (left + cell - 1) / cell * cell;
  for (long long y = top; y < bottom; ++y) {
    BYTE* row = canvas.Bitmap().ScanLine(int(y));
    if (y % cell == 0) {
      for (long long x = firstDot; x < right; x += step) put(row + 3 * x);
    }
    if (y % step != 0) continue;
    for (long long x = firstLine; x < right; x += cell) put(row + 3 * x);
  }
  return true;
}

// The grid's pen, as it stays on the canvas for the selection frame drawn after the grid.
void SetGridPen(TPen& pen) {
  if (GridDotted) {
    LOGBRUSH brush;
    brush.lbStyle = BS_SOLID;
    brush.lbColor = kGridColor;
    brush.lbHatch = 0;
    pen.SetHandle(ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, brush, 0, nullptr));
  } else {
    pen.SetStyle(psSolid);
    pen.SetColor(kGridColor);
    pen.SetWidth(1);
  }
}

std::unique_ptr<TBitmap> NewTemp(int width, int height) {
  auto t = std::make_unique<TBitmap>();
  t->SetPixelFormat(pf24bit);
  t->SetSize(width, height);
  return t;
}

// Puts the finished picture back into the caller's bitmap, at its new size.
void TakeOver(TBitmap& bmp, TBitmap& temp) {
  bmp.SetSize(temp.Width(), temp.Height());
  BitBlt(bmp.Canvas().Handle(), 0, 0, temp.Width(), temp.Height(), temp.Canvas().Handle(), 0, 0,
         SRCCOPY);
}

// Builds a W x H or H x W picture pixel by pixel from a source position for each target one.
template <class SourceOf>
void Remap(TBitmap& bmp, bool swapSides, SourceOf sourceOf) {
  const int w = bmp.Width(), h = bmp.Height();
  if (w < 1 || h < 1) return;
  const int tw = swapSides ? h : w, th = swapSides ? w : h;
  auto temp = NewTemp(tw, th);
  TCanvas& src = bmp.Canvas();
  TCanvas& dst = temp->Canvas();
  for (int y = 0; y < th; ++y) {
    for (int x = 0; x < tw; ++x) {
      const TPoint s = sourceOf(x, y, w, h);
      dst.SetPixels(x, y, src.Pixels(s.X, s.Y));
    }
  }
  TakeOver(bmp, *temp);
}

// Turns by 1 to 89 degrees; the box grows to hold the turned picture, the rest is TransColor.
void RotateFine(TBitmap& bmp, int degrees) {
  const int w = bmp.Width(), h = bmp.Height();
  if (w < 1 || h < 1) return;
  // Single precision and the divisor 57.325 (not 180/pi) decide the box sizes, and with them
  // which edge columns drop: the rotation tests pin those sizes.
  const float a = float(degrees / 57.325);
  const double c = float(std::cos(double(a)));
  const double s = float(std::sin(double(a)));
  const int x1 = int(-h * s), y1 = int(h * c);
  const int x2 = int(w * c - h * s), y2 = int(w * s + h * c);
  const int x3 = int(w * c), y3 = int(w * s);
  const int minX = IntMin(IntMin(0, x1), IntMin(x2, x3));
  const int minY = IntMin(IntMin(0, y1), IntMin(y2, y3));
  const int maxX = IntMax(x1, IntMax(x2, x3));
  const int maxY = IntMax(y1, IntMax(y2, y3));

  auto temp = NewTemp(maxX - minX, maxY - minY);
  TCanvas& dst = temp->Canvas();
  dst.Brush().SetColor(TransColor);
  dst.FillRect(Rect(0, 0, temp->Width(), temp->Height()));
  TCanvas& src = bmp.Canvas();
  for (int y = minY; y < maxY; ++y) {
    for (int x = minX; x < maxX; ++x) {
      const int sx = int(x * c + y * s), sy = int(y * c - x * s);
      if (sx >= 0 && sx < w && sy >= 0 && sy < h)
        dst.SetPixels(x - minX, y - minY, src.Pixels(sx, sy));
    }
  }
  TakeOver(bmp, *temp);
}

}  // namespace

TColor TransColor = RGB(234, 234, 234);
TRGBBytes TransRGB = BytesOf(RGB(234, 234, 234));
TColor InvertColor = RGB(218, 109, 109);
TRGBBytes InvertRGB = BytesOf(RGB(218, 109, 109));
TColor WhiteColor = clWhite;
TRGBBytes WhiteRGB = BytesOf(clWhite);
bool GridDotted = true;

void SetReservedColors(TColor trans, TColor invert, TColor white, bool gridDotted) {
  TransColor = trans;
  TransRGB = BytesOf(trans);
  InvertColor = invert;
  InvertRGB = BytesOf(invert);
  WhiteColor = white;
  WhiteRGB = BytesOf(white);
  GridDotted = gridDotted;
}

bool IsTrans(const BYTE* bgr) {
  return bgr[0] == TransRGB.Blue && bgr[1] == TransRGB.Green && bgr[2] == TransRGB.Red;
}

void PutTrans(BYTE* bgr) {
  bgr[0] = TransRGB.Blue;
  bgr[1] = TransRGB.Green;
  bgr[2] = TransRGB.Red;
}

void Blend(TBitmap& Work, TBitmap& Snap, int Width, int Height, int Opacity) {
  BlendRect(Work, Snap, Rect(0, 0, Width, Height), Opacity);
}

void BlendRect(TBitmap& Work, TBitmap& Snap, const TRect& Area, int Opacity) {
  int right = Area.Right, bottom = Area.Bottom;
  if (!SharedArea(Work, Snap, right, bottom)) return;
  const int left = std::max(Area.Left, 0), top = std::max(Area.Top, 0);
  if (left >= right || top >= bottom) return;
  const bool mix = Opacity >= 1 && Opacity <= 99;
  const BYTE wb = WhiteRGB.Blue, wg = WhiteRGB.Green, wr = WhiteRGB.Red;
  for (int y = top; y < bottom; ++y) {
    BYTE* w = Work.ScanLine(y) + 3 * left;
    const BYTE* s = Snap.ScanLine(y) + 3 * left;
    for (int x = left; x < right; ++x, w += 3, s += 3) {
      if (w[0] == wb && w[1] == wg && w[2] == wr) {
        w[0] = s[0];
        w[1] = s[1];
        w[2] = s[2];
      } else if (mix) {
        w[0] = Mix(w[0], s[0], Opacity);
        w[1] = Mix(w[1], s[1], Opacity);
        w[2] = Mix(w[2], s[2], Opacity);
      }
    }
  }
}

void BlendChanged(TBitmap& Work, TBitmap& Snap, int Width, int Height, int Opacity) {
  if (Opacity < 1 || Opacity > 99) return;
  if (!SharedArea(Work, Snap, Width, Height)) return;
  for (int y = 0; y < Height; ++y) {
    BYTE* w = Work.ScanLine(y);
    const BYTE* s = Snap.ScanLine(y);
    for (int x = 0; x < Width; ++x, w += 3, s += 3) {
      if (w[0] == s[0] && w[1] == s[1] && w[2] == s[2]) continue;
      w[0] = Mix(w[0], s[0], Opacity);
      w[1] = Mix(w[1], s[1], Opacity);
      w[2] = Mix(w[2], s[2], Opacity);
    }
  }
}

void DrawGrid(TCanvas& Canvas, int Cols, int Rows, int Cell) {
  if (Cell < 3 || Cols < 1 || Rows < 1) return;
  TPen& pen = Canvas.Pen();
  SetGridPen(pen);
  const TRect all = Rect(0, 0, INT_MAX, INT_MAX);
  if (pen.Mode() == pmCopy && GridOnRows(Canvas, Cols, Rows, Cell, GridDotted, all)) return;
  const int right = Cols * Cell, bottom = Rows * Cell;
  for (int i = 0; i < Cols; ++i) {
    Canvas.MoveTo(i * Cell, 0);
    Canvas.LineTo(i * Cell, bottom);
  }
  for (int i = 0; i < Rows; ++i) {
    Canvas.MoveTo(0, i * Cell);
    Canvas.LineTo(right, i * Cell);
  }
}

namespace {

// Writes `count` view pixels of one colour from p on with 8-byte stores: 24 bytes hold eight
// 3-byte pixels, 8 bytes two 4-byte ones. Up to 24 bytes past the run are written too, so the
// row buffers keep that much to spare.
inline void PutRun(BYTE* p, std::size_t count, std::size_t bpp, BYTE b, BYTE g, BYTE r) {
  const std::uint64_t v = std::uint64_t(b) | std::uint64_t(g) << 8 | std::uint64_t(r) << 16;
  if (bpp == 4) {
    const std::uint64_t w = v | v << 32;
    for (std::size_t off = 0; off < 4 * count; off += 8) std::memcpy(p + off, &w, 8);
    return;
  }
  const std::uint64_t w0 = v | v << 24 | v << 48;
  const std::uint64_t w1 = (w0 >> 16) | (w0 >> 16) << 48;
  const std::uint64_t w2 = (w0 >> 8) | (w0 >> 16) << 56;
  for (std::size_t off = 0; off < 3 * count; off += 24) {
    std::memcpy(p + off, &w0, 8);
    std::memcpy(p + off + 8, &w1, 8);
    std::memcpy(p + off + 16, &w2, 8);
  }
}

}  // namespace

void DrawGridArea(TCanvas& Canvas, int Cols, int Rows, int Cell, const TRect& Area) {
  if (Cell < 3 || Cols < 1 || Rows < 1) return;
  SetGridPen(Canvas.Pen());
  if (Canvas.Pen().Mode() == pmCopy && GridOnRows(Canvas, Cols, Rows, Cell, GridDotted, Area))
    return;
  DrawGrid(Canvas, Cols, Rows, Cell);  // the same pixels, and more
}

bool ShowZoomed(TCanvas& View, const TBitmap& Src, const TRect& Area, int Cols, int Rows,
                int Cell) {
  DibSection* dst = View.Bitmap().Handle().get();
  const DibSection* src = Src.Handle().get();
  if (!dst || (dst->bitCount != 24 && dst->bitCount != 32)) return false;
  if (!src || src->bitCount != 24 || Cell < 1) return true;
  // Image pixels that exist in the source and land, at least partly, on the view.
  const long long cell = Cell;
  const int x0 = std::max(Area.Left, 0), y0 = std::max(Area.Top, 0);
  const int x1 =
      int(std::min<long long>({Area.Right, Cols, src->width, (dst->width + cell - 1) / cell}));
  const int y1 =
      int(std::min<long long>({Area.Bottom, Rows, src->height, (dst->height + cell - 1) / cell}));
  if (x0 >= x1 || y0 >= y1) return true;
  const long long vx0 = x0 * cell, vx1 = std::min<long long>(x1 * cell, dst->width);
  const long long vyEnd = std::min<long long>(y1 * cell, dst->height);
  const std::size_t bpp = std::size_t(dst->bitCount / 8), n = std::size_t(vx1 - vx0);
  const std::size_t bytes = n * bpp, spare = 24;
  const bool grid = Cell >= 3 && Cols >= 1 && Rows >= 1;
  const long long step = GridDotted ? 2 : 1;
  const BYTE gb = BYTE(GetBValue(kGridColor)), gg = BYTE(GetGValue(kGridColor)),
             gr = BYTE(GetRValue(kGridColor));
  // One enlarged row of the image as it is, and the same with the vertical grid lines: every
  // view row is a copy of one of them. The first row of each block also takes the horizontal
  // line: the bytes `hmask` marks come from `hline`.
  static thread_local std::vector<BYTE> plain, lined, hline, hmask;
  // Whole runs of every pixel, also of one that the view's edge cuts.
  const std::size_t runs = std::size_t(x1 - x0) * std::size_t(cell) * bpp;
  plain.resize(runs + spare);
  lined.resize(runs + spare);
  if (grid) {
    hline.assign(bytes + spare, 0);
    hmask.assign(bytes + spare, 0);
    for (long long vx = (vx0 + step - 1) / step * step; vx < vx1; vx += step) {
      BYTE* h = hline.data() + std::size_t(vx - vx0) * bpp;
      h[0] = gb;
      h[1] = gg;
      h[2] = gr;
      std::memset(hmask.data() + std::size_t(vx - vx0) * bpp, 0xFF, bpp);
    }
  }
  for (int iy = y0; iy < y1; ++iy) {
    const BYTE* s = src->Row(iy) + 3 * std::size_t(x0);
    BYTE* p = plain.data();
    for (int ix = x0; ix < x1; ++ix, s += 3, p += std::size_t(cell) * bpp)
      PutRun(p, std::size_t(cell), bpp, s[0], s[1], s[2]);
    if (grid) {
      std::memcpy(lined.data(), plain.data(), bytes);
      for (long long vx = vx0; vx < vx1; vx += cell) {
        BYTE* q = lined.data() + std::size_t(vx - vx0) * bpp;
        q[0] = gb;
        q[1] = gg;
        q[2] = gr;
      }
    }
    const long long vyStop = std::min<long long>((iy + 1) * cell, vyEnd);
    for (long long vy = iy * cell; vy < vyStop; ++vy) {
      BYTE* out = dst->Row(int(vy)) + std::size_t(vx0) * bpp;
      const BYTE* from = grid && vy % step == 0 ? lined.data() : plain.data();
      if (!grid || vy % cell != 0) {
        std::memcpy(out, from, bytes);
        continue;
      }
      const BYTE *h = hline.data(), *m = hmask.data();
      for (std::size_t i = 0; i < bytes; ++i) out[i] = BYTE((from[i] & ~m[i]) | (h[i] & m[i]));
    }
  }
  return true;
}

void DrawSelFrame(TCanvas& Canvas, const TRect& R) {
  // Colour and width stay as the grid left them.
  Canvas.Pen().SetStyle(psDot);
  Canvas.Brush().SetColor(clWhite);
  Canvas.MoveTo(R.Left + 1, R.Top + 1);
  Canvas.LineTo(R.Left + 1, R.Bottom - 1);
  Canvas.LineTo(R.Right - 1, R.Bottom - 1);
  Canvas.LineTo(R.Right - 1, R.Top + 1);
  Canvas.LineTo(R.Left + 1, R.Top + 1);

  Canvas.Pen().SetStyle(psSolid);
  const int hw = (R.Right - R.Left) / 2, hh = (R.Bottom - R.Top) / 2;
  const TPoint handles[8] = {
      {R.Left, R.Top},     {R.Left, R.Top + hh},  {R.Left, R.Bottom}, {R.Left + hw, R.Bottom},
      {R.Right, R.Bottom}, {R.Right, R.Top + hh}, {R.Right, R.Top},   {R.Left + hw, R.Top},
  };
  for (const TPoint& p : handles) Canvas.Rectangle(p.X - 3, p.Y - 3, p.X + 3, p.Y + 3);
}

int IntMin(int A, int B) { return A <= B ? A : B; }
int IntMax(int A, int B) { return A > B ? A : B; }

void FlipHorizontal(TBitmap& Bmp) {
  Remap(Bmp, false, [](int x, int y, int w, int) { return Point(w - 1 - x, y); });
}

void FlipVertical(TBitmap& Bmp) {
  Remap(Bmp, false, [](int x, int y, int, int h) { return Point(x, h - 1 - y); });
}

void Rotate90(TBitmap& Bmp) {
  Remap(Bmp, true, [](int x, int y, int, int h) { return Point(y, h - 1 - x); });
}

void Rotate180(TBitmap& Bmp) {
  Remap(Bmp, false, [](int x, int y, int w, int h) { return Point(w - 1 - x, h - 1 - y); });
}

void Rotate270(TBitmap& Bmp) {
  Remap(Bmp, true, [](int x, int y, int w, int) { return Point(w - 1 - y, x); });
}

void RotateBitmap(TBitmap& Bmp, int Degrees) {
  const int d = ((Degrees % 360) + 360) % 360;
  if (d == 0) return;
  if (d == 90) return Rotate90(Bmp);
  if (d == 180) return Rotate180(Bmp);
  if (d == 270) return Rotate270(Bmp);
  if (d > 270) {
    Rotate270(Bmp);
    RotateFine(Bmp, d - 270);
  } else if (d > 180) {
    Rotate180(Bmp);
    RotateFine(Bmp, d - 180);
  } else if (d > 90) {
    Rotate90(Bmp);
    RotateFine(Bmp, d - 90);
  } else {
    RotateFine(Bmp, d);
  }
}
