#pragma once
// For tests of the imports that hand a file to a child program (a converter): file names that
// once reached a child's command line or a PostScript string it built, a guard that gives the
// children a temporary folder of the test's own (so the test sees whether their private folders
// are gone), and a look for child processes still running.  Header only; Linux (/proc).
#include "support/ScopedEnvironmentVariable.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <vector>

namespace childnames {

// Names without their extension; a name that runs anything does so in the current folder, where
// it would leave a file named "OUT".
inline const std::vector<QString>& HostileStems() {
    static const std::vector<QString> stems = {
        QStringLiteral("x) def (%pipe%id > OUT) (w) file closefile (pstoedit.dummy) cvn (y"),
        QStringLiteral("plan (v2"),
        QStringLiteral("back\\slash"),
        QStringLiteral("with  two spaces"),
        QStringLiteral("quotes ' and \""),
        QStringLiteral("dollar $(touch OUT)"),
        QStringLiteral("back`touch OUT`tick"),
        QStringLiteral("new\nline"),
        QStringLiteral("-leading dash"),
        QStringLiteral("--help"),
        QStringLiteral("%pipe%touch OUT"),
        QStringLiteral("semi; touch OUT; x"),
        QStringLiteral("\u00fcn\u00efc\u00f8d\u00e9 \u2713 \u56f3\u9762"),
    };
    return stems;
}

// Makes a fresh folder the system's temporary folder (TMPDIR) and the current folder while it
// lives; both are put back at its end.
class ScopedChildFolders {
public:
    ScopedChildFolders() {
        m_oldCurrent = QDir::currentPath();
        QDir(m_root.path()).mkdir(QStringLiteral("tmp"));
        QDir(m_root.path()).mkdir(QStringLiteral("cwd"));
        m_temp.emplace("TMPDIR", QFile::encodeName(TempPath()));
        QDir::setCurrent(CurrentPath());
    }
    ~ScopedChildFolders() { QDir::setCurrent(m_oldCurrent); }
    ScopedChildFolders(const ScopedChildFolders&) = delete;
    ScopedChildFolders& operator=(const ScopedChildFolders&) = delete;

    bool IsValid() const { return m_root.isValid(); }
    QString TempPath() const { return m_root.filePath(QStringLiteral("tmp")); }
    QString CurrentPath() const { return m_root.filePath(QStringLiteral("cwd")); }
    // What is left in the temporary folder (hidden names too).
    QStringList LeftInTemp() const {
        return QDir(TempPath())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // What a child wrote into the current folder.
    QStringList LeftInCurrent() const {
        return QDir(CurrentPath())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir m_root;
    std::optional<ScopedEnvironmentVariable> m_temp;
    QString m_oldCurrent;
};

// The command lines of running processes that hold `text` (a folder's path), other than this one.
inline QStringList ProcessesMentioning(const QString& text) {
    QStringList found;
    const QByteArray needle = QFile::encodeName(text);
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid == self || pid.toLongLong() <= 0)
            continue;
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray line = file.readAll();
        if (line.contains(needle))
            found << QString::fromLocal8Bit(line.replace('\0', ' '));
    }
    return found;
}

} // namespace childnames
