#pragma once
// Shapes and band checks of the Voronoi-band tests, in library coordinates.
#include "offset/apx/ApxCurve.h"

#include <cmath>
#include <map>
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

// The closed loops of a boundary list: repeated pieces count once, and spurs (pieces with a loose
// end, such as the fill's short cuts towards input corners) are dropped.
inline std::vector<std::pair<Vec2, Vec2>> closedLoops(const apx::BandList& list) {
    auto key = [](const Vec2& v) { return std::pair{std::llround(v.x * 1e9), std::llround(v.y * 1e9)}; };
    std::map<std::pair<std::pair<long long, long long>, std::pair<long long, long long>>,
             std::pair<Vec2, Vec2>>
        unique;
    for (const apx::BandPiece& p : list) {
        auto a = key(p.start), b = key(p.end);
        if (a == b)
            continue;
        if (b < a)
            std::swap(a, b);
        unique[{a, b}] = {p.start, p.end};
    }
    bool changed = true;
    while (changed) {
        changed = false;
        std::map<std::pair<long long, long long>, int> degree;
        for (const auto& [k, seg] : unique) {
            ++degree[k.first];
            ++degree[k.second];
        }
        for (auto it = unique.begin(); it != unique.end();) {
            if (degree[it->first.first] < 2 || degree[it->first.second] < 2) {
                it = unique.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
    }
    std::vector<std::pair<Vec2, Vec2>> out;
    for (const auto& [k, seg] : unique)
        out.push_back(seg);
    return out;
}

// Even-odd count of the loop segments crossed by the ray from x to the right.
inline int crossings(const apx::BandList& list, const Vec2& x) {
    int count = 0;
    for (const auto& [a, b] : closedLoops(list)) {
        if ((a.y > x.y) == (b.y > x.y))
            continue;
        const double at = a.x + (x.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (at > x.x)
            ++count;
    }
    return count;
}

// x lies between the curve's upper and lower boundaries.
inline bool betweenBoundaries(const ApxCurve& c, const Vec2& x) {
    return (crossings(c.m_upper, x) + crossings(c.m_lower, x)) % 2 == 1;
}

} // namespace vtest
