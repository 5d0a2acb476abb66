/*
 * Turns lists of tools into file bytes and back, and reads and writes the files that hold them.
 * Loading goes from the file through FromBytes, which gathers entries in a list of its own, pairs
 * the group markers, assigns group paths and only then appends to the caller's list. Saving goes
 * through ToBytes and WriteBytes. The byte functions return a status and leave the messages to
 * Load, Save and ReportSaveFailed.
 */
#include "machining/mcToolDatabaseFile.h"

#include "machining/mcToolText.h"
#include "platform/Archive.h"
#include "util/utAtomicFile.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mcToolDatabaseFileText {
// Every stored tool takes far more than this: a bound for the stored count.
constexpr size_t kMinBytesPerStoredTool = 8;

void ReportTo(utDiagnosticSink* sink, const char* id, QStringList arguments, const QString& text,
              unsigned style) {
    utDiagnostic diagnostic;
    diagnostic.messageId = id;
    diagnostic.arguments = std::move(arguments);
    diagnostic.text = text;
    diagnostic.style = style;
    utSinkOrLog(sink).Report(diagnostic);
}
} // namespace mcToolDatabaseFileText

using namespace mcToolDatabaseFileText;

// A last that is negative or past the end means the final entry, and a negative first means 0.
// With 5 entries, first 1 and last -1 store entries 1 to 4, a count of 4; first 7 gives 4 - 7 + 1
// = -2, stored as 0, and the loop does not run.
QByteArray mcToolDatabaseFile::ToBytes(const mcToolEntries& entries, int first, int last) {
    if (last < 0 || size_t(last) >= entries.size())
        last = int(entries.size()) - 1;
    first = std::max(first, 0);
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    ar << kVersion << int32_t(std::max(0, last - first + 1));
    for (int i = first; i <= last; ++i)
        ar.WriteObject(entries[size_t(i)].get());
    return bytes;
}

mcToolDbLoadReport mcToolDatabaseFile::FromBytes(const QByteArray& bytes, mcToolEntries& target) {
    mcToolDbLoadReport report;
    mcToolEntries read;
    try {
        Archive ar(bytes, Archive::Mode::Load);
        const int32_t version = ar.Read<int32_t>();
        // Nothing has been read at this point, so the target list stays as it was.
        if (version > kVersion) {
            report.status = mcToolDbStatus::LaterVersion;
            return report;
        }
        if (version < 1)
            throw ArchiveError("mcToolDatabaseFile - bad version");
        // The count comes from the file, so it is bounded by the bytes available before the loop
        // relies on it.
        const int32_t count = ar.ReadBoundedCount(kMinBytesPerStoredTool);
        for (int32_t i = 0; i < count; ++i) {
            std::unique_ptr<mcTool> tool;
            ar >> tool;
            if (!tool)
                throw ArchiveError("mcToolDatabaseFile - null entry");
            // An entry joins the list only after it has been read whole, so a fault inside one
            // leaves just those before it.
            read.push_back(std::move(tool));
        }
    } catch (const std::exception&) {
        // ArchiveError, WrongVersionError of a kind, or a failed allocation: keep what was read.
        report.status = mcToolDbStatus::ReadError;
    }
    // Counted before the balancing, which may add or drop markers, so it can differ from the
    // number of entries appended.
    report.entriesRead = int(read.size());
    // Runs after a read error too, since a file cut short can leave groups open. Paths are
    // assigned once the markers pair up.
    report.markerRepairs = mcToolGroups::BalanceMarkers(read);
    mcToolGroups::AssignGroupPaths(read);
    for (auto& tool : read)
        target.push_back(std::move(tool));
    return report;
}

mcToolDbLoadReport mcToolDatabaseFile::Load(const QString& path, mcToolEntries& target,
                                            utDiagnosticSink* sink) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {mcToolDbStatus::NotOpened, 0, 0};
    const QByteArray bytes = file.readAll();
    file.close();
    mcToolEntries read;
    const mcToolDbLoadReport report = FromBytes(bytes, read);
    const QString shownPath = QDir::toNativeSeparators(path);
    if (report.status == mcToolDbStatus::LaterVersion)
        ReportTo(sink, "ToolDbLaterVersionText", {shownPath}, QString::fromLatin1(kToolDbLaterVersionText),
                 MB_ICONSTOP);
    else if (report.status == mcToolDbStatus::ReadError)
        ReportTo(sink, "ToolDbLoadFailedText", {shownPath},
                 mcFillPattern(mcToolString(kToolDbLoadFailedId, kToolDbLoadFailedText), {shownPath}),
                 MB_ICONSTOP);
    // Tested apart from the status, so a damaged file can bring two messages: the failed load and
    // the repairs.
    if (report.markerRepairs > 0) {
        const QString repairs = QString::number(report.markerRepairs);
        ReportTo(sink, "ToolDbMarkersRepairedText", {repairs, shownPath},
                 mcFillPattern(QString::fromLatin1(kToolDbMarkersRepairedText), {repairs, shownPath}),
                 MB_ICONEXCLAMATION);
    }
    for (auto& tool : read)
        target.push_back(std::move(tool));
    return report;
}

mcToolDbSaveReport mcToolDatabaseFile::WriteBytes(const QByteArray& bytes, const QString& path) {
    {
        // The block closes this handle before the atomic write replaces the file; Windows commonly
        // refuses to replace a file that is open. A file that cannot be opened, such as a missing
        // one, simply goes on to the write.
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.size() == bytes.size() &&
            existing.readAll() == bytes)
            return {mcToolDbStatus::Ok, false, {}};
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    utAtomicFile file(path);
    // The steps stop at the first failure, so Commit is reached only when all the bytes have been
    // written.
    if (!file.Open() || !file.Write(std::string_view(bytes.constData(), size_t(bytes.size()))) ||
        !file.Commit())
        return {mcToolDbStatus::WriteFailed, false, file.ErrorText()}; // the old file stays
    return {mcToolDbStatus::Ok, true, {}};
}

void mcToolDatabaseFile::ReportSaveFailed(const QString& path, const QString& reason,
                                          utDiagnosticSink* sink) {
    const QString shownPath = QDir::toNativeSeparators(path);
    QString text = mcFillPattern(mcToolString(kToolDbSaveFailedId, kToolDbSaveFailedText), {shownPath});
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    // The reason is passed as the second argument even when empty, so the argument positions stay
    // fixed; only the text leaves it out.
    ReportTo(sink, "ToolDbSaveFailedText", {shownPath, reason}, text, MB_ICONSTOP);
}

mcToolDbSaveReport mcToolDatabaseFile::Save(const mcToolEntries& entries, const QString& path,
                                            utDiagnosticSink* sink, int first, int last) {
    const mcToolDbSaveReport report = WriteBytes(ToBytes(entries, first, last), path);
    if (report.status != mcToolDbStatus::Ok)
        ReportSaveFailed(path, report.reason, sink);
    return report;
}
