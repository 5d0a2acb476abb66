#pragma once
// The program's path: an open or closed chain of spans with the tolerance that governs every
// measurement made on it.  Every vector of the drawing, text outline, offset, toolpath pass and
// tab is a contour.
//
// The contour owns its spans.  Positions (zdSpanPosition) stay valid while other spans are
// inserted or removed, so code may walk the list while it edits it.  Consecutive spans meet: the
// append operations move the old end and the new start to their mid point.  A contour whose
// first span is a point span holds nothing else.
//
// Three measures are cached (signed area, 2D box, centre of gravity) together with the snap
// points; every operation that changes the 2D geometry clears them (InvalidateBoundingBox).  The
// centre of gravity, the snap points and the coarsened-facets note live in a block of their own,
// made the first time one is asked for: most contours (a drawing of a million) never are.
// A drawing's contours may be compacted (Compact): their spans then live packed in one block
// (zdPackedSpans) and become span objects again the first time anything needs one; the
// measures, the facet walk of the drawing's view, copies, similarity transforms, z edits and
// storing read the packed form itself, to the same bits as the span objects would give.
// A const contour hands out const spans only: an edit goes through the contour (its own
// operations or EditSpans), which clears the caches.
// Only Reverse (which negates the stored area), SetStartSpan and the z edits keep the measures:
// they leave the 2D shape as it was (a z edit that recloses a closed contour clears them too).
//
// Archive form (class "zdContour", schema 1), version 3: int32 version, int32 tag, double
// tolerance, byte area-cached, double signed area, byte forced-open, int32 span count, the spans
// as object references, the 16 UUID bytes (version 2 on), int32 order index (version 3).
#include "geometry/geBox2.h"
#include "geometry/geBox3.h"
#include "geometry/geMatrix3.h"
#include "geometry/gePoint2.h"
#include "geometry/gePoint3.h"
#include "geometry/zdPackedSpans.h"
#include "geometry/zdSnapPointCache.h"
#include "geometry/zdSpan.h"
#include "geometry/zdSpanList.h"
#include "platform/Guid.h"
#include "platform/SerialObject.h"
#include "util/utJobContext.h"
#include "util/utLifetimeWatch.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class zdArcSpan;
class zdBezierSpan;
class zdContour;
class zdToolProfile;
class utDiagnosticSink;

// A position in a contour's span list, or null.  Stays valid until its own span leaves the list
// (removed or replaced).  A position only reads: the span it names is reached through its
// contour, const or not.
class zdSpanPosition {
public:
    zdSpanPosition() = default;
    explicit operator bool() const { return m_valid; }
    friend bool operator==(const zdSpanPosition& a, const zdSpanPosition& b) {
        return a.m_valid == b.m_valid && (!a.m_valid || a.m_it == b.m_it);
    }

private:
    friend class zdContour;
    explicit zdSpanPosition(zdSpanList::const_iterator it) : m_it(it), m_valid(true) {}
    zdSpanList::const_iterator m_it;
    bool m_valid = false;
};

// Tolerance floors of a contour given no tolerance, by the job's units.
inline constexpr double kZdContourMinToleranceMM = 0.001;
inline constexpr double kZdContourMinToleranceInch = 0.00004;
// The smallest tolerance a contour takes (mm or inch): smaller ones facet arcs into millions of
// chords for no machine's benefit.
inline constexpr double kZdContourSmallestTolerance = 1e-7;
// Most points one walk of a contour's spans reports (16 MB of points; a circle of 10 m at
// 0.001 takes some 5000): a walk reaching it is stopped and fails.
inline constexpr long kZdContourMaxWalkPoints = 1L << 20;
// Most points the contours of one group report together when a whole group is faceted (32 MB
// of points): a group facetting reaching it is refused.
inline constexpr long kZdContourGroupMaxWalkPoints = 1L << 21;
// Tolerance of a default-constructed contour.
inline constexpr double kZdContourDefaultTolerance = 1.0;
// The ends of a closed contour coincide within this fraction of its tolerance.
inline constexpr double kZdClosureToleranceFactor = 0.0001;
// Radius range CreateCircle accepts (magnitude).
inline constexpr double kZdCircleMinRadius = 1e-11;
inline constexpr double kZdCircleMaxRadius = 99999999.0;

// The caches few contours ever need, made on first use (see zdContour).
struct zdContourSeldomCaches {
    explicit zdContourSeldomCaches(const zdContour& contour) : snapPoints(contour) {
        centreOfGravity.SetInvalid();
    }
    gePoint2 centreOfGravity;
    zdSnapPointCache snapPoints;
    // The log has heard that this shape was facetted coarser than asked.
    std::atomic<bool> coarseningLogged{false};
    // Ends with the contour (the block is freed only by its destructor).
    utLifetimeWatch lifetime;
    // Where a working copy came from: the UUID of the drawing object it was copied from and its
    // place in a cutting order.  Kept here: a drawing's own vectors carry neither.
    GUID uuid{};
    int32_t orderIndex = -1;
};

