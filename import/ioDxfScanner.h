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
// The input is read from its device in chunks and the clean copy handed to a sink in pieces of
// whole records as it grows, so that neither the file nor its clean copy is ever held whole: the
// layer table and the blocks go first, then the entities (layers or blocks that only follow the
// first piece of entities come after them, each in a section of its own).
//
// Cost: one pass over the bytes; memory a chunk of the input and a piece of clean text, besides
// the layer table and the blocks.
#include "geometry/zdSpanPool.h"

#include <QByteArray>
#include <QString>

class QIODevice;

#include <functional>
#include <string>
#include <string_view>

class odaAuditInfo;

// Longest value line kept (DXF readers such as dxflib take at most 1024 bytes a line).
inline constexpr int kIoDxfMaxLineBytes = 1000;
// Largest coordinate magnitude accepted (drawing units).
inline constexpr double kIoDxfMaxCoordinate = 1e12;

// Clean text and the drawing's names come from the span pool: the layer table and the blocks grow
// with the drawing (the pool maps big buffers in huge pages, where the heap would take a fault for
// every 4 KiB of fresh memory), and the names live in its exact slots as long as the drawing.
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
    // Takes each piece of clean text: whole records, pairs of lines each ending in a newline.
    using TextSink = std::function<void(std::string_view)>;
    // Bytes read from the device at a time, and clean text gathered before it goes to the sink.
    // Both buffers live while the drawing's records grow, up to the read's end, which is the
    // import's peak of memory: a quarter MiB each reads as fast as larger ones.
    static constexpr qint64 kChunkBytes = qint64(1) << 18;
    static constexpr std::size_t kPieceBytes = std::size_t(1) << 18;

    // audit may be null; recover chooses repairing over stopping.
    ioDxfScanner(odaAuditInfo* audit, bool recover, Progress progress = {});

    // Reads `source` (open for reading) from where it stands to its end.  False when the bytes
    // are no ASCII DXF, when a normal read meets damage, when the device fails, or on cancel;
    // ErrorText() then says why (the sink may have had part of the text by then).  An exception
    // of the sink ends the scan and passes on.
    bool Scan(QIODevice& source, const TextSink& sink);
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
    ioDxfHeader m_header;
    QString m_error;
    bool m_cancelled = false;
    bool m_notADrawing = false;
    int m_damage = 0;
    int m_skipped = 0;
};
