// The settings store: the key \Software\Zembra\Orvandi of the current user over QSettings
// (organisation "Zembra", application "Orvandi"), with its subkeys as groups. Every access
// opens the store, and closing writes it out, so other processes see the values at once.
#pragma once

#include <QString>
#include <memory>
#include <optional>

class QSettings;

namespace ui {

constexpr const char* kSettingsKey = "\\Software\\Zembra\\Orvandi";
// The subkey of the recent-file list.
constexpr const char* kRecentFilesKey = "\\Software\\Zembra\\Orvandi\\RecentFiles";

class TRegistry {
 public:
  TRegistry();
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // The settings key or one of its subkeys ("\Software\Zembra\Orvandi\RecentFiles"). Other
  // keys are not kept and do not open. Opening with create is the only way; it cannot fail.
  bool OpenKey(const QString& key, bool canCreate);
  // Writes the store out; false when it could not be written.
  bool CloseKey();

  bool ValueExists(const QString& name) const;
  // A value of another kind than asked for counts as missing.
  std::optional<int> ReadInteger(const QString& name) const;
  std::optional<QString> ReadString(const QString& name) const;
  void WriteInteger(const QString& name, int value);
  void WriteString(const QString& name, const QString& value);
  bool DeleteValue(const QString& name);

  // The file that holds the store, for messages that name it.
  static QString FileName();

 private:
  QString Path(const QString& name) const;
  std::unique_ptr<QSettings> settings_;
  QString group_;
};

}  // namespace ui
