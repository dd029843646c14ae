// What a mouse call reports as changed, and moves that redraw only part of the view against a
// tool that redraws everything at every move.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "paint/ov_FreehandTools.h"
#include "paint/ov_SelectTools.h"
#include "paint/ov_ShapeTools.h"
#include "paint_fixture.h"

namespace {

using paint_test::PixelAt;

enum Kind { kDown, kMove, kUp };
struct Event {
  Kind kind;
  int x;
  int y;
  TShiftState shift = 0;
};

void Send(TZmPaint& tool, const Event& e) {
  switch (e.kind) {
    case kDown:
      tool.OnMouseDown(e.shift, e.x, e.y);
      break;
    case kMove:
      tool.OnMouseMove(e.shift, e.x, e.y);
      break;
    case kUp:
      tool.OnMouseUp(e.shift, e.x, e.y);
      break;
  }
}

// The box of the pixels where two bitmaps of one size and depth differ; empty when none.
TRect Differences(const TBitmap& a, const TBitmap& b) {
  TRect r{};
  bool any = false;
  if (!a.Handle() || !b.Handle()) return r;
  const std::size_t rowBytes = std::size_t(a.Handle()->stride);
  for (int y = 0; y < a.Height(); ++y) {
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), rowBytes) == 0) continue;
    for (int x = 0; x < a.Width(); ++x) {
      if (a.Handle()->Get(x, y) == b.Handle()->Get(x, y)) continue;
      if (!any) {
        r = Rect(x, y, x + 1, y + 1);
        any = true;
      }
      r = AreaUnion(r, Rect(x, y, x + 1, y + 1));
    }
  }
  return r;
}

bool Covers(const TRect& outer, const TRect& inner) {
  return AreaEmpty(inner) || AreaUnion(outer, inner) == outer;
}

std::unique_ptr<TBitmap> CopyOf(const TBitmap& b) {
  auto c = std::make_unique<TBitmap>();
  c->Assign(b);
  return c;
}

class ChangedAreaTest : public PaintFixture {
 public:
  template <class Tool>
  std::unique_ptr<Tool> Make(int opacity) {
    return MakeTool<Tool>(opacity);
  }
};

// Whatever a call changes on the view or in the image lies inside what it reports.
TEST_F(ChangedAreaTest, ReportsCoverEveryChangedPixel) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TZmPaint>(ChangedAreaTest&)> make;
  };
  TBitmap sel;
  const Case cases[] = {
      {"pencil",
       [](ChangedAreaTest& t) {
         auto p = t.Make<TZmPencil>(50);
         p->SetValue(RGB(200, 0, 0), 0, 0, 2, int(PS_GEOMETRIC), int(BS_SOLID));
         return std::unique_ptr<TZmPaint>(std::move(p));
       }},
      {"brush",
       [](ChangedAreaTest& t) {
         auto p = t.Make<TZmBrush>(60);
         p->SetValue(RGB(0, 200, 0), 0, 0, 3 * 65536 + 2, int(PS_GEOMETRIC), int(BS_SOLID));
         return std::unique_ptr<TZmPaint>(std::move(p));
       }},
      {"ellipse",
       [](ChangedAreaTest& t) {
         auto p = t.Make<TZmEllipse>(100);
         p->SetValue(RGB(0, 0, 200), 0, 0, 3, 0, 0);
         return std::unique_ptr<TZmPaint>(std::move(p));
       }},
      {"rectangle selection",
       [&sel](ChangedAreaTest& t) {
         auto p = t.Make<TZmSelectBas>(100);
         p->SetValue(0, 0, 0, &sel, 0, 0);
         return std::unique_ptr<TZmPaint>(std::move(p));
       }},
      {"dropper", [](ChangedAreaTest& t) { return t.Make<TZmDropper>(100); }},
  };
  const std::vector<Event> events = {{kDown, 3, 3},  {kMove, 6, 4}, {kMove, 9, 9},
                                     {kMove, 5, 12}, {kMove, 4, 4}, {kUp, 4, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeImage(16, 16, 4);
    auto tool = c.make(*this);
    for (const Event& e : events) {
      SCOPED_TRACE(testing::Message() << "event " << e.kind << " at " << e.x << "," << e.y);
      const auto viewBefore = CopyOf(*view), imageBefore = CopyOf(*image);
      Send(*tool, e);
      EXPECT_TRUE(Covers(tool->ChangedView(), Differences(*viewBefore, *view)));
      EXPECT_TRUE(Covers(tool->ChangedImage(), Differences(*imageBefore, *image)));
    }
  }
}

