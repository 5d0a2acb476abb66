// Clean-up of raw offset contours.  The offset walk marks its radial excursions to the medial
// axis with TempLine2 (axis outwards) and TempLine3 (inwards to the axis) spans and stores heights
// in z; these operations cut the spikes, round the excursions into corner arcs, resolve
// overlapping corner arcs, drop tiny spans and deal with the stretches at zero height.
//
// The chain is written for closed offsets: where a step looks past the last span it takes the
// first one, whether or not the contour is closed.
#include "geometry/gePointFunctions.h"
#include "geometry/utIntersect.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdLineSpan.h"

#include <cmath>
#include <new>

namespace {
// Marker spans shorter than this fraction of the offset radius are extended to the circle.
constexpr double kShortTempLineFactor = 0.999;
// A trimmed span that leaves the circle closer to its end than this fraction of the tolerance
// is consumed whole.
constexpr double kTrimEndFactor = 0.01;
// After cutting spikes, a contour of this many spans or more is kept without the knot test.
constexpr int kSpikeKnotSpanLimit = 20;
// Spans shorter than this (job units) are dropped at the end of the flat-area chain.
constexpr double kFlatAreaShortSpan = 0.00001;
// The corner arc's chord mid point and the axis point count as one within this distance.
constexpr double kCornerCentreTolerance = 1e-7;
// Heights below this in magnitude count as zero.
constexpr double kZeroHeight = 1e-13;
// A zero-height run is a loop when its ends meet within this fraction of the tolerance.
constexpr double kZeroHeightLoopFactor = 0.1;

// A null span answers false, so the result of GetAt can be passed straight in without a test of
// its own.
bool IsKind(const zdSpan* span, zdSpanType kind) {
    return span && span->Type() == kind;
}

// A true answer is also what entitles the callers to cast the span to zdArcSpan.
// FilletTempLinePair sets the flag; arcs made by ArcPiece come without it, so an arc that has been
// trimmed or halved is no longer picked up by the corner steps.
bool IsCornerArc(const zdSpan* span) {
    return span && span->IsArcType() && span->HasCornerFlag();
}

double Distance(const gePoint3& a, const gePoint3& b) {
    return std::sqrt(DistBetweenPointsSq(a, b));
}

// The part of `arc` from s to e (both on its circle), about its centre in its direction; of its
// kind without the corner flag.
std::unique_ptr<zdArcSpan> ArcPiece(const zdArcSpan& arc, const gePoint3& centre, const gePoint3& s,
                                    const gePoint3& e) {
    // The direction is copied from the arc, so s must come before e along it; swapped points would
    // describe the rest of the circle instead.
    return std::make_unique<zdArcSpan>(s, e, centre, arc.IsAntiClockwise(), arc.Type());
}

// The crossings of a straight span's line (3D) or an arc span's circle (within its sweep) with
// the circle of radius r about c.  Other kinds have none.  Returns how many; an arc's centre goes
// to arcCentre.
int SpanCircleCrossings(const zdSpan& span, const gePoint3& c, double r, gePoint3& p1, gePoint3& p2,
                        gePoint3& arcCentre) {
    if (span.IsLineType()) {
        // Equal ends define no line to intersect. On this path the output points stay unset, so
        // callers must look at the count first.
        if (span.StartPoint3D() == span.EndPoint3D())
            return 0;
        return utIntersectLineSphere(span.StartPoint3D(), span.EndPoint3D(), c, r, &p1, &p2);
    }
    if (span.IsArcType())
        return utIntersectArcCircle(static_cast<const zdArcSpan&>(span), c, r, &p1, &p2, &arcCentre);
    return 0;
}

// Of the crossings, the one nearer `to`.
gePoint3 NearerCrossing(int count, const gePoint3& p1, const gePoint3& p2, const gePoint3& to) {
    // With one crossing p2 holds nothing to compare. At equal distances p1 wins.
    if (count < 2)
        return p1;
    return DistBetweenPointsSq(p2, to) < DistBetweenPointsSq(p1, to) ? p2 : p1;
}

// A piece of `span` between two of its points: a line of its kind or an arc about its centre.
std::unique_ptr<zdSpan> SpanPiece(const zdSpan& span, const gePoint3& arcCentre, const gePoint3& s,
                                  const gePoint3& e) {
    // arcCentre matters for arcs alone; a straight piece ignores it and keeps the span's type, so
    // a piece cut from a marker is still a marker.
    if (span.IsArcType())
        return ArcPiece(static_cast<const zdArcSpan&>(span), arcCentre, s, e);
    return std::make_unique<zdLineSpan>(s, e, span.Type());
}
} // namespace

