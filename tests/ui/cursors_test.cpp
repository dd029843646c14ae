#include "platform/ui/Cursors.h"

#include <gtest/gtest.h>

#include <QPixmap>

namespace {

QCursor Drawn(int size) {
  QPixmap p(size, size);
  p.fill(Qt::red);
  return QCursor(p, 1, 2);
}

// A program's own cursor is made when a control first takes it, once, and a cursor that
// cannot be made leaves its number to the standard cursors.
TEST(Cursors, MadeWhenFirstTakenOnceAndStandardWhenTheMakingFails) {
  int made = 0;
  ui::RegisterCursor(30001, [&made]() -> std::optional<QCursor> {
    ++made;
    return Drawn(8);
  });
  EXPECT_EQ(made, 0);
  EXPECT_EQ(ui::ScreenCursor(30001).pixmap().width(), 8);
  EXPECT_EQ(ui::ScreenCursor(30001).hotSpot(), QPoint(1, 2));
  EXPECT_EQ(made, 1);

  ui::RegisterCursor(30002, []() -> std::optional<QCursor> { return std::nullopt; });
  EXPECT_EQ(ui::ScreenCursor(30002).shape(), Qt::ArrowCursor);
  ui::RegisterCursor(-3, []() -> std::optional<QCursor> { return std::nullopt; });
  EXPECT_EQ(ui::ScreenCursor(-3).shape(), Qt::CrossCursor);

  // A cursor registered as made replaces one still waiting to be made, and the other way round.
  ui::RegisterCursor(30001, Drawn(12));
  EXPECT_EQ(ui::ScreenCursor(30001).pixmap().width(), 12);
  ui::RegisterCursor(30003, [&made]() -> std::optional<QCursor> {
    ++made;
    return Drawn(8);
  });
  ui::RegisterCursor(30003, Drawn(16));
  EXPECT_EQ(ui::ScreenCursor(30003).pixmap().width(), 16);
  EXPECT_EQ(made, 1);
}

}  // namespace
