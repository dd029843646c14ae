#include "paint/ov_FreehandTools.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <thread>

#include "paint/ov_BmpEffects.h"

// ---- pencil and eraser --------------------------------------------------------------------

bool TZmPencil::AddPoint(int x, int y) {
  if (LastIndex + 1 >= kStrokePoints) return false;
  ++LastIndex;
  Points[std::size_t(LastIndex)] = Point(x, y);
  // The block of the segment that ends here, and every block after it, need a new box.
  indexed_ = std::min(indexed_, std::size_t(LastIndex - 1) / kBlockSegments);
  return true;
}

namespace {

std::unique_ptr<TBitmap> Bitmap24() {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  return bmp;
}

}  // namespace

TCanvas& TZmPencil::BeginLayer(const TRect& area) {
  layer_ = area;
  onScratch_ = !(area == WholeImage());
  if (!onScratch_) {
    ClearWork();
    return WorkBmp->Canvas();
  }
  if (!scratch_) scratch_ = Bitmap24();
  scratch_->SetSize(area.Width(), area.Height());
  TCanvas& canvas = scratch_->Canvas();
  canvas.Brush().SetColor(WhiteColor);
  canvas.FillRect(Rect(0, 0, area.Width(), area.Height()));
  if (!snapPart_) snapPart_ = Bitmap24();
  snapPart_->SetSize(area.Width(), area.Height());
  BitBlt(snapPart_->Canvas().Handle(), 0, 0, area.Width(), area.Height(),
         SnapBmp->Canvas().Handle(), area.Left, area.Top, SRCCOPY);
  return canvas;
}

void TZmPencil::BlendLayer(int opacity) {
  if (onScratch_)
    Blend(*scratch_, *snapPart_, layer_.Width(), layer_.Height(), opacity);
  else
    Blend(*WorkBmp, *SnapBmp, Width, Height, opacity);
}

void TZmPencil::EndLayer() {
  if (!onScratch_) return;
  BitBlt(WorkBmp->Canvas().Handle(), layer_.Left, layer_.Top, layer_.Width(), layer_.Height(),
         scratch_->Canvas().Handle(), 0, 0, SRCCOPY);
}

void TZmPencil::FindSegments(int reach) {
  segments_.clear();
  // The layer grown by the pen's reach: a segment can paint inside the layer only when it
  // meets this box.
  const int l = int(std::max<long long>((long long)layer_.Left - reach, INT_MIN));
  const int t = int(std::max<long long>((long long)layer_.Top - reach, INT_MIN));
  const int r = int(std::min<long long>((long long)layer_.Right + reach, INT_MAX));
  const int b = int(std::min<long long>((long long)layer_.Bottom + reach, INT_MAX));
  const TPoint* p = Points.data();
  // Segments first..last-1: a segment misses the box when both its ends lie beyond one side.
  auto scan = [&](std::size_t first, std::size_t last) {
    const std::size_t count = std::min(last - first, kBlockSegments);
    BYTE o[kBlockSegments + 1];
    for (std::size_t i = 0; i <= count; ++i) {
      const int x = p[first + i].X, y = p[first + i].Y;
      o[i] = BYTE((x < l) | (x >= r) << 1 | (y < t) << 2 | (y >= b) << 3);
    }
    for (std::size_t i = 0; i < count; ++i)
      if ((o[i] & o[i + 1]) == 0) segments_.push_back(int(first + i));
  };
  // Whole blocks are passed over by their boxes, so a move costs little more at the end of a
  // long stroke than of a short one.
  const std::size_t segs = std::size_t(LastIndex), blocks = segs / kBlockSegments;
  if (blockBoxes_.size() < blocks) blockBoxes_.resize(blocks);
  for (; indexed_ < blocks; ++indexed_) {
    const std::size_t first = indexed_ * kBlockSegments;
    TRect box = Rect(p[first].X, p[first].Y, p[first].X, p[first].Y);
    for (std::size_t i = first + 1; i <= first + kBlockSegments; ++i) {
      box.Left = std::min(box.Left, p[i].X);
      box.Top = std::min(box.Top, p[i].Y);
      box.Right = std::max(box.Right, p[i].X);
      box.Bottom = std::max(box.Bottom, p[i].Y);
    }
    blockBoxes_[indexed_] = box;  // the corners themselves, right and bottom included
  }
  for (std::size_t k = 0; k < blocks; ++k) {
    const TRect& box = blockBoxes_[k];
    if (box.Left < r && box.Right >= l && box.Top < b && box.Bottom >= t)
      scan(k * kBlockSegments, (k + 1) * kBlockSegments);
  }
  for (std::size_t first = blocks * kBlockSegments; first < segs; first += kBlockSegments)
    scan(first, std::min(segs, first + kBlockSegments));
}