// How CreateLeadingCopy copies.
struct zdLeadingCopyOptions {
    bool wrap = false;     // a closed contour is gone round again until the length is reached
    bool keepArcs = false; // arcs stay arcs (a ramp that follows them as helices); else lines at tol
};

class zdContour : public SerialObject {
    GX_DECLARE_SERIAL(zdContour)
public:
    // ---- Construction -------------------------------------------------------------------------
    // Tolerance 1.0, tag -1, order index -1, nil UUID, no spans.
    zdContour();
    // A tolerance of zero or below becomes the floor of the job's units; a positive one below
    // kZdContourSmallestTolerance becomes that.  Loading floors a stored tolerance alike, in the
    // units of the job the archive is read for (Archive::JobInMM).  Without a job, a tolerance
    // of zero or below takes the millimetre floor: pass the job where that can happen.
    zdContour(int tag, double tolerance, const utJobContext& job);
    zdContour(int tag, double tolerance);
    explicit zdContour(double tolerance);
    ~zdContour() override;
    zdContour(const zdContour&) = delete;
    zdContour& operator=(const zdContour&) = delete;
    // A drawing holds one contour per vector: they live in the span pool.
    static void* operator new(std::size_t bytes) { return zdSpanPool::Allocate(bytes); }
    static void operator delete(void* block, std::size_t bytes) noexcept { zdSpanPool::Free(block, bytes); }

    void Serialize(Archive& ar) override;
    // A deep copy with the same tag, tolerance, caches, UUID and flags (order index -1, snap
    // points not copied); null when a span cannot copy itself.
    virtual std::unique_ptr<zdContour> Clone() const;
    // Writes the first point of the walk at index 0 and every point whose position is not First
    // after it, growing `points` as needed (entries past the returned count keep their values).
    // Returns the number of points written, 0 when the walk fails.  Facetted as Polygonize is.
    virtual int GetPolygon(std::vector<gePoint2>& points, double tol, utDiagnosticSink* sink = nullptr) const;
    // Clears the cached area, box, centre of gravity and snap points.
    virtual void InvalidateBoundingBox();

    // A closed circle of four quarter arcs starting at the top (anticlockwise for a positive
    // radius, clockwise for a negative one), tag 0; null for |radius| outside 1e-11..99999999.
    static std::unique_ptr<zdContour> CreateCircle(double cx, double cy, double radius, double tol, double z);

    // ---- Fields -------------------------------------------------------------------------------
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    double Tolerance() const { return m_tolerance; }
    // Stored as given: no floor, caches kept.
    void SetTolerance(double tol) { m_tolerance = tol; }
    const GUID& GetUuid() const;
    void SetUuid(const GUID& uuid);
    int OrderIndex() const;
    void SetOrderIndex(int index);
    bool CanJoinToParent() const { return m_canJoinToParent; }
    void SetCanJoinToParent(bool can) { m_canJoinToParent = can; }
    bool IsForcedOpen() const { return m_forcedOpen; }
    void SetForcedOpen(bool forced) { m_forcedOpen = forced; }
    bool IsAreaCached() const { return m_areaCached; }
    zdSnapPointCache& GetSnapPointCache() const;
    // Tells the handles scripts keep of this contour that it ended.  Kept with the seldom caches
    // (made on first use): most contours never meet a script.
    utLifetimeWatch& LifetimeWatch() const { return SeldomCaches().lifetime; }

    // ---- Spans and positions ------------------------------------------------------------------
    bool IsEmpty() const;
    int Count() const;
    // Packs the spans into one block (zdPackedSpans) when they allow it, deleting the span
    // objects; gives whether the contour is packed.  As a clear does, this ends every position
    // and span pointer handed out before: only a contour nobody holds those of may be compacted.
    // The spans come back as objects (once, safe from several threads reading at once) when
    // anything needs one.
    bool Compact();
    bool IsCompact() const { return Packed() != nullptr; }
    // Const access reads; the non-const forms are for the contour's editors, which clear the
    // caches themselves (InvalidateBoundingBox) after changing a span's 2D geometry.
    const zdSpan* GetFirstSpan() const;
    const zdSpan* GetLastSpan() const;
    zdSpan* GetFirstSpan();
    zdSpan* GetLastSpan();
    // The unset point when empty.  Inline, as the path builders ask for the end at every step.
    gePoint3 StartPoint3D() const {
        if (const zdPackedSpans* packed = Packed())
            return packed->Point(0);
        return List().empty() ? gePoint3() : List().front()->StartPoint3D();
    }
    gePoint3 EndPoint3D() const {
        if (const zdPackedSpans* packed = Packed())
            return packed->Point(packed->Count());
        return List().empty() ? gePoint3() : List().back()->EndPoint3D();
    }
    gePoint2 StartPoint2D() const { return StartPoint3D().XY(); }
    gePoint2 EndPoint2D() const { return EndPoint3D().XY(); }
    // Exactly one span and it is a point span (never packed).
    bool IsSinglePoint() const { return !Packed() && List().size() == 1 && List().front()->IsPointType(); }
    // One span: a point span.  Otherwise not forced open and the ends coincide within
    // tolerance * 0.0001.
    bool IsClosed() const;
    bool IsOpen() const { return !IsClosed(); }
    bool ContainsBeziers() const;
    bool ContainsArcs() const;