TEST_F(ChangedAreaTest, CallsThatChangeNothingReportNothing) {
  auto pencil = MakeTool<TZmPencil>(100);
  pencil->SetValue(clBlack, 0, 0, 1, int(PS_GEOMETRIC), int(BS_SOLID));
  pencil->OnMouseDown(0, 2, 2);
  EXPECT_TRUE(AreaEmpty(pencil->ChangedView()));
  pencil->OnMouseMove(0, 5, 5);
  EXPECT_FALSE(AreaEmpty(pencil->ChangedView()));
  EXPECT_TRUE(AreaEmpty(pencil->ChangedImage()));  // the image changes at the release
  pencil->OnMouseUp(0, 5, 5);
  EXPECT_FALSE(AreaEmpty(pencil->ChangedImage()));
  // The fill acts at the release only.
  auto fill = MakeTool<TZmFill>(100);
  fill->SetValue(clBlack, 0, 0, 0, 0, 0);
  fill->OnMouseDown(0, 2, 2);
  fill->OnMouseMove(0, 3, 3);
  EXPECT_TRUE(AreaEmpty(fill->ChangedView()));
  EXPECT_TRUE(AreaEmpty(fill->ChangedImage()));
}

// ---- moves against the full redraw ---------------------------------------------------------

// A 64-bit FNV-1a hash of a bitmap's rows, to compare many states without keeping them.
std::uint64_t HashOf(const TBitmap& b) {
  std::uint64_t h = 1469598103934665603ull;
  const HBITMAP& dib = b.Handle();
  if (!dib) return h;
  const std::size_t bytes = std::size_t(dib->width) * std::size_t(dib->bitCount) / 8;
  for (int y = 0; y < b.Height(); ++y) {
    const BYTE* row = b.ScanLine(y);
    for (std::size_t i = 0; i < bytes; ++i) h = (h ^ row[i]) * 1099511628211ull;
  }
  return h;
}

struct Step {
  enum Kind { kDown, kMove, kUp, kStage } kind;
  int x = 0;
  int y = 0;
  TShiftState shift = 0;
};
using Script = std::vector<Step>;

struct ToolSetup {
  std::string name;
  std::function<std::unique_ptr<TZmPaint>(TCanvas*, TCanvas*, int w, int h, int zoom)> make;
  bool curve = false;      // three presses a figure, the stage set before each
  bool moveScale = false;  // drags a floating selection, the handle code set before each press
  int color = 0;           // and the width, for the curve's stage calls
  int width = 1;
};

template <class Tool>
ToolSetup ToolCase(std::string name, int opacity, TColor color, int p4, int p5 = 0, int p6 = 0,
                   int p3 = 0) {
  ToolSetup t;
  t.name = name + " at " + std::to_string(opacity) + "%";
  t.make = [=](TCanvas* image, TCanvas* view, int w, int h, int zoom) {
    auto tool = std::make_unique<Tool>(image, view, w, h, zoom, opacity);
    tool->SetValue(color, 0, p3, p4, p5, p6);
    return std::unique_ptr<TZmPaint>(std::move(tool));
  };
  t.color = int(color);
  t.width = p4;
  return t;
}

