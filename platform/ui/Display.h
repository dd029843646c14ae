// What the display can show: its depth and how a colour comes back once drawn through it.
#pragma once

#include "platform/gdi/gdi_types.h"

namespace ui {

// Bits per pixel of the primary display.
int DisplayBitsPerPixel();
// Makes DisplayBitsPerPixel answer bits, for tests of shallow displays; 0 gives back the
// display's own depth.
void OverrideDisplayBitsPerPixel(int bits);
// A colour drawn into a bitmap of the display's own format and read back.
TColor FitColorToDisplay(TColor c);

}  // namespace ui
