/*
 * Builds the data folder's path from the system's data location, the product name and the version,
 * and derives the sub-folder paths from it. One cache keeps the paths, so a product name changed
 * later shows up only after utResetAppFolderCache(). The getters create nothing;
 * utCreateDataFolder() makes the data folder but not its sub-folders.
 */
#include "util/utAppFolders.h"

#include "util/utAppServices.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// An empty string marks a path not built yet.
struct FolderCache {
    QString data, toolDatabase, postP, toolpathDefaults, gadgets, bitmapTextures, vectorTextures;
};

FolderCache& Cache() {
    static FolderCache cache;
    return cache;
}

// The integer division keeps only the hundreds of the minor version: 6 and 91 give V6.0, 6 and 250
// would give V6.2.
QString VersionFolderName() {
    QString name = QStringLiteral("V%1.%2").arg(GetMajorVersion()).arg(GetMinorVersion() / 100);
    if (IsBetaBuild())
        name += QStringLiteral("_Beta");
    return name;
}

const QString& SubFolder(QString& cached, const char* name) {
    if (cached.isEmpty()) {
        const QString data = utGetDataFolder();
        cached = data.isEmpty() ? QString::fromLatin1(name) : data + QLatin1Char('/') + QLatin1String(name);
    }
    return cached;
}
} // namespace

QString utGetDataFolder() {
    QString& data = Cache().data;
    if (data.isEmpty()) {
        // Stays empty (and is asked for again next time) when the system names no data folder.
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (!base.isEmpty())
            data = base + QStringLiteral("/Tolvane/") + GetProductName() + QLatin1Char('/') +
                   VersionFolderName();
    }
    return data;
}

QString utGetToolDatabaseFolder() {
    return SubFolder(Cache().toolDatabase, "ToolDatabase");
}
QString utGetPostPFolder() {
    return SubFolder(Cache().postP, "PostP");
}
QString utGetToolpathDefaultsFolder() {
    return SubFolder(Cache().toolpathDefaults, "ToolpathDefaults");
}
QString utGetGadgetsFolder() {
    return SubFolder(Cache().gadgets, "Gadgets");
}
QString utGetBitmapTexturesFolder() {
    return SubFolder(Cache().bitmapTextures, "BitmapTextures");
}
QString utGetVectorTexturesFolder() {
    return SubFolder(Cache().vectorTextures, "VectorTextures");
}

bool utDataFolderExists() {
    const QString data = utGetDataFolder();
    return !data.isEmpty() && QFileInfo(data).isDir();
}

bool utCreateDataFolder() {
    const QString data = utGetDataFolder();
    return !data.isEmpty() && QDir().mkpath(data);
}

QString utGetFileName(const QString& path) {
    // A separator that is absent gives -1, so the larger index is the last separator of either
    // kind. In a/b\c.txt they are at 1 and 3, which leaves c.txt; a path ending in a separator
    // gives an empty name.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return slash < 0 ? path : path.mid(slash + 1);
}

void utResetAppFolderCache() {
    // Paths handed out earlier are copies and keep their old value.
    Cache() = FolderCache{};
}