// ---- The flat-area chain --------------------------------------------------------------------

bool zdContour::TidyFlatAreaOffset(double radius) {
    // The order matters. Spikes go first, so that the markers left over belong to real excursions;
    // these are then lengthened to the circle, which gives MakeCornerArc two legs close to the
    // radius. False means that no usable contour remains.
    if (!CutTempLineSpikes(radius))
        return false;
    ExtendTempLine2Spans(radius);
    ExtendTempLine3Spans(radius);
    // Extending can swallow whole spans, so the contour may by now be empty or consist of markers
    // alone.
    if (Spans().empty() || IsAllTempLines())
        return false;

    const bool closed = IsClosed();
    int corners = 0;
    zdSpanPosition pos = GetHeadPosition();
    // Walks the list looking for an inward marker followed by an outward one. The tail is paired
    // with the head, which finds an excursion lying across the seam.
    while (pos) {
        zdSpan* a = GetAt(pos);
        const zdSpanPosition next = NextPosition(pos);
        const bool isLast = !next;
        const zdSpanPosition posB = isLast ? GetHeadPosition() : next;
        zdSpan* b = GetAt(posB);
        if (IsKind(a, zdSpanType::TempLine3) && IsKind(b, zdSpanType::TempLine2) && a != b) {
            // The pair's outer ends are a's start and b's end. If they meet, the excursion leaves
            // and returns at one point and is a spike; otherwise there is a gap to bridge with an
            // arc.
            if (a->StartPoint3D().IsCoincident(b->EndPoint3D(), m_tolerance)) {
                // If b was the tail, the returned follower is the head and the walk starts over.
                // This ends, because each cut takes two spans away.
                pos = CutTempLinePair(a, pos, b, posB, closed);
            } else {
                pos = FilletTempLinePair(a, pos, b, posB, closed);
                // Counts handled pairs, including those for which no arc could be made, so it is
                // an upper bound on the corner arcs.
                ++corners;
            }
            // Here b was the head, so every position has had its turn.
            if (isLast)
                break;
            continue;
        }
        if (isLast)
            break;
        pos = next;
    }
    // One corner arc has no other to overlap. Both steps find their arcs by the corner flag, so
    // they must run before SplitCornerArcs, whose halves no longer carry it.
    if (corners > 1) {
        TrimCornerArcPairs();
        ResolveOverlappingCornerArcs();
    }
    SplitCornerArcs();
    InvalidateBoundingBox();
    RemoveShortSpans(kFlatAreaShortSpan);
    return !Spans().empty();
}

// Returns false when nothing worth keeping is left: the contour was empty, held markers alone, or
// shrank to a small knot and was cleared. True says nothing about whether a spike was cut.
bool zdContour::CutTempLineSpikes(double radius) {
    if (Spans().empty() || IsAllTempLines())
        return false;
    bool removed = false;
    gePoint3 knot;
    zdSpanPosition pos = GetHeadPosition();
    while (pos) {
        zdSpan* a = GetAt(pos);
        const zdSpanPosition next = NextPosition(pos);
        const bool isLast = !next;
        if (IsKind(a, zdSpanType::TempLine3)) {
            // Updated for each inward marker met, cut or not, so the knot test further down
            // measures from the last one.
            knot = a->EndPoint3D();
            const zdSpanPosition posB = isLast ? GetHeadPosition() : next;
            zdSpan* b = GetAt(posB);
            if (IsKind(b, zdSpanType::TempLine2) && b != a &&
                a->StartPoint3D().IsCoincident(b->EndPoint3D(), m_tolerance)) {
                // The walk resumes at the span that now closes the gap, since both a and b are
                // gone.
                pos = CutTempLinePair(a, pos, b, posB, IsClosed());
                removed = true;
                if (isLast)
                    break;
                continue;
            }
        }
        if (isLast)
            break;
        pos = next;
    }
    if (!removed)
        return true;
    InvalidateBoundingBox();
    if (Count() >= kSpikeKnotSpanLimit)
        return true;
    // One span end farther from the knot than the radius is enough to keep the contour. With
    // radius 5, a remainder whose ends all lie within 5 of the knot is cleared. If the last cut
    // already emptied the list, the loop has nothing to test and the result is false as well.
    for (const auto& span : Spans()) {
        if (Distance(span->EndPoint3D(), knot) > radius)
            return true;
    }
    // All that is left is a small knot about the last excursion.
    RemoveAll();
    return false;
}

