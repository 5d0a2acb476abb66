#pragma once
// A flat, self-contained copy of an open or closed 2D path of straight, arc and Bezier segments:
// one contiguous block with no pointers in it, so that tools can keep their profile curve inside
// their own record and the tool archive can store it byte for byte.  The block layout is a file
// format (tool database and project file):
//
//   header, 104 bytes: int32 size (216 + 56 count), int32 flags (1), 16-byte UUID, int32 count,
//     4 pad, double z, reserved point (2 x DBL_MAX), reserved box (4 x DBL_MAX), reserved double
//     (DBL_MAX), reserved int32 (0), 4 pad;
//   count + 1 records of 56 bytes: point (2 doubles), a, b, c, d (doubles), int32 kind word
//     (kind in the low 4 bits), 4 pad; record `count` is the end record;
//   one spare record of 56 zero bytes.
//
// Segment i runs from record i's point to record i + 1's point.  An arc keeps its bulge in a
// (tan of a quarter of the sweep, positive anticlockwise) and a cache of its mid point in b, c;
// a Bezier keeps its controls in (a, b) and (c, d).
//
// A polyline is built whole (from points or a contour), copied, scaled, compared, flattened and
// facetted; it is never edited segment by segment.  Builders return null rather than a half-made
// polyline.  Little-endian hosts only (the block is the in-memory form).
#include "geometry/gePoint2.h"
#include "geometry/zdSpan.h"
#include "platform/Guid.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

class Archive;
class zdContour;

class BulgePolyline {
public:
    enum RecordKind : int32_t {
        StraightRecord = 0,
        ArcRecord = 1,
        BezierRecord = 2,
        OpenEndRecord = 3,
        ClosedEndRecord = 4,
    };

    // One record decoded from the block.
    struct Record {
        gePoint2 point;
        double a = 0.0;
        double b = 0.0;
        double c = 0.0;
        double d = 0.0;
        int32_t kind = StraightRecord; // low 4 bits of the stored word
    };

    // Receives the facet points of Polygonize: the point, its position in its segment's walk
    // (every segment reports its own start, so joints come twice), the record number of the
    // segment and the piece code (StraightRecord for lines and facets, ArcRecord for an arc
    // reported by its two ends only).  Returning false stops the walk.
    using PolygonizeCallback = bool (*)(const gePoint2& point, zdPointPosition position, int record,
                                        int pieceCode, void* user);

    static constexpr int kHeaderSize = 104;
    static constexpr int kRecordSize = 56;
    // The size field Reset writes: the header and record 0, before Create sizes the block.
    static constexpr int kResetSize = kHeaderSize + kRecordSize;
    // Largest segment count a stored block may claim.
    static constexpr int kMaxCount = (INT32_MAX - 216) / kRecordSize;
    static constexpr int64_t BlockSize(int count) { return 216 + int64_t(kRecordSize) * count; }

    // ---- Building -----------------------------------------------------------------------------
    // A zero-filled block of BlockSize(count) bytes with the header of Reset, the size set, record
    // 0's point at the start and the count and z set; the caller fills the records.  Null for a
    // negative or oversized count.
    static std::unique_ptr<BulgePolyline> Create(int count, double startX, double startY, double z);
    // Null for fewer than 2 points.  Straight segments through the points; a closed end when the
    // first and last points lie within 1e-8 of each other.
    static std::unique_ptr<BulgePolyline> CreateFromPoints(const std::vector<gePoint2>& points);
    // Null for a missing, empty or single-point contour.  Arcs (kind byte exactly Arc) and Beziers
    // keep their form; every other span becomes a straight segment.
    static std::unique_ptr<BulgePolyline> CreateFromContour(const zdContour* contour);
    // A stored block, checked: the byte count must equal its size field, which must be
    // BlockSize(count) (or kResetSize for an empty block that was only reset).  Null otherwise.
    static std::unique_ptr<BulgePolyline> FromBlock(const QByteArray& block);
    // A new block of BlockSize(count) bytes holding a byte copy of the size bytes.
    std::unique_ptr<BulgePolyline> Clone() const;

    // Makes this the empty polyline: flags 1, a new UUID, size kResetSize, count 0, z 0, reserved
    // fields unset, record 0 an open end at the unset point.
    void Reset();
    // Only while the polyline is empty and record 0 is an open end whose x is unset.
    bool SetStartPoint(double x, double y);

