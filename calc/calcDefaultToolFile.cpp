/*
 * Stores a form's tools as a small archive and reads them back into owned pointers. Reading goes
 * from opening through a size limit and a version test to the tools themselves, and each way out
 * leaves its status in the result. Writing builds the whole archive in memory before the file is
 * touched. The layout decides version, count and number of tools on both sides, so the helpers
 * here and the two public functions must change together.
 */
#include "calc/calcDefaultToolFile.h"

#include "machining/mcTool.h"
#include "platform/Archive.h"
#include "util/utAppFolders.h"
#include "util/utAtomicFile.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

#include <QFile>

namespace {

constexpr int32_t kOneToolVersion = 1;
constexpr int32_t kPocketVersion = 2;

int32_t VersionOf(calcDefaultToolLayout layout) {
    return layout == calcDefaultToolLayout::Pocket ? kPocketVersion : kOneToolVersion;
}

int32_t CountOf(calcDefaultToolLayout layout) {
    return layout == calcDefaultToolLayout::OneTool ? 1 : 2;
}

void ReportToolFile(utDiagnosticSink* sink, const char* id, const char* head, const QString& path,
                    const QString& reason = {}) {
    utDiagnostic d;
    d.messageId = id;
    d.arguments << path;
    d.text = QString::fromLatin1(head) + path;
    // The reason is a second argument only when there is one, so a sink can't count on it.
    if (!reason.isEmpty()) {
        d.arguments << reason;
        d.text += QStringLiteral("\n\n") + reason;
    }
    d.style = MB_OK | MB_ICONEXCLAMATION;
    utSinkOrLog(sink).Report(d);
}

// Reads the tools after the version; throws ArchiveError for a damaged file.
void ReadTools(Archive& ar, int32_t version, calcDefaultToolLayout layout, calcDefaultTools& out) {
    const int32_t count = ar.Read<int32_t>();
    switch (layout) {
    case calcDefaultToolLayout::OneTool:
        out.tool.reset(ar.ReadObject<mcTool>());
        break;
    case calcDefaultToolLayout::Pocket:
    case calcDefaultToolLayout::TwoTools: {
        // Shared reads: a form whose two tools are one object stores the second as a reference
        // to the first, which means "no second tool".
        mcTool* first = ar.ReadSharedObject<mcTool>();
        // Owned before the second read, so that a throw there doesn't leak the first tool.
        out.tool.reset(first);
        // A pocket file needs both version 2 and a count above 1 for a second tool; for two tools
        // the count isn't consulted.
        const bool hasSecond = layout == calcDefaultToolLayout::TwoTools || (version > 1 && count > 1);
        if (!hasSecond)
            break;
        mcTool* second = ar.ReadSharedObject<mcTool>();
        // If both references give the same object, a second unique_ptr would delete it twice.
        if (second != first)
            out.secondTool.reset(second);
        break;
    }
    }
}

bool ReadsVersion(calcDefaultToolLayout layout, int32_t version) {
    if (layout == calcDefaultToolLayout::Pocket)
        return version >= kOneToolVersion && version <= kPocketVersion;
    return version == kOneToolVersion;
}

} // namespace

QString calcDefaultToolPath(const char* fileName) {
    return utGetToolpathDefaultsFolder() + QLatin1Char('/') + QString::fromLatin1(fileName);
}

calcDefaultTools calcReadDefaultTools(const QString& path, calcDefaultToolLayout layout,
                                      utDiagnosticSink* diagnostics) {
    calcDefaultTools out;
    QFile file(path);
    // A file that can't be opened for whatever reason keeps the initial NoFile status and is not
    // reported.
    if (!file.open(QIODevice::ReadOnly))
        return out;
    // Tested before readAll, so an oversized file is never loaded into memory.
    if (file.size() > kCalcMaxDefaultToolFileBytes) {
        out.status = calcDefaultToolStatus::Damaged;
        ReportToolFile(diagnostics, kCalcLoadDefaultToolsErrorId, "Error loading default tools\n", path);
        return out;
    }
    const QByteArray bytes = file.readAll();
    try {
        Archive ar(bytes, Archive::Mode::Load);
        const int32_t version = ar.Read<int32_t>();
        if (!ReadsVersion(layout, version)) {
            out.status = calcDefaultToolStatus::OtherVersion;
            return out;
        }
        ReadTools(ar, version, layout, out);
        // Read means the archive was well formed; the tool can still be null if a null reference
        // was stored.
        out.status = calcDefaultToolStatus::Read;
    } catch (const std::exception&) {
        // The first tool may already be in place when the second fails; both are dropped, so a
        // damaged file never gives half a result.
        out.tool.reset();
        out.secondTool.reset();
        out.status = calcDefaultToolStatus::Damaged;
        ReportToolFile(diagnostics, kCalcLoadDefaultToolsErrorId, "Error loading default tools\n", path);
    }
    return out;
}

bool calcWriteDefaultTools(const QString& path, calcDefaultToolLayout layout, const mcTool* tool,
                           const mcTool* secondTool, utDiagnosticSink* diagnostics) {
    QByteArray bytes;
    {
        Archive ar(bytes, Archive::Mode::Store);
        ar << VersionOf(layout) << CountOf(layout);
        ar.WriteObject(tool);
        // Passing the same pointer twice stores the second as a reference to the first, which
        // reads back as no second tool.
        if (layout != calcDefaultToolLayout::OneTool)
            ar.WriteObject(secondTool);
    }
    utAtomicFile file(path);
    // The chain stops at the first failure, so a failed write is never committed.
    if (!file.Open() || !file.Write(std::string_view(bytes.constData(), size_t(bytes.size()))) ||
        !file.Commit()) {
        ReportToolFile(diagnostics, kCalcSaveDefaultToolsErrorId, "Error saving default tools\n", path,
                       file.ErrorText());
        return false;
    }
    return true;
}
