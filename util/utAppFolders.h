#pragma once
// The program's per-version data folder and its sub-folders:
//   <user data folder>/Tolvane/<product name>/V<major>.<minor / 100>[_Beta]
// (the XDG data folder of the user, ~/.local/share by default).  Each path is built on first
// use and kept for the rest of the run.
#include <QString>

QString utGetDataFolder();
QString utGetToolDatabaseFolder();
QString utGetPostPFolder();
QString utGetToolpathDefaultsFolder();
QString utGetGadgetsFolder();
QString utGetBitmapTexturesFolder();
QString utGetVectorTexturesFolder();

// True when the data folder exists as a folder.
bool utDataFolderExists();
// True when the data folder exists or could be made together with its missing parents.
bool utCreateDataFolder();

// The part of `path` after the last separator ('/' or '\'), or all of it.
QString utGetFileName(const QString& path);

// Forgets the cached paths, so that the next call builds them again (the data folder moves
// only in tests).
void utResetAppFolderCache();
