// Pictures of windows for a person to look at. They go to the folder $ORV_SCREENSHOTS names
// (made if missing), and otherwise to the test program's own home, which goes at its end: a run
// leaves none behind, and a picture that cannot be taken or saved still fails the test.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "own_home.h"

inline QString SaveScreenshot(QWidget& w, const QString& name) {
  QString dir = qEnvironmentVariable("ORV_SCREENSHOTS");
  if (dir.isEmpty()) dir = QString::fromStdString(orv_test::ownHome.path) + "/screenshots";
  QDir().mkpath(dir);
  const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
  EXPECT_TRUE(w.grab().save(path)) << path.toStdString();
  return path;
}
