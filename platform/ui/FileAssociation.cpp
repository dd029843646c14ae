/*
 * Registers the editor as the desktop's program for icon files by writing under the XDG base
 * folders: theme PNGs, the desktop entry, and the default in mimeapps.list. Every write goes
 * through WriteWhole, which skips identical content and otherwise replaces the file through
 * QSaveFile. The mimeapps.list is read, edited line by line by SetEntry and written back, so other
 * entries survive. A failed write does not stop later ones; the result only says whether all
 * succeeded.
 */
#include "platform/ui/FileAssociation.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <QStringList>

namespace ui {

namespace {

constexpr const char* kEntryName = "orvandi.desktop";
constexpr const char* kIconName = "orvandi";
constexpr const char* kIconType = "image/vnd.microsoft.icon";

QString XdgHome(const char* variable, const QString& fallback) {
  const QString v = qEnvironmentVariable(variable);
  // The base directory rules ignore relative values.
  if (!v.isEmpty() && QDir::isAbsolutePath(v)) return v;
  return QDir::homePath() + fallback;
}

bool WriteWhole(const QString& path, const QByteArray& bytes) {
  // The same content already there is left alone: no rewrite at every start.
  QFile old(path);
  if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes) return true;
  old.close();
  // The parent folders are made first, so a home without a theme or applications folder still
  // takes the file.
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // A short write discards the temporary file, leaving any old file as it was.
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

// Sets key=value in [group] of an INI-like file's lines, keeping every other line.
QStringList SetEntry(QStringList lines, const QString& group, const QString& key,
                     const QString& value) {
  const QString header = '[' + group + ']';
  // When the group appears more than once, the last header wins.
  int start = -1;
  for (int i = 0; i < lines.size(); ++i)
    if (lines[i].trimmed() == header) start = i;
  if (start < 0) {
    // A new group at the end is set apart from non-empty content by one blank line.
    if (!lines.isEmpty() && !lines.last().isEmpty()) lines << QString();
    lines << header << key + '=' + value;
    return lines;
  }
  int end = start + 1;
  while (end < lines.size() && !lines[end].trimmed().startsWith('[')) ++end;
  for (int i = start + 1; i < end; ++i) {
    const QString l = lines[i].trimmed();
    // The key is the text before the first '=', trimmed; "key = old" becomes "key=value", and a
    // line without '=' counts as a key of its whole text.
    if (l.section('=', 0, 0).trimmed() == key) {
      lines[i] = key + '=' + value;
      return lines;
    }
  }
  // A missing key goes right under the header, before the group's other keys.
  lines.insert(start + 1, key + '=' + value);
  return lines;
}

// Writes each square size of the icon as the theme's PNG of that size; false when one fails.
bool WriteThemeIcon(const QString& data, const QIcon& icon) {
  bool ok = true;
  for (const QSize& size : icon.availableSizes()) {
    // Non-square sizes are skipped; the folder takes the width twice, as in 48x48.
    if (size.width() != size.height()) continue;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    const QString folder =
        QStringLiteral("%1/icons/hicolor/%2x%2/apps/").arg(data).arg(size.width());
    // ok comes last in the chain, so every size is still written after one fails.
    ok = icon.pixmap(size).toImage().save(&buffer, "PNG") &&
         WriteWhole(folder + kIconName + ".png", png) && ok;
  }
  return ok;
}

}  // namespace

QString DesktopExecLine(const QString& programPath) {
  // A line break cannot be written inside the Exec value, so such paths give no line at all.
  if (programPath.isEmpty() || programPath.contains('\n') || programPath.contains('\r')) return {};
  QString quoted;
  for (QChar c : programPath) {
    // Inside double quotes these four characters take a backslash, and % doubles since it starts
    // field codes. Example: /opt/a$b ends as "/opt/a\\$b" %f in the file.
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted.replace('%', "%%");
  // The desktop entry's string rules take one more level of backslashes.
  quoted.replace('\\', "\\\\");
  return '"' + quoted + "\" %f";
}

bool RegisterIconAssociation(const QString& programPath, const QString& displayName,
                             const QIcon& icon) {
  const QString exec = DesktopExecLine(programPath);
  if (exec.isEmpty()) return false;
  const QString data = XdgHome("XDG_DATA_HOME", "/.local/share");
  const QString config = XdgHome("XDG_CONFIG_HOME", "/.config");
  QString name = displayName;
  // Name holds one line, so line breaks in the display name become spaces.
  name.replace('\n', ' ');
  bool ok = true;
  QString iconLine;
  if (!icon.isNull()) {
    ok = WriteThemeIcon(data, icon);
    iconLine = QStringLiteral("Icon=%1\n").arg(QString::fromLatin1(kIconName));
  }
  const QString entry = QStringLiteral(
                            "[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n%3"
                            "MimeType=%4;\nCategories=Graphics;\nTerminal=false\n")
                            .arg(name, exec, iconLine, QString::fromLatin1(kIconType));
  ok = WriteWhole(data + "/applications/" + kEntryName, entry.toUtf8()) && ok;

  const QString listPath = config + "/mimeapps.list";
  QStringList lines;
  QFile old(listPath);
  if (old.open(QIODevice::ReadOnly)) {
    // A trailing newline gives an empty last element; it is dropped here and the newline added
    // back when written.
    lines = QString::fromUtf8(old.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  }
  lines = SetEntry(lines, "Default Applications", kIconType, kEntryName);
  ok = WriteWhole(listPath, (lines.join('\n') + '\n').toUtf8()) && ok;
  return ok;
}

}  // namespace ui