    zdSpanPosition GetHeadPosition() const;
    zdSpanPosition GetTailPosition() const;
    // The span at pos; pos moves to the next (previous) position, null past the end.
    const zdSpan* GetNext(zdSpanPosition& pos) const;
    const zdSpan* GetPrev(zdSpanPosition& pos) const;
    zdSpan* GetNext(zdSpanPosition& pos);
    zdSpan* GetPrev(zdSpanPosition& pos);
    // As GetNext / GetPrev, wrapping from the tail to the head (head to tail).
    const zdSpan* GetNextCircular(zdSpanPosition& pos) const;
    const zdSpan* GetPrevCircular(zdSpanPosition& pos) const;
    zdSpan* GetNextCircular(zdSpanPosition& pos);
    zdSpan* GetPrevCircular(zdSpanPosition& pos);
    const zdSpan* GetAt(zdSpanPosition pos) const;
    zdSpan* GetAt(zdSpanPosition pos);
    // The position after (before) pos without wrapping; null at the end.
    zdSpanPosition NextPosition(zdSpanPosition pos) const;
    zdSpanPosition PrevPosition(zdSpanPosition pos) const;
    // Null when the span is not in this contour.
    zdSpanPosition Find(const zdSpan* span) const;
    // Changes whenever a span may have left the list: a position kept with it stays valid while
    // the stamp is unchanged (zdSpanList.h).
    uint64_t GetListStamp() const {
        const std::uintptr_t word = m_list.load(std::memory_order_acquire);
        return word & kStampBit ? word : reinterpret_cast<const zdSpanList*>(word)->Stamp();
    }
    // Null outside 0..Count()-1.
    const zdSpan* GetSpanByIndex(int index) const;
    zdSpan* GetSpanByIndex(int index);
    // -1 when absent.
    int GetSpanIndex(const zdSpan* span) const;

    // Calls f(const zdSpan&) for every span in order.
    template <class F> void ForEachSpan(F&& f) const {
        for (const auto& span : Spans())
            f(static_cast<const zdSpan&>(*span));
    }
    // As ForEachSpan until f returns false (gives whether it never did), without making span
    // objects of a packed contour: f may be handed a temporary and must not keep its address.
    template <class F> bool ForEachSpanTransient(F&& f) const {
        if (const zdPackedSpans* packed = Packed())
            return packed->ForEachSpan(f);
        for (const auto& span : List()) {
            if (!f(static_cast<const zdSpan&>(*span)))
                return false;
        }
        return true;
    }
    // Calls f(zdSpan&) for every span in order, then clears the caches: the one way to edit the
    // spans in place from outside the contour.
    template <class F> void EditSpans(F&& f) {
        for (const auto& span : Spans())
            f(*span);
        InvalidateBoundingBox();
    }

    // ---- Appending ----------------------------------------------------------------------------
    // An empty contour accepts any span; otherwise not after or as a point span, and only when
    // the span starts within the tolerance of the current end.
    bool CanAppendSpan(const zdSpan* span) const;
    bool CanAppendContour(const zdContour& other) const;
    // Takes the span only on success (the caller keeps it otherwise).
    template <class S> bool AppendSpan(std::unique_ptr<S>&& span) {
        if (!CanAppendSpan(span.get()))
            return false;
        PushBackSpan(std::unique_ptr<zdSpan>(std::move(span)));
        return true;
    }
    // Only into an empty contour: a point span.
    bool AppendPoint(const gePoint3& p);
    bool AppendPoint(const gePoint2& p) { return AppendPoint(gePoint3(p, 0.0)); }
    bool AppendPoint(double x, double y) { return AppendPoint(gePoint3(x, y, 0.0)); }
    bool AppendPoint(double x, double y, double z) { return AppendPoint(gePoint3(x, y, z)); }

    // Join rule: a continued chain moves the old end and the new start to their mid point.  A lone
    // point span gives way to a span that starts on it; from elsewhere the add fails.
    bool AddLine(const gePoint3& from, const gePoint3& to, zdSpanType kind);
    bool AddLine(const gePoint2& from, const gePoint2& to, zdSpanType kind = zdSpanType::NormalLine);
    // |bulge| > 1 is split into two arcs about the same centre.
    bool AddArc(const gePoint3& from, const gePoint3& to, double bulge, zdSpanType kind = zdSpanType::Arc);
    // Splits every arc of more than half a turn (a script's, zdArcSpan::SetWideBulge) at its
    // middle into two arcs about the same centre. Gives the number of arcs split.
    int SplitWideArcs();
    bool AddArc(const gePoint2& from, const gePoint2& to, double bulge, zdSpanType kind = zdSpanType::Arc);
    bool AddBezier(const gePoint3& from, const gePoint3& to, const gePoint2& control1,
                   const gePoint2& control2);
    bool AddBezier(const gePoint2& from, const gePoint2& to, const gePoint2& control1,
                   const gePoint2& control2);