// Runs head to tail and moves marker ends outwards, with the circle centred on each marker's
// start.
int zdContour::ExtendTempLine2Spans(double radius) {
    return ExtendTempLineSpans(radius, true);
}

// The mirror image: runs tail to head and moves marker starts, with the circle centred on each
// marker's end.
int zdContour::ExtendTempLine3Spans(double radius) {
    return ExtendTempLineSpans(radius, false);
}

// Works with one pending marker at a time. A short marker becomes pending, and the spans after it
// in walking order are swallowed while they lie within the circle; the first one that crosses the
// circle is trimmed there and the marker is stretched to the cut. Returns the number of markers
// taken up, whether or not they reached the circle.
int zdContour::ExtendTempLineSpans(double radius, bool forward) {
    const zdSpanType markerKind = forward ? zdSpanType::TempLine2 : zdSpanType::TempLine3;
    const zdSpanType stopKind = forward ? zdSpanType::TempLine3 : zdSpanType::TempLine2;
    int count = 0;
    zdSpan* pending = nullptr;
    gePoint3 centre;
    bool secondPass = false;
    zdSpanPosition pos = forward ? GetHeadPosition() : GetTailPosition();
    for (;;) {
        if (!pos) {
            // A marker still pending at the end of the list carries on from the other end. The
            // second pass serves that marker alone and stops as soon as it is settled.
            if (!pending || secondPass)
                break;
            secondPass = true;
            pos = forward ? GetHeadPosition() : GetTailPosition();
            continue;
        }
        if (secondPass && !pending)
            break;
        zdSpan* x = GetAt(pos);
        const zdSpanPosition next = forward ? NextPosition(pos) : PrevPosition(pos);
        if (!pending) {
            // With radius 5, a marker shorter than 4.995 is taken up; longer ones count as
            // reaching the circle already.
            if (IsKind(x, markerKind) && x->ChordLength() < kShortTempLineFactor * radius) {
                pending = x;
                // This is the marker's axis end, which the extension does not move, so the centre
                // holds for all the spans it swallows.
                centre = forward ? x->StartPoint3D() : x->EndPoint3D();
                ++count;
            }
            pos = next;
            continue;
        }
        std::unique_ptr<zdSpan> piece;
        const auto trimAtCircle = [&] {
            return forward ? TrimSpanStartAtCircle(x, centre, radius, piece)
                           : TrimSpanEndAtCircle(x, centre, radius, piece);
        };
        // The marker stays at its present length when the walk has come round to it, meets the
        // opposite kind of marker, or meets a span that cannot be trimmed. The span that stopped
        // it is not itself taken up as a new marker.
        if (x == pending || IsKind(x, stopKind) || !trimAtCircle()) {
            pending = nullptr;
        } else if (!piece) {
            // x lies within the circle: the marker runs on over it.
            if (forward)
                pending->SetEndPoint3D(x->EndPoint3D());
            else
                pending->SetStartPoint3D(x->StartPoint3D());
            // next was fetched before this erase, so the walk does not depend on the removed node.
            // The marker stays pending and the following span is tried against the same circle.
            Spans().erase(pos.m_it);
        } else {
            // For a marker of length 3 and radius 5, followed in line by a span running from 3 to
            // 8, the span is cut to 5 to 8 and the marker now ends at 5.
            if (forward)
                pending->SetEndPoint3D(piece->StartPoint3D());
            else
                pending->SetStartPoint3D(piece->EndPoint3D());
            auto it = Mutable(pos);
            Spans().Replace(it, std::move(piece));
            pending = nullptr;
        }
        pos = next;
    }
    InvalidateBoundingBox();
    return count;
}

