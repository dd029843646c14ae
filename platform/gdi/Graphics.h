// Bitmaps, canvases, pens and brushes over DIB sections, drawing by GDI's rules (right and
// bottom edges excluded, raster operations, stretch modes): the layer all drawing goes through.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Dib.h"
#include "platform/gdi/gdi_types.h"

class TCanvas;
using HDC = TCanvas*;

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

// Bits per pixel of a format; pfDevice is the display's, 24 here; pf15bit and pf16bit
// are both stored as 5-5-5.
int PixelFormatBits(TPixelFormat pf);
TPixelFormat PixelFormatOfBits(int bitCount);

// Default colour tables of new indexed bitmaps: black and white for 1 bit, a 16-colour table
// for 4 bits, 33 greys, a 6x6x6 cube and 7 black entries for 8 bits.
const std::vector<RGBQUAD>& DefaultColorTable(int bitCount);

// ---- pens and brushes ---------------------------------------------------------------------

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode { pmCopy, pmNot, pmXor };
enum TBrushStyle { bsSolid, bsClear };

// Styles of ExtCreatePen.
constexpr DWORD PS_SOLID = 0x0;
constexpr DWORD PS_DOT = 0x2;
constexpr DWORD PS_ALTERNATE = 0x8;
constexpr DWORD PS_ENDCAP_ROUND = 0x0;
constexpr DWORD PS_JOIN_ROUND = 0x0;
constexpr DWORD PS_COSMETIC = 0x0;
constexpr DWORD PS_GEOMETRIC = 0x10000;
constexpr DWORD PS_STYLE_MASK = 0xF;
constexpr DWORD PS_TYPE_MASK = 0xF0000;

constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;

struct LOGBRUSH {
  UINT lbStyle = BS_SOLID;
  COLORREF lbColor = 0;
  std::uintptr_t lbHatch = 0;
};

struct ExtPen {
  DWORD style = PS_COSMETIC | PS_SOLID;
  int width = 1;
  LOGBRUSH brush;
};
using HPEN = std::shared_ptr<const ExtPen>;

// A cosmetic pen (PS_ALTERNATE: every other pixel) or a geometric one (round ends and joins).
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH& brush, DWORD styleCount,
                  const DWORD* styles);

class TPen {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  int Width() const { return width_; }
  void SetWidth(int w);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle s);
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode m) { mode_ = m; }

  // Takes over a pen made by ExtCreatePen. Its own settings then read black, width 1, solid;
  // changing any of them drops the handle and makes a pen from those settings.
  void SetHandle(HPEN pen);
  const HPEN& Handle() const { return ext_; }

 private:
  void DropHandle();
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
  HPEN ext_;
};

class TBrush {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor c) {
    color_ = c;
    style_ = bsSolid;
  }
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle s) { style_ = s; }

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

// ---- bitmaps ------------------------------------------------------------------------------

class TBitmap {
 public:
  TBitmap();
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const;
  int Height() const;
  bool Empty() const;
  // Resizing keeps the old picture at the top left; new area is white (nearest entry).
  void SetWidth(int w);
  void SetHeight(int h);
  void SetSize(int w, int h);

  TPixelFormat PixelFormat() const { return format_; }
  // Converts the picture to the new depth: colour-table lookup on the way to true colour,
  // nearest entry of the new default table on the way to indexed colour.
  void SetPixelFormat(TPixelFormat pf);

  // Row y counted from the top; null when y is outside the bitmap.
  BYTE* ScanLine(int y);
  const BYTE* ScanLine(int y) const;

  // The section behind the bitmap; null while it is empty.
  const HBITMAP& Handle() const { return dib_; }
  // Wraps an existing section; the bitmap then draws into it.
  void SetHandle(HBITMAP dib);

  // Copies size, depth, colour table and pixels of another bitmap.
  void Assign(const TBitmap& src);

  TCanvas& Canvas() { return *canvas_; }

  // Whole-file BMP export and import. SaveToFile writes a 24-bit BMP whatever the depth;
  // SaveToMemory gives the same bytes (none while the bitmap is empty).
  [[nodiscard]] bool SaveToFile(const std::string& path) const;
  std::vector<BYTE> SaveToMemory() const;
  // Reads a BMP file; on failure the bitmap is unchanged and *error says why.
  [[nodiscard]] bool LoadFromFile(const std::string& path, std::string* error = nullptr);
  [[nodiscard]] bool LoadFromMemory(const BYTE* data, std::size_t size,
                                    std::string* error = nullptr);