// The image, the view and the tool of one run, and the states it went through.
class World : public SprayHost {
 public:
  World(const ToolSetup& setup, int w, int h, int zoom, TPixelFormat imageFormat,
        TPixelFormat viewFormat, bool fullRedraw, std::uint32_t seed, bool trimView = false)
      : setup_(setup) {
    std::mt19937 rng(seed);
    image_.SetPixelFormat(imageFormat);
    image_.SetSize(w, h);
    // Blocks of a few colours, white and the transparent colour among them, and some noise.
    const TColor palette[] = {clWhite,          paint_test::kTrans, paint_test::kBackground,
                              RGB(10, 200, 30), RGB(255, 255, 254), RGB(90, 90, 90)};
    for (int i = 0; i < 12; ++i) {
      TCanvas& c = image_.Canvas();
      c.Brush().SetColor(palette[rng() % 6]);
      const int x = int(rng() % unsigned(w)), y = int(rng() % unsigned(h));
      c.FillRect(Rect(x, y, x + 1 + int(rng() % 9), y + 1 + int(rng() % 9)));
    }
    for (int i = 0; i < w * h / 8; ++i)
      image_.Canvas().SetPixels(int(rng() % unsigned(w)), int(rng() % unsigned(h)),
                                RGB(rng() % 256, rng() % 256, rng() % 256));
    view_.SetPixelFormat(viewFormat);
    // A view that ends inside the last column and row of blocks: the tools must stop at it.
    view_.SetSize(w * zoom - (trimView ? zoom / 2 + 1 : 0), h * zoom - (trimView ? 1 : 0));
    tool_ = setup.make(&image_.Canvas(), &view_.Canvas(), w, h, zoom);
    tool_->FullRedraw = fullRedraw;
    if (setup.moveScale) {
      // A selection with keyed-out pixels, lying partly off the image.
      sel_.SetPixelFormat(pf24bit);
      sel_.SetSize(7, 5);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
          sel_.Canvas().SetPixels(x, y,
                                  rng() % 4 == 0 ? paint_test::kTrans : RGB(x * 30, y * 40, 99));
      MoveScale().SetValue(TColor(setup.color), -2, h / 2, &sel_, kHitOutside, 0);
    }
  }

  void Run(const Script& script) {
    pending_.assign(script.begin(), script.end());
    InstallSprayHost(this);
    previous_.Assign(view_);
    while (!pending_.empty()) SendNext();
    InstallSprayHost(nullptr);
  }

  struct State {
    std::uint64_t view, work, image;
    friend bool operator==(const State& a, const State& b) {
      return a.view == b.view && a.work == b.work && a.image == b.image;
    }
  };
  std::vector<State> states;
  std::vector<std::string> labels;  // what led to each state
  int uncovered = 0;                // states whose report missed a changed view pixel
  int partial = 0;                  // moves that reported less than the whole view

  std::int64_t Now() override { return clock_; }
  void Pause(int ms) override { clock_ += ms; }
  // The spray's pump: the state after a burst, then the next event of the script.
  void ProcessMessages() override {
    Record("burst");
    if (!pending_.empty() && pending_.front().kind != Step::kDown) SendNext();
  }

 private:
  void SendNext() {
    const Step e = pending_.front();
    pending_.pop_front();
    TZmPaint& t = *tool_;
    switch (e.kind) {
      case Step::kDown:
        t.OnMouseDown(e.shift, e.x, e.y);
        break;
      case Step::kMove:
        t.OnMouseMove(e.shift, e.x, e.y);
        break;
      case Step::kUp:
        t.OnMouseUp(e.shift, e.x, e.y);
        break;
      case Step::kStage:
        if (setup_.moveScale)
          MoveScale().SetValue(TColor(setup_.color), MoveScale().SelLeft, MoveScale().SelTop, &sel_,
                               e.x, 0);
        else
          t.SetValue(TColor(setup_.color), 0, 0, setup_.width, e.x, 0);
        return;
    }
    static const char* const kNames[] = {"down", "move", "up"};
    Record(std::string(kNames[e.kind]) + " " + std::to_string(e.x) + "," + std::to_string(e.y) +
           " shift " + std::to_string(e.shift));
  }

  void Record(const std::string& label) {
    states.push_back(State{HashOf(view_), HashOf(*tool_->WorkBmp), HashOf(image_)});
    labels.push_back(label);
    if (!Covers(tool_->ChangedView(), Differences(previous_, view_))) ++uncovered;
    const TRect whole = Rect(0, 0, view_.Width(), view_.Height());
    if (!AreaEmpty(tool_->ChangedView()) && !(tool_->ChangedView() == whole)) ++partial;
    previous_.Assign(view_);
  }

  TZmMoveScale& MoveScale() { return static_cast<TZmMoveScale&>(*tool_); }

  ToolSetup setup_;
  TBitmap sel_;
  TBitmap image_;
  TBitmap view_;
  TBitmap previous_;
  std::unique_ptr<TZmPaint> tool_;
  std::deque<Step> pending_;
  std::int64_t clock_ = 1000;
};

