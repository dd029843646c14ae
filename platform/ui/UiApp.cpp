#include "platform/ui/UiApp.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

#include "platform/ui/AppStyle.h"
#include "platform/ui/UiMessages.h"

namespace ui {

void InitApplication(QApplication& app, const QString& title) {
  // The title is the application's name, which applicationDisplayName() also gives. It is not
  // set as the display name: Qt would append that to every window title.
  app.setApplicationName(title);
  auto* translator = new QTranslator(&app);
  if (translator->load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(translator);
  app.setStyle(new TAppStyle);
  app.setFont(WindowFont());
  static QtMessageService service;
  InstallMessageService(&service);
}

namespace {
QString& FolderOverride() {
  static QString folder;
  return folder;
}
}  // namespace

QString ProgramFolder() {
  if (!FolderOverride().isEmpty()) return FolderOverride();
  return QCoreApplication::applicationDirPath() + '/';
}

void SetProgramFolder(const QString& folder) {
  FolderOverride() = folder.isEmpty() || folder.endsWith('/') ? folder : folder + '/';
}

QFont WindowFont(int pixels) {
  QFont font(QStringLiteral("WenQuanYi Zen Hei"));
  font.setPixelSize(pixels);
  return font;
}

}  // namespace ui
