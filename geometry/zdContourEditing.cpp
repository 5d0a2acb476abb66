// Editing of the contour in place: direction and start, insertion and removal, kind
// conversions, transformation, merging, degenerate-span removal, Bezier smoothing, square
// corners and island bridging.
//
// Every edit that changes the 2D shape clears the cached measures and snap points.  Reverse,
// SetStartSpan and the z edits leave the 2D shape as it was and keep the measures (Reverse
// negates the stored area).
#include "geometry/gePointFunctions.h"
#include "geometry/utIntersect.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdLineSpan.h"
#include "geometry/zdToolProfile.h"

#include <bit>
#include <cmath>

namespace {
// Search starts of the nearest-start searches.
constexpr double kStartSearchLimitSq = 1e16;
// A squared distance, just under 1e11: start points more than about 316,000 units apart are never
// paired by StartNearestTo or BridgeContour.
constexpr double kNearestStartSearchLimitSq = 99999999999.999;
// Bezier control placement of a straight span turned into a Bezier.
constexpr double kLineBezierControl1 = 0.3;
// Both fractions are measured from the start of the chord, so a line from (0,0) to (10,0) gets
// controls (3,0) and (7,0).
constexpr double kLineBezierControl2 = 0.7;
// An arc flatter than this bulge becomes a Bezier with controls on its chord ...
constexpr double kFlatArcBulge = 1e-6;
constexpr double kFlatArcControl1 = 0.3;
constexpr double kFlatArcControl2 = 0.6;
// ... and its mid point is taken at this tolerance.
constexpr double kArcMidPointTolerance = 1e-6;
// A Bezier's mid point when it becomes an arc.
constexpr double kBezierMidPointTolerance = 0.0001;
// Half chords up to this length merge into a line rather than a Bezier.
constexpr double kMinMergeHalfChord = 0.00001;
// Shorter spans are degenerate.
constexpr double kDegenerateSpanLength = 1e-10;
// Arcs flatter than this are candidates for a sharp corner.
constexpr double kSmallFilletBulge = 0.4;
// Bezier smoothing: chords shorter than this are left alone; control arms are a third.
constexpr double kMinSmoothChord = 1e-11;
constexpr double kMinTangentLength = 1e-14;
constexpr double kSmoothArm = 0.333;
constexpr double kFirstControlThird = 0.333333;
constexpr double kSecondControlThirds = 0.66666;
// A squared length: offsets shorter than 1e-7 count as none.
constexpr double kMinControlOffsetSq = 1e-14;
// A square corner continues its neighbours when they point at it within 3 degrees.
constexpr double kStraightAheadTolerance = 0.05235987755982989;
// Tool-profiled copies: heights below this are zero; lines are halved at most this deep.
constexpr double kZeroProfileHeight = 1e-6;
// The outermost call runs at depth 1 and only depths below 5 split, so one span yields at most 2^4
// = 16 pieces.
constexpr int kProfileDepthLimit = 5;

// Works in plan only: the heights of a and b are dropped, and t is not clamped to 0..1. Callers
// that need a height add it themselves.
gePoint2 Lerp2(const gePoint3& a, const gePoint3& b, double t) {
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}
} // namespace

// ---- Direction and start --------------------------------------------------------------------

bool zdContour::Reverse() {
    if (Spans().empty())
        return true;
    // Two steps are needed: each span swaps its own direction here, then the list order is turned
    // round below. Either one alone would leave a chain whose ends no longer meet.
    for (zdSpan* span : Spans()) {
        if (!span->Reverse())
            return false;
    }
    Spans().reverse();
    // Walking the same outline the other way flips only the sign of the area, so the cached value
    // stays usable without being computed again.
    m_signedArea = -m_signedArea;
    // The same points in the other order: only the snap-point order changes.
    InvalidateSeldomCaches(true);
    return true;
}

// Rotates the span list so that the given span comes first. Only a closed contour allows this,
// because the old last span must run into the old first one. A span that already leads counts as
// success and clears nothing.
bool zdContour::SetStartSpan(const zdSpan* span) {
    if (!IsClosed())
        return false;
    const auto it = IteratorOf(span);
    if (it == Spans().end())
        return false;
    if (it == Spans().begin())
        return true;
    // Moves the tail of the list, from the given span on, in front of the rest: A B C D with C as
    // the new start becomes C D A B. No span changes its shape.
    Spans().splice(Spans().begin(), Spans(), it, Spans().end());
    InvalidateSeldomCaches(true);
    return true;
}

// The result says only that the index named a span. The split's own result is not passed on, so
// parameter 0 on the span that already leads returns true although nothing changes.
bool zdContour::ReorderStartPoint(int spanIndex, double parameter) {
    zdSpan* span = GetSpanByIndex(spanIndex);
    if (!span)
        return false;
    SplitSpanAtParameter(span, parameter, true);
    return true;
}

// Moves the start to the existing span start nearest to the point, measured in plan; no span is
// split. Of equally near starts the first in the list wins, and a start 1e8 units away or farther
// is not considered.
bool zdContour::ReorderStartPoint(const gePoint2& point) {
    if (!IsClosed())
        return false;
    double best = kStartSearchLimitSq;
    const zdSpan* nearest = nullptr;
    for (const auto& span : Spans()) {
        const double d = DistBetweenPointsSq(span->StartPoint2D(), point);
        if (d < best) {
            best = d;
            nearest = span;
        }
    }
    return nearest && SetStartSpan(nearest);
}

// Compares the start heights of the spans. The strict test keeps the earliest of equal heights, so
// a contour lying flat keeps its present start and still returns true.
bool zdContour::StartAtLowestZ() {
    if (Spans().empty() || !IsClosed())
        return false;
    const zdSpan* lowest = Spans().front();
    for (const auto& span : Spans()) {
        if (span->StartPoint3D().z < lowest->StartPoint3D().z)
            lowest = span;
    }
    return SetStartSpan(lowest);
}

// Compares the start points of both contours pair by pair, in plan, and remembers the winning
// point of the other contour. ReorderStartPoint then searches this contour again for the start
// nearest to that point, and is also what rejects an open contour.
bool zdContour::StartNearestTo(const zdContour& other) {
    if (Spans().empty() || other.IsEmpty())
        return false;
    double best = kNearestStartSearchLimitSq;
    gePoint2 nearest;
    for (const auto& candidate : other.Spans()) {
        const gePoint2 c = candidate->StartPoint2D();
        for (const auto& span : Spans()) {
            const double d = DistBetweenPointsSq(c, span->StartPoint2D());
            if (d < best) {
                best = d;
                nearest = c;
            }
        }
    }
    // The point is still in its default, invalid state when no pair came closer than the search
    // limit.
    return !nearest.IsInvalid() && ReorderStartPoint(nearest);
}

