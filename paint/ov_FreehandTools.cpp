#include "paint/ov_FreehandTools.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <thread>

#include "paint/ov_BmpEffects.h"

// ---- pencil and eraser --------------------------------------------------------------------

namespace {

std::unique_ptr<TBitmap> Bitmap24() {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  return bmp;
}

}  // namespace

bool TZmPencil::AddPoint(int x, int y) {
  if (LastIndex + 1 >= kStrokePoints) return false;
  ++LastIndex;
  Points[std::size_t(LastIndex)] = Point(x, y);
  return true;
}

TColor TZmPencil::RingPen(TCanvas& canvas, int) {
  canvas.Pen().SetStyle(psSolid);
  canvas.Pen().SetColor(Color);
  canvas.Pen().SetWidth(StrokeWidth);
  return Color;
}

bool TZmPencil::HasCoverage() const {
  return SegmentsAddUp() && cover_.size() == std::size_t(Width) * std::size_t(Height) && mask_ &&
         mask_->Width() == Width && mask_->Height() == Height;
}

void TZmPencil::CoverNewSegment(int rings, int reach) {
  if (!HasCoverage() || LastIndex < 1) return;
  const TPoint a = Points[std::size_t(LastIndex) - 1], b = Points[std::size_t(LastIndex)];
  const TRect box = AreaIntersect(SegmentBox(a, b, reach), WholeImage());
  if (AreaEmpty(box)) return;
  TCanvas& mask = mask_->Canvas();
  HDC dc = mask.Handle();
  for (int ring = 0; ring < rings; ++ring) {
    // The segment is drawn where the stroke is, on a ground of another colour in every byte,
    // with the path calls of the whole stroke: the same pixels, whatever the pen.
    const TColor c = RingPen(mask, ring) & 0xFFFFFF;
    mask.Brush().SetColor(~c & 0xFFFFFF);
    mask.FillRect(box);
    BeginPath(dc);
    MoveToEx(dc, a.X, a.Y, nullptr);
    LineTo(dc, b.X, b.Y);
    EndPath(dc);
    StrokePath(dc);
    const BYTE blue = BYTE(GetBValue(c)), green = BYTE(GetGValue(c)), red = BYTE(GetRValue(c));
    const std::uint16_t mark = std::uint16_t(ring + 1);
    for (int y = box.Top; y < box.Bottom; ++y) {
      const BYTE* m = mask_->ScanLine(y) + 3 * box.Left;
      std::uint16_t* cover = cover_.data() + std::size_t(y) * std::size_t(Width);
      for (int x = box.Left; x < box.Right; ++x, m += 3)
        if (m[0] == blue && m[1] == green && m[2] == red) cover[x] = std::max(cover[x], mark);
    }
  }
}

TRect TZmPencil::StrokeArea(const TRect& touched) {
  return RedrawArea(HasCoverage() ? touched : WholeImage());
}

void TZmPencil::PaintRing(const TRect& area, int ring) {
  TCanvas& canvas = WorkBmp->Canvas();
  const TColor c = RingPen(canvas, ring) & 0xFFFFFF;
  if (FullRedraw || !HasCoverage()) {
    // The whole point list stroked as one path at every move: the full redraw, which the
    // coverage must match, and the fallback without it.
    HDC dc = canvas.Handle();
    BeginPath(dc);
    for (std::size_t i = 0; i < std::size_t(LastIndex); ++i) {
      MoveToEx(dc, Points[i].X, Points[i].Y, nullptr);
      LineTo(dc, Points[i + 1].X, Points[i + 1].Y);
    }
    EndPath(dc);
    StrokePath(dc);
    return;
  }
  const BYTE blue = BYTE(GetBValue(c)), green = BYTE(GetGValue(c)), red = BYTE(GetRValue(c));
  const std::uint16_t mark = std::uint16_t(ring + 1);
  for (int y = area.Top; y < area.Bottom; ++y) {
    BYTE* w = WorkBmp->ScanLine(y) + 3 * area.Left;
    const std::uint16_t* cover = cover_.data() + std::size_t(y) * std::size_t(Width);
    for (int x = area.Left; x < area.Right; ++x, w += 3) {
      if (cover[x] != mark) continue;
      w[0] = blue;
      w[1] = green;
      w[2] = red;
    }
  }
}