bool zdContour::TrimSpanStartAtCircle(const zdSpan* span, const gePoint3& centre, double radius,
                                      std::unique_ptr<zdSpan>& newSpan) const {
    return TrimSpanAtCircle(span, centre, radius, true, newSpan);
}

bool zdContour::TrimSpanEndAtCircle(const zdSpan* span, const gePoint3& centre, double radius,
                                    std::unique_ptr<zdSpan>& newSpan) const {
    return TrimSpanAtCircle(span, centre, radius, false, newSpan);
}

// There are three outcomes: false when the span cannot be trimmed, true with newSpan null when it
// is to be consumed whole, and true with newSpan set to the part beyond the circle. The source
// span is not changed; the caller swaps the piece in.
bool zdContour::TrimSpanAtCircle(const zdSpan* span, const gePoint3& centre, double radius, bool atStart,
                                 std::unique_ptr<zdSpan>& newSpan) const {
    newSpan.reset();
    if (!span)
        return false;
    // The trimmed end must lie in the circle; the kept end is the other one.
    const gePoint3& trimmed = atStart ? span->StartPoint3D() : span->EndPoint3D();
    const gePoint3& kept = atStart ? span->EndPoint3D() : span->StartPoint3D();
    // A trimmed end exactly on the circle still counts as inside, and so does the kept end in the
    // next test.
    if (DistBetweenPointsSq(trimmed, centre) > radius * radius)
        return false;
    // The decision rests on the two ends alone; the course of an arc between them is not looked
    // at.
    if (DistBetweenPointsSq(kept, centre) <= radius * radius)
        return true;
    gePoint3 p1, p2, arcCentre;
    const int count = SpanCircleCrossings(*span, centre, radius, p1, p2, arcCentre);
    if (count == 0)
        return false;
    // The line also meets the sphere behind the trimmed end. With the centre at 0, radius 5 and a
    // span from 3 to 10, the crossings are 5 and -5, and the one nearer the kept end, 5, lies on
    // the span.
    const gePoint3 cut = NearerCrossing(count, p1, p2, kept);
    // At a tolerance of 0.01 this is a distance of 0.0001; a remainder that small would only be a
    // degenerate span.
    if (cut.IsCoincident(kept, m_tolerance * kTrimEndFactor))
        return true;
    // The argument order keeps the direction of the original span, whichever end was trimmed.
    newSpan = atStart ? SpanPiece(*span, arcCentre, cut, kept) : SpanPiece(*span, arcCentre, kept, cut);
    return true;
}

// ---- Marker pairs ---------------------------------------------------------------------------

zdSpanPosition zdContour::CutTempLinePair(zdSpan* a, zdSpanPosition posA, zdSpan* b, zdSpanPosition posB,
                                          bool) {
    // The positions must still hold the very spans passed in. The empty position returned
    // otherwise ends the caller's walk.
    if (!posA || !posB || GetAt(posA) != a || GetAt(posB) != b || a == b)
        return {};
    zdSpanPosition follower = NextPosition(posB);
    if (!follower)
        follower = GetHeadPosition();
    zdSpan* r = GetAt(follower);
    // The pair was all the contour had, so no span is left to take over the joint.
    if (!r || r == a || r == b) {
        RemoveAll();
        return {};
    }
    // The outer ends agree only to within the tolerance, so the follower is moved onto a's start,
    // where the span before a ends. It has to happen while a is still in the list.
    r->SetStartPoint3D(a->StartPoint3D());
    Spans().erase(posA.m_it);
    Spans().erase(posB.m_it);
    InvalidateBoundingBox();
    return follower;
}

// Replaces the two markers by one flagged arc in b's node, or takes them out without an arc when
// MakeCornerArc declines. The returned position is where the caller's walk goes on.
zdSpanPosition zdContour::FilletTempLinePair(zdSpan* a, zdSpanPosition posA, zdSpan* b, zdSpanPosition posB,
                                             bool closed) {
    if (!posA || !posB || GetAt(posA) != a || GetAt(posB) != b || a == b)
        return {};
    if (std::unique_ptr<zdArcSpan> arc = MakeCornerArc(a, b)) {
        arc->SetCornerFlag(true);
        Spans().erase(posA.m_it);
        SetNodeSpan(posB, std::move(arc));
        InvalidateBoundingBox();
        return posB;
    }
    // From TidyFlatAreaOffset this is reached when the outer ends agree in XY but not in height,
    // as it has already found them apart in 3D.
    const zdSpanPosition after = NextPosition(posB);
    const zdSpanPosition follower = after ? after : (closed ? GetHeadPosition() : zdSpanPosition());
    zdSpan* f = GetAt(follower);
    if (f && f != a && f != b)
        f->SetStartPoint3D(b->EndPoint3D());
    Spans().erase(posA.m_it);
    Spans().erase(posB.m_it);
    InvalidateBoundingBox();
    // Unlike CutTempLinePair, this does not wrap to the head: a pair that ends at the tail ends
    // the walk.
    return after;
}

