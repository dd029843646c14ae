// Screenshots that tests save for a person to look at: one folder in the temporary folder.
#pragma once

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

inline QString SaveScreenshot(QWidget& w, const QString& name) {
  const QString dir = QDir::temp().filePath(QStringLiteral("orvandi-shots"));
  QDir().mkpath(dir);
  const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
  w.grab().save(path);
  return path;
}