// With t strictly between 0 and 1 the span becomes two, and the second piece can be made the
// start. With t at or beyond an end nothing is split; the call can then only move the start of a
// closed contour to that end. The two output pointers are cleared first, so they stay null on
// every path without a split, and the contour keeps ownership of both pieces.
bool zdContour::SplitSpanAtParameter(zdSpan* span, double t, bool makeStart, zdSpan** first,
                                     zdSpan** second) {
    if (first)
        *first = nullptr;
    if (second)
        *second = nullptr;
    // Written as a negated range test so that a NaN parameter comes in here too. It matches
    // neither end below and leaves through the final return false.
    if (!(t > 0.0 && t < 1.0)) {
        if (!makeStart || !IsClosed())
            return false;
        const auto it = IteratorOf(span);
        if (it == Spans().end())
            return false;
        // The start of this span is the wanted start. The result tells whether the start moved, so
        // a span that already leads gives false.
        if (t <= 0.0) {
            const bool wasFirst = it == Spans().begin();
            SetStartSpan(span);
            return !wasFirst;
        }
        if (t >= 1.0) {
            // The end of this span is the start of the following one. After the last span the
            // search wraps to the first, so t = 1 on the last span leaves the contour as it is and
            // returns true.
            auto next = std::next(it);
            if (next == Spans().end())
                next = Spans().begin();
            SetStartSpan(*next);
            return true;
        }
        return false;
    }
    auto it = IteratorOf(span);
    if (it == Spans().end())
        return false;
    // Read before the list is edited, so that the decision about the start rests on the contour as
    // it was given.
    const bool closed = IsClosed();
    std::unique_ptr<zdSpan> a, b;
    if (!span->SplitAtParameter(t, a, b) || !a || !b)
        return false;
    // Taken now because the insertion below moves the pointer out of b, leaving b null.
    zdSpan* secondPiece = b.get();
    Spans().insert(std::next(it), std::move(b));
    // The first piece takes over the span itself where it can, so that positions naming the span
    // name the first piece.
    if (!span->TakeShapeOf(*a))
        Spans().Replace(it, std::move(a));
    // The iterator still marks the place of the first piece, whether the span took on the new
    // shape or was replaced, so reading through it is right in both cases.
    if (first)
        *first = *it;
    if (second)
        *second = secondPiece;
    InvalidateBoundingBox();
    // On an open contour the request for a new start is passed over: the split stands and the call
    // returns true.
    if (makeStart && closed)
        return SetStartSpan(secondPiece);
    return true;
}

// Accepts only parameters inside the span, so the branch of SplitSpanAtParameter that moves the
// start is never reached from here.
bool zdContour::SplitSpan(zdSpanPosition pos, double t) {
    if (!pos || !(t > 0.0 && t < 1.0))
        return false;
    return SplitSpanAtParameter(GetAt(pos), t, false);
}

// ---- Insertion and removal ------------------------------------------------------------------

std::unique_ptr<zdSpan> zdContour::RemoveHead() {
    return RemoveAt(GetHeadPosition());
}

std::unique_ptr<zdSpan> zdContour::RemoveTail() {
    return RemoveAt(GetTailPosition());
}

// Hands the span over to the caller. The neighbours are not moved, so removing a span from the
// middle leaves a gap. A null position gives a null result, which is what DeleteFirstSpan and
// DeleteLastSpan turn into false.
std::unique_ptr<zdSpan> zdContour::RemoveAt(zdSpanPosition pos) {
    if (!pos)
        return nullptr;
    std::unique_ptr<zdSpan> span = Spans().Take(pos.m_it);
    InvalidateBoundingBox();
    return span;
}

// Takes ownership of the span and returns its position. The position is used without a test, so it
// must name a place in this contour, and the span's ends are not matched to its neighbours:
// keeping the chain joined is up to the caller.
zdSpanPosition zdContour::InsertSpan(zdSpanPosition pos, bool after, std::unique_ptr<zdSpan> span) {
    const auto it = Spans().insert(after ? std::next(pos.m_it) : pos.m_it, std::move(span));
    InvalidateBoundingBox();
    return zdSpanPosition(it);
}

bool zdContour::DeleteFirstSpan() {
    return RemoveHead() != nullptr;
}

bool zdContour::DeleteLastSpan() {
    return RemoveTail() != nullptr;
}

// Removes first through last, both included: B to D out of A B C D E leaves A E. The range does
// not wrap round a closed contour, so if last does not come after first, everything from first to
// the end of the list goes.
void zdContour::DeleteSpanRange(const zdSpan* first, const zdSpan* last) {
    auto it = IteratorOf(first);
    if (it == Spans().end())
        return;
    while (it != Spans().end()) {
        // Tested before the erase, which drops the span and moves the iterator on.
        const bool wasLast = *it == last;
        it = Spans().erase(it);
        if (wasLast)
            break;
    }
    InvalidateBoundingBox();
}

// Removes two spans and draws the outer neighbours together over the gap. The pair is meant to be
// given in contour order, since one neighbour is looked up before a and the other after b. A
// contour of two spans or fewer is refused.
bool zdContour::DeleteSpanPair(zdSpanPosition a, zdSpanPosition b) {
    if (Spans().size() <= 2 || !a || !b || a == b)
        return false;
    const zdSpan* spanA = GetAt(a);
    const zdSpan* spanB = GetAt(b);
    zdSpan* before = nullptr;
    zdSpan* after = nullptr;
    {
        zdSpan* unused = nullptr;
        // Both neighbours must be fetched before the erasures, after which the two positions no
        // longer name anything.
        GetAdjacentSpans(a, before, unused);
        GetAdjacentSpans(b, unused, after);
    }
    Spans().erase(a.m_it);
    Spans().erase(b.m_it);
    // With three spans in a closed contour both neighbours are the one span left, and pulling its
    // two ends together would collapse it, so its ends stay put. spanA and spanB have been erased
    // by now; they are only compared, never read.
    if (before && after && before != after && before != spanA && before != spanB && after != spanA &&
        after != spanB) {
        // In a closed P Q R S without Q and R, the end of P and the start of S both move to the
        // point halfway between them, so the joint is exact.
        const gePoint3 mid = MidPoint(before->EndPoint3D(), after->StartPoint3D());
        before->SetEndPoint3D(mid);
        after->SetStartPoint3D(mid);
    }
    InvalidateBoundingBox();
    return true;
}

