#include "paint/ov_FreehandTools.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "paint/ov_BmpEffects.h"

// ---- pencil and eraser --------------------------------------------------------------------

bool TZmPencil::AddPoint(int x, int y) {
  if (LastIndex + 1 >= kStrokePoints) return false;
  ++LastIndex;
  Points[std::size_t(LastIndex)] = Point(x, y);
  return true;
}

void TZmPencil::StrokePoints() {
  HDC dc = WorkBmp->Canvas().Handle();
  BeginPath(dc);
  for (int i = 0; i < LastIndex; ++i) {
    const TPoint& a = Points[std::size_t(i)];
    const TPoint& b = Points[std::size_t(i) + 1];
    MoveToEx(dc, a.X, a.Y, nullptr);
    LineTo(dc, b.X, b.Y);
  }
  EndPath(dc);
  StrokePath(dc);
}

void TZmPencil::OnMouseDown(TShiftState, int x, int y) {
  BeginCall();
  LastIndex = 0;
  Points[0] = Point(x, y);
  Finished = true;
  BeginDrawState();
}

void TZmPencil::OnMouseMove(TShiftState, int x, int y) {
  BeginCall();
  // A move without a press on this object has no snapshot to draw over.
  if (!Finished || !AddPoint(x, y)) return;
  ClearWork();
  TCanvas& canvas = WorkBmp->Canvas();
  canvas.Pen().SetStyle(psSolid);
  canvas.Pen().SetColor(Color);
  canvas.Pen().SetWidth(StrokeWidth);
  if (LastIndex == 1 && Points[0] == Point(x, y)) {
    // A click without movement: a dot.
    canvas.MoveTo(x, y);
    canvas.LineTo(x + 1, y + 1);
  } else {
    StrokePoints();
    // A 1-pixel line leaves out its end, so the newest point (the release point, the pixel
    // under the pointer) would stay unpainted; wider pens have round ends that cover it.
    if (StrokeWidth <= 1) SetPixelV(canvas.Handle(), x, y, Color);
  }
  EndDrawState();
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
  ClearWork();
  TCanvas& canvas = WorkBmp->Canvas();
  // Rings from the widest inwards; each blend fades what the wider rings left outside it.
  for (int i = 0; i <= SoftRings; ++i) {
    LOGBRUSH lb;
    lb.lbStyle = BrushStyle;
    lb.lbColor = Color;
    lb.lbHatch = 0;
    const int width = (SoftRings - i) * 2 + StrokeWidth;
    canvas.Pen().SetHandle(ExtCreatePen(PenStyle, DWORD(width), lb, 0, nullptr));
    StrokePoints();
    if (Color == TransColor) {
      Blend(*WorkBmp, *SnapBmp, Width, Height, 100);
      break;
    }
    Blend(*WorkBmp, *SnapBmp, Width, Height, i == SoftRings ? Opacity : Opacity - 20);
  }
  Blend(*WorkBmp, *SnapBmp, Width, Height, Opacity);
  ShowWork();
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
    restartX_ = x;
    restartY_ = y;
    return;
  }
  RunLoop(x, y);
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
  if (pressed_) RunLoop(x, y);
}

void TZmSpray::OnMouseUp(TShiftState, int, int) {
  if (!running_) BeginCall();
  pressed_ = false;
  Stop = true;
}

void TZmSpray::StartSeries(int x, int y, std::int64_t seed) {
  BeginDrawState();
  ClearWork();
  SprayRandomize(std::uint32_t(seed));
  centreX_ = x;
  centreY_ = y;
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
  EndDrawState();
  Commit();
}

void TZmSpray::RunLoop(int x, int y) {
  if (StrokeWidth / 2 < 1) return;
  SprayHost* const host = g_sprayHost;
  Stop = false;
  restart_ = false;
  if (!host) {
    StartSeries(x, y, SteadyMs());
    Burst();
    return;
  }
  StartSeries(x, y, host->Now());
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
      StartSeries(restartX_, restartY_, host->Now());
      deadline = host->Now() + kSprayInterval;
    }
  }
  running_ = false;
}
