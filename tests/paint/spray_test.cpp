// The spray's burst loop, driven by a fake clock and a fake event pump: nothing sleeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "paint/ov_FreehandTools.h"
#include "paint_fixture.h"

namespace {

using paint_test::PixelAt;

constexpr TColor kGrey = RGB(200, 200, 200);
constexpr std::int64_t kPress = 5000;  // the fake clock at the press

// A clock that moves only when the spray pauses or the pump says so, and a pump that runs
// a test's script: that is where the window's mouse moves and releases reach the tool.
class FakeHost : public SprayHost {
 public:
  std::int64_t Now() override { return clock; }
  void Pause(int ms) override {
    pauses.push_back(ms);
    clock += ms;
  }
  void ProcessMessages() override {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    pumpTimes.push_back(clock);
    if (onPump) onPump(int(pumpTimes.size()));
    clock += pumpCost;
    --depth;
  }

  std::int64_t clock = kPress;
  int pumpCost = 0;  // ms the handled events take
  int depth = 0;
  int maxDepth = 0;
  std::vector<int> pauses;
  std::vector<std::int64_t> pumpTimes;
  std::function<void(int)> onPump;  // called with the pump's number, from 1
};

using Picture = std::vector<TColor>;

class SprayTest : public PaintFixture {
 protected:
  void SetUp() override {
    PaintFixture::SetUp();
    InstallSprayHost(&host);
  }
  void TearDown() override { InstallSprayHost(nullptr); }

  std::unique_ptr<TZmSpray> MakeSpray(int opacity, int size, int w = 21, int h = 21) {
    MakeImage(w, h, 2, kGrey);
    auto spray = MakeTool<TZmSpray>(opacity);
    spray->SetValue(clBlack, 0, 0, size, 0, 0);
    return spray;
  }
  Picture Snapshot() const {
    Picture p;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) p.push_back(Image(x, y));
    return p;
  }
  FakeHost host;
  std::vector<Picture> bursts;  // the image at every pump, that is after every burst
};

TEST(SprayPointTest, DotsLieOnWholeRadiiWithinRInEveryQuadrant) {
  SprayRandomize(12345);
  std::set<std::pair<int, int>> seen;
  for (int i = 0; i < 4000; ++i) {
    TPoint p;
    SprayPoint(50, 60, 5, p);
    const int dx = p.X - 50, dy = p.Y - 60;
    ASSERT_LE(dx * dx + dy * dy, 25) << dx << "," << dy;
    seen.insert({dx, dy});
  }
  EXPECT_TRUE(seen.count({0, 0}));
  int quadrants[4] = {};
  for (const auto& d : seen) {
    if (d.first > 0 && d.second > 0) ++quadrants[0];
    if (d.first < 0 && d.second > 0) ++quadrants[1];
    if (d.first < 0 && d.second < 0) ++quadrants[2];
    if (d.first > 0 && d.second < 0) ++quadrants[3];
  }
  for (int q : quadrants) EXPECT_GT(q, 3);
  // The rim of the circle is reached too.
  EXPECT_TRUE(seen.count({5, 0}) || seen.count({-5, 0}) || seen.count({4, 2}) ||
              seen.count({-4, -2}));
}

// A press held still for a second: a burst every 110 ms whatever the events cost, each
// committed before the pause, and nothing after the release.
TEST_F(SprayTest, BurstsComeEvery110msUntilTheRelease) {
  for (int cost : {0, 30}) {
    SCOPED_TRACE(cost);
    host = FakeHost();
    host.pumpCost = cost;
    auto spray = MakeSpray(100, 7);
    int changedAtFirstPump = -1;
    host.onPump = [&](int n) {
      EXPECT_TRUE(spray->Busy());
      if (n == 1) changedAtFirstPump = int(paint_test::ChangedPixels(*image, kGrey).size());
      if (host.clock - kPress >= 1000) spray->OnMouseUp(0, 10, 10);
    };
    spray->OnMouseDown(0, 10, 10);
    EXPECT_FALSE(spray->Busy());
    EXPECT_GT(changedAtFirstPump, 0);  // the first burst was committed before its pause

    // Bursts at 0, 110, ..., 990 ms: ten, the release arriving with the tenth pump.
    ASSERT_EQ(host.pumpTimes.size(), 10u);
    for (std::size_t i = 0; i < host.pumpTimes.size(); ++i)
      EXPECT_EQ(host.pumpTimes[i], kPress + 110 * std::int64_t(i + 1));
    ASSERT_EQ(host.pauses.size(), 10u);
    EXPECT_EQ(host.pauses[0], 110);
    for (std::size_t i = 1; i < host.pauses.size(); ++i) EXPECT_EQ(host.pauses[i], 110 - cost);
    EXPECT_EQ(host.maxDepth, 1);
  }
}