// Cuts the list in two: this contour keeps the spans before the given one, and the returned piece
// takes the rest with the same tag, tolerance and uuid. Breaking A B C D at C leaves A B here and
// C D in the piece, or D alone when drop is set. Dropping the last span leaves nothing for a
// piece: the result is null although this contour has become shorter.
std::unique_ptr<zdContour> zdContour::BreakAtSpan(zdSpan* span, bool drop) {
    auto it = IteratorOf(span);
    if (it == Spans().end())
        return nullptr;
    auto piece = std::make_unique<zdContour>();
    piece->m_tag = m_tag;
    piece->m_tolerance = m_tolerance;
    piece->SetUuid(GetUuid());
    if (drop)
        it = Spans().erase(it);
    // The spans already form a chain here: they move over as they are.
    piece->Spans().splice(piece->Spans().end(), Spans(), it, Spans().end());
    InvalidateBoundingBox();
    if (piece->IsEmpty())
        return nullptr;
    return piece;
}

bool zdContour::ReplaceSection(const zdSpan* first, const zdSpan* last,
                               std::unique_ptr<zdContour>&& replacement) {
    // Up to the move into source, every refusal leaves the replacement with the caller and this
    // contour unchanged.
    if (!first || !last || !replacement || replacement->IsEmpty())
        return false;
    // The new chain must begin and end where the section does, in height as well as in plan, or
    // the contour would be torn open at the seams.
    if (!replacement->StartPoint3D().IsCoincident(first->StartPoint3D(), m_tolerance) ||
        !replacement->EndPoint3D().IsCoincident(last->EndPoint3D(), m_tolerance))
        return false;
    const auto firstIt = IteratorOf(first);
    const auto lastIt = IteratorOf(last);
    if (firstIt == Spans().end() || lastIt == Spans().end())
        return false;
    std::unique_ptr<zdContour> source = std::move(replacement);
    // Read before any span is erased, because the loop below opens the contour and still has to
    // know whether it may wrap.
    const bool closed = IsClosed();
    auto afterLast = std::next(lastIt);
    if (afterLast == Spans().end() && closed)
        afterLast = Spans().begin();
    // On a closed contour this means that the section is the whole loop: for A B C with A to C,
    // the span after C wraps to A. No span would be left to insert beside, so the contour is
    // emptied and filled afresh.
    if (afterLast != Spans().end() && (afterLast == firstIt || afterLast == lastIt)) {
        RemoveAll();
        return AppendContour(std::move(source));
    }
    // Remove first through last, around the end of a closed contour when the section wraps.
    auto it = firstIt;
    for (;;) {
        const bool wasLast = *it == last;
        it = Spans().erase(it);
        if (wasLast)
            break;
        if (it == Spans().end()) {
            if (!closed)
                break;
            it = Spans().begin();
        }
    }
    // Marks the span the new chain goes in front of. Replacing B to C of A B C D with X Y gives A
    // X Y D. A wrapped section D to A stops at B and gives X Y B C, so the contour then starts at
    // the replacement.
    const auto follower = it;
    if (follower != Spans().end()) {
        Spans().splice(follower, source->Spans());
    } else if (!Spans().empty()) {
        // The section ran to the end of the list, so the new chain goes last: C to D of A B C D
        // gives A B X Y.
        Spans().splice(Spans().end(), source->Spans());
    } else {
        // Nothing is left of an open contour whose whole length was replaced.
        RemoveAll();
        return AppendContour(std::move(source));
    }
    InvalidateBoundingBox();
    return true;
}

bool zdContour::SplitStraightSpan(zdSpanPosition pos, double t) {
    zdSpan* span = GetAt(pos);
    if (!span || !(t > 0.0 && t < 1.0) || !span->IsLineType())
        return false;
    // Copies are needed here, because the old end point is still wanted for the second half after
    // SetEndPoint3D has shortened the span.
    const gePoint3 s = span->StartPoint3D();
    const gePoint3 e = span->EndPoint3D();
    // Height is interpolated along with the plan: a line from (0,0,0) to (10,0,4) split at 0.25
    // gives (2.5,0,1).
    const gePoint3 p(s.x + t * (e.x - s.x), s.y + t * (e.y - s.y), s.z + t * (e.z - s.z));
    span->SetEndPoint3D(p);
    // The existing span becomes the first half and keeps its kind; the second half is a NormalLine
    // whatever kind of line was split.
    Spans().insert(std::next(pos.m_it), std::make_unique<zdLineSpan>(p, e, zdSpanType::NormalLine));
    InvalidateBoundingBox();
    return true;
}

// ---- Span kind conversions ------------------------------------------------------------------

std::unique_ptr<zdBezierSpan> zdContour::ArcToBezier(const zdArcSpan& arc) {
    const gePoint3& s = arc.StartPoint3D();
    const gePoint3& e = arc.EndPoint3D();
    // The end tangents of so flat an arc are nearly parallel, and their difference is the divisor
    // below, so this case must be taken first.
    if (std::fabs(arc.Bulge()) < kFlatArcBulge)
        return std::make_unique<zdBezierSpan>(s, e, Lerp2(s, e, kFlatArcControl1),
                                              Lerp2(s, e, kFlatArcControl2));
    const gePoint2 m = arc.PointAtParameter(0.5, kArcMidPointTolerance);
    // The controls lie on the end tangents at a common factor f, chosen so that the curve passes
    // through the arc's mid point m. A cubic at its middle is (s + 3*c1 + 3*c2 + e) / 8; putting
    // in c1 = s + f*t0 and c2 = e - f*t1 and solving for f gives the quotients below.
    const geVector2 t0 = arc.StartVector(false);
    const geVector2 t1 = arc.EndVector(false);
    double f;
    // The tangents differ at right angles to the chord, so the coordinate in which the chord is
    // shorter gives the larger divisor. For a half circle from (1,0) over (0,1) to (-1,0) with
    // unit tangents, y is used: f = 8 / (3 * 2) = 4/3, and the controls are (1, 4/3) and (-1,
    // 4/3).
    if (std::fabs(s.y - e.y) > std::fabs(s.x - e.x))
        f = (8.0 * m.x - 4.0 * s.x - 4.0 * e.x) / (3.0 * (t0.x - t1.x));
    else
        f = (8.0 * m.y - 4.0 * s.y - 4.0 * e.y) / (3.0 * (t0.y - t1.y));
    return std::make_unique<zdBezierSpan>(s, e, s.XY() + t0 * f, e.XY() - t1 * f);
}

