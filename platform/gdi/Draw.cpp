// Pens, lines, figures, Bezier curves and paths of the canvas.
#include <algorithm>
#include <cmath>
#include <functional>

#include "DrawRaster.h"
#include "platform/gdi/Graphics.h"

using namespace gdi_draw;

// ---- pens ---------------------------------------------------------------------------------

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH& brush, DWORD styleCount,
                  const DWORD* styles) {
  // No user-defined dash patterns; other brush styles are not drawn by this canvas.
  if (styleCount != 0 || styles != nullptr) return nullptr;
  if (brush.lbStyle != BS_SOLID && brush.lbStyle != BS_NULL) return nullptr;
  const DWORD type = style & PS_TYPE_MASK, pattern = style & PS_STYLE_MASK;
  if (type == PS_COSMETIC) {
    if (width != 1) return nullptr;
    if (pattern != PS_SOLID && pattern != PS_DOT && pattern != PS_ALTERNATE) return nullptr;
  } else if (type == PS_GEOMETRIC) {
    if (pattern != PS_SOLID) return nullptr;
    if (width > DWORD(kMaxDibSide) * 4) return nullptr;
  } else {
    return nullptr;
  }
  auto pen = std::make_shared<ExtPen>();
  pen->style = style;
  pen->width = int(std::max<DWORD>(width, 1));
  pen->brush = brush;
  return pen;
}

void TPen::DropHandle() { ext_.reset(); }

void TPen::SetColor(TColor c) {
  DropHandle();
  color_ = c;
}

void TPen::SetWidth(int w) {
  DropHandle();
  width_ = w;
}

void TPen::SetStyle(TPenStyle s) {
  DropHandle();
  style_ = s;
}

void TPen::SetHandle(HPEN pen) {
  ext_ = std::move(pen);
  color_ = clBlack;
  width_ = 1;
  style_ = psSolid;
}

// ---- strokes ------------------------------------------------------------------------------

