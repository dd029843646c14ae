// Draws the editor's pixel art: the toolbar, tool and button glyphs (16 x 16, side by side in
// one PNG, glyphs.png, whose text "names" lists them in order) and the six tool cursors
// (32 x 32 .cur files written by our icon writer, with their hot spots).
// make_editor_resources resources/
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <iterator>

#include "icon/ov_IcoClass.h"

namespace {

// Shared palette for glyphs and cursors; kInk is also the default outline colour of Box and Shape.
const QColor kInk(24, 24, 32);
const QColor kPaper(252, 252, 250);
const QColor kShade(150, 156, 170);
const QColor kBlue(40, 100, 210);
const QColor kRed(210, 40, 40);
const QColor kGreen(40, 160, 70);
const QColor kYellow(246, 196, 48);
const QColor kBrown(160, 110, 50);
const QColor kPink(236, 128, 150);
const QColor kWood(238, 204, 150);
const QColor kSteel(176, 178, 190);

// Antialiasing is off, so every pixel is either transparent or a solid drawn colour. The cursor
// writer relies on this, since it treats any alpha above zero as fully opaque.
QImage Picture(int n, const std::function<void(QPainter&)>& draw) {
  QImage image(n, n, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  draw(p);
  return image;
}

// A one-pixel pen's drawRect covers width + 1 pixels, so the rectangle is shrunk by one to keep
// the border on r's own edge. For example, QRect(1, 1, 14, 14) is outlined on x 1..14.
void Box(QPainter& p, const QRect& r, const QColor& fill, const QColor& line = kInk) {
  p.fillRect(r, fill);
  p.setPen(line);
  p.setBrush(Qt::NoBrush);
  p.drawRect(r.adjusted(0, 0, -1, -1));
}

// Square caps and miter joins keep wide line ends square, so the end pixels are covered.
void Line(QPainter& p, int x0, int y0, int x1, int y1, const QColor& c, int w = 1) {
  p.setPen(QPen(c, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.drawLine(x0, y0, x1, y1);
}

// Leaves the pen and brush set; callers that draw afterwards set their own.
void Shape(QPainter& p, const QPolygon& poly, const QColor& fill, const QColor& line = kInk) {
  p.setPen(line);
  p.setBrush(fill);
  p.drawPolygon(poly);
}

// A sheet with its top-right corner folded. The pentagon cuts a 4-pixel diagonal, and two lines
// draw the crease. For Page(p, 3, 1, 11, 14), the sheet spans x 3..13 and y 1..14, with the fold
// running from (9, 1) to (13, 5).
void Page(QPainter& p, int x, int y, int w, int h) {
  Shape(p,
        QPolygon({QPoint(x, y), QPoint(x + w - 5, y), QPoint(x + w - 1, y + 4),
                  QPoint(x + w - 1, y + h - 1), QPoint(x, y + h - 1)}),
        kPaper);
  p.setPen(kInk);
  p.drawLine(x + w - 5, y, x + w - 5, y + 4);
  p.drawLine(x + w - 5, y + 4, x + w - 1, y + 4);
}

// The lens is a 10 x 10 circle with a 2-pixel brown handle towards the bottom right. `inside` runs
// last so its marks sit on the lens fill.
void Magnifier(QPainter& p, const std::function<void(QPainter&)>& inside) {
  p.setPen(kInk);
  p.setBrush(QColor(220, 236, 252));
  p.drawEllipse(QRect(1, 1, 10, 10));
  Line(p, 10, 10, 14, 14, kBrown, 2);
  inside(p);
}

// The diagonal pencil of the tool and cursor pictures: tip at (x, y + s), s long.
void Pencil(QPainter& p, int x, int y, int s) {
  // The width is a fifth of the length but at least 2: s = 13 gives w = 2 and s = 20 gives w = 4.
  // The body is a parallelogram along the diagonal, with a wooden triangle at the lower-left tip
  // and a pink eraser at the upper right. The two final points darken the tip.
  const int w = std::max(2, s / 5);
  QPolygon body({QPoint(x + w, y + s - w), QPoint(x + s - w, y + w), QPoint(x + s, y + 2 * w),
                 QPoint(x + 2 * w, y + s)});
  Shape(p, body, kYellow);
  Shape(p, QPolygon({QPoint(x, y + s), QPoint(x + w, y + s - w), QPoint(x + 2 * w, y + s)}), kWood);
  Shape(p,
        QPolygon({QPoint(x + s - w, y + w), QPoint(x + s - w / 2, y), QPoint(x + s + w / 2, y + w),
                  QPoint(x + s, y + 2 * w)}),
        kPink);
  p.setPen(kInk);
  p.drawPoint(x, y + s);
  p.drawPoint(x + 1, y + s - 1);
}

// The name goes into the sheet's "names" text, and the glyph's position in kGlyphs sets its
// 16-pixel slot.
struct Glyph {
  const char* name;
  std::function<void(QPainter&)> draw;
};

// Glyph i is drawn at x 16 * i .. 16 * i + 15 of the sheet, and its name is the i-th entry of
// "names". Both come from this order, so they stay paired whatever the order is.
const Glyph kGlyphs[] = {
    {"tb_new", [](QPainter& p) { Page(p, 3, 1, 11, 14); }},
    {"tb_open",
     [](QPainter& p) {
       Shape(p,
             QPolygon({QPoint(1, 3), QPoint(6, 3), QPoint(7, 5), QPoint(13, 5), QPoint(13, 13),
                       QPoint(1, 13)}),
             kYellow.darker(115));
       Shape(p, QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}), kYellow);
     }},
    {"tb_save",
     [](QPainter& p) {
       Box(p, QRect(1, 1, 14, 14), kBlue);
       Box(p, QRect(4, 1, 8, 5), kPaper);
       Box(p, QRect(4, 9, 8, 6), kSteel);
       p.fillRect(QRect(9, 2, 2, 3), kInk);
     }},
    {"tb_undo",
     [](QPainter& p) {
       p.setPen(QPen(kBlue, 2));
       // Angles are in sixteenths of a degree. The arc starts at the top (90°) and its negative
       // span runs 240° clockwise.
       p.drawArc(QRect(4, 4, 9, 8), 90 * 16, -240 * 16);
       // Arrowhead at the left end of the arc, filled and outlined in blue.
       Shape(p, QPolygon({QPoint(1, 4), QPoint(7, 1), QPoint(7, 8)}), kBlue, kBlue);
     }},
    {"tb_redo",
     [](QPainter& p) {
       p.setPen(QPen(kBlue, 2));
       // The positive span runs counter-clockwise, mirroring the undo arc.
       p.drawArc(QRect(3, 4, 9, 8), 90 * 16, 240 * 16);
       Shape(p, QPolygon({QPoint(14, 4), QPoint(8, 1), QPoint(8, 8)}), kBlue, kBlue);
     }},
    {"tb_cut",
     [](QPainter& p) {
       Line(p, 5, 1, 10, 10, kSteel.darker(130), 2);
       Line(p, 10, 1, 5, 10, kSteel.darker(130), 2);
       p.setPen(QPen(kRed, 2));
       p.setBrush(Qt::NoBrush);
       p.drawEllipse(QRect(1, 10, 4, 4));
       p.drawEllipse(QRect(10, 10, 4, 4));
     }},
    {"tb_copy",
     [](QPainter& p) {
       Page(p, 1, 1, 9, 11);
       Page(p, 6, 4, 9, 11);
     }},
    {"tb_paste",
     [](QPainter& p) {
       Box(p, QRect(1, 2, 11, 13), kBrown);
       Box(p, QRect(4, 1, 5, 3), kSteel);
       Page(p, 6, 5, 9, 10);
     }},
    {"tb_clear",
     [](QPainter& p) {
       Line(p, 3, 3, 12, 12, kRed, 3);
       Line(p, 12, 3, 3, 12, kRed, 3);
     }},
    {"tb_zoomin",
     [](QPainter& p) {
       Magnifier(p, [](QPainter& q) {
         Line(q, 4, 6, 8, 6, kInk);
         Line(q, 6, 4, 6, 8, kInk);
       });
     }},
    {"tb_zoomauto",
     [](QPainter& p) {
       Magnifier(p, [](QPainter& q) {
         q.setPen(kInk);
         q.setBrush(Qt::NoBrush);
         q.drawRect(QRect(4, 4, 4, 4));
       });
     }},
    {"tb_zoomout",
     [](QPainter& p) { Magnifier(p, [](QPainter& q) { Line(q, 4, 6, 8, 6, kInk); }); }},
    {"tb_rgb",
     [](QPainter& p) {
       p.setPen(kInk);
       p.setBrush(kRed);
       p.drawEllipse(QRect(4, 1, 7, 7));
       p.setBrush(kGreen);
       p.drawEllipse(QRect(1, 7, 7, 7));
       p.setBrush(kBlue);
       p.drawEllipse(QRect(7, 7, 7, 7));
     }},
    {"tb_alpha",
     [](QPainter& p) {
       // A 4 x 4 checkerboard of 3-pixel squares lies under 12 one-pixel blue columns. Their alpha
       // falls by 20 per column, from 255 at x = 0 to 35 at x = 11.
       for (int y = 0; y < 4; ++y)
         for (int x = 0; x < 4; ++x)
           p.fillRect(QRect(2 + 3 * x, 2 + 3 * y, 3, 3),
                      (x + y) % 2 ? QColor(200, 200, 200) : QColor(255, 255, 255));
       for (int x = 0; x < 12; ++x)
         p.fillRect(QRect(2 + x, 2, 1, 12), QColor(30, 60, 150, 255 - x * 20));
       p.setPen(kInk);
       p.setBrush(Qt::NoBrush);
       p.drawRect(QRect(1, 1, 13, 13));
     }},
    {"tb_exedll",
     [](QPainter& p) {
       Box(p, QRect(1, 2, 14, 12), kPaper);
       p.fillRect(QRect(2, 3, 12, 2), kBlue);
       Box(p, QRect(4, 7, 5, 5), kYellow);
       Line(p, 10, 9, 13, 9, kInk);
       Line(p, 10, 11, 13, 11, kInk);
     }},
    {"tb_pictoico",
     [](QPainter& p) {
       Box(p, QRect(1, 1, 10, 9), QColor(150, 200, 250));
       Shape(p, QPolygon({QPoint(2, 8), QPoint(5, 4), QPoint(9, 8)}), kGreen, kGreen);
       p.fillRect(QRect(7, 2, 2, 2), kYellow);
       Line(p, 9, 12, 14, 12, kRed, 2);
       Shape(p, QPolygon({QPoint(12, 9), QPoint(15, 12), QPoint(12, 15)}), kRed, kRed);
     }},
    {"tb_help",
     [](QPainter& p) {
       p.setPen(kInk);
       p.setBrush(kBlue);
       p.drawEllipse(QRect(1, 1, 13, 13));
       // Flat caps keep the hook and stem from overrunning their end points.
       p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::FlatCap));
       p.drawArc(QRect(5, 4, 5, 4), 180 * 16, -250 * 16);
       p.drawLine(8, 8, 8, 10);
       p.fillRect(QRect(7, 11, 2, 2), Qt::white);
     }},
    {"tb_web",
     [](QPainter& p) {
       p.setPen(kInk);
       p.setBrush(QColor(90, 160, 230));
       p.drawEllipse(QRect(1, 1, 13, 13));
       p.setBrush(Qt::NoBrush);
       p.setPen(kGreen.darker(120));
       p.drawEllipse(QRect(5, 1, 5, 13));
       p.drawLine(1, 7, 14, 7);
       p.drawLine(3, 4, 12, 4);
       p.drawLine(3, 11, 12, 11);
     }},
    {"tool_selectbas",
     [](QPainter& p) {
       // A dashed outline marks a rectangular selection.
       p.setPen(QPen(kInk, 1, Qt::DashLine));
       p.setBrush(Qt::NoBrush);
       p.drawRect(QRect(2, 3, 11, 9));
     }},
    {"tool_selectadv",
     [](QPainter& p) {
       p.setPen(QPen(kInk, 1, Qt::DashLine));
       p.setBrush(Qt::NoBrush);
       p.drawEllipse(QRect(2, 2, 12, 8));
       p.setPen(kInk);
       p.drawLine(5, 10, 4, 13);
       p.drawLine(4, 13, 6, 15);
     }},
    {"tool_eraser",
     [](QPainter& p) {
       Shape(p, QPolygon({QPoint(1, 10), QPoint(8, 3), QPoint(14, 9), QPoint(7, 15)}), kPink);
       Shape(p, QPolygon({QPoint(1, 10), QPoint(4, 7), QPoint(10, 13), QPoint(7, 15)}), kPaper);
     }},
    {"tool_dropper",
     [](QPainter& p) {
       Line(p, 2, 13, 9, 6, kInk, 1);
       Line(p, 3, 13, 9, 7, QColor(120, 170, 240), 1);
       Shape(p, QPolygon({QPoint(8, 5), QPoint(11, 2), QPoint(14, 5), QPoint(11, 8)}), kInk, kInk);
       p.setPen(kInk);
       p.drawPoint(1, 14);
     }},
    {"tool_pencil", [](QPainter& p) { Pencil(p, 1, 1, 13); }},
    {"tool_brush",
     [](QPainter& p) {
       Line(p, 7, 8, 14, 1, kBrown, 2);
       Shape(p,
             QPolygon({QPoint(5, 8), QPoint(7, 10), QPoint(4, 14), QPoint(1, 14), QPoint(1, 12)}),
             kInk, kInk);
       p.fillRect(QRect(5, 7, 3, 3), kSteel);
     }},
    {"tool_spray",
     [](QPainter& p) {
       Box(p, QRect(8, 5, 6, 10), kRed);
       Box(p, QRect(9, 2, 4, 3), kSteel);
       p.setPen(kInk);
       for (QPoint d : {QPoint(2, 2), QPoint(5, 3), QPoint(3, 5), QPoint(1, 6), QPoint(6, 6),
                        QPoint(4, 8), QPoint(2, 9)})
         p.drawPoint(d);
     }},
    {"tool_fill",
     [](QPainter& p) {
       Shape(p, QPolygon({QPoint(7, 1), QPoint(14, 8), QPoint(8, 14), QPoint(1, 7)}), kSteel);
       Shape(p, QPolygon({QPoint(3, 7), QPoint(12, 8), QPoint(8, 12)}), kBlue, kBlue);
       Line(p, 2, 8, 2, 13, kBlue, 2);
     }},
    {"tool_movescale",
     [](QPainter& p) {
       Line(p, 8, 1, 8, 14, kInk);
       Line(p, 1, 8, 14, 8, kInk);
       // The four arrowheads reach the image edges at 0 and 15.
       Shape(p, QPolygon({QPoint(8, 0), QPoint(11, 3), QPoint(5, 3)}), kInk, kInk);
       Shape(p, QPolygon({QPoint(8, 15), QPoint(11, 12), QPoint(5, 12)}), kInk, kInk);
       Shape(p, QPolygon({QPoint(0, 8), QPoint(3, 5), QPoint(3, 11)}), kInk, kInk);
       Shape(p, QPolygon({QPoint(15, 8), QPoint(12, 5), QPoint(12, 11)}), kInk, kInk);
     }},
    {"tool_text",
     [](QPainter& p) {
       Line(p, 3, 14, 8, 2, kInk, 2);
       Line(p, 8, 2, 13, 14, kInk, 2);
       Line(p, 5, 10, 11, 10, kInk, 2);
     }},
    {"tool_line", [](QPainter& p) { Line(p, 2, 13, 13, 2, kInk, 1); }},
    {"tool_curve",
     [](QPainter& p) {
       // A cubic from (1, 13) to (14, 2), drawn one pixel wide without antialiasing.
       QPainterPath path(QPointF(1, 13));
       path.cubicTo(QPointF(3, 0), QPointF(10, 16), QPointF(14, 2));
       p.setPen(kInk);
       p.setBrush(Qt::NoBrush);
       p.drawPath(path);
     }},
    {"tool_rect", [](QPainter& p) { Box(p, QRect(2, 3, 12, 10), Qt::transparent); }},
    {"tool_rectfilled", [](QPainter& p) { Box(p, QRect(2, 3, 12, 10), kSteel); }},
    {"tool_ellipse",
     [](QPainter& p) {
       p.setPen(kInk);
       p.setBrush(Qt::NoBrush);
       p.drawEllipse(QRect(1, 3, 13, 9));
     }},
    {"tool_ellipsefilled",
     [](QPainter& p) {
       p.setPen(kInk);
       p.setBrush(kSteel);
       p.drawEllipse(QRect(1, 3, 13, 9));
     }},
    {"tool_rndrect",
     [](QPainter& p) {
       p.setPen(kInk);
       p.setBrush(Qt::NoBrush);
       p.drawRoundedRect(QRect(1, 3, 13, 9), 3, 3);
     }},
    {"tool_rndrectfilled",
     [](QPainter& p) {
       p.setPen(kInk);
       p.setBrush(kSteel);
       p.drawRoundedRect(QRect(1, 3, 13, 9), 3, 3);
     }},
    {"img_add",
     [](QPainter& p) {
       Page(p, 1, 1, 11, 14);
       Line(p, 8, 11, 14, 11, kGreen, 2);
       Line(p, 11, 8, 11, 14, kGreen, 2);
     }},
    {"img_del",
     [](QPainter& p) {
       Page(p, 1, 1, 11, 14);
       Line(p, 8, 8, 14, 14, kRed, 2);
       Line(p, 14, 8, 8, 14, kRed, 2);
     }},
    {"img_conv",
     [](QPainter& p) {
       Page(p, 1, 1, 11, 14);
       Line(p, 7, 10, 14, 10, kBlue, 2);
       Shape(p, QPolygon({QPoint(12, 7), QPoint(15, 10), QPoint(12, 13)}), kBlue, kBlue);
     }},
    {"img_dup",
     [](QPainter& p) {
       Page(p, 1, 1, 9, 11);
       Page(p, 6, 4, 9, 11);
       Line(p, 8, 10, 12, 10, kGreen, 1);
     }},
};

