/*
 * Tests the main window's hot-spot command. OpenHotSpot registers a WhenModal handler that reads
 * the dialog's limits and values, runs an optional action, and presses OK; then it calls
 * mnuToolHotSpotClick. The checks cover limits from the image size, the document's hot spot, and
 * whether tbtnSave becomes enabled, which tells whether the document counts as changed.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QToolButton>

#include "ModalAnswer.h"
#include "editor/ov_CurTest.h"
#include "extras_window.h"
#include "platform/ui/SpinEdit.h"

namespace {

struct Seen {
  // -1 stays in each field when the handler never ran.
  int maxX = -1, maxY = -1, x = -1, y = -1;
};

// Opens the hot-spot dialog from the menu command, looks at it and lets `act` work on it.
Seen OpenHotSpot(TfrmMain& w, std::function<void(TfrmCurTest&)> act = {}) {
  Seen seen;
  WhenModal([&](QWidget* d) {
    auto* dlg = qobject_cast<TfrmCurTest*>(d);
    ASSERT_NE(dlg, nullptr);
    // Limits are the image's width and height less one. For example, 16x24 gives 15 and 23.
    seen = {dlg->updX->MaxValue(), dlg->updY->MaxValue(), dlg->updX->Value(), dlg->updY->Value()};
    if (act) act(*dlg);
    dlg->Button1->click();
  });
  w.mnuToolHotSpotClick();
  return seen;
}

TEST(HotSpotCommand, LimitsFollowTheImageAndTheFilesHotSpotIsShown) {
  struct Case {
    ImageSpec image;
    Seen expected;
  };
  const Case cases[] = {
      {{32, 32, 4, {5, 7}}, {31, 31, 5, 7}},
      {{16, 24, 8, {3, 20}}, {15, 23, 3, 20}},
  };
  for (const Case& c : cases) {
    ExtrasWindow e({c.image}, QStringLiteral("doc.cur"));
    ASSERT_TRUE(e.w().mnuToolHotSpot->isEnabled());
    const Seen s = OpenHotSpot(e.w());
    EXPECT_EQ(s.maxX, c.expected.maxX);
    EXPECT_EQ(s.maxY, c.expected.maxY);
    EXPECT_EQ(s.x, c.expected.x);
    EXPECT_EQ(s.y, c.expected.y);
    // Opening and closing leaves the hot spot and asks nothing at close.
    EXPECT_EQ(e.w().FIcon->GetHotSpot(0), c.image.hotSpot);
    EXPECT_FALSE(e.w().tbtnSave->isEnabled());
  }
}

TEST(HotSpotCommand, AChangedHotSpotMakesTheCloseAskARestoredOneNot) {
  ExtrasWindow e({{32, 32, 4, {3, 7}}}, QStringLiteral("doc.cur"));
  TfrmMain& w = e.w();
  OpenHotSpot(w, [](TfrmCurTest& d) {
    // A step up and back down ends where it began, so the document stays unchanged and Save stays
    // disabled.
    d.updX->stepUp();
    d.updX->stepDown();
  });
  EXPECT_EQ(w.FIcon->GetHotSpot(0), (TPoint{3, 7}));
  EXPECT_FALSE(w.tbtnSave->isEnabled());
  OpenHotSpot(w, [](TfrmCurTest& d) { d.updY->SetValue(9); });
  EXPECT_EQ(w.FIcon->GetHotSpot(0), (TPoint{3, 9}));
  EXPECT_TRUE(w.tbtnSave->isEnabled());
}

TEST(HotSpotCommand, WritesTheImageShownWhenTheDialogOpened) {
  ExtrasWindow e({{16, 16, 4, {1, 1}}, {32, 32, 4, {2, 2}}}, QStringLiteral("doc.cur"));
  TfrmMain& w = e.w();
  // Image 1 is both selected and loaded, so the dialog opens on it.
  w.SelectImageEntry(1);
  w.LoadWorkImage(1);
  OpenHotSpot(w, [&](TfrmCurTest& d) {
    // Changing the selected entry while the dialog is open does not change which image the dialog
    // writes.
    w.SelectImageEntry(0);
    d.updX->SetValue(20);
  });
  EXPECT_EQ(w.FIcon->GetHotSpot(1), (TPoint{20, 2}));
  EXPECT_EQ(w.FIcon->GetHotSpot(0), (TPoint{1, 1}));
}

}  // namespace
