/*
 * Fits one elliptic arc between two nodes, tangent to both directions, or keeps the chord when
 * both directions run along it. The constructor does all the fitting, and the other methods read
 * the centre, axis and diameters it leaves. setOffsets has to come before keepsSegment, which
 * compares signed distances with the limits set there or, for a chord, tests the shifted copies.
 * The static functions cut back a corner between a segment and its neighbour and join the cuts
 * with a new element.
 */
#include "offset/apx/ApxEll.h"

#include <numbers>

namespace apx {

namespace {

// The centre's travel towards the chord's midpoint (or the half ellipse's stretch) at |x| = 1.
constexpr double kCentreShapeReach = 0.9;

// The angle of a point in an ellipse's frame, from the arc cosine of its x over the semi-axis a.
double ellipseAngle(Vec2 local, double a) {
    // Rounding can push a point just past the end of the axis, where acos would give NaN, hence
    // the clamp. acos covers only the upper half, so (0, -b) first gives pi/2 and is then turned
    // into 3 pi/2.
    const double ratio = local.x / a;
    double t = ratio > 1.0 ? 0.0 : ratio < -1.0 ? std::numbers::pi : std::acos(ratio);
    if (local.y < 0.0)
        t = 2.0 * std::numbers::pi - t;
    return t;
}

} // namespace

ApxEll::ApxEll(const ApxNode& start, const ApxNode& end, double x) : ApxElem(start, end, kKindEll) {
    build(x);
}

void ApxEll::build(double x) {
    const Vec2 p0 = startPos();
    const Vec2 t0 = startDir();
    const Vec2 p1 = endPos();
    const Vec2 t1 = endDir();
    const Vec2 mid = 0.5 * (p0 + p1);
    const double d = length(p1 - p0);
    // Coincident ends have no chord to fit to.
    if (d < kOrientTol)
        return;
    const Vec2 u = (1.0 / d) * (p1 - p0);
    // A single arc leaves the chord on one side and runs through its end to the other, so the tips
    // of the two directions must lie on opposite sides.
    const int sideStart = orient(p0, p0 + u, p0 + t0, kOrientTol);
    const int sideEnd = orient(p0, p0 + u, p1 + t1, kOrientTol);
    if (sideStart == 0 && sideEnd == 0) {
        m_straight = orient(p0, p0 + perp(t0), p1, kOrientTol) == -1;
        m_valid = m_straight;
        return;
    }
    if (sideStart == sideEnd || sideStart == 0 || sideEnd == 0)
        return; // S-shaped or half-straight: no single elliptic arc

    m_ccw = orient(p0, p0 + t0, p1, kOrientTol) == 1;
    const double k = cross(t0, t1);
    Vec2 uAxis, vAxis;
    if (std::abs(k) < kTwoDegrees) {
        m_centre = mid;
        if (std::abs(dot(u, t0)) < kTwoDegrees) {
            m_axis = t0;
            // With x = 0 this is a half circle on the chord d; x = 1 stretches it to 1.9 d along
            // the start direction and x = -1 flattens it to 0.1 d. The first diameter can thus be
            // the shorter one.
            m_d1 = d * (1.0 + kCentreShapeReach * x);
            m_d2 = d;
            m_valid = true;
            return;
        }
        vAxis = (d / 2.0) * t0;
        uAxis = p0 - mid;
    } else {
        const ApxSolve2 tangents = intersectLines(p0, t0, p1, t1);
        if (tangents.status != 1)
            return;
        const Vec2 xPoint = tangents.x;
        const Vec2 h = unit(mid - xPoint);
        // A normal that misses the line of the midpoint leaves its foot at the origin.
        const ApxSolve2 ps = intersectLines(p0, perp(t0), xPoint, h);
        const ApxSolve2 qs = intersectLines(p1, perp(t1), xPoint, h);
        Vec2 p = ps.status == 1 ? ps.x : Vec2{};
        Vec2 q = qs.status == 1 ? qs.x : Vec2{};
        // The centre belongs beyond the midpoint as seen from the tangents' crossing, so a foot on
        // the near side is mirrored across the midpoint.
        if (dot(p - mid, h) < 0.0)
            p = 2.0 * mid - p;
        if (dot(q - mid, h) < 0.0)
            q = 2.0 * mid - q;
        Vec2 centre = 0.5 * (p + q);
        // The distance to the midpoint is multiplied by 1 - 0.9 x, which stays between 0.1 and
        // 1.9, so the centre does not cross the chord. For a quarter circle from (1, 0) to (0, 1),
        // x = 0 keeps the centre (0, 0) and x = 1 moves it to (0.45, 0.45).
        centre = centre + (kCentreShapeReach * x) * (mid - centre);
        m_centre = centre;
        // The line through m along t1 is the tangent opposite p1. It and the tangent at p1 cut the
        // start tangent into two pieces, whose product is the square of the half diameter parallel
        // to t0.
        const Vec2 m = 2.0 * centre - xPoint;
        const ApxSolve2 ys = intersectLines(xPoint, t0, m, t1);
        if (ys.status != 1)
            return;
        const Vec2 y = ys.x;
        const double wLen = std::sqrt(length(xPoint - p0) * length(y - p0));
        vAxis = wLen * t0;
        uAxis = p0 - centre;
    }
    setAxesFromConjugates(uAxis, vAxis);
    m_valid = std::isfinite(m_d1) && std::isfinite(m_d2) && m_d1 > 0.0 && m_d2 > 0.0;
}

// Takes two conjugate half diameters. When they are not perpendicular, neither a1 nor a2 can be
// zero; lengths of 3 and 1 then give the diameters 4 and 2.
void ApxEll::setAxesFromConjugates(Vec2 u, Vec2 v) {
    if (std::abs(dot(u, v)) > kLengthTol) {
        const Vec2 a1 = v + perp(u);
        const Vec2 a2 = v - perp(u);
        const double l1 = length(a1);
        const double l2 = length(a2);
        m_axis = unit((1.0 / l1) * a1 + (1.0 / l2) * a2);
        m_d1 = l1 + l2;
        m_d2 = std::abs(l2 - l1);
    } else if (length(v) > length(u)) {
        m_axis = unit(v);
        if (orient(m_centre, m_centre + m_axis, startPos(), kOrientTol) == -1)
            m_axis = -1.0 * m_axis;
        m_d1 = 2.0 * length(v);
        m_d2 = 2.0 * length(u);
    } else {
        m_axis = unit(u);
        m_d1 = 2.0 * length(u);
        m_d2 = 2.0 * length(v);
    }
}

bool ApxEll::isValid(bool) const {
    return m_valid;
}

bool ApxEll::hitsPiece(const BandPiece& piece) const {
    // Other piece kinds do not count as a hit, and nor does anything for an invalid arc, so a
    // false answer says nothing about validity.
    if (!m_valid || (piece.kind != BandPiece::Line && piece.kind != BandPiece::Polyline))
        return false;
    auto hits = [&](Vec2 a, Vec2 b) {
        if (m_straight)
            return segmentsIntersect(startPos(), endPos(), a, b);
        return segmentCrossesEllipseArc(a, b, ellipse(), startPos(), endPos(), m_ccw);
    };
    if (piece.kind == BandPiece::Line)
        return hits(piece.start, piece.end);
    Vec2 from = piece.start;
    for (const Vec2& p : piece.inner) {
        if (hits(from, p))
            return true;
        from = p;
    }
    return hits(from, piece.end);
}

void ApxEll::setOffsets(double a, double b) {
    if (!m_valid)
        return;
    if (!m_straight) {
        m_upper = a - kLengthTol;
        m_lower = b + kLengthTol;
        return;
    }
    const Vec2 n = unit(perp(endPos() - startPos()));
    m_aStart = startPos() + a * n;
    m_aEnd = endPos() + a * n;
    m_bStart = startPos() + b * n;
    m_bEnd = endPos() + b * n;
}

bool ApxEll::exempt(Vec2 p, bool normalsMeet, Vec2 normalsCross) const {
    if (!normalsMeet)
        return false;
    if (orient(startPos(), endPos(), p, kOrientTol) != (m_ccw ? 1 : -1))
        return false;
    // The range tested is what the arc leaves over around the crossing of the end normals, hence
    // the reversed sense.
    return inArcRange(p, ApxArc{normalsCross, startPos(), endPos(), !m_ccw});
}

double ApxEll::distance(Vec2 p) const {
    return ellipseDistance(p, ellipse(), startPos(), startDir(), endPos(), endDir(), m_ccw);
}

bool ApxEll::keepsSegment(const Vec2& p, const Vec2& q) {
    if (m_straight)
        return !segmentsIntersect(p, q, m_aStart, m_aEnd) && !segmentsIntersect(p, q, m_bStart, m_bEnd);
    const ApxSolve2 normals = intersectLines(startPos(), perp(startDir()), endPos(), perp(endDir()));
    const bool meet = normals.status == 1;
    if (!exempt(p, meet, normals.x) && !(m_hasLast && m_last == p)) {
        const double dp = distance(p);
        if (dp < m_lower || dp > m_upper)
            return false;
    }
    m_last = q;
    m_hasLast = true;
    if (!exempt(q, meet, normals.x)) {
        const double dq = distance(q);
        if (!(m_lower < dq && dq < m_upper))
            return false;
    }
    return true;
}

bool ApxEll::cornerNodes(const ApxElem& s, const ApxEll& ell, double fraction, bool segmentFirst,
                         ApxNode& from, ApxNode& to) {
    if (!ell.m_valid || ell.m_straight)
        return false;
    const double a = ell.m_d1 / 2.0;
    const double b = ell.m_d2 / 2.0;
    const Vec2 e = ell.m_axis;
    const Vec2 k = ell.m_centre;
    auto local = [&](Vec2 p) { return Vec2{dot(p - k, e), cross(e, p - k)}; };
    const Vec2 corner = segmentFirst ? ell.startPos() : ell.endPos();
    const Vec2 far = segmentFirst ? ell.endPos() : ell.startPos();
    double tc = ellipseAngle(local(corner), a);
    double tf = ellipseAngle(local(far), a);
    // From the corner into the arc the angle rises for an anticlockwise arc at its start or a
    // clockwise one at its end. Adding a full turn keeps it rising or falling throughout: 350 to
    // 20 degrees becomes 350 to 380, with its middle at 365 and not 185.
    if (segmentFirst == ell.m_ccw) {
        if (tc > tf)
            tf += 2.0 * std::numbers::pi;
    } else if (tc < tf) {
        tc += 2.0 * std::numbers::pi;
    }
    const Vec2 segVec = s.endPos() - s.startPos();
    const double segLength = length(segVec);
    const double chord = length(ell.endPos() - ell.startPos());
    if (segLength < kLengthTol || chord < kLengthTol)
        return false;
    // The cut is measured by the shorter side: with a segment of 4, a chord of 1 and a fraction of
    // 0.4, it takes 0.1 of the segment and 0.4 of the arc's angle.
    const double fracSeg = segLength > chord ? fraction * chord / segLength : fraction;
    const double fracEll = segLength > chord ? fraction : fraction * segLength / chord;
    const double t = tc + fracEll * (tf - tc);

    const Vec2 split = k + (a * std::cos(t)) * e + (b * std::sin(t)) * perp(e);
    const Vec2 tangentLocal{-std::sin(t) / b, std::cos(t) / a};
    Vec2 dir = tangentLocal.x * e + tangentLocal.y * perp(e);
    if ((cross(split - k, dir) > 0.0) != ell.m_ccw)
        dir = -1.0 * dir;
    dir = unit(dir);
    const Vec2 segDir = (1.0 / segLength) * segVec;
    const Vec2 onSeg = segmentFirst ? s.endPos() - fracSeg * segVec : s.startPos() + fracSeg * segVec;
    if (segmentFirst) {
        from = s.startNode();
        from.pos = onSeg;
        from.dir = segDir;
        to = ell.endNode();
        to.pos = split;
        to.dir = dir;
    } else {
        from = ell.startNode();
        from.pos = split;
        from.dir = dir;
        to = s.endNode();
        to.pos = onSeg;
        to.dir = segDir;
    }
    return true;
}

std::unique_ptr<ApxElem> ApxEll::buildTransition(const ApxElem& s, const ApxElem& n, double fraction,
                                                 bool segmentFirst) {
    const auto* ell = dynamic_cast<const ApxEll*>(&n);
    ApxNode from, to;
    if (n.kind() == kKindSeg || (ell && ell->straight())) {
        // straightCornerNodes takes s as the first of the two, so two straight elements are joined
        // only in that order.
        if (!segmentFirst || !straightCornerNodes(s, n, fraction, from, to))
            return nullptr;
        return std::make_unique<ApxEll>(from, to, 0.0);
    }
    if (!ell || !cornerNodes(s, *ell, fraction, segmentFirst, from, to))
        return nullptr;
    return std::make_unique<ApxEll>(from, to, 0.0);
}

} // namespace apx
