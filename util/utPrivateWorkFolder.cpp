/*
 * Makes a temporary folder in the constructor and copies input files into it under names checked
 * against a small ASCII set. Failures are not thrown: they leave a text in m_error, and CopyIn
 * does nothing while the folder is invalid.
 */
#include "util/utPrivateWorkFolder.h"

#include <QDir>
#include <QFile>

namespace {

// Spelled-out ranges, because QChar's own letter and digit tests would also accept accented
// letters and non-Latin digits.
bool IsPlainCharacter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
           c == QLatin1Char('-') || c == QLatin1Char('.');
}

QString FolderTemplate(utWorkFolderPlace place) {
    QString base = QDir::cleanPath(QDir::tempPath());
    // A temporary path such as "/home/a b/tmp" has a blank in it, so PlainTemporary moves to /tmp
    // while Temporary keeps it.
    if (place == utWorkFolderPlace::PlainTemporary && !utPrivateWorkFolder::IsPlainPath(base))
        base = QStringLiteral("/tmp");
    return base + QStringLiteral("/gravix-work-XXXXXX");
}

} // namespace

utPrivateWorkFolder::utPrivateWorkFolder(utWorkFolderPlace place) : m_folder(FolderTemplate(place)) {
    if (!m_folder.isValid())
        m_error = m_folder.errorString();
}

bool utPrivateWorkFolder::IsPlainName(const QString& name) {
    if (name.isEmpty() || name.front() == QLatin1Char('-') || name.front() == QLatin1Char('.'))
        return false;
    for (const QChar c : name)
        if (!IsPlainCharacter(c))
            return false;
    return true;
}

bool utPrivateWorkFolder::IsPlainPath(const QString& path) {
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Dots are plain characters, so the test below would let ".." through.
        if (part == QLatin1String(".."))
            return false;
        for (const QChar c : part)
            if (!IsPlainCharacter(c))
                return false;
    }
    return true;
}

QString utPrivateWorkFolder::FilePath(const QString& name) const {
    // Checked in debug builds only, which is why CopyIn tests the name itself before coming here.
    Q_ASSERT(IsPlainName(name));
    return m_folder.filePath(name);
}

QString utPrivateWorkFolder::CopyIn(const QString& source, const QString& name) {
    if (!IsValid())
        return {};
    if (!IsPlainName(name)) {
        m_error = QStringLiteral("\"%1\" is not a plain file name").arg(name);
        return {};
    }
    const QString copy = FilePath(name);
    QFile from(source);
    if (!from.copy(copy)) {
        m_error = from.errorString();
        QFile::remove(copy);
        return {};
    }
    return copy;
}
