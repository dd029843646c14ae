// The screen's cursor table: numbered cursors that controls take by number, the standard
// ones (negative numbers and 0) and the programs' own, registered from their images.
#pragma once

#include <QCursor>
#include <QImage>
#include <functional>
#include <optional>

namespace ui {

// The cursor registered under number, or the standard cursor of that number; the arrow
// for a number that names neither.
QCursor ScreenCursor(int number);
void RegisterCursor(int number, const QCursor& cursor);
// Registers a cursor that `make` builds when the number is first asked for: a program's own
// cursors are read from their files only when a control takes them, not all at start-up. A
// make that gives nothing leaves the number to the standard cursors.
void RegisterCursor(int number, std::function<std::optional<QCursor>()> make);
// A cursor from its picture (with alpha) and hot spot.
QCursor MakeCursor(const QImage& picture, int hotX, int hotY);

}  // namespace ui
