/*
 * Turns an open contour into a closed ring by cutting it back to a point where a span near its
 * start crosses one near its end. Crossings collects candidate intersections and Within keeps
 * those lying on both spans. The surplus outer spans are then deleted, MoveEnd puts both remaining
 * ends on the chosen point, and the contour is asked to close. Contours are edited in place.
 */
#include "offset/zdCrossedRingEnds.h"

#include "geometry/gePointFunctions.h"
#include "geometry/utIntersect.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpan.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Relative slack of the on-span tests: crossings computed from the circles' equations land a few
// ulps off the arcs and segments they come from.
constexpr double kOnSpanSlack = 1e-9;

// An arc span with zero bulge has no circle to work with, so it is handled as a straight line
// throughout.
bool IsArc(const zdSpan& s) {
    return s.Type() == zdSpanType::Arc && static_cast<const zdArcSpan&>(s).Bulge() != 0.0;
}

// Whether p, on the span's line or circle, lies between its ends.
bool Within(const zdSpan& s, const gePoint2& p) {
    const gePoint2 a = s.StartPoint2D(), b = s.EndPoint2D();
    if (!IsArc(s)) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len2 = dx * dx + dy * dy;
        if (!(len2 > 0.0))
            return false;
        // t runs from 0 at the start to 1 at the end, so the slack scales with the span's length.
        const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
        return t >= -kOnSpanSlack && t <= 1.0 + kOnSpanSlack;
    }
    const auto& arc = static_cast<const zdArcSpan&>(s);
    gePoint3 c;
    arc.RadiusAndCentre(&c);
    // The bulge is the tangent of a quarter of the sweep: a bulge of 1 gives 4 * atan(1) = pi, a
    // half turn.
    const double sweep = std::fabs(4.0 * std::atan(arc.Bulge()));
    // Swapping the arguments for a clockwise arc measures the angle from the start in the arc's
    // own direction.
    const double at = arc.IsAntiClockwise() ? utAngleBetween(a.x, a.y, c.x, c.y, p.x, p.y)
                                            : utAngleBetween(p.x, p.y, c.x, c.y, a.x, a.y);
    const double slack = kOnSpanSlack * 2.0 * std::numbers::pi;
    // A point a hair before the start reads as almost a full turn, hence the second test.
    return at <= sweep + slack || at >= 2.0 * std::numbers::pi - slack;
}

// The crossings of two spans.
std::vector<gePoint2> Crossings(const zdSpan& s, const zdSpan& t) {
    std::vector<gePoint2> candidates;
    auto circle = [](const zdSpan& span, gePoint3& centre) {
        return static_cast<const zdArcSpan&>(span).RadiusAndCentre(&centre);
    };
    if (IsArc(s) && IsArc(t)) {
        gePoint3 cs, ct;
        const double rs = circle(s, cs), rt = circle(t, ct);
        double x1, y1, x2, y2;
        if (utIntersectCircles(cs.x, cs.y, rs, ct.x, ct.y, rt, &x1, &y1, &x2, &y2)) {
            candidates.emplace_back(x1, y1);
            candidates.emplace_back(x2, y2);
        }
    } else if (IsArc(s) != IsArc(t)) {
        const zdSpan& arc = IsArc(s) ? s : t;
        const zdSpan& line = IsArc(s) ? t : s;
        gePoint3 c;
        const double r = circle(arc, c);
        const gePoint3 a(line.StartPoint2D(), 0.0), b(line.EndPoint2D(), 0.0);
        gePoint3 o1, o2;
        if (!(a == b)) {
            const int n = utIntersectLineSphere(a, b, gePoint3(c.x, c.y, 0.0), r, &o1, &o2);
            if (n >= 1)
                candidates.emplace_back(o1.x, o1.y);
            if (n >= 2)
                candidates.emplace_back(o2.x, o2.y);
        }
    } else {
        gePoint2 x;
        utIntersectSegments(&x, s.StartPoint2D(), s.EndPoint2D(), t.StartPoint2D(), t.EndPoint2D(), true);
        if (!x.IsInvalid())
            candidates.push_back(x);
    }
    std::vector<gePoint2> out;
    for (const gePoint2& p : candidates)
        if (Within(s, p) && Within(t, p))
            out.push_back(p);
    return out;
}

// Moves one end of the span onto p (on its line or circle), an arc keeping its centre and turn.
void MoveEnd(zdSpan& s, const gePoint2& p, bool start) {
    gePoint3 centre;
    const bool arc = IsArc(s);
    const bool anticlockwise = arc && static_cast<zdArcSpan&>(s).IsAntiClockwise();
    // The centre must be read before the end moves: it follows from the ends and the bulge, so
    // afterwards it would belong to another circle.
    if (arc)
        static_cast<zdArcSpan&>(s).RadiusAndCentre(&centre);
    if (start)
        s.SetStartPoint3D(gePoint3(p, s.StartPoint3D().z));
    else
        s.SetEndPoint3D(gePoint3(p, s.EndPoint3D().z));
    if (arc)
        static_cast<zdArcSpan&>(s).SetBulgeFromCentre(centre, anticlockwise);
}

} // namespace

bool zdCloseCrossedRingEnds(zdContour& contour) {
    const int n = contour.Count();
    if (n < 3 || contour.IsClosed())
        return false;
    std::vector<zdSpan*> spans;
    contour.EditSpans([&](zdSpan& s) { spans.push_back(&s); });
    // The crossing that cuts off the fewest spans, nearest the ends on a tie.
    for (int cut = 0; cut <= 2; ++cut)
        for (int head = 0; head <= cut; ++head) {
            // head spans go from the start and cut - head from the end. With n = 5 the pairs tried
            // are (0,4), (0,3), (1,4) and (1,3); neighbours are refused, since they already meet
            // at their joint.
            const int i = head, j = n - 1 - (cut - head);
            if (i > 1 || j < n - 2 || j - i < 2)
                continue;
            const std::vector<gePoint2> xs = Crossings(*spans[size_t(i)], *spans[size_t(j)]);
            if (xs.empty())
                continue;
            const gePoint2 ends = MidPoint(contour.StartPoint2D(), contour.EndPoint2D());
            gePoint2 x = xs.front();
            for (const gePoint2& p : xs)
                if (DistBetweenPointsSq(p, ends) < DistBetweenPointsSq(x, ends))
                    x = p;
            for (int k = 0; k < i; ++k)
                contour.DeleteFirstSpan();
            for (int k = j + 1; k < n; ++k)
                contour.DeleteLastSpan();
            contour.EditSpans([&](zdSpan&) {});
            // After the deletions the old spans i and j are first and last; with both ends on x no
            // gap is left in plan, so CloseEnds is given no tolerance.
            MoveEnd(*contour.GetFirstSpan(), x, true);
            MoveEnd(*contour.GetLastSpan(), x, false);
            contour.CloseEnds(0.0);
            return contour.IsClosed();
        }
    return false;
}

int zdCloseCrossedRingEnds(zdContourGroup& group) {
    int closed = 0;
    for (zdContour* c : group.Contours())
        closed += zdCloseCrossedRingEnds(*c) ? 1 : 0;
    return closed;
}
