#include "platform/ui/Glyphs.h"

#include <QHash>
#include <QImage>
#include <QStringList>

#include "platform/ui/UiApp.h"

namespace ui {

namespace {

constexpr int kCell = 16;

// Pictures, not pixmaps: they outlive the application object.
QHash<QString, QImage> LoadSheet() {
  QHash<QString, QImage> glyphs;
  QImage sheet;
  // The format named: no probing of the image plugins.
  if (!sheet.load(ProgramFolder() + QStringLiteral("glyphs.png"), "png")) return glyphs;
  const QStringList names = sheet.text(QStringLiteral("names")).split(',', Qt::SkipEmptyParts);
  for (int i = 0; i < names.size() && (i + 1) * kCell <= sheet.width(); ++i)
    glyphs.insert(names[i], sheet.copy(i * kCell, 0, kCell, kCell));
  return glyphs;
}

}  // namespace

QPixmap Glyph(const QString& name) {
  static const QHash<QString, QImage> glyphs = LoadSheet();
  const auto it = glyphs.constFind(name);
  if (it != glyphs.constEnd()) return QPixmap::fromImage(*it);
  QPixmap none(kCell, kCell);
  none.fill(Qt::transparent);
  return none;
}

}  // namespace ui