TEST_F(SprayTest, EveryBurstIsTenTimesRDotsWithinRSeededFromTheClock) {
  auto spray = MakeSpray(100, 7);
  host.onPump = [&](int n) {
    bursts.push_back(Snapshot());
    if (n == 3) spray->OnMouseUp(0, 10, 10);
  };
  spray->OnMouseDown(0, 10, 10);
  ASSERT_EQ(bursts.size(), 3u);

  // The first burst is the 30 dots that the clock's seed gives, nothing else.
  SprayRandomize(std::uint32_t(kPress));
  std::set<std::pair<int, int>> dots;
  for (int i = 0; i < 30; ++i) {
    TPoint p;
    SprayPoint(10, 10, 3, p);
    dots.insert({p.X, p.Y});
  }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const TColor c = bursts[0][std::size_t(y * W + x)];
      EXPECT_EQ(c, dots.count({x, y}) ? clBlack : kGrey) << x << "," << y;
    }
  // Later bursts add dots, and all of them stay within 3 pixels of the press.
  EXPECT_GT(paint_test::ChangedPixels(*image, kGrey).size(), dots.size());
  for (const TPoint& p : paint_test::ChangedPixels(*image, kGrey)) {
    EXPECT_LE(std::abs(p.X - 10), 3);
    EXPECT_LE(std::abs(p.Y - 10), 3);
  }
}

// A move asks the running loop for a new series; it neither loops itself nor nests a loop.
TEST_F(SprayTest, MoveRestartsTheSeriesInsideTheRunningLoop) {
  auto spray = MakeSpray(100, 7, 41, 21);
  host.onPump = [&](int n) {
    bursts.push_back(Snapshot());
    if (n == 2) {
      spray->OnMouseMove(0, 30, 10);
      EXPECT_EQ(Snapshot(), bursts.back());  // the move itself sprays nothing
    }
    if (n == 4) spray->OnMouseUp(0, 30, 10);
  };
  spray->OnMouseDown(0, 10, 10);

  EXPECT_EQ(host.maxDepth, 1);
  ASSERT_EQ(bursts.size(), 4u);
  // The new series' first burst comes at once, without a pause of its own.
  const std::vector<std::int64_t> times = {kPress + 110, kPress + 220, kPress + 330, kPress + 440};
  EXPECT_EQ(host.pumpTimes, times);
  EXPECT_EQ(host.pauses, std::vector<int>(4, 110));
  // Dots of the new series lie around the new point; the old ones are still there.
  for (std::size_t i = 0; i < bursts[2].size(); ++i) {
    const int x = int(i) % W, y = int(i) / W;
    if (bursts[2][i] != bursts[1][i]) {
      EXPECT_LE(std::abs(x - 30), 3);
      EXPECT_LE(std::abs(y - 10), 3);
    }
    if (bursts[1][i] != kGrey) {
      EXPECT_EQ(bursts[3][i], bursts[1][i]);
    }
  }
  EXPECT_NE(bursts[2], bursts[1]);
}

