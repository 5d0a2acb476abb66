#include "util/utSettings.h"

#include "util/utAppServices.h"

#include <QSettings>
#include <QStandardPaths>

namespace {
struct StoreNames {
    QString registryKey = QStringLiteral("Tolvane");
    QString profileName; // empty: derived from the product name
};

StoreNames& Names() {
    static StoreNames names;
    return names;
}
} // namespace

void utSettings::SetRegistryKey(const QString& key) {
    Names().registryKey = key;
}
void utSettings::SetProfileName(const QString& name) {
    Names().profileName = name;
}
QString utSettings::RegistryKey() {
    return Names().registryKey;
}

QString utSettings::ProfileName() {
    if (!Names().profileName.isEmpty())
        return Names().profileName;
    return QStringLiteral("%1V%2").arg(GetProductName()).arg(GetMajorVersion());
}

QString utSettings::FilePath() {
    // Looked up on every call, so that tests can point the configuration folder elsewhere.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
           RegistryKey() + QLatin1Char('/') + ProfileName() + QStringLiteral(".ini");
}

QString utSettings::FoldedKey(const QString& section, const QString& key) {
    return section.toLower() + QLatin1Char('/') + key.toLower();
}

// A QSettings per call: QSettings shares the parsed file between instances and writes it back
// when the instance goes, so every write reaches the disk at once, as a registry write does.
QVariant utSettings::Value(const QString& section, const QString& key) {
    QSettings settings(FilePath(), QSettings::IniFormat);
    return settings.value(FoldedKey(section, key));
}

void utSettings::SetValue(const QString& section, const QString& key, const QVariant& value) {
    QSettings settings(FilePath(), QSettings::IniFormat);
    settings.setValue(FoldedKey(section, key), value);
}

bool utSettings::Contains(const QString& section, const QString& key) {
    QSettings settings(FilePath(), QSettings::IniFormat);
    return settings.contains(FoldedKey(section, key));
}

void utSettings::Remove(const QString& section, const QString& key) {
    QSettings settings(FilePath(), QSettings::IniFormat);
    settings.remove(FoldedKey(section, key));
}
