/*
 * Builds the four-cornered piece of a band beside one segment and keeps it well formed as it gets
 * smaller. Both constructors place the corners and then run twistCheck, which turns crossing sides
 * into a triangle. From there shrink and clipTo move the far corners and can turn a triangle back
 * into a trapezium, while extentSq, reachSq and contains measure the present shape. In the
 * triangle kind m_eFar is stale, so code has to test m_kind before reading that corner.
 */
#include "offset/apx/TTrapez.h"

#include "offset/apx/ApxElem.h"
#include "offset/apx/ApxPoint.h"
#include "offset/apx/ApxPredicates.h"

#include <algorithm>

namespace apx {
namespace {

// Corner at signed offset d beside point pt of the segment with unit left normal v: the plain offset
// where the point lies on the outer side of the band, the mitre along the point's own normal where
// it turns towards the band.
Vec2 corner(const ApxPoint* pt, const Vec2& v, double d, bool mitre) {
    if (!mitre)
        return pt->pos + v * d;
    // Dividing by c keeps the perpendicular distance to the segment at d: with d = 1 and 45
    // degrees between the normals, c is about 0.707 and the corner lies 1.414 along r.
    const Vec2 r = perp(pt->dir);
    const double c = dot(v, r);
    return pt->pos + r * (d / c);
}

} // namespace

TTrapez::TTrapez(ApxPoint* p, ApxPoint* q, double x) : TPart(Trapez, p) {
    const Vec2 v = perp(normalised(q->pos - p->pos));
    // Towards the left side a left turn mitres, towards the right side a right turn.
    const int inward = x > 0.0 ? ApxPoint::LeftTurn : ApxPoint::RightTurn;
    m_s = p->pos;
    m_e = q->pos;
    m_sFar = corner(p, v, x, p->vertexType == inward);
    m_eFar = corner(q, v, x, q->vertexType == inward);
    twistCheck(x);
}

TTrapez::TTrapez(ApxPoint* p, ApxPoint* q, double a, double b) : TPart(Trapez, p) {
    const Vec2 v = perp(normalised(q->pos - p->pos));
    // The pair is expected with a >= b: (3, 1) gives near 1 and far 3, (-1, -3) gives near -1 and
    // far -3.
    const double nearOff = a > 0.0 ? b : a;
    const double farOff = a > 0.0 ? a : b;
    const int inward = a > 0.0 ? ApxPoint::LeftTurn : ApxPoint::RightTurn;
    m_s = corner(p, v, nearOff, p->vertexType == inward);
    m_e = corner(q, v, nearOff, q->vertexType == inward);
    m_sFar = corner(p, v, farOff, p->vertexType == inward);
    m_eFar = corner(q, v, farOff, q->vertexType == inward);
    m_sound = twistCheck(a);
}

bool TTrapez::twistCheck(double d) {
    bool sound = true;
    if (d > 0.0)
        sound = orient(m_s, m_sFar, m_eFar) != 1 && orient(m_e, m_eFar, m_sFar) != -1;
    else if (d < 0.0)
        sound = orient(m_s, m_sFar, m_eFar) != -1 && orient(m_e, m_eFar, m_sFar) != 1;
    if (sound)
        return true;
    const ApxSolve2 hit = intersectLines(m_s, m_sFar - m_s, m_e, m_eFar - m_e);
    const Vec2 apex = hit.status == 1 ? hit.x : Vec2{};
    m_sFar = apex;
    m_kind = Triangle;
    const Vec2& p = pointPos();
    // A one-sided band can use the triangle only if the near corner is closer to the input point
    // than the apex, so that the sides meet beyond the near edge.
    return distance(m_s, p) <= distance(apex, p) - kLengthTol;
}

bool TTrapez::shrink() {
    if (m_kind == Triangle) {
        const Vec2 apex = m_sFar;
        // Both sides are cut by the same factor, which keeps the new far edge parallel to the near
        // one.
        m_sFar = m_s + (apex - m_s) * kShrinkFactor;
        m_eFar = m_e + (apex - m_e) * kShrinkFactor;
        m_kind = Trapez;
    } else if (m_clipped) {
        // Lower the higher far corner only, until both sides stand level again.
        const Vec2 m = perp(m_e - m_s);
        // m is not normalised; both heights carry the same factor, the length of the near edge,
        // which does not change the comparison.
        const double hs = std::abs(dot(m, m_sFar - m_s));
        const double he = std::abs(dot(m, m_eFar - m_e));
        if (hs >= he) {
            m_sFar = m_s + (m_sFar - m_s) * kShrinkFactor;
            if (he >= std::abs(dot(m, m_sFar - m_s)))
                m_clipped = false;
        } else {
            m_eFar = m_e + (m_eFar - m_e) * kShrinkFactor;
            if (hs >= std::abs(dot(m, m_eFar - m_e)))
                m_clipped = false;
        }
    } else {
        m_sFar = m_s + (m_sFar - m_s) * kShrinkFactor;
        m_eFar = m_e + (m_eFar - m_e) * kShrinkFactor;
    }
    const Vec2& p = pointPos();
    // False means that the start side has no usable depth left.
    return distance(m_sFar, p) - kLengthTol > distance(m_s, p);
}

void TTrapez::clipTo(const Vec2& x, int end) {
    if (m_kind == Triangle) {
        const Vec2 apex = m_sFar;
        if (end == 0) {
            if (distance(x, m_s) <= distance(apex, m_s) - kLengthTol) {
                // Cutting the start side leaves the end side reaching the old apex, which
                // therefore becomes m_eFar.
                m_sFar = x;
                m_eFar = apex;
                m_kind = Trapez;
                m_clipped = true;
            }
        } else if (distance(x, m_e) <= distance(apex, m_e) - kLengthTol) {
            m_eFar = x;
            m_kind = Trapez;
            m_clipped = true;
        }
        return;
    }
    if (end == 0) {
        if (distance(x, m_s) <= distance(m_sFar, m_s) - kLengthTol) {
            m_sFar = x;
            m_clipped = true;
        }
    } else if (distance(x, m_e) <= distance(m_eFar, m_e) - kLengthTol) {
        m_eFar = x;
        m_clipped = true;
    }
}

double TTrapez::extentSq(int end, int mode) const {
    if (mode == 1)
        return reachSq(end);
    const Vec2 m = perp(normalised(m_e - m_s));
    if (m_kind == Triangle) {
        const double h = dot(m, m_sFar - m_s);
        return h * h;
    }
    const double hs = dot(m, m_sFar - m_s);
    const double he = dot(m, m_eFar - m_e);
    if (end == 0)
        return hs * hs;
    if (end == 1)
        return he * he;
    return std::max(hs * hs, he * he);
}

double TTrapez::reachSq(int end) const {
    // A triangle's sides at both ends run to its apex.
    if (m_kind == Triangle)
        return end == 0 ? distanceSq(m_sFar, m_s) : distanceSq(m_sFar, m_e);
    return end == 0 ? distanceSq(m_sFar, m_s) : distanceSq(m_eFar, m_e);
}

bool TTrapez::contains(const Vec2& x) const {
    // The corners run S, E, E', S', anticlockwise for a left part and clockwise for a right one,
    // so the orientation that means outside flips.
    const int outer = isLeftPart() ? -1 : 1;
    auto notOutside = [&](const Vec2& a, const Vec2& b) { return orient(a, b, x) != outer; };
    if (m_kind == Triangle)
        return notOutside(m_s, m_e) && notOutside(m_e, m_sFar) && notOutside(m_sFar, m_s);
    return notOutside(m_s, m_e) && notOutside(m_e, m_eFar) && notOutside(m_eFar, m_sFar) &&
           notOutside(m_sFar, m_s);
}

} // namespace apx
