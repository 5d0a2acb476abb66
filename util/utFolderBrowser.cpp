/*
 * Settles where the folder dialog opens, shows it through the UI hooks and checks the answer
 * before returning it as an absolute path. Cancelling and an unacceptable choice both come back as
 * an empty string.
 */
#include "util/utFolderBrowser.h"

#include "util/utUiHooks.h"

#include <QDir>
#include <QFileInfo>

QString utFolderBrowseStart(const utFolderBrowseOptions& options) {
    if (!options.startPath.isEmpty())
        return options.startPath;
    if (options.startLocation) {
        const QString special = QStandardPaths::writableLocation(*options.startLocation);
        // Qt returns an empty string when it cannot determine the location.
        if (!special.isEmpty())
            return special;
    }
    return QDir::currentPath();
}

QString BrowseForFolder(QObject* owner, const utFolderBrowseOptions& options) {
    const QString chosen = utGetUiHooks().ChooseFolder(owner, options.caption, utFolderBrowseStart(options));
    if (chosen.isEmpty())
        return QString();
    const QFileInfo folder(chosen);
    // isDir() follows links, so a link to a folder is caught only by isSymLink().
    if (!folder.exists() || !folder.isDir() || folder.isSymLink())
        return QString();
    return folder.absoluteFilePath();
}
