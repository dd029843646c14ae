/*
 * Turns images of the program's own cursor files into Qt cursors. CursorPicture builds an ARGB
 * picture from an image's colour and mask bitmaps. LoadCursorFile reads a file as a cursor and
 * makes its first image a cursor at the stored hot spot. RegisterToolCursors registers, for each
 * tool number, a loader that calls LoadCursorFile when the cursor is first needed.
 */
#include "editor/ov_Cursors.h"

#include <QFileInfo>

#include "icon/ov_IcoClass.h"
#include "platform/ui/Cursors.h"

QImage CursorPicture(const TZmIcon& Icon, int Index) {
  TBitmap* colour = Icon.XorBitmap(Index);
  TBitmap* mask = Icon.AndBitmap(Index);
  if (!colour || !mask) return {};
  const int w = colour->Width(), h = colour->Height();
  const bool alpha = colour->PixelFormat() == pf32bit;
  bool anyAlpha = false;
  // A 32-bit image's alpha is used only if some pixel has non-zero alpha; otherwise the mask alone
  // decides opacity. The scan stops at the first such pixel.
  if (alpha)
    for (int y = 0; y < h && !anyAlpha; ++y)
      for (int x = 0; x < w; ++x)
        if (colour->ScanLine(y)[x * 4 + 3] != 0) {
          anyAlpha = true;
          break;
        }
  QImage picture(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) {
    // Written straight into the line: the program's icon and the tool cursors are made at
    // every start.
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    const BYTE* bgra = alpha ? colour->ScanLine(y) : nullptr;
    for (int x = 0; x < w; ++x) {
      const TColor c = colour->Canvas().Pixels(x, y);
      const bool transparent = mask->Canvas().Pixels(x, y) != clBlack;
      int a = transparent ? 0 : 255;
      if (anyAlpha && !transparent) a = bgra[x * 4 + 3];
      // Mask set with a non-black colour is the inverting case, drawn as opaque black; mask set
      // with black gives alpha 0. Example: mask white and colour red give opaque black; mask white
      // and colour black give full transparency.
      line[x] = transparent && c != clBlack ? qRgba(0, 0, 0, 255)
                                            : qRgba(GetRValue(c), GetGValue(c), GetBValue(c), a);
    }
  }
  return picture;
}

bool LoadCursorFile(const QString& FileName, QCursor& Cursor) {
  // A missing file is no error here: the reader would show a box for it.
  if (!QFileInfo(FileName).isFile()) return false;
  TZmIcon icon;
  icon.IsIcon = false;
  if (!icon.LoadFromFile(FileName.toStdString()) || icon.ImageCount() < 1) return false;
  const QImage picture = CursorPicture(icon, 0);
  if (picture.isNull()) return false;
  const TPoint hot = icon.GetHotSpot(0);
  Cursor = ui::MakeCursor(picture, hot.X, hot.Y);
  return true;
}

void RegisterToolCursors(const QString& Folder) {
  static const struct {
    int number;
    const char* file;
  } kCursors[] = {{16381, "PENCIL.cur"},  {16382, "BRUSH.cur"}, {16383, "ERASER.cur"},
                  {16384, "DROPPER.cur"}, {16385, "FILL.cur"},  {16386, "SPRAY.cur"}};
  for (const auto& c : kCursors)
    ui::RegisterCursor(c.number, [file = Folder + c.file]() -> std::optional<QCursor> {
      QCursor cursor;
      if (!LoadCursorFile(file, cursor)) return std::nullopt;
      return cursor;
    });
}
