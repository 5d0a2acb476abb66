/*
 * Registers a Qt resource bundle under a fixed root and serves texts and pictures from it. One
 * shared state holds the registered path and the string table; a non-empty path is what marks the
 * bundle as loaded, and the string and picture loaders test it first. Loading has to come before
 * any lookup, because lookups made earlier, or after unloading, give null results.
 */
#include "app/ResourceLibrary.h"

#include "app/AppStringTable.h"
#include "util/gui/utPngPicture.h"
#include "util/utAppServices.h"
#include "util/utMessageBox.h"

#include <QDir>
#include <QResource>

namespace {
// Where the bundle's files appear once registered.
constexpr const char* kMapRoot = "/GravixProRes";

struct BundleState {
    QString path; // registered file, empty when none
    AppStringTable strings;
};

BundleState& Bundle() {
    static BundleState state;
    return state;
}
} // namespace

bool LoadResourceDll(const QString& programFolder) {
    BundleState& bundle = Bundle();
    if (!bundle.path.isEmpty())
        return true;
    const QString path =
        QDir(programFolder)
            .filePath(QStringLiteral("%1/%2").arg(QString::fromLatin1(kResourceBundleFolder),
                                                  QString::fromLatin1(kResourceBundleFileName)));
    if (!QResource::registerResource(path, QString::fromLatin1(kMapRoot))) {
        // The framework's plain box: the product name may not be known yet.
        utMessageBox(
            QString::fromLatin1(kResourceBundleFailedText).arg(QString::fromLatin1(kResourceBundleFileName)),
            MB_OK);
        return false;
    }
    // Set only once registration has succeeded, so a failed load leaves the state empty and a
    // later call tries again.
    bundle.path = path;
    bundle.strings.Clear();
    bundle.strings.Load(QStringLiteral(":%1/strings.txt").arg(QString::fromLatin1(kMapRoot)));
    const QString name = bundle.strings.Text(kResourceProductNameId);
    if (!name.isEmpty())
        SetProductNameOverride(name);
    return true;
}

bool GetResourceDllHandle() {
    return !Bundle().path.isEmpty();
}

QString LoadResourceDllString(unsigned id) {
    return GetResourceDllHandle() ? Bundle().strings.Text(id) : QString();
}

// Picture 260 becomes ":/GravixProRes/bitmaps/260.png"; neither the bundle nor the picture is
// checked for here.
QString ResourceDllBitmapPath(int bitmapId) {
    return QStringLiteral(":%1/bitmaps/%2.png").arg(QString::fromLatin1(kMapRoot)).arg(bitmapId);
}

QPixmap LoadResourceDllBitmap(int bitmapId) {
    if (!GetResourceDllHandle())
        return QPixmap();
    return utLoadPngPicture(ResourceDllBitmapPath(bitmapId));
}

void UnloadResourceDll() {
    BundleState& bundle = Bundle();
    // Unregistering needs the path and root used to register, so it comes before the path is
    // cleared.
    if (!bundle.path.isEmpty())
        QResource::unregisterResource(bundle.path, QString::fromLatin1(kMapRoot));
    bundle.path.clear();
    bundle.strings.Clear();
    SetProductNameOverride(QString());
}
