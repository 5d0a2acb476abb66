#pragma once
// Reads an ASCII DXF drawing into an ioDxfDrawing: the scanner checks and cleans the groups, and
// this reader assembles the clean copy's records (layers, blocks and the entities the vectoriser
// draws) as dxflib would, numbers read in place, each piece of the copy as the scanner hands it
// on.  Running out of memory ends the read with a message, never a crash.
#include "import/ioDxfDrawing.h"
#include "import/ioDxfScanner.h"

#include <QByteArray>
#include <QString>

class QIODevice;
class odaAuditInfo;

class ioDxfReader {
public:
    // audit may be null; recover repairs damage and reports it instead of stopping.
    ioDxfReader(odaAuditInfo* audit, bool recover, ioDxfScanner::Progress progress = {});

    // Reads `source` (open for reading) to its end, a chunk at a time; on failure the drawing is
    // left empty.
    bool Read(QIODevice& source, ioDxfDrawing& drawing);
    // The same of bytes in memory.
    bool Read(const QByteArray& bytes, ioDxfDrawing& drawing);
    const QString& ErrorText() const { return m_error; }
    bool Cancelled() const { return m_cancelled; }
    // The bytes are no DXF drawing at all (see ioDxfScanner::NotADrawing).
    bool NotADrawing() const { return m_notADrawing; }
    int SkippedEntities() const { return m_skipped; }

private:
    odaAuditInfo* m_audit;
    bool m_recover;
    ioDxfScanner::Progress m_progress;
    QString m_error;
    bool m_cancelled = false;
    bool m_notADrawing = false;
    int m_skipped = 0;
};
