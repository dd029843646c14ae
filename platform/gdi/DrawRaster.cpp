#include "DrawRaster.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gdi_draw {

namespace {

// Pixel-centre tests on a boundary count as covered; this absorbs rounding of exact ties.
constexpr double kEps = 1e-9;

// Boxes up to this side are traced exactly; larger ones cannot lie wholly on any section and are
// computed row by row from the ellipse equation, which stays within a pixel of the trace.
constexpr long long kMaxTracedSide = 65536;

}  // namespace

void AddSpan(Spans& s, int width, int height, long long y, long long x0, long long x1) {
  if (y < 0 || y >= height) return;
  if (x0 < 0) x0 = 0;
  if (x1 > width - 1) x1 = width - 1;
  if (x0 > x1) return;
  s.push_back(Span{int(y), int(x0), int(x1)});
}

void Normalize(Spans& s) {
  if (s.empty()) return;
  std::sort(s.begin(), s.end(),
            [](const Span& a, const Span& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
  std::size_t out = 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    Span& last = s[out];
    if (s[i].y == last.y && s[i].x0 <= last.x1 + 1) {
      last.x1 = std::max(last.x1, s[i].x1);
    } else {
      s[++out] = s[i];
    }
  }
  s.resize(out + 1);
}

Spans Subtract(const Spans& a, const Spans& b) {
  Spans out;
  std::size_t j = 0;
  for (const Span& sp : a) {
    while (j < b.size() && (b[j].y < sp.y || (b[j].y == sp.y && b[j].x1 < sp.x0))) ++j;
    int x = sp.x0;
    for (std::size_t k = j; k < b.size() && b[k].y == sp.y && b[k].x0 <= sp.x1; ++k) {
      if (b[k].x0 > x) out.push_back(Span{sp.y, x, b[k].x0 - 1});
      x = std::max(x, b[k].x1 + 1);
    }
    if (x <= sp.x1) out.push_back(Span{sp.y, x, sp.x1});
  }
  return out;
}

void Painter::Fill(const Spans& spans, TColor c) const {
  for (const Span& s : spans) Run(s.y, s.x0, s.x1, c);
}

void Painter::Run(int y, int x0, int x1, TColor c) const {
  c &= 0xFFFFFF;
  if (dib_.bitCount == 24 || dib_.bitCount == 32) {
    const int step = dib_.bitCount / 8;
    BYTE* p = dib_.Row(y) + std::size_t(x0) * step;
    const BYTE b = BYTE(GetBValue(c)), g = BYTE(GetGValue(c)), r = BYTE(GetRValue(c));
    const int n = x1 - x0 + 1;
    switch (mode_) {
      case pmCopy:
        // A drawn 32-bit pixel has alpha 0, as a GDI write leaves it.
        for (int i = 0; i < n; ++i, p += step) {
          p[0] = b;
          p[1] = g;
          p[2] = r;
          if (step == 4) p[3] = 0;
        }
        break;
      case pmNot:
        for (int i = 0; i < n; ++i, p += step) {
          p[0] = BYTE(255 - p[0]);
          p[1] = BYTE(255 - p[1]);
          p[2] = BYTE(255 - p[2]);
        }
        break;
      case pmXor:
        for (int i = 0; i < n; ++i, p += step) {
          p[0] ^= b;
          p[1] ^= g;
          p[2] ^= r;
        }
        break;
    }
    return;
  }
  for (int x = x0; x <= x1; ++x) {
    switch (mode_) {
      case pmCopy:
        dib_.Put(x, y, c);
        break;
      case pmNot:
        dib_.Put(x, y, ~dib_.Get(x, y) & 0xFFFFFF);
        break;
      case pmXor:
        dib_.Put(x, y, dib_.Get(x, y) ^ c);
        break;
    }
  }
}

PenSpec ResolvePen(const TPen& pen) {
  PenSpec s;
  if (const HPEN& h = pen.Handle()) {
    if (h->brush.lbStyle == BS_NULL) {
      s.kind = PenSpec::kNone;
      return s;
    }
    const bool geometric = (h->style & PS_TYPE_MASK) == PS_GEOMETRIC;
    s.color = h->brush.lbColor & 0xFFFFFF;
    s.width = geometric ? std::max(1, h->width) : 1;
    const DWORD style = h->style & PS_STYLE_MASK;
    if (!geometric && style == PS_ALTERNATE) s.pattern = PenSpec::kAlternate;
    if (!geometric && style == PS_DOT) s.pattern = PenSpec::kDot;
  } else {
    if (pen.Style() == psClear) {
      s.kind = PenSpec::kNone;
      return s;
    }
    s.color = pen.Color() & 0xFFFFFF;
    s.width = std::max(1, pen.Width());
    // Only a dotted pen of width 1 draws its pattern: a wider styled pen draws solid, as GDI's
    // CreatePen documents, and the dash styles, which no tool uses, draw solid at any width.
    if (pen.Style() == psDot && s.width == 1) s.pattern = PenSpec::kDot;
  }
  s.kind = s.width > 1 ? PenSpec::kWide : PenSpec::kThin;
  return s;
}

void AddCapsule(Spans& out, int width, int height, TPoint a, TPoint b, int penWidth) {
  const double r = penWidth / 2.0, c = (penWidth % 2) ? 0.0 : 0.5;
  const double ax = a.X, ay = a.Y, bx = b.X, by = b.Y;
  const double ux = bx - ax, uy = by - ay, len = std::hypot(ux, uy);
  const double nx = len > 0 ? ux / len : 0, ny = len > 0 ? uy / len : 0;
  const double yMin = std::floor(std::min(ay, by) - r - c) - 1;
  const double yMax = std::ceil(std::max(ay, by) + r - c) + 1;
  const long long ylo = std::max(0LL, (long long)std::max(yMin, -1.0));
  const long long yhi = std::min<long long>(height - 1, (long long)std::min(yMax, double(height)));
  constexpr double inf = std::numeric_limits<double>::infinity();
  for (long long y = ylo; y <= yhi; ++y) {
    const double sy = double(y) + c;
    double lo = inf, hi = -inf;
    auto disk = [&](double px, double py) {
      const double d = sy - py, t = r * r - d * d;
      if (t < 0) return;
      const double hw = std::sqrt(t);
      lo = std::min(lo, px - hw);
      hi = std::max(hi, px + hw);
    };
    disk(ax, ay);
    disk(bx, by);
    if (len > 0) {
      // The band: 0 <= along <= len and |across| <= r for the point (ax + t, sy).
      double tlo = -inf, thi = inf;
      bool empty = false;
      auto clip = [&](double coef, double base, double mn, double mx) {
        if (std::fabs(coef) < 1e-12) {
          if (base < mn - kEps || base > mx + kEps) empty = true;
          return;
        }
        double t0 = (mn - base) / coef, t1 = (mx - base) / coef;
        if (t0 > t1) std::swap(t0, t1);
        tlo = std::max(tlo, t0);
        thi = std::min(thi, t1);
      };
      clip(nx, (sy - ay) * ny, 0, len);
      clip(ny, -(sy - ay) * nx, -r, r);
      if (!empty && tlo <= thi) {
        lo = std::min(lo, ax + tlo);
        hi = std::max(hi, ax + thi);
      }
    }
    if (lo > hi) continue;
    const double xl = std::ceil(lo - c - kEps), xr = std::floor(hi - c + kEps);
    if (xr < 0 || xl > width - 1) continue;
    AddSpan(out, width, height, y, (long long)std::max(xl, -1.0),
            (long long)std::min(xr, double(width)));
  }
}

std::vector<DiskRow> DiskRows(int penWidth) {
  std::vector<DiskRow> rows;
  const double r = penWidth / 2.0, c = (penWidth % 2) ? 0.0 : 0.5;
  const int reach = penWidth / 2 + 1;
  for (int dy = -reach; dy <= reach; ++dy) {
    const double sy = dy + c, t = r * r - sy * sy;
    if (t < 0) continue;
    const double hw = std::sqrt(t);
    const int xl = int(std::ceil(-hw - c - kEps)), xr = int(std::floor(hw - c + kEps));
    if (xl <= xr) rows.push_back(DiskRow{dy, xl, xr});
  }
  return rows;
}

namespace {

// Midpoint trace of the ellipse in the box (0, 0)-(w-1, h-1), four quadrants at a time.
// Alois Zingl's plotEllipseRect, "A Rasterizing Algorithm for Drawing Curves" (2012).
template <class Plot>
void TraceEllipse(long long w, long long h, Plot&& plot) {
  long long a = w - 1, b = h - 1, b1 = b & 1;
  long long dx = 4 * (1 - a) * b * b, dy = 4 * (b1 + 1) * a * a;
  long long err = dx + dy + b1 * a * a;
  long long x0 = 0, x1 = a, y0 = (b + 1) / 2, y1 = y0 - b1;
  const long long aa = 8 * a * a, bb = 8 * b * b;
  do {
    plot(x1, y0);
    plot(x0, y0);
    plot(x0, y1);
    plot(x1, y1);
    const long long e2 = 2 * err;
    if (e2 <= dy) {
      ++y0;
      --y1;
      dy += aa;
      err += dy;
    }
    if (e2 >= dx || 2 * err > dy) {
      ++x0;
      --x1;
      dx += bb;
      err += dx;
    }
  } while (x0 <= x1);
  // Very flat boxes stop before the tips; finish them.
  while (y0 - y1 <= b) {
    plot(x0 - 1, y0);
    plot(x1 + 1, y0++);
    plot(x0 - 1, y1);
    plot(x1 + 1, y1--);
  }
}

}  // namespace

std::vector<RowExtent> EllipseRows(long long w, long long h, long long j0, long long j1) {
  j0 = std::max(j0, 0LL);
  j1 = std::min(j1, h - 1);
  std::vector<RowExtent> rows;
  if (j0 > j1 || w < 1) return rows;
  rows.resize(std::size_t(j1 - j0 + 1));
  auto widen = [&](long long j, long long l, long long r) {
    RowExtent& e = rows[std::size_t(j - j0)];
    if (!e.any) {
      e = RowExtent{true, l, r};
    } else {
      e.l = std::min(e.l, l);
      e.r = std::max(e.r, r);
    }
  };
  if (w <= 2 || h <= 2) {
    for (long long j = j0; j <= j1; ++j) widen(j, 0, w - 1);
  } else if (w <= kMaxTracedSide && h <= kMaxTracedSide) {
    TraceEllipse(w, h, [&](long long x, long long y) {
      if (y >= j0 && y <= j1 && x >= 0 && x < w) widen(y, x, x);
    });
  } else {
    const double a = w / 2.0, b = h / 2.0;
    for (long long j = j0; j <= j1; ++j) {
      const double dy = double(j) + 0.5 - b;
      // The middle row(s) reach the sides, as the traced ellipse does.
      if (std::fabs(dy) <= 0.5 + kEps) {
        widen(j, 0, w - 1);
        continue;
      }
      const double t = 1 - (dy / b) * (dy / b);
      const double hw = a * std::sqrt(std::max(0.0, t));
      const long long l = (long long)std::ceil(a - 0.5 - hw - kEps);
      if (l <= w - 1 - l) widen(j, l, w - 1 - l);
    }
  }
  // Every row of the box holds at least its middle pixel(s).
  for (RowExtent& e : rows) {
    if (!e.any) e = RowExtent{true, (w - 1) / 2, w / 2};
  }
  return rows;
}

void AddPolygonFill(Spans& out, int width, int height, const TPoint* points, int count) {
  if (count < 3) return;
  struct Crossing {
    int y;
    double x;
  };
  std::vector<Crossing> xs;
  for (int i = 0; i < count; ++i) {
    const TPoint& p = points[i];
    const TPoint& q = points[(i + 1) % count];
    if (p.Y == q.Y) continue;
    const TPoint& lo = p.Y < q.Y ? p : q;
    const TPoint& hi = p.Y < q.Y ? q : p;
    // Half-open in y, so a vertex between two edges is counted once.
    const long long y0 = std::max<long long>(lo.Y, 0);
    const long long y1 = std::min<long long>((long long)hi.Y - 1, height - 1);
    const double slope = (double(hi.X) - lo.X) / (double(hi.Y) - lo.Y);
    for (long long y = y0; y <= y1; ++y)
      xs.push_back(Crossing{int(y), lo.X + (double(y) - lo.Y) * slope});
  }
  std::sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  // A closed polygon crosses every row an even number of times; pair them within each row.
  for (std::size_t i = 0; i < xs.size();) {
    std::size_t end = i;
    while (end < xs.size() && xs[end].y == xs[i].y) ++end;
    for (std::size_t k = i; k + 1 < end; k += 2) {
      const double l = std::ceil(xs[k].x - kEps), r = std::floor(xs[k + 1].x + kEps);
      if (r < 0 || l > width - 1) continue;
      AddSpan(out, width, height, xs[k].y, (long long)std::max(l, -1.0),
              (long long)std::min(r, double(width)));
    }
    i = end;
  }
}

}  // namespace gdi_draw