// Cursors: white shapes outlined in black, readable on any image.
struct Cursor {
  // `hot` is the hot spot in the 32 x 32 cursor picture.
  const char* name;
  QPoint hot;
  std::function<void(QPainter&)> draw;
};

const Cursor kCursors[] = {
    {"PENCIL", QPoint(1, 30), [](QPainter& p) { Pencil(p, 1, 10, 20); }},
    {"BRUSH", QPoint(1, 30),
     [](QPainter& p) {
       Line(p, 9, 22, 24, 7, kBrown, 3);
       Shape(p,
             QPolygon({QPoint(6, 21), QPoint(10, 25), QPoint(5, 30), QPoint(1, 30), QPoint(1, 26)}),
             kInk, kPaper);
       p.fillRect(QRect(7, 20, 4, 4), kSteel);
     }},
    {"ERASER", QPoint(3, 28),
     [](QPainter& p) {
       Shape(p, QPolygon({QPoint(3, 22), QPoint(15, 10), QPoint(24, 19), QPoint(12, 31)}), kPink);
       Shape(p, QPolygon({QPoint(3, 22), QPoint(8, 17), QPoint(17, 26), QPoint(12, 31)}), kPaper);
     }},
    {"DROPPER", QPoint(1, 30),
     [](QPainter& p) {
       Shape(
           p,
           QPolygon({QPoint(1, 30), QPoint(2, 26), QPoint(13, 15), QPoint(16, 18), QPoint(5, 29)}),
           kPaper);
       Shape(p, QPolygon({QPoint(13, 13), QPoint(19, 7), QPoint(24, 12), QPoint(18, 18)}), kInk);
     }},
    {"FILL", QPoint(2, 25),
     [](QPainter& p) {
       Shape(p, QPolygon({QPoint(14, 6), QPoint(26, 18), QPoint(16, 28), QPoint(4, 16)}), kPaper);
       Shape(p, QPolygon({QPoint(6, 16), QPoint(22, 17), QPoint(16, 24)}), kInk);
       Line(p, 3, 17, 3, 24, kInk, 2);
     }},
    {"SPRAY", QPoint(1, 1),
     [](QPainter& p) {
       // The hot spot (1, 1) is the topmost dot of the spray.
       Box(p, QRect(14, 10, 12, 20), kPaper);
       Box(p, QRect(16, 5, 8, 5), kSteel);
       p.setPen(kInk);
       for (QPoint d : {QPoint(1, 1), QPoint(5, 2), QPoint(3, 4), QPoint(8, 4), QPoint(2, 7),
                        QPoint(6, 7), QPoint(10, 7), QPoint(4, 10), QPoint(8, 10), QPoint(12, 5)})
         p.drawPoint(d);
     }},
};

