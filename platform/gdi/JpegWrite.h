// JPEG export of a bitmap: baseline colour JPEG with libjpeg's default settings.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/gdi_types.h"

class TBitmap;

constexpr int kJpegDefaultQuality = 90;

// Encodes height rows of width pixels, each row three bytes a pixel in blue, green, red order,
// rows[0] the top one. False, with out cleared, when libjpeg refuses the picture.
bool EncodeJpegBgr(const BYTE* const* rows, int width, int height, int quality,
                   std::vector<BYTE>& out);

// Writes the bitmap as a JPEG file. A failed write leaves an old file of that name whole.
bool SaveJpegFile(const TBitmap& bitmap, const std::string& path,
                  int quality = kJpegDefaultQuality);
