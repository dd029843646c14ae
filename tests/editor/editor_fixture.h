// A main window per test, on fresh settings, a fresh temporary folder and a recording message
// service; the program folder is the build's, so cursors and glyphs load.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "RecordingMessages.h"
#include "editor/ov_main.h"
#include "paint/ov_BmpEffects.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/Registry.h"
#include "platform/ui/SpinEdit.h"
#include "platform/ui/UiApp.h"

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home_.filePath("data")));
    qputenv("TMPDIR", QFile::encodeName(home_.filePath("tmp")));
    QDir().mkpath(home_.filePath("tmp"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home_.filePath("config"));
    ui::SetProgramFolder(QStringLiteral(ORV_PROGRAM_DIR));
  }
  void TearDown() override {
    window.reset();
    qunsetenv("TMPDIR");
  }

  // A window on the command line args, shown and with its document built.
  TfrmMain& Open(const QStringList& args = {}) {
    window = std::make_unique<TfrmMain>(args);
    // File dialogs answer Cancel and no program starts, unless a test answers otherwise.
    window->RunModal = [](QDialog& d) {
      return qobject_cast<QFileDialog*>(&d) ? int(QDialog::Rejected) : d.exec();
    };
    window->StartProgram = [](const QString&, const QStringList&) {};
    window->FormActivate();
    window->show();
    QApplication::processEvents();
    return *window;
  }

  static void Write(const QString& name, const QVariant& value) {
    QSettings s(QStringLiteral("Zembra"), QStringLiteral("Orvandi"));
    s.setValue(name, value);
  }
  static QVariant Read(const QString& name) {
    QSettings s(QStringLiteral("Zembra"), QStringLiteral("Orvandi"));
    return s.value(name);
  }
  QString TempPath(const QString& name) const { return home_.filePath(name); }

  // Mouse events on the canvas in view pixels.
  void Press(int x, int y, Qt::KeyboardModifiers m = {}) {
    QTest::mousePress(window->PaintBox1, Qt::LeftButton, m, QPoint(x, y));
  }
  void Move(int x, int y, Qt::KeyboardModifiers m = {}) {
    QMouseEvent e(QEvent::MouseMove, QPointF(x, y), window->PaintBox1->mapToGlobal(QPointF(x, y)),
                  Qt::NoButton, QGuiApplication::mouseButtons(), m);
    QApplication::sendEvent(window->PaintBox1, &e);
  }
  void Release(int x, int y, Qt::KeyboardModifiers m = {}) {
    QTest::mouseRelease(window->PaintBox1, Qt::LeftButton, m, QPoint(x, y));
  }
  // A click on image pixel (x, y) at the window's zoom.
  void ClickPixel(int x, int y, Qt::KeyboardModifiers m = {}) {
    const int z = window->FZoom;
    Press(x * z + z / 2, y * z + z / 2, m);
    Release(x * z + z / 2, y * z + z / 2, m);
  }

  // Typed characters, delivered as the keyboard delivers them: to the focus widget.
  void Type(QWidget* target, const QString& text) {
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    target->setFocus();
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    QTest::keyClicks(focus, text);
  }
  void TypeKey(QWidget* target, Qt::Key key) {
    target->setFocus();
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), key);
  }

  TColor Work(int x, int y) const { return window->FWorkBmp->Canvas().Pixels(x, y); }

  RecordingMessages messages;
  std::unique_ptr<TfrmMain> window;

 private:
  QTemporaryDir home_;
};