// Builds the arc from a's start to b's end through a third point set off from the middle of the
// chord. It aims at the circle about the axis point k whose radius is the mean of the two marker
// lengths.
std::unique_ptr<zdArcSpan> zdContour::MakeCornerArc(const zdSpan* a, const zdSpan* b) const {
    if (!a || !b)
        return nullptr;
    const gePoint3& p0 = a->StartPoint3D();
    const gePoint3& p1 = b->EndPoint3D();
    // Without a chord length in XY there is no direction to normalise and no side to bulge to.
    if (p0.XY().IsCoincident(p1.XY(), m_tolerance))
        return nullptr;
    const double r = (a->ChordLength() + b->ChordLength()) * 0.5;
    const gePoint2 m = MidPoint(p0.XY(), p1.XY());
    const gePoint2 k = a->EndPoint2D();
    geVector2 chord = p1.XY() - p0.XY();
    chord /= chord.Length();
    const geVector2 right = chord.NormalTo();
    // e is the height of the arc over its chord. With both markers 5 long and outer ends 6 apart,
    // the chord's middle lies 4 from k and e is 1. If the middle falls on k, the markers are
    // opposite each other and e is the full radius, giving a half circle.
    const double e = m.IsCoincident(k, kCornerCentreTolerance) ? r : r - (m - k).Length();
    // The side of the bulge follows from the direction p0 to p1 alone, not from where k lies.
    return std::make_unique<zdArcSpan>(p0, p1, m - right * e, zdSpanType::Arc);
}

// ---- Corner arcs ----------------------------------------------------------------------------

bool zdContour::TrimCornerArcPairs() {
    if (!IsClosed())
        return false;
    // Starting with the tail as previous means the pair across the seam is looked at first.
    zdSpanPosition previous = GetTailPosition();
    zdSpanPosition pos = GetHeadPosition();
    while (pos) {
        zdSpanPosition next = NextPosition(pos);
        zdSpan* c = GetAt(pos);
        zdSpan* p = GetAt(previous);
        if (p && p != c && IsCornerArc(p) && IsCornerArc(c)) {
            // The two arcs together lead back to where they began, so both are dropped and the
            // following span takes over p's start.
            if (p->StartPoint3D().IsCoincident(c->EndPoint3D(), m_tolerance)) {
                zdSpan* follower = GetAt(next ? next : GetHeadPosition());
                if (follower == p || follower == c) {
                    RemoveAll();
                    return true;
                }
                follower->SetStartPoint3D(p->StartPoint3D());
                Spans().erase(previous.m_it);
                Spans().erase(pos.m_it);
                // previous has been erased. Left empty, it yields no p in the next round, so that
                // span is merely passed over and becomes the new previous.
                previous = zdSpanPosition();
                pos = next;
                continue;
            }
            const auto& pArc = static_cast<const zdArcSpan&>(*p);
            const auto& cArc = static_cast<const zdArcSpan&>(*c);
            gePoint3 pc, cc;
            const double pr = pArc.RadiusAndCentre(&pc);
            const double cr = cArc.RadiusAndCentre(&cc);
            double x1, y1, x2, y2;
            // The full circles are intersected, not the arcs. If they do not cross, the two arcs
            // stay as they are.
            if (utIntersectCircles(pc.x, pc.y, pr, cc.x, cc.y, cr, &x1, &y1, &x2, &y2)) {
                const gePoint2 mid = MidPoint(p->StartPoint2D(), c->EndPoint2D());
                const gePoint2 first(x1, y1), second(x2, y2);
                // Of the two crossings, the one nearer the middle between p's start and c's end
                // becomes the common joint.
                const gePoint2 x =
                    DistBetweenPointsSq(second, mid) < DistBetweenPointsSq(first, mid) ? second : first;
                const gePoint3 cut(x, c->EndPoint3D().z);
                // Both pieces are made before either node is replaced, since pArc and cArc refer
                // to the spans in those nodes. The pieces have no corner flag, so c is not trimmed
                // again against its own successor.
                std::unique_ptr<zdSpan> newP = ArcPiece(pArc, pc, p->StartPoint3D(), cut);
                std::unique_ptr<zdSpan> newC = ArcPiece(cArc, cc, cut, c->EndPoint3D());
                SetNodeSpan(previous, std::move(newP));
                SetNodeSpan(pos, std::move(newC));
                // On two spans the next was the span just replaced.
                next = NextPosition(pos);
            }
        }
        previous = pos;
        pos = next;
    }
    InvalidateBoundingBox();
    return true;
}

