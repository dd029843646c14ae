// The real X11 clipboard against other programs (xclip, Pillow). The exchange runs in a
// child of this test program with the xcb platform on an Xvfb of its own.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/gdi/Graphics.h"
#include "platform/ui/Clipboard.h"
#include "x11_session.h"

namespace {

// The colour ImageToBitmap gives to fully clear pixels. The copy test also puts it into the
// picture as an ordinary opaque pixel.
constexpr TColor kTrans = RGB(234, 234, 234);

// Runs a shell command while our event loop serves the clipboard it may read.
QString RunServing(const QString& command, int* exitCode) {
  QProcess p;
  // Waits in a local event loop rather than blocking, so the clipboard owner in this process can
  // answer the other program's requests. A 15-second timer ends the wait; a command still running
  // then is killed and reported as exit code -1. Output and error are joined so that a failure
  // message reaches the assertion.
  QEventLoop loop;
  QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(15000, &loop, &QEventLoop::quit);
  p.start("sh", {"-c", command});
  loop.exec();
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished();
    *exitCode = -1;
  } else {
    *exitCode = p.exitCode();
  }
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

// xclip reads the clipboard as PNG, and Pillow converts it to RGBA. It then prints the width, the
// height and each pixel's four channels on one line.
const char* kPillowDump =
    "xclip -selection clipboard -t image/png -o | /usr/bin/python3 -c \""
    "import sys, io\n"
    "from PIL import Image\n"
    "im = Image.open(io.BytesIO(sys.stdin.buffer.read())).convert('RGBA')\n"
    "print(*im.size, *[c for p in im.getdata() for c in p])\"";

// The DISABLED_ prefix keeps a normal run from picking this test. The parent test runs it by
// pattern inside the X11 child, and anywhere else it skips itself.
TEST(DISABLED_ClipboardX11Child, CopiedSelectionIsReadByOtherPrograms) {
  if (!x11::InChild()) GTEST_SKIP();
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(2, 2);
  b.Canvas().SetPixels(0, 0, RGB(255, 0, 0));
  b.Canvas().SetPixels(1, 0, RGB(0, 200, 10));
  // kTrans must reach the other program as 234 234 234 255, which proves the copy keys nothing
  // out.
  b.Canvas().SetPixels(0, 1, kTrans);
  b.Canvas().SetPixels(1, 1, RGB(1, 2, 3));
  ui::Clipboard().PutBitmap(b);
  int rc = 0;
  const QString out = RunServing(kPillowDump, &rc);
  ASSERT_EQ(rc, 0) << out.toStdString();
  EXPECT_EQ(out, "2 2 255 0 0 255 0 200 10 255 234 234 234 255 1 2 3 255");
}

TEST(DISABLED_ClipboardX11Child, PngWithTransparencyFromAnotherProgramPastes) {
  if (!x11::InChild()) GTEST_SKIP();
  QTemporaryDir dir;
  const QString png = dir.filePath("t.png");
  int rc = 0;
  // Pillow writes a 3x1 PNG holding an opaque red pixel, a fully clear pixel and a half-clear blue
  // one.
  const QString made = RunServing(
      "/usr/bin/python3 -c \"from PIL import Image\n"
      "im = Image.new('RGBA', (3, 1))\n"
      "im.putdata([(255, 0, 0, 255), (9, 9, 9, 0), (0, 128, 255, 128)])\n"
      "im.save('" +
          png + "')\"",
      &rc);
  ASSERT_EQ(rc, 0) << made.toStdString();

  QProcess xclip;
  // With -quiet, xclip stays in the foreground serving the selection until it is killed below.
  xclip.start("xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", png});
  ASSERT_TRUE(xclip.waitForStarted());
  ui::Clipboard clip;
  QImage img;
  QElapsedTimer waited;
  waited.start();
  // Polls for up to 10 seconds, pumping events in 50 ms slices, until an image from xclip can be
  // read.
  while (img.isNull() && waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Until xclip has taken the selection, the picture may still be our own.
    if (!QGuiApplication::clipboard()->ownsClipboard() && clip.HasImage()) img = clip.Image();
  }
  xclip.kill();
  xclip.waitForFinished();
  ASSERT_FALSE(img.isNull());
  TBitmap out;
  ui::ImageToBitmap(img, out, kTrans);
  ASSERT_EQ(out.Width(), 3);
  ASSERT_EQ(out.Height(), 1);
  EXPECT_EQ(out.Canvas().Pixels(0, 0), RGB(255, 0, 0));
  // Alpha 0 becomes kTrans, while the half-clear pixel keeps its RGB of (0,128,255).
  EXPECT_EQ(out.Canvas().Pixels(1, 0), kTrans);
  EXPECT_EQ(out.Canvas().Pixels(2, 0), RGB(0, 128, 255));
}

TEST(ClipboardX11, ExchangesPicturesWithOtherPrograms) {
  if (x11::InChild()) GTEST_SKIP();
  // Without Xvfb, xclip or python3 the exchange cannot run, so the test skips instead of failing.
  for (const char* tool : {"Xvfb", "xclip", "/usr/bin/python3"})
    if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " missing";
  EXPECT_TRUE(x11::RunChild("DISABLED_ClipboardX11Child.*", 2));
}

}  // namespace
