/*
 * Answers side, range, crossing and distance questions about segments, circular arcs and elliptic
 * arcs. orient gives the side of a line as a sign, and inArcRange combines such signs into an
 * angular test. The circle tests intersect with the whole circle first and then use inArcRange to
 * keep the hits on the arc. The ellipse functions move their input into the ellipse's frame, where
 * its equation has no mixed term, and take polynomial roots from ApxRoots.
 */
#include "offset/apx/ApxPredicates.h"

#include "offset/apx/ApxRoots.h"

#include <algorithm>
#include <cmath>

namespace apx {
namespace {

constexpr double kSolveTol = 1e-12;                 // pivots and right sides of 2 x 2 systems
constexpr double kTangencyTol = 1e-10;              // squared distances of a line touching a circle
constexpr double kSquaredLenTol = 1e-20;            // squared lengths of the arc crossing tests
constexpr double kAlignedSin = 0.03490658503988659; // 2 degrees in radians, used as a sine bound
// Slightly above 1, so that rounding does not put a point of the ellipse itself outside.
constexpr double kInsideEllipse = 1.0000000001;     // inside test of the ellipse distance's sign

// Coordinates of p in the ellipse's frame: origin at the centre, x along its axis.
Vec2 toFrame(const Vec2& p, const ApxEllipse& el) {
    // A rotation without reflection, so left, right and ccw keep their meaning in the frame.
    const Vec2 d = p - el.centre;
    return {dot(d, el.axis), cross(el.axis, d)};
}

} // namespace

// The determinant is twice the signed area of the triangle abc, so e bounds an area and not a
// distance: the farther apart a and b are, the thinner the strip around the line that answers 0.
int orient(const Vec2& a, const Vec2& b, const Vec2& c, double e) {
    const double det = (b.y - a.y) * (b.x - c.x) + (b.y - c.y) * (a.x - b.x);
    if (det > e)
        return 1;
    if (det < -e)
        return -1;
    return 0;
}

// Gaussian elimination: pc is the first column with a usable entry, pr the row with the larger
// entry in it. For m = {0, 1, 2, 0} and r = (3, 4), pc is 0 and pr is 1; the other row gives x[1]
// = 3, and back substitution gives x[0] = 4 / 2 = 2.
ApxSolve2 solve2x2(const double m[4], const Vec2& r) {
    const double rhs[2] = {r.x, r.y};
    auto at = [&](int row, int col) { return m[2 * row + col]; };
    int pc = 0;
    if (std::fabs(at(0, 0)) > kSolveTol || std::fabs(at(1, 0)) > kSolveTol) {
        pc = 0;
    } else if (std::fabs(at(0, 1)) > kSolveTol || std::fabs(at(1, 1)) > kSolveTol) {
        pc = 1;
    } else {
        if (std::fabs(rhs[0]) <= kSolveTol && std::fabs(rhs[1]) <= kSolveTol)
            return {2, {0.0, 0.0}};
        return {0, {}};
    }
    const int oc = 1 - pc;
    const int pr = std::fabs(at(0, pc)) >= std::fabs(at(1, pc)) ? 0 : 1;
    const int orow = 1 - pr;
    const double f = at(orow, pc) / at(pr, pc);
    const double reduced = at(orow, oc) - f * at(pr, oc);
    const double reducedRhs = rhs[orow] - f * rhs[pr];
    double x[2] = {0.0, 0.0};
    // The rows are proportional. Differing right sides contradict each other; otherwise the free
    // unknown is set to 0 to pick one of the solutions.
    if (std::fabs(reduced) <= kSolveTol) {
        if (std::fabs(reducedRhs) > kSolveTol)
            return {0, {}};
        x[oc] = 0.0;
        x[pc] = rhs[pr] / at(pr, pc);
        return {2, {x[0], x[1]}};
    }
    x[oc] = reducedRhs / reduced;
    x[pc] = (rhs[pr] - at(pr, oc) * x[oc]) / at(pr, pc);
    return {1, {x[0], x[1]}};
}

ApxSolve2 intersectLines(const Vec2& p, const Vec2& d, const Vec2& q, const Vec2& e) {
    // The unknowns are s and u, from s d - u e = q - p. Only status 1 turns them into a point;
    // with status 2, x still holds the two parameters.
    const double m[4] = {d.x, -e.x, d.y, -e.y};
    ApxSolve2 s = solve2x2(m, q - p);
    if (s.status == 1)
        s.x = p + d * s.x.x;
    return s;
}

bool projectsOntoSegment(const Vec2& a, const Vec2& b, const Vec2& c) {
    return dot(c - a, b - a) >= 0.0 && dot(c - b, a - b) >= 0.0;
}

namespace {

// Undecided means that the other segment's ends do not settle the question against this reference,
// so the roles have to be swapped.
enum class EndTest { Apart, Touch, Undecided };

// The ends o0, o1 of one segment against the line and extent of the reference segment r0-r1.
EndTest classifyEnds(const Vec2& r0, const Vec2& r1, const Vec2& o0, const Vec2& o1) {
    const int s0 = orient(r0, r1, o0, kOrientTol);
    const int s1 = orient(r0, r1, o1, kOrientTol);
    if (s0 == s1 && s0 != 0)
        return EndTest::Apart;
    if (s0 == 0 && projectsOntoSegment(r0, r1, o0))
        return EndTest::Touch;
    if (s1 == 0 && projectsOntoSegment(r0, r1, o1))
        return EndTest::Touch;
    if (s0 == 0 && s1 == 0)
        return EndTest::Apart; // on the reference line but beside the longer reference segment
    return EndTest::Undecided;
}

} // namespace

// The longer segment is the first reference. This matters for collinear input: a longer segment
// could cover a shorter reference with both ends beyond it, and classifyEnds would answer Apart.
// If the first test is undecided, the segments meet unless the second finds both reference ends
// strictly on one side.
bool segmentsIntersect(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d) {
    const bool cdLonger = distanceSq(a, b) <= distanceSq(c, d);
    const Vec2& r0 = cdLonger ? c : a;
    const Vec2& r1 = cdLonger ? d : b;
    const Vec2& o0 = cdLonger ? a : c;
    const Vec2& o1 = cdLonger ? b : d;
    if (r0 == r1) // both are points
        return o0 == r0;
    const EndTest first = classifyEnds(r0, r1, o0, o1);
    if (first != EndTest::Undecided)
        return first == EndTest::Touch;
    return classifyEnds(o0, o1, r0, r1) != EndTest::Apart;
}

// An arc below a half turn is the overlap of two half planes, a longer one everything but the gap
// between its ends. For a ccw quarter from (1, 0) to (0, 1) around the origin, (1, 1) gives os = 1
// and oe = -1 and is inside. A half turn has oc = 0 and takes the long form, as do coinciding
// ends, for which every p is in range. The distance of p from the centre plays no part.
bool inArcRange(const Vec2& p, const ApxArc& arc, ArcSpan span) {
    const int os = orient(arc.centre, arc.start, p, kOrientTol);
    const int oe = orient(arc.centre, arc.end, p, kOrientTol);
    bool lessThanHalf = span == ArcSpan::LessThanHalf;
    if (span == ArcSpan::Unknown) {
        const int oc = orient(arc.centre, arc.start, arc.end, kOrientTol);
        lessThanHalf = arc.ccw ? oc == 1 : oc == -1;
    }
    if (arc.ccw)
        return lessThanHalf ? !(os == -1 || oe == 1) : !(os == -1 && oe == 1);
    return lessThanHalf ? !(os == 1 || oe == -1) : !(os == 1 && oe == -1);
}

bool arcsOverlapOnCircle(const ApxArc& a, const ApxArc& b) {
    // If two arcs of a circle overlap, at least one end lies in the other arc, even when one
    // contains the other.
    return inArcRange(a.start, b) || inArcRange(a.end, b) || inArcRange(b.start, a) || inArcRange(b.end, a);
}

bool nearlyAligned(const Vec2& a, const Vec2& b, const Vec2& c, bool leftSide) {
    const double len = distance(a, b);
    if (len <= kOrientTol)
        return true;
    const Vec2 u = (b - a) / len;
    // Divided by |b - a| and not by c's own distance, so cr is c's offset from the line relative
    // to |b - a|. With |b - a| = 2, an offset of 0.05 gives 0.025 and passes, however far ahead c
    // lies.
    const Vec2 w = (c - a) / len;
    const double cr = cross(u, w);
    if (std::fabs(cr) >= kAlignedSin || dot(u, w) <= 0.0)
        return false;
    if (leftSide ? cr < 0.0 : cr > 0.0)
        return false;
    return true;
}

// Steps from the foot of the centre's perpendicular by half the chord. For p = (0, 0), d = (1, 0),
// centre (5, 3) and radius 5, the foot is at t = 5, s = 4 and the hits are at t = 1 and 9, in
// rising order.
ApxLineArcHits lineArcIntersections(const Vec2& p, const Vec2& d, const ApxArc& arc) {
    ApxLineArcHits hits;
    const double l = dot(arc.centre - p, d);
    const Vec2 foot = p + d * l;
    const double r2 = distanceSq(arc.start, arc.centre);
    const double d2 = distanceSq(foot, arc.centre);
    if (d2 > r2 + kTangencyTol)
        return hits;
    // Within the tolerance the line counts as touching, even if it just misses the circle, and
    // gives one hit at the foot instead of two almost equal ones.
    if (std::fabs(d2 - r2) <= kTangencyTol) {
        if (inArcRange(foot, arc)) {
            hits.t[0] = l;
            hits.point[0] = foot;
            hits.count = 1;
        }
        return hits;
    }
    const double s = std::sqrt(r2 - d2);
    for (double t : {l - s, l + s}) {
        const Vec2 x = p + d * t;
        if (inArcRange(x, arc)) {
            hits.t[hits.count] = t;
            hits.point[hits.count] = x;
            ++hits.count;
        }
    }
    return hits;
}

bool segmentCrossesArc(const Vec2& a, const Vec2& b, const ApxArc& arc) {
    const double len = distance(a, b);
    if (!(len > 0.0))
        return false;
    const Vec2 u = (b - a) / len;
    const double l = dot(arc.centre - a, u);
    const Vec2 foot = a + u * l;
    const double h2 = distanceSq(arc.start, arc.centre) - distanceSq(foot, arc.centre);
    // Touching the circle does not count as crossing here, unlike in lineArcIntersections. The
    // negated comparison also rejects NaN.
    if (!(h2 > kSquaredLenTol))
        return false;
    const double h = std::sqrt(h2);
    for (double t : {l - h, l + h}) {
        if (t >= 0.0 && t <= len && inArcRange(a + u * t, arc))
            return true;
    }
    return false;
}

bool arcsIntersect(const ApxArc& a, const ApxArc& b) {
    const double d2 = distanceSq(a.centre, b.centre);
    const double ra2 = distanceSq(a.start, a.centre);
    const double rb2 = distanceSq(b.start, b.centre);
    if (d2 < kSquaredLenTol)
        return std::fabs(ra2 - rb2) < kSquaredLenTol && arcsOverlapOnCircle(a, b);
    const double d = std::sqrt(d2);
    const Vec2 u = (b.centre - a.centre) / d;
    // Distance from a's centre along u to the line through both circle crossings. Radii of 5 with
    // centres 6 apart give x = 3 and h = 4. For circles that are apart or nested, h2 is negative.
    const double x = (d2 + ra2 - rb2) / (2.0 * d);
    const double h2 = ra2 - x * x;
    if (!(h2 > kSquaredLenTol))
        return false;
    const double h = std::sqrt(h2);
    const Vec2 mid = a.centre + u * x;
    for (const Vec2& p : {mid + perp(u) * h, mid - perp(u) * h}) {
        if (inArcRange(p, a) && inArcRange(p, b))
            return true;
    }
    return false;
}

bool segmentCrossesEllipseArc(const Vec2& a, const Vec2& b, const ApxEllipse& ellipse, const Vec2& arcStart,
                              const Vec2& arcEnd, bool ccw) {
    const double ha = ellipse.width / 2.0;
    const double hb = ellipse.height / 2.0;
    if (!(ha > 0.0) || !(hb > 0.0))
        return false;
    const Vec2 pa = toFrame(a, ellipse);
    const Vec2 pb = toFrame(b, ellipse);
    const Vec2 s = toFrame(arcStart, ellipse);
    const Vec2 e = toFrame(arcEnd, ellipse);
    auto inside = [&](const Vec2& p) { return p.x * p.x / (ha * ha) + p.y * p.y / (hb * hb) < 1.0; };
    const bool ia = inside(pa);
    const bool ib = inside(pb);
    // The ellipse is convex, so a segment between two inside points cannot reach it.
    if (ia && ib)
        return false;
    if (ia != ib) {
        const Vec2& in = ia ? pa : pb;
        const Vec2& out = ia ? pb : pa;
        // The segment leaves the ellipse exactly once, so no crossing is computed: seen from the
        // inside point, it meets the arc when the outside point lies in the angular range of s and
        // e.
        return inArcRange(out, ApxArc{in, s, e, ccw});
    }
    const ApxArc frameArc{{0.0, 0.0}, s, e, ccw};
    Vec2 hits[2];
    int n = 0;
    // Nearly horizontal and nearly vertical segments are solved directly from the ellipse
    // equation; the vertical case would otherwise divide by almost zero in the slope.
    if (std::fabs(pa.y - pb.y) <= kOrientTol) {
        const double k = 1.0 - pa.y * pa.y / (hb * hb);
        if (k < 0.0)
            return false;
        const double x = ha * std::sqrt(k);
        const double lo = std::min(pa.x, pb.x);
        const double hi = std::max(pa.x, pb.x);
        for (double xi : {x, -x}) {
            if (xi > lo && xi < hi)
                hits[n++] = {xi, pa.y};
        }
    } else if (std::fabs(pa.x - pb.x) <= kOrientTol) {
        const double k = 1.0 - pa.x * pa.x / (ha * ha);
        if (k < 0.0)
            return false;
        const double y = hb * std::sqrt(k);
        const double lo = std::min(pa.y, pb.y);
        const double hi = std::max(pa.y, pb.y);
        for (double yi : {y, -y}) {
            if (yi > lo && yi < hi)
                hits[n++] = {pa.x, yi};
        }
    } else {
        // y = m x + k on the ellipse: (B^2 + A^2 m^2) x^2 + 2 A^2 m k x + A^2 (k^2 - B^2) = 0.
        const double m = (pb.y - pa.y) / (pb.x - pa.x);
        const double k = pa.y - m * pa.x;
        const double a2 = ha * ha;
        const double b2 = hb * hb;
        double xs[2];
        const int nr = solveQuadratic(b2 + a2 * m * m, 2.0 * a2 * m * k, a2 * (k * k - b2), xs);
        for (int i = 0; i < nr; ++i) {
            const Vec2 p{xs[i], m * xs[i] + k};
            if (projectsOntoSegment(pa, pb, p))
                hits[n++] = p;
        }
    }
    for (int i = 0; i < n; ++i) {
        if (inArcRange(hits[i], frameArc))
            return true;
    }
    return false;
}

// Takes the smallest distance to the arc's ends and to those feet of normals that lie on the arc,
// then adds the sign: positive left of the arc's direction of travel. On the ccw unit quarter
// circle from (1, 0) to (0, 1), the centre gives +1 and (2, 2) about -1.83.
double ellipseDistance(const Vec2& x, const ApxEllipse& ellipse, const Vec2& arcStart, const Vec2& startDir,
                       const Vec2& arcEnd, const Vec2& endDir, bool ccw) {
    const double ha = ellipse.width / 2.0;
    const double hb = ellipse.height / 2.0;
    const Vec2 p = toFrame(x, ellipse);
    const Vec2 s = toFrame(arcStart, ellipse);
    const Vec2 e = toFrame(arcEnd, ellipse);

    double best = std::min(distanceSq(p, s), distanceSq(p, e));
    auto consider = [&](const Vec2& foot) {
        // The chord splits the ellipse into two arcs; a ccw arc lies to the right of its chord
        // s-e, a clockwise one to the left.
        const int o = orient(s, e, foot, kOrientTol);
        if (ccw ? o != 1 : o != -1)
            best = std::min(best, distanceSq(p, foot));
    };
    if (ha > 0.0 && hb > 0.0) {
        // Feet of the normals at (A cos t, B sin t), with w = tan(t/2):
        // -vB w^4 - 2(A^2 - B^2 + uA) w^3 + 2(A^2 - B^2 - uA) w + vB = 0.
        const double c = ha * ha - hb * hb;
        double ws[4];
        // On the first axis p.y is 0, and the quartic drops to a lower degree. At a circle's
        // centre all coefficients vanish and the answer is -1, so the loop is skipped; the ends
        // already give the radius.
        const int n = solveQuartic(-p.y * hb, -2.0 * (c + p.x * ha), 0.0, 2.0 * (c - p.x * ha), p.y * hb, ws);
        for (int i = 0; i < n; ++i) {
            const double w2 = ws[i] * ws[i];
            consider({ha * (1.0 - w2) / (1.0 + w2), hb * 2.0 * ws[i] / (1.0 + w2)});
        }
        // The substitution misses t = pi; a point of the ellipse never undercuts the true distance.
        consider({-ha, 0.0});
    }
    const double d = std::sqrt(best);

    const int o = orient(s, e, p, kOrientTol);
    // toFrame subtracts the centre, so adding it to the direction first leaves a pure rotation of
    // the tangent.
    const int ts = orient(s, s + toFrame(ellipse.centre + startDir, ellipse), p, kOrientTol);
    const int te = orient(e, e + toFrame(ellipse.centre + endDir, ellipse), p, kOrientTol);
    const bool inside =
        ha > 0.0 && hb > 0.0 && p.x * p.x / (ha * ha) + p.y * p.y / (hb * hb) < kInsideEllipse;
    // Between chord and arc the ellipse equation decides the side; on the chord's other side the
    // end tangents do.
    if (ccw) {
        if (o != -1 && ts != -1 && te != -1)
            return d;
        if (o == -1 && inside)
            return d;
        return -d;
    }
    if (o == 1 && !inside)
        return d;
    if (o != 1 && (ts == 1 || te == 1))
        return d;
    return -d;
}

} // namespace apx