    // ---- Stored form --------------------------------------------------------------------------
    // The block as it is kept (its size field's bytes).
    QByteArray Bytes() const;
    // How tools frame it: int32 size, then the block.
    void WriteTo(Archive& ar) const;
    // Throws ArchiveError for a truncated or malformed block.
    static std::unique_ptr<BulgePolyline> ReadFrom(Archive& ar);

    // ---- Fields -------------------------------------------------------------------------------
    int32_t Size() const;
    int32_t Flags() const;
    GUID Uuid() const;
    int Count() const;
    double Z() const;
    // Records 0 to Count(); indices outside give a default record.
    Record GetRecord(int index) const;
    // For builders filling a block made by Create; false outside 0..Count().
    bool SetRecord(int index, const Record& record);

    // ---- Queries ------------------------------------------------------------------------------
    bool IsEmpty() const { return Count() == 0; }
    bool IsClosed() const;
    bool HasBezier() const;
    // The record holding control point `index` (records counted by their kind: straight 1, arc 2,
    // Bezier 3, open end 1, closed end 0) and the index within it; -1 with local 0 beyond the last.
    int FindControlPoint(int index, int& local) const;
    // k = 0: the record's point; an arc record, k >= 1: its mid point (cached into b and c); a
    // Bezier record, k = 1: control 1, k >= 2: control 2; any other record: its point.
    gePoint2 GetControlPoint(int record, int k) const;
    // Same segment kinds, ends within tol (strict), bulges within tol and Bezier controls within
    // tol; end-record kinds are not compared.
    bool IsEqual(const BulgePolyline* other, double tol) const;

    // ---- Transforming and converting ----------------------------------------------------------
    // Points and Bezier controls times f; bulges, z and the UUID kept; reserved fields reset.
    void Scale(double f);
    bool Polygonize(PolygonizeCallback callback, void* user, double tol, bool endsOnly) const;
    // Polygonize with any callable bool(const gePoint2&, zdPointPosition, int record, int pieceCode).
    template <class F> bool PolygonizeWith(F&& f, double tol, bool endsOnly) const {
        using Fn = std::remove_reference_t<F>;
        return Polygonize([](const gePoint2& p, zdPointPosition pos, int record, int code,
                             void* user) -> bool { return (*static_cast<Fn*>(user))(p, pos, record, code); },
                          const_cast<void*>(static_cast<const void*>(&f)), tol, endsOnly);
    }
    // An upper bound of the points Polygonize(..., tol, false) passes on, reckoned from the
    // records alone, without making a facet: arcs as Polygonize counts them, a Bezier as 2^h
    // facets, h the halvings after which its pieces must be flat.  cap + 1 when the bound passes
    // `cap` or Polygonize would fail (tol <= 0, no segments, a non-finite Bezier, an arc of too
    // many facets).  Cost: one look at each record.  For a Bezier the bound may pass the walk's
    // count by far (a straight-looking piece with far-flung controls): it is for budgets that no
    // reasonable curve comes near.
    int64_t FacetPointsBound(double tol, int64_t cap) const;
    // Beziers (and arcs when facetArcs) replaced by their facets; null for tol <= 0, an empty
    // polyline or no facets.
    std::unique_ptr<BulgePolyline> Flatten(bool facetArcs, double tol) const;
    // How ApproximateBeziers replaces a Bezier segment.
    enum class BezierApproximation {
        ArcsAndLines = 1, // arcs where one fits the piece within the tolerance, else lines
    };
    // Bezier segments replaced by arcs and straight segments that stay within tol (length units of
    // the polyline) of the curve; other segments copied.  Null for tol <= 0, an empty polyline or
    // no segments.  Cost: a Bezier is halved until each piece fits an arc through its ends and mid
    // point (checked at eight points) or is flat, at most kMaxBezierDepth times along a branch.
    std::unique_ptr<BulgePolyline> ApproximateBeziers(BezierApproximation mode, double tol) const;
    // The facet points: the first point only when open, then every point after a segment start.
    bool GetPoints(std::vector<gePoint2>& points, double tol) const;

private:
    BulgePolyline() = default;
    int64_t RecordOffset(int index) const { return kHeaderSize + int64_t(kRecordSize) * index; }
    void WriteRecord(int index, const Record& record);
    void ResetReservedFields();
    bool PolygonizeSegment(int index, PolygonizeCallback callback, void* user, double tol,
                           bool endsOnly) const;

    template <class T> T ReadAt(int64_t offset) const;
    template <class T> void WriteAt(int64_t offset, const T& value) const;

    // Mutable: GetControlPoint caches an arc's mid point in its record, as the stored form does.
    mutable std::vector<unsigned char> m_block;
};