// Draws the 32 x 32 picture and adds one 32-bit image to a fresh TZmIcon, so its index is 0. It
// then copies each pixel into the XOR bitmap and the AND mask. Returns false if adding the image
// or saving the file fails.
bool WriteCursor(const QString& file, const Cursor& c) {
  const QImage picture = Picture(32, c.draw);
  TZmIcon cursor;
  cursor.IsIcon = false;
  if (!cursor.AddImage(32, 32, 32)) return false;
  TBitmap& colour = *cursor.XorBitmap(0);
  TCanvas& mask = cursor.AndBitmap(0)->Canvas();
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const QColor q = picture.pixelColor(x, y);
      // Any nonzero alpha counts as fully opaque; transparent pixels become all-zero bytes.
      const bool opaque = q.alpha() > 0;
      // Four bytes per pixel, written in blue, green, red, alpha order.
      BYTE* px = colour.ScanLine(y) + 4 * x;
      px[0] = opaque ? q.blue() : 0;
      px[1] = opaque ? q.green() : 0;
      px[2] = opaque ? q.red() : 0;
      px[3] = opaque ? 255 : 0;
      // The mask is black where the picture is opaque and white where it is transparent.
      mask.SetPixels(x, y, opaque ? clBlack : clWhite);
    }
  cursor.SetHotSpot(0, TPoint{c.hot.x(), c.hot.y()});
  return cursor.SaveToFile(file.toStdString());
}

}  // namespace

