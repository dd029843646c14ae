// A main window with a fresh settings store and document for the edit and image-list tests:
// modal dialogs are answered by `answer`, message boxes recorded by `messages`.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "RecordingMessages.h"
#include "editor/ov_main.h"
#include "paint/ov_BmpEffects.h"
#include "platform/gdi/Graphics.h"
#include "platform/ui/PaintBox.h"

class EditWindow : public testing::Test {
 public:
  // The document's first image: 32 x 32 at 24 bits unless a test says otherwise.
  void Open(int size = 32, int bpp = 24) {
    QSettings store("Zembra", "Orvandi");
    store.setValue("DefaultIconSize", size);
    store.setValue("DefaultIconBpp", bpp);
    store.sync();
    w = std::make_unique<TfrmMain>();
    w->RunModal = [this](QDialog& d) {
      titles.push_back(d.windowTitle());
      return answer ? answer(d) : 2;
    };
    w->show();
    w->FormActivate();
  }
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path() + "/config");
  }
  void TearDown() override { w.reset(); }

  // Image pixel (x, y) is RGB(8x, 8y, 77): any shift or loss shows.
  void Pattern() {
    for (int y = 0; y < w->FWorkBmp->Height(); ++y)
      for (int x = 0; x < w->FWorkBmp->Width(); ++x)
        w->FWorkBmp->Canvas().SetPixels(x, y, PatternAt(x, y));
    w->StoreWorkImage();
  }
  static TColor PatternAt(int x, int y) { return RGB(8 * x, 8 * y, 77); }
  TColor Px(int x, int y) const { return w->FWorkBmp->Canvas().Pixels(x, y); }

  // Canvas mouse calls at the centre of image pixels.
  int V(int p) const { return p * w->FZoom + w->FZoom / 2; }
  void Press(int x, int y) { w->PaintBox1MouseDown(Qt::LeftButton, ssLeft, V(x), V(y)); }
  void Move(int x, int y) { w->PaintBox1MouseMove(ssLeft, V(x), V(y)); }
  void Release(int x, int y) { w->PaintBox1MouseUp(Qt::LeftButton, 0, V(x), V(y)); }
  void Drag(int x0, int y0, int x1, int y1) {
    Press(x0, y0);
    Move(x1, y1);
    Release(x1, y1);
  }
  // A rectangle selection from (x0, y0) to (x1, y1), handed to Move/Scale.
  void SelectRect(int x0, int y0, int x1, int y1) {
    TfrmMain::ClickButton(w->btnSelectBas);
    Drag(x0, y0, x1, y1);
  }
  // A closed lasso through the points.
  void Lasso(std::initializer_list<TPoint> points) {
    TfrmMain::ClickButton(w->btnSelectAdv);
    for (const TPoint& p : points) {
      Press(p.X, p.Y);
      Release(p.X, p.Y);
    }
    const TPoint first = *points.begin();
    Press(first.X, first.Y);
    Release(first.X, first.Y);
  }

  RecordingMessages messages;
  std::unique_ptr<TfrmMain> w;
  std::function<int(QDialog&)> answer;
  QStringList titles;

 private:
  QTemporaryDir dir_;
};
