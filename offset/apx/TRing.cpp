/*
 * Keeps a ring sector as four corner points around the corner point. Shrinking and clipping move
 * only the outer arc; the inner one stays where the constructor put it.
 */
#include "offset/apx/TRing.h"

#include "offset/apx/ApxElem.h"
#include "offset/apx/ApxPoint.h"

namespace apx {

TRing::TRing(ApxPoint* point, const Vec2& nIn, const Vec2& nOut, double a, double b)
    : TPart(Ring, point), m_ccw(a < 0.0) {
    // Picks the value nearer zero as inner, given a > b: 5 and 2 give inner 2, outer 5, clockwise;
    // -2 and -5 give inner -2, outer -5, anticlockwise.
    const double inner = a > 0.0 ? b : a;
    const double outer = a > 0.0 ? a : b;
    const Vec2& p = point->pos;
    m_innerStart = p + nIn * inner;
    m_innerEnd = p + nOut * inner;
    m_outerStart = p + nIn * outer;
    m_outerEnd = p + nOut * outer;
}

double TRing::innerRadius() const {
    return distance(m_innerStart, pointPos());
}

double TRing::outerRadius() const {
    return distance(m_outerStart, pointPos());
}

ApxArc TRing::innerArc() const {
    return {pointPos(), m_innerStart, m_innerEnd, m_ccw};
}

ApxArc TRing::outerArc() const {
    return {pointPos(), m_outerStart, m_outerEnd, m_ccw};
}

bool TRing::shrink() {
    const Vec2& p = pointPos();
    m_outerStart = p + (m_outerStart - p) * kShrinkFactor;
    m_outerEnd = p + (m_outerEnd - p) * kShrinkFactor;
    // With inner radius 2, an outer radius of 5 goes to 4, 3.2, 2.56 and 2.048, and the fifth
    // shrink fails at about 1.64. The reduced ends are kept even then.
    return outerRadius() - kLengthTol > innerRadius();
}

void TRing::clipTo(const Vec2& x, int) {
    const Vec2& p = pointPos();
    const double d = distance(x, p);
    if (outerRadius() < d)
        return;
    m_outerStart = p + normalised(m_outerStart - p) * d;
    m_outerEnd = p + normalised(m_outerEnd - p) * d;
}

double TRing::extentSq(int, int) const {
    // Measures the ring's thickness, not its radius.
    return distanceSq(m_outerStart, m_innerStart);
}

double TRing::reachSq(int end) const {
    return extentSq(end, 0);
}

bool TRing::contains(const Vec2& x) const {
    const double d = distance(x, pointPos());
    // Both arcs span the same angle, so testing the inner one is enough.
    return outerRadius() > d - kLengthTol && innerRadius() < d + kLengthTol &&
           inArcRange(x, innerArc(), ArcSpan::LessThanHalf);
}

} // namespace apx
