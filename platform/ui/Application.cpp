#include "platform/ui/Application.h"

#include <fontconfig/fontconfig.h>

#include "platform/sys/Aside.h"
#include "platform/sys/SafeFile.h"
#include "platform/ui/TempFolder.h"
#include "platform/ui/UiApp.h"

namespace ui {

namespace detail {

// Qt's own FcInit then finds the configuration loaded. Fontconfig may be started from any
// thread: were Qt to call FcInit first, each would load a configuration and one be kept.
FontConfigReading::FontConfigReading() : reading_(RunAside([] { FcInit(); })) {}

FontConfigReading::~FontConfigReading() { Wait(); }

void FontConfigReading::Wait() {
  if (reading_.valid()) reading_.get();
}

}  // namespace detail

TApplication::TApplication(int& argc, char** argv, const QString& title)
    : QApplication(argc, argv) {
  TakeFileSizeLimitAsFailedWrite();
  Wait();
  InitApplication(*this, title);
  InstallEndingSignalHandlers();
  // Before any window reads a file: what a save cut short by an ended process left is settled.
  RecoverUnfinishedSaves();
}

}  // namespace ui
