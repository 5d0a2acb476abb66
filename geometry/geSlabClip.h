#pragma once
// One axis of clipping the segment o + t v, t in [t0, t1], against the slab [lo, hi] (shared by
// the 2D and 3D box forms).  False when the segment misses the slab; `clipped` is set when the
// range shrank.
#include <cmath>

// Below this the segment runs parallel to the slab.
inline constexpr double kGeSlabParallelTolerance = 1e-14;

inline bool geClipSlab(double o, double v, double lo, double hi, double& t0, double& t1, bool& clipped) {
    if (std::fabs(v) < kGeSlabParallelTolerance)
        return lo <= o && o <= hi;
    const double tFar = ((v < 0.0 ? lo : hi) - o) / v;
    const double tNear = ((v < 0.0 ? hi : lo) - o) / v;
    if (t0 > tFar || tNear > t1)
        return false;
    if (t0 >= tNear && t1 <= tFar)
        return true;
    if (t0 < tNear)
        t0 = tNear;
    if (t1 > tFar)
        t1 = tFar;
    clipped = true;
    return true;
}
