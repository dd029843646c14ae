// Reduction of a picture to an 8-bit image with a palette of its most frequent colours.
#pragma once

#include "platform/gdi/Graphics.h"

// Writes a 40-byte header with 256 colour entries into Info (room for both) and
// Height rows of AlignedLineBytes(Width * 8) bytes, bottom-up, into Bits.
// The bitmap becomes 24 bits per pixel. False when the working storage cannot be had.
[[nodiscard]] bool ReduceTo256Colors(TBitmap& Bmp, void* Info, BYTE* Bits);