namespace {

struct Context {
  DibSection* dib = nullptr;
  PenSpec pen;
  bool brushSolid = false;
  TColor brush = clWhite;
  TPenMode mode = pmCopy;
};

bool MakeContext(TCanvas& canvas, Context& cx) {
  cx.dib = canvas.Bitmap().Handle().get();
  if (!cx.dib) return false;
  cx.pen = ResolvePen(canvas.Pen());
  cx.brushSolid = canvas.Brush().Style() == bsSolid;
  cx.brush = canvas.Brush().Color() & 0xFFFFFF;
  cx.mode = canvas.Pen().Mode();
  return true;
}

// Dotted pens fill their gaps with the brush colour while the brush is solid (an opaque
// background); the alternate pen of the grid leaves them alone.
bool GapsOpaque(const Context& cx) { return cx.pen.pattern == PenSpec::kDot && cx.brushSolid; }

// One thin line; the dot pattern starts with `phase` (0 = on). Returns the number of steps.
long long ThinStroke(const Context& cx, const Painter& paint, TPoint a, TPoint b, long long phase) {
  const bool styled = cx.pen.pattern != PenSpec::kSolid, gaps = GapsOpaque(cx);
  ThinLine(a, b, cx.dib->width, cx.dib->height, [&](long long k, int x, int y) {
    if (!styled || ((phase + k) & 1) == 0)
      paint.Pixel(x, y, cx.pen.color);
    else if (gaps)
      paint.Pixel(x, y, cx.brush);
  });
  return std::max(std::llabs((long long)b.X - a.X), std::llabs((long long)b.Y - a.Y));
}

// Lines through consecutive points, `closed` joining the last to the first. A thin pen draws
// each line without its end pixel; a wide pen strokes them all as one figure, every pixel once.
void StrokeLines(TCanvas& canvas, const TPoint* pts, int count, bool closed) {
  Context cx;
  if (count < 2 || !MakeContext(canvas, cx) || cx.pen.kind == PenSpec::kNone) return;
  const Painter paint(*cx.dib, cx.mode);
  const int lines = closed ? count : count - 1;
  if (cx.pen.kind == PenSpec::kThin) {
    long long phase = 0;
    for (int i = 0; i < lines; ++i)
      phase += ThinStroke(cx, paint, pts[i], pts[(i + 1) % count], phase);
    return;
  }
  Spans spans;
  for (int i = 0; i < lines; ++i)
    AddCapsule(spans, cx.dib->width, cx.dib->height, pts[i], pts[(i + 1) % count], cx.pen.width);
  Normalize(spans);
  paint.Fill(spans, cx.pen.color);
}

// ---- figures ------------------------------------------------------------------------------

using RowFn = std::function<RowExtent(long long y)>;

// A convex figure given row by row over rows top..bottom: its 1-pixel outline is every pixel of
// the figure with a 4-neighbour outside it; the brush fills the rest. A wide pen is centred on
// that outline. (sx, sy) is where the dot pattern of a styled outline starts.
void PaintFigure(TCanvas& canvas, long long top, long long bottom, const RowFn& row, long long sx,
                 long long sy) {
  Context cx;
  if (!MakeContext(canvas, cx)) return;
  if (cx.pen.kind == PenSpec::kNone && !cx.brushSolid) return;
  const int w = cx.dib->width, h = cx.dib->height;
  const bool wide = cx.pen.kind == PenSpec::kWide;
  const std::vector<DiskRow> disk = wide ? DiskRows(cx.pen.width) : std::vector<DiskRow>{};
  const long long reach = wide ? cx.pen.width / 2 + 1 : 0;
  const long long y0 = std::max(top, -reach), y1 = std::min(bottom, h - 1 + reach);

  Spans pen, fill;
  for (long long y = y0; y <= y1; ++y) {
    const RowExtent e = row(y);
    if (!e.any) continue;
    if (cx.pen.kind == PenSpec::kNone) {
      if (cx.brushSolid) AddSpan(fill, w, h, y, e.l, e.r);
      continue;
    }
    long long il = e.l + 1, ir = e.r - 1;
    bool hollow = y == top || y == bottom;
    if (!hollow) {
      const RowExtent up = row(y - 1), down = row(y + 1);
      il = std::max({il, up.l, down.l});
      ir = std::min({ir, up.r, down.r});
      hollow = !up.any || !down.any || il > ir;
    }
    const long long outline[2][2] = {{e.l, hollow ? e.r : il - 1}, {ir + 1, e.r}};
    for (int k = 0; k < (hollow ? 1 : 2); ++k) {
      const long long a = outline[k][0], b = outline[k][1];
      if (wide) {
        for (const DiskRow& d : disk) AddSpan(pen, w, h, y + d.dy, a + d.xl, b + d.xr);
      } else if (cx.pen.pattern == PenSpec::kSolid) {
        AddSpan(pen, w, h, y, a, b);
      } else if (y >= 0 && y < h) {
        const bool gaps = GapsOpaque(cx);
        for (long long x = std::max(a, 0LL); x <= std::min(b, (long long)w - 1); ++x) {
          if (((x - sx + y - sy) & 1) == 0)
            AddSpan(pen, w, h, y, x, x);
          else if (gaps)
            AddSpan(fill, w, h, y, x, x);
        }
      }
    }
    if (!cx.brushSolid) continue;
    if (wide)
      AddSpan(fill, w, h, y, e.l, e.r);
    else if (!hollow)
      AddSpan(fill, w, h, y, il, ir);
  }
  Normalize(pen);
  Normalize(fill);
  if (wide) fill = Subtract(fill, pen);
  const Painter paint(*cx.dib, cx.mode);
  paint.Fill(fill, cx.brush);
  paint.Fill(pen, cx.pen.color);
}

struct Box {
  long long l, t, r, b;  // inclusive pixel box
  long long Width() const { return r - l + 1; }
  long long Height() const { return b - t + 1; }
};

// Corners in any order, right and bottom exclusive; false for a box without area.
bool MakeBox(int x1, int y1, int x2, int y2, Box& box) {
  const long long l = std::min(x1, x2), r = std::max(x1, x2);
  const long long t = std::min(y1, y2), b = std::max(y1, y2);
  if (l == r || t == b) return false;
  box = Box{l, t, r - 1, b - 1};
  return true;
}

// Row extents of an ellipse, kept for the rows j0.. that a figure needs.
struct EllipseTable {
  long long j0 = 0;
  std::vector<RowExtent> rows;
  void Make(long long w, long long h, long long from, long long to) {
    j0 = std::max(from, 0LL);
    rows = EllipseRows(w, h, from, to);
  }
  bool Has(long long j) const { return j >= j0 && j - j0 < (long long)rows.size(); }
  RowExtent At(long long j) const { return Has(j) ? rows[std::size_t(j - j0)] : RowExtent{}; }
};

// Rows of the figure that can show on a section of height h drawn with the canvas pen.
void NeededRows(TCanvas& canvas, const Box& box, long long& y0, long long& y1) {
  const HBITMAP& dib = canvas.Bitmap().Handle();
  const long long h = dib ? dib->height : 0;
  const PenSpec pen = ResolvePen(canvas.Pen());
  const long long reach = (pen.kind == PenSpec::kWide ? pen.width / 2 + 1 : 0) + 1;
  y0 = std::max(box.t, -reach);
  y1 = std::min(box.b, h - 1 + reach);
}

}  // namespace

