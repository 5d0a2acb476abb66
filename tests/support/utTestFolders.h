#pragma once
// Points the user's configuration and data folders (and so the settings store) into one
// temporary home for the whole test process, and empties the settings between tests.
#include "util/utAppFolders.h"
#include "util/utSettings.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

inline QString utUseTemporaryHome() {
    static const std::unique_ptr<QTemporaryDir> home = [] {
        auto dir = std::make_unique<QTemporaryDir>();
        qputenv("HOME", dir->path().toUtf8());
        // What the program tells the desktop (file types) goes into this home too.
        qputenv("XDG_DATA_HOME", (dir->path() + QStringLiteral("/.local/share")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir->path() + QStringLiteral("/.config")).toUtf8());
        QStandardPaths::setTestModeEnabled(true);
        return dir;
    }();
    utResetAppFolderCache();
    return home->path();
}

inline void utClearSettings() {
    utUseTemporaryHome();
    QSettings(utSettings::FilePath(), QSettings::IniFormat).clear();
}
