// The settings file: any bytes in the INI file read as values or as none.  Seed: a file the
// program wrote.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "util/utSettings.h"

#include <QFile>
#include <QFileInfo>

namespace SettingsFuzz {
// The configuration folder of this run, set before the first look-up.
void UseScratchConfiguration() {
    static const bool set = [] {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(gravixfuzz::Scratch("config")));
        return QDir().mkpath(QFileInfo(utSettings::FilePath()).absolutePath());
    }();
    (void)set;
}
} // namespace SettingsFuzz

GRAVIX_FUZZ_TARGET(Settings)(const uint8_t* data, size_t size) {
    SettingsFuzz::UseScratchConfiguration();
    {
        QFile file(utSettings::FilePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    for (const char* key : {"3dViewDrawOrigin", "LastFolder", "Units"})
        utSettings::Value(QStringLiteral("AppDefaults"), QString::fromLatin1(key)).toString();
    utSettings::Contains(QStringLiteral("Recent File List"), QStringLiteral("File1"));
    return 0;
}

GRAVIX_FUZZ_SEEDS(Settings) {
    SettingsFuzz::UseScratchConfiguration();
    QFile::remove(utSettings::FilePath());
    utSettings::SetValue(QStringLiteral("AppDefaults"), QStringLiteral("3dViewDrawOrigin"), true);
    utSettings::SetValue(QStringLiteral("AppDefaults"), QStringLiteral("LastFolder"),
                         QStringLiteral("/home/ä/jobs"));
    utSettings::SetValue(QStringLiteral("Recent File List"), QStringLiteral("File1"),
                         QStringLiteral("a.gvx"));
    QFile file(utSettings::FilePath());
    return {file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()};
}
