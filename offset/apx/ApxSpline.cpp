/*
 * Shapes a cubic Bezier between two nodes, flattens it into a polyline, and runs hit and distance
 * tests on that polyline instead of the curve. The constructor or setControls builds the polyline;
 * setOffsets then stores the limits that keepsSegment compares signed distances with, so it must
 * come first. The last measured point is remembered between calls, so that a point shared by
 * consecutive input segments need not be measured twice. buildTransition shortens a segment and
 * its neighbour on paper and returns the spline that bridges the gap.
 */
#include "offset/apx/ApxSpline.h"

#include <limits>

namespace apx {

namespace {

// The handle length moved between the control points at |x| = 1, as a share of a third of the chord.
constexpr double kHandleShapeReach = 0.9;
// Control polygons this close to the origin in every coordinate are not split further.
constexpr double kTinyCoordinate = 1e-8;

Vec2 lerp(Vec2 a, Vec2 b, double t) {
    return a + t * (b - a);
}

} // namespace

ApxSpline::ApxSpline(const ApxNode& start, const ApxNode& end, double x, double tolerance)
    : ApxElem(start, end, kKindSpline), m_tol(tolerance), m_tolSq(tolerance * tolerance) {
    // Coincident ends give no chord to scale the handles by, so the element stays invalid with an
    // empty polyline and hitsPiece answers false.
    if (start.pos == end.pos)
        return;
    const double c = length(endPos() - startPos()) / 3.0;
    // The handles always add up to two thirds of the chord. For a chord of 3, x = 0 gives handles
    // 1 and 1, and x = 1 gives 1.9 and 0.1; as long as |x| stays within 1 neither handle reverses
    // its tangent.
    const double f = kHandleShapeReach * x * c;
    m_c1 = startPos() + (c + f) * startDir();
    m_c2 = endPos() - (c - f) * endDir();
    m_valid = true;
    flatten();
}

void ApxSpline::setControls(Vec2 c1, Vec2 c2) {
    m_c1 = c1;
    m_c2 = c2;
    m_polyline.clear();
    // The remembered point was measured against the old curve, so it must not pass unmeasured
    // against the new one.
    m_hasLast = false;
    flatten();
}

void ApxSpline::flatten() {
    m_polyline.clear();
    // Only the start is added here. Each finished part adds just its own end, so joints between
    // parts appear once.
    m_polyline.push_back(startPos());
    flattenPart(startPos(), m_c1, m_c2, endPos(), 0);
}

void ApxSpline::flattenPart(Vec2 p0, Vec2 b1, Vec2 b2, Vec2 p1, int depth) {
    const bool tiny = std::abs(p0.x) < kTinyCoordinate && std::abs(p0.y) < kTinyCoordinate &&
                      std::abs(b1.x) < kTinyCoordinate && std::abs(b1.y) < kTinyCoordinate &&
                      std::abs(b2.x) < kTinyCoordinate && std::abs(b2.y) < kTinyCoordinate &&
                      std::abs(p1.x) < kTinyCoordinate && std::abs(p1.y) < kTinyCoordinate;
    // The depth limit caps the result at 2^16 = 65536 chords. With a zero tolerance the strict
    // comparisons below can never hold, and this is what ends the recursion.
    if (tiny || depth >= kMaxFlattenDepth) {
        m_polyline.push_back(p1);
        return;
    }
    const Vec2 r = p1 - p0;
    const double rr = dot(r, r);
    bool flat;
    if (rr > 0.0) {
        // Dividing the squared cross product by rr gives the squared height over the chord line
        // without a root: chord length 10 and height 1 give 100 / 100 = 1.
        const double h1 = cross(r, b1 - p0);
        const double h2 = cross(r, b2 - p0);
        const Vec2 n = perp(r);
        // Height alone misses a handle that runs along the chord line past an end, where the curve
        // can overshoot with no height at all. Such a handle must also be shorter than the
        // tolerance.
        const bool b1Behind = orient(p0, p0 + n, b1, kOrientTol) == 1;
        const bool b2Beyond = orient(p1, p1 + n, b2, kOrientTol) == -1;
        flat = h1 * h1 / rr < m_tolSq && h2 * h2 / rr < m_tolSq &&
               (!b1Behind || dot(b1 - p0, b1 - p0) < m_tolSq) &&
               (!b2Beyond || dot(b2 - p1, b2 - p1) < m_tolSq);
    } else {
        // A closed control polygon has no chord: it is flat when its handles are short.
        flat = dot(b1 - p0, b1 - p0) < m_tolSq && dot(b2 - p1, b2 - p1) < m_tolSq;
    }
    if (flat) {
        m_polyline.push_back(p1);
        return;
    }
    // De Casteljau halving: mid lies on the curve and both halves share it. The first half is
    // flattened before the second, which keeps the polyline in curve order.
    const Vec2 l1 = 0.5 * (p0 + b1);
    const Vec2 h = 0.5 * (b1 + b2);
    const Vec2 r2 = 0.5 * (b2 + p1);
    const Vec2 l2 = 0.5 * (l1 + h);
    const Vec2 r1 = 0.5 * (h + r2);
    const Vec2 mid = 0.5 * (l2 + r1);
    flattenPart(p0, l1, l2, mid, depth + 1);
    flattenPart(mid, r1, r2, p1, depth + 1);
}

bool ApxSpline::isValid(bool) const {
    return m_valid;
}

bool ApxSpline::hitsPiece(const BandPiece& piece) const {
    if (m_polyline.size() < 2)
        return false;
    for (size_t i = 0; i + 1 < m_polyline.size(); ++i) {
        const Vec2 a = m_polyline[i];
        const Vec2 b = m_polyline[i + 1];
        switch (piece.kind) {
        case BandPiece::Line:
            if (segmentsIntersect(a, b, piece.start, piece.end))
                return true;
            break;
        case BandPiece::Arc:
            if (segmentCrossesArc(a, b, piece.asArc()))
                return true;
            break;
        case BandPiece::Polyline: {
            Vec2 from = piece.start;
            for (const Vec2& p : piece.inner) {
                if (segmentsIntersect(a, b, from, p))
                    return true;
                from = p;
            }
            // Closes the walk from the last inner point to the piece's end; with no inner points
            // this single test covers the whole piece.
            if (segmentsIntersect(a, b, from, piece.end))
                return true;
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

void ApxSpline::setOffsets(double a, double b) {
    m_upper = a;
    m_lower = b;
    if (m_polyline.empty() && m_valid)
        flatten();
}

// g is the smallest squared distance so far and left the side belonging to it. Chords, inner
// vertices and finally the two ends compete for it, and the root is taken once at the end.
double ApxSpline::signedDistance(Vec2 p) {
    double g = std::numeric_limits<double>::max();
    bool left = false;
    const size_t count = m_polyline.size();
    for (size_t i = 0; i + 1 < count; ++i) {
        const Vec2 h = m_polyline[i];
        const Vec2 l = m_polyline[i + 1];
        const Vec2 o = l - h;
        const Vec2 n = perp(o);
        const double oo = dot(o, o);
        // A chord counts only when p lies between the normals at its two ends; a chord of no
        // length is skipped before the division by oo.
        if (oo > 0.0 && orient(h, h + n, p, kOrientTol) != 1 && orient(l, l + n, p, kOrientTol) != -1) {
            const double c = cross(o, p - l);
            const double dd = c * c / oo;
            if (dd < g) {
                g = dd;
                left = orient(h, l, p, kOrientTol) == 1;
            }
        }
        // Outside a bend lies a wedge that neither chord's strip covers, and there the turn
        // decides the side. Going east and then south is a right turn, so the wedge between the
        // north and east normals is on the left.
        if (i + 2 < count && dot(p - l, p - l) < g) {
            const Vec2 next = m_polyline[i + 2] - l;
            const int turn = orient(h, l, l + next, kOrientTol);
            const double dl = dot(p - l, p - l);
            if (turn == -1) {
                if (inArcRange(p, ApxArc{l, l + n, l + perp(next), false})) {
                    g = dl;
                    left = true;
                }
            } else if (turn == 0) {
                g = dl;
                left = orient(h, l, p, kOrientTol) == 1;
            } else if (inArcRange(p, ApxArc{l, l - n, l - perp(next), true})) {
                g = dl;
                left = false;
            }
        }
    }
    // At the ends the side follows the end's tangent line; a point on that line keeps the side found.
    auto endPoint = [&](Vec2 q, Vec2 dir) {
        const double dq = dot(p - q, p - q);
        if (dq < g) {
            g = dq;
            const int side = orient(q, q + dir, p, kOrientTol);
            if (side != 0)
                left = side == 1;
        }
    };
    endPoint(startPos(), startDir());
    endPoint(endPos(), endDir());
    m_last = p;
    m_hasLast = true;
    const double d = std::sqrt(g);
    return left ? d : -d;
}

bool ApxSpline::passes(Vec2 p) {
    if (m_hasLast && m_last == p)
        return true;
    // A point on the inner side of the chord, but outside the wedge the curve spans around the
    // meeting point of its end normals, passes unmeasured. With the start at (0,0) heading +x and
    // the end at (1,1) heading +y, the normals meet at (0,1), and (-1,2) passes this way.
    const ApxSolve2 normals = intersectLines(startPos(), perp(startDir()), endPos(), perp(endDir()));
    const bool meet = normals.status == 1;
    const bool turnsLeft = orient(startPos(), startPos() + startDir(), endPos(), kOrientTol) == 1;
    if (meet && orient(startPos(), endPos(), p, kOrientTol) == (turnsLeft ? 1 : -1) &&
        inArcRange(p, ApxArc{normals.x, startPos(), endPos(), !turnsLeft}))
        return true;
    const double d = signedDistance(p);
    // The comparison is strict and narrowed by kLengthTol on both sides, so a point on a limit
    // fails.
    return m_lower + kLengthTol < d && d < m_upper - kLengthTol;
}

bool ApxSpline::keepsSegment(const Vec2& p, const Vec2& q) {
    // Only the two end points are tested, not the stretch between them, and q is not measured once
    // p has failed.
    return passes(p) && passes(q);
}

ApxSpline::Transition ApxSpline::buildTransition(const ApxElem& s, const ApxElem& n, double fraction,
                                                 bool segmentFirst, double tolerance) {
    Transition result;
    ApxNode from, to;
    // Two straight elements get a transition only when s comes first. Here and below, a null
    // element in the result means that none could be built.
    if (n.kind() == kKindSeg) {
        if (segmentFirst && straightCornerNodes(s, n, fraction, from, to))
            result.element = std::make_unique<ApxSpline>(from, to, 0.0, tolerance);
        return result;
    }
    const auto* spline = dynamic_cast<const ApxSpline*>(&n);
    if (!spline || !spline->m_valid)
        return result;
    const Vec2 segVec = s.endPos() - s.startPos();
    const double m = length(segVec);
    const double o = length(n.endPos() - n.startPos());
    if (m < kLengthTol || o < kLengthTol)
        return result;
    // Both cuts are scaled to the same share of the shorter chord. With fraction 0.25, m = 10 and
    // o = 4, fracSeg is 0.1 and fracSpline 0.25, so each cut measures 1 along its chord.
    const double fracSeg = o > m ? fraction : fraction * o / m;
    const double fracSpline = o > m ? fraction * m / o : fraction;
    // The cut is counted from the spline's end next to the segment: its start when the segment
    // comes first, otherwise its end.
    const double t = segmentFirst ? fracSpline : 1.0 - fracSpline;
    const Vec2 p0 = n.startPos(), b1 = spline->m_c1, b2 = spline->m_c2, p1 = n.endPos();
    // De Casteljau at t: u1 and u2 become the controls of the part before split, q2 and a1 those
    // of the part after it.
    const Vec2 u1 = lerp(p0, b1, t);
    const Vec2 q1 = lerp(b1, b2, t);
    const Vec2 a1 = lerp(b2, p1, t);
    const Vec2 u2 = lerp(u1, q1, t);
    const Vec2 q2 = lerp(q1, a1, t);
    const Vec2 split = lerp(u2, q2, t);
    const Vec2 splitDir = unit(q2 - u2);
    const Vec2 segDir = (1.0 / m) * segVec;
    if (segmentFirst) {
        // The whole node is copied first so that its other fields carry over; only position and
        // direction are replaced.
        from = s.startNode();
        from.pos = s.endPos() - fracSeg * segVec;
        from.dir = segDir;
        to = n.endNode();
        to.pos = split;
        to.dir = splitDir;
        // These describe the part of n that remains, from split to its end. n itself is not
        // changed here, so the caller has to apply them.
        result.c1 = q2;
        result.c2 = a1;
    } else {
        from = n.startNode();
        from.pos = split;
        from.dir = splitDir;
        to = s.endNode();
        to.pos = s.startPos() + fracSeg * segVec;
        to.dir = segDir;
        result.c1 = u1;
        result.c2 = u2;
    }
    result.hasControls = true;
    result.element = std::make_unique<ApxSpline>(from, to, 0.0, tolerance);
    return result;
}

} // namespace apx