    // From the current end; false on an empty contour.  A lone point span is replaced.
    bool LineTo(const gePoint3& to);
    bool LineTo(const gePoint3& to, zdSpanType kind);
    bool LineTo(double x, double y, double z) { return LineTo(gePoint3(x, y, z)); }
    // At the z of the current end.
    bool LineTo(double x, double y);
    bool LineTo(const gePoint2& to) { return LineTo(gePoint3(to, 0.0)); }
    bool ArcTo(const gePoint3& to, double bulge, zdSpanType kind = zdSpanType::Arc);
    bool ArcTo(const gePoint2& to, double bulge) { return ArcTo(gePoint3(to, 0.0), bulge); }
    // The arc about `centre` in the given direction.
    bool ArcTo(const gePoint2& to, const gePoint2& centre, bool anticlockwise);
    bool BezierTo(const gePoint3& to, const gePoint2& control1, const gePoint2& control2);
    bool BezierTo(const gePoint2& to, const gePoint2& control1, const gePoint2& control2) {
        return BezierTo(gePoint3(to, 0.0), control1, control2);
    }
    // Moves every span of `other` to the tail (joining at the mid point) and deletes `other`;
    // false, `other` untouched, when it is null or empty.  Keeps the smaller tag.
    bool AppendContour(std::unique_ptr<zdContour>&& other);

    // With two spans or more whose ends coincide within tol (the contour's when tol <= 0): both
    // move to their mid point and forced-open is cleared.
    bool CloseEnds(double tol);
    // Deletes every span, clears the caches and can-join-to-parent.
    void RemoveAll();
    // Puts `span` at pos and hands the span that was there back to the caller; pos then names the
    // new span (positions of the old one end with it).
    std::unique_ptr<zdSpan> SetNodeSpan(zdSpanPosition& pos, std::unique_ptr<zdSpan> span);

    // ---- Point walk ---------------------------------------------------------------------------
    // Every span's facet walk in order, at tol (endsOnly passed through).  False for tol <= 0, an
    // empty or single-point contour, or when the callback stops the walk.  A contour that would
    // facet past its budget at tol (zdFacetBudget.h) is walked at the coarser tolerance planned
    // for it, and `sink` hears "FacettingCoarsened"; without a sink the log hears it once for
    // each shape of the contour.
    bool Polygonize(zdPolygonizeCallback callback, void* user, bool endsOnly, double tol,
                    utDiagnosticSink* sink = nullptr) const;
    // Polygonize with any callable bool(const gePoint3&, zdPointPosition, const zdSpan*, zdSpanType).
    template <class F>
    bool PolygonizeWith(F&& f, bool endsOnly, double tol, utDiagnosticSink* sink = nullptr) const {
        return Polygonize(zdPolygonizeCallbackFor<std::remove_reference_t<F>>(), zdPolygonizeUser(f),
                          endsOnly, tol, sink);
    }

    // ---- Path building (the offset walk's pieces) -----------------------------------------------
    // AddLine of kind NormalLine.
    bool AddLine(const gePoint3& from, const gePoint3& to);
    // AddArc of kind Arc; the radius is not used.
    bool AddArc(const gePoint3& from, const gePoint3& to, double bulge, double radius);
    // Whether the next piece may continue at `point` (always for an empty contour).
    bool IsAtEndPoint(const gePoint3& point) const;
    // Starts an empty contour with a point span; on a started one, whether it ends at `point`.
    bool StartAt(const gePoint3& point);

    // ---- Measures and queries (2D, at the contour's tolerance) --------------------------------
    // Length of the point walk.
    double Length() const;
    // The lengths of the lead-in spans at the start (tol <= 0: the contour's).
    double GetLeadInLength(double tol) const;
    // Positive anticlockwise; an open contour is closed by a straight segment.  Cached.
    double GetSignedArea() const;
    bool IsClockwise() const { return GetSignedArea() < 0.0; }
    bool IsCW() const { return IsClockwise(); }
    // A zero area counts as anticlockwise.
    bool IsAntiClockwise() const { return !IsClockwise(); }
    bool IsCCW() const { return IsAntiClockwise(); }
    double Area() const;
    // The signed area from the curves themselves rather than their polygon: arcs add their
    // exact circular segments and Bezier spans their exact integral. Not cached, not stored.
    double ExactSignedArea() const;
    // Cached (the drawing object of a vector hands out this very box).  A tolerance <= 0 walks no
    // facets: the box of the start point.
    const geBox2& BoundingBox2D() const;
    // Heights from the span ends only.
    geBox3 BoundingBox3D() const;
    bool GetZRange(double& minZ, double& maxZ) const;
    // Cached; unset for an empty or zero-area contour.
    gePoint2 CentreOfGravity() const;
    void CalcCentreOfGravity(gePoint2& out) const;
    // Crossing-number test; meant for closed contours.  False on the box edge.
    bool IsPointInside(const gePoint2& p) const;
    // The nearest point (unset when none lies within about 1e7); spanIndex and parameter are
    // written only when a search took place (a valid point and a non-empty contour).
    void FindClosestPoint(gePoint2& out, const gePoint2& point, int* spanIndex, double* parameter,
                          double tol) const;
    // The first span, from the start (forward) or the end, that comes within `distance`.
    void FindFirstPointWithin(gePoint2& out, const gePoint2& point, double distance, bool forward,
                              int* spanIndex, double* parameter, double tol) const;
    void GetBottomLeftPoint(gePoint2& out) const;
    // The first span after `from` (from the start when null) that turns by more than `angle`
    // degrees from its predecessor, both chords longer than minLength when that is positive.
    zdSpanPosition FindCorner(zdSpanPosition from, double angleDegrees, double minLength) const;
    bool HasCorner(double angleDegrees, double minLength) const;
    // The spans before and after pos (wrapping on a closed contour); true when both exist and differ.
    bool GetAdjacentSpans(zdSpanPosition pos, const zdSpan*& previous, const zdSpan*& next) const;
    bool GetAdjacentSpans(zdSpanPosition pos, zdSpan*& previous, zdSpan*& next);

