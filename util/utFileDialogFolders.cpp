/*
 * Chooses where a file dialog starts and remembers where it ended. utChooseFile tries the caller's
 * folder, the one stored for the kind and the documents folder in turn, then stores the chosen
 * file's folder for utLastFileFolder to find next time.
 */
#include "util/utFileDialogFolders.h"

#include "util/utProfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString utLastFileFolder(const char* kind) {
    const QString folder =
        utGetProfileString(QLatin1String(kFileDialogFoldersSection), QLatin1String(kind), QString());
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

QString utDocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString utChooseFile(QObject* owner, const char* kind, utFileDialogOptions options) {
    if (options.folder.isEmpty())
        options.folder = utLastFileFolder(kind);
    if (options.folder.isEmpty())
        options.folder = utDocumentsFolder();
    const QString chosen = utGetUiHooks().ChooseFile(owner, options);
    // Cancelling leaves the remembered folder as it was.
    if (!chosen.isEmpty())
        utWriteProfileString(QLatin1String(kFileDialogFoldersSection), QLatin1String(kind),
                             QFileInfo(chosen).absolutePath());
    return chosen;
}
