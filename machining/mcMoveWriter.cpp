/*
 * Adds up or stores a builder's records, depending on whether the writer was given a capacity.
 * Each write first asks Reserve() for its place, which also moves the offset, and the record
 * functions then fill that place. Finish() hands the bytes over only after a writing run that
 * ended exactly at the capacity.
 */
#include "machining/mcMoveWriter.h"

#include "machining/mcMoveRecord.h"

mcMoveWriter::mcMoveWriter(size_t capacity) : m_writing(true), m_bytes(capacity) {}

uint8_t* mcMoveWriter::Reserve(size_t size) {
    if (!m_writing) {
        m_offset += size;
        return nullptr;
    }
    // In a writing run m_offset stays within m_bytes.size(), so the subtraction cannot wrap. With
    // 64 bytes, two lines fill the block and a third finds 0 left; the mark then stays, so a
    // smaller record cannot slip in later.
    if (m_overrun || size > m_bytes.size() - m_offset) {
        m_overrun = true;
        return nullptr;
    }
    uint8_t* at = m_bytes.data() + m_offset;
    m_offset += size;
    return at;
}

int32_t mcMoveWriter::WriteLine(int32_t kind, const gePoint3& start, const gePoint3& end) {
    uint8_t* at = Reserve(size_t(kLineRecordSize));
    // A null place alone does not mean failure, since a sizing run gets one too.
    if (m_overrun)
        return 0;
    return WriteLineRecord(kind, start, end, at, 0);
}

int32_t mcMoveWriter::WritePoint(int32_t kind, const gePoint3& point) {
    return WriteLine(kind, point, point);
}

int32_t mcMoveWriter::WriteArc(const gePoint3& start, const gePoint3& end, double radius, double bulge,
                               const gePoint3& centre, const gePoint3& midPoint, double sweepDegrees,
                               int32_t pieceCount) {
    uint8_t* at = Reserve(size_t(kArcHeaderSize));
    if (m_overrun)
        return 0;
    return WriteArcRecord(kMoveArc, start, end, at, 0, radius, bulge, centre, midPoint, sweepDegrees,
                          pieceCount);
}

bool mcMoveWriter::Finish(mcMoveBlock& block, QString* error) {
    auto fail = [&](const QString& problem) {
        block.Clear();
        if (error)
            *error = problem;
        return false;
    };
    if (!m_writing)
        return fail(QStringLiteral("move builder: a sizing run has no moves to hand over"));
    if (m_overrun)
        return fail(QStringLiteral("move builder: the writing run wrote more than the sizing run (%1 bytes)")
                        .arg(m_bytes.size()));
    if (m_offset != m_bytes.size())
        return fail(QStringLiteral("move builder: the writing run wrote %1 of %2 bytes")
                        .arg(m_offset)
                        .arg(m_bytes.size()));
    QString problem;
    if (!block.Assign(std::move(m_bytes), &problem))
        return fail(QStringLiteral("move builder: %1").arg(problem));
    // The writer becomes a sizing one again, so a second Finish() fails instead of handing over an
    // empty block.
    m_bytes.clear();
    m_offset = 0;
    m_writing = false;
    if (error)
        error->clear();
    return true;
}
