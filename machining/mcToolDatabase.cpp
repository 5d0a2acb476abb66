/*
 * Opens a tool database under a lock file, loads its entries and writes them back only when that
 * is allowed and their bytes have changed. Open must come before Save, since it takes the lock,
 * decides on read-only and records the bytes that Save compares with. Paths whose load failed are
 * kept in a set shared by all databases of the process and guarded by one mutex.
 */
#include "machining/mcToolDatabase.h"

#include "machining/mcToolText.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

namespace mcToolDatabaseState {
QMutex& DamagedMutex() {
    static QMutex mutex;
    return mutex;
}
QSet<QString>& DamagedPaths() {
    static QSet<QString> paths;
    return paths;
}
// Relative and absolute spellings of a path give the same key; symbolic links are not resolved.
QString PathKey(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}
void Tell(utDiagnosticSink* sink, const char* id, const QString& path, const char* pattern) {
    utDiagnostic diagnostic;
    diagnostic.messageId = id;
    const QString shown = QDir::toNativeSeparators(path);
    diagnostic.arguments = {shown};
    diagnostic.text = mcFillPattern(QString::fromLatin1(pattern), {shown});
    diagnostic.style = MB_ICONEXCLAMATION;
    utSinkOrLog(sink).Report(diagnostic);
}
} // namespace mcToolDatabaseState

using namespace mcToolDatabaseState;

mcToolDatabase::mcToolDatabase(const QString& path) : m_path(path) {}

mcToolDatabase::~mcToolDatabase() = default;

void mcToolDatabase::ForgetDamagedPaths() {
    QMutexLocker lock(&DamagedMutex());
    DamagedPaths().clear();
}

bool mcToolDatabase::IsDamagedPath(const QString& path) {
    QMutexLocker lock(&DamagedMutex());
    return DamagedPaths().contains(PathKey(path));
}

// IsReadOnly tests for a non-empty reason, so an empty one is replaced or the database would stay
// writable.
void mcToolDatabase::SetReadOnly(const QString& reason) {
    m_readOnlyReason = reason.isEmpty() ? QStringLiteral("read-only") : reason;
}

mcToolDbLoadReport mcToolDatabase::Open(utDiagnosticSink* sink) {
    // The lock file lies beside the database, so the folder has to exist before the lock can be
    // taken.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_lock = std::make_unique<QLockFile>(m_path + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0); // a crashed program's lock is taken over (QLockFile checks the pid)
    if (!m_lock->tryLock(kToolDbLockWaitMs)) {
        m_lock.reset();
        SetReadOnly(
            mcFillPattern(QString::fromLatin1(kToolDbLockedText), {QDir::toNativeSeparators(m_path)}));
        Tell(sink, "ToolDbLockedText", m_path, kToolDbLockedText);
    }

    const mcToolDbLoadReport report = mcToolDatabaseFile::Load(m_path, m_entries, sink);
    // Loading gives the tools their group paths, which the file may lack: what counts as
    // unchanged is the loaded list as it would be written.
    m_loadedBytes = mcToolDatabaseFile::ToBytes(m_entries);
    const bool damaged =
        report.status == mcToolDbStatus::LaterVersion || report.status == mcToolDbStatus::ReadError;
    if (damaged) {
        // This block must end before IsDamagedPath is called below: it takes the same mutex, which
        // is not recursive.
        QMutexLocker lock(&DamagedMutex());
        DamagedPaths().insert(PathKey(m_path));
    }
    // A path damaged earlier in the run stays read-only even if this load succeeded. When the lock
    // has already made the database read-only, that reason stands and no second message is sent.
    if ((damaged || IsDamagedPath(m_path)) && !IsReadOnly()) {
        SetReadOnly(
            mcFillPattern(QString::fromLatin1(kToolDbReadOnlyText), {QDir::toNativeSeparators(m_path)}));
        Tell(sink, "ToolDbReadOnlyText", m_path, kToolDbReadOnlyText);
    }
    return report;
}

mcToolDatabase::SaveResult mcToolDatabase::Save(utDiagnosticSink* sink) {
    // The path is asked again because another database object may have marked it since Open.
    if (IsReadOnly() || IsDamagedPath(m_path))
        return SaveResult::ReadOnlyRefused;
    const QByteArray bytes = mcToolDatabaseFile::ToBytes(m_entries);
    // Marker repairs made while loading are already in m_loadedBytes, so they alone cause no
    // write.
    if (bytes == m_loadedBytes)
        return SaveResult::Unchanged;
    const mcToolDbSaveReport report = mcToolDatabaseFile::WriteBytes(bytes, m_path);
    if (report.status != mcToolDbStatus::Ok) {
        mcToolDatabaseFile::ReportSaveFailed(m_path, report.reason, sink);
        return SaveResult::Failed;
    }
    // Updated only after success, so a failed save is tried again next time.
    m_loadedBytes = bytes;
    return report.written ? SaveResult::Written : SaveResult::Unchanged;
}

std::unique_ptr<mcTool> mcToolDatabase::FindToolCopyByName(const QString& name) const {
    if (name.isEmpty())
        return nullptr;
    for (const auto& entry : m_entries)
        if (entry->GetName().compare(name, Qt::CaseInsensitive) == 0)
            return entry->Clone(entry->InMM());
    return nullptr;
}
