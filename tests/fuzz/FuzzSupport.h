#pragma once
// What the fuzz targets share: message boxes answered silently and counted, a scratch path of
// this process, and a settings file of its own.
#include "util/utSettings.h"
#include "util/utUiHooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <unistd.h>

namespace gravixfuzz {

class SilentHooks : public utUiHooks {
public:
    int MessageBox(const QString&, unsigned style, const QString&) override {
        ++boxes;
        return utDefaultButton(style);
    }
    int boxes = 0;
};

// Installed once for the whole run: a reader's message box must never wait for a person.
inline SilentHooks& Hooks() {
    static SilentHooks hooks;
    static const bool installed = (utSetUiHooks(&hooks), true);
    (void)installed;
    return hooks;
}

// On a RAM-backed file system where there is one: the targets that read through a file write one
// each execution, and on a disk they waited for its truncations and syncs, not for the reader.
inline QString Scratch(const char* name) {
    static const QString folder = [] {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    }();
    return folder + QStringLiteral("/gravix-fuzz-%1-%2").arg(::getpid()).arg(QString::fromLatin1(name));
}

// The configuration folder of this run, set before the first look-up: the readers that save
// settings then write on the scratch file system, not into the user's settings.
inline void UseScratchConfiguration() {
    static const bool set = [] {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Scratch("config")));
        return QDir().mkpath(QFileInfo(utSettings::FilePath()).absolutePath());
    }();
    (void)set;
}

} // namespace gravixfuzz
