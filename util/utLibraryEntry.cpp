/*
 * Tries the program's own folder first, then the build's path, and returns the first entry that
 * resolves. A file that exists but fails to load or lacks the entry does not end the search.
 */
#include "util/utLibraryEntry.h"

#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

void* utResolveLibraryEntry(const utLibraryPlace& place, QString* why) {
    const QString name = QString::fromUtf8(place.fileName);
    QString reason = QStringLiteral("the library %1 was not found").arg(name);
    // The program's folder from the kernel: headless programs have no application object to ask.
    const QStringList paths = {QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() +
                                   QLatin1Char('/') + name,
                               QString::fromUtf8(place.builtPath)};
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path))
            continue;
        QLibrary library(path);
        // The returned address outlives this local object, so the library must stay mapped.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (QFunctionPointer entry = library.resolve(place.entryName))
            return reinterpret_cast<void*>(entry);
        // Replaces the "not found" text; when both places fail, the later one's reason is
        // reported.
        reason = QStringLiteral("the library %1 cannot be loaded: %2").arg(name, library.errorString());
    }
    if (why)
        *why = reason;
    return nullptr;
}