void TZmPencil::OnMouseDown(TShiftState, int x, int y) {
  BeginCall();
  LastIndex = 0;
  Points[0] = Point(x, y);
  Finished = true;
  extra_ = TRect{};
  BeginDrawState();
  // Without room for the coverage a stroke is redrawn from its points at every move.
  if (!mask_) mask_ = Bitmap24();
  mask_->SetSize(Width, Height);
  try {
    cover_.assign(std::size_t(Width) * std::size_t(Height), 0);
  } catch (const std::bad_alloc&) {
    std::vector<std::uint16_t>().swap(cover_);
  }
}

void TZmPencil::OnMouseMove(TShiftState, int x, int y) {
  BeginCall();
  // A move without a press on this object has no snapshot to draw over.
  if (!Finished || !AddPoint(x, y)) return;
  const bool dot = LastIndex == 1 && Points[0] == Point(x, y);
  const int reach = PenReach(StrokeWidth);
  // A 1-pixel line leaves out its end, so the newest point (the release point, the pixel
  // under the pointer) is set on its own; wider pens have round ends that cover it.
  const TRect extra = dot                ? SegmentBox(Point(x, y), Point(x + 1, y + 1), reach)
                      : StrokeWidth <= 1 ? Rect(x, y, x + 1, y + 1)
                                         : TRect{};
  // Only the new segment and what the last redraw painted beyond the segments can differ.
  const TRect touched = AreaUnion(
      AreaUnion(SegmentBox(Points[std::size_t(LastIndex) - 1], Point(x, y), reach), extra), extra_);
  extra_ = extra;
  CoverNewSegment(1, reach);
  const TRect area = StrokeArea(touched);
  if (AreaEmpty(area)) return;
  ClearWork(area);
  if (dot) {
    // A click without movement: a dot.
    TCanvas& canvas = WorkBmp->Canvas();
    RingPen(canvas, 0);
    canvas.MoveTo(x, y);
    canvas.LineTo(x + 1, y + 1);
  } else {
    PaintRing(area, 0);
    if (StrokeWidth <= 1) SetPixelV(WorkBmp->Canvas().Handle(), x, y, Color);
  }
  EndDrawArea(area);
}

void TZmPencil::OnMouseUp(TShiftState shift, int x, int y) {
  BeginCall();
  if (!Finished) return;
  OnMouseMove(shift, x, y);
  Commit();
}

void TZmPencil::SetValue(TColor color, int, int, int p4, int p5, int p6) {
  Color = color;
  StrokeWidth = p4;
  PenStyle = DWORD(p5);
  BrushStyle = DWORD(p6);
  if (color == TransColor) Opacity = 100;
}

void TZmEraser::SetValue(TColor color, int p2, int p3, int p4, int p5, int p6) {
  TZmPencil::SetValue(color, p2, p3, p4, p5, p6);
  Opacity = 100;
}

// ---- brush --------------------------------------------------------------------------------

void TZmBrush::SetValue(TColor color, int, int, int p4, int p5, int p6) {
  Color = color;
  StrokeWidth = int(std::uint32_t(p4) >> 16);
  SoftRings = BYTE(p4 & 0xFF);
  PenStyle = DWORD(p5);
  BrushStyle = DWORD(p6);
  if (color == TransColor) Opacity = 100;
}

TColor TZmBrush::RingPen(TCanvas& canvas, int ring) {
  LOGBRUSH lb;
  lb.lbStyle = BrushStyle;
  lb.lbColor = Color;
  lb.lbHatch = 0;
  const int width = (SoftRings - ring) * 2 + StrokeWidth;
  HPEN pen = ExtCreatePen(PenStyle, DWORD(width), lb, 0, nullptr);
  const bool made = pen != nullptr;
  canvas.Pen().SetHandle(std::move(pen));
  // A pen that cannot be made leaves the canvas's own: thin and black.
  return made ? Color : canvas.Pen().Color();
}

