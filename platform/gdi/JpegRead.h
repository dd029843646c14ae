// Reading JPEG pictures with libjpeg-turbo: the whole picture at full size into a
// 24-bit bitmap.
#pragma once

#include <cstddef>
#include <string>

#include "platform/gdi/gdi_types.h"

class TBitmap;

// Grey, colour and progressive pictures, Huffman- or arithmetic-coded; CMYK and YCCK ones are
// converted to RGB. A file libjpeg warns about is refused: one that ends before its end marker,
// data that ends before its segment does, bytes to skip, impossible codes. What it reads without a
// warning opens as it reads it; arithmetic-coded data may end early by design and reads as zeros.
// Files that would cost far more than they hold are refused before the picture is allocated:
// more than kMaxPicturePixels (PictureFile.h), decoding that needs more than 256 MB of the
// decoder's own memory, more than 300 scans or scans that together take more than six passes
// over the picture's blocks, where a pass is what a one-scan picture takes. On failure the bitmap
// is unchanged and *error says why.
bool LoadJpegFromMemory(const BYTE* data, std::size_t size, TBitmap& bitmap,
                        std::string* error = nullptr);
bool LoadJpegFromFile(const std::string& path, TBitmap& bitmap, std::string* error = nullptr);

// Reads only the headers: the picture's size. False when they cannot be read.
bool ReadJpegSize(const BYTE* data, std::size_t size, int& width, int& height,
                  std::string* error = nullptr);