bool zdContour::ConvertArcsToBeziers() {
    bool changed = false;
    bool ok = true;
    for (auto it = Spans().begin(); it != Spans().end(); ++it) {
        if (!(*it)->IsArcType())
            continue;
        std::unique_ptr<zdBezierSpan> bezier = ArcToBezier(static_cast<const zdArcSpan&>(**it));
        if (!bezier) {
            ok = false;
            break;
        }
        Spans().Replace(it, std::move(bezier));
        changed = true;
    }
    // One clearing after the loop covers all replacements, including those made before an early
    // stop.
    if (changed)
        InvalidateBoundingBox();
    return ok;
}

bool zdContour::FlipArcDirections() {
    bool changed = false;
    for (zdSpan* span : Spans()) {
        if (span->IsArcType()) {
            auto& arc = static_cast<zdArcSpan&>(*span);
            // Negating the bulge folds the arc over its chord while the ends stay. On its own this
            // changes the outline; ahead of a mirroring Transform it supplies the change of
            // turning sense that mapping the end points alone would miss.
            arc.SetWideBulge(-arc.Bulge()); // a script's arc beyond a half turn stays so
            changed = true;
        }
    }
    if (changed)
        InvalidateBoundingBox();
    return true;
}

zdSpan* zdContour::ConvertSpanToBezier(const zdSpan* span) {
    // Membership is settled before the span is read, so a pointer that is not in this contour is
    // turned away unread.
    if (IteratorOf(span) == Spans().end() || span->IsBezierType())
        return nullptr;
    std::unique_ptr<zdSpan> bezier;
    if (span->IsArcType()) {
        bezier = ArcToBezier(static_cast<const zdArcSpan&>(*span));
    } else {
        const gePoint3& s = span->StartPoint3D();
        const gePoint3& e = span->EndPoint3D();
        bezier = std::make_unique<zdBezierSpan>(s, e, Lerp2(s, e, kLineBezierControl1),
                                                Lerp2(s, e, kLineBezierControl2));
    }
    // Remembered before the move; the pointer returned to the caller belongs to the contour.
    zdSpan* result = bezier.get();
    if (!ReplaceSpan(span, std::move(bezier)))
        return nullptr;
    return result;
}

bool zdContour::ConvertSpanToLine(const zdSpan* span) {
    // Only a NormalLine is refused: a line of another kind, such as a bridge line, is turned into
    // a plain one.
    if (IteratorOf(span) == Spans().end() || span->Type() == zdSpanType::NormalLine)
        return false;
    return ReplaceSpan(span, std::make_unique<zdLineSpan>(span->StartPoint3D(), span->EndPoint3D(),
                                                          zdSpanType::NormalLine)) != nullptr;
}

bool zdContour::ConvertSpanToArc(const zdSpan* span) {
    if (IteratorOf(span) == Spans().end() || span->IsArcType())
        return false;
    std::unique_ptr<zdSpan> arc;
    // A Bezier becomes the arc through its ends and its point at parameter 0.5. Anything else has
    // no curvature to go by and gets bulge 1, a half circle, which rises above the chord by half
    // the chord's length.
    if (span->IsBezierType())
        arc = std::make_unique<zdArcSpan>(span->StartPoint3D(), span->EndPoint3D(),
                                          span->PointAtParameter(0.5, kBezierMidPointTolerance));
    else
        arc = std::make_unique<zdArcSpan>(span->StartPoint3D(), span->EndPoint3D(), 1.0);
    return ReplaceSpan(span, std::move(arc)) != nullptr;
}

// ---- Geometry -------------------------------------------------------------------------------

bool zdContour::Transform(const geMatrix3& m) {
    if (zdPackedSpans* packed = Packed(); packed && m.IsSimilarity()) {
        // Lines and arcs map by their ends (the arcs flipped first under a mirror): the packed
        // points and bulges take the span objects' very steps.
        zdPackedSpans& chain = UnfoldPacked(*packed);
        chain.TransformBySimilarity(m);
        FoldPacked(chain);
        InvalidateBoundingBox();
        return true;
    }
    // Under unequal scaling or shear a circle becomes an ellipse, which no bulge can describe, so
    // arcs are first turned into Beziers. A similarity keeps circles, and only a mirroring one
    // needs the bulges negated before the ends are mapped.
    if (!m.IsSimilarity())
        ConvertArcsToBeziers();
    else if (m.IsMirroring())
        FlipArcDirections();
    bool ok = true;
    for (zdSpan* span : Spans()) {
        if (!span->Transform(m)) {
            ok = false;
            break;
        }
    }
    InvalidateBoundingBox();
    return ok;
}

namespace {
// Moves every span end to its new height; each start takes the previous span's new end.
template <class F> void RewriteHeights(zdSpanList& spans, F&& newZ) {
    // The new height is computed once for the first start and once for each end, so a joint is not
    // shifted twice. Copying the previous end in all three coordinates also removes small gaps
    // between spans. The last end is not tied to the first start, which is why the callers go on
    // to CloseEnds for a closed contour.
    gePoint3 previousEnd;
    bool first = true;
    for (zdSpan* span : spans) {
        gePoint3 start = span->StartPoint3D();
        if (first)
            start.z = newZ(start.z);
        else
            start = previousEnd;
        gePoint3 end = span->EndPoint3D();
        end.z = newZ(end.z);
        span->SetStartPoint3D(start);
        span->SetEndPoint3D(end);
        previousEnd = end;
        first = false;
    }
}
} // namespace

