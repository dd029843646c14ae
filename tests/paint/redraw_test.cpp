// What a mouse call reports as changed, and moves that redraw only part of the view against a
// tool that redraws everything at every move.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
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

// The box of the pixels where two bitmaps of one size differ; empty when none.
TRect Differences(const TBitmap& a, const TBitmap& b) {
  TRect r{};
  bool any = false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      if (PixelAt(a, x, y) == PixelAt(b, x, y)) continue;
      if (!any) {
        r = Rect(x, y, x + 1, y + 1);
        any = true;
      }
      r = AreaUnion(r, Rect(x, y, x + 1, y + 1));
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

}  // namespace
