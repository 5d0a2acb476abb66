#pragma once
// A 2D cubic Bezier segment: P0 start, P1 first control, P2 second control, P3 end.
#include "geometry/gePoint2.h"

struct geBezier2 {
    gePoint2 p[4];

    constexpr geBezier2() = default;
    constexpr geBezier2(const gePoint2& p0, const gePoint2& p1, const gePoint2& p2, const gePoint2& p3)
        : p{p0, p1, p2, p3} {}

    // The larger of the squared offset of the control span P1-P2 across the chord and the
    // squared distance of P2 from the chord line; 0 when that is below tolSq.
    double Flatness(double tolSq) const;
    // de Casteljau split at t = 0.5.
    void Halve(geBezier2& left, geBezier2& right) const;
};
