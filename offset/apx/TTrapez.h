#pragma once
// Trapezium beside one input segment (kind 4), or the triangle it becomes when its offset sides
// cross (kind 3). Corners S, E near the segment, S', E' far from it; a triangle keeps its apex in S'.
#include "offset/apx/TPart.h"

namespace apx {

class TTrapez : public TPart {
public:
    // One side of a band that contains the curve: near corners on the segment P-Q, far corners at
    // the signed offset x (mitred at points turning towards the side).
    TTrapez(ApxPoint* p, ApxPoint* q, double x);
    // One side of a one-sided band with offsets a and b (same sign).
    TTrapez(ApxPoint* p, ApxPoint* q, double a, double b);

    bool shrink() override;
    void clipTo(const Vec2& x, int end) override;
    double extentSq(int end, int mode) const override;
    double reachSq(int end) const override;

    // Answer of the construction's twist check (false: a one-sided band cannot be built here).
    bool isSound() const { return m_sound; }
    bool isTriangle() const { return m_kind == Triangle; }
    bool isClipped() const { return m_clipped; }

    const Vec2& s() const { return m_s; }
    const Vec2& e() const { return m_e; }
    const Vec2& sFar() const { return m_sFar; }
    const Vec2& eFar() const { return m_eFar; }
    const Vec2& apex() const { return m_sFar; }

    // Boundary counts as inside.
    bool contains(const Vec2& x) const;

private:
    bool twistCheck(double d);

    Vec2 m_s;
    Vec2 m_e;
    Vec2 m_sFar;
    Vec2 m_eFar;
    bool m_clipped = false;
    bool m_sound = true;
};

} // namespace apx
