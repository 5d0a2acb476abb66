/*
 * Reads and writes the fields of packed move records at fixed byte offsets. Put and Get copy
 * single values, PutPoint and GetPoint build three-float points on them, and the exported
 * functions supply the offsets and record sizes. The functions check no bounds, so the caller must
 * know that the record fits, as mcMoveWalker does before it steps. Points are narrowed to single
 * precision on writing, so a coordinate read back can differ slightly from the one given.
 */
#include "machining/mcMoveRecord.h"

#include <bit>
#include <cstring>

// Put and Get copy a value's bytes in the machine's own order, so a big-endian build would store
// every field reversed.
static_assert(std::endian::native == std::endian::little, "move records are stored little-endian");

namespace {

// The argument's type decides how many bytes are written, so a double passed for a float field
// would overwrite the four bytes after it. memcpy also works where the address is not aligned for
// T.
template <class T> void Put(uint8_t* record, size_t offset, T value) {
    std::memcpy(record + offset, &value, sizeof value);
}

template <class T> T Get(const uint8_t* record, size_t offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

void PutPoint(uint8_t* record, size_t offset, const gePoint3& p) {
    Put(record, offset, float(p.x));
    Put(record, offset + 4, float(p.y));
    Put(record, offset + 8, float(p.z));
}

gePoint3 GetPoint(const uint8_t* record, size_t offset) {
    return {Get<float>(record, offset), Get<float>(record, offset + 4), Get<float>(record, offset + 8)};
}

} // namespace

// Numbers outside the list are refused, such as 6 or 11 to 255. The rotary numbers are not the
// plain ones plus 256 (a plunge is 7, a rotary plunge 260), so setting or clearing the bit does
// not convert a kind.
bool IsKnownMoveKind(int32_t kind) {
    switch (kind) {
    case kMoveSegmentStart:
    case kMoveSegmentEnd:
    case kMoveRapid:
    case kMoveFeed:
    case kMoveArc:
    case kMoveSkipped:
    case kMovePlunge:
    case kMoveRetract:
    case kMoveStart:
    case kMoveEnd:
    case kMoveRotarySegmentStart:
    case kMoveRotarySegmentEnd:
    case kMoveRotaryRapid:
    case kMoveRotaryFeed:
    case kMoveRotaryPlunge:
    case kMoveRotaryRetract:
    case kMoveRotaryStart:
    case kMoveRotaryEnd:
        return true;
    default:
        return false;
    }
}

// The size comes back with or without a buffer, so both runs of a builder add up alike. The stored
// length is 32 whatever the kind, while the A readers look at bytes 32 to 39 of a rotary record.
int32_t WriteLineRecord(int32_t kind, const gePoint3& start, const gePoint3& end, uint8_t* buffer,
                        size_t offset) {
    if (buffer) {
        uint8_t* record = buffer + offset;
        Put(record, kRecordKindOffset, kind);
        PutPoint(record, kRecordStartOffset, start);
        PutPoint(record, kRecordEndOffset, end);
        Put(record, kRecordLengthOffset, kLineRecordSize);
    }
    return kLineRecordSize;
}

int32_t WritePointRecord(int32_t kind, const gePoint3& point, uint8_t* buffer, size_t offset) {
    return WriteLineRecord(kind, point, point, buffer, offset);
}

int32_t WriteArcRecord(int32_t kind, const gePoint3& start, const gePoint3& end, uint8_t* buffer,
                       size_t offset, double radius, double bulge, const gePoint3& centre,
                       const gePoint3& midPoint, double sweepDegrees, int32_t pieceCount) {
    if (buffer) {
        uint8_t* record = buffer + offset;
        Put(record, kRecordKindOffset, kind);
        PutPoint(record, kRecordStartOffset, start);
        PutPoint(record, kRecordEndOffset, end);
        // The length field covers the header alone: an arc of 3 pieces stores 88 here but takes 88
        // + 3 * 32 = 184 bytes, which a reader works out from the piece count.
        Put(record, kRecordLengthOffset, kArcHeaderSize);
        Put(record, kArcRadiusOffset, radius);
        Put(record, kArcBulgeOffset, bulge);
        PutPoint(record, kArcCentreOffset, centre);
        PutPoint(record, kArcMidPointOffset, midPoint);
        Put(record, kArcSweepOffset, sweepDegrees);
        Put(record, kArcPieceCountOffset, pieceCount);
        Put(record, kArcPieceCountOffset + 4, int32_t(0));
    }
    return kArcHeaderSize;
}

int32_t ReadRecordKind(const uint8_t* record) {
    return Get<int32_t>(record, kRecordKindOffset);
}
int32_t ReadRecordLength(const uint8_t* record) {
    return Get<int32_t>(record, kRecordLengthOffset);
}
gePoint3 ReadRecordStart(const uint8_t* record) {
    return GetPoint(record, kRecordStartOffset);
}
gePoint3 ReadRecordEnd(const uint8_t* record) {
    return GetPoint(record, kRecordEndOffset);
}

// The kind is tested first because bytes 32 to 39 hold the radius in an arc and lie past the end
// of a line record.
float ReadRecordStartA(const uint8_t* record) {
    return IsRotaryMoveKind(ReadRecordKind(record)) ? Get<float>(record, kRotaryStartAOffset) : 0.0f;
}

float ReadRecordEndA(const uint8_t* record) {
    return IsRotaryMoveKind(ReadRecordKind(record)) ? Get<float>(record, kRotaryEndAOffset) : 0.0f;
}

int32_t ReadArcPieceCount(const uint8_t* record) {
    return Get<int32_t>(record, kArcPieceCountOffset);
}
double ReadArcRadius(const uint8_t* record) {
    return Get<double>(record, kArcRadiusOffset);
}
double ReadArcBulge(const uint8_t* record) {
    return Get<double>(record, kArcBulgeOffset);
}
gePoint3 ReadArcCentre(const uint8_t* record) {
    return GetPoint(record, kArcCentreOffset);
}
gePoint3 ReadArcMidPoint(const uint8_t* record) {
    return GetPoint(record, kArcMidPointOffset);
}
double ReadArcSweepDegrees(const uint8_t* record) {
    return Get<double>(record, kArcSweepOffset);
}

void SetRecordKind(uint8_t* record, int32_t kind) {
    Put(record, kRecordKindOffset, kind);
}
void SetRecordStart(uint8_t* record, const gePoint3& point) {
    PutPoint(record, kRecordStartOffset, point);
}
void SetRecordEnd(uint8_t* record, const gePoint3& point) {
    PutPoint(record, kRecordEndOffset, point);
}
void SetArcRadius(uint8_t* record, double radius) {
    Put(record, kArcRadiusOffset, radius);
}
void SetArcBulge(uint8_t* record, double bulge) {
    Put(record, kArcBulgeOffset, bulge);
}
void SetArcCentre(uint8_t* record, const gePoint3& point) {
    PutPoint(record, kArcCentreOffset, point);
}
void SetArcMidPoint(uint8_t* record, const gePoint3& point) {
    PutPoint(record, kArcMidPointOffset, point);
}
