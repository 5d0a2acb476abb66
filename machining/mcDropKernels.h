#pragma once

// The four-lane tests the drop accelerator's searches share (along lines, along slants and at a
// single drop): each in SSE2 where the processor has it, else the same sums lane by lane.

#include "machining/mcHeightGrid.h"
#include "machining/mcToolCutter.h"

#include <cmath>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace mcDropKernels {
inline constexpr float kNoTile = -std::numeric_limits<float>::max();
inline constexpr double kFloatEpsilon = std::numeric_limits<float>::epsilon();

// A squared distance (double) taken a hair nearer, so that float rounding of a cell's own squared
// distance never lets a bound fall below that cell's lift.
inline float Nearer(double d2) {
    return float(d2 * (1.0 - 1e-6));
}

// What the cutter rises to on cell (i, j) over (x, y), formed as its own search forms it; minus
// infinity where the cell lies beyond `r2` or has no height, so that it never wins.  Inline
// always: its callers keep the frame and the drop in registers, which a call would spill.
[[gnu::always_inline]] inline float CellLift(const mcToolCutter& cutter, const mcHeightGridFrame& f,
                                             const float* cells, int nx, int i, int j, double x, double y,
                                             float r2) {
    const float dx = f.OffsetX(i, x);
    const float dy = f.OffsetY(j, y);
    const float d2 = dx * dx + dy * dy;
    const float h = cells[size_t(j) * size_t(nx) + size_t(i)];
    if (d2 > r2 || h == utFloatGrid::kNoHeight)
        return -std::numeric_limits<float>::infinity();
    return h + f.originZ - cutter.SurfaceHeight(d2);
}

// Whether the root of `room` exceeds t, without taking the root: where t is negative, or where
// the room exceeds t squared (the roundings of either form lie far inside the filters' margin).
// A room below zero passes only with t negative: each caller masks what lies beyond its reach.
#if defined(__SSE2__)
inline __m128 RootsExceed(__m128 room, __m128 t) {
    return _mm_or_ps(_mm_cmplt_ps(t, _mm_setzero_ps()), _mm_cmpgt_ps(room, _mm_mul_ps(t, t)));
}
#else
inline bool RootExceeds(float room, float t) {
    return t < 0.0f || room > t * t;
}
#endif

// Four groups of rows of a column at squared distance `across` from a ball's axis: bit k set where
// group k's bound, less the split ball's rise at `across` (radius rho, squared rho2), exceeds
// `best`, and some row of it is within the ball's reach: where the root of the room left exceeds
// t = best - bound + rho (RootsExceed).
inline unsigned BallGroupsAbove(const float* bound, const float* rho, const float* rho2, float across,
                                float best) {
#if defined(__SSE2__)
    const __m128 room = _mm_sub_ps(_mm_loadu_ps(rho2), _mm_set1_ps(across));
    const __m128 t = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(best), _mm_loadu_ps(bound)), _mm_loadu_ps(rho));
    const __m128 above = RootsExceed(room, t);
    return unsigned(_mm_movemask_ps(_mm_and_ps(above, _mm_cmpge_ps(room, _mm_setzero_ps()))));
#else
    unsigned mask = 0;
    for (int k = 0; k < 4; ++k) {
        const float room = rho2[k] - across, t = (best - bound[k]) + rho[k];
        if (room >= 0.0f && RootExceeds(room, t))
            mask |= 1u << k;
    }
    return mask;
#endif
}

// Four cells of a column (heights v, squared distances down; across added): bit k set where a ball
// of `radius` resting on cell k rises above `best` within `reach2`: the root of the room left
// must exceed t = best - (v - radius) (RootsExceed).
inline unsigned BallCellsAbove(const float* v, const float* down, float across, float radius, float reach2,
                               float best) {
#if defined(__SSE2__)
    const __m128 d2 = _mm_add_ps(_mm_loadu_ps(down), _mm_set1_ps(across));
    const __m128 room = _mm_sub_ps(_mm_set1_ps(radius * radius), d2);
    const __m128 t = _mm_sub_ps(_mm_set1_ps(best), _mm_sub_ps(_mm_loadu_ps(v), _mm_set1_ps(radius)));
    const __m128 above = RootsExceed(room, t);
    return unsigned(_mm_movemask_ps(_mm_and_ps(above, _mm_cmple_ps(d2, _mm_set1_ps(reach2)))));
#else
    unsigned mask = 0;
    for (int k = 0; k < 4; ++k) {
        const float d2 = down[k] + across, t = best - (v[k] - radius);
        if (d2 <= reach2 && RootExceeds(radius * radius - d2, t))
            mask |= 1u << k;
    }
    return mask;
#endif
}
} // namespace mcDropKernels
