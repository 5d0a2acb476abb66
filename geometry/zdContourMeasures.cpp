// Measures and queries of the contour.  All of them walk the facet points through a callback:
// none builds a temporary point array.
#include "geometry/geConstants.h"
#include "geometry/gePointFunctions.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"

#include <cmath>
#include <utility>

namespace {
// Farther than about 1e7 a point is never found by FindClosestPoint.
constexpr double kClosestSearchLimitSq = 99999998000000.02;
} // namespace

// Adds up the distances between successive facet points in the plane, so z does not count and an
// arc is measured along its chords.
double zdContour::Length() const {
    double length = 0.0;
    gePoint2 previous;
    long count = 0;
    const bool ok = WalkFacetsWith(
        [&](const gePoint3& p, zdPointPosition position, const zdSpan*, zdSpanType) {
            // After the opening point, the first point of a span adds no distance and does not
            // replace the previous point.
            if (count > 0 && position == zdPointPosition::First)
                return true;
            const gePoint2 q = p.XY();
            if (count > 0)
                length += (q - previous).Length();
            previous = q;
            ++count;
            return true;
        },
        false, m_tolerance);
    // A walk that stopped early gives 0 rather than the part measured so far.
    return ok && count >= 2 ? length : 0.0;
}

// Counts only the unbroken run of lead-in spans at the head; one that follows a span of another
// type is not included. A tolerance not above zero is replaced by the contour's own.
double zdContour::GetLeadInLength(double tol) const {
    if (!(tol > 0.0))
        tol = m_tolerance;
    double length = 0.0;
    for (const auto& span : Spans()) {
        const zdSpanType kind = span->Type();
        if (kind != zdSpanType::LeadInLine && kind != zdSpanType::LeadInArc)
            break;
        length += span->GetLength(tol);
    }
    return length;
}

// Sums the trapezoids between the facets and the x axis, positive for an anticlockwise contour: in
// the unit square from (0, 0) only the top edge counts, with (1 + 1) * (1 - 0) * 0.5 = 1. The
// result is cached, so a change to the spans has to clear m_areaCached or the old area comes back.
double zdContour::GetSignedArea() const {
    if (m_areaCached)
        return m_signedArea;
    if (IsEmpty() || IsSinglePoint())
        return 0.0;
    double sum = 0.0;
    gePoint2 previous;
    const bool ok = WalkFacetsWith(
        [&](const gePoint3& p, zdPointPosition position, const zdSpan*, zdSpanType) {
            if (position != zdPointPosition::First)
                sum += (p.y + previous.y) * (previous.x - p.x) * 0.5;
            previous = p.XY();
            return true;
        },
        false, m_tolerance);
    // Adds the trapezoid of the missing edge from the end back to the start, so that an open
    // contour is measured as if closed by a straight line.
    if (!IsClosed()) {
        const gePoint2 s = StartPoint2D();
        const gePoint2 e = EndPoint2D();
        sum += (s.y + e.y) * (e.x - s.x) * 0.5;
    }
    // A failed walk gives what the sum holds; it is not kept.
    if (ok) {
        m_signedArea = sum;
        m_areaCached = true;
    }
    return sum;
}

namespace {
// Twice the signed area swept from the origin along the cubic Bezier p0..p3: the integrand of
// x dy - y dx is a polynomial of degree 5, so three Gauss points are exact.
double TwiceBezierSweep(const gePoint2& p0, const gePoint2& p1, const gePoint2& p2, const gePoint2& p3) {
    constexpr double kNodes[3] = {0.11270166537925831, 0.5, 0.8872983346207417};
    // The nodes are already placed on 0 to 1 and the weights add up to 1, so the sum needs no
    // factor for the interval.
    constexpr double kWeights[3] = {5.0 / 18.0, 8.0 / 18.0, 5.0 / 18.0};
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double t = kNodes[i];
        const double u = 1.0 - t;
        const double x = u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x;
        const double y = u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y;
        const double dx = 3 * (u * u * (p1.x - p0.x) + 2 * u * t * (p2.x - p1.x) + t * t * (p3.x - p2.x));
        const double dy = 3 * (u * u * (p1.y - p0.y) + 2 * u * t * (p2.y - p1.y) + t * t * (p3.y - p2.y));
        sum += kWeights[i] * (x * dy - y * dx);
    }
    return sum;
}