// Compares each flagged arc with the flagged arcs after it, neighbours or not, and handles the
// first one whose circle crosses its own. Where both crossings lie on an arc, the stretch between
// them is replaced by a straight line.
bool zdContour::ResolveOverlappingCornerArcs() {
    if (Spans().empty() || !IsClosed())
        return false;
    zdSpanPosition pos = GetHeadPosition();
    while (pos) {
        zdSpan* s = GetAt(pos);
        if (!IsCornerArc(s)) {
            pos = NextPosition(pos);
            continue;
        }
        const auto& sArc = static_cast<const zdArcSpan&>(*s);
        gePoint3 sc;
        const double sr = sArc.RadiusAndCentre(&sc);
        // pos may be erased below; the node before it is the fixed point from which the walk finds
        // the replacement pieces.
        const zdSpanPosition before = PrevPosition(pos);
        bool sRemoved = false;
        for (zdSpanPosition tPos = NextPosition(pos); tPos; tPos = NextPosition(tPos)) {
            zdSpan* t = GetAt(tPos);
            if (!IsCornerArc(t))
                continue;
            const auto& tArc = static_cast<const zdArcSpan&>(*t);
            gePoint3 tc;
            const double tr = tArc.RadiusAndCentre(&tc);
            double x1, y1, x2, y2;
            if (!utIntersectCircles(sc.x, sc.y, sr, tc.x, tc.y, tr, &x1, &y1, &x2, &y2))
                continue;
            // The crossings are found in XY, so both points take their height from the end of s.
            const double z = s->EndPoint3D().z;
            const gePoint3 first(x1, y1, z), second(x2, y2, z);
            // A true result means the pieces already stand behind the old arc, which this caller
            // must then erase. s and sArc must not be used after that.
            if (CutArcBetweenPoints(&sArc, pos, sc, first, second)) {
                Spans().erase(pos.m_it);
                sRemoved = true;
            }
            if (CutArcBetweenPoints(&tArc, tPos, tc, first, second))
                Spans().erase(tPos.m_it);
            // tPos may have just been erased, so the inner loop cannot step on from it.
            break;
        }
        // The pieces that replace a cut arc carry no corner flag: scanning them is harmless.
        if (sRemoved)
            pos = before ? NextPosition(before) : GetHeadPosition();
        else
            pos = NextPosition(pos);
    }
    InvalidateBoundingBox();
    return true;
}

// Inserts up to three spans after pos: the arc up to the nearer point, a line to the farther one
// and the rest of the arc. The old arc is left in the list for the caller to erase. False means
// nothing was inserted.
bool zdContour::CutArcBetweenPoints(const zdArcSpan* arc, zdSpanPosition pos, const gePoint3& centre,
                                    const gePoint3& x1, const gePoint3& x2) {
    if (!arc || !pos || GetAt(pos) != arc)
        return false;
    if (x1.IsCoincident(x2, m_tolerance) || !arc->IsInArcSector(x1, centre) ||
        !arc->IsInArcSector(x2, centre))
        return false;
    const gePoint3 start = arc->StartPoint3D();
    const gePoint3 end = arc->EndPoint3D();
    // Straight-line distance from the start decides which point comes first along the arc.
    const bool firstNearer = DistBetweenPointsSq(x1, start) <= DistBetweenPointsSq(x2, start);
    const gePoint3 near = firstNearer ? x1 : x2;
    const gePoint3 far = firstNearer ? x2 : x1;
    zdSpanPosition at = pos;
    gePoint3 from = start;
    // If the nearer point is at the arc's start there is no leading piece, and the line begins at
    // the start itself.
    if (!start.IsCoincident(near, m_tolerance)) {
        at = InsertAfter(at, ArcPiece(*arc, centre, start, near));
        from = near;
    }
    const bool toEnd = far.IsCoincident(end, m_tolerance);
    // When the farther point is within tolerance of the end, the exact end is used, so the joint
    // with the next span does not shift.
    at = InsertAfter(at, std::make_unique<zdLineSpan>(from, toEnd ? end : far, zdSpanType::NormalLine));
    if (!toEnd)
        InsertAfter(at, ArcPiece(*arc, centre, far, end));
    return true;
}