    // ---- Direction and start ------------------------------------------------------------------
    bool Reverse();
    // Closed contours only: rotates the list to start at `span`.
    bool SetStartSpan(const zdSpan* span);
    bool ReorderStartPoint(int spanIndex, double parameter);
    bool ReorderStartPoint(const gePoint2& point);
    bool StartAtLowestZ();
    bool StartNearestTo(const zdContour& other);
    // Splits the span in place; with makeStart on a closed contour the second piece (or, at the
    // ends, the span or its successor) becomes the first span.  first and second (may be null)
    // receive the pieces, which the contour owns.
    bool SplitSpanAtParameter(zdSpan* span, double t, bool makeStart, zdSpan** first = nullptr,
                              zdSpan** second = nullptr);
    // The span at pos split at t (0 < t < 1): the first piece keeps the position, the second
    // follows it.  False for a null position or t outside (0, 1).
    bool SplitSpan(zdSpanPosition pos, double t);

    // ---- Insertion and removal ----------------------------------------------------------------
    // These hand the span to the caller.
    std::unique_ptr<zdSpan> RemoveHead();
    std::unique_ptr<zdSpan> RemoveTail();
    std::unique_ptr<zdSpan> RemoveAt(zdSpanPosition pos);
    // The span is taken only on success.  Return the new span's position (null on failure).
    template <class S> zdSpanPosition InsertBefore(zdSpanPosition pos, std::unique_ptr<S>&& span) {
        if (!pos || !span)
            return {};
        return InsertSpan(pos, false, std::unique_ptr<zdSpan>(std::move(span)));
    }
    template <class S> zdSpanPosition InsertAfter(zdSpanPosition pos, std::unique_ptr<S>&& span) {
        if (!pos || !span)
            return {};
        return InsertSpan(pos, true, std::unique_ptr<zdSpan>(std::move(span)));
    }
    bool DeleteFirstSpan();
    bool DeleteLastSpan();
    // From first through last in list order (through the tail when last does not follow).
    void DeleteSpanRange(const zdSpan* first, const zdSpan* last);
    // Deletes the spans at a and b (b following a) and joins their neighbours.
    bool DeleteSpanPair(zdSpanPosition a, zdSpanPosition b);
    // The spans from `span` to the tail move to a new contour (same tag, tolerance and UUID);
    // with drop the span itself is deleted.  Null when nothing moved.
    std::unique_ptr<zdContour> BreakAtSpan(zdSpan* span, bool drop);
    // Puts newSpan in oldSpan's place and hands oldSpan back; null (newSpan kept by the caller)
    // when oldSpan is not in the list.
    template <class S>
    std::unique_ptr<zdSpan> ReplaceSpan(const zdSpan* oldSpan, std::unique_ptr<S>&& newSpan) {
        zdSpanPosition at = Find(oldSpan);
        if (!newSpan || !at)
            return nullptr;
        return SetNodeSpan(at, std::unique_ptr<zdSpan>(std::move(newSpan)));
    }
    // Replaces the spans from first through last by the spans of `replacement`, whose ends must
    // coincide with the section's; `replacement` is consumed on success only.
    bool ReplaceSection(const zdSpan* first, const zdSpan* last, std::unique_ptr<zdContour>&& replacement);
    // Splits the straight span at pos at chord parameter t (0 < t < 1).
    bool SplitStraightSpan(zdSpanPosition pos, double t);

    // ---- Span kind conversions ----------------------------------------------------------------
    bool ConvertArcsToBeziers();
    bool FlipArcDirections();
    // Returns the new span (owned by the contour), null when absent or already a Bezier.
    zdSpan* ConvertSpanToBezier(const zdSpan* span);
    bool ConvertSpanToLine(const zdSpan* span);
    bool ConvertSpanToArc(const zdSpan* span);
    // The cubic through the arc's ends and its mid point.
    static std::unique_ptr<zdBezierSpan> ArcToBezier(const zdArcSpan& arc);