bool TZmBrush::SegmentsAddUp() const {
  return (PenStyle & PS_TYPE_MASK) != PS_COSMETIC || (PenStyle & PS_STYLE_MASK) != PS_DOT;
}

void TZmBrush::OnMouseMove(TShiftState, int x, int y) {
  BeginCall();
  if (!Finished || LastIndex + 1 >= kStrokePoints) return;
  Finished = false;
  AddPoint(x, y);
  Opacity = IntMax(Opacity, 20);
  // Every ring is drawn from the same path, so the widest one bounds what the move changes.
  // A brush in the transparent colour draws the widest ring only.
  const int reach = PenReach(SoftRings * 2 + StrokeWidth);
  const int rings = Color == TransColor ? 1 : SoftRings + 1;
  CoverNewSegment(rings, reach);
  const TRect area = StrokeArea(SegmentBox(Points[std::size_t(LastIndex) - 1], Point(x, y), reach));
  if (!AreaEmpty(area)) {
    ClearWork(area);
    // Rings from the widest inwards; each blend fades what the wider rings left outside it.
    for (int i = 0; i < rings; ++i) {
      PaintRing(area, i);
      const int opacity = Color == TransColor ? 100 : i == SoftRings ? Opacity : Opacity - 20;
      BlendRect(*WorkBmp, *SnapBmp, area, opacity);
    }
    BlendRect(*WorkBmp, *SnapBmp, area, Opacity);
    ShowArea(area);
  }
  Finished = true;
}

void TZmBrush::OnMouseUp(TShiftState shift, int x, int y) {
  BeginCall();
  if (!Finished) return;
  OnMouseMove(shift, x, y);
  Commit();
}

// ---- fill ---------------------------------------------------------------------------------

void TZmFill::SetValue(TColor color, int, int, int, int, int) { Color = color; }

void TZmFill::OnMouseDown(TShiftState, int, int) {
  BeginCall();
  pressed_ = true;
  BeginDrawState();
}

void TZmFill::OnMouseMove(TShiftState, int, int) { BeginCall(); }

void TZmFill::OnMouseUp(TShiftState, int x, int y) {
  BeginCall();
  if (!pressed_) return;
  pressed_ = false;
  TCanvas& work = WorkBmp->Canvas();
  BitBlt(work.Handle(), 0, 0, Width, Height, SnapBmp->Canvas().Handle(), 0, 0, SRCCOPY);
  work.Brush().SetColor(Color);
  // Outside the image there is no colour to fill; the snapshot is committed unchanged.
  const TColor target = work.Pixels(x, y);
  if (target != CLR_INVALID) ExtFloodFill(work.Handle(), x, y, target, FLOODFILLSURFACE);
  BlendChanged(*WorkBmp, *SnapBmp, Width, Height, Opacity);
  EndDrawState();
  Commit();
}

// ---- spray --------------------------------------------------------------------------------

