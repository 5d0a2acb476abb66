#pragma once
// Disc sector at a corner, on the outer side of the turn, for a band that contains the curve.
#include "offset/apx/ApxPredicates.h"
#include "offset/apx/TPart.h"

namespace apx {

class TDisc : public TPart {
public:
    // x is the signed radius: arc from P + x nIn to P + x nOut, anticlockwise when x < 0.
    TDisc(ApxPoint* point, const Vec2& nIn, const Vec2& nOut, double x);

    bool shrink() override;
    void clipTo(const Vec2& x, int end) override;
    double extentSq(int end, int mode) const override;
    double reachSq(int end) const override;

    const Vec2& arcStart() const { return m_arcStart; }
    const Vec2& arcEnd() const { return m_arcEnd; }
    bool ccw() const { return m_ccw; }
    double radius() const;
    ApxArc arc() const;
    // Boundary counts as inside.
    bool contains(const Vec2& x) const;

private:
    Vec2 m_arcStart;
    Vec2 m_arcEnd;
    bool m_ccw;
};

} // namespace apx
