#include "platform/ui/Cursors.h"

#include <QPixmap>
#include <map>

namespace ui {

namespace {

std::map<int, QCursor>& Table() {
  static std::map<int, QCursor> table;
  return table;
}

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
  const auto it = Table().find(number);
  if (it != Table().end()) return it->second;
  return QCursor(StandardShape(number));
}

void RegisterCursor(int number, const QCursor& cursor) { Table()[number] = cursor; }

QCursor MakeCursor(const QImage& picture, int hotX, int hotY) {
  return QCursor(QPixmap::fromImage(picture), hotX, hotY);
}

}  // namespace ui
