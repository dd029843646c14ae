// The system clipboard for pictures: Copy and Cut put the floating selection
// there for other programs, Paste reads what they put.
#pragma once

#include <QImage>

#include "platform/gdi/gdi_types.h"

class TBitmap;

namespace ui {

class Clipboard {
 public:
  // Puts the bitmap as a picture, its pixels as they are (reserved colours
  // included); Qt offers it to other programs as PNG and the other image types.
  void PutBitmap(const TBitmap& bitmap);
  // True while the clipboard offers a picture.
  bool HasImage() const;
  // The clipboard's picture; null when it holds none or one Qt cannot decode.
  QImage Image() const;
};

// A 24-bit copy of a picture. Pixels of alpha 0 become `transparent`, so a
// picture's transparent parts stay transparent in the editor.
void ImageToBitmap(const QImage& image, TBitmap& out, TColor transparent);

}  // namespace ui
