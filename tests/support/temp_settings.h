// A settings store of its own for one test: QSettings writes under a temporary folder, and the
// usual place comes back afterwards.
#pragma once

#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QVariant>

#include "temp_dir.h"

class TempSettings {
 public:
  TempSettings() { Use(QString::fromStdString(folder_.path())); }
  ~TempSettings() { Use(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)); }
  TempSettings(const TempSettings&) = delete;
  TempSettings& operator=(const TempSettings&) = delete;

  const std::string& folder() const { return folder_.path(); }
  // A value of the settings key or of a subkey ("RecentFiles/0"); invalid when absent.
  QVariant Value(const QString& name) const { return Store().value(name); }
  void Set(const QString& name, const QVariant& value) {
    QSettings s = Store();
    s.setValue(name, value);
  }
  QStringList Keys() const { return Store().allKeys(); }

 private:
  static QSettings Store() {
    return QSettings(QStringLiteral("Zembra"), QStringLiteral("Orvandi"));
  }
  static void Use(const QString& path) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
  }
  TempFolder folder_;
};
