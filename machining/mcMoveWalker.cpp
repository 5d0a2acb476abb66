#include "machining/mcMoveWalker.h"

#include "machining/mcMoveRecord.h"

mcMoveWalker::mcMoveWalker(const uint8_t* data, size_t size, mcMoveWalkOptions options)
    : m_data(data), m_size(data ? size : 0), m_options(options) {
    if (RecordSize(0) != 0)
        m_current = 0;
}

size_t mcMoveWalker::RecordSize(size_t offset) const {
    if (offset > m_size || m_size - offset < size_t(kLineRecordSize))
        return 0;
    const size_t left = m_size - offset;
    const uint8_t* record = m_data + offset;
    const int32_t kind = ReadRecordKind(record);
    size_t size = 0;
    if (kind == kMoveSkipped) {
        size = size_t(kSkippedRecordSize);
    } else if (kind == kMoveArc) {
        if (left < size_t(kArcHeaderSize))
            return 0;
        const int32_t pieces = ReadArcPieceCount(record);
        if (pieces < 0 || size_t(pieces) > (left - size_t(kArcHeaderSize)) / size_t(kArcPieceSize))
            return 0;
        size = size_t(kArcHeaderSize) + size_t(pieces) * size_t(kArcPieceSize);
    } else {
        const int32_t length = ReadRecordLength(record);
        if (length < kLineRecordSize)
            return 0;
        size = size_t(length);
    }
    return size <= left ? size : 0;
}

size_t mcMoveWalker::Settle(size_t offset, int32_t& arcPieces) const {
    // A run of arc headers or kind-5 records is stepped over whole, so a skipped record's
    // uninterpreted bytes are never taken for a length.
    for (;;) {
        if (RecordSize(offset) == 0)
            return kEnded;
        const int32_t kind = ReadRecordKind(m_data + offset);
        if (kind == kMoveArc && !m_options.arcsWhole) {
            arcPieces = ReadArcPieceCount(m_data + offset);
            offset += size_t(kArcHeaderSize);
        } else if (kind == kMoveSkipped && !m_options.showSkipped)
            offset += size_t(kSkippedRecordSize);
        else
            return IsEndMoveKind(kind) ? kEnded : offset;
    }
}

bool mcMoveWalker::Next() {
    if (m_current == kEnded)
        return false;
    // A visited arc header steps over its pieces, a shown kind-5 record over its fixed size.
    m_enteredArcPieces = 0;
    m_current = Settle(m_current + RecordSize(m_current), m_enteredArcPieces);
    return m_current != kEnded;
}
