// Undo and redo by step files: the counters, the files and their moments, both histories.
#include <signal.h>
#include <sys/resource.h>

#include <QFile>
#include <QToolButton>

#include "editor_fixture.h"
#include "platform/sys/SafeFile.h"
#include "x11_session.h"

namespace {

TEST(ZUnredoClass, CountersFollowTheWorkedSequence) {
  ZUnredoClass h;
  struct Step {
    char action;  // D do, U undo, R redo
    int pos, doCount;
    bool canUndo, canRedo;
  } steps[] = {{'D', 1, 1, true, false}, {'D', 2, 2, true, false}, {'U', 1, 2, true, true},
               {'U', 0, 2, false, true}, {'R', 1, 2, true, true},  {'D', 2, 3, true, false},
               {'U', 1, 3, true, true},  {'R', 2, 3, true, false}};
  for (const Step& s : steps) {
    if (s.action == 'D') h.DoIt();
    if (s.action == 'U') h.UndoIt();
    if (s.action == 'R') h.RedoIt();
    EXPECT_EQ(h.Pos(), s.pos);
    EXPECT_EQ(h.DoCount(), s.doCount);
    EXPECT_EQ(h.CanUndo(), s.canUndo);
    EXPECT_EQ(h.CanRedo(), s.canRedo);
  }
  h.Reset();
  EXPECT_EQ(h.Pos() + h.DoCount(), 0);
  EXPECT_FALSE(h.CanRedo());
}

using UndoTest = EditorTest;

TEST_F(UndoTest, WorkedSequenceWithItsStepFiles) {
  TfrmMain& w = Open();
  auto file = [&](int n) { return QFile::exists(w.UndoFileName(n, false)); };
  EXPECT_TRUE(w.FTempDir.endsWith('/'));
  EXPECT_TRUE(w.UndoFileName(3, false).endsWith("Z_Z3.rgb"));
  EXPECT_TRUE(w.UndoFileName(0, true).endsWith("Z_Z0.alp"));
  EXPECT_FALSE(file(0));
  w.FForeColor = clBlack;
  w.ReapplyCurrentTool();
  ClickPixel(1, 1);  // edit 1
  EXPECT_TRUE(file(0));
  EXPECT_TRUE(file(1));
  EXPECT_TRUE(w.tbtnUndo->isEnabled());
  EXPECT_TRUE(w.tbtnSave->isEnabled());
  EXPECT_EQ(Work(1, 1), clBlack);
  ClickPixel(10, 10);  // edit 2
  EXPECT_TRUE(file(2));
  w.tbtnUndo->click();
  EXPECT_EQ(Work(10, 10), TransColor);
  EXPECT_EQ(Work(1, 1), clBlack);
  EXPECT_TRUE(w.tbtnRedo->isEnabled());
  w.tbtnUndo->click();
  EXPECT_EQ(Work(1, 1), TransColor);
  EXPECT_FALSE(w.tbtnUndo->isEnabled());
  // The document follows: the stored image is transparent again.
  EXPECT_NE(w.FIcon->AndBitmap(0)->Canvas().Pixels(1, 1), clBlack);
  w.tbtnRedo->click();
  EXPECT_EQ(Work(1, 1), clBlack);
  ClickPixel(20, 20);  // edit 3 replaces the redo branch
  EXPECT_FALSE(w.tbtnRedo->isEnabled());
  EXPECT_EQ(w.FUndoRGB->DoCount(), 3);
  w.tbtnUndo->click();
  w.tbtnRedo->click();
  EXPECT_EQ(Work(20, 20), clBlack);
  EXPECT_EQ(Work(10, 10), TransColor);
  EXPECT_FALSE(w.tbtnRedo->isEnabled());
  EXPECT_TRUE(w.tbtnSave->isEnabled());
  // Closing deletes every step file.
  w.tbtnSave->setEnabled(false);
  const QString first = w.UndoFileName(0, false);
  ASSERT_TRUE(w.close());
  EXPECT_FALSE(QFile::exists(first));
}

TEST_F(UndoTest, ACurveOfThreeClicksIsOneStep) {
  TfrmMain& w = Open();
  w.btnCurve->click();
  ASSERT_EQ(w.FTool, 103);
  ClickPixel(1, 1);
  ClickPixel(10, 10);
  ClickPixel(5, 1);
  EXPECT_EQ(w.FCurveStage, 0);
  EXPECT_EQ(w.FUndoRGB->Pos(), 1);
  w.tbtnUndo->click();
  EXPECT_FALSE(w.tbtnUndo->isEnabled());
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(Work(x, y), TransColor) << x << "," << y;
}

TEST_F(UndoTest, TheTwoHistoriesAreApart) {
  TZmIcon doc;
  ASSERT_TRUE(doc.AddImage(8, 8, 32));
  ASSERT_TRUE(doc.SaveToFile(TempPath("a.ico").toStdString()));
  TfrmMain& w = Open({TempPath("a.ico")});
  ClickPixel(1, 1);  // a colour step
  w.tbtnModeAlphaClick();
  ASSERT_TRUE(w.FAlphaMode);
  // Nothing to undo in the alpha history: Undo is enabled but does nothing.
  EXPECT_TRUE(w.tbtnUndo->isEnabled());
  w.tbtnUndo->click();
  EXPECT_EQ(w.FUndoRGB->Pos(), 1);
  w.FOpacity = 50;
  ClickPixel(1, 1);  // an alpha step
  EXPECT_TRUE(QFile::exists(w.UndoFileName(1, true)));
  const int wd = 8;
  auto alpha = [&] { return w.FIcon->XorDataPointer(0)[((8 - 1 - 1) * wd + 1) * 4 + 3]; };
  EXPECT_EQ(alpha(), 127);
  w.tbtnUndo->click();
  EXPECT_EQ(alpha(), 255);
  EXPECT_EQ(w.FIcon->XorBitmap(0)->Canvas().Pixels(1, 1), Work(1, 1));
  EXPECT_EQ(w.FUndoRGB->Pos(), 1);
}

TEST(UndoX11, StepsUnderX11) { ORV_RUN_X11_CHILD("DISABLED_UndoX11.*", 1); }

class DISABLED_UndoX11 : public UndoTest {
 protected:
  void SetUp() override {
    if (!x11::InChild()) GTEST_SKIP();
    UndoTest::SetUp();
  }
  // A pencil click on image pixel (x, y) through the X server.
  void Pencil(int x, int y) {
    const int z = window->FZoom;
    x11::Click(*window->PaintBox1, QPoint(x * z + z / 2, y * z + z / 2));
  }
};

// Files cut short from 1 KiB on, as on a full disk: no step file of a 48 x 48 image fits.
struct FullDisk {
  FullDisk() {
    TakeFileSizeLimitAsFailedWrite();  // as the editor does at start-up
    ::getrlimit(RLIMIT_FSIZE, &before);
    const rlimit small = {1024, before.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FullDisk() { ::setrlimit(RLIMIT_FSIZE, &before); }
  rlimit before{};
};

TEST_F(DISABLED_UndoX11, AStepWhoseFileCouldNotBeWrittenIsNotOffered) {
  TfrmMain& w = Open();
  ASSERT_TRUE(x11::ShowActive(w));
  Pencil(1, 1);
  ASSERT_EQ(Work(1, 1), clBlack);
  {
    const FullDisk full;
    Pencil(10, 10);
  }
  ASSERT_EQ(Work(10, 10), clBlack);
  EXPECT_FALSE(QFile::exists(w.UndoFileName(2, false))) << "the cut-short step file stayed";
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text.rfind("Cannot create file \"", 0), 0u) << messages.shown[0].text;
  EXPECT_TRUE(w.tbtnSave->isEnabled());
  Pencil(20, 20);
  // The first Undo takes back the last two strokes together, the second the first one.
  x11::Key("ctrl+z");
  EXPECT_EQ(Work(20, 20), TransColor);
  EXPECT_EQ(Work(10, 10), TransColor);
  EXPECT_EQ(Work(1, 1), clBlack);
  x11::Key("ctrl+z");
  EXPECT_EQ(Work(1, 1), TransColor);
  EXPECT_FALSE(w.tbtnUndo->isEnabled());
  x11::Key("ctrl+z");
  EXPECT_EQ(messages.shown.size(), 1u);
}

}  // namespace
