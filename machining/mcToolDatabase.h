#pragma once
// One opened tool database: its entries, the lock that keeps a second copy of the program from
// writing the same file, and whether it may be written at all.
//
// A user's database is years of tuned numbers, so the file is written only when it can be
// written whole: never after a partial or failed load (that would put the fragment over the
// user's file; the path stays read-only until the program closes), never while another program
// holds the lock, never when the machine forbids editing, and only when the bytes changed.
#include "machining/mcToolDatabaseFile.h"

#include <QLockFile>
#include <QString>
#include <memory>

class mcToolDatabase {
public:
    explicit mcToolDatabase(const QString& path);
    ~mcToolDatabase();
    mcToolDatabase(const mcToolDatabase&) = delete;
    mcToolDatabase& operator=(const mcToolDatabase&) = delete;

    // Takes the lock and loads the file.  Anything short of a complete load (other than a
    // missing file, which starts an empty database) opens the database read-only, says why
    // through the sink, and keeps the path read-only for the rest of the run.
    mcToolDbLoadReport Open(utDiagnosticSink* sink);
    // Writes the entries when writable and changed.  A read-only database answers
    // ReadOnlyRefused without touching the file.
    enum class SaveResult { Written, Unchanged, ReadOnlyRefused, Failed };
    SaveResult Save(utDiagnosticSink* sink);

    const QString& GetPath() const { return m_path; }
    mcToolEntries& Entries() { return m_entries; }
    const mcToolEntries& Entries() const { return m_entries; }
    // A copy, in its own units, of the first entry of that name (case ignored); null for none or
    // an empty name.
    std::unique_ptr<mcTool> FindToolCopyByName(const QString& name) const;

    bool IsReadOnly() const { return !m_readOnlyReason.isEmpty(); }
    // Why the database is read-only, as shown to the user; empty when writable.
    const QString& ReadOnlyReason() const { return m_readOnlyReason; }
    // The machine may forbid edits (mcMachineDataManager::CanEditToolDatabase).
    void SetReadOnly(const QString& reason);

    // Forgets the paths marked read-only by damaged loads (a new run; tests).
    static void ForgetDamagedPaths();
    static bool IsDamagedPath(const QString& path);

private:
    QString m_path;
    mcToolEntries m_entries;
    QString m_readOnlyReason;
    std::unique_ptr<QLockFile> m_lock;
    // The entries as loaded or last written, in file form: equal bytes are not written again.
    QByteArray m_loadedBytes;
};

inline constexpr const char* kToolDbReadOnlyText =
    "The tool database was not read completely, so it is open read-only until the program "
    "closes and your file is left as it is:\n%s";
inline constexpr const char* kToolDbLockedText =
    "The tool database is in use by another copy of the program, so it is open read-only:\n%s";
// How long Open waits for another program's lock before opening read-only (milliseconds).
inline constexpr int kToolDbLockWaitMs = 200;
