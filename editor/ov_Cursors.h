// Cursors from our own .cur files, read by the icon reader: picture, mask, alpha, hot spot.
#pragma once

#include <QCursor>
#include <QImage>
#include <QString>

class TZmIcon;

// Image Index of a document as a picture with alpha: mask bit 0 opaque (a 32-bit image keeps
// its own alpha where it has one), mask bit 1 transparent; screen-inverting pixels, which a
// picture cannot hold, show black.
QImage CursorPicture(const TZmIcon& Icon, int Index);
// The first image of a cursor file; false (and Cursor untouched) when the file is not there
// or cannot be read.
bool LoadCursorFile(const QString& FileName, QCursor& Cursor);
// Registers the six tool cursors of the program folder under their numbers; each file is read
// when a control first takes its cursor.
void RegisterToolCursors(const QString& Folder);
