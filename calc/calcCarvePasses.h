#pragma once
// The pass count of the carvings that step down to a depth in equal passes (prism carving,
// fluting): depth / stepdown truncated, one more when the rest exceeds 5 % of the stepdown, at
// least 1.  0 for a stepdown not above 0 (no passes can be planned).
#include <algorithm>
#include <cmath>

inline int calcCarvePassCount(double depth, double stepdown) {
    if (!(stepdown > 0.0) || !std::isfinite(depth))
        return 0;
    const double u = std::fabs(depth);
    int n = int(u / stepdown);
    if (u - n * stepdown > 0.05 * stepdown)
        ++n;
    return std::max(n, 1);
}
