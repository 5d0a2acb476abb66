#pragma once
// DWG to DXF through a child process: Node.js runs import/dwg/dwg2dxf.mjs, which converts with
// LibreDWG compiled to WebAssembly (npm package @mlightcad/libredwg-web, installed by
// `npm ci` in that folder).  One process per file, started with an argument list and killed at
// the timeout, held to a memory limit (Node's heap option, and an address-space limit set in the
// child before it starts Node), and given no file above a size limit.  The child reads a copy of
// the drawing under a name of ours and writes into a private folder (utPrivateWorkFolder.h), so
// the user's file names never reach its command line.  LibreDWG's error bits
// become audit rows; the DXF written then takes the DXF path.
#include "import/odaAuditReport.h"

#include <QString>

#include <functional>

class odaAuditInfo;

// What one conversion may take.  A 300 MB drawing needs about 1.3 GB; the WebAssembly start alone
// takes a few seconds on a busy machine.
struct ioDwgConverterLimits {
    int timeoutMs = 180'000;            // the child is stopped after this long
    qint64 maxInputBytes = 256ll << 20; // larger files are refused before the child starts
    int heapMegabytes = 2048;           // Node's JavaScript heap (--max-old-space-size)
    // The child's whole address space (RLIMIT_AS): WebAssembly memory (up to 4 GiB), Node's heap
    // and code.  Node runs without the WebAssembly trap handler, whose guard regions would
    // reserve some 10 GiB of addresses per instance.
    qint64 addressSpaceBytes = 8ll << 30;
};
// LibreDWG's error bits from this one on mean the drawing could not be read.
inline constexpr int kIoDwgCriticalErrorBits = 128;

enum class ioDwgConversion {
    Converted,
    ConverterMissing,
    Failed,
    TimedOut,
    TooLarge,
    OutOfMemory,
    Cancelled
};

class ioDwgConverter {
public:
    // converterDir: the folder of dwg2dxf.mjs and its node_modules; empty takes the environment
    // variable GRAVIX_DWG_CONVERTER_DIR, else the folder of the source tree.
    explicit ioDwgConverter(QString converterDir = {}, const ioDwgConverterLimits& limits = {});

    // Whether Node.js and the converter package are present.
    bool IsAvailable() const;
    // Writes the DXF at `dxfPath` (replacing a file there) when the conversion succeeds.
    // `cancelled`, when given, is asked while the converter runs; true stops it (Cancelled, nothing
    // written).
    ioDwgConversion Convert(const QString& dwgPath, const QString& dxfPath, odaAuditInfo* audit,
                            const std::function<bool()>& cancelled = {});
    const QString& ErrorText() const { return m_error; }
    int ErrorBits() const { return m_errorBits; }
    // The audit rows of LibreDWG's error bits, in bit order.
    static void ReportErrorBits(int bits, odaAuditInfo& audit);

    static QString MissingConverterText();

private:
    QString NodeProgram() const;
    QString m_dir;
    ioDwgConverterLimits m_limits;
    QString m_error;
    int m_errorBits = 0;
};
