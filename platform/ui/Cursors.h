// The screen's cursor table: numbered cursors that controls take by number, the standard
// ones (negative numbers and 0) and the programs' own, registered from their images.
#pragma once

#include <QCursor>
#include <QImage>

namespace ui {

// The cursor registered under number, or the standard cursor of that number; the arrow
// for a number that names neither.
QCursor ScreenCursor(int number);
void RegisterCursor(int number, const QCursor& cursor);
// A cursor from its picture (with alpha) and hot spot.
QCursor MakeCursor(const QImage& picture, int hotX, int hotY);

}  // namespace ui
