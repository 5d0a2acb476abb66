#pragma once
// Asking the user for a folder (the gadgets' folder fields): the desktop's folder dialog through
// utUiHooks::ChooseFolder, opening at a given folder, a special folder or the current one, and
// accepting only an existing folder that is not a link.
#include <QStandardPaths>
#include <QString>

#include <optional>

class QObject;

struct utFolderBrowseOptions {
    // Where the dialog opens: a path, else a special folder, else the current folder.
    QString startPath;
    std::optional<QStandardPaths::StandardLocation> startLocation;
    // The window title; empty keeps the dialog's own.
    QString caption;
};

// The chosen folder, or empty when the user cancelled or chose something that is not an
// existing folder (a link to one included).
QString BrowseForFolder(QObject* owner, const utFolderBrowseOptions& options);

// The folder the dialog opens at for `options`.
QString utFolderBrowseStart(const utFolderBrowseOptions& options);