// The signed area between an arc and its chord (positive for an anticlockwise bulge).
double ArcSegmentArea(const gePoint2& s, const gePoint2& e, double bulge) {
    const double halfChord = 0.5 * (e - s).Length();
    // A straight span has a sweep of zero, and the radius below would divide by zero.
    if (bulge == 0.0 || halfChord == 0.0)
        return 0.0;
    // The bulge is the tangent of a quarter of the sweep. With bulge 1 and half chord 1 the sweep
    // is pi, the radius 1 and the area 0.5 * (pi - 0), half a unit disc.
    const double sweep = 4.0 * std::atan(bulge); // radians, signed
    const double radius = halfChord / std::sin(0.5 * std::fabs(sweep));
    // The radius carries no sign; the sign comes from the sweep, as x - sin x is negative for a
    // negative x.
    return 0.5 * radius * radius * (sweep - std::sin(sweep));
}
} // namespace

// Works on the spans themselves, without facets or tolerance, and caches nothing. The straight and
// Bezier parts are gathered as twice the area and halved at the end, while the arc segments are
// added at full value.
double zdContour::ExactSignedArea() const {
    if (Spans().empty() || IsSinglePoint())
        return 0.0;
    double twice = 0.0;
    double segments = 0.0;
    for (const auto& span : Spans()) {
        const gePoint2 s = span->StartPoint2D();
        const gePoint2 e = span->EndPoint2D();
        // The sweep along the curve takes the place of the chord term, so the span must not reach
        // the cross product below.
        if (span->IsBezierType()) {
            twice +=
                TwiceBezierSweep(s, span->GetControlPointPosition(0), span->GetControlPointPosition(1), e);
            continue;
        }
        // The cross product accounts for the chord alone; for an arc, the area between the chord
        // and the curve is added separately.
        twice += s.x * e.y - e.x * s.y;
        if (span->IsArcType())
            segments += ArcSegmentArea(s, e, static_cast<const zdArcSpan&>(*span).Bulge());
    }
    // An open contour is closed by a straight segment, as for the polygonised area.
    const gePoint2 s = EndPoint2D();
    const gePoint2 e = StartPoint2D();
    // When the two ends coincide this term is zero, so closed contours need no test.
    twice += s.x * e.y - e.x * s.y;
    return 0.5 * twice + segments;
}

// Uses the polygonised area, not the exact one, and drops the orientation.
double zdContour::Area() const {
    return std::fabs(GetSignedArea());
}

// An invalid m_box means not computed yet, so a change to the spans has to invalidate it. An empty
// contour returns the invalid box. The box encloses facet points, not the true curves.
const geBox2& zdContour::BoundingBox2D() const {
    if (!m_box.IsInvalid() || IsEmpty())
        return m_box;
    geBox2 box;
    box.Merge(StartPoint2D());
    if (!IsSinglePoint())
        WalkFacetsWith(
            [&](const gePoint3& p, zdPointPosition position, const zdSpan*, zdSpanType) {
                if (position != zdPointPosition::First)
                    box.Merge(p.x, p.y);
                return true;
            },
            false, m_tolerance);
    m_box = box;
    return m_box;
}

// Packed spans share a single height. Otherwise the first start and then the end of each span are
// compared, so the heights between the ends of a span are not looked at. On false the outputs are
// left as they were.
bool zdContour::GetZRange(double& minZ, double& maxZ) const {
    if (const zdPackedSpans* packed = Packed()) {
        minZ = maxZ = packed->Z();
        return true;
    }
    if (List().empty())
        return false;
    minZ = maxZ = List().front()->StartPoint3D().z;
    for (const auto& span : List()) {
        const double z = span->EndPoint3D().z;
        minZ = std::min(minZ, z);
        maxZ = std::max(maxZ, z);
    }
    return true;
}

geBox3 zdContour::BoundingBox3D() const {
    const geBox2 box = BoundingBox2D();
    double minZ = 0.0, maxZ = 0.0;
    if (box.IsInvalid() || !GetZRange(minZ, maxZ))
        return {};
    return geBox3(gePoint3(box.min, minZ), gePoint3(box.max, maxZ));
}