// Sets one height for all packed points without building span objects. An empty result means that
// this route cannot give the value the span route would give, and that nothing has been changed
// yet; otherwise the bool is the caller's answer.
std::optional<bool> zdContour::SetPackedHeight(zdPackedSpans& packed, double z) {
    const bool closed = IsClosed();
    // A chain of n spans has n + 1 points, so the count is also the index of the last point.
    const int last = packed.Count();
    gePoint3 start = packed.Point(0);
    gePoint3 end = packed.Point(last);
    start.z = end.z = z;
    // The steps of RewriteHeights and CloseEnds on the packed points.
    const bool closes = closed && start.IsCoincident(end, m_tolerance);
    const gePoint3 mid = MidPoint(start, end);
    // The packed points share a single height, so an averaged end height that differs from z
    // cannot be stored. Comparing bits rather than values also tells -0.0 from 0.0 and lets a NaN
    // match itself.
    if (closes && std::bit_cast<uint64_t>(mid.z) != std::bit_cast<uint64_t>(z))
        return std::nullopt;
    zdPackedSpans& chain = UnfoldPacked(packed);
    chain.SetZ(z);
    if (closes) {
        chain.SetPoint2D(0, mid.XY());
        chain.SetPoint2D(last, mid.XY());
    }
    FoldPacked(chain);
    // An open contour is finished here. A closed one whose two ends lie farther apart than the
    // tolerance gives false, as its ends were not joined.
    if (!closes)
        return !closed;
    m_forcedOpen = false;
    // Needed because drawing the two ends together has moved them in plan.
    InvalidateBoundingBox();
    return true;
}

bool zdContour::OffsetInZ(double dz) {
    if (zdPackedSpans* packed = Packed()) {
        // The test asks whether there is an answer, not whether it is true: a stored false is
        // returned as it is, and only an empty result goes on to the span route.
        if (const std::optional<bool> done = SetPackedHeight(*packed, packed->Z() + dz))
            return *done;
    }
    if (Spans().empty())
        return false;
    const bool closed = IsClosed();
    RewriteHeights(Spans(), [dz](double z) { return z + dz; });
    return closed ? CloseEnds(m_tolerance) : true;
}

bool zdContour::SetZHeight(double height) {
    if (zdPackedSpans* packed = Packed()) {
        if (const std::optional<bool> done = SetPackedHeight(*packed, height))
            return *done;
    }
    if (Spans().empty())
        return false;
    // Read before the heights are rewritten, so that the closing step depends on the contour as it
    // was given.
    const bool closed = IsClosed();
    RewriteHeights(Spans(), [height](double) { return height; });
    return closed ? CloseEnds(m_tolerance) : true;
}

bool zdContour::ScaleZ(double factor) {
    if (Spans().empty())
        return false;
    const bool closed = IsClosed();
    // Heights are scaled about z = 0: a factor of 2 takes 2 to 4 and -3 to -6, and a factor of 0
    // puts the whole contour on the zero plane.
    RewriteHeights(Spans(), [factor](double z) { return z * factor; });
    return closed ? CloseEnds(m_tolerance) : true;
}

bool zdContour::MergeSpans(const zdSpan* s, const zdSpan* n) {
    auto sIt = IteratorOf(s);
    const auto nIt = IteratorOf(n);
    if (sIt == Spans().end() || nIt == Spans().end() || sIt == nIt)
        return false;
    // The second span must directly follow the first; on a closed contour the first span in the
    // list follows the last.
    const bool follows =
        std::next(sIt) == nIt || (std::next(sIt) == Spans().end() && nIt == Spans().begin() && IsClosed());
    if (!follows)
        return false;
    // The pair returns to its own starting point, so a merged span would have no length. Both
    // spans go instead, and DeleteSpanPair refuses this when the contour has only two.
    if (s->StartPoint3D().IsCoincident(n->EndPoint3D(), m_tolerance)) {
        InvalidateBoundingBox();
        return DeleteSpanPair(zdSpanPosition(sIt), zdSpanPosition(nIt));
    }
    // These are references into the two spans, so the merged span has to be complete before
    // Replace and erase drop them.
    const gePoint3& start = s->StartPoint3D();
    const gePoint3& end = n->EndPoint3D();
    auto line = [&] { return std::make_unique<zdLineSpan>(start, end, zdSpanType::NormalLine); };
    std::unique_ptr<zdSpan> merged;
    // The kinds of the two spans decide the merged kind. Where a Bezier results, it keeps the
    // control nearest each outer end, so the directions there survive, while the path between is
    // only approximated.
    if (s->IsBezierType()) {
        const auto& sb = static_cast<const zdBezierSpan&>(*s);
        if (n->IsBezierType()) {
            merged = std::make_unique<zdBezierSpan>(start, end, sb.Control1(),
                                                    static_cast<const zdBezierSpan&>(*n).Control2());
        } else if (n->IsArcType()) {
            const auto converted = ArcToBezier(static_cast<const zdArcSpan&>(*n));
            merged = std::make_unique<zdBezierSpan>(start, end, sb.Control1(), converted->Control2());
        } else {
            // A line has no control point, so one is placed on it, half its length back from the
            // end: for a line from (4,0) to (10,0), h is 3 and the control is (7,0).
            const double h = n->ChordLength() * 0.5;
            if (h > kMinMergeHalfChord)
                merged = std::make_unique<zdBezierSpan>(start, end, sb.Control1(),
                                                        end.XY() - n->EndVector(true) * h);
            else
                merged = line();
        }
    } else if (s->Type() == zdSpanType::NormalLine && n->IsBezierType()) {
        const double h = s->ChordLength() * 0.5;
        if (h > kMinMergeHalfChord)
            merged = std::make_unique<zdBezierSpan>(start, end, start.XY() + s->StartVector(true) * h,
                                                    static_cast<const zdBezierSpan&>(*n).Control2());
        else
            merged = line();
    } else if (s->Type() == zdSpanType::NormalLine && n->IsArcType()) {
        // The bulge fixes the sweep, not the size. Kept over a new chord it gives an arc of the
        // same sweep, with twice the radius if the chord is twice as long.
        merged = std::make_unique<zdArcSpan>(start, end, static_cast<const zdArcSpan&>(*n).Bulge());
    } else if (s->IsArcType() && n->IsBezierType()) {
        const auto converted = ArcToBezier(static_cast<const zdArcSpan&>(*s));
        merged = std::make_unique<zdBezierSpan>(start, end, converted->Control1(),
                                                static_cast<const zdBezierSpan&>(*n).Control2());
    } else if (s->IsArcType()) {
        merged = std::make_unique<zdArcSpan>(start, end, static_cast<const zdArcSpan&>(*s).Bulge());
    } else {
        // Two lines end up here, and so does a first span that is a point or a line of another
        // kind, whatever follows it.
        merged = line();
    }
    // The merged span stands where the first one stood. Merging C with A in a closed A B C
    // therefore leaves B followed by the merged span, and the contour starts at B.
    Spans().Replace(sIt, std::move(merged));
    Spans().erase(nIt);
    InvalidateBoundingBox();
    return true;
}