    // ---- Geometry -----------------------------------------------------------------------------
    // Arcs become Beziers under a transform that is not a similarity; a mirror flips arc senses.
    bool Transform(const geMatrix3& m);
    bool OffsetInZ(double dz);
    bool SetZHeight(double z);
    bool ScaleZ(double factor);
    bool MergeSpans(const zdSpan* span, const zdSpan* next);
    bool RemoveDegenerateSpans();
    bool SmoothBezierJoins();
    // a ends where b starts.
    bool SmoothBezierJoin(zdBezierSpan& a, zdBezierSpan& b);
    // anticlockwiseArcs: treat the arcs of positive bulge (else the others).
    bool MakeOffsetsSquare(double radius, bool anticlockwiseArcs, double extensionLimit);
    // Links the closed island `other` in by two bridge lines; consumes it on success.
    bool BridgeContour(std::unique_ptr<zdContour>&& other, double radius, bool searchAllSpans);

    // ---- Tool-profiled copy -------------------------------------------------------------------
    // A copy whose heights, read as offset distances, become depths of the tool's profile (the
    // profile answers in this contour's units).
    std::unique_ptr<zdContour> CreateProfiledCopy(const zdToolProfile* tool) const;
    // Adds from-to, halving it while its mid point's profiled height lies off the chord by more
    // than sqrt(tolSq) (at most depthLimit levels).
    bool AddProfiledLine(const gePoint3& from, const gePoint3& to, double valueFrom, double valueTo,
                         zdSpanType kind, const zdToolProfile* tool, double tolSq, int depthLimit,
                         int& depthCounter);
    // As AddProfiledLine for an arc whose values change along its sweep: a helix, halved the
    // same way.
    bool AddProfiledArc(const gePoint3& from, const gePoint3& to, double bulge, double valueFrom,
                        double valueTo, zdSpanType kind, const zdToolProfile* tool, double tolSq,
                        int depthLimit, int& depthCounter);

    // ---- Offset clean-up ----------------------------------------------------------------------
    bool TidyFlatAreaOffset(double radius);
    bool CutTempLineSpikes(double radius);
    int ExtendTempLine2Spans(double radius);
    int ExtendTempLine3Spans(double radius);
    bool TrimSpanStartAtCircle(const zdSpan* span, const gePoint3& centre, double radius,
                               std::unique_ptr<zdSpan>& newSpan) const;
    bool TrimSpanEndAtCircle(const zdSpan* span, const gePoint3& centre, double radius,
                             std::unique_ptr<zdSpan>& newSpan) const;
    zdSpanPosition CutTempLinePair(zdSpan* a, zdSpanPosition posA, zdSpan* b, zdSpanPosition posB,
                                   bool closed);
    zdSpanPosition FilletTempLinePair(zdSpan* a, zdSpanPosition posA, zdSpan* b, zdSpanPosition posB,
                                      bool closed);
    std::unique_ptr<zdArcSpan> MakeCornerArc(const zdSpan* a, const zdSpan* b) const;
    bool TrimCornerArcPairs();
    bool ResolveOverlappingCornerArcs();
    bool CutArcBetweenPoints(const zdArcSpan* arc, zdSpanPosition pos, const gePoint3& centre,
                             const gePoint3& x1, const gePoint3& x2);
    bool SplitCornerArcs();
    int RemoveShortSpans(double length);
    bool IsAllTempLines() const;
    static bool IsSpanAtZeroHeight(const zdSpan* span, double eps);
    bool DeleteZeroHeightLoops();
    bool LiftZeroHeightSpans(double height);
    bool IsNegligible() const;