// Weights the centroid of each triangle formed by the origin and a facet with its signed area. For
// the unit square from (0, 0), a = 2 and sx = 3, so x = 3 / (3 * 2) = 0.5. When the area comes to
// zero, out stays invalid.
void zdContour::CalcCentreOfGravity(gePoint2& out) const {
    out.SetInvalid();
    if (IsEmpty())
        return;
    // A single span gives the midpoint of its ends, even when it is curved.
    if (Count() == 1) {
        out = MidPoint(StartPoint2D(), EndPoint2D());
        return;
    }
    double a = 0.0, sx = 0.0, sy = 0.0;
    gePoint2 q;
    WalkFacetsWith(
        [&](const gePoint3& p, zdPointPosition position, const zdSpan*, zdSpanType) {
            if (position != zdPointPosition::First) {
                const double c = q.x * p.y - q.y * p.x;
                a += c;
                sx += c * (q.x + p.x);
                sy += c * (q.y + p.y);
            }
            q = p.XY();
            return true;
        },
        false, m_tolerance);
    if (!IsClosed()) {
        const gePoint2 s = StartPoint2D();
        const gePoint2 e = EndPoint2D();
        // The same cross product as in the walk, taken for the edge from the end back to the
        // start.
        const double d = e.x * s.y - s.x * e.y;
        a += d;
        sx += d * (e.x + s.x);
        sy += d * (e.y + s.y);
    }
    if (a != 0.0)
        out.Set(sx / (3.0 * a), sy / (3.0 * a));
}

// Computes straight into the cache. A contour without a centre leaves it invalid, so the
// calculation is repeated at the next call.
gePoint2 zdContour::CentreOfGravity() const {
    gePoint2& centre = SeldomCaches().centreOfGravity;
    if (centre.IsInvalid())
        CalcCentreOfGravity(centre);
    return centre;
}

// Counts the edges crossed by a ray from the point; an odd number means inside. The box test
// spares distant points the walk, and as it is strict, a point on the box's border counts as
// outside.
bool zdContour::IsPointInside(const gePoint2& p) const {
    if (IsSinglePoint())
        return false;
    const geBox2 box = BoundingBox2D();
    if (box.IsInvalid() || !(box.min.x < p.x && p.x < box.max.x && box.min.y < p.y && p.y < box.max.y))
        return false;
    bool inside = false;
    gePoint2 a = StartPoint2D();
    PolygonizeWith(
        [&](const gePoint3& b, zdPointPosition position, const zdSpan*, zdSpanType) {
            if (position == zdPointPosition::First)
                return true;
            ToggleIfRayCrossesEdge(p, a, b.XY(), inside);
            a = b.XY();
            return true;
        },
        false, m_tolerance);
    return inside;
}

// Compares squared distances over the spans; on a tie the earlier span stays. If no span is near
// enough, out is invalid, the index -1 and the parameter 0. With an invalid point or no spans,
// only out is written.
void zdContour::FindClosestPoint(gePoint2& out, const gePoint2& point, int* spanIndex, double* parameter,
                                 double tol) const {
    out.SetInvalid();
    if (point.IsInvalid() || Spans().empty())
        return;
    if (!(tol > 0.0))
        tol = m_tolerance;
    double best = kClosestSearchLimitSq;
    int bestIndex = -1;
    double bestParameter = 0.0;
    int index = 0;
    for (const auto& span : Spans()) {
        double t = 0.0;
        gePoint2 closest;
        const double d = span->ClosestDistSq(point, &t, &closest, tol);
        if (d < best) {
            best = d;
            out = closest;
            bestIndex = index;
            bestParameter = t;
        }
        ++index;
    }
    if (spanIndex)
        *spanIndex = bestIndex;
    if (parameter)
        *parameter = bestParameter;
}

// Stops at the first span within reach in the chosen direction, which need not be the nearest.
// With spans at distances 5, 2 and 1 and a distance of 3, forward finds index 1 and backward index
// 2. The point returned is the closest one on that span.
void zdContour::FindFirstPointWithin(gePoint2& out, const gePoint2& point, double distance, bool forward,
                                     int* spanIndex, double* parameter, double tol) const {
    out.SetInvalid();
    if (point.IsInvalid() || Spans().empty())
        return;
    if (!(tol > 0.0))
        tol = m_tolerance;
    const double limit = distance * distance;
    auto test = [&](const zdSpan& span, int index) {
        double t = 0.0;
        gePoint2 closest;
        if (!(span.ClosestDistSq(point, &t, &closest, tol) <= limit))
            return false;
        out = closest;
        if (spanIndex)
            *spanIndex = index;
        if (parameter)
            *parameter = t;
        return true;
    };
    if (forward) {
        int index = 0;
        for (auto it = Spans().begin(); it != Spans().end(); ++it, ++index) {
            if (test(**it, index))
                return;
        }
    } else {
        // The index is counted from the head in both directions, so the backward walk starts at
        // the last one.
        int index = Count() - 1;
        for (auto it = Spans().rbegin(); it != Spans().rend(); ++it, --index) {
            if (test(**it, index))
                return;
        }
    }
    if (spanIndex)
        *spanIndex = -1;
    if (parameter)
        *parameter = 0.0;
}

