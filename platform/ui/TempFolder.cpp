#include "platform/ui/TempFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <csignal>

#include "platform/sys/TempFolder.h"

namespace ui {

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};
int signalPipe[2] = {-1, -1};

// All a signal handler may safely do: note the signal for the event loop.
void NoteSignal(int sig) {
  const unsigned char b = static_cast<unsigned char>(sig);
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &b, 1);
}

void EndBySignal() {
  unsigned char sig = 0;
  if (::read(signalPipe[0], &sig, 1) != 1) return;
  RemoveProcessTempFolders();
  // Ended as the signal ends a process, so that whoever sent it sees it did.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
  ::_exit(128 + sig);
}

}  // namespace

void InstallEndingSignalHandlers() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, app);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, &EndBySignal);
  struct sigaction note {};
  note.sa_handler = NoteSignal;
  sigemptyset(&note.sa_mask);
  note.sa_flags = SA_RESTART;
  for (int sig : kEndingSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
      ::sigaction(sig, &note, nullptr);
  }
  // Without the event loop no one would read the note: the signals end the process again.
  QObject::connect(notifier, &QObject::destroyed, [] {
    for (int sig : kEndingSignals) {
      struct sigaction old {};
      if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == NoteSignal)
        ::signal(sig, SIG_DFL);
    }
  });
}

QString ProcessTempFolder() {
  const std::string folder = ::ProcessTempFolder();
  if (folder.empty()) return {};
  return QFile::decodeName(QByteArray::fromStdString(folder)) + '/';
}

}  // namespace ui
