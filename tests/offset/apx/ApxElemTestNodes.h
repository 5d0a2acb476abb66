#pragma once
// Band nodes and small geometry helpers for the element tests.
#include "offset/apx/ApxNode.h"
#include "offset/apx/Vec2.h"

#include <cmath>

namespace apxtest {

inline apx::ApxNode node(apx::Vec2 pos, apx::Vec2 dir) {
    apx::ApxNode n;
    n.pos = pos;
    n.dir = apx::normalised(dir);
    return n;
}

inline apx::Vec2 polar(double r, double degrees) {
    const double a = degrees * 3.141592653589793 / 180.0;
    return {r * std::cos(a), r * std::sin(a)};
}

// Unit tangent of a circle about centre at p, in the circle's direction of travel.
inline apx::Vec2 circleTangent(apx::Vec2 centre, apx::Vec2 p, bool ccw) {
    const apx::Vec2 t = apx::normalised(apx::perp(p - centre));
    return ccw ? t : -t;
}

} // namespace apxtest