    // ---- Copies and flattening ----------------------------------------------------------------
    std::unique_ptr<zdContour> CreateTolerancedCopy(double tol) const;
    bool IsMergeableRun(zdSpanPosition first, zdSpanPosition last, double tolSq) const;
    bool AppendRunCopy(zdContour& target, zdSpanPosition first, zdSpanPosition last, bool lastRun) const;
    std::unique_ptr<zdContour> CreatePolygonizedCopy(double tol, double maxSegmentLength) const;
    // The first `length` of the contour (job units; arcs and curves measured at `tol`), cut inside
    // the span it ends in; null for a length <= 0, an empty or a single-point contour.
    std::unique_ptr<zdContour> CreateLeadingCopy(double length, double tol,
                                                 const zdLeadingCopyOptions& options) const;
    bool AppendSpanAsLines(const zdSpan* span, double tol);
    bool ReplaceSpanByLines(zdSpanPosition pos, double tol);
    bool Smash(double tol, bool keepArcs);
    std::unique_ptr<zdContour> CreateCopyClampedToZ(double floorZ, double tol) const;
    bool SimplifyFlatRuns(double height, double tol);
    bool IsRunWithinTolerance(zdSpanPosition first, zdSpanPosition last, double tol) const;
    void CollapseRun(zdSpanPosition first, zdSpanPosition last);

private:
    void Init(double tolerance, const utJobContext& job);
    void PushBackSpan(std::unique_ptr<zdSpan> span);
    // Empties a single-point contour when `from` lies on its point; false when it lies elsewhere.
    bool TakeOverLonePoint(const gePoint3& from);
    zdSpanPosition InsertSpan(zdSpanPosition pos, bool after, std::unique_ptr<zdSpan> span);
    zdSpanPosition MakePosition(zdSpanList::const_iterator it) const;
    zdSpanList::const_iterator IteratorOf(const zdSpan* span) const;
    zdSpanList::iterator IteratorOf(const zdSpan* span);
    // The editable iterator of a position of this contour.
    zdSpanList::iterator Mutable(zdSpanPosition pos) { return Spans().Mutable(pos.m_it); }
    // The span objects, made from the packed form first when the contour is compacted.  The
    // const form may be called from several threads at once; the other also frees a packed
    // block that a const call expanded.  Inline: every walk over the spans asks for them.
    const zdSpanList& Spans() const {
        const std::uintptr_t word = m_packed.load(std::memory_order_acquire);
        return word == 0 || (word & kPackedExpandedBit) ? List() : ExpandPacked();
    }
    zdSpanList& Spans() { return m_packed.load(std::memory_order_acquire) == 0 ? List() : DropPacked(); }
    // The span list itself: not while the spans are packed and no const call has expanded them.
    zdSpanList& List() const {
        return *reinterpret_cast<zdSpanList*>(m_list.load(std::memory_order_acquire));
    }
    // Holds the block (never null) in place of the span list, which is dropped: the spans are
    // in the block, and positions in the list end, as a clear ends them.
    void HoldPacked(zdPackedSpans* block);
    // Span objects of the packed block (m_packed's word) in a list of their own, in place of the
    // stamp the contour held, which the list takes.
    void ListPacked(std::uintptr_t word) const;
    const zdSpanList& ExpandPacked() const;
    zdSpanList& DropPacked();
    // The block of a value of m_packed, expanded or not.
    static zdPackedSpans* PackedBlock(std::uintptr_t word);
    // The packed block while the spans live in it, else null.
    const zdPackedSpans* Packed() const {
        const std::uintptr_t word = m_packed.load(std::memory_order_acquire);
        return word & kPackedExpandedBit ? nullptr : reinterpret_cast<const zdPackedSpans*>(word);
    }
    zdPackedSpans* Packed() { return const_cast<zdPackedSpans*>(std::as_const(*this).Packed()); }
    // Polygonize without making span objects of a packed contour: for the contour's own
    // measures, whose callbacks never keep the span pointer.
    bool WalkFacets(zdPolygonizeCallback callback, void* user, bool endsOnly, double tol,
                    utDiagnosticSink* sink = nullptr) const;
    template <class F>
    bool WalkFacetsWith(F&& f, bool endsOnly, double tol, utDiagnosticSink* sink = nullptr) const {
        return WalkFacets(zdPolygonizeCallbackFor<std::remove_reference_t<F>>(), zdPolygonizeUser(f),
                          endsOnly, tol, sink);
    }
    // The block Packed() gave, in the editable form (an edit that moves points one by one needs
    // every point stored), and in the smallest form again after the edit.  Both replace the block
    // the contour holds.
    zdPackedSpans& UnfoldPacked(zdPackedSpans& packed);
    void FoldPacked(zdPackedSpans& packed);
    // The z edits on the packed form: every point at height z, a closed contour's ends then
    // closed as CloseEnds does; what the edit gives.  Nothing, and nothing changed, when the
    // result would not pack.
    std::optional<bool> SetPackedHeight(zdPackedSpans& packed, double z);
    // The seldom-used caches, made on first use (safe from several threads at once).
    zdContourSeldomCaches& SeldomCaches() const;
    // Marks the snap points (and the centre of gravity unless kept) stale when they were made.
    void InvalidateSeldomCaches(bool keepCentreOfGravity = false) const;
    // The tolerance Polygonize walks at when asked for `tol` (zdPlanContourFacets), telling `sink`
    // or, once per shape, the log when it is coarser.
    double BudgetedTolerance(double tol, utDiagnosticSink* sink) const;
    // The walk behind ExtendTempLine2Spans (forward: a short TempLine2 marker runs on over the
    // spans after it) and ExtendTempLine3Spans (backward: a TempLine3 marker over those before).
    int ExtendTempLineSpans(double radius, bool forward);
    // The cut behind TrimSpanStartAtCircle (atStart) and TrimSpanEndAtCircle.
    bool TrimSpanAtCircle(const zdSpan* span, const gePoint3& centre, double radius, bool atStart,
                          std::unique_ptr<zdSpan>& newSpan) const;

