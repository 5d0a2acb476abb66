#pragma once
// What the fuzz targets share: message boxes answered silently and counted, a scratch path of
// this process, and a settings file of its own.
#include "util/utSettings.h"
#include "util/utUiHooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>

#include <ftw.h>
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

// A folder of this process, on a RAM-backed file system where there is one: the targets that read
// through a file write one each execution, and on a disk they waited for its truncations and
// syncs, not for the reader.  A folder of its own, removed when the process ends: the project
// reader sweeps the folder of the file it opens, and the shared temporary folder held whatever
// every earlier run had left there.
class ScratchFolder {
public:
    ScratchFolder() {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
        path = base + QStringLiteral("/gravix-fuzz-%1").arg(::getpid());
        QDir().mkpath(path);
        m_encoded = QFile::encodeName(path);
    }
    // With the C library alone: Qt's own statics may be gone by now.
    ~ScratchFolder() {
        ::nftw(
            m_encoded.constData(),
            [](const char* entry, const struct stat*, int, struct FTW*) { return ::remove(entry); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    QString path;

private:
    QByteArray m_encoded;
};

inline QString Scratch(const char* name) {
    static const ScratchFolder folder;
    return folder.path + QLatin1Char('/') + QString::fromLatin1(name);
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
