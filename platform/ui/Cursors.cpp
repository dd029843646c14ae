/*
 * Keeps two registries by cursor number, ready cursors in Table and pending makers in Makers;
 * registering one kind erases the other, so a number has at most one entry. ScreenCursor runs a
 * pending maker on first request, caches what it gives, and otherwise falls back to a fixed
 * mapping of standard numbers to Qt shapes.
 */
#include "platform/ui/Cursors.h"

#include <QPixmap>
#include <map>

namespace ui {

namespace {

std::map<int, QCursor>& Table() {
  static std::map<int, QCursor> table;
  return table;
}

std::map<int, std::function<std::optional<QCursor>()>>& Makers() {
  static std::map<int, std::function<std::optional<QCursor>()>> makers;
  return makers;
}

// Numbers outside this list, 0 and -5 among them, get the arrow.
Qt::CursorShape StandardShape(int number) {
  switch (number) {
    case -2:
      return Qt::ArrowCursor;
    case -3:
      return Qt::CrossCursor;
    case -4:
      return Qt::IBeamCursor;
    case -6:
      return Qt::SizeBDiagCursor;
    case -7:
      return Qt::SizeVerCursor;
    case -8:
      return Qt::SizeFDiagCursor;
    case -9:
      return Qt::SizeHorCursor;
    case -11:
      return Qt::WaitCursor;
    case -21:
      return Qt::PointingHandCursor;
    case -22:
      return Qt::SizeAllCursor;
    default:
      return Qt::ArrowCursor;
  }
}

}  // namespace

QCursor ScreenCursor(int number) {
  const auto made = Makers().find(number);
  if (made != Makers().end()) {
    // The maker is taken out before it runs, so it runs once; one that gives nothing leaves the
    // number to the standard shapes for good.
    const auto make = std::move(made->second);
    Makers().erase(made);
    if (const std::optional<QCursor> cursor = make()) Table()[number] = *cursor;
  }
  const auto it = Table().find(number);
  if (it != Table().end()) return it->second;
  return QCursor(StandardShape(number));
}

void RegisterCursor(int number, const QCursor& cursor) {
  Makers().erase(number);
  Table()[number] = cursor;
}

void RegisterCursor(int number, std::function<std::optional<QCursor>()> make) {
  Table().erase(number);
  Makers()[number] = std::move(make);
}

QCursor MakeCursor(const QImage& picture, int hotX, int hotY) {
  return QCursor(QPixmap::fromImage(picture), hotX, hotY);
}

}  // namespace ui
