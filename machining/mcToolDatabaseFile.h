#pragma once
// Tool database files (".tool_db") and tool exchange files (".tool"): one format.
//
// Byte layout (little-endian, an object archive with no header of its own): int32 version (3;
// 1 and 2 read the same), int32 entry count, then each entry as an archive object: the first of
// a class behind the new-class tag FFFF, schema u16 (1) and its name, later ones behind the
// class tag 0x8000 | index; then mcTool's form and the kind's own (mcTool.h).
//
// Loading appends to the caller's list and never throws: a later version, an unknown class or a
// short file gives a status, keeping what was read before the fault (the caller decides what a
// fragment may do; mcToolDatabase opens it read-only).  Group markers that do not pair up are
// balanced and the repair reported.  Saving writes through utAtomicFile, so a failed write (a full
// disk, a crash) leaves the previous file as it was and names the system's reason, and skips the
// write when the bytes on disk already equal the new ones.
#include "machining/mcToolGroups.h"

#include <QByteArray>
#include <QString>

class utDiagnosticSink;

enum class mcToolDbStatus {
    Ok,
    NotOpened,    // no file, or no permission: not reported (the caller knows what it wanted)
    LaterVersion, // written by a newer program
    ReadError,    // unknown class, bad schema, damage, short file: the entries before it kept
    WriteFailed,
};

struct mcToolDbLoadReport {
    mcToolDbStatus status = mcToolDbStatus::Ok;
    int entriesRead = 0;
    // Markers added or dropped to pair the groups up.
    int markerRepairs = 0;
    bool Complete() const { return status == mcToolDbStatus::Ok; }
};

struct mcToolDbSaveReport {
    mcToolDbStatus status = mcToolDbStatus::Ok;
    // False when the file already held exactly these bytes.
    bool written = false;
    // The system's reason for a failed write ("No space left on device").
    QString reason;
};

class mcToolDatabaseFile {
public:
    static constexpr int32_t kVersion = 3;

    // The file bytes of entries first..last (inclusive; last -1: to the end).
    static QByteArray ToBytes(const mcToolEntries& entries, int first = 0, int last = -1);
    // Appends the entries of `bytes` to `target` and gives them their group paths.
    static mcToolDbLoadReport FromBytes(const QByteArray& bytes, mcToolEntries& target);

    // As FromBytes from the file at `path`; a later version, damage and repaired markers are
    // reported to the sink (the default sink shows them).
    static mcToolDbLoadReport Load(const QString& path, mcToolEntries& target, utDiagnosticSink* sink);
    // Writes the run first..last of `entries` to `path`; a failure is reported to the sink.
    static mcToolDbSaveReport Save(const mcToolEntries& entries, const QString& path, utDiagnosticSink* sink,
                                   int first = 0, int last = -1);
    // The bytes to `path` through utAtomicFile, unless the file holds them already.
    static mcToolDbSaveReport WriteBytes(const QByteArray& bytes, const QString& path);
    // Tells the sink that saving to `path` failed, and the system's reason.
    static void ReportSaveFailed(const QString& path, const QString& reason, utDiagnosticSink* sink);
};

// The texts the tool database reports (message ids are these names without the "k").
inline constexpr unsigned kToolDbLoadFailedId = 255;
inline constexpr unsigned kToolDbSaveFailedId = 254;
inline constexpr const char* kToolDbLaterVersionText =
    "ERROR: Tooldatabase written by later version of program";
inline constexpr const char* kToolDbLoadFailedText = "Failed to load tool database from file\n%s";
inline constexpr const char* kToolDbSaveFailedText = "Failed to save tool database to file\n%s";
inline constexpr const char* kToolDbMarkersRepairedText =
    "The tool groups in this file were not closed properly.\n%s group marker(s) were added or "
    "removed while loading it:\n%s";
