// PNG images inside icon files, decoded into the 32-bit block form the document edits.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/gdi/gdi_types.h"

bool IsPngBlock(const BYTE* Data, std::size_t Size);
// The picture's width and height as its header chunk states them, read without decoding; false
// for a block too short to hold them.
bool PngSides(const BYTE* Data, std::size_t Size, DWORD& Width, DWORD& Height);

// A block of a 40-byte header (height doubled, 32 bits, BI_RGB), the pixels with alpha in the
// fourth byte and the mask, set where alpha is 0. Null when the PNG cannot be decoded or a side is
// outside 1..MaxSide.
[[nodiscard]] std::unique_ptr<BYTE[]> DecodePngBlock(const BYTE* Data, std::size_t Size,
                                                     int MaxSide, DWORD& BlockSize);

// What DecodePngBlock checks, in two halves and without making the pixels, for a block that is
// kept as it stands: the header and the chunks before the image data (giving the picture's
// size), then the image data. A block is one DecodePngBlock takes when both take it.
[[nodiscard]] bool CheckPngHeader(const BYTE* Data, std::size_t Size, int MaxSide, DWORD& Width,
                                  DWORD& Height);
[[nodiscard]] bool CheckPngImageData(const BYTE* Data, std::size_t Size, int MaxSide);
