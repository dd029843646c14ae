// The drawing-tool family. Every tool draws into its own 24-bit work bitmap,
// mixes it with a snapshot of the image at the tool's opacity, shows it zoomed
// with the grid and finally copies the result into the image.
#pragma once

#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

#include "platform/gdi/Graphics.h"

// A tool's fixed list of N points, all (0, 0) at first. The freehand tools and the lasso are
// made at every tool choice (the pencil at start-up) and a path uses few of their 65535 places:
// the list's memory comes zeroed and untouched from the system, where filling half a megabyte
// with zeros would take a fresh page for every 4 KB of it.
template <std::size_t N>
class TPointList {
  static_assert(std::is_trivially_copyable_v<TPoint>, "zero bytes must make the point (0, 0)");

 public:
  TPointList() : points_(static_cast<TPoint*>(std::calloc(N, sizeof(TPoint)))) {
    if (!points_) throw std::bad_alloc();
  }
  ~TPointList() { std::free(points_); }
  TPointList(const TPointList&) = delete;
  TPointList& operator=(const TPointList&) = delete;

  TPoint& operator[](std::size_t i) { return points_[i]; }
  const TPoint& operator[](std::size_t i) const { return points_[i]; }
  TPoint& back() { return points_[N - 1]; }
  const TPoint& back() const { return points_[N - 1]; }
  TPoint* data() { return points_; }
  const TPoint* data() const { return points_; }
  static constexpr std::size_t size() { return N; }

 private:
  TPoint* points_;
};

// The editor's tool numbers, one for each tool button; the editor's tool table gives the class
// each one makes. The text tool makes none.
enum : int {
  kToolPencil = 100,
  kToolBrush = 101,
  kToolLine = 102,
  kToolCurve = 103,
  kToolRectFilled = 104,
  kToolRect = 105,
  kToolRndRectFilled = 106,
  kToolRndRect = 107,
  kToolEllipseFilled = 108,
  kToolEllipse = 109,
  kToolEraser = 110,
  kToolFill = 111,
  kToolDropper = 112,
  kToolSpray = 113,
  kToolText = 114,
  kToolMoveScale = 115,
  kToolSelectBas = 116,
  kToolSelectAdv = 117,
};

class TZmPaint {
 public:
  TZmPaint(TCanvas* imageCanvas, TCanvas* viewCanvas, int width, int height, int zoom, int opacity);
  virtual ~TZmPaint();
  TZmPaint(const TZmPaint&) = delete;
  TZmPaint& operator=(const TZmPaint&) = delete;

  virtual void OnMouseMove(TShiftState shift, int x, int y) = 0;
  virtual void OnMouseDown(TShiftState shift, int x, int y) = 0;
  virtual void OnMouseUp(TShiftState shift, int x, int y) = 0;
  virtual void SetValue(TColor color, int p2, int p3, int p4, int p5, int p6) = 0;
  // Sets the current point; with Shift it keeps to the 45-degree diagonal through the start.
  virtual void CheckShiftState(TShiftState shift, int x, int y);
  // Sizes the bitmaps and takes the snapshot of the image.
  virtual void BeginDrawState();
  // Blends, enlarges, draws the grid and shows on the view.
  virtual void EndDrawState();

  // True while a tool runs a loop of its own (the spray) and must not be freed.
  virtual bool Busy() const { return false; }

  // What the last mouse call (OnMouseDown, OnMouseMove or OnMouseUp) changed, so that the
  // caller repaints only that: ChangedView in pixels of ViewCanvas (the whole view after a full
  // redraw), ChangedImage in pixels of ImageCanvas. Both are empty when the call changed
  // nothing. While the spray's loop runs, each burst reports its own: read them in
  // SprayHost::ProcessMessages, before the waiting events are handled.
  TRect ChangedView() const { return changedView_; }
  TRect ChangedImage() const { return changedImage_; }

  TCanvas* ImageCanvas = nullptr;
  TCanvas* ViewCanvas = nullptr;
  int Width = 0;
  int Height = 0;
  int Zoom = 0;
  int Opacity = 0;
  std::unique_ptr<TBitmap> ZoomBmp;
  std::unique_ptr<TBitmap> SnapBmp;
  std::unique_ptr<TBitmap> WorkBmp;
  int StrokeWidth = 0;
  DWORD PenStyle = 0;
  DWORD BrushStyle = 0;
  int CurX = 0;
  int CurY = 0;
  int StartX = 0;
  int StartY = 0;
  TColor Color = 0;
  int ResultLeft = 0;
  int ResultTop = 0;
  bool Finished = false;

  // Every redraw covers the whole image and view, as the tests' reference; otherwise a redraw
  // redoes only the rectangle its drawing changed, with the same pixels.
  bool FullRedraw = false;

 protected:
  // Fills the whole work bitmap, or a rectangle of it, with WhiteColor, the mark of an
  // untouched pixel.
  void ClearWork();
  void ClearWork(const TRect& area);
  // The rectangle a redraw must redo when its drawing changed the work bitmap only inside
  // `touched` (image pixels): touched, clipped to the image, once the view shows the work
  // bitmap; the whole image before that. It is also kept for the next commit.
  TRect RedrawArea(const TRect& touched);
  // EndDrawState over one rectangle: blend, enlarge, grid and show only that.
  void EndDrawArea(const TRect& area);
  // Copies onto the image what changed in the work bitmap since the last commit.
  void Commit();
  // The last three steps of EndDrawState, over the whole image or one rectangle of it.
  void ShowWork();
  void ShowArea(const TRect& area);
  // A new snapshot of the image that keeps the view as it is (it shows the image already).
  void TakeSnapshot();
  // The view may no longer show the work bitmap: the next redraw covers everything.
  void ResyncView() { viewSynced_ = false; }
  // Starts the redraw of a rubber-band figure that paints only inside `box` (image pixels):
  // clears, and returns, the rectangle that the figure drawn last and this one cover.
  TRect BeginFigure(const TRect& box);
  // Copies the composed ZoomBmp onto the whole view.
  void ShowZoom();
  // True once BeginDrawState has sized the snapshot and the work bitmap to the image.
  bool StrokeBegun() const;

  // Starts the report of a mouse call: nothing changed yet.
  void BeginCall();
  // Adds to the report of the current call.
  void MarkView(const TRect& r);
  void MarkImage(const TRect& r);
  TRect WholeView() const { return Rect(0, 0, Width * Zoom, Height * Zoom); }
  TRect WholeImage() const { return Rect(0, 0, Width, Height); }

 private:
  TRect changedView_;
  TRect changedImage_;
  bool viewSynced_ = false;
  TRect pending_;  // changed in the work bitmap since the last commit
  TRect figure_;   // the box of the figure drawn last
};

// Rectangles, right and bottom excluded; an empty one has no width or no height.
bool AreaEmpty(const TRect& r);
TRect AreaUnion(const TRect& a, const TRect& b);
TRect AreaIntersect(const TRect& a, const TRect& b);
// The box of the segment from a to b with everything a pen reaching `reach` pixels beyond its
// centre line paints there.
TRect SegmentBox(const TPoint& a, const TPoint& b, int reach);
// How far a pen of this width paints beyond its centre line, with a pixel to spare.
int PenReach(int width);