bool zdContour::SplitCornerArcs() {
    try {
        for (auto it = Spans().begin(); it != Spans().end(); ++it) {
            if (!IsCornerArc(*it))
                continue;
            const auto& arc = static_cast<const zdArcSpan&>(**it);
            const gePoint3 mid = arc.ArcMidPoint();
            if (mid.IsInvalid()) {
                // Ends that meet leave nothing to halve.
                (*it)->SetCornerFlag(false);
                continue;
            }
            gePoint3 centre;
            arc.RadiusAndCentre(&centre);
            // Both halves are built while the original is still in the list, because arc refers to
            // it.
            std::unique_ptr<zdSpan> first = ArcPiece(arc, centre, arc.StartPoint3D(), mid);
            std::unique_ptr<zdSpan> second = ArcPiece(arc, centre, mid, arc.EndPoint3D());
            Spans().Replace(it, std::move(first));
            // Leaves the iterator on the second half, so the loop's increment steps past both.
            it = Spans().insert(std::next(it), std::move(second));
        }
    } catch (const std::bad_alloc&) {
        InvalidateBoundingBox();
        return false;
    }
    InvalidateBoundingBox();
    return true;
}

// Drops each span whose chord is shorter than length and closes the gap by moving its neighbours'
// ends. Returns the number of spans dropped.
int zdContour::RemoveShortSpans(double length) {
    if (IsSinglePoint())
        return 0;
    int removed = 0;
    bool again = true;
    // Moving a joint can make a neighbour short in its turn, so passes repeat until one removes
    // nothing or a single span is left.
    while (again && Spans().size() > 1) {
        again = false;
        const bool closed = IsClosed();
        // On a closed contour the span before the head is the tail.
        zdSpan* kept = closed ? Spans().back() : nullptr;
        for (auto it = Spans().begin(); it != Spans().end();) {
            zdSpan* s = *it;
            if (!(s->ChordLength() < length)) {
                kept = s;
                ++it;
                continue;
            }
            const auto nextIt = std::next(it);
            zdSpan* next = nextIt != Spans().end() ? *nextIt : (closed ? Spans().front() : nullptr);
            zdSpan* previous = kept == s ? nullptr : kept;
            if (next == s)
                next = nullptr;
            if (previous && next) {
                // Both neighbours meet halfway: a short span from 0 to 0.000008 leaves its joint
                // at 0.000004.
                gePoint3 joint = MidPoint(s->StartPoint3D(), s->EndPoint3D());
                // Where just one neighbour is an arc, the joint takes that arc's end height rather
                // than the average.
                if (previous->IsArcType() != next->IsArcType())
                    joint.z = previous->IsArcType() ? previous->EndPoint3D().z : next->EndPoint3D().z;
                previous->SetEndPoint3D(joint);
                next->SetStartPoint3D(joint);
            } else if (previous) {
                // No span follows, as at the tail of an open contour; the end point is preserved.
                // The branch below does the same for the start.
                previous->SetEndPoint3D(s->EndPoint3D());
            } else if (next) {
                next->SetStartPoint3D(s->StartPoint3D());
            }
            it = Spans().erase(it);
            ++removed;
            again = true;
        }
    }
    InvalidateBoundingBox();
    return removed;
}

// An empty contour also answers true.
bool zdContour::IsAllTempLines() const {
    for (const auto& span : Spans()) {
        if (!IsKind(span, zdSpanType::TempLine2) && !IsKind(span, zdSpanType::TempLine3))
            return false;
    }
    return true;
}