// Strokes that wander in small steps with a few jumps and repeats, now and then beyond the
// image's edge.
Script RandomStrokes(std::mt19937& rng, int w, int h, bool curve, int strokes, int maxMoves = 14) {
  Script s;
  auto coord = [&](int n) { return int(rng() % unsigned(n + 8)) - 4; };
  const TShiftState shifts[] = {0, 0, ssShift, ssAlt, ssShift | ssAlt};
  for (int k = 0; k < strokes; ++k) {
    const int presses = curve ? 3 : 1;
    for (int stage = 0; stage < presses; ++stage) {
      if (curve) s.push_back(Step{Step::kStage, stage, 0, 0});
      int x = coord(w), y = coord(h);
      const TShiftState shift = shifts[rng() % 5];
      s.push_back(Step{Step::kDown, x, y, shift});
      const int moves = int(rng() % unsigned(maxMoves));
      for (int i = 0; i < moves; ++i) {
        const unsigned pick = rng() % 8;
        if (pick == 0) {
          x = coord(w);
          y = coord(h);
        } else if (pick == 1) {
          // The pointer reports the same position again (a dot when it is the press point).
        } else {
          x += int(rng() % 7) - 3;
          y += int(rng() % 7) - 3;
        }
        s.push_back(Step{Step::kMove, x, y, shift});
      }
      s.push_back(Step{Step::kUp, x, y, shift});
    }
  }
  return s;
}

std::vector<ToolSetup> AllDrawingTools() {
  const TColor red = RGB(200, 30, 30), trans = paint_test::kTrans;
  const int geo = int(PS_GEOMETRIC), solid = int(BS_SOLID);
  std::vector<ToolSetup> t = {
      ToolCase<TZmPencil>("pencil 1", 100, red, 1, geo, solid),
      ToolCase<TZmPencil>("pencil 1", 40, red, 1, geo, solid),
      ToolCase<TZmPencil>("pencil 2", 50, red, 2, geo, solid),
      ToolCase<TZmPencil>("pencil 4", 73, RGB(0, 0, 0), 4, geo, solid),
      ToolCase<TZmPencil>("pencil 3 in the transparent colour", 50, trans, 3, geo, solid),
      ToolCase<TZmEraser>("eraser 3", 30, trans, 3, geo, 0),
      ToolCase<TZmBrush>("brush 3+2", 100, red, 3 * 65536 + 2, geo, solid),
      ToolCase<TZmBrush>("brush 5+3", 50, RGB(20, 40, 250), 5 * 65536 + 3, geo, solid),
      ToolCase<TZmBrush>("brush 9+6", 20, red, 9 * 65536 + 6, geo, solid),
      ToolCase<TZmBrush>("brush 4+2", 0, red, 4 * 65536 + 2, geo, solid),
      ToolCase<TZmBrush>("brush 3+2 in the transparent colour", 60, trans, 3 * 65536 + 2, geo,
                         solid),
      ToolCase<TZmLine>("line 1", 100, red, 1),
      ToolCase<TZmLine>("line 4", 50, red, 4),
      ToolCase<TZmRectangle>("rectangle 2", 50, red, 2),
      ToolCase<TZmRectangle>("filled rectangle", 60, red, 1, 1),
      ToolCase<TZmRoundRect>("rounded rectangle 3", 100, red, 3, 0, 0, 10),
      ToolCase<TZmRoundRect>("filled rounded rectangle", 35, red, 1, 1, 0, 10),
      ToolCase<TZmEllipse>("ellipse 4", 50, red, 4),
      ToolCase<TZmEllipse>("filled ellipse", 100, trans, 1, 1),
      ToolCase<TZmFill>("fill", 50, red, 0),
      ToolCase<TZmFill>("fill", 100, trans, 0),
      ToolCase<TZmSpray>("spray 9", 100, red, 9),
      ToolCase<TZmSpray>("spray 7", 50, red, 7),
  };
  ToolSetup curve = ToolCase<TZmCurve>("curve 2", 50, red, 2);
  curve.curve = true;
  t.push_back(curve);
  ToolSetup thin = ToolCase<TZmCurve>("curve 1", 100, red, 1);
  thin.curve = true;
  t.push_back(thin);
  return t;
}

