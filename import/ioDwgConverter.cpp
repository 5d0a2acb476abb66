/*
 * Turns a DWG file into a DXF file by running a Node.js script in a child process with limits on
 * time, heap and address space. Convert first checks that the converter is there and the input is
 * not too large, then copies the drawing into a private folder, runs the child on the copy, judges
 * its output, and moves the DXF to the caller's path only at the very end. Each way of failing
 * returns with its reason in m_error, while m_errorBits keeps the error bits the script printed.
 */
#include "import/ioDwgConverter.h"

#include "import/odaAuditInfo.h"
#include "util/utChildProcess.h"
#include "util/utPrivateWorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#ifndef GRAVIX_DWG_CONVERTER_DIR
// Without a directory set at build time this stays empty, and IsAvailable answers false unless the
// caller or the environment names one.
#define GRAVIX_DWG_CONVERTER_DIR ""
#endif

namespace {
constexpr const char* kScriptName = "dwg2dxf.mjs";
// The names the child knows the drawing and its conversion by.
constexpr const char* kInputName = "drawing.dwg";
constexpr const char* kOutputName = "drawing.dxf";
constexpr const char* kPackagePath = "node_modules/@mlightcad/libredwg-web/package.json";
// Node's optimising WebAssembly compiler works on the 9 MB module in the background and holds
// the process at its exit for some ten seconds; the baseline compiler alone converts a drawing
// in about a second.
constexpr const char* kNodeWasmOption = "--liftoff-only";
// Bounds checks instead of guard regions, so that the address-space limit holds.
constexpr const char* kNodeNoTrapHandlerOption = "--disable-wasm-trap-handler";

// What Node, V8 and the WebAssembly runtime say when a memory limit stops them.
bool RanOutOfMemory(const QString& errors) {
    // The match is case-sensitive, hence both spellings of "out of memory". Being static, the
    // pattern is built only once.
    static const QRegularExpression pattern(
        QStringLiteral("heap out of memory|Out of memory|out of memory|Array buffer allocation failed|"
                       "Cannot allocate Wasm memory|std::bad_alloc|Aborted\\(OOM\\)"));
    return pattern.match(errors).hasMatch();
}

struct ErrorBit {
    int bit;
    const char* text;
};
// LibreDWG's error bits (dwg.h, DWG_ERROR).
constexpr ErrorBit kErrorBits[] = {
    {1, "Wrong CRC"},
    {2, "Feature not yet supported"},
    {4, "Unhandled class"},
    {8, "Invalid object type"},
    {16, "Invalid handle"},
    {32, "Invalid extended entity data"},
    {64, "Value out of bounds"},
    {128, "Classes not found"},
    {256, "Section not found"},
    {512, "Page not found"},
    {1024, "Internal error"},
    {2048, "Invalid DWG"},
    {4096, "Input/output error"},
    {8192, "Out of memory"},
};
} // namespace

ioDwgConverter::ioDwgConverter(QString converterDir, const ioDwgConverterLimits& limits)
    : m_dir(std::move(converterDir)), m_limits(limits) {
    // The caller's directory wins, then the environment variable, then the one set at build time;
    // each is looked at only while the earlier ones are empty.
    if (m_dir.isEmpty())
        m_dir = QProcessEnvironment::systemEnvironment().value(QStringLiteral("GRAVIX_DWG_CONVERTER_DIR"));
    if (m_dir.isEmpty())
        m_dir = QString::fromUtf8(GRAVIX_DWG_CONVERTER_DIR);
}

QString ioDwgConverter::MissingConverterText() {
    return QStringLiteral("Reading DWG files needs the DWG converter (Node.js with the package "
                          "@mlightcad/libredwg-web), which is not installed. Save the drawing as DXF in "
                          "the program that made it and import the DXF file instead.");
}

QString ioDwgConverter::NodeProgram() const {
    // Some Linux distributions install the program as "nodejs".
    QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        node = QStandardPaths::findExecutable(QStringLiteral("nodejs"));
    return node;
}

bool ioDwgConverter::IsAvailable() const {
    const QDir dir(m_dir);
    // The test for an empty m_dir is needed because a QDir made from an empty path means the
    // current directory, so the script would be looked for wherever the program happens to run.
    return !m_dir.isEmpty() && !NodeProgram().isEmpty() && dir.exists(QString::fromLatin1(kScriptName)) &&
           dir.exists(QString::fromLatin1(kPackagePath));
}

void ioDwgConverter::ReportErrorBits(int bits, odaAuditInfo& audit) {
    // The bits are independent and each one set gives its own report: 65 is 64 + 1 and reports
    // "Wrong CRC" and "Value out of bounds". A bit that is not in the table adds no report.
    for (const ErrorBit& e : kErrorBits) {
        if (bits & e.bit) {
            audit.ReportError(QStringLiteral("DWG: %1").arg(QString::fromLatin1(e.text)),
                              QString::number(e.bit), QStringLiteral("no error bits"),
                              e.bit >= kIoDwgCriticalErrorBits ? QStringLiteral("not read")
                                                               : QStringLiteral("read as far as possible"));
        }
    }
}

