// Opacity blending, the zoomed view's grid and selection frame, the reserved
// colours, and flips and rotations of 24-bit bitmaps.
#pragma once

#include "platform/gdi/Graphics.h"

// Reserved colours fitted to the display, with their bytes (red, green, blue).
// The program sets them once at start-up with SetReservedColors.
struct TRGBBytes {
  BYTE Red = 0;
  BYTE Green = 0;
  BYTE Blue = 0;
};
extern TColor TransColor;
extern TRGBBytes TransRGB;
extern TColor InvertColor;
extern TRGBBytes InvertRGB;
extern TColor WhiteColor;
extern TRGBBytes WhiteRGB;
extern bool GridDotted;
void SetReservedColors(TColor trans, TColor invert, TColor white, bool gridDotted);
// A 24-bit pixel (blue, green, red) against TransColor: all three bytes equal.
bool IsTrans(const BYTE* bgr);
// Makes a 24-bit pixel TransColor.
void PutTrans(BYTE* bgr);

// Mixes Work with Snap in place at opacity percent; white work pixels take the snapshot.
void Blend(TBitmap& Work, TBitmap& Snap, int Width, int Height, int Opacity);
// Blend over one rectangle of both bitmaps; the pixels outside it are left alone.
void BlendRect(TBitmap& Work, TBitmap& Snap, const TRect& Area, int Opacity);
// The fill's mix: pixels equal to the snapshot stay, the others are mixed.
void BlendChanged(TBitmap& Work, TBitmap& Snap, int Width, int Height, int Opacity);
void DrawGrid(TCanvas& Canvas, int Cols, int Rows, int Cell);
// DrawGrid's pixels inside Area (canvas pixels) only, with the pen DrawGrid leaves.
void DrawGridArea(TCanvas& Canvas, int Cols, int Rows, int Cell, const TRect& Area);
// Shows the rectangle Area of a 24-bit Src, Cols x Rows pixels, enlarged Cell times on View with
// the pixels DrawGrid would lay over it, writing each view row once. False, with nothing drawn,
// when View is not a 24- or 32-bit section.
bool ShowZoomed(TCanvas& View, const TBitmap& Src, const TRect& Area, int Cols, int Rows, int Cell);
void DrawSelFrame(TCanvas& Canvas, const TRect& R);
int IntMin(int A, int B);
int IntMax(int A, int B);

void FlipHorizontal(TBitmap& Bmp);
void FlipVertical(TBitmap& Bmp);
void Rotate90(TBitmap& Bmp);
void Rotate180(TBitmap& Bmp);
void Rotate270(TBitmap& Bmp);
void RotateBitmap(TBitmap& Bmp, int Degrees);