class RedrawTest : public ::testing::Test {
 protected:
  // Runs the script in both worlds and compares every state they pass through.
  static void RunBoth(World& fast, World& full, const Script& script) {
    fast.Run(script);
    full.Run(script);
    ASSERT_EQ(fast.states.size(), full.states.size());
    for (std::size_t i = 0; i < fast.states.size(); ++i) {
      const World::State &a = fast.states[i], &b = full.states[i];
      ASSERT_TRUE(a == b) << "after step " << i << " (" << fast.labels[i] << "): view "
                          << (a.view == b.view) << " work " << (a.work == b.work) << " image "
                          << (a.image == b.image);
    }
    EXPECT_EQ(fast.uncovered, 0);
  }

  void SetUp() override {
    SetReservedColors(paint_test::kTrans, paint_test::kInvert, paint_test::kWhite, true);
  }
  void TearDown() override {
    InstallSprayHost(nullptr);
    SetReservedColors(paint_test::kTrans, paint_test::kInvert, paint_test::kWhite, true);
  }
};

// After every move (and every burst of the spray) the view, the work bitmap and the image are
// the ones a tool that redraws everything at every move gives, and the reported rectangle holds
// every view pixel that changed.
TEST_F(RedrawTest, EveryMoveGivesTheFullRedrawsPixels) {
  struct Setting {
    int w, h, zoom;
    TPixelFormat image, view;
    bool dotted;
    bool trimView;
  };
  const Setting settings[] = {
      {24, 20, 8, pf24bit, pf24bit, true, false}, {31, 17, 3, pf8bit, pf24bit, true, false},
      {20, 26, 1, pf24bit, pf24bit, true, false}, {16, 16, 16, pf24bit, pf32bit, false, false},
      {27, 19, 2, pf8bit, pf32bit, true, false},  {18, 14, 5, pf24bit, pf16bit, true, false},
      {17, 15, 9, pf24bit, pf24bit, true, true},
  };
  int partial = 0;
  std::uint32_t seed = 1;
  for (const ToolSetup& setup : AllDrawingTools()) {
    for (const Setting& st : settings) {
      SCOPED_TRACE(testing::Message() << setup.name << ", " << st.w << "x" << st.h << " zoom "
                                      << st.zoom << ", seed " << seed);
      SetReservedColors(paint_test::kTrans, paint_test::kInvert, paint_test::kWhite, st.dotted);
      std::mt19937 rng(seed);
      const Script script = RandomStrokes(rng, st.w, st.h, setup.curve, 4);
      World fast(setup, st.w, st.h, st.zoom, st.image, st.view, false, seed, st.trimView);
      World full(setup, st.w, st.h, st.zoom, st.image, st.view, true, seed, st.trimView);
      ++seed;
      RunBoth(fast, full, script);
      partial += fast.partial;
    }
  }
  // Most moves redo only a part of the view.
  EXPECT_GT(partial, 500) << partial;
}

// Strokes of hundreds of points, which cross themselves: the segments a move redraws are found
// block by block.
TEST_F(RedrawTest, LongStrokesGiveTheFullRedrawsPixels) {
  const TColor red = RGB(200, 30, 30);
  const int geo = int(PS_GEOMETRIC), solid = int(BS_SOLID);
  const ToolSetup tools[] = {
      ToolCase<TZmPencil>("pencil 1", 60, red, 1, geo, solid),
      ToolCase<TZmPencil>("pencil 3", 100, red, 3, geo, solid),
      ToolCase<TZmEraser>("eraser 2", 100, paint_test::kTrans, 2, geo, 0),
      ToolCase<TZmBrush>("brush 5+3", 50, red, 5 * 65536 + 3, geo, solid),
  };
  std::uint32_t seed = 1000;
  for (const ToolSetup& setup : tools) {
    SCOPED_TRACE(setup.name);
    std::mt19937 rng(seed);
    const Script script = RandomStrokes(rng, 40, 36, false, 2, 400);
    World fast(setup, 40, 36, 4, pf24bit, pf24bit, false, seed);
    World full(setup, 40, 36, 4, pf24bit, pf24bit, true, seed);
    ++seed;
    RunBoth(fast, full, script);
  }
}