bool zdContour::RemoveDegenerateSpans() {
    const double tol = m_tolerance;
    zdSpanPosition pos = GetHeadPosition();
    while (pos) {
        const zdSpanPosition here = pos;
        // GetNext moves pos on before anything is edited, so erasing or replacing the span at here
        // does not disturb the walk.
        zdSpan* span = GetNext(pos);
        zdSpan* previous = nullptr;
        zdSpan* next = nullptr;
        const bool neighbours = GetAdjacentSpans(here, previous, next);
        // A span is never shorter than its plan chord, so only short chords need the (polygonised)
        // plan length.
        const bool degenerate =
            (span->EndPoint2D() - span->StartPoint2D()).Length() < kDegenerateSpanLength &&
            span->GetLength(tol) < kDegenerateSpanLength;
        // The gap is closed by moving both neighbours to the middle of the lost span. Without a
        // neighbour on each side, as at the ends of an open contour, the span is not erased; if it
        // is an arc it goes on to the tests below.
        if (degenerate && neighbours) {
            const gePoint3 mid = MidPoint(span->StartPoint3D(), span->EndPoint3D());
            previous->SetEndPoint3D(mid);
            next->SetStartPoint3D(mid);
            Spans().erase(here.m_it);
            continue;
        }
        if (!span->IsArcType())
            continue;
        const auto& arc = static_cast<const zdArcSpan&>(*span);
        const double bulge = std::fabs(arc.Bulge());
        // Half the chord times the bulge is the height of the arc over its chord: chord 2 and
        // bulge 0.1 give 0.1. Below the tolerance, a straight line replaces the arc without a
        // noticeable change.
        if (!(bulge < kSmallFilletBulge && span->ChordLength() * 0.5 * bulge < tol))
            continue;
        if (previous && next && previous->IsLineType() && next->IsLineType()) {
            // Tries to restore a sharp corner first. The following line is passed end first, so
            // that both lines run towards the arc. The corner counts only if it lies within the
            // tolerance of the arc's mid point; otherwise the arc becomes its chord further down.
            gePoint2 corner;
            utIntersectSegments(&corner, previous->StartPoint2D(), previous->EndPoint2D(), next->EndPoint2D(),
                                next->StartPoint2D(), true);
            if (!corner.IsInvalid() && corner.IsCoincident(arc.ArcMidPoint().XY(), tol)) {
                previous->SetEndPoint2D(corner);
                next->SetStartPoint2D(corner);
                Spans().erase(here.m_it);
                continue;
            }
        }
        auto it = Mutable(here);
        Spans().Replace(it, std::make_unique<zdLineSpan>(span->StartPoint3D(), span->EndPoint3D(),
                                                         zdSpanType::NormalLine));
    }
    InvalidateBoundingBox();
    return true;
}

bool zdContour::SmoothBezierJoin(zdBezierSpan& a, zdBezierSpan& b) {
    const gePoint2 p = b.StartPoint2D();
    const geVector2 u = p - a.StartPoint2D();
    const geVector2 w = b.EndPoint2D() - p;
    const double lu = u.Length();
    const double lw = w.Length();
    // The chords are divided by their lengths next, so very short ones are left alone.
    if (lu < kMinSmoothChord || lw < kMinSmoothChord)
        return false;
    const geVector2 un = u / lu;
    const geVector2 wn = w / lw;
    // The sum of the two unit chords halves the angle between them whatever their lengths. Both
    // controls go on this one line through p, which makes the join smooth. Chords along (1,0) and
    // (0,1) give the direction (0.707, 0.707); with lengths 3 and 6 the arms are 0.999 and 1.998.
    geVector2 tangent = un + wn;
    // When the path doubles back on itself the unit chords cancel and give no direction, so one at
    // right angles to the outgoing chord is used.
    if (tangent.Length() < kMinTangentLength)
        tangent = geVector2(wn.y, -wn.x);
    else
        tangent.Normalize();
    a.MoveControlPoint(1, p - tangent * (kSmoothArm * lu));
    b.MoveControlPoint(0, p + tangent * (kSmoothArm * lw));
    InvalidateBoundingBox();
    return true;
}

bool zdContour::SmoothBezierJoins() {
    if (Spans().size() < 2)
        return false;
    // Each join sets the second control of one span and the first control of the next, so no join
    // overwrites the work of another. On a closed contour the last span is also joined to the
    // first.
    for (auto it = Spans().begin(); it != Spans().end(); ++it) {
        auto next = std::next(it);
        if (next == Spans().end()) {
            if (!IsClosed())
                break;
            next = Spans().begin();
        }
        if ((*it)->IsBezierType() && (*next)->IsBezierType() && it != next)
            SmoothBezierJoin(static_cast<zdBezierSpan&>(**it), static_cast<zdBezierSpan&>(**next));
    }
    // No join reaches the first control of an open contour's first span. It is given the same
    // offset from the chord as the second control: for a span from (0,0) to (9,0) with its second
    // control at (6,1), the first goes to about (3,1).
    if (!IsClosed() && Spans().front()->IsBezierType()) {
        auto& first = static_cast<zdBezierSpan&>(*Spans().front());
        const gePoint2 s = first.StartPoint2D();
        const gePoint2 e = first.EndPoint2D();
        const geVector2 d = first.Control2() - ParameterPoint(s, e, kSecondControlThirds);
        if (d.LengthSq() < kMinControlOffsetSq)
            return true;
        first.MoveControlPoint(0, ParameterPoint(s, e, kFirstControlThird) + d);
    }
    InvalidateBoundingBox();
    return true;
}

