/*
 * Keeps a disc sector as its two arc ends around the corner point, with the radius derived from
 * the start. Every change therefore has to move both ends to the same distance.
 */
#include "offset/apx/TDisc.h"

#include "offset/apx/ApxPoint.h"

namespace apx {
namespace {
constexpr double kClipMargin = 1e-10;
}

TDisc::TDisc(ApxPoint* point, const Vec2& nIn, const Vec2& nOut, double x)
    : TPart(Disc, point), m_arcStart(point->pos + nIn * x), m_arcEnd(point->pos + nOut * x), m_ccw(x < 0.0) {}

double TDisc::radius() const {
    return distance(m_arcStart, pointPos());
}

ApxArc TDisc::arc() const {
    return {pointPos(), m_arcStart, m_arcEnd, m_ccw};
}

// Always succeeds, since scaling never uses up the radius: 10 becomes 8, then 6.4. The caller has
// to limit the number of shrinks.
bool TDisc::shrink() {
    const Vec2& p = pointPos();
    m_arcStart = p + (m_arcStart - p) * kShrinkFactor;
    m_arcEnd = p + (m_arcEnd - p) * kShrinkFactor;
    return true;
}

void TDisc::clipTo(const Vec2& x, int) {
    const Vec2& p = pointPos();
    const double d = distance(x, p);
    // Leaves the sector alone unless x cuts off more than the margin, so clipping never enlarges
    // it.
    if (d > radius() - kClipMargin)
        return;
    m_arcStart = p + normalised(m_arcStart - p) * d;
    m_arcEnd = p + normalised(m_arcEnd - p) * d;
}

double TDisc::extentSq(int, int) const {
    return distanceSq(m_arcStart, pointPos());
}

double TDisc::reachSq(int end) const {
    return extentSq(end, 0);
}

bool TDisc::contains(const Vec2& x) const {
    const double r = radius();
    return distanceSq(x, pointPos()) < r * r && inArcRange(x, arc(), ArcSpan::LessThanHalf);
}

} // namespace apx
