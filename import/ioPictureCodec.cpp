#include "import/ioPictureCodec.h"

#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace {
using Entry = const ioPictureCodec* (*)();

struct Loaded {
    const ioPictureCodec* codec = nullptr;
    QString why;
};

// Beside the program (installed or built); the tests' programs find it where the build put it.
// The program's folder from the kernel: headless programs have no application object to ask.
QStringList LibraryPlaces() {
    return {QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QLatin1Char('/') +
                QString::fromUtf8(GRAVIX_PICTURE_LIBRARY_NAME),
            QString::fromUtf8(GRAVIX_PICTURE_LIBRARY_BUILT)};
}

Loaded Load() {
    Loaded loaded;
    loaded.why = QStringLiteral("The picture library %1 was not found")
                     .arg(QString::fromUtf8(GRAVIX_PICTURE_LIBRARY_NAME));
    for (const QString& path : LibraryPlaces()) {
        if (!QFileInfo::exists(path))
            continue;
        QLibrary library(path);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (const auto entry = reinterpret_cast<Entry>(library.resolve(kPictureCodecEntry))) {
            loaded.codec = entry();
            return loaded;
        }
        loaded.why = QStringLiteral("The picture library cannot be loaded: %1").arg(library.errorString());
    }
    return loaded;
}
} // namespace

const ioPictureCodec* ioLoadPictureCodec(QString* error) {
    static const Loaded loaded = Load();
    if (!loaded.codec && error)
        *error = loaded.why;
    return loaded.codec;
}
