// The programs' small button pictures: 16 x 16 cells side by side in one PNG beside the
// program (glyphs.png), named in order by its text "names". One read and one decode serve
// every button, where a file per picture would cost a read, a format probe and a decode each.
#pragma once

#include <QPixmap>
#include <QString>

namespace ui {

// The picture of that name; a transparent 16 x 16 picture when the file or the name is missing.
QPixmap Glyph(const QString& name);

}  // namespace ui
