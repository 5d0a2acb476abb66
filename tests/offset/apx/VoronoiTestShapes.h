#pragma once
// Shapes and band checks of the Voronoi-band tests, in library coordinates.
#include "offset/apx/ApxCurve.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace vtest {

using apx::ApxCurve;
using apx::Vec2;

inline std::unique_ptr<ApxCurve> closedCurve(const std::vector<Vec2>& pts) {
    auto c = std::make_unique<ApxCurve>(true);
    for (const Vec2& p : pts)
        c->addPoint(p);
    return c;
}

inline std::vector<Vec2> rectangle(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Anticlockwise samples of r(a) = radius + wave * sin(lobes * a) around (0.5, 0.5).
inline std::vector<Vec2> wavyCircle(int n, double radius, double wave, int lobes) {
    std::vector<Vec2> v;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * std::numbers::pi * i / n;
        const double r = radius + wave * std::sin(lobes * a);
        v.push_back({0.5 + r * std::cos(a), 0.5 + r * std::sin(a)});
    }
    return v;
}

// Even-odd count of the boundary segments crossed by the ray from x to the right.
inline int crossings(const apx::BandList& list, const Vec2& x) {
    int count = 0;
    for (const apx::BandPiece& p : list) {
        const Vec2 &a = p.start, &b = p.end;
        if ((a.y > x.y) == (b.y > x.y))
            continue;
        const double at = a.x + (x.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (at > x.x)
            ++count;
    }
    return count;
}

// x lies between the curve's upper and lower boundaries (closed boundaries, any piece order).
inline bool betweenBoundaries(const ApxCurve& c, const Vec2& x) {
    return (crossings(c.m_upper, x) + crossings(c.m_lower, x)) % 2 == 1;
}

} // namespace vtest
