#pragma once
// First pass of a DXF read: checks every group of an ASCII DXF file and writes a clean copy that
// holds only what the import uses (the layer table, the blocks and the drawing entities of the
// kinds the vectoriser draws), in a shape the reader takes without surprises:
//  - group codes and numbers are checked (integer, finite, within range);
//  - declared counts (LWPOLYLINE vertices, SPLINE knots, control and fit points) are replaced by
//    the number of items present, so that the reader neither allocates for a count the file cannot
//    hold nor drops items beyond an under-declared one; a LWPOLYLINE is handed on as a POLYLINE
//    with its VERTEX records;
//  - a DIMENSION becomes an INSERT of its block (its drawing lives there);
//  - names of pre-2007 files are converted from the drawing's code page to UTF-8 (iconv), and
//    \U+XXXX escapes are decoded.
// A normal read stops at the first damage and says where; a recover read repairs what it can
// (dropping or defaulting the damaged item) and reports each repair to the audit.
//
// Cost: one pass over the bytes, the clean copy about the size of the input.
#include "geometry/zdSpanPool.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>
#include <string_view>

class odaAuditInfo;

// Longest value line kept (DXF readers such as dxflib take at most 1024 bytes a line).
inline constexpr int kIoDxfMaxLineBytes = 1000;
// Largest coordinate magnitude accepted (drawing units).
inline constexpr double kIoDxfMaxCoordinate = 1e12;

// The clean text and its parts grow to about the size of the input: the span pool maps such
// buffers in huge pages, where the heap would take a fault for every 4 KiB of fresh memory.
using ioDxfText = std::basic_string<char, std::char_traits<char>, zdSpanPoolAllocator<char>>;

struct ioDxfHeader {
    QString version;      // $ACADVER, e.g. "AC1009" (R12) ... "AC1032" (2018)
    int insUnits = 0;     // $INSUNITS: 0 unitless, 1 inches, 4 millimetres, ...
    int measurement = -1; // $MEASUREMENT: 0 imperial, 1 metric, -1 absent
    QByteArray codePage;  // $DWGCODEPAGE, e.g. "ANSI_1252"
};

class ioDxfScanner {
public:
    // progress(percent 0..100) returning false cancels the scan.
    using Progress = std::function<bool(int)>;

    // audit may be null; recover chooses repairing over stopping.
    ioDxfScanner(odaAuditInfo* audit, bool recover, Progress progress = {});

    // False when the bytes are no ASCII DXF, when a normal read meets damage, or on cancel;
    // ErrorText() then says why.
    bool Scan(const QByteArray& bytes);

    std::string_view CleanText() const { return m_out; }
    // Gives the memory of the clean text before offset `upTo` back to the system (a big text's
    // whole chunks of it): for a reader that has read that far and will not read it again.
    void DiscardCleanTextBefore(std::size_t upTo);
    const ioDxfHeader& Header() const { return m_header; }
    const QString& ErrorText() const { return m_error; }
    bool Cancelled() const { return m_cancelled; }
    // The bytes are no DXF drawing at all (binary DXF, or no section): no recovery can help.
    bool NotADrawing() const { return m_notADrawing; }
    // Repairs made (recover) or damage met (normal).
    int DamageCount() const { return m_damage; }
    // Entities of kinds the import does not draw (text, hatches, images, ...).
    int SkippedEntities() const { return m_skipped; }

private:
    class Impl;
    odaAuditInfo* m_audit;
    bool m_recover;
    Progress m_progress;
    ioDxfText m_out;
    ioDxfHeader m_header;
    QString m_error;
    bool m_cancelled = false;
    bool m_notADrawing = false;
    int m_damage = 0;
    int m_skipped = 0;
};
