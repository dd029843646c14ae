// The editor window for the edit and image-list tests: modal dialogs are answered by `answer`,
// canvas calls take image pixels.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <functional>

#include "editor_fixture.h"

class EditWindow : public EditorTest {
 public:
  // The document's first image: 32 x 32 at 24 bits unless a test says otherwise.
  void Open(int size = 32, int bpp = 24) {
    Write("DefaultIconSize", size);
    Write("DefaultIconBpp", bpp);
    w = &EditorTest::Open();
    w->RunModal = [this](QDialog& d) {
      titles.push_back(d.windowTitle());
      return answer ? answer(d) : 2;
    };
  }

  // Image pixel (x, y) is RGB(8x, 8y, 77): any shift or loss shows.
  void Pattern() {
    for (int y = 0; y < w->FWorkBmp->Height(); ++y)
      for (int x = 0; x < w->FWorkBmp->Width(); ++x)
        w->FWorkBmp->Canvas().SetPixels(x, y, PatternAt(x, y));
    w->StoreWorkImage();
  }
  static TColor PatternAt(int x, int y) { return RGB(8 * x, 8 * y, 77); }

  // Canvas mouse calls at the centre of image pixels, straight to the handlers.
  int V(int p) const { return p * w->FZoom + w->FZoom / 2; }
  void PressPx(int x, int y) { w->PaintBox1MouseDown(Qt::LeftButton, ssLeft, V(x), V(y)); }
  void MovePx(int x, int y) { w->PaintBox1MouseMove(ssLeft, V(x), V(y)); }
  void ReleasePx(int x, int y) { w->PaintBox1MouseUp(Qt::LeftButton, 0, V(x), V(y)); }
  void Drag(int x0, int y0, int x1, int y1) {
    PressPx(x0, y0);
    MovePx(x1, y1);
    ReleasePx(x1, y1);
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
      PressPx(p.X, p.Y);
      ReleasePx(p.X, p.Y);
    }
    const TPoint first = *points.begin();
    PressPx(first.X, first.Y);
    ReleasePx(first.X, first.Y);
  }

  TfrmMain* w = nullptr;
  std::function<int(QDialog&)> answer;
  QStringList titles;
};
