/*
 * Tests ui::TextToBitmap and the glyph-mask helpers against plain Qt drawing. For each font and
 * text case, the bitmap must hold only the background and ink colours and be at least as large as
 * the font metrics. It must also carry exactly as many ink pixels as the same text drawn with the
 * crisp font on a wide transparent canvas, counted at alpha 128 or more. A second test requires
 * PaintTextGlyphs to reproduce the bitmap's ink pixel for pixel. A third requires a small 中 to
 * keep two long horizontal runs.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "platform/gdi/Graphics.h"
#include "platform/ui/TextBitmap.h"
#include "platform/ui/UiApp.h"

namespace {

// Both colours differ from black, white and each other, so a blended edge pixel of any other
// colour fails the two-colour check.
constexpr TColor kBack = RGB(234, 234, 234);
constexpr TColor kInk = RGB(200, 30, 90);

// The name only labels the SCOPED_TRACE message.
struct TextCase {
  const char* name;
  QFont font;
  const char* text;
};

// Bold, italic, underline and strike-out together push ink past the plain advance and add lines,
// so ink clipped at the bitmap's edges would lower the count.
QFont Dejavu30() {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(30);
  f.setBold(true);
  f.setItalic(true);
  f.setUnderline(true);
  f.setStrikeOut(true);
  return f;
}

// Four texts times two fonts give eight cases; the empty string checks the zero-width result.
std::vector<TextCase> Cases() {
  std::vector<TextCase> cases;
  for (const char* text : {"Ag", "文字", "fj", ""}) {
    cases.push_back({"cjk12", ui::WindowFont(12), text});
    cases.push_back({"dejavu30", Dejavu30(), text});
  }
  return cases;
}

// Ink pixels of the text drawn far from every edge of a large canvas.
int InkOnWideCanvas(const QFont& font, const QString& text) {
  // Drawing at (300, 200) on a 2000 x 400 canvas leaves room on every side, so no ink is clipped
  // and the count can serve as the reference.
  QImage canvas(2000, 400, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  {
    QPainter p(&canvas);
    p.setFont(ui::CrispFont(font));
    p.setPen(Qt::black);
    p.drawText(QPoint(300, 200), text);
  }
  int n = 0;
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) n += qAlpha(canvas.pixel(x, y)) >= 128;
  return n;
}

TEST(TextBitmap, TwoColoursAndNoInkLost) {
  for (const TextCase& c : Cases()) {
    SCOPED_TRACE(std::string(c.name) + " \"" + c.text + "\"");
    const QString text = QString::fromUtf8(c.text);
    TBitmap b;
    ui::TextToBitmap({c.font, kInk}, text, kBack, b);
    // Only the width is checked for empty text; format and height are not.
    if (text.isEmpty()) {
      EXPECT_EQ(b.Width(), 0);
      continue;
    }
    ASSERT_EQ(b.PixelFormat(), pf24bit);
    // A 1 x 1 image as the paint device makes the metrics use image resolution, the same as
    // drawing into a QImage.
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    const QFontMetrics fm(ui::CrispFont(c.font), &probe);
    EXPECT_GE(b.Width(), fm.horizontalAdvance(text));
    EXPECT_GE(b.Height(), fm.height());
    int ink = 0;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        const TColor px = b.Canvas().Pixels(x, y);
        // Stops at the first stray colour and prints its position and hex value.
        ASSERT_TRUE(px == kBack || px == kInk) << x << "," << y << " " << std::hex << px;
        ink += px == kInk;
      }
    EXPECT_GT(ink, 0);
    // Equality shows that no ink was clipped or added.
    EXPECT_EQ(ink, InkOnWideCanvas(c.font, text));
  }
}

TEST(TextBitmap, PreviewPaintsTheSameMask) {
  const QString text = QStringLiteral("fj文");
  const ui::TextGlyphs g = ui::RenderTextGlyphs(Dejavu30(), text);
  TBitmap b;
  ui::TextToBitmap({Dejavu30(), kInk}, text, kBack, b);
  // A 5 pixel white margin on each side; only pixels inside it are compared.
  QImage shown(g.Size + QSize(10, 10), QImage::Format_RGB32);
  shown.fill(Qt::white);
  {
    QPainter p(&shown);
    ui::PaintTextGlyphs(p, QPoint(5, 5), g, QColor(200, 30, 90));
  }
  // The glyph size must equal the bitmap size before the masks can be compared pixel by pixel.
  ASSERT_EQ(QSize(b.Width(), b.Height()), g.Size);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const bool inBitmap = b.Canvas().Pixels(x, y) == kInk;
      // An exact colour match means the preview must paint ink pixels solid, with no blended
      // edges.
      const bool inPreview = shown.pixelColor(5 + x, 5 + y) == QColor(200, 30, 90);
      ASSERT_EQ(inBitmap, inPreview) << x << "," << y;
    }
}

// Rows of the mask holding a run of ink at least `min` pixels long.
int RowsWithRun(const ui::TextGlyphs& g, int min) {
  int rows = 0;
  for (int y = 0; y < g.Mask.height(); ++y) {
    int run = 0, best = 0;
    for (int x = 0; x < g.Mask.width(); ++x) {
      run = g.Mask.constScanLine(y)[x] ? run + 1 : 0;
      best = std::max(best, run);
    }
    rows += best >= min;
  }
  return rows;
}

TEST(TextBitmap, SmallCjkKeepsHorizontalStrokes) {
  // The box of 中 has a top and a bottom edge; hinted one-bit glyphs lose the top one.
  QFont song(QString::fromUtf8("宋体"));
  song.setPixelSize(12);
  for (const QFont& f : {song, ui::WindowFont(12)}) {
    SCOPED_TRACE(f.family().toStdString());
    const ui::TextGlyphs g = ui::RenderTextGlyphs(f, QString::fromUtf8("中"));
    // At 12 pixels, two rows with a run of 7 or more stand for the top and bottom edges of the
    // box.
    EXPECT_GE(RowsWithRun(g, 7), 2);
  }
}

}  // namespace