bool zdContour::MakeOffsetsSquare(double radius, bool anticlockwiseArcs, double extensionLimit) {
    if (Spans().empty())
        return false;
    // A contour with negative signed area is left as it is, and that counts as success.
    if (GetSignedArea() < 0.0)
        return true;
    if (radius == 0.0 || !(extensionLimit > 0.0))
        return false;
    bool treated = false;
    zdSpanPosition pos = GetHeadPosition();
    while (pos) {
        const zdSpanPosition here = pos;
        zdSpan* span = GetNext(pos);
        if (!span->IsArcType())
            continue;
        const auto& arc = static_cast<const zdArcSpan&>(*span);
        // Keeps only arcs turning the requested way; a positive bulge counts as anticlockwise.
        if ((arc.Bulge() > 0.0) != anticlockwiseArcs)
            continue;
        double r = 0.0;
        gePoint3 centre;
        const double sweep = arc.CalculateArcAngleInRadians(&r, &centre);
        if (!(std::fabs(r - radius) < m_tolerance))
            continue;
        // The tangents at the arc's ends meet at distance r / cos(sweep / 2) from the centre. For
        // a radius of 2 and a quarter turn this is 2 / 0.7071 = 2.828, the corner of a 2 by 2
        // square.
        const double cosHalf = std::cos(sweep * 0.5);
        if (cosHalf == 0.0)
            continue;
        const double d = std::fabs(r / cosHalf);
        // The corner may stand out beyond the arc by less than the limit: 2.828 - 2 = 0.828 in the
        // example above. Near a half turn the tangents are almost parallel and the distance grows
        // without bound, so this test also rejects such arcs.
        if (!(d < extensionLimit + r))
            continue;
        const gePoint2 c = centre.XY();
        // The sum of the two radii points along the bisector of the sweep, on which the corner
        // lies. At an exact half turn the radii cancel and leave no direction.
        geVector2 dir = (arc.StartPoint2D() - c) + (arc.EndPoint2D() - c);
        if (!(dir.LengthSq() > 0.0))
            continue;
        dir.Normalize();
        const gePoint2 corner = c + dir * d;
        treated = true;

        zdSpan* previous = nullptr;
        zdSpan* next = nullptr;
        GetAdjacentSpans(here, previous, next);
        const auto straightAhead = [](const geVector2& toward, const geVector2& direction) {
            return std::fabs(AngleCCWBetween(toward, direction) - kGePi) <= kStraightAheadTolerance;
        };
        if (previous && next && previous != next && previous->IsLineType() && next->IsLineType() &&
            straightAhead(corner - previous->EndPoint2D(), previous->EndVector(true)) &&
            straightAhead(next->StartPoint2D() - corner, next->StartVector(true))) {
            // Both neighbours already aim at the corner, so lengthening them to it is enough and
            // the contour loses one span.
            previous->SetEndPoint2D(corner);
            next->SetStartPoint2D(corner);
        } else {
            // The neighbours do not lead to the corner, so two new lines go from the arc's start
            // to the corner and on to its end. The corner takes the height of the arc's start.
            const gePoint3 k(corner, arc.StartPoint3D().z);
            const gePoint3 s = arc.StartPoint3D();
            const gePoint3 e = arc.EndPoint3D();
            auto after = Spans().insert(std::next(here.m_it),
                                        std::make_unique<zdLineSpan>(s, k, zdSpanType::NormalLine));
            Spans().insert(std::next(after), std::make_unique<zdLineSpan>(k, e, zdSpanType::NormalLine));
        }
        // The arc goes last, because its position is the anchor for the insertions above. The new
        // lines are not visited by the loop, as pos had already moved past them.
        Spans().erase(here.m_it);
    }
    if (!treated)
        return false;
    InvalidateBoundingBox();
    return true;
}

bool zdContour::BridgeContour(std::unique_ptr<zdContour>&& other, double radius, bool searchAllSpans) {
    if (!other || other->IsEmpty() || !other->IsClosed() || Spans().empty())
        return false;
    double best = kNearestStartSearchLimitSq;
    zdSpanList::iterator bestS = Spans().end();
    const zdSpan* bestT = nullptr;
    const double stopSq = radius * radius;
    bool done = false;
    // Looks for the closest pair of start points, one on each contour. Without searchAllSpans only
    // this contour's first start is tried, though against every start of the other.
    for (auto s = Spans().begin(); s != Spans().end() && !done; ++s) {
        for (const auto& t : other->Spans()) {
            const double d = DistBetweenPointsSq((*s)->StartPoint2D(), t->StartPoint2D());
            if (d < best) {
                best = d;
                bestS = s;
                bestT = t;
                // A pair closer than the radius is good enough and ends the search, even if a
                // later pair would be closer still.
                if (d < stopSq) {
                    done = true;
                    break;
                }
            }
        }
        if (!searchAllSpans)
            break;
    }
    // The island must begin at the chosen point, so that the bridge meets it there. Until this has
    // succeeded the caller still owns the other contour.
    if (bestS == Spans().end() || !other->SetStartSpan(bestT))
        return false;
    std::unique_ptr<zdContour> island = std::move(other);
    const gePoint3 s = (*bestS)->StartPoint3D();
    const gePoint3 t = island->StartPoint3D();
    // All three insertions go in front of the same span, so they end up in the order written. With
    // A B C bridged at B to an island X Y, the result is A, bridge in, X, Y, bridge out, B, C. The
    // island is closed, so its last span returns to t, where the way back begins.
    Spans().insert(bestS, std::make_unique<zdLineSpan>(s, t, zdSpanType::BridgeInLine));
    Spans().splice(bestS, island->Spans());
    Spans().insert(bestS, std::make_unique<zdLineSpan>(t, s, zdSpanType::BridgeOutLine));
    InvalidateBoundingBox();
    return true;
}

// ---- Tool-profiled copy ---------------------------------------------------------------------

namespace {
// The tool's depth at |v|, negated for a negative v.
double SignedProfileDepth(const zdToolProfile& tool, double v) {
    const double depth = tool.DepthAtRadius(std::fabs(v));
    return v < 0.0 ? -depth : depth;
}
} // namespace

// Approximates the tool's profile along a line by halving it. The values run evenly from one end
// to the other, and the height at the middle is the tool's depth at the mean value: values -6 and
// -2 give -4, so a depth of 3 at radius 4 puts the middle at -3. Both end points must already
// carry their profile heights.
bool zdContour::AddProfiledLine(const gePoint3& from, const gePoint3& to, double valueFrom, double valueTo,
                                zdSpanType kind, const zdToolProfile* tool, double tolSq, int depthLimit,
                                int& depthCounter) {
    // The counter holds the present nesting depth, not the number of calls: it goes up on entry
    // and down on every return, so both halves start from the same depth.
    struct DepthGuard {
        int& counter;
        ~DepthGuard() { --counter; }
    } guard{++depthCounter};
    const double meanValue = (valueFrom + valueTo) * 0.5;
    gePoint3 mid = MidPoint(from, to);
    mid.z = SignedProfileDepth(*tool, meanValue);
    // Compares squares, which is why the tolerance is passed squared.
    if (depthCounter < depthLimit && DistBetweenPointsSq(mid, ClosestPointOnSegment(from, to, mid)) > tolSq) {
        // The half nearer the start goes first, so the pieces are added in the direction of
        // travel; if it fails, the second half is not tried.
        return AddProfiledLine(from, mid, valueFrom, meanValue, kind, tool, tolSq, depthLimit,
                               depthCounter) &&
               AddProfiledLine(mid, to, meanValue, valueTo, kind, tool, tolSq, depthLimit, depthCounter);
    }
    return AddLine(from, to, kind);
}