// A quick second click: its release and the next press arrive in one pump. The running loop
// goes on with a series at the new press instead of ending and leaving that press dry.
TEST_F(SprayTest, PressArrivingWithTheReleaseStartsTheNextSeries) {
  auto spray = MakeSpray(100, 7, 41, 21);
  host.onPump = [&](int n) {
    bursts.push_back(Snapshot());
    if (n == 2) {
      spray->OnMouseUp(0, 10, 10);
      spray->OnMouseDown(0, 30, 10);
    }
    if (n == 4) spray->OnMouseUp(0, 30, 10);
  };
  spray->OnMouseDown(0, 10, 10);

  EXPECT_FALSE(spray->Busy());
  EXPECT_EQ(host.maxDepth, 1);
  ASSERT_EQ(bursts.size(), 4u);
  bool aroundSecondPress = false;
  for (std::size_t i = 0; i < bursts[2].size(); ++i) {
    const int x = int(i) % W, y = int(i) / W;
    if (bursts[2][i] != bursts[1][i]) {
      aroundSecondPress = true;
      EXPECT_LE(std::abs(x - 30), 3);
      EXPECT_LE(std::abs(y - 10), 3);
    }
  }
  EXPECT_TRUE(aroundSecondPress);
}

// At opacity 50 an old dot loses half its ink at every later burst of its series unless hit
// again; a new series freezes what was sprayed before it.
TEST_F(SprayTest, TrailFadesWithinASeriesAndFreezesAfterAMove) {
  auto spray = MakeSpray(50, 11, 41, 21);
  host.onPump = [&](int n) {
    bursts.push_back(Snapshot());
    if (n == 5) spray->OnMouseMove(0, 33, 10);
    if (n == 8) spray->OnMouseUp(0, 33, 10);
  };
  spray->OnMouseDown(0, 8, 10);
  ASSERT_EQ(bursts.size(), 8u);

  const auto mix = [](int w, int s) { return (w * 50 + s * 50) / 100; };
  const TColor fresh = RGB(mix(0, 200), mix(0, 200), mix(0, 200));
  int faded = 0;
  for (std::size_t k = 1; k < 5; ++k) {
    for (std::size_t i = 0; i < bursts[k].size(); ++i) {
      const TColor before = bursts[k - 1][i], now = bursts[k][i];
      const int g = GetRValue(before);
      const TColor fadedOnce = RGB(mix(g, 200), mix(g, 200), mix(g, 200));
      EXPECT_TRUE(now == fresh || now == fadedOnce) << "burst " << k << " pixel " << i;
      faded += now != fresh && now != before;
    }
  }
  EXPECT_GT(faded, 10);
  // The first series lies left of x 20; after the move its pixels stay as they were.
  for (std::size_t k = 5; k < 8; ++k)
    for (std::size_t i = 0; i < bursts[k].size(); ++i)
      if (int(i) % W < 20) {
        EXPECT_EQ(bursts[k][i], bursts[4][i]) << "burst " << k;
      }
}

TEST_F(SprayTest, SizeBelowTwoNeitherDrawsNorLoops) {
  auto spray = MakeSpray(100, 1);
  spray->OnMouseDown(0, 10, 10);
  spray->OnMouseMove(0, 11, 10);
  spray->OnMouseUp(0, 11, 10);
  EXPECT_TRUE(host.pumpTimes.empty());
  EXPECT_TRUE(host.pauses.empty());
  EXPECT_TRUE(paint_test::ChangedPixels(*image, kGrey).empty());
}

TEST_F(SprayTest, WithoutAHostAPressSpraysOneBurst) {
  InstallSprayHost(nullptr);
  auto spray = MakeSpray(100, 9);
  spray->OnMouseDown(0, 10, 10);
  EXPECT_FALSE(spray->Busy());
  const std::size_t dots = paint_test::ChangedPixels(*image, kGrey).size();
  EXPECT_GT(dots, 0u);
  spray->OnMouseUp(0, 10, 10);
  spray->OnMouseMove(0, 12, 10);  // after the release: nothing
  EXPECT_EQ(paint_test::ChangedPixels(*image, kGrey).size(), dots);
}

// The owner must not free a busy spray; should it happen anyway, the loop leaves the freed
// object alone (the sanitizer build would catch a touch).
TEST_F(SprayTest, LoopSurvivesItsToolBeingFreedWhileBusy) {
  auto spray = MakeSpray(100, 7);
  TZmSpray* raw = spray.get();
  host.onPump = [&](int n) {
    if (n == 2) spray.reset();
  };
  raw->OnMouseDown(0, 10, 10);
  EXPECT_EQ(host.pumpTimes.size(), 2u);
}

}  // namespace