int main(int argc, char** argv) {
  // The application object is created first, before any painting.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_editor_resources FOLDER\n");
    // Exit code 2 means bad usage, 1 a failed write, and 0 success.
    return 2;
  }
  // Every output path is this folder plus a file name.
  const QString folder = QString::fromLocal8Bit(argv[1]) + '/';
  // One file for all glyphs: the editor reads and decodes it once at start-up.
  const int count = int(std::size(kGlyphs));
  // One 16-pixel slot per glyph, in a single row 16 pixels high.
  QImage sheet(16 * count, 16, QImage::Format_ARGB32);
  sheet.fill(Qt::transparent);
  QStringList names;
  {
    QPainter p(&sheet);
    // Source mode copies each glyph's pixels, transparency included, instead of blending them; the
    // slots do not overlap.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (int i = 0; i < count; ++i) {
      p.drawImage(16 * i, 0, Picture(16, kGlyphs[i].draw));
      names << QString::fromLatin1(kGlyphs[i].name);
    }
  }
  // Names are comma-joined in slot order, for example "tb_new,tb_open,...", so the i-th name
  // belongs to x 16 * i.
  sheet.setText(QStringLiteral("names"), names.join(','));
  // The sheet is written first; if that fails, no cursor is written.
  if (!sheet.save(folder + "glyphs.png")) return 1;
  for (const Cursor& c : kCursors)
    if (!WriteCursor(folder + c.name + ".cur", c)) return 1;
  return 0;
}
