#include "platform/ui/Registry.h"

#include <QSettings>
#include <limits>

namespace ui {

namespace {

// The key \Software\Zembra\Orvandi: organisation "Zembra", application "Orvandi".
std::unique_ptr<QSettings> OpenStore() {
  return std::make_unique<QSettings>(QStringLiteral("Zembra"), QStringLiteral("Orvandi"));
}

}  // namespace

TRegistry::TRegistry() = default;

TRegistry::~TRegistry() { CloseKey(); }

bool TRegistry::OpenKey(const QString& key, bool) {
  QString k = key;
  k.replace('/', '\\');
  if (!k.startsWith('\\')) k.prepend('\\');
  const QString root = QString::fromLatin1(kSettingsKey);
  if (k.compare(root, Qt::CaseInsensitive) != 0 && !k.startsWith(root + '\\', Qt::CaseInsensitive))
    return false;
  CloseKey();
  group_ = k.mid(root.size() + 1);
  group_.replace('\\', '/');
  settings_ = OpenStore();
  return true;
}

bool TRegistry::CloseKey() {
  if (!settings_) return true;
  settings_->sync();
  const bool ok = settings_->status() == QSettings::NoError;
  settings_.reset();
  group_.clear();
  return ok;
}

QString TRegistry::Path(const QString& name) const {
  // A value named like a group separator would land elsewhere: keep it in its key.
  QString n = name;
  n.replace('/', '\\');
  return group_.isEmpty() ? n : group_ + '/' + n;
}

bool TRegistry::ValueExists(const QString& name) const {
  return settings_ && settings_->contains(Path(name));
}

std::optional<int> TRegistry::ReadInteger(const QString& name) const {
  if (!ValueExists(name)) return std::nullopt;
  const QVariant v = settings_->value(Path(name));
  if (v.typeId() == QMetaType::QStringList) return std::nullopt;
  bool ok = false;
  const qlonglong n = v.toString().trimmed().toLongLong(&ok);
  // A 32-bit registry integer: a colour such as 0x00BBGGRR and every signed value fit.
  if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<unsigned>::max())
    return std::nullopt;
  return int(static_cast<unsigned>(n));
}

std::optional<QString> TRegistry::ReadString(const QString& name) const {
  if (!ValueExists(name)) return std::nullopt;
  const QVariant v = settings_->value(Path(name));
  if (v.typeId() == QMetaType::QStringList) return std::nullopt;
  return v.toString();
}

// A value that is already stored as it stands is not written again: every write makes the
// store rewrite its file, and the tools write their values at every selection.
void TRegistry::WriteInteger(const QString& name, int value) {
  if (!settings_ || ReadInteger(name) == value) return;
  settings_->setValue(Path(name), value);
}

void TRegistry::WriteString(const QString& name, const QString& value) {
  if (!settings_) return;
  const QVariant old = settings_->value(Path(name));
  if (old.typeId() == QMetaType::QString && old.toString() == value) return;
  settings_->setValue(Path(name), value);
}

QString TRegistry::FileName() { return OpenStore()->fileName(); }

bool TRegistry::DeleteValue(const QString& name) {
  if (!ValueExists(name)) return false;
  settings_->remove(Path(name));
  return true;
}

}  // namespace ui
