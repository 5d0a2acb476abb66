/*
 * Walks the packed records of a move block from its first byte to its last and refuses any layout
 * that later walks could misread. Validate does the walking; Assign and Load both put incoming
 * bytes through it and replace the held block only once it reports no problem. A rejected block
 * therefore leaves the old one untouched, whether the problem comes back as a string (Assign) or
 * as an ArchiveError (Load).
 */
#include "machining/mcMoveBlock.h"

#include "machining/mcMoveRecord.h"
#include "platform/Archive.h"

#include <limits>

namespace {

QString AtOffset(const QString& problem, size_t offset) {
    return QStringLiteral("%1 at byte %2").arg(problem).arg(offset);
}

QString AtOffset(const char* problem, size_t offset) {
    return AtOffset(QString::fromUtf8(problem), offset);
}

} // namespace

QString mcMoveBlock::Validate(const uint8_t* data, size_t size) {
    if (size == 0)
        return {};
    if (!data)
        return QStringLiteral("no move data");
    if (size > size_t(std::numeric_limits<int32_t>::max()))
        return QStringLiteral("move block too large");
    // The kind of the first record is read next, so its bytes must be known to exist.
    if (size < size_t(kLineRecordSize))
        return AtOffset("truncated record", 0);
    const int32_t first = ReadRecordKind(data);
    if (first != kMoveStart && first != kMoveRotaryStart)
        return QStringLiteral("move block does not begin with a start marker");

    size_t offset = 0;
    while (offset < size) {
        const size_t left = size - offset;
        const uint8_t* record = data + offset;
        if (left < size_t(kLineRecordSize))
            return AtOffset("truncated record", offset);
        const int32_t kind = ReadRecordKind(record);
        if (!IsKnownMoveKind(kind))
            return AtOffset(QStringLiteral("unknown record kind %1").arg(kind), offset);

        size_t recordSize = 0;
        // A skipped record's stored length is not consulted; the walk steps over it by the fixed
        // size.
        if (kind == kMoveSkipped) {
            recordSize = size_t(kSkippedRecordSize);
        } else if (kind == kMoveArc) {
            if (left < size_t(kArcHeaderSize))
                return AtOffset("truncated arc record", offset);
            if (ReadRecordLength(record) != kArcHeaderSize)
                return AtOffset("wrong arc record length", offset);
            const int32_t pieces = ReadArcPieceCount(record);
            // Dividing the bytes left, rather than multiplying the count, keeps a huge count from
            // overflowing the comparison.
            if (pieces < 0 || size_t(pieces) > (left - size_t(kArcHeaderSize)) / size_t(kArcPieceSize))
                return AtOffset("bad arc piece count", offset);
            for (int32_t i = 0; i < pieces; ++i) {
                const uint8_t* piece = record + kArcHeaderSize + size_t(i) * kArcPieceSize;
                if (ReadRecordKind(piece) != kMoveFeed || ReadRecordLength(piece) != kArcPieceSize)
                    return AtOffset("bad arc piece", size_t(piece - data));
            }
            recordSize = size_t(kArcHeaderSize) + size_t(pieces) * size_t(kArcPieceSize);
        } else {
            const int32_t expected = IsRotaryMoveKind(kind) ? kRotaryRecordSize : kLineRecordSize;
            if (ReadRecordLength(record) != expected)
                return AtOffset("wrong record length", offset);
            recordSize = size_t(expected);
        }
        // The check at the top of the loop covers only a line record's size, so a longer kind can
        // still run past the end here.
        if (recordSize > left)
            return AtOffset("truncated record", offset);
        // The first end marker settles the result: it must fill the remaining bytes exactly.
        if (IsEndMoveKind(kind)) {
            if (recordSize != left)
                return AtOffset("data after the end marker", offset + recordSize);
            return {};
        }
        offset += recordSize;
    }
    return QStringLiteral("move block has no end marker");
}

bool mcMoveBlock::Assign(std::vector<uint8_t> bytes, QString* error) {
    const QString problem = Validate(bytes.data(), bytes.size());
    // Success writes an empty string here, which clears an older message of the caller's.
    if (error)
        *error = problem;
    if (!problem.isEmpty())
        return false;
    m_bytes = std::move(bytes);
    return true;
}

void mcMoveBlock::Store(Archive& ar) const {
    ar << ByteCount();
    if (!m_bytes.empty())
        ar.Write(m_bytes.data(), m_bytes.size());
}

void mcMoveBlock::Load(Archive& ar, const char* owner) {
    const int32_t count = ar.Read<int32_t>();
    if (count <= 0) {
        m_bytes.clear();
        return;
    }
    // The count comes from the file, so it is checked before it sizes an allocation.
    ar.CheckCount(uint64_t(count), 1);
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    ar.Read(bytes.data(), bytes.size());
    const QString problem = Validate(bytes.data(), bytes.size());
    if (!problem.isEmpty())
        throw ArchiveError(std::string(owner) + " - " + problem.toStdString());
    m_bytes = std::move(bytes);
}