namespace {

SprayHost* g_sprayHost = nullptr;
std::uint32_t g_randSeed = 0;

// A uniform integer 0..n-1 from a linear congruential generator; 0 when n < 1.
int RandomBelow(int n) {
  g_randSeed = g_randSeed * 134775813u + 1u;
  if (n < 1) return 0;
  return int((std::uint64_t(g_randSeed) * std::uint64_t(n)) >> 32);
}

std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::int64_t SprayHost::Now() { return SteadyMs(); }

void SprayHost::Pause(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void InstallSprayHost(SprayHost* host) { g_sprayHost = host; }

void SprayRandomize(std::uint32_t seed) { g_randSeed = seed; }

void SprayPoint(int CX, int CY, int R, TPoint& P) {
  const int q = RandomBelow(4) + 1;
  const int d = RandomBelow(R) + 1;
  const int n = RandomBelow(359) + 1;
  const double a = n / 57.325;
  const int dx = int(std::trunc(std::cos(a) * d));
  const int dy = int(std::trunc(std::sin(a) * d));
  switch (q) {
    case 1:
      P = Point(CX - dx, CY - dy);
      break;
    case 2:
      P = Point(CX - dx, CY + dy);
      break;
    case 3:
      P = Point(CX + dx, CY - dy);
      break;
    default:
      P = Point(CX + dx, CY + dy);
      break;
  }
}

TZmSpray::~TZmSpray() { *alive_ = false; }

void TZmSpray::SetValue(TColor color, int, int, int p4, int, int) {
  Color = color;
  StrokeWidth = p4;
}

void TZmSpray::OnMouseDown(TShiftState, int x, int y) {
  pressed_ = true;
  // Calls made from inside the loop leave the report to the bursts.
  if (!running_) BeginCall();
  if (running_) {
    // A new press handled with the previous release: the loop carries on at the new point.
    Stop = false;
    restart_ = true;
    restartPress_ = true;
    restartX_ = x;
    restartY_ = y;
    return;
  }
  RunLoop(x, y, true);
}

void TZmSpray::OnMouseMove(TShiftState, int x, int y) {
  if (!running_) BeginCall();
  if (running_) {
    // The running loop takes the new centre over once its message handling returns.
    restart_ = true;
    restartX_ = x;
    restartY_ = y;
    return;
  }
  // Only without a host, where every call sprays one burst, is a press open here.
  if (pressed_) RunLoop(x, y, false);
}

void TZmSpray::OnMouseUp(TShiftState, int, int) {
  if (!running_) BeginCall();
  pressed_ = false;
  Stop = true;
}

TRect TZmSpray::SeriesBox() const {
  const int r = StrokeWidth / 2;
  return Rect(centreX_ - r, centreY_ - r, centreX_ + r + 1, centreY_ + r + 1);
}

void TZmSpray::StartSeries(int x, int y, std::int64_t seed, bool press) {
  // After a burst the view, the image and the work bitmap all hold the same picture, so a
  // series that follows another needs a new snapshot but no new view. An image of another
  // depth holds the nearest colours of what was committed, so there everything is redone.
  if (press || PixelFormatBits(ImageCanvas->Bitmap().PixelFormat()) != 24)
    BeginDrawState();
  else
    TakeSnapshot();
  SprayRandomize(std::uint32_t(seed));
  centreX_ = x;
  centreY_ = y;
  ClearWork(RedrawArea(SeriesBox()));
}

void TZmSpray::Burst() {
  BeginCall();
  const int r = StrokeWidth / 2;
  HDC dc = WorkBmp->Canvas().Handle();
  for (int i = 0; i < 10 * r; ++i) {
    TPoint p;
    SprayPoint(centreX_, centreY_, r, p);
    SetPixelV(dc, p.X, p.Y, Color);
  }
  // Earlier bursts of the series fade with every blend, so the whole series is redone.
  EndDrawArea(RedrawArea(SeriesBox()));
  Commit();
}

void TZmSpray::RunLoop(int x, int y, bool press) {
  if (StrokeWidth / 2 < 1) return;
  SprayHost* const host = g_sprayHost;
  Stop = false;
  restart_ = false;
  restartPress_ = false;
  if (!host) {
    StartSeries(x, y, SteadyMs(), press);
    Burst();
    return;
  }
  StartSeries(x, y, host->Now(), press);
  running_ = true;
  const std::shared_ptr<bool> alive = alive_;
  std::int64_t deadline = host->Now() + kSprayInterval;
  for (;;) {
    Burst();
    const std::int64_t now = host->Now();
    if (now < deadline) {
      host->Pause(int(deadline - now));
    } else {
      deadline = now;  // running late: keep the interval from here on, do not catch up
    }
    host->ProcessMessages();
    if (!*alive) return;  // freed while its messages ran: touch nothing
    if (Stop) break;
    deadline += kSprayInterval;
    if (restart_) {
      // A new series at the moved point; its first burst comes at once.
      restart_ = false;
      StartSeries(restartX_, restartY_, host->Now(), restartPress_);
      restartPress_ = false;
      deadline = host->Now() + kSprayInterval;
    }
  }
  running_ = false;
}