    // Ordered by size, without holes: a drawing holds one contour per vector.
    //
    // The span list, made apart (in the span pool), or while the spans are packed its stamp
    // instead (odd, where an address is even): a packed drawing vector holds no empty list.  A
    // const call may make the list from the packed block (see Spans), which then adopts the stamp.
    static constexpr std::uintptr_t kStampBit = 1;
    mutable std::atomic<std::uintptr_t> m_list{reinterpret_cast<std::uintptr_t>(new zdSpanList)};
    double m_tolerance = kZdContourDefaultTolerance;
    mutable double m_signedArea = 0.0;
    mutable geBox2 m_box;
    // Null until a centre of gravity, snap points or a coarsening note is wanted.
    mutable std::atomic<zdContourSeldomCaches*> m_seldomCaches{nullptr};
    // The packed spans, or null.  Once a const call has made span objects of them, the block
    // stays (with kPackedExpandedBit set) until a non-const call frees it, since other threads
    // may still be reading it.
    static constexpr std::uintptr_t kPackedExpandedBit = 1;
    mutable std::atomic<std::uintptr_t> m_packed{0};
    int32_t m_tag = -1;
    mutable bool m_areaCached = false;
    bool m_canJoinToParent = false;
    bool m_forcedOpen = false;

    // ==== Holding tabs (zdContourTabs.cpp) =====================================================
public:
    // The height fraction of a triangular tab at fraction f of its length: 0 at the ends, 1 at
    // the middle, 0 outside 0..1.
    static double TabRampHeight(double f);
    // Lays a tab of `length` (capped at 0.9 of the contour's length) and `thickness` centred on
    // the contour point nearest `point` (round a corner, the middle of the contour's arc round
    // it); false when that point lies farther than maxDistance, or (contour unchanged) when with
    // the tabs already laid it would cover a closed contour whole.
    // part (may be null): the outline this contour cuts round; tab lines over arcs keep off it,
    // and off its sharp corners the tab is centred where the line square to it through `point`
    // meets the contour (along the bisector of a corner rounded within the tolerance); a point
    // within the tolerance of a sharp corner is at that corner (TabCornerAt).
    // keepRadius (job units, 0: none): the tab is for a 3D tab cut by a cutter of that radius,
    // laid long enough for its top and ramps (AddZMovesToTabs) where the path turns back
    // towards it, with steeper ramps where those would cover a closed contour whole.
    bool CreateTab(const gePoint2& point, double length, double thickness, double maxDistance,
                   const zdContour* part = nullptr, double keepRadius = 0.0);
    // The sharp corner of `part` (a vertex where it turns by more than 5 degrees) within
    // `tolerance` of `point`: a tab picked there is laid as if picked on it (CreateTab, at the
    // path's tolerance).  None elsewhere.
    static std::optional<gePoint2> TabCornerAt(const zdContour& part, const gePoint2& point,
                                               double tolerance);
    // Off the part's sharp corners, the way it runs at a tab's point (unit length), square to
    // which CreateTab centres the tab: a vertex within `tolerance` counts, where the part barely
    // turns the mean of both ways, on a corner rounded more tightly than `tolerance` (or at an end
    // of its rounding) the corner's bisector.  None at a sharp corner or off the part.
    static std::optional<geVector2> TabSquareWayAt(const zdContour& part, const gePoint2& point,
                                                   double tolerance);
    // Makes the part of `span` between parameters a and b a tab.
    bool CreateTabOnSpan(zdSpan* span, double a, double b, double thickness, const zdContour* part = nullptr);
    // A straight span becomes one tab line, an arc one tab arc, a Bezier tab lines through its
    // facets.  A tab arc notes whether lines replacing it (under a ramped tab) must be tangent to
    // it from outside: so when its centre lies nearer the part than its radius (the path wraps
    // round the part); otherwise its chords, which lie on its centre's side, will do.
    bool ConvertSpanToTab(zdSpan* span, double thickness, const zdContour* part = nullptr);
    // Tab lines in place of a curved span: tangents beyond an arc when asked for, else chords.
    bool ReplaceByTabLines(zdSpan* span, double thickness, bool tangents);
    // Gives every run of tab spans its heights: flat with vertical moves at its ends, or a
    // triangle peaking at its middle (its tab arcs replaced by tab lines first).  laidLength (job
    // units, 0 when unknown): the length the tabs were laid with; a triangular run longer than it
    // is tabs laid over each other, which keeps its top between its first and last tab's middles,
    // and so does a run whose end tabs both carry ramps of their own (zdTabSpan::OwnRamp).
    // cutterRadius (job units, 0: a point): a triangular run keeps its top wherever a cutter of
    // that radius would reach the line across the cut at the tab's middle, so that the tab stands
    // whole to its top there, and ramps over half the tab's own length (laidLength less the
    // cutter's width) each side.
    bool AddZMovesToTabs(bool triangular, double laidLength = 0.0, double cutterRadius = 0.0);
    bool ShapeTab(zdSpanPosition first, zdSpanPosition last, double runLength, bool triangular,
                  double laidLength = 0.0, double cutterRadius = 0.0);
    bool AddTabZMoves(zdSpanPosition first, zdSpanPosition last, zdSpan* firstTab, zdSpan* lastTab,
                      double thickness);

private:
    // CreateTab without the whole-contour test.
    // steepRamps: a 3D tab's ramps only as long as keep its top, not half its length beyond it.
    // laidRamp (may be null) receives the ramp a 3D tab was laid with.
    bool LayTab(const gePoint2& point, double length, double thickness, double maxDistance,
                const zdContour* part, double keepRadius, bool steepRamps, double* laidRamp = nullptr);
};
