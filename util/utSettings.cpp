#include "util/utSettings.h"

#include "util/utAppServices.h"

#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace {
struct StoreNames {
    QString registryKey = QStringLiteral("Tolvane");
    QString profileName; // empty: derived from the product name
};

StoreNames& Names() {
    static StoreNames names;
    return names;
}

// The store a live utSettingsBatch holds open on this thread.
struct OpenBatch {
    std::unique_ptr<QSettings> settings;
    int depth = 0;
};
thread_local OpenBatch t_batch;

// A QSettings per call outside a batch: QSettings shares the parsed file between instances and
// writes it back when the instance goes, so every write reaches the disk at once, as a registry
// write does.
template <class Use> auto WithStore(Use&& use) {
    if (t_batch.settings)
        return use(*t_batch.settings);
    QSettings settings(utSettings::FilePath(), QSettings::IniFormat);
    return use(settings);
}
// Texts and whole numbers: the file holds them as their plain text.
bool IsPlainText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Whether the store (as read from the file, or as last written) already holds `value`'s text.
// Every change makes QSettings rewrite the whole file and sync it to disk, even a change to the
// same value.
bool HoldsText(const QVariant& stored, const QVariant& value) {
    return IsPlainText(stored) && IsPlainText(value) && stored.toString() == value.toString();
}
} // namespace

utSettingsBatch::utSettingsBatch() {
    if (t_batch.depth++ == 0)
        t_batch.settings = std::make_unique<QSettings>(utSettings::FilePath(), QSettings::IniFormat);
}

utSettingsBatch::~utSettingsBatch() {
    if (--t_batch.depth == 0)
        t_batch.settings.reset();
}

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

QVariant utSettings::Value(const QString& section, const QString& key) {
    return WithStore([&](QSettings& settings) { return settings.value(FoldedKey(section, key)); });
}

void utSettings::SetValue(const QString& section, const QString& key, const QVariant& value) {
    WithStore([&](QSettings& settings) {
        const QString folded = FoldedKey(section, key);
        if (!HoldsText(settings.value(folded), value))
            settings.setValue(folded, value);
    });
}

bool utSettings::Contains(const QString& section, const QString& key) {
    return WithStore([&](QSettings& settings) { return settings.contains(FoldedKey(section, key)); });
}

void utSettings::Remove(const QString& section, const QString& key) {
    WithStore([&](QSettings& settings) { settings.remove(FoldedKey(section, key)); });
}
