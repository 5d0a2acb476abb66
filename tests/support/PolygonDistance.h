#pragma once
// Distances to a plain polygon for tests that measure where a tool went against a drawn outline.
#include "geometry/gePoint2.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The nearest distance from (x, y) to the polygon's edges, negative inside it (even-odd).
inline double SignedDistance(const std::vector<gePoint2>& polygon, double x, double y) {
    double best = 1e300;
    bool inside = false;
    for (size_t k = 0, n = polygon.size(); k < n; ++k) {
        const gePoint2& a = polygon[k];
        const gePoint2& b = polygon[(k + 1) % n];
        const double dx = b.x - a.x, dy = b.y - a.y, lenSq = dx * dx + dy * dy;
        const double s = lenSq > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / lenSq, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(x - a.x - s * dx, y - a.y - s * dy));
        if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) / (b.y - a.y) * dx)
            inside = !inside;
    }
    return inside ? -best : best;
}