// ---- Zero heights ---------------------------------------------------------------------------

bool zdContour::IsSpanAtZeroHeight(const zdSpan* span, double eps) {
    // Both ends must be near zero, so a span that climbs from or drops to zero height does not
    // count.
    return span && std::fabs(span->StartPoint3D().z) < eps && std::fabs(span->EndPoint3D().z) < eps;
}

bool zdContour::DeleteZeroHeightLoops() {
    if (Spans().empty() || !IsClosed() || !StartAtLowestZ())
        return false;
    auto zero = [](const zdSpan* span) { return IsSpanAtZeroHeight(span, kZeroHeight); };
    // A first span at zero height after StartAtLowestZ clears the whole contour, and that is
    // reported as success.
    if (zero(Spans().front())) {
        RemoveAll();
        return true;
    }
    for (auto it = Spans().begin(); it != Spans().end();) {
        if (!zero(*it)) {
            ++it;
            continue;
        }
        auto last = it;
        while (std::next(last) != Spans().end() && zero(*std::next(last)))
            ++last;
        const auto after = std::next(last);
        // A run that reaches the end of the list is left in place.
        if (after == Spans().end())
            break;
        // At a tolerance of 0.01 the ends must meet within 0.001. The neighbours are not moved, as
        // the erased loop began and ended at practically the same point.
        if ((*it)->StartPoint3D().IsCoincident((*last)->EndPoint3D(), m_tolerance * kZeroHeightLoopFactor))
            Spans().erase(it, after);
        it = after;
    }
    InvalidateBoundingBox();
    return true;
}

// Raises each run of zero-height spans to height and ties it to its neighbours with straight
// connecting lines. A height that is zero, negative or not a number is refused.
bool zdContour::LiftZeroHeightSpans(double height) {
    if (Spans().empty() || !(height > 0.0))
        return false;
    auto zero = [](const zdSpan* span) { return IsSpanAtZeroHeight(span, kZeroHeight); };
    // An open contour keeps its order and may begin with a zero-height run, which is then lifted
    // like the others.
    if (IsClosed()) {
        if (!StartAtLowestZ())
            return false;
        if (zero(Spans().front())) {
            RemoveAll();
            return true;
        }
    }
    for (auto it = Spans().begin(); it != Spans().end();) {
        if (!zero(*it)) {
            ++it;
            continue;
        }
        const gePoint3 foot = (*it)->StartPoint3D();
        // The riser goes in before the run, so the iterator still stands on the run's first span.
        // For height 5 it climbs from z 0 to 5 above the foot.
        Spans().insert(
            it, std::make_unique<zdLineSpan>(foot, gePoint3(foot.XY(), height), zdSpanType::NormalLine));
        auto last = it;
        for (;;) {
            gePoint3 s = (*last)->StartPoint3D();
            gePoint3 e = (*last)->EndPoint3D();
            s.z = height;
            e.z = height;
            (*last)->SetStartPoint3D(s);
            (*last)->SetEndPoint3D(e);
            // The next span is tested before its own heights change; once lifted it would no
            // longer pass as zero.
            if (std::next(last) == Spans().end() || !zero(*std::next(last)))
                break;
            ++last;
        }
        const auto after = std::next(last);
        // The connecting line goes from the lifted end to the following span's start. A run at the
        // end of the list gets none and stays up.
        if (after != Spans().end())
            Spans().insert(after,
                           std::make_unique<zdLineSpan>((*last)->EndPoint3D(), (*after)->StartPoint3D(),
                                                        zdSpanType::NormalLine));
        // Goes on behind the inserted line, so new spans are not scanned.
        it = after;
    }
    InvalidateBoundingBox();
    return true;
}

// Two shapes count as negligible: four spans of which at most one is a normal line or an arc, and
// a single span shorter than the tolerance. Any other count, zero included, answers false.
bool zdContour::IsNegligible() const {
    if (Spans().size() == 4) {
        int drawn = 0;
        for (const auto& span : Spans()) {
            if (IsKind(span, zdSpanType::NormalLine) || span->IsArcType())
                ++drawn;
        }
        return drawn < 2;
    }
    if (Spans().size() == 1)
        return Spans().front()->ChordLength() < m_tolerance;
    return false;
}
