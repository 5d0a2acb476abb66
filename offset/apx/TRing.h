#pragma once
// Ring sector at a corner, for a band that lies wholly on one side of the curve.
#include "offset/apx/ApxPredicates.h"
#include "offset/apx/TPart.h"

namespace apx {

class TRing : public TPart {
public:
    // a and b are the band's offsets (both of one sign); the inner radius is the smaller in magnitude.
    TRing(ApxPoint* point, const Vec2& nIn, const Vec2& nOut, double a, double b);

    bool shrink() override;
    void clipTo(const Vec2& x, int end) override;
    double extentSq(int end, int mode) const override;
    double reachSq(int end) const override;

    const Vec2& innerStart() const { return m_innerStart; }
    const Vec2& innerEnd() const { return m_innerEnd; }
    const Vec2& outerStart() const { return m_outerStart; }
    const Vec2& outerEnd() const { return m_outerEnd; }
    bool ccw() const { return m_ccw; }
    double innerRadius() const;
    double outerRadius() const;
    ApxArc innerArc() const;
    ApxArc outerArc() const;
    bool contains(const Vec2& x) const;

private:
    Vec2 m_innerStart;
    Vec2 m_innerEnd;
    Vec2 m_outerStart;
    Vec2 m_outerEnd;
    bool m_ccw;
};

} // namespace apx
