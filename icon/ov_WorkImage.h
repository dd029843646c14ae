// The 24-bit working form of one image of a document, in which two reserved colours stand for
// what a colour cannot say (a transparent pixel, a cursor's screen-inverting one), and the grey
// alpha plane of a 32-bit image. The editor draws on these and writes them back after each change.
#pragma once

#include "icon/ov_IcoClass.h"

// The plane pixel of a transparent pixel, which has no alpha of its own: pure red.
constexpr TColor kPlaneRed = 0x0000FF;

// Work takes image Index's size and shows it as an icon is drawn over Trans: the mask ANDed,
// then the colour part XORed, so a screen-inverting pixel shows as Trans inverted.
void LoadWorkPixels(const TZmIcon& Icon, int Index, TBitmap& Work, TColor Trans);

// Writes Work, which has image Index's size, into the image's colour part and mask: pixels of
// Trans become transparent (mask set, colour black), all others opaque in the nearest colour the
// depth holds (the nearest table entry for 1, 4 and 8 bits); in a cursor, pixels of Invert then
// become screen-inverting (mask set, colour white). A 32-bit image's alpha bytes end as 0.
void StoreWorkPixels(TZmIcon& Icon, int Index, const TBitmap& Work, TColor Trans, TColor Invert);

// Plane takes Work's size and shows the alpha of 32-bit image Index, which has that size: pure red
// where Work shows Trans, else the grey (a, a, a) of the pixel's alpha a, 0 counting as 255.
void BuildAlphaPlane(const TZmIcon& Icon, int Index, const TBitmap& Work, TColor Trans,
                     TBitmap& Plane);

// Writes Plane's greys into the alpha bytes of 32-bit image Index, which has Plane's size; pure
// red pixels leave their alpha as it is. GreyByte is the byte of a plane pixel (blue, green, red)
// that is read: 0 for blue, 2 for red.
void StoreAlphaPlane(TZmIcon& Icon, int Index, const TBitmap& Plane, int GreyByte);