// ---- canvas operations --------------------------------------------------------------------

void TCanvas::MoveTo(int x, int y) { ::MoveToEx(this, x, y, nullptr); }

void TCanvas::LineTo(int x, int y) { ::LineTo(this, x, y); }

void TCanvas::Polyline(const TPoint* points, int count) {
  if (points) StrokeLines(*this, points, count, false);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  Box box;
  if (!MakeBox(x1, y1, x2, y2, box)) return;
  PaintFigure(
      *this, box.t, box.b,
      [&box](long long y) {
        return y < box.t || y > box.b ? RowExtent{} : RowExtent{true, box.l, box.r};
      },
      box.l, box.t);
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) {
  Box box;
  if (!MakeBox(x1, y1, x2, y2, box)) return;
  const long long cw = std::min<long long>(std::max(cornerWidth, 0), box.Width());
  const long long ch = std::min<long long>(std::max(cornerHeight, 0), box.Height());
  // The corners are the quarters of a cw x ch ellipse; rows between them are straight. Only the
  // rows near the section are computed, at the top and at the bottom.
  const long long band = (ch + 1) / 2;
  long long from, to;
  NeededRows(*this, box, from, to);
  EllipseTable top, bottom;
  if (from <= to) {
    top.Make(cw, ch, from - box.t, std::min(to - box.t, band - 1));
    bottom.Make(cw, ch, box.b - to, std::min(box.b - from, band - 1));
  }
  PaintFigure(
      *this, box.t, box.b,
      [&box, &top, &bottom, band](long long y) {
        if (y < box.t || y > box.b) return RowExtent{};
        // Rows of the top band count down from the top, those of the bottom band up from it.
        long long inset = 0;
        if (y - box.t < band && top.Has(y - box.t)) {
          inset = top.At(y - box.t).l;
        } else if (box.b - y < band && bottom.Has(box.b - y)) {
          inset = bottom.At(box.b - y).l;
        }
        return RowExtent{true, box.l + inset, box.r - inset};
      },
      box.l, box.t);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  Box box;
  if (!MakeBox(x1, y1, x2, y2, box)) return;
  long long from, to;
  NeededRows(*this, box, from, to);
  EllipseTable table;
  if (from <= to) table.Make(box.Width(), box.Height(), from - box.t, to - box.t);
  PaintFigure(
      *this, box.t, box.b,
      [&box, &table](long long y) {
        RowExtent e = table.At(y - box.t);
        if (e.any) {
          e.l += box.l;
          e.r += box.l;
        }
        return e;
      },
      box.l, box.t);
}