ioDwgConversion ioDwgConverter::Convert(const QString& dwgPath, const QString& dxfPath, odaAuditInfo* audit,
                                        const std::function<bool()>& cancelled) {
    // Cleared first, so that a converter used again does not show the reason or the bits of its
    // previous run.
    m_error.clear();
    m_errorBits = 0;
    if (!IsAvailable()) {
        m_error = MissingConverterText();
        return ioDwgConversion::ConverterMissing;
    }
    // Checked before the copy is made, so an oversized drawing costs neither disk space nor a
    // process.
    const qint64 inputBytes = QFileInfo(dwgPath).size();
    if (inputBytes > m_limits.maxInputBytes) {
        m_error =
            QStringLiteral("The DWG file is %1 MB; drawings above %2 MB are not converted. Save it as DXF "
                           "in the program that made it and import the DXF file instead.")
                .arg(inputBytes >> 20)
                .arg(m_limits.maxInputBytes >> 20);
        return ioDwgConversion::TooLarge;
    }
    // The child sees a copy under our own name, and writes into the same private folder.
    utPrivateWorkFolder work;
    const QString input = work.CopyIn(dwgPath, QString::fromLatin1(kInputName));
    if (input.isEmpty()) {
        m_error = QStringLiteral("The DWG file could not be read: %1").arg(work.ErrorText());
        return ioDwgConversion::Failed;
    }
    // This path lies in the folder held by `work`, which therefore has to stay in scope until the
    // rename at the end.
    const QString converted = work.FilePath(QString::fromLatin1(kOutputName));
    utChildProcess child;
    QProcess& process = child.Process();
    process.setWorkingDirectory(m_dir);
    // Two memory limits apply: --max-old-space-size bounds the JavaScript heap inside Node, and
    // the last argument bounds the address space of the whole process. Options for Node have to
    // stand before the script's path; what follows it goes to the script.
    if (!child.Start(NodeProgram(),
                     {QString::fromLatin1(kNodeWasmOption), QString::fromLatin1(kNodeNoTrapHandlerOption),
                      QStringLiteral("--max-old-space-size=%1").arg(m_limits.heapMegabytes),
                      QDir(m_dir).filePath(QString::fromLatin1(kScriptName)), input, converted},
                     uint64_t(m_limits.addressSpaceBytes))) {
        m_error = QStringLiteral("The DWG converter could not be started: %1").arg(process.errorString());
        return ioDwgConversion::Failed;
    }
    const utConsoleEnd end = child.WaitForEnd(m_limits.timeoutMs, cancelled);
    // Cancelling and running out of time return before any output is read, so a run that was
    // stopped adds nothing to the audit.
    if (end == utConsoleEnd::Stopped) {
        m_error = QStringLiteral("The DWG conversion was cancelled.");
        return ioDwgConversion::Cancelled;
    }
    if (end == utConsoleEnd::TimedOut) {
        m_error = QStringLiteral("The DWG conversion took longer than %1 s and was stopped.")
                      .arg(m_limits.timeoutMs / 1000.0);
        return ioDwgConversion::TimedOut;
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    // Tested before the exit status: a child that ran out of memory would otherwise end in the
    // general failure below, whose message does not tell the user which limits were reached.
    if (RanOutOfMemory(errors)) {
        m_error =
            QStringLiteral("The DWG conversion needed more memory than it may use (%1 MB of heap, %2 MB "
                           "in all) and was stopped.")
                .arg(m_limits.heapMegabytes)
                .arg(m_limits.addressSpaceBytes >> 20);
        return ioDwgConversion::OutOfMemory;
    }
    // The script's line "dwg2dxf error-bits 64" gives 64. Without such a line m_errorBits stays 0,
    // which looks like success, so `complete` below also asks whether there was a match.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("dwg2dxf error-bits (-?\\d+)")).match(out);
    if (match.hasMatch())
        m_errorBits = match.captured(1).toInt();
    // Done before the result is judged, so the audit also lists the errors of a drawing that is
    // then refused.
    if (audit && m_errorBits > 0)
        ReportErrorBits(m_errorBits, *audit);
    // Only a conversion that ran to its end without a critical error made the whole drawing: a
    // DXF left by one that broke off (negative bits) or could not read the file is partial.
    const bool complete = match.hasMatch() && m_errorBits >= 0 && m_errorBits < kIoDwgCriticalErrorBits;
    // All of these are needed: a normal exit, exit code 0, acceptable error bits and a DXF on
    // disk. No single one shows that the whole drawing was converted.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !complete ||
        !QFileInfo::exists(converted)) {
        // At most 300 characters of the child's error output go into the message.
        const QString err = errors.trimmed();
        m_error = QStringLiteral("The DWG file could not be converted%1.")
                      .arg(err.isEmpty() ? QString() : QStringLiteral(": ") + err.left(300));
        return ioDwgConversion::Failed;
    }
    QFile result(converted);
    // QFile::rename does not overwrite, so an existing file has to go first. That happens only
    // here, so a conversion that failed earlier leaves the old file alone. Where a plain rename is
    // impossible, as between two volumes, Qt copies the file instead.
    QFile::remove(dxfPath);
    if (!result.rename(dxfPath)) {
        m_error = QStringLiteral("The converted DWG could not be kept: %1").arg(result.errorString());
        return ioDwgConversion::Failed;
    }
    return ioDwgConversion::Converted;
}
