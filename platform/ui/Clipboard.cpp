/*
 * Moves pictures between TBitmaps and the system clipboard through QImage: outgoing bitmaps go
 * through ToQImage, incoming ones are copied pixel by pixel into a 24-bit bitmap.
 */
#include "platform/ui/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/gdi/Graphics.h"
#include "platform/ui/BitmapView.h"

namespace ui {

void Clipboard::PutBitmap(const TBitmap& bitmap) {
  QGuiApplication::clipboard()->setImage(ToQImage(bitmap));
}

bool Clipboard::HasImage() const {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr && data->hasImage();
}

QImage Clipboard::Image() const { return QGuiApplication::clipboard()->image(); }

void ImageToBitmap(const QImage& image, TBitmap& out, TColor transparent) {
  // One known layout to read as QRgb, whatever the source format, with alpha for the transparency
  // test.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  out.SetPixelFormat(pf24bit);
  out.SetSize(argb.width(), argb.height());
  for (int y = 0; y < argb.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    BYTE* dst = out.ScanLine(y);
    for (int x = 0; x < argb.width(); ++x, dst += 3) {
      const QRgb p = src[x];
      // Only fully clear pixels take the transparent colour; partly clear ones keep their colour,
      // alpha dropped.
      const bool clear = qAlpha(p) == 0;
      dst[0] = BYTE(clear ? GetBValue(transparent) : qBlue(p));
      dst[1] = BYTE(clear ? GetGValue(transparent) : qGreen(p));
      dst[2] = BYTE(clear ? GetRValue(transparent) : qRed(p));
    }
  }
}

}  // namespace ui
