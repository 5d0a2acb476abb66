#pragma once
// Packed move records: the moves of a toolpath as one block of little-endian records laid end to
// end.  A line record is 32 bytes (kind, start XYZ and end XYZ as floats, length); a rotary
// record (kind with bit 0x100) is 40 bytes, adding start and end A in degrees; an arc header is
// 88 bytes followed by its n pieces, 32-byte feeds; a kind-5 record is 64 uninterpreted bytes.
//
// The writers take a buffer that may be null: a move builder runs once without a buffer to add
// up the size, then once more into a buffer of exactly that size.
#include "geometry/gePoint3.h"

#include <cstddef>
#include <cstdint>

enum mcMoveRecordKind : int32_t {
    kMoveSegmentStart = 0,
    kMoveSegmentEnd = 1,
    kMoveRapid = 2,
    kMoveFeed = 3,
    kMoveArc = 4,
    kMoveSkipped = 5,
    kMovePlunge = 7,
    kMoveRetract = 8,
    kMoveStart = 9,
    kMoveEnd = 10,
    kMoveRotaryBit = 0x100,
    kMoveRotarySegmentStart = 256,
    kMoveRotarySegmentEnd = 257,
    kMoveRotaryRapid = 258,
    kMoveRotaryFeed = 259,
    kMoveRotaryPlunge = 260,
    kMoveRotaryRetract = 261,
    kMoveRotaryStart = 262,
    kMoveRotaryEnd = 263,
};

inline constexpr int32_t kLineRecordSize = 32;
inline constexpr int32_t kRotaryRecordSize = 40;
inline constexpr int32_t kArcHeaderSize = 88;
inline constexpr int32_t kArcPieceSize = 32;
inline constexpr int32_t kSkippedRecordSize = 64;

// Byte offsets inside a record.
inline constexpr size_t kRecordKindOffset = 0;
inline constexpr size_t kRecordStartOffset = 4;
inline constexpr size_t kRecordEndOffset = 16;
inline constexpr size_t kRecordLengthOffset = 28;
inline constexpr size_t kRotaryStartAOffset = 32;
inline constexpr size_t kRotaryEndAOffset = 36;
inline constexpr size_t kArcRadiusOffset = 32;
inline constexpr size_t kArcBulgeOffset = 40;
inline constexpr size_t kArcCentreOffset = 48;
inline constexpr size_t kArcMidPointOffset = 60;
inline constexpr size_t kArcSweepOffset = 72;
inline constexpr size_t kArcPieceCountOffset = 80;

// True for the kinds a stored block may hold.
bool IsKnownMoveKind(int32_t kind);
inline bool IsRotaryMoveKind(int32_t kind) {
    return (kind & kMoveRotaryBit) != 0;
}
inline bool IsEndMoveKind(int32_t kind) {
    return kind == kMoveEnd || kind == kMoveRotaryEnd;
}

// Each writes at buffer + offset only when `buffer` is not null and returns the record's size.
int32_t WriteLineRecord(int32_t kind, const gePoint3& start, const gePoint3& end, uint8_t* buffer,
                        size_t offset);
int32_t WritePointRecord(int32_t kind, const gePoint3& point, uint8_t* buffer, size_t offset);
// The 88-byte header only (reserved bytes zeroed); the caller writes the pieces after it.
// `bulge` is negative for a clockwise arc; the sweep is in degrees.
int32_t WriteArcRecord(int32_t kind, const gePoint3& start, const gePoint3& end, uint8_t* buffer,
                       size_t offset, double radius, double bulge, const gePoint3& centre,
                       const gePoint3& midPoint, double sweepDegrees, int32_t pieceCount);

// Field readers; the caller guarantees the record lies inside its block.
int32_t ReadRecordKind(const uint8_t* record);
int32_t ReadRecordLength(const uint8_t* record);
gePoint3 ReadRecordStart(const uint8_t* record);
gePoint3 ReadRecordEnd(const uint8_t* record);
// A values of a rotary record; 0 for any other.
float ReadRecordStartA(const uint8_t* record);
float ReadRecordEndA(const uint8_t* record);
int32_t ReadArcPieceCount(const uint8_t* record);
double ReadArcRadius(const uint8_t* record);
double ReadArcBulge(const uint8_t* record);
gePoint3 ReadArcCentre(const uint8_t* record);
gePoint3 ReadArcMidPoint(const uint8_t* record);
double ReadArcSweepDegrees(const uint8_t* record);

// Edits in place of one field; the caller guarantees the record lies inside its block and keeps
// every record's kind family and length.
void SetRecordKind(uint8_t* record, int32_t kind);
void SetRecordStart(uint8_t* record, const gePoint3& point);
void SetRecordEnd(uint8_t* record, const gePoint3& point);
void SetArcRadius(uint8_t* record, double radius);
void SetArcBulge(uint8_t* record, double bulge);
void SetArcCentre(uint8_t* record, const gePoint3& point);
void SetArcMidPoint(uint8_t* record, const gePoint3& point);