bool zdContour::AddProfiledArc(const gePoint3& from, const gePoint3& to, double bulge, double valueFrom,
                               double valueTo, zdSpanType kind, const zdToolProfile* tool, double tolSq,
                               int depthLimit, int& depthCounter) {
    struct DepthGuard {
        int& counter;
        ~DepthGuard() { --counter; }
    } guard{++depthCounter};
    const double meanValue = (valueFrom + valueTo) * 0.5;
    gePoint3 mid = ArcMidPointFromBulge(from, to, bulge);
    // The middle point lies on the arc in plan, so only its height can be off. It is compared with
    // the height halfway between the two ends.
    const double helixZ = (from.z + to.z) * 0.5;
    mid.z = SignedProfileDepth(*tool, meanValue);
    if (depthCounter < depthLimit && !mid.IsInvalid() && (mid.z - helixZ) * (mid.z - helixZ) > tolSq) {
        // Each half sweeps half the angle, which is not half the bulge: a half circle with bulge 1
        // splits into two quarter arcs of bulge about 0.414.
        const double half = zdHalfArcBulge(bulge);
        return AddProfiledArc(from, mid, half, valueFrom, meanValue, kind, tool, tolSq, depthLimit,
                              depthCounter) &&
               AddProfiledArc(mid, to, half, meanValue, valueTo, kind, tool, tolSq, depthLimit, depthCounter);
    }
    return AddArc(from, to, bulge, kind);
}

std::unique_ptr<zdContour> zdContour::CreateProfiledCopy(const zdToolProfile* tool) const {
    if (!tool || Spans().empty())
        return nullptr;
    auto copy = std::make_unique<zdContour>();
    // The copy takes over the tag and the tolerance but, unlike the piece made by BreakAtSpan, not
    // the uuid.
    copy->m_tag = m_tag;
    copy->m_tolerance = m_tolerance;
    const double tolSq = m_tolerance * m_tolerance;
    const double flat = tool->FlatRadius();
    // The z of the source contour is read as a signed radius on the tool, and the copy's z becomes
    // the tool's depth there with the same sign.
    auto depth = [&](double v) { return SignedProfileDepth(*tool, v); };
    auto profiled = [&](const gePoint3& from, const gePoint3& to, double vFrom, double vTo, zdSpanType kind) {
        // Starts at zero for each span, so the depth limit applies to each one separately.
        int counter = 0;
        return copy->AddProfiledLine(from, to, vFrom, vTo, kind, tool, tolSq, kProfileDepthLimit, counter);
    };
    bool added = false;
    for (const auto& span : Spans()) {
        const gePoint3& s = span->StartPoint3D();
        const gePoint3& e = span->EndPoint3D();
        bool ok;
        if (span->IsArcType()) {
            // An arc whose ends differ in height (a gap joined at its mid point moved one end)
            // descends or rises along its sweep as a line does: held at its start's depth, it would
            // cut past its end's clearance where the end lies shallower.
            const double bulge = static_cast<const zdArcSpan&>(*span).Bulge();
            int counter = 0;
            ok = copy->AddProfiledArc(gePoint3(s.XY(), depth(s.z)), gePoint3(e.XY(), depth(e.z)), bulge, s.z,
                                      e.z, zdSpanType::Arc, tool, tolSq, kProfileDepthLimit, counter);
        } else if (span->IsPointType()) {
            ok = copy->AppendPoint(gePoint3(s.XY(), depth(s.z)));
        } else {
            const double zs = std::fabs(s.z);
            const double ze = std::fabs(e.z);
            // Spans with one end at zero height are split at the edge of the tool's flat bottom.
            // With both ends away from zero, or a tool without a flat, the profile can be followed
            // directly.
            if ((zs >= kZeroProfileHeight && ze >= kZeroProfileHeight) || !(flat > 0.0)) {
                ok = profiled(gePoint3(s.XY(), depth(s.z)), gePoint3(e.XY(), depth(e.z)), s.z, e.z,
                              span->Type());
            } else if (zs < kZeroProfileHeight && flat >= ze) {
                ok = copy->AddLine(gePoint3(s.XY(), 0.0), gePoint3(e.XY(), 0.0), zdSpanType::NormalLine);
            } else if (zs < kZeroProfileHeight) {
                // The height grows from zero along the span, so it reaches the flat's radius at
                // the fraction flat / ze. With a flat of 2 and an end at -8 the split is at 0.25:
                // level up to there, then profiled from -2 to -8.
                const gePoint3 k(Lerp2(s, e, flat / ze), 0.0);
                ok = copy->AddLine(s, k, zdSpanType::NormalLine) &&
                     profiled(k, gePoint3(e.XY(), depth(e.z)), -flat, e.z, span->Type());
            } else if (flat >= zs) {
                // The whole span lies under the flat bottom (the mirror of the case above).
                ok = copy->AddLine(gePoint3(s.XY(), 0.0), gePoint3(e.XY(), 0.0), zdSpanType::NormalLine);
            } else {
                // The same split seen from the other end: with a start at -8 and a flat of 2 it
                // falls at 1 - 2/8 = 0.75, and the last quarter is level.
                const gePoint3 k(Lerp2(s, e, 1.0 - flat / zs), 0.0);
                ok = profiled(gePoint3(s.XY(), depth(s.z)), k, s.z, -flat, span->Type()) &&
                     copy->AddLine(k, e, zdSpanType::NormalLine);
            }
        }
        // One span that cannot be added abandons the whole copy, so a caller never receives a
        // partial contour.
        if (!ok)
            return nullptr;
        added = true;
    }
    if (!added || copy->IsEmpty())
        return nullptr;
    // The spans were rebuilt one at a time, so the copy's last end still has to be tied to its
    // first start.
    if (IsClosed())
        copy->CloseEnds(copy->m_tolerance);
    return copy;
}
