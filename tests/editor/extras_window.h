// A main window for the tests of help, companions, about box, hot spot and text tool: a
// document opened from a file made in the test, the program folder of the build, settings
// and temporary files in folders of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "editor/ov_main.h"
#include "icon/ov_IcoClass.h"
#include "platform/ui/UiApp.h"

struct ImageSpec {
  int width;
  int height;
  int bits;
  TPoint hotSpot;
};

class ExtrasWindow {
 public:
  // Opens a document of these images saved as name ("x.ico" or "x.cur"); none: a failed start.
  explicit ExtrasWindow(const std::vector<ImageSpec>& images, const QString& name = "doc.ico") {
    // Settings, desktop files and temporary files of this window stay in the test's folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    qputenv("TMPDIR", QFile::encodeName(home.filePath("tmp")));
    QDir().mkpath(home.filePath("tmp"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath("config"));
    ui::SetProgramFolder(QStringLiteral(ORV_PROGRAM_DIR "/"));
    path = dir.filePath(name);
    if (!images.empty()) {
      TZmIcon doc;
      doc.IsIcon = name.endsWith(".ico");
      for (const ImageSpec& s : images) {
        EXPECT_TRUE(doc.AddImage(s.width, s.height, WORD(s.bits)));
        doc.SetHotSpot(doc.ImageCount() - 1, s.hotSpot);
      }
      EXPECT_TRUE(doc.SaveToFile(path.toStdString()));
    }
    window = std::make_unique<TfrmMain>(QStringList{path});
    window->FormActivate();
  }
  ~ExtrasWindow() {
    window.reset();
    ui::SetProgramFolder(QStringLiteral(ORV_PROGRAM_DIR "/"));
    qunsetenv("TMPDIR");
  }
  TfrmMain& w() { return *window; }

  QTemporaryDir home;
  QTemporaryDir dir;
  QString path;
  std::unique_ptr<TfrmMain> window;
};