 private:
  void Replace(HBITMAP dib);
  HBITMAP dib_;
  TPixelFormat format_ = pfDevice;
  int emptyWidth_ = 0;  // size asked while one side is still 0
  int emptyHeight_ = 0;
  std::unique_ptr<TCanvas> canvas_;
};

// ---- canvases -----------------------------------------------------------------------------

enum TCopyMode { cmSrcCopy, cmSrcAnd, cmSrcInvert, cmSrcPaint, cmBlackness, cmWhiteness };
enum TFillStyle { fsSurface, fsBorder };

// Raster operations of BitBlt and StretchBlt.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Stretch modes.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;

constexpr UINT FLOODFILLBORDER = 0;
constexpr UINT FLOODFILLSURFACE = 1;

// A canvas draws on the bitmap that owns it. Everything is clipped to the bitmap:
// drawing outside it draws nothing there.
class TCanvas {
 public:
  explicit TCanvas(TBitmap& owner) : owner_(owner) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  HDC Handle() { return this; }
  TBitmap& Bitmap() { return owner_; }

  TPen& Pen() { return pen_; }
  TBrush& Brush() { return brush_; }
  TCopyMode CopyMode() const { return copyMode_; }
  void SetCopyMode(TCopyMode m) { copyMode_ = m; }
  int StretchMode() const { return stretchMode_; }
  void SetStretchMode(int mode) { stretchMode_ = mode; }

  TColor Pixels(int x, int y) const;  // CLR_INVALID outside the bitmap
  void SetPixels(int x, int y, TColor c);

  TPoint PenPos() const { return penPos_; }
  void MoveTo(int x, int y);
  // Draws from the pen position to (x, y) without setting the end pixel.
  void LineTo(int x, int y);
  void Polyline(const TPoint* points, int count);
  // Figures: outline with the pen, inside with the brush, right and bottom excluded,
  // corners in any order.
  void Rectangle(int x1, int y1, int x2, int y2);
  void RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);
  void Ellipse(int x1, int y1, int x2, int y2);
  // Filled by the alternate (even-odd) rule and outlined with the pen.
  void Polygon(const TPoint* points, int count);
  void PolyBezier(const TPoint* points, int count);

  // Fills with the brush; right and bottom excluded.
  void FillRect(const TRect& r);
  // A stretching copy with the canvas's copy mode and the stretch mode of the target.
  void CopyRect(const TRect& dest, TCanvas& src, const TRect& source);
  void Draw(int x, int y, TBitmap& bmp);
  // Stretches with COLORONCOLOR: whole source pixels, none mixed.
  void StretchDraw(const TRect& dest, TBitmap& bmp);
  void FloodFill(int x, int y, TColor c, TFillStyle style);

  // Path recording for BeginPath/EndPath/StrokePath.
  struct PathSegment {
    TPoint from;
    TPoint to;
  };

 private:
  friend bool BeginPath(HDC dc);
  friend bool EndPath(HDC dc);
  friend bool StrokePath(HDC dc);
  friend bool MoveToEx(HDC dc, int x, int y, TPoint* old);
  friend bool LineTo(HDC dc, int x, int y);

  TBitmap& owner_;
  TPen pen_;
  TBrush brush_;
  TCopyMode copyMode_ = cmSrcCopy;
  int stretchMode_ = BLACKONWHITE;
  TPoint penPos_;
  bool inPath_ = false;
  std::vector<PathSegment> path_;
};

// ---- GDI calls on a canvas ----------------------------------------------------------------

bool BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
// BLACKONWHITE shrinking ANDs the eliminated pixels with the kept ones; enlarging takes the
// nearest source pixel. COLORONCOLOR keeps whole pixels.
bool StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                DWORD rop);
int SetStretchBltMode(HDC dc, int mode);
bool SetPixelV(HDC dc, int x, int y, COLORREF c);
COLORREF GetPixel(HDC dc, int x, int y);
// FLOODFILLSURFACE paints every pixel 4-connected to (x, y) whose colour is exactly c.
bool ExtFloodFill(HDC dc, int x, int y, COLORREF c, UINT type);
bool MoveToEx(HDC dc, int x, int y, TPoint* old);
bool LineTo(HDC dc, int x, int y);
bool PolyBezier(HDC dc, const TPoint* points, DWORD count);
bool BeginPath(HDC dc);
bool EndPath(HDC dc);
// Strokes every recorded MoveToEx/LineTo pair as its own figure with the current pen.
bool StrokePath(HDC dc);