void TZmPencil::StrokePoints(TCanvas& canvas) {
  const int ox = LayerOrigin().X, oy = LayerOrigin().Y;
  HDC dc = canvas.Handle();
  BeginPath(dc);
  for (const int i : segments_) {
    const TPoint& a = Points[std::size_t(i)];
    const TPoint& b = Points[std::size_t(i) + 1];
    MoveToEx(dc, a.X - ox, a.Y - oy, nullptr);
    LineTo(dc, b.X - ox, b.Y - oy);
  }
  EndPath(dc);
  StrokePath(dc);
}

void TZmPencil::OnMouseDown(TShiftState, int x, int y) {
  BeginCall();
  LastIndex = 0;
  Points[0] = Point(x, y);
  indexed_ = 0;
  Finished = true;
  extra_ = TRect{};
  BeginDrawState();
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
  const TRect area = RedrawArea(touched);
  if (AreaEmpty(area)) return;
  TCanvas& canvas = BeginLayer(area);
  FindSegments(reach);
  canvas.Pen().SetStyle(psSolid);
  canvas.Pen().SetColor(Color);
  canvas.Pen().SetWidth(StrokeWidth);
  const int ox = LayerOrigin().X, oy = LayerOrigin().Y;
  if (dot) {
    // A click without movement: a dot.
    canvas.MoveTo(x - ox, y - oy);
    canvas.LineTo(x + 1 - ox, y + 1 - oy);
  } else {
    StrokePoints(canvas);
    if (StrokeWidth <= 1) SetPixelV(canvas.Handle(), x - ox, y - oy, Color);
  }
  EndLayer();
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

void TZmBrush::OnMouseMove(TShiftState, int x, int y) {
  BeginCall();
  if (!Finished || LastIndex + 1 >= kStrokePoints) return;
  Finished = false;
  AddPoint(x, y);
  Opacity = IntMax(Opacity, 20);
  // Every ring is drawn from the same path, so the widest one bounds what the move changes.
  const int reach = PenReach(SoftRings * 2 + StrokeWidth);
  const TRect area = RedrawArea(SegmentBox(Points[std::size_t(LastIndex) - 1], Point(x, y), reach));
  if (!AreaEmpty(area)) {
    TCanvas& canvas = BeginLayer(area);
    FindSegments(reach);
    // Rings from the widest inwards; each blend fades what the wider rings left outside it.
    for (int i = 0; i <= SoftRings; ++i) {
      LOGBRUSH lb;
      lb.lbStyle = BrushStyle;
      lb.lbColor = Color;
      lb.lbHatch = 0;
      const int width = (SoftRings - i) * 2 + StrokeWidth;
      canvas.Pen().SetHandle(ExtCreatePen(PenStyle, DWORD(width), lb, 0, nullptr));
      StrokePoints(canvas);
      if (Color == TransColor) {
        BlendLayer(100);
        break;
      }
      BlendLayer(i == SoftRings ? Opacity : Opacity - 20);
    }
    BlendLayer(Opacity);
    EndLayer();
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