// The lowest y wins, and the smaller x among equals. Only span ends are compared, so an arc
// dipping below its ends does not count, and an open contour chooses just between its start and
// end.
void zdContour::GetBottomLeftPoint(gePoint2& out) const {
    out.SetInvalid();
    if (Spans().empty())
        return;
    auto lower = [](const gePoint2& a, const gePoint2& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); };
    if (IsClosed()) {
        out = StartPoint2D();
        for (const auto& span : Spans()) {
            const gePoint2 e = span->EndPoint2D();
            if (lower(e, out))
                out = e;
        }
        return;
    }
    const gePoint2 s = StartPoint2D();
    const gePoint2 e = EndPoint2D();
    out = lower(s, e) ? s : e;
}

// Returns the span whose start is the corner. Passing that position back as from continues with
// the joint after it. Without from, a closed contour has its closing joint tested first; a
// continued search ends at the tail and does not wrap round.
zdSpanPosition zdContour::FindCorner(zdSpanPosition from, double angleDegrees, double minLength) const {
    if (!(angleDegrees > 0.0) || Spans().empty())
        return {};
    const double limit = angleDegrees * kGeRadiansPerDegree;
    const zdSpan* previous = nullptr;
    zdSpanPosition pos;
    if (from) {
        previous = GetAt(from);
        pos = NextPosition(from);
    } else {
        pos = GetHeadPosition();
        previous = IsClosed() ? GetLastSpan() : nullptr;
    }
    while (pos) {
        const zdSpanPosition here = pos;
        const zdSpan* span = GetNext(pos);
        if (previous) {
            const double c = AngleCCWBetween(previous->EndVector(true), span->StartVector(true));
            // A smooth joint gives an angle of pi, so the difference from pi is the turn to either
            // side. An angle of pi / 2 is a turn of 90 degrees, a corner for a limit of 60 but not
            // for 100.
            if (std::fabs(kGePi - c) > limit) {
                if (!(minLength > 0.0))
                    return here;
                // Both neighbours must be longer than minLength, measured straight from end to end
                // even for curves. A joint that fails this is passed over and the search goes on.
                if (DistBetweenPointsSq(previous->StartPoint2D(), previous->EndPoint2D()) >
                        minLength * minLength &&
                    DistBetweenPointsSq(span->StartPoint2D(), span->EndPoint2D()) > minLength * minLength)
                    return here;
            }
        }
        previous = span;
    }
    return {};
}

bool zdContour::HasCorner(double angleDegrees, double minLength) const {
    if (!(angleDegrees > 0.0))
        return false;
    return bool(FindCorner(zdSpanPosition(), angleDegrees, minLength));
}

// The neighbours wrap round on a closed contour. In a closed contour of two spans both neighbours
// are the same span, so the result is false although both pointers are set; callers have to go by
// the result, not by the pointers.
bool zdContour::GetAdjacentSpans(zdSpanPosition pos, const zdSpan*& previous, const zdSpan*& next) const {
    previous = next = nullptr;
    if (!pos)
        return false;
    const bool closed = IsClosed();
    const zdSpanPosition before = PrevPosition(pos);
    const zdSpanPosition after = NextPosition(pos);
    previous = before ? GetAt(before) : (closed ? GetLastSpan() : nullptr);
    next = after ? GetAt(after) : (closed ? GetFirstSpan() : nullptr);
    return previous && next && previous != next;
}

bool zdContour::GetAdjacentSpans(zdSpanPosition pos, zdSpan*& previous, zdSpan*& next) {
    // Separate const pointers are needed because a reference to a const zdSpan pointer cannot bind
    // to the caller's non-const ones.
    const zdSpan* before = nullptr;
    const zdSpan* after = nullptr;
    const bool found = std::as_const(*this).GetAdjacentSpans(pos, before, after);
    // This contour is not const and owns its spans: handing them out editable is sound.
    previous = const_cast<zdSpan*>(before);
    next = const_cast<zdSpan*>(after);
    return found;
}
