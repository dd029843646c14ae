// Real X11 input for the Qt tests. The cases that need it are named DISABLED_… and run in a
// child of the test program, on the xcb platform with an Xvfb of its own; there they press
// keys and type through xdotool (XTest, the way a keyboard does) and read window properties
// with xprop.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <optional>

#include "external_tools.h"

namespace x11 {

inline bool InChild() { return qEnvironmentVariableIsSet("ORV_X11_CHILD"); }

inline bool HaveTools() {
  for (const char* tool : {"Xvfb", "xdotool", "xprop"})
    if (QStandardPaths::findExecutable(tool).isEmpty()) return false;
  return true;
}

// Starts an Xvfb on a free display, runs the command given after it there, stops the Xvfb.
inline const char* const kOnOwnXvfb =
    "fifo=$(mktemp -u) && mkfifo \"$fifo\" || exit 1\n"
    "Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>\"$fifo\" >/dev/null 2>&1 &\n"
    "xvfb=$!\n"
    "read -r display <\"$fifo\"; rm -f \"$fifo\"\n"
    "DISPLAY=:$display \"$@\"; rc=$?\n"
    "kill $xvfb; exit $rc\n";

// Runs the cases `filter` of this program in the child; `cases` of them must pass.
inline testing::AssertionResult RunChild(const QString& filter, int cases) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("ORV_X11_CHILD", "1");
#ifdef QT_TESTCASE_SOURCEDIR
  // Under LeakSanitizer: what system libraries keep until a windowing process ends is not ours.
  const QString lsan = env.value("LSAN_OPTIONS");
  env.insert("LSAN_OPTIONS", QStringLiteral("suppressions=" QT_TESTCASE_SOURCEDIR
                                            "/e2e/lsan_suppressions.txt:print_suppressions=0") +
                                 (lsan.isEmpty() ? QString() : ":" + lsan));
#endif
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  // A group of its own, so that a child that hangs goes with its Xvfb and test program.
  child.setChildProcessModifier([] { ::setpgid(0, 0); });
  child.start("bash", {"-c", kOnOwnXvfb, "bash", QCoreApplication::applicationFilePath(),
                       "--gtest_filter=" + filter, "--gtest_also_run_disabled_tests"});
  if (!child.waitForFinished(60000)) {
    ::kill(-pid_t(child.processId()), SIGKILL);
    child.waitForFinished();
    return testing::AssertionFailure() << "the X11 child did not finish:\n"
                                       << child.readAll().toStdString();
  }
  const QString out = QString::fromUtf8(child.readAll());
  const QString passed = QStringLiteral("[  PASSED  ] %1 test").arg(cases);
  if (child.exitCode() != 0 || !out.contains(passed))
    return testing::AssertionFailure() << out.toStdString();
  return testing::AssertionSuccess();
}

// Runs xdotool with `args` while this process goes on serving its windows, then lets the
// input it sent arrive.
inline void Xdotool(const QStringList& args) {
  QProcess p;
  p.start("xdotool", args);
  if (!p.waitForStarted()) {
    ADD_FAILURE() << "xdotool did not start";
    return;
  }
  QElapsedTimer waited;
  waited.start();
  // The end may be noticed inside processEvents, after which waitForFinished says false.
  while (p.state() != QProcess::NotRunning && !p.waitForFinished(10)) {
    QCoreApplication::processEvents();
    if (waited.elapsed() > 10000) {
      p.kill();
      p.waitForFinished();
      ADD_FAILURE() << "xdotool " << args.join(' ').toStdString() << " did not finish";
      return;
    }
  }
  QTest::qWait(150);
}

// Types text into the focused window, key by key.
inline void Type(const QString& text) { Xdotool({"type", "--delay", "12", text}); }
// Presses keys by their X names ("Tab", "Return", "ctrl+a").
inline void Key(const QString& keys) { Xdotool({"key", "--delay", "30", keys}); }

// A click of the left button on a widget: at its middle, or at a point of its own.
inline void Click(const QWidget& w, std::optional<QPoint> point = std::nullopt) {
  const QPoint at = w.mapToGlobal(point.value_or(w.rect().center()));
  Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

// Shows a window and waits until it has the keyboard.
inline bool ShowActive(QWidget& w) {
  w.show();
  w.activateWindow();
  return QTest::qWaitForWindowActive(&w, 10000);
}

// The title a window manager shows: _NET_WM_NAME as the X server holds it.
inline QString WindowName(const QWidget& w) {
  std::string out;
  tools::Shell("LC_ALL=C.UTF-8 xprop -id " + std::to_string(quint64(w.winId())) + " _NET_WM_NAME",
               &out);
  // _NET_WM_NAME(UTF8_STRING) = "text", quotes and backslashes escaped.
  const QString line = QString::fromUtf8(out).trimmed();
  const int start = line.indexOf('"');
  if (start < 0 || !line.endsWith('"')) return "?" + line;
  QString name;
  for (int i = start + 1; i < line.size() - 1; ++i) {
    if (line[i] == '\\' && i + 1 < line.size() - 1) ++i;
    name += line[i];
  }
  return name;
}

}  // namespace x11

// The parent's side of a child suite: skipped without the X tools (failed in CI).
#define ORV_RUN_X11_CHILD(filter, cases)                           \
  do {                                                             \
    if (x11::InChild()) GTEST_SKIP();                              \
    ORV_REQUIRE_TOOL(x11::HaveTools(), "Xvfb, xdotool and xprop"); \
    EXPECT_TRUE(x11::RunChild(filter, cases));                     \
  } while (0)
