/*
 * Loads the picture library on first use and gives the same codec table, or the same failure, to
 * later callers.
 */
#include "import/ioPictureCodec.h"

#include "util/utLibraryEntry.h"

namespace {
using Entry = const ioPictureCodec* (*)();

struct Loaded {
    const ioPictureCodec* codec = nullptr;
    QString why;
};

Loaded Load() {
    Loaded loaded;
    QString why;
    if (const auto entry = reinterpret_cast<Entry>(utResolveLibraryEntry(
            {GRAVIX_PICTURE_LIBRARY_NAME, GRAVIX_PICTURE_LIBRARY_BUILT, kPictureCodecEntry}, &why)))
        loaded.codec = entry();
    else
        loaded.why = QStringLiteral("Pictures cannot be read or written: %1").arg(why);
    return loaded;
}
} // namespace

const ioPictureCodec* ioLoadPictureCodec(QString* error) {
    // A local static is initialised once even when threads race for it. A failed load is kept as
    // well, so it is not tried again.
    static const Loaded loaded = Load();
    if (!loaded.codec && error)
        *error = loaded.why;
    return loaded.codec;
}