void TCanvas::Polygon(const TPoint* points, int count) {
  Context cx;
  if (!points || count < 2 || !MakeContext(*this, cx)) return;
  const int w = cx.dib->width, h = cx.dib->height;
  Spans fill, pen;
  if (cx.brushSolid) AddPolygonFill(fill, w, h, points, count);
  Normalize(fill);
  if (cx.pen.kind == PenSpec::kWide) {
    for (int i = 0; i < count; ++i)
      AddCapsule(pen, w, h, points[i], points[(i + 1) % count], cx.pen.width);
    Normalize(pen);
    fill = Subtract(fill, pen);
  } else if (cx.pen.kind == PenSpec::kThin) {
    // The outline is gathered first so that a pixel where edges meet or cross is drawn once.
    struct Dot {
      int y, x;
      bool on;
    };
    std::vector<Dot> dots;
    long long phase = 0;
    const bool styled = cx.pen.pattern != PenSpec::kSolid;
    for (int i = 0; i < count; ++i) {
      const TPoint a = points[i], b = points[(i + 1) % count];
      ThinLine(a, b, w, h, [&](long long k, int x, int y) {
        dots.push_back(Dot{y, x, !styled || ((phase + k) & 1) == 0});
      });
      phase += std::max(std::llabs((long long)b.X - a.X), std::llabs((long long)b.Y - a.Y));
    }
    std::stable_sort(dots.begin(), dots.end(),
                     [](const Dot& a, const Dot& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    Spans all, gaps;
    for (std::size_t i = 0; i < dots.size(); ++i) {
      if (i > 0 && dots[i].y == dots[i - 1].y && dots[i].x == dots[i - 1].x) continue;
      all.push_back(Span{dots[i].y, dots[i].x, dots[i].x});
      (dots[i].on ? pen : gaps).push_back(Span{dots[i].y, dots[i].x, dots[i].x});
    }
    Normalize(all);
    Normalize(pen);
    fill = Subtract(fill, all);
    if (GapsOpaque(cx)) {
      fill.insert(fill.end(), gaps.begin(), gaps.end());
      Normalize(fill);
    }
  }
  const Painter paint(*cx.dib, cx.mode);
  paint.Fill(fill, cx.brush);
  paint.Fill(pen, cx.pen.color);
}

namespace {

// The curve as a chain of points close enough together that lines between them follow it.
bool FlattenBezier(const TPoint* p, int count, std::vector<TPoint>& out) {
  if (!p || count < 1 || (count - 1) % 3 != 0) return false;
  out.push_back(p[0]);
  for (int s = 0; s + 3 < count; s += 3) {
    const TPoint& p0 = p[s];
    const TPoint& p1 = p[s + 1];
    const TPoint& p2 = p[s + 2];
    const TPoint& p3 = p[s + 3];
    auto dist = [](const TPoint& a, const TPoint& b) {
      return std::hypot(double(b.X) - a.X, double(b.Y) - a.Y);
    };
    const double length = dist(p0, p1) + dist(p1, p2) + dist(p2, p3);
    const int steps = int(std::clamp(std::ceil(length / 2), 1.0, 4096.0));
    for (int i = 1; i <= steps; ++i) {
      TPoint q = p3;
      if (i < steps) {
        const double t = double(i) / steps, u = 1 - t;
        const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
        q.X = int(std::floor(b0 * p0.X + b1 * p1.X + b2 * p2.X + b3 * p3.X + 0.5));
        q.Y = int(std::floor(b0 * p0.Y + b1 * p1.Y + b2 * p2.Y + b3 * p3.Y + 0.5));
      }
      if (q != out.back()) out.push_back(q);
    }
  }
  return true;
}

}  // namespace

void TCanvas::PolyBezier(const TPoint* points, int count) {
  ::PolyBezier(this, points, count < 0 ? 0 : DWORD(count));
}

bool PolyBezier(HDC dc, const TPoint* points, DWORD count) {
  if (!dc || count > 0x7FFFFFFF) return false;
  std::vector<TPoint> chain;
  if (!FlattenBezier(points, int(count), chain)) return false;
  StrokeLines(*dc, chain.data(), int(chain.size()), false);
  return true;
}

// ---- current position and paths ----------------------------------------------------------

bool MoveToEx(HDC dc, int x, int y, TPoint* old) {
  if (!dc) return false;
  if (old) *old = dc->penPos_;
  dc->penPos_ = TPoint{x, y};
  return true;
}

bool LineTo(HDC dc, int x, int y) {
  if (!dc) return false;
  const TPoint pts[2] = {dc->penPos_, TPoint{x, y}};
  dc->penPos_ = pts[1];
  if (dc->inPath_) {
    dc->path_.push_back(TCanvas::PathSegment{pts[0], pts[1]});
    return true;
  }
  StrokeLines(*dc, pts, 2, false);
  return true;
}

bool BeginPath(HDC dc) {
  if (!dc) return false;
  dc->path_.clear();
  dc->inPath_ = true;
  return true;
}

bool EndPath(HDC dc) {
  if (!dc || !dc->inPath_) return false;
  dc->inPath_ = false;
  return true;
}

bool StrokePath(HDC dc) {
  if (!dc || dc->inPath_ || dc->path_.empty()) return false;
  std::vector<TCanvas::PathSegment> path;
  path.swap(dc->path_);
  Context cx;
  if (!MakeContext(*dc, cx) || cx.pen.kind == PenSpec::kNone) return true;
  const Painter paint(*cx.dib, cx.mode);
  if (cx.pen.kind == PenSpec::kThin) {
    for (const auto& s : path) ThinStroke(cx, paint, s.from, s.to, 0);
    return true;
  }
  // Each segment gets its round ends; the union is painted once.
  Spans spans;
  for (const auto& s : path)
    AddCapsule(spans, cx.dib->width, cx.dib->height, s.from, s.to, cx.pen.width);
  Normalize(spans);
  paint.Fill(spans, cx.pen.color);
  return true;
}
