// Answers modal windows from tests: the answer runs on the next modal window that opens,
// from inside its own event loop.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>

// Runs `answer` on the next modal window other than `outer` (the one already open, for a
// window opened from a modal one). A window nobody answers is rejected after 10 s, so a
// missed answer fails the test instead of hanging it. Deleting the returned watch stops it
// (a test that expects no window).
inline QPointer<QTimer> WhenModal(std::function<void(QWidget*)> answer, QWidget* outer = nullptr) {
  auto* timer = new QTimer;
  QPointer<QWidget> skip(outer);
  auto polls = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, skip, polls, answer]() {
    QWidget* w = QApplication::activeModalWidget();
    if (++*polls > 2000) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "no modal window to answer";
      if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
      return;
    }
    if (!w || w == skip.data()) return;
    timer->stop();
    timer->deleteLater();
    answer(w);
  });
  timer->start(5);
  return timer;
}