// Zigzags that cross themselves at almost every move, wrapping round over the image's edges:
// each move redoes a rectangle that many earlier segments cross, at every ring of the brush.
TEST_F(RedrawTest, DenseZigzagsGiveTheFullRedrawsPixels) {
  const TColor red = RGB(200, 30, 30), trans = paint_test::kTrans;
  const int geo = int(PS_GEOMETRIC), solid = int(BS_SOLID);
  const ToolSetup tools[] = {
      ToolCase<TZmPencil>("pencil 1", 40, red, 1, geo, solid),
      ToolCase<TZmPencil>("pencil 3", 60, red, 3, geo, solid),
      ToolCase<TZmPencil>("pencil 2 in the transparent colour", 50, trans, 2, geo, solid),
      ToolCase<TZmEraser>("eraser 4", 100, trans, 4, geo, 0),
      ToolCase<TZmBrush>("brush 3+2", 100, red, 3 * 65536 + 2, geo, solid),
      ToolCase<TZmBrush>("brush 5+3", 50, red, 5 * 65536 + 3, geo, solid),
      ToolCase<TZmBrush>("brush 9+6", 20, RGB(20, 40, 250), 9 * 65536 + 6, geo, solid),
      ToolCase<TZmBrush>("brush 3+2 in the transparent colour", 60, trans, 3 * 65536 + 2, geo,
                         solid),
      // A dotted pen paints its gaps too, over the segments drawn before.
      ToolCase<TZmBrush>("brush 1+0 dotted", 50, red, 1 * 65536, int(PS_COSMETIC | PS_DOT), solid),
  };
  const int w = 36, h = 32;
  // Steps across and down of each zigzag, in 1/5 pixel.
  const int steps[][2] = {{35, 13}, {15, 55}};
  Script script;
  for (const auto& step : steps) {
    auto at = [&](int i) {
      return Point(-3 + (i * step[0] / 5) % (w + 6), -2 + (i * step[1] / 5) % (h + 4));
    };
    script.push_back(Step{Step::kDown, at(0).X, at(0).Y, 0});
    for (int i = 1; i < 200; ++i) script.push_back(Step{Step::kMove, at(i).X, at(i).Y, 0});
    script.push_back(Step{Step::kUp, at(199).X, at(199).Y, 0});
  }
  int partial = 0;
  std::uint32_t seed = 3000;
  for (const ToolSetup& setup : tools) {
    SCOPED_TRACE(setup.name);
    World fast(setup, w, h, 4, pf24bit, pf24bit, false, seed);
    World full(setup, w, h, 4, pf24bit, pf24bit, true, seed);
    ++seed;
    RunBoth(fast, full, script);
    partial += fast.partial;
  }
  // All but the dotted brush redo only a part of the view at most moves.
  EXPECT_GT(partial, 8 * 300) << partial;
}

// Drags of the floating selection by its body and by every handle, off the image's edges too.
TEST_F(RedrawTest, SelectionDragsGiveTheFullRedrawsPixels) {
  ToolSetup setup = ToolCase<TZmMoveScale>("move/scale", 100, RGB(1, 2, 3), 0);
  setup.moveScale = true;
  struct Setting {
    int w, h, zoom;
    bool dotted;
  };
  const Setting settings[] = {{24, 20, 8, true}, {30, 22, 3, false}, {20, 18, 1, true}};
  std::uint32_t seed = 2000;
  for (const Setting& st : settings) {
    SCOPED_TRACE(testing::Message() << st.w << "x" << st.h << " zoom " << st.zoom);
    SetReservedColors(paint_test::kTrans, paint_test::kInvert, paint_test::kWhite, st.dotted);
    std::mt19937 rng(seed);
    Script script;
    for (int drag = 0; drag < 12; ++drag) {
      script.push_back(Step{Step::kStage, int(rng() % 9), 0, 0});
      int x = int(rng() % unsigned(st.w)), y = int(rng() % unsigned(st.h));
      script.push_back(Step{Step::kDown, x, y, 0});
      for (int i = int(rng() % 10); i > 0; --i) {
        x += int(rng() % 9) - 4;
        y += int(rng() % 9) - 4;
        script.push_back(Step{Step::kMove, x, y, 0});
      }
      script.push_back(Step{Step::kUp, x, y, 0});
    }
    World fast(setup, st.w, st.h, st.zoom, pf24bit, pf24bit, false, seed);
    World full(setup, st.w, st.h, st.zoom, pf24bit, pf24bit, true, seed);
    ++seed;
    RunBoth(fast, full, script);
    EXPECT_GT(fast.partial, 20);
  }
}

}  // namespace
