// The three programs' application object.
#pragma once

#include <QApplication>
#include <QString>
#include <future>

namespace ui {

namespace detail {

// Reads the desktop's font configuration on a thread of its own from construction to Wait(), or
// in Wait() when no thread can be had.
class FontConfigReading {
 protected:
  FontConfigReading();
  ~FontConfigReading();
  void Wait();

 private:
  std::future<void> reading_;
};

}  // namespace detail

// Qt's application with InitApplication done, the ending signals' handlers installed and the
// saves that ended processes left unfinished settled. The first text of a window waits for the
// desktop's font configuration to be read; that reading runs beside Qt's own start instead.
class TApplication : private detail::FontConfigReading, public QApplication {
 public:
  TApplication(int& argc, char** argv, const QString& title);
};

}  // namespace ui
