// The three programs' application object.
#pragma once

#include <QApplication>
#include <QString>
#include <thread>

namespace ui {

namespace detail {

// Reads the desktop's font configuration on a thread of its own from construction to Wait().
class FontConfigReading {
 protected:
  FontConfigReading();
  ~FontConfigReading();
  void Wait();

 private:
  std::thread thread_;
};

}  // namespace detail

// Qt's application with InitApplication done. The first text of a window waits for the desktop's
// font configuration to be read; that reading runs beside Qt's own start instead.
class TApplication : private detail::FontConfigReading, public QApplication {
 public:
  TApplication(int& argc, char** argv, const QString& title);
};

}  // namespace ui
