#include "machining/mcDropAccelerator.h"

#include "machining/mcHeightGrid.h"
#include "machining/mcTool.h"
#include "machining/mcToolCutter.h"
#include "machining/mcVectorTargets.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace {
constexpr float kNoTile = -std::numeric_limits<float>::max();
constexpr double kFloatEpsilon = std::numeric_limits<float>::epsilon();
// A line's columns are read this many columns ahead of the tool, so that they are in cache as it
// reaches them; a grid row's cells of neighbouring diagonal columns share a cache line, so those
// are fetched once every kPrefetchEvery.
constexpr int kPrefetchColumns = 32;
constexpr int kPrefetchEvery = 8;

// A squared distance (double) taken a hair nearer, so that float rounding of a cell's own squared
// distance never lets a bound fall below that cell's lift.
float Nearer(double d2) {
    return float(d2 * (1.0 - 1e-6));
}

// The floor (the ceiling) of v, within the range of int: without a call where the target lacks
// a rounding instruction.
inline int FloorToInt(double v) {
    const int t = int(v);
    return t - (v < double(t) ? 1 : 0);
}
inline int CeilToInt(double v) {
    const int t = int(v);
    return t + (v > double(t) ? 1 : 0);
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

// Of the cells from i0 to i1 in rows j0 to j1 (at most three of each), the one on which a ball of `radius`
// over (x, y) rests highest by its own formula in float (its height plus the root of the room left),
// the first in row order among equals; false where none has a height within `r2`.
// Out of line: inlined, it costs the drops along lines (which start from one cell) registers.
[[gnu::noinline]] MC_AVX2_CLONES bool LikeliestCell(const mcHeightGridFrame& f, const float* cells, int nx,
                                                    int i0, int i1, int j0, int j1, double x, double y,
                                                    float radius, float r2, int& bestI, int& bestJ) {
    if (i1 < i0 || j1 < j0)
        return false;
    const float lowest = -std::numeric_limits<float>::max();
#if defined(__SSE2__)
    // A row's cells side by side: a lane past the last column repeats it, masked off.  The
    // offsets are formed as OffsetX and OffsetY form them, two at a time.
    const int last = i1 - i0, rows = j1 - j0 + 1;
    const auto offsets = [](float origin, float cell, double at, int a, int b) {
        const __m128d place =
            _mm_add_pd(_mm_set1_pd(double(origin)),
                       _mm_mul_pd(_mm_setr_pd(double(a), double(b)), _mm_set1_pd(double(cell))));
        return _mm_cvtpd_ps(_mm_sub_pd(place, _mm_set1_pd(at)));
    };
    const __m128 dx =
        _mm_movelh_ps(offsets(f.originX, f.cellX, x, i0, i0 + std::min(1, last)),
                      offsets(f.originX, f.cellX, x, i0 + std::min(2, last), i0 + std::min(3, last)));
    const __m128 dx2 = _mm_mul_ps(dx, dx);
    const __m128 dy = _mm_movelh_ps(offsets(f.originY, f.cellY, y, j0, j0 + std::min(1, rows - 1)),
                                    offsets(f.originY, f.cellY, y, j0 + std::min(2, rows - 1), j1));
    float dy2[4];
    _mm_storeu_ps(dy2, _mm_mul_ps(dy, dy));
    const __m128 used = _mm_cmplt_ps(_mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f), _mm_set1_ps(float(last + 1)));
    const __m128 floor = _mm_set1_ps(lowest), reach2 = _mm_set1_ps(r2),
                 radius2 = _mm_set1_ps(radius * radius);
    const __m128 none = _mm_set1_ps(utFloatGrid::kNoHeight);
    __m128 lifts[3] = {floor, floor, floor}, most = floor;
    for (int r = 0; r < rows; ++r) {
        const __m128 d2 = _mm_add_ps(dx2, _mm_set1_ps(dy2[r]));
        const float* row = cells + size_t(j0 + r) * size_t(nx) + size_t(i0);
        // Three cells as one pair and one more, never reading past the window's last.
        const __m128 h =
            last == 2
                ? _mm_movelh_ps(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row))),
                                _mm_load_ss(row + 2))
                : _mm_setr_ps(row[0], row[std::min(1, last)], row[std::min(2, last)], row[std::min(3, last)]);
        const __m128 room = _mm_max_ps(_mm_sub_ps(radius2, d2), _mm_setzero_ps());
        const __m128 lift = _mm_add_ps(h, _mm_sqrt_ps(room));
        const __m128 weighed = _mm_and_ps(_mm_and_ps(used, _mm_cmple_ps(d2, reach2)),
                                          _mm_and_ps(_mm_cmpneq_ps(h, none), _mm_cmpgt_ps(lift, floor)));
        lifts[r] = _mm_or_ps(_mm_and_ps(weighed, lift), _mm_andnot_ps(weighed, floor));
        most = _mm_max_ps(most, lifts[r]);
    }
    most = _mm_max_ps(most, _mm_movehl_ps(most, most));
    const __m128 highest = _mm_max_ps(most, _mm_shuffle_ps(most, most, _MM_SHUFFLE(0, 0, 0, 1)));
    if (!(_mm_cvtss_f32(highest) > lowest))
        return false;
    // The first in row order among the lanes that reach it (one does), without a branch per row.
    const __m128 top = _mm_shuffle_ps(highest, highest, 0);
    const unsigned at = unsigned(_mm_movemask_ps(_mm_cmpeq_ps(lifts[0], top))) |
                        unsigned(_mm_movemask_ps(_mm_cmpeq_ps(lifts[1], top))) << 4 |
                        unsigned(_mm_movemask_ps(_mm_cmpeq_ps(lifts[2], top))) << 8;
    const int first = std::countr_zero(at);
    bestI = i0 + (first & 3);
    bestJ = j0 + (first >> 2);
    return true;
#else
    float likeliest = lowest;
    bool found = false;
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            const float dx = f.OffsetX(i, x);
            const float dy = f.OffsetY(j, y);
            const float d2 = dx * dx + dy * dy;
            const float h = cells[size_t(j) * size_t(nx) + size_t(i)];
            const float lift = h + std::sqrt(std::max(0.0f, radius * radius - d2));
            if (d2 <= r2 && h != utFloatGrid::kNoHeight && lift > likeliest) {
                likeliest = lift;
                bestI = i;
                bestJ = j;
                found = true;
            }
        }
    return found;
#endif
}

// Whether the root of `room` exceeds t, without taking the root: where t is negative, or where
// the room exceeds t squared (the roundings of either form lie far inside the filters' margin).
// A room below zero passes only with t negative: each caller masks what lies beyond its reach.
#if defined(__SSE2__)
__m128 RootsExceed(__m128 room, __m128 t) {
    return _mm_or_ps(_mm_cmplt_ps(t, _mm_setzero_ps()), _mm_cmpgt_ps(room, _mm_mul_ps(t, t)));
}
#else
bool RootExceeds(float room, float t) {
    return t < 0.0f || room > t * t;
}
#endif

// A ball's squared distance across taken this much short along a line, for the roundings of the
// cutter's own sum and surface and of the float split of its surface.
float BallAcrossSlack(double radius2) {
    return float(16.0 * radius2 * kFloatEpsilon);
}

// Four groups of rows of a column at squared distance `across` from a ball's axis: bit k set where
// group k's bound, less the split ball's rise at `across` (radius rho, squared rho2), exceeds
// `best`, and some row of it is within the ball's reach: where the root of the room left exceeds
// t = best - bound + rho (RootsExceed).
unsigned BallGroupsAbove(const float* bound, const float* rho, const float* rho2, float across, float best) {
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

// Four bounds at squared distances `across` (less `slack`) from a ball's axis: bit k set where
// bound k, less the rise of a ball of `radius` (squared radius `radius2`, rounded up) at its
// distance, exceeds `best` within `reach2` (RootsExceed, as the groups' test).
unsigned BallRisesAbove(const float* bound, const float* across, float slack, float radius, float radius2,
                        float reach2, float best) {
#if defined(__SSE2__)
    const __m128 d2 = _mm_loadu_ps(across);
    const __m128 room = _mm_sub_ps(_mm_set1_ps(radius2), _mm_sub_ps(d2, _mm_set1_ps(slack)));
    const __m128 t = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(best), _mm_loadu_ps(bound)), _mm_set1_ps(radius));
    const __m128 above = RootsExceed(room, t);
    return unsigned(_mm_movemask_ps(_mm_and_ps(above, _mm_cmple_ps(d2, _mm_set1_ps(reach2)))));
#else
    unsigned mask = 0;
    for (int k = 0; k < 4; ++k) {
        const float room = radius2 - (across[k] - slack), t = (best - bound[k]) + radius;
        if (across[k] <= reach2 && RootExceeds(room, t))
            mask |= 1u << k;
    }
    return mask;
#endif
}

// The squared distances along a line from the drop at `along` to four columns at `at`, formed as
// the cells' own test forms them.
void ColumnAcross(const double* at, double along, float* across) {
#if defined(__SSE2__)
    const __m128d from = _mm_set1_pd(along);
    const __m128 d = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(_mm_loadu_pd(at), from)),
                                   _mm_cvtpd_ps(_mm_sub_pd(_mm_loadu_pd(at + 2), from)));
    _mm_storeu_ps(across, _mm_mul_ps(d, d));
#else
    for (int k = 0; k < 4; ++k) {
        const float d = float(at[k] - along);
        across[k] = d * d;
    }
#endif
}

// The same for four spans of `span` columns, the first starting at column `first`: each at
// its nearest column's distance (its rounding keeps the columns' order, so no column of a span is
// nearer), zero for a span around the drop.
[[gnu::always_inline]] inline void SpanAcross(const double* at, int first, int span, double along,
                                              float* across) {
#if defined(__SSE2__)
    // Two spans at a time: the larger of how far each starts ahead and ends behind, or zero.
    const __m128d from = _mm_set1_pd(along), zero = _mm_setzero_pd();
    const auto gaps = [&](int k) {
        const double* lo = at + first + k * span;
        const __m128d ahead = _mm_sub_pd(_mm_setr_pd(lo[0], lo[span]), from);
        const __m128d behind = _mm_sub_pd(from, _mm_setr_pd(lo[span - 1], lo[2 * span - 1]));
        return _mm_cvtpd_ps(_mm_max_pd(_mm_max_pd(ahead, behind), zero));
    };
    const __m128 d = _mm_movelh_ps(gaps(0), gaps(2));
    _mm_storeu_ps(across, _mm_mul_ps(d, d));
#else
    for (int k = 0; k < 4; ++k) {
        const double lo = at[first + k * span] - along, hi = at[first + k * span + span - 1] - along;
        const float d = float(std::max({lo, -hi, 0.0}));
        across[k] = d * d;
    }
#endif
}

// Four cells of a column (heights v, squared distances down; across added): bit k set where a ball
// of `radius` resting on cell k rises above `best` within `reach2`: the root of the room left
// must exceed t = best - (v - radius) (RootsExceed).
unsigned BallCellsAbove(const float* v, const float* down, float across, float radius, float reach2,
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

// The same for four cells of a bucket along a segment: distances along from the bucket's start `t`,
// squared distances across `q`, the drop at `along` from the bucket's start; `slack` is taken off
// every squared distance for the roundings of its parts.
unsigned BallSlantCellsAbove(const float* v, const float* t, const float* q, float along, float slack,
                             float radius, float reach2, float best) {
#if defined(__SSE2__)
    const __m128 dt = _mm_sub_ps(_mm_loadu_ps(t), _mm_set1_ps(along));
    const __m128 d2 = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(dt, dt), _mm_loadu_ps(q)), _mm_set1_ps(slack));
    const __m128 room = _mm_sub_ps(_mm_set1_ps(radius * radius), d2);
    const __m128 above =
        RootsExceed(room, _mm_sub_ps(_mm_set1_ps(best), _mm_sub_ps(_mm_loadu_ps(v), _mm_set1_ps(radius))));
    return unsigned(_mm_movemask_ps(_mm_and_ps(above, _mm_cmple_ps(d2, _mm_set1_ps(reach2)))));
#else
    unsigned mask = 0;
    for (int k = 0; k < 4; ++k) {
        const float dt = t[k] - along;
        const float d2 = dt * dt + q[k] - slack;
        if (d2 <= reach2 && RootExceeds(radius * radius - d2, best - (v[k] - radius)))
            mask |= 1u << k;
    }
    return mask;
#endif
}

// Where the cells from `near` to `far` past the start of a bucket starting `start` past the drop lie
// along, taken `pad` longer at either end: how far they lie wholly ahead of the drop and wholly
// behind it (at most one positive); their distance from the drop is the larger, or zero.
struct SlantGap {
    float ahead, behind;
    float Distance() const { return std::max({ahead, behind, 0.0f}); }
};
inline SlantGap GapOf(float start, float near, float far, float pad) {
    return {start + near - pad, -(start + far + pad)};
}

#if defined(__SSE2__)
// The same for four buckets, the first starting `lo` past the drop, each `width` long.
struct SlantGaps {
    __m128 ahead, behind;
    __m128 Distance() const { return _mm_max_ps(_mm_max_ps(ahead, behind), _mm_setzero_ps()); }
};
inline SlantGaps GapsOf(float lo, float width, __m128 near, __m128 far, float pad) {
    const __m128 start =
        _mm_add_ps(_mm_set1_ps(lo), _mm_mul_ps(_mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f), _mm_set1_ps(width)));
    return {_mm_sub_ps(_mm_add_ps(start, near), _mm_set1_ps(pad)),
            _mm_sub_ps(_mm_setzero_ps(), _mm_add_ps(_mm_add_ps(start, far), _mm_set1_ps(pad)))};
}
#endif

// Four bounds less `share` of their discounts.  For a block of buckets lying (from D past the drop)
// one after another away from the drop: the ball rises at least D / R per unit along beyond D (a
// ball's rise is convex along, and its slope at D is at least D / R for any ball no larger than R),
// so bucket k lies lower than its own bound by k w D / R beyond the rise at D.  The highest of the
// bounds so lowered is convex and falling in D / R, so it lies below the chord from D = 0 (the
// block's bound) to D = R (the discount lowering by whole widths): `share` is D / R.
std::array<float, 4> Discounted(const float* bound, const float* discount, float share) {
    std::array<float, 4> lowered;
#if defined(__SSE2__)
    _mm_storeu_ps(lowered.data(),
                  _mm_sub_ps(_mm_loadu_ps(bound), _mm_mul_ps(_mm_set1_ps(share), _mm_loadu_ps(discount))));
#else
    for (int k = 0; k < 4; ++k)
        lowered[size_t(k)] = bound[k] - share * discount[k];
#endif
    return lowered;
}

// Four blocks' bounds, the first block starting `lo` past the drop, each `width` long (taken `pad`
// longer at either end), less their discount ahead or behind (as the drop lies before or after
// the block) times `shareOfAlong` of their nearest distance along.
std::array<float, 4> BlocksDiscounted(const float* bound, const float* ahead, const float* behind, float lo,
                                      float width, float pad, float shareOfAlong) {
    std::array<float, 4> lowered;
#if defined(__SSE2__)
    const SlantGaps gaps = GapsOf(lo, width, _mm_setzero_ps(), _mm_set1_ps(width), pad);
    const __m128 share = _mm_mul_ps(gaps.Distance(), _mm_set1_ps(shareOfAlong));
    const __m128 isAhead = _mm_cmpgt_ps(gaps.ahead, _mm_setzero_ps());
    const __m128 discount =
        _mm_or_ps(_mm_and_ps(isAhead, _mm_loadu_ps(ahead)), _mm_andnot_ps(isAhead, _mm_loadu_ps(behind)));
    _mm_storeu_ps(lowered.data(), _mm_sub_ps(_mm_loadu_ps(bound), _mm_mul_ps(share, discount)));
#else
    for (int k = 0; k < 4; ++k) {
        const SlantGap gap = GapOf(lo + float(k) * width, 0.0f, width, pad);
        lowered[size_t(k)] =
            bound[k] - gap.Distance() * shareOfAlong * (gap.ahead > 0.0f ? ahead[k] : behind[k]);
    }
#endif
    return lowered;
}

#if defined(__SSE2__)
// Four buckets along a segment, the first starting `lo` past the drop, each `width` long: the
// squared distances from the drop, less `slack`, of the spans from `near` to `far` past each
// bucket's start, taken `pad` longer at either end.
__m128 BucketDistances2(float lo, float width, __m128 near, __m128 far, float pad, float slack) {
    const __m128 d = GapsOf(lo, width, near, far, pad).Distance();
    return _mm_sub_ps(_mm_mul_ps(d, d), _mm_set1_ps(slack));
}
#else
float BucketDistance2(int k, float lo, float width, float near, float far, float pad, float slack) {
    const float d = GapOf(lo + float(k) * width, near, far, pad).Distance();
    return d * d - slack;
}
#endif

// Four whole buckets as above: bit k set where bucket k's bound, less a ball's rise at its squared
// distance along, exceeds `best` within `reach2`.
unsigned BallBucketsAbove(const float* bound, float lo, float width, float pad, float slack, float radius,
                          float reach2, float best) {
#if defined(__SSE2__)
    const __m128 d2 = BucketDistances2(lo, width, _mm_setzero_ps(), _mm_set1_ps(width), pad, slack);
    const __m128 room = _mm_sub_ps(_mm_set1_ps(radius * radius), d2);
    const __m128 t = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(best), _mm_loadu_ps(bound)), _mm_set1_ps(radius));
    const __m128 above = RootsExceed(room, t);
    return unsigned(_mm_movemask_ps(_mm_and_ps(above, _mm_cmple_ps(d2, _mm_set1_ps(reach2)))));
#else
    unsigned mask = 0;
    for (int k = 0; k < 4; ++k) {
        const float d2 = BucketDistance2(k, lo, width, 0.0f, width, pad, slack);
        if (d2 <= reach2 && RootExceeds(radius * radius - d2, (best - bound[k]) + radius))
            mask |= 1u << k;
    }
    return mask;
#endif
}

// One group of rows in four buckets as above, its cells `near` to `far` along past their bucket's
// start, each with the ball that splits off at its nearest row (radius rho, squared rho2): bit k set
// where bucket k's group bound, less that ball's rise, exceeds `best` and some row of it is within
// reach.  A row farther across splits off a smaller ball, which rises more: at distance d at least
// (rho - its radius) times the steepness rho / sqrt(rho^2 - d^2) - 1 more (the rise is convex in
// the radius), so the group's bound comes down by `drop` (its fall at steepness kRowsSteep) in
// proportion to the steepness up to kRowsSteep, wholly beyond (the rows' highest so lowered is
// convex and falling in the steepness).  With x = bound - rise - best and the steepness rise / root,
// x exceeds the fall's share where x > drop or x root kRowsSteep > rise drop: no division.
unsigned BallGroupInBucketsAbove(const float* bound, const float* drop, const float* rho, const float* rho2,
                                 float near, float far, float lo, float width, float pad, float slack,
                                 float best) {
#if defined(__SSE2__)
    const __m128 room = _mm_sub_ps(
        _mm_loadu_ps(rho2), BucketDistances2(lo, width, _mm_set1_ps(near), _mm_set1_ps(far), pad, slack));
    const __m128 root = _mm_sqrt_ps(_mm_max_ps(room, _mm_setzero_ps()));
    const __m128 rise = _mm_sub_ps(_mm_loadu_ps(rho), root), fall = _mm_loadu_ps(drop);
    const __m128 x = _mm_sub_ps(_mm_sub_ps(_mm_loadu_ps(bound), rise), _mm_set1_ps(best));
    const __m128 steepRoot = _mm_mul_ps(root, _mm_set1_ps(float(mcDropAccelerator::kRowsSteep)));
    const __m128 above =
        _mm_or_ps(_mm_cmpgt_ps(x, fall), _mm_cmpgt_ps(_mm_mul_ps(x, steepRoot), _mm_mul_ps(rise, fall)));
    return unsigned(_mm_movemask_ps(_mm_and_ps(above, _mm_cmpge_ps(room, _mm_setzero_ps()))));
#else
    unsigned mask = 0;
    for (int k = 0; k < 4; ++k) {
        const float room = rho2[k] - BucketDistance2(k, lo, width, near, far, pad, slack);
        if (room < 0.0f)
            continue;
        const float root = std::sqrt(room), rise = rho[k] - root, x = (bound[k] - rise) - best;
        if (x > drop[k] || x * (root * float(mcDropAccelerator::kRowsSteep)) > rise * drop[k])
            mask |= 1u << k;
    }
    return mask;
#endif
}

#if MC_WIDE_TARGETS
// The four-lane tests above, sixteen lanes at once, by the very same float operations lane by lane
// (so the same lanes pass); lanes outside `lanes` never pass and read nothing.
MC_AVX512_TARGET inline __mmask16 RootsExceed16(__m512 room, __m512 t) {
    return _mm512_cmp_ps_mask(t, _mm512_setzero_ps(), _CMP_LT_OQ) |
           _mm512_cmp_ps_mask(room, _mm512_mul_ps(t, t), _CMP_GT_OQ);
}

MC_AVX512_TARGET inline __mmask16 BallRisesAbove16(__mmask16 lanes, const float* bound, __m512 d2,
                                                   float slack, float radius, float radius2, float reach2,
                                                   float best) {
    const __m512 room = _mm512_sub_ps(_mm512_set1_ps(radius2), _mm512_sub_ps(d2, _mm512_set1_ps(slack)));
    const __m512 t = _mm512_add_ps(_mm512_sub_ps(_mm512_set1_ps(best), _mm512_maskz_loadu_ps(lanes, bound)),
                                   _mm512_set1_ps(radius));
    return _mm512_mask_cmp_ps_mask(lanes, d2, _mm512_set1_ps(reach2), _CMP_LE_OQ) & RootsExceed16(room, t);
}

MC_AVX512_TARGET inline __mmask16 BallGroupsAbove16(__mmask16 lanes, const float* bound, const float* rho,
                                                    const float* rho2, float across, float best) {
    const __m512 room = _mm512_sub_ps(_mm512_maskz_loadu_ps(lanes, rho2), _mm512_set1_ps(across));
    const __m512 t = _mm512_add_ps(_mm512_sub_ps(_mm512_set1_ps(best), _mm512_maskz_loadu_ps(lanes, bound)),
                                   _mm512_maskz_loadu_ps(lanes, rho));
    return _mm512_mask_cmp_ps_mask(lanes, room, _mm512_setzero_ps(), _CMP_GE_OQ) & RootsExceed16(room, t);
}

MC_AVX512_TARGET inline __mmask16 BallCellsAbove16(const float* v, const float* down, float across,
                                                   float radius, float reach2, float best) {
    const __m512 d2 = _mm512_add_ps(_mm512_loadu_ps(down), _mm512_set1_ps(across));
    const __m512 room = _mm512_sub_ps(_mm512_set1_ps(radius * radius), d2);
    const __m512 t =
        _mm512_sub_ps(_mm512_set1_ps(best), _mm512_sub_ps(_mm512_loadu_ps(v), _mm512_set1_ps(radius)));
    return _mm512_cmp_ps_mask(d2, _mm512_set1_ps(reach2), _CMP_LE_OQ) & RootsExceed16(room, t);
}

// ColumnAcross for sixteen columns.
MC_AVX512_TARGET inline __m512 ColumnAcross16(const double* at, double along) {
    const __m512d from = _mm512_set1_pd(along);
    // Converted with every lane kept (the unmasked form trips GCC 12's uninitialised-use warning).
    const __m256 first = _mm512_maskz_cvtpd_ps(0xFF, _mm512_sub_pd(_mm512_loadu_pd(at), from));
    const __m256 second = _mm512_maskz_cvtpd_ps(0xFF, _mm512_sub_pd(_mm512_loadu_pd(at + 8), from));
    const __m512 d = _mm512_insertf32x8(_mm512_castps256_ps512(first), second, 1);
    return _mm512_mul_ps(d, d);
}

// Each of the low bits of `groups` widened to `rows` bits, side by side.
MC_AVX512_TARGET inline unsigned GroupsToRows(unsigned groups, int rows) {
    const unsigned spread = rows == 4 ? 0x1111u : 0x0101u;
    return _pdep_u32(groups, spread) * ((1u << rows) - 1u);
}

#endif

} // namespace

bool mcDropAccelerator::Prepare(const mcToolCutter& cutter, const mcHeightGrid& grid, const mcTool& tool,
                                Lanes lanes) {
    m_cutter = &cutter;
    // Drops along lines test sixteen lanes at once where the processor has AVX-512, four otherwise.
    m_sixteenLanes = lanes == Lanes::Widest && mcProcessorHasAvx512();
    m_grid = &grid;
    m_frame = grid.GetFrame();
    const int type = tool.GetType();
    m_bounded = (type == BALL_NOSE || type == END_MILL || type == VBIT) && !cutter.UsesRingSamples() &&
                cutter.GetSearchCells() > 1;
    if (!m_bounded)
        return false;
    const utFloatGrid& heights = grid.GetHeightArray();
    const int nx = heights.GetNX(), ny = heights.GetNY();
    const int tile = 1 << kTileShift;
    m_tilesX = (nx + tile - 1) >> kTileShift;
    m_tilesY = (ny + tile - 1) >> kTileShift;
    const float r2 = float(cutter.GetSearchRadiusSquared());
    m_bucketsPerArea = r2 > 0.0f ? float(kBuckets) / r2 : 0.0f;
    m_surfaceBelow.resize(kBuckets + 2);
    for (int k = 0; k <= kBuckets + 1; ++k) {
        // The bucket's start, a hair nearer than any squared distance that falls in it, and the
        // height a hair lower, so that no rounding of the tool's own surface falls below it.
        const float s = cutter.SurfaceHeight(float(double(k) * r2 / kBuckets * (1.0 - 1e-5)));
        m_surfaceBelow[size_t(k)] = std::max(0.0f, s - 1e-6f * (1.0f + s));
    }
    // Columns along lines are bounded by splitting the surface into across and down, which holds
    // when it starts at zero on the axis and is convex in the squared distance.
    m_lines = type == BALL_NOSE || type == END_MILL;
    float highest = std::fabs(m_frame.originZ);
    {
        const float step = r2 / float(kBuckets);
        float before = cutter.SurfaceHeight(0.0f), here = cutter.SurfaceHeight(step);
        m_lines = m_lines && std::fabs(before) <= 1e-6f;
        for (int k = 2; m_lines && k <= kBuckets; ++k) {
            const float next = cutter.SurfaceHeight(step * float(k));
            m_lines = next - here >= here - before - 1e-6f * (1.0f + next);
            before = here;
            here = next;
        }
        highest += std::sqrt(r2) + here;
    }
    // A ball's surface splits exactly: at squared distances across a and down q it is the
    // surface at q plus that of a ball of squared radius R^2 - q at a, no less for the group's
    // nearest row.
    const double radius = cutter.GetToolRadius();
    m_ballRadius2 = 0.0;
    if (type == BALL_NOSE && radius > 0.0) {
        bool ball = true;
        for (int k = 0; ball && k <= 64; ++k) {
            const double u = double(r2) * k / 64;
            const double s = radius - std::sqrt(std::max(0.0, radius * radius - u));
            ball = std::fabs(double(cutter.SurfaceHeight(float(u))) - s) <= 1e-5 * radius;
        }
        if (ball)
            m_ballRadius2 = radius * radius;
    }
    m_tileMax.assign(size_t(m_tilesX) * size_t(m_tilesY), kNoTile);
    m_stripsX = (nx + (1 << kStripShift) - 1) >> kStripShift;
    m_stripMax.assign(size_t(m_stripsX) * size_t(ny), kNoTile);
    m_blockMax.assign(size_t(m_stripsX) * size_t((ny + (1 << kStripShift) - 1) >> kStripShift), kNoTile);
    for (int j = 0; j < ny; ++j) {
        float* strips = m_stripMax.data() + size_t(j) * size_t(m_stripsX);
        float* blocks = m_blockMax.data() + size_t(j >> kStripShift) * size_t(m_stripsX);
        float* tiles = m_tileMax.data() + size_t(j >> kTileShift) * size_t(m_tilesX);
        for (int i = 0; i < nx; ++i) {
            const float h = heights.At(i, j);
            if (h == utFloatGrid::kNoHeight)
                continue;
            strips[i >> kStripShift] = std::max(strips[i >> kStripShift], h);
            highest = std::max(highest, std::fabs(h) + std::fabs(m_frame.originZ));
        }
        for (int k = 0; k < m_stripsX; ++k) {
            blocks[k] = std::max(blocks[k], strips[k]);
            tiles[k >> (kTileShift - kStripShift)] =
                std::max(tiles[k >> (kTileShift - kStripShift)], strips[k]);
        }
    }
    // A few float roundings of the largest height in play, with room to spare.
    m_margin = 1e-5f * (1.0f + highest);
    m_onLine = m_hadLast = m_slant = m_segmentSet = m_segmentSlanted = m_segmentDiagonal = false;
    return true;
}

void mcDropAccelerator::ExpectSegment(double x0, double y0, double x1, double y1) {
    if (m_segmentSet && m_segment[0] == x0 && m_segment[1] == y0 && m_segment[2] == x1 && m_segment[3] == y1)
        return;
    m_segmentSet = true;
    m_segment[0] = x0;
    m_segment[1] = y0;
    m_segment[2] = x1;
    m_segment[3] = y1;
    m_slant = false;
    const double ex = x1 - x0, ey = y1 - y0;
    m_segmentLength = std::hypot(ex, ey);
    m_segmentDir[0] = m_segmentLength > 0.0 ? ex / m_segmentLength : 0.0;
    m_segmentDir[1] = m_segmentLength > 0.0 ? ey / m_segmentLength : 0.0;
    // Lines along X or Y share their columns from the second drop on; a short segment shares too
    // few buckets to pay for them.
    m_segmentSlanted = m_cutter && m_bounded && m_ballRadius2 > 0.0 && ex != 0.0 && ey != 0.0 &&
                       m_segmentLength >= 2.0 * std::sqrt(m_cutter->GetSearchRadiusSquared());
    // A drop lies on the segment within a few float roundings of its coordinates.
    const double largest = std::max({std::fabs(x0), std::fabs(y0), std::fabs(x1), std::fabs(y1)});
    m_segmentOff = 4.0 * kFloatEpsilon * (1.0 + largest);
    // At 45 degrees over square cells, to within the rounding of the ends' coordinates (each drop
    // is checked to lie on the diagonal through the start all the same).
    constexpr double kEndsRounding = 64.0 * std::numeric_limits<double>::epsilon();
    m_segmentDiagonal = m_segmentSlanted && m_frame.cellX == m_frame.cellY && m_frame.cellX > 0.0f &&
                        std::fabs(std::fabs(ex) - std::fabs(ey)) <= kEndsRounding * (1.0 + largest);
    m_diagonalTurn = (ex > 0.0) == (ey > 0.0) ? 1 : -1;
    if (m_segmentDiagonal) {
        // Drops count up to the reach past either end, as on a slanted segment.
        const double reach = std::sqrt(m_cutter->GetSearchRadiusSquared());
        const double end = (ex + double(m_diagonalTurn) * ey) / std::sqrt(2.0);
        m_diagonalFrom = std::min(0.0, end) - reach;
        m_diagonalTo = std::max(0.0, end) + reach;
    }
    if (m_onLine && m_lineDiagonal)
        m_onLine = false;
}

bool mcDropAccelerator::StartSlant() const {
    const double length = m_segmentLength;
    const double reach = std::sqrt(m_cutter->GetSearchRadiusSquared());
    const mcHeightGridFrame f = m_frame;
    const utFloatGrid& heights = m_grid->GetHeightArray();
    const double dx = m_segmentDir[0], dy = m_segmentDir[1];
    // A diagonal goes along X, where four buckets of a row lie side by side in the grid, whichever
    // way its direction rounds.
    const bool alongY = std::fabs(dy) > std::fabs(dx) * (1.0 + 1e-9);
    const double cellA = alongY ? f.cellY : f.cellX, cellC = alongY ? f.cellX : f.cellY;
    const double originA = alongY ? f.originY : f.originX, originC = alongY ? f.originX : f.originY;
    const int countA = alongY ? heights.GetNY() : heights.GetNX();
    const int countC = alongY ? heights.GetNX() : heights.GetNY();
    m_slantAlongY = alongY;
    m_slantOrigin[0] = alongY ? m_segment[1] : m_segment[0];
    m_slantOrigin[1] = alongY ? m_segment[0] : m_segment[1];
    m_slantDir[0] = alongY ? dy : dx;
    m_slantDir[1] = alongY ? dx : dy;
    // The normal (-dy, dx).
    m_slantNormal[0] = alongY ? dx : -dy;
    m_slantNormal[1] = alongY ? -dy : dx;
    // One index along per bucket in each index across.
    m_slantWidth = cellA * std::fabs(m_slantDir[0]);
    // Drops count as on the segment up to the reach past either end, and reach as far again.
    m_slantStart = -(2.0 * reach + 2.0 * m_slantWidth);
    const double buckets = std::ceil((length - 2.0 * m_slantStart) / m_slantWidth);
    // The indices across a block of buckets' cells within reach can take, with a cell to spare
    // each side: a block's buckets share their rows, so that a row of a block lies along the grid.
    const double half = 0.5 * double(kBlockColumns) * m_slantWidth * std::fabs(m_slantDir[1]) +
                        (reach + m_segmentOff) * std::fabs(m_slantDir[0]) + cellC;
    const double rows = std::ceil(2.0 * half / cellC) + 1.0;
    // Longer segments over finer grids (some 32 MB of buckets) keep to the tiles.
    if (buckets * rows > double(1 << 22) || countA < 1 || countC < 1) {
        m_segmentSlanted = false;
        return false;
    }
    m_slant = true;
    m_onLine = false;
    m_alongCount = int(buckets);
    m_lineRows = int(rows);
    m_lineGroups = (m_lineRows + kGroupRows - 1) / kGroupRows;
    m_rowStride = m_lineGroups * kGroupRows;
    m_groupStride = (m_lineGroups + 3) / 4 * 4;
    m_slantHalf = half;
    m_slantUStep = (m_slantDir[0] < 0.0 ? -cellA : cellA) * m_slantNormal[0];
    const int blocks = (m_alongCount + kBlockColumns - 1) / kBlockColumns;
    m_slantFirst.resize(size_t(blocks));
    // Per index across, over every index a bucket's cells take: the bucket of index 0 along, the
    // distance along of its cells from their bucket's start (the same in every bucket), and their
    // distance across in bucket 0 (it grows by m_slantUStep a bucket).
    const int firstOfFirst = FirstAcross(0), firstOfLast = FirstAcross(blocks - 1);
    m_slantBase = std::min(firstOfFirst, firstOfLast);
    const int acrossCount = std::max(firstOfFirst, firstOfLast) - m_slantBase + m_rowStride;
    m_slantShift.resize(size_t(acrossCount));
    m_slantCell.resize(size_t(acrossCount));
    m_slantAlong.resize(size_t(acrossCount));
    m_slantU.resize(size_t(acrossCount));
    const std::ptrdiff_t strideA = alongY ? std::ptrdiff_t(heights.GetNX()) : 1,
                         strideC = alongY ? 1 : std::ptrdiff_t(heights.GetNX());
    const int sign = m_slantDir[0] < 0.0 ? -1 : 1;
    for (int k = 0; k < acrossCount; ++k) {
        const double pa = originA - m_slantOrigin[0],
                     pc = originC + double(m_slantBase + k) * cellC - m_slantOrigin[1];
        const double t = pa * m_slantDir[0] + pc * m_slantDir[1] - m_slantStart;
        const int shift = int(std::floor(t / m_slantWidth));
        m_slantShift[size_t(k)] = shift;
        m_slantCell[size_t(k)] =
            std::ptrdiff_t(m_slantBase + k) * strideC - std::ptrdiff_t(sign * shift) * strideA;
        m_slantAlong[size_t(k)] = float(t - double(shift) * m_slantWidth);
        m_slantU[size_t(k)] = pa * m_slantNormal[0] + pc * m_slantNormal[1] - double(shift) * m_slantUStep;
    }
    // Per index across, the least and greatest distance along of its cells and the group's worth
    // of indices after it, for the groups' bounds.
    m_slantNear.resize(size_t(acrossCount));
    m_slantFar.resize(size_t(acrossCount));
    for (int k = 0; k < acrossCount; ++k) {
        const auto first = m_slantAlong.begin() + k,
                   last = m_slantAlong.begin() + std::min(acrossCount, k + kGroupRows);
        const auto [nearest, farthest] = std::minmax_element(first, last);
        m_slantNear[size_t(k)] = *nearest;
        m_slantFar[size_t(k)] = *farthest;
    }
    // Whole blocks, each written wholly as it is bounded; padded to whole fours for the tests of
    // four buckets or blocks at once, which read no other bucket or block but to mask it off.
    const size_t wholeBlocks = size_t(blocks) * kBlockColumns;
    m_columns.resize(wholeBlocks * size_t(m_rowStride));
    m_slantAcross.resize(m_columns.size());
    m_slantGroupStride = wholeBlocks + 3;
    const size_t groups = size_t(m_lineGroups) * m_slantGroupStride;
    m_slantGroup.resize(groups);
    m_slantGroupBall.resize(groups);
    m_slantGroupBall2.resize(groups);
    m_slantGroupDrop.resize(groups);
    m_columnBlockBound.resize(size_t(blocks) + 3);
    m_slantAhead.resize(m_columnBlockBound.size());
    m_slantBehind.resize(m_columnBlockBound.size());
    m_slantBlockGroup.resize(size_t(blocks) * size_t(m_groupStride));
    m_slantBlockBall.resize(m_slantBlockGroup.size());
    m_slantBlockBall2.resize(m_slantBlockGroup.size());
    m_slantBlockAhead.resize(m_slantBlockGroup.size());
    m_slantBlockBehind.resize(m_slantBlockGroup.size());
    m_boundLo = 0;
    m_boundHi = -1;
    return true;
}

int mcDropAccelerator::FirstAcross(int block) const {
    const mcHeightGridFrame f = m_frame;
    const double cellC = m_slantAlongY ? f.cellX : f.cellY, originC = m_slantAlongY ? f.originX : f.originY;
    const double middle =
        m_slantOrigin[1] +
        (m_slantStart + (double(block) + 0.5) * kBlockColumns * m_slantWidth) * m_slantDir[1];
    return int(std::floor((middle - m_slantHalf - originC) / cellC));
}

void mcDropAccelerator::BoundSlantRange(int b0, int b1) const {
    const utFloatGrid& heights = m_grid->GetHeightArray();
    const float originZ = m_frame.originZ;
    const bool alongY = m_slantAlongY;
    const int countA = alongY ? heights.GetNY() : heights.GetNX();
    const int countC = alongY ? heights.GetNX() : heights.GetNY();
    const std::ptrdiff_t strideA = alongY ? std::ptrdiff_t(heights.GetNX()) : 1;
    const int sign = m_slantDir[0] < 0.0 ? -1 : 1;
    // A row's cell in the next bucket: the next cell along the grid axis A, one way or the other.
    const std::ptrdiff_t step = sign * strideA;
    const int rowStride = m_rowStride, groupCount = m_lineGroups, groupsPadded = m_groupStride;
    const size_t bucketsPerGroup = m_slantGroupStride;
    const float* cells = heights.Heights();
    const double reach2 = m_cutter->GetSearchRadiusSquared();
    // The ball's surface never above its own at a squared distance: its squared radius taken a
    // little large covers the roundings of the float formula below, the group's margin the rest.
    const float radius = m_cutter->GetToolRadius(), radius2 = float(m_ballRadius2 * (1.0 + 1e-6));
    // A group's split ball no smaller than in exact arithmetic (its squared radius rounded up
    // once more below, so that rounding never shrinks the room under it), and a group out of
    // reach only when its nearest row lies beyond a reach no shorter than the cutter's.
    const float ballRadius2 = std::nextafter(float(m_ballRadius2), std::numeric_limits<float>::max());
    const float reach2Up = std::nextafter(float(reach2), std::numeric_limits<float>::max());
    // Distances across in float (the bucket's rounded from double, then a bucket on in float) taken
    // a few roundings of the largest in play (a block's rows across and its length) short, then
    // their squares a hair shorter: never farther than a cell's own, so that no bound falls below
    // its lift.
    const double acrossMost = double(rowStride) * (alongY ? m_frame.cellX : m_frame.cellY) +
                              std::fabs(m_slantUStep) * kBlockColumns + std::sqrt(reach2);
    const float offShort = float(m_segmentOff + 8.0 * kFloatEpsilon * (acrossMost + m_segmentOff));
    const float nearer = float(1.0 - 1e-6);
    const float uStep = float(m_slantUStep);
    const float alongStep = float(m_slantWidth);
    const float steep = float(kRowsSteep);
    // Whole blocks, their buckets four at a time: a block's buckets share their rows, so that a
    // row's cells of four buckets lie side by side in the grid (along X).
    for (int k = b0 / kBlockColumns; k <= b1 / kBlockColumns; ++k) {
        const int first = FirstAcross(k);
        m_slantFirst[size_t(k)] = first;
        const int* shift = m_slantShift.data() + (first - m_slantBase);
        const std::ptrdiff_t* offsets = m_slantCell.data() + (first - m_slantBase);
        const double* across = m_slantU.data() + (first - m_slantBase);
        const size_t inBlock = size_t(k) * size_t(groupsPadded);
        float* blockGroup = m_slantBlockGroup.data() + inBlock;
        float* blockBall = m_slantBlockBall.data() + inBlock;
        float* blockBall2 = m_slantBlockBall2.data() + inBlock;
        float* blockAhead = m_slantBlockAhead.data() + inBlock;
        float* blockBehind = m_slantBlockBehind.data() + inBlock;
        for (int g = groupCount; g < groupsPadded; ++g) {
            blockGroup[g] = kNoTile;
            blockBall[g] = 0.0f;
            blockBall2[g] = -1.0f;
            blockAhead[g] = blockBehind[g] = 0.0f;
        }
        // The tool reaches the blocks two on soon, and their rows lie far apart in the grid.
        const float* later = cells + std::ptrdiff_t(sign * (k + 2) * kBlockColumns) * strideA;
        for (int r = 0; r < rowStride; ++r)
            __builtin_prefetch(later + offsets[r]);
        const auto inside = [&](int r, int b) {
            return unsigned(first + r) < unsigned(countC) &&
                   unsigned(sign * (b - shift[r])) < unsigned(countA);
        };
        for (int half = 0; half < 2; ++half) {
            const int b = k * kBlockColumns + 4 * half;
            const double uOfBucket = double(b) * m_slantUStep;
            float* v = m_columns.data() + size_t(b) * size_t(rowStride);
            float* q = m_slantAcross.data() + size_t(b) * size_t(rowStride);
            // Each group's bound and split ball in the four buckets, and the highest over the block
            // (a larger ball never rises more, so the block's largest bounds all of its buckets).
            const auto boundGroups = [&](auto rawOf) {
                for (int g = 0; g < groupCount; ++g) {
#if defined(__SSE2__)
                    const __m128 noHeight = _mm_set1_ps(utFloatGrid::kNoHeight),
                                 noTile = _mm_set1_ps(kNoTile), zero = _mm_setzero_ps();
                    __m128 most4 = noTile, steep4 = noTile,
                           nearest4 = _mm_set1_ps(std::numeric_limits<float>::max());
                    for (int r0 = g * kGroupRows; r0 < (g + 1) * kGroupRows; r0 += 4) {
                        __m128 v4[4], q4[4];
                        for (int i = 0; i < 4; ++i) {
                            const __m128 u = _mm_add_ps(
                                _mm_set1_ps(float(across[r0 + i] + uOfBucket)),
                                _mm_mul_ps(_mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f), _mm_set1_ps(uStep)));
                            const __m128 a = _mm_max_ps(
                                _mm_sub_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), u), _mm_set1_ps(offShort)),
                                zero);
                            q4[i] = _mm_mul_ps(_mm_mul_ps(a, a), _mm_set1_ps(nearer));
                            const __m128 h = rawOf(r0 + i);
                            const __m128 none = _mm_or_ps(_mm_cmpeq_ps(h, noHeight),
                                                          _mm_cmpgt_ps(q4[i], _mm_set1_ps(reach2Up)));
                            v4[i] = _mm_or_ps(_mm_and_ps(none, noTile),
                                              _mm_andnot_ps(none, _mm_add_ps(h, _mm_set1_ps(originZ))));
                            const __m128 room = _mm_max_ps(_mm_sub_ps(_mm_set1_ps(radius2), q4[i]), zero);
                            const __m128 rho = _mm_sqrt_ps(room);
                            const __m128 lift = _mm_sub_ps(v4[i], _mm_sub_ps(_mm_set1_ps(radius), rho));
                            most4 = _mm_max_ps(most4, lift);
                            steep4 =
                                _mm_max_ps(steep4, _mm_add_ps(lift, _mm_mul_ps(rho, _mm_set1_ps(steep))));
                            nearest4 = _mm_min_ps(nearest4, q4[i]);
                        }
                        // Stored bucket by bucket, for the cells' tests.
                        _MM_TRANSPOSE4_PS(v4[0], v4[1], v4[2], v4[3]);
                        _MM_TRANSPOSE4_PS(q4[0], q4[1], q4[2], q4[3]);
                        for (int i = 0; i < 4; ++i) {
                            _mm_storeu_ps(v + size_t(i) * size_t(rowStride) + size_t(r0), v4[i]);
                            _mm_storeu_ps(q + size_t(i) * size_t(rowStride) + size_t(r0), q4[i]);
                        }
                    }
                    const size_t at = size_t(g) * bucketsPerGroup + size_t(b);
                    const __m128 bound = _mm_add_ps(most4, _mm_set1_ps(m_margin));
                    const __m128 room = _mm_max_ps(_mm_sub_ps(_mm_set1_ps(ballRadius2), nearest4), zero);
                    const __m128 ball = _mm_sqrt_ps(room);
                    const __m128 out = _mm_cmpgt_ps(nearest4, _mm_set1_ps(reach2Up));
                    const __m128 ball2 =
                        _mm_or_ps(_mm_and_ps(out, _mm_set1_ps(-1.0f)),
                                  _mm_andnot_ps(out, _mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(room),
                                                                                    _mm_set1_epi32(1)))));
                    _mm_storeu_ps(m_slantGroup.data() + at, bound);
                    const __m128 atSteep = _mm_sub_ps(_mm_add_ps(steep4, _mm_set1_ps(m_margin)),
                                                      _mm_mul_ps(ball, _mm_set1_ps(steep)));
                    _mm_storeu_ps(m_slantGroupDrop.data() + at, _mm_max_ps(_mm_sub_ps(bound, atSteep), zero));
                    _mm_storeu_ps(m_slantGroupBall.data() + at, ball);
                    _mm_storeu_ps(m_slantGroupBall2.data() + at, ball2);
                    const auto highest = [](__m128 x) {
                        const __m128 m = _mm_max_ps(x, _mm_movehl_ps(x, x));
                        return _mm_cvtss_f32(_mm_max_ss(m, _mm_shuffle_ps(m, m, 1)));
                    };
                    const float boundOf = highest(bound), ballOf = highest(ball), ball2Of = highest(ball2);
                    // The bounds lowered by the along discount's steps from either end, for the
                    // block's discount from a drop ahead of it or behind it.
                    const __m128 steps =
                        _mm_add_ps(_mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f), _mm_set1_ps(float(4 * half)));
                    const float aheadOf =
                        highest(_mm_sub_ps(bound, _mm_mul_ps(steps, _mm_set1_ps(alongStep))));
                    const float behindOf = highest(
                        _mm_sub_ps(bound, _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(float(kBlockColumns - 1)), steps),
                                                     _mm_set1_ps(alongStep))));
                    blockAhead[g] = half == 0 ? aheadOf : std::max(blockAhead[g], aheadOf);
                    blockBehind[g] = half == 0 ? behindOf : std::max(blockBehind[g], behindOf);
                    blockGroup[g] = half == 0 ? boundOf : std::max(blockGroup[g], boundOf);
                    blockBall[g] = half == 0 ? ballOf : std::max(blockBall[g], ballOf);
                    blockBall2[g] = half == 0 ? ball2Of : std::max(blockBall2[g], ball2Of);
#else
                    float most[4], steepest[4], nearest[4];
                    std::fill(most, most + 4, kNoTile);
                    std::fill(steepest, steepest + 4, kNoTile);
                    std::fill(nearest, nearest + 4, std::numeric_limits<float>::max());
                    for (int r = g * kGroupRows; r < (g + 1) * kGroupRows; ++r) {
                        float raw[4];
                        rawOf(r, raw);
                        for (int i = 0; i < 4; ++i) {
                            const float u = float(across[r] + uOfBucket) + float(i) * uStep;
                            const float a = std::max(std::fabs(u) - offShort, 0.0f);
                            const float across2 = a * a * nearer;
                            const float value = raw[i] == utFloatGrid::kNoHeight || across2 > reach2Up
                                                    ? kNoTile
                                                    : raw[i] + originZ;
                            v[size_t(i) * size_t(rowStride) + size_t(r)] = value;
                            q[size_t(i) * size_t(rowStride) + size_t(r)] = across2;
                            const float rho = std::sqrt(std::max(0.0f, radius2 - across2));
                            most[i] = std::max(most[i], value - (radius - rho));
                            steepest[i] = std::max(steepest[i], value - (radius - rho * (1.0f + steep)));
                            nearest[i] = std::min(nearest[i], across2);
                        }
                    }
                    const size_t at = size_t(g) * bucketsPerGroup + size_t(b);
                    for (int i = 0; i < 4; ++i) {
                        const float room = std::max(ballRadius2 - nearest[i], 0.0f);
                        const float bound = most[i] + m_margin, ball = std::sqrt(room);
                        const float ball2 =
                            nearest[i] > reach2Up
                                ? -1.0f
                                : std::bit_cast<float>(std::bit_cast<std::uint32_t>(room) + 1u);
                        m_slantGroup[at + size_t(i)] = bound;
                        m_slantGroupDrop[at + size_t(i)] =
                            std::max(bound - ((steepest[i] + m_margin) - ball * steep), 0.0f);
                        m_slantGroupBall[at + size_t(i)] = ball;
                        m_slantGroupBall2[at + size_t(i)] = ball2;
                        const bool firstOfBlock = half == 0 && i == 0;
                        const float step = float(4 * half + i);
                        const float ahead = bound - step * alongStep,
                                    behind = bound - (float(kBlockColumns - 1) - step) * alongStep;
                        blockAhead[g] = firstOfBlock ? ahead : std::max(blockAhead[g], ahead);
                        blockBehind[g] = firstOfBlock ? behind : std::max(blockBehind[g], behind);
                        blockGroup[g] = firstOfBlock ? bound : std::max(blockGroup[g], bound);
                        blockBall[g] = firstOfBlock ? ball : std::max(blockBall[g], ball);
                        blockBall2[g] = firstOfBlock ? ball2 : std::max(blockBall2[g], ball2);
                    }
#endif
                }
            };
            // Within the grid along and across at both ends of the rows (a row's index along moves
            // one way across them), every cell is read straight from its offset; elsewhere so is
            // every row within it at both ends, and the other rows cell by cell, cells off the grid
            // without a height.
            const float* grid = cells + std::ptrdiff_t(sign * b) * strideA;
            const bool wholly =
                inside(0, b) && inside(0, b + 3) && inside(rowStride - 1, b) && inside(rowStride - 1, b + 3);
            const auto cellOf = [&](int r, int i) {
                return inside(r, b + i) ? grid[offsets[r] + i * step] : utFloatGrid::kNoHeight;
            };
#if defined(__SSE2__)
            const auto boundRows = [&](auto straight) {
                if (wholly)
                    return boundGroups(straight);
                boundGroups([&](int r) {
                    if (inside(r, b) && inside(r, b + 3))
                        return straight(r);
                    return _mm_setr_ps(cellOf(r, 0), cellOf(r, 1), cellOf(r, 2), cellOf(r, 3));
                });
            };
            if (step == 1) {
                boundRows([&](int r) { return _mm_loadu_ps(grid + offsets[r]); });
            } else if (step == -1) {
                boundRows([&](int r) {
                    const __m128 l = _mm_loadu_ps(grid + offsets[r] - 3);
                    return _mm_shuffle_ps(l, l, _MM_SHUFFLE(0, 1, 2, 3));
                });
            } else {
                boundRows([&](int r) {
                    const float* cell = grid + offsets[r];
                    return _mm_setr_ps(cell[0], cell[step], cell[2 * step], cell[3 * step]);
                });
            }
#else
            boundGroups([&](int r, float* out) {
                for (int i = 0; i < 4; ++i)
                    out[i] = wholly ? grid[offsets[r] + i * step] : cellOf(r, i);
            });
#endif
        }
        float bound = kNoTile, ahead = kNoTile, behind = kNoTile;
        for (int g = 0; g < groupCount; ++g) {
            bound = std::max(bound, blockGroup[g]);
            ahead = std::max(ahead, blockAhead[g]);
            behind = std::max(behind, blockBehind[g]);
            blockAhead[g] = blockGroup[g] - blockAhead[g];
            blockBehind[g] = blockGroup[g] - blockBehind[g];
        }
        m_columnBlockBound[size_t(k)] = bound;
        m_slantAhead[size_t(k)] = bound - ahead;
        m_slantBehind[size_t(k)] = bound - behind;
    }
}

float mcDropAccelerator::DropOnSlant(double along, double x, double y, int b0, int b1, int ci, int cj,
                                     float best) const {
    const float r2 = float(m_cutter->GetSearchRadiusSquared());
    const float radius = m_cutter->GetToolRadius();
    // Roundings of the cells' distances along and across, of the drop's and of the cutter's own
    // sum, all well within this.
    const float slack = float(64.0 * double(r2) * kFloatEpsilon);
    // Bucket edges a hair wider than their cells' distances along.
    const float padF = float(1e-3 * m_slantWidth), width = float(m_slantWidth);
    const size_t rowStride = size_t(m_rowStride), groupStride = size_t(m_groupStride);
    // Locals, so that the loops below keep them in registers.
    const float* columns = m_columns.data();
    const float* alongOfAcross = m_slantAlong.data();
    const int acrossBase = m_slantBase;
    const int* firstOfBlock = m_slantFirst.data();
    const float* acrossOfCell = m_slantAcross.data();
    const float* groupBound = m_slantGroup.data();
    const float* groupDrop = m_slantGroupDrop.data();
    const float* ballOfGroup = m_slantGroupBall.data();
    const float* ball2OfGroup = m_slantGroupBall2.data();
    const float* nearOfAcross = m_slantNear.data();
    const float* farOfAcross = m_slantFar.data();
    const size_t bucketsPerGroup = m_slantGroupStride;
    const int groupsPerBlock = m_groupStride;
    const double slantStart = m_slantStart, slantWidth = m_slantWidth;
    // Four blocks of buckets at a time by the whole ball's rise at their nearest distance along;
    // then a block's groups by the balls that split off at their nearest rows; then, for each group
    // that passes, the same group of the block's buckets, four buckets at a time, so that only the
    // groups of cells near the contact are read.  Blocks and their groups are lowered by their
    // discount along (Discounted), a bucket's group by its rows' discount (BallGroupInBucketsAbove).
    const int k0 = b0 / kBlockColumns, k1 = b1 / kBlockColumns;
    const float blockWidth = float(kBlockColumns) * width;
    // Per unit along, the share of a block's discount (a hair short, for the radius's rounding).
    const float shareOfAlong = float(1.0 / ((1.0 + 1e-6) * radius));
    const float blockLo = float(slantStart + double(k0 * kBlockColumns) * slantWidth - along);
    for (int k4 = k0; k4 <= k1; k4 += 4)
        for (unsigned blocks =
                 BallBucketsAbove(BlocksDiscounted(m_columnBlockBound.data() + k4, m_slantAhead.data() + k4,
                                                   m_slantBehind.data() + k4,
                                                   blockLo + float(k4 - k0) * blockWidth, blockWidth, padF,
                                                   shareOfAlong)
                                      .data(),
                                  blockLo + float(k4 - k0) * blockWidth, blockWidth, padF, slack, radius, r2,
                                  best - m_margin) &
                 ((2u << std::min(3, k1 - k4)) - 1);
             blocks != 0; blocks &= blocks - 1) {
            const int k = k4 + std::countr_zero(blocks);
            // The whole block (the buckets outside b0 to b1 lie out of reach): its buckets from `lo`
            // on past the drop (float roundings, well within the slack).
            const int first = k * kBlockColumns;
            const float lo = float(slantStart + double(first) * slantWidth - along);
            const SlantGap gap = GapOf(lo, 0.0f, blockWidth, padF);
            const float db = gap.Distance(), blockNear2 = Nearer(double(db) * db);
            const size_t inBlock = size_t(k) * groupStride;
            const int firstAcross = firstOfBlock[k];
            // The block's buckets lie one after another away from a drop ahead of it or behind it:
            // its groups' bounds come down by their discount for that side (Discounted).
            const float* discount =
                (gap.ahead > 0.0f ? m_slantBlockAhead.data() : m_slantBlockBehind.data()) + inBlock;
            const float share = db * shareOfAlong;
            for (int g0 = 0; g0 < groupsPerBlock; g0 += 4)
                for (unsigned m = BallGroupsAbove(
                         Discounted(m_slantBlockGroup.data() + inBlock + g0, discount + g0, share).data(),
                         m_slantBlockBall.data() + inBlock + g0, m_slantBlockBall2.data() + inBlock + g0,
                         blockNear2 - slack, best - m_margin);
                     m != 0; m &= m - 1) {
                    const int g = g0 + std::countr_zero(m);
                    const size_t ofGroup = size_t(g) * bucketsPerGroup;
                    const int firstOfGroup = firstAcross + g * kGroupRows - acrossBase;
                    const float near = nearOfAcross[firstOfGroup], far = farOfAcross[firstOfGroup];
                    const auto fourAbove = [&](int b) {
                        return BallGroupInBucketsAbove(groupBound + ofGroup + b, groupDrop + ofGroup + b,
                                                       ballOfGroup + ofGroup + b, ball2OfGroup + ofGroup + b,
                                                       near, far, lo + float(b - first) * width, width, padF,
                                                       slack, best - m_margin);
                    };
                    unsigned passed = fourAbove(first) | fourAbove(first + 4) << 4;
                    // The group's cells of each bucket that passes, eight at once; each eight with a
                    // cell that passes is kept without a branch and touched once the buckets are
                    // searched, so that no call sits in the loops over buckets and cells.
                    const float* t = alongOfAcross + firstOfGroup;
                    SlantHit hits[kBlockColumns];
                    size_t count = 0;
                    for (; passed != 0; passed &= passed - 1) {
                        const int b = first + std::countr_zero(passed);
                        const size_t cells = size_t(b) * rowStride + size_t(g * kGroupRows);
                        const float* v = columns + cells;
                        const float* q = acrossOfCell + cells;
                        const float at = -(lo + float(b - first) * width), floor = best - m_margin;
                        const unsigned c =
                            BallSlantCellsAbove(v, t, q, at, slack, radius, r2, floor) |
                            BallSlantCellsAbove(v + 4, t + 4, q + 4, at, slack, radius, r2, floor) << 4;
                        hits[count] = {b, firstAcross + g * kGroupRows, c};
                        count += c != 0 ? 1 : 0;
                    }
                    if (count != 0)
                        best = TouchSlantHits(hits, count, x, y, ci, cj, best);
                }
        }
    return best;
}

float mcDropAccelerator::TouchSlantHits(const SlantHit* hits, size_t count, double x, double y, int ci,
                                        int cj, float best) const {
    const utFloatGrid& heights = m_grid->GetHeightArray();
    const int nx = heights.GetNX(), n = m_cutter->GetSearchCells();
    const float r2 = float(m_cutter->GetSearchRadiusSquared());
    const int sign = m_slantDir[0] < 0.0 ? -1 : 1;
    for (size_t k = 0; k < count; ++k) {
        const SlantHit& hit = hits[k];
        for (unsigned cells = hit.cells; cells != 0; cells &= cells - 1) {
            // The cell pays for the cutter's exact surface, within its window.
            const int cc = hit.across0 + std::countr_zero(cells);
            const int ca = sign * (hit.bucket - m_slantShift[size_t(cc - m_slantBase)]);
            const int i = m_slantAlongY ? cc : ca, j = m_slantAlongY ? ca : cc;
            if (std::abs(i - ci) > n || std::abs(j - cj) > n)
                continue;
            const float lift = CellLift(*m_cutter, m_frame, heights.Heights(), nx, i, j, x, y, r2);
            KeepHigher(lift, i - ci, j - cj, best);
        }
    }
    return best;
}

void mcDropAccelerator::StartLine(bool alongY, float at, int lo, int hi) const {
    const mcHeightGridFrame f = m_frame;
    const utFloatGrid& heights = m_grid->GetHeightArray();
    m_onLine = true;
    m_slant = false;
    m_lineDiagonal = false;
    m_lineAlongY = alongY;
    m_lineAt = at;
    m_lineLo = lo;
    m_lineRows = hi - lo + 1;
    const double acrossOrigin = alongY ? f.originX : f.originY, acrossCell = alongY ? f.cellX : f.cellY;
    const double alongOrigin = alongY ? f.originY : f.originX, alongCell = alongY ? f.cellY : f.cellX;
    m_alongCount = alongY ? heights.GetNY() : heights.GetNX();
    m_alongStride = alongY ? size_t(heights.GetNX()) : 1;
    m_acrossStride = alongY ? 1 : size_t(heights.GetNX());
    m_lineGroups = (m_lineRows + kGroupRows - 1) / kGroupRows;
    // Padded to whole fours of groups (rows out of reach, never above), so that a column's rows
    // are whole vectors of sixteen for the widest tests as on a diagonal line.
    m_groupStride = (m_lineGroups + 3) / 4 * 4;
    m_rowStride = m_groupStride * kGroupRows;
    m_lineDown.assign(size_t(m_rowStride), std::numeric_limits<float>::max());
    m_lineBelow.resize(size_t(m_rowStride));
    for (int r = 0; r < m_lineRows; ++r) {
        // As the cells' own test forms it.
        const float d = float((acrossOrigin + double(lo + r) * acrossCell) - double(at));
        m_lineDown[size_t(r)] = d * d;
        m_lineBelow[size_t(r)] = SurfaceBelow(d * d);
    }
    LayOutLine(1, alongOrigin, alongCell);
}

bool mcDropAccelerator::StartDiagonal() const {
    const mcHeightGridFrame f = m_frame;
    const utFloatGrid& heights = m_grid->GetHeightArray();
    const int nx = heights.GetNX(), ny = heights.GetNY();
    const double reach2 = m_cutter->GetSearchRadiusSquared(), reach = std::sqrt(reach2);
    const double cell = f.cellX, turn = m_diagonalTurn;
    const double invRoot2 = 1.0 / std::sqrt(2.0);
    // Cell (i, j) lies (a + cell k) / sqrt 2 along the diagonal through the segment's start and
    // (b + cell d) / sqrt 2 across it, on anti-diagonal k = i + turn j and diagonal d = j - turn i.
    const double a = (f.originX - m_segment[0]) + turn * (f.originY - m_segment[1]);
    const double b = (f.originY - m_segment[1]) - turn * (f.originX - m_segment[0]);
    // The anti-diagonals within reach of a drop that counts, within the grid.
    const double toRoot2 = std::sqrt(2.0) / cell;
    const double from = m_diagonalFrom - reach, to = m_diagonalTo + reach;
    const int gridFirst = turn > 0 ? 0 : -(ny - 1), gridLast = turn > 0 ? nx + ny - 2 : nx - 1;
    const int first = std::max(gridFirst, int(std::floor(from * toRoot2 - a / cell)) - 1);
    const int last = std::min(gridLast, int(std::ceil(to * toRoot2 - a / cell)) + 1);
    // The diagonals within reach across, and those a drop's offset and the roundings can add.
    const double across = (reach + m_segmentOff) * (1.0 + 1e-6);
    const int rowFirst = int(std::floor(-across * toRoot2 - b / cell));
    const int rowLast = int(std::ceil(across * toRoot2 - b / cell));
    const int rows = (rowLast - rowFirst) / 2 + 1;
    const int groupRows = GroupRows(true), groups = (rows + groupRows - 1) / groupRows;
    // A longer segment over a finer grid (some 16 MB of heights) keeps to the slanted path.
    if (last < first ||
        double(last - first + 1) * double((groups + 3) / 4 * 4 * groupRows) > double(1 << 22)) {
        m_segmentDiagonal = false;
        return false;
    }
    m_onLine = true;
    m_slant = false;
    m_lineDiagonal = true;
    m_lineFirst = first;
    m_alongCount = last - first + 1;
    m_lineRows = rows;
    m_lineGroups = groups;
    // Rows padded to whole fours of groups, which the gather bounds four at a time.
    m_groupStride = (groups + 3) / 4 * 4;
    m_rowStride = m_groupStride * groupRows;
    // Each parity's rows from the first diagonal of that parity.  A drop may lie off the diagonal
    // by m_segmentOff, and a cell's own distances round: rows are taken that much nearer, and the
    // squares short by the line's across slack (which may leave them below zero).
    const double offShort = m_segmentOff + 8.0 * kFloatEpsilon * across;
    const float slack = BallAcrossSlack(std::max(m_ballRadius2, reach2));
    const size_t rowStride = size_t(m_rowStride);
    m_lineDown.assign(2 * rowStride, std::numeric_limits<float>::max());
    m_lineBelow.assign(2 * rowStride, 0.0f);
    for (int parity = 0; parity < 2; ++parity) {
        const int firstRow = rowFirst + ((rowFirst - parity) & 1);
        m_lineRowFirst[parity] = firstRow;
        for (int r = 0; r < rows; ++r) {
            const double u = (b + cell * double(firstRow + 2 * r)) * invRoot2;
            const double off = std::max(std::fabs(u) - offShort, 0.0);
            const float down = Nearer(off * off) - slack;
            m_lineDown[size_t(parity) * rowStride + size_t(r)] = down;
            m_lineBelow[size_t(parity) * rowStride + size_t(r)] = SurfaceBelow(std::max(down, 0.0f));
        }
    }
    LayOutLine(2, (a + cell * double(first)) * invRoot2, cell * invRoot2);
    m_diagonalReachColumns = std::sqrt(2.0 * double(float(reach2))) / cell;
    return true;
}

inline void mcDropAccelerator::DiagonalCell(int c, int r, int& i, int& j) const {
    const int k = m_lineFirst + c, d = m_lineRowFirst[k & 1] + 2 * r;
    // k = i + turn j, d = j - turn i, of one parity.
    i = (k - m_diagonalTurn * d) / 2;
    j = (d + m_diagonalTurn * k) / 2;
}

void mcDropAccelerator::LayOutLine(int parities, double firstAt, double columnStep) const {
    const int nx = m_alongCount;
    // Per group the squared radius and the radius of the ball that splits off at its nearest row.
    const size_t rowStride = size_t(m_rowStride), groupStride = size_t(m_groupStride);
    const int groupRows = GroupRows(m_lineDiagonal);
    m_groupBall2.assign(size_t(parities) * groupStride, 0.0);
    m_groupBall.assign(size_t(parities) * groupStride, 0.0);
    m_groupBallF.assign(size_t(parities) * groupStride, 0.0f);
    m_groupBall2F.assign(size_t(parities) * groupStride, -1.0f);
    for (int parity = 0; parity < parities && m_ballRadius2 > 0.0; ++parity)
        for (int g = 0; g < m_lineGroups; ++g) {
            const float* down = m_lineDown.data() + size_t(parity) * rowStride;
            float nearest = std::numeric_limits<float>::max();
            for (int r = g * groupRows; r < std::min(m_lineRows, (g + 1) * groupRows); ++r)
                nearest = std::min(nearest, down[r]);
            const size_t at = size_t(parity) * groupStride + size_t(g);
            m_groupBall2[at] = std::max(0.0, m_ballRadius2 - double(nearest));
            m_groupBall[at] = std::sqrt(m_groupBall2[at]);
            // In float: the squared radius no smaller, the radius to within a rounding (the slack of
            // the vector test covers it).
            m_groupBall2F[at] = std::nextafter(float(m_groupBall2[at]), std::numeric_limits<float>::max());
            m_groupBallF[at] = float(m_groupBall[at]);
        }
    // Whole blocks, and three blocks to spare, for the tests of four columns or blocks at once.
    const size_t blocks = size_t((nx + kLineBlockColumns - 1) / kLineBlockColumns);
    m_columnBound.assign(blocks * kLineBlockColumns, kNoTile);
    m_columnBlockBound.assign(blocks + 3, kNoTile);
    m_columnAt.resize((blocks + 3) * kLineBlockColumns);
    for (size_t i = 0; i < m_columnAt.size(); ++i)
        m_columnAt[i] = firstAt + double(i) * columnStep;
    m_groupBound.resize(size_t(nx) * groupStride);
    // Written as the columns are bounded.
    m_columns.resize(size_t(nx) * rowStride);
    // Every four cells of a column.
    m_lineHits.resize(rowStride / 4);
    m_boundLo = 0;
    m_boundHi = -1;
}

void mcDropAccelerator::BoundMoreColumns(int i0, int i1) const {
    // Whole blocks at a time, read row by row.
    const int last = m_alongCount - 1;
    const int block = m_slant ? kBlockColumns : kLineBlockColumns;
    i0 = i0 / block * block;
    i1 = std::min(last, i1 / block * block + block - 1);
    const auto bound = [this](int lo, int hi) {
        if (m_slant)
            BoundSlantRange(lo, hi);
        else
            BoundColumnRange(lo, hi);
    };
    if (m_boundHi < m_boundLo) {
        bound(i0, i1);
        m_boundLo = i0;
        m_boundHi = i1;
        return;
    }
    if (i0 < m_boundLo)
        bound(i0, m_boundLo - 1);
    if (i1 > m_boundHi)
        bound(m_boundHi + 1, i1);
    m_boundLo = std::min(m_boundLo, i0);
    m_boundHi = std::max(m_boundHi, i1);
}

void mcDropAccelerator::BoundColumnRange(int i0, int i1) const {
    const utFloatGrid& heights = m_grid->GetHeightArray();
    const float originZ = m_frame.originZ;
    const size_t rows = size_t(m_lineRows), groupCount = size_t(m_lineGroups);
    const size_t rowStride = size_t(m_rowStride);
    // The groups' bounds gathered group by group (`width` columns apart), so that four columns of
    // a group are raised at once, then turned into the columns' own.
    if (m_lineDiagonal) {
        GatherDiagonal(i0, i1);
        return;
    }
    const size_t width = size_t(i1 - i0 + 4) / 4 * 4;
    m_groupsOfRange.assign(groupCount * width, kNoTile);
    float* gathered = m_groupsOfRange.data();
    // Without branches: a cell without height is kNoTile, which less any surface stays kNoTile.
    float* columns = m_columns.data();
    const float* below = m_lineBelow.data();
    const size_t alongStride = m_alongStride, acrossStride = m_acrossStride;
    const int ahead = std::min(m_alongCount - 1, i1 + kPrefetchColumns);
    const float* first = heights.Heights() + size_t(m_lineLo) * acrossStride;
    // Along X, four rows by four columns at a time (turned into four columns of four rows);
    // along Y four rows of a column; the rest one by one.
    size_t quadRows = 0;
    int quadEnd = i0;
#if defined(__SSE2__)
    const __m128 none = _mm_set1_ps(utFloatGrid::kNoHeight), noTile = _mm_set1_ps(kNoTile),
                 z = _mm_set1_ps(originZ);
    const auto withOrigin = [&](__m128 h) {
        const __m128 hole = _mm_cmpeq_ps(h, none);
        return _mm_or_ps(_mm_and_ps(hole, noTile), _mm_andnot_ps(hole, _mm_add_ps(h, z)));
    };
    if (alongStride == 1) {
        quadRows = rows / 4 * 4;
        quadEnd = i0 + (i1 - i0 + 1) / 4 * 4;
        for (size_t r = 0; r < quadRows; r += 4) {
            const float* row = first + r * acrossStride;
            float* group = gathered + r / kGroupRows * width - size_t(i0);
            __m128 surface[4];
            for (size_t k = 0; k < 4; ++k) {
                __builtin_prefetch(row + k * acrossStride + size_t(ahead));
                surface[k] = _mm_set1_ps(below[r + k]);
            }
            for (int i = i0; i < quadEnd; i += 4) {
                __m128 v[4], most = noTile;
                for (size_t k = 0; k < 4; ++k) {
                    v[k] = withOrigin(_mm_loadu_ps(row + k * acrossStride + size_t(i)));
                    most = _mm_max_ps(most, _mm_sub_ps(v[k], surface[k]));
                }
                _mm_storeu_ps(group + i, _mm_max_ps(_mm_loadu_ps(group + i), most));
                _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
                for (size_t k = 0; k < 4; ++k)
                    _mm_storeu_ps(columns + (size_t(i) + k) * rowStride + r, v[k]);
            }
        }
    } else if (acrossStride == 1) {
        quadRows = rows / 4 * 4;
        quadEnd = i1 + 1;
        for (int i = i0; i <= i1; ++i) {
            const float* column = first + size_t(i) * alongStride;
            const float* later =
                first + size_t(std::min(m_alongCount - 1, i + kPrefetchColumns)) * alongStride;
            for (size_t r = 0; r < rows; r += 16)
                __builtin_prefetch(later + r);
            // A group's fours of rows raise one vector, folded into the group once.
            __m128 most = noTile;
            for (size_t r = 0; r < quadRows; r += 4) {
                const __m128 v = withOrigin(_mm_loadu_ps(column + r));
                _mm_storeu_ps(columns + size_t(i) * rowStride + r, v);
                most = _mm_max_ps(most, _mm_sub_ps(v, _mm_loadu_ps(below + r)));
                if ((r + 4) % kGroupRows != 0 && r + 4 < quadRows)
                    continue;
                most = _mm_max_ps(most, _mm_shuffle_ps(most, most, _MM_SHUFFLE(1, 0, 3, 2)));
                most = _mm_max_ps(most, _mm_shuffle_ps(most, most, _MM_SHUFFLE(2, 3, 0, 1)));
                gathered[r / kGroupRows * width + size_t(i - i0)] = _mm_cvtss_f32(most);
                most = noTile;
            }
        }
    }
#endif
    // The rows the fours above covered wholly are left out, prefetch and all.
    for (size_t r = quadEnd > i1 ? quadRows : 0; r < rows; ++r) {
        const float* row = first + r * acrossStride;
        // The tool reaches the columns a few blocks on soon: their rows are far apart in the grid.
        __builtin_prefetch(row + size_t(ahead) * alongStride);
        float* group = gathered + r / kGroupRows * width - size_t(i0);
        for (int i = r < quadRows ? quadEnd : i0; i <= i1; ++i) {
            const float h = row[size_t(i) * alongStride];
            const float v = h == utFloatGrid::kNoHeight ? kNoTile : h + originZ;
            columns[size_t(i) * rowStride + r] = v;
            group[i] = std::max(group[i], v - below[r]);
        }
    }
    for (int i = i0; i <= i1; ++i)
        FinishColumn(i, gathered + (i - i0), width);
}

inline void mcDropAccelerator::FinishColumn(int i, const float* highest, size_t stride) const {
    float* columns = m_columns.data();
    const size_t rows = size_t(m_lineRows), groupCount = size_t(m_lineGroups);
    const size_t rowStride = size_t(m_rowStride), groupStride = size_t(m_groupStride);
    const float margin = m_margin;
    // The rows padding the column to whole groups are never above.
    std::fill(columns + size_t(i) * rowStride + rows, columns + size_t(i + 1) * rowStride, kNoTile);
    float* groups = m_groupBound.data() + size_t(i) * groupStride;
    float bound = kNoTile;
    for (size_t g = 0; g < groupCount; ++g) {
        groups[g] = highest[g * stride] + margin;
        bound = std::max(bound, groups[g]);
    }
    std::fill(groups + groupCount, groups + groupStride, kNoTile);
    RaiseColumnBound(i, bound);
}

inline void mcDropAccelerator::RaiseColumnBound(int i, float bound) const {
    m_columnBound[size_t(i)] = bound;
    float& block = m_columnBlockBound[size_t(i / kLineBlockColumns)];
    block = std::max(block, bound);
}

MC_AVX2_CLONES void mcDropAccelerator::GatherDiagonal(int i0, int i1) const {
    const utFloatGrid& heights = m_grid->GetHeightArray();
    const int nx = heights.GetNX(), ny = heights.GetNY();
    const float* cells = heights.Heights();
    const float originZ = m_frame.originZ;
    const int rows = m_lineRows;
    const size_t rowStride = size_t(m_rowStride);
    // A row on: one grid row up, one column back (i + j fixed) or on (i - j fixed).
    const int stepI = -m_diagonalTurn;
    const std::ptrdiff_t step = std::ptrdiff_t(nx) + stepI;
    // Column c's rows within the grid (j + r and i + stepI r both in it, from its row 0 at (i, j)),
    // and the offset of its row 0 in the grid.
    const auto rowsInGrid = [&](int c, int& from, int& to) {
        int i = 0, j = 0;
        DiagonalCell(c, 0, i, j);
        from = std::max({0, -j, stepI < 0 ? i - (nx - 1) : -i});
        to = std::min({rows - 1, ny - 1 - j, stepI < 0 ? i : nx - 1 - i});
        return std::ptrdiff_t(j) * nx + i;
    };
#if defined(__SSE2__)
    const size_t groupStride = size_t(m_groupStride);
    const __m128 margin = _mm_set1_ps(m_margin), none = _mm_set1_ps(utFloatGrid::kNoHeight),
                 noTile = _mm_set1_ps(kNoTile), z = _mm_set1_ps(originZ);
#else
    // A column's groups' highest heights less their rows' surface.
    const int groupCount = m_lineGroups;
    m_groupsOfRange.resize(size_t(groupCount));
    float* highest = m_groupsOfRange.data();
#endif
    for (int c = i0; c <= i1; ++c) {
        const int parity = (m_lineFirst + c) & 1;
        int from = 0, to = -1;
        const std::ptrdiff_t at = rowsInGrid(c, from, to);
        // The tool reaches the columns a few blocks on soon; a grid row's cells of neighbouring
        // columns lie side by side, so once a block does.
        if (c % kPrefetchEvery == 0) {
            int first = 0, last = -1;
            const std::ptrdiff_t ahead =
                rowsInGrid(std::min(m_alongCount - 1, c + kPrefetchColumns), first, last);
            for (int r = first; r <= last; ++r)
                __builtin_prefetch(cells + ahead + std::ptrdiff_t(r) * step);
        }
        float* column = m_columns.data() + size_t(c) * rowStride;
        const float* below = m_lineBelow.data() + size_t(parity) * rowStride;
#if defined(__SSE2__)
        // A group's rows as one vector, holes and rows off the grid (or past the column's end)
        // never above: whole groups on the grid read four rows, the few across its edge read the
        // nearest row on it for those off it.  Each group is stored whole, so that the bounds
        // below read it back as it was stored.
        static_assert(kDiagonalGroupRows == 4, "a group is one vector of rows");
        const auto fromRead = [&](__m128 read, __m128 off) {
            const __m128 hole = _mm_or_ps(off, _mm_cmpeq_ps(read, none));
            return _mm_or_ps(_mm_and_ps(hole, noTile), _mm_andnot_ps(hole, _mm_add_ps(read, z)));
        };
        const auto acrossEdge = [&](int r0) {
            // No row of the group on the grid (or none of the column).
            if (std::max(r0, from) > std::min(r0 + 3, to))
                return noTile;
            const auto nearest = [&](int r) {
                return cells[at + std::ptrdiff_t(std::clamp(r, from, to)) * step];
            };
            const __m128i row = _mm_add_epi32(_mm_set1_epi32(r0), _mm_setr_epi32(0, 1, 2, 3));
            const __m128 off = _mm_castsi128_ps(_mm_or_si128(_mm_cmplt_epi32(row, _mm_set1_epi32(from)),
                                                             _mm_cmpgt_epi32(row, _mm_set1_epi32(to))));
            return fromRead(_mm_setr_ps(nearest(r0), nearest(r0 + 1), nearest(r0 + 2), nearest(r0 + 3)), off);
        };
        const int rowEnd = m_rowStride;
        int r = 0;
        for (; r < rowEnd && r < from; r += 4)
            _mm_storeu_ps(column + r, acrossEdge(r));
        for (; r + 3 <= to; r += 4) {
            const float* cell = cells + (at + std::ptrdiff_t(r) * step);
            _mm_storeu_ps(
                column + r,
                fromRead(_mm_setr_ps(cell[0], cell[step], cell[2 * step], cell[3 * step]), _mm_setzero_ps()));
        }
        for (; r < rowEnd; r += 4)
            _mm_storeu_ps(column + r, acrossEdge(r));
        // Four groups at a time: each group's highest less its rows' surface, turned so that one
        // vector holds four groups'.
        float* groups = m_groupBound.data() + size_t(c) * groupStride;
        __m128 bound = noTile;
        for (size_t g = 0; g < groupStride; g += 4) {
            __m128 v[4];
            for (size_t k = 0; k < 4; ++k) {
                const size_t r0 = (g + k) * kDiagonalGroupRows;
                v[k] = _mm_sub_ps(_mm_loadu_ps(column + r0), _mm_loadu_ps(below + r0));
            }
            _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
            const __m128 most =
                _mm_add_ps(_mm_max_ps(_mm_max_ps(v[0], v[1]), _mm_max_ps(v[2], v[3])), margin);
            _mm_storeu_ps(groups + g, most);
            bound = _mm_max_ps(bound, most);
        }
        bound = _mm_max_ps(bound, _mm_movehl_ps(bound, bound));
        RaiseColumnBound(c, _mm_cvtss_f32(_mm_max_ss(bound, _mm_shuffle_ps(bound, bound, 1))));
#else
        // Rows off the grid (and the padding) are never above.
        for (int r = 0; r < m_rowStride; ++r) {
            const float h =
                r < from || r > to ? utFloatGrid::kNoHeight : cells[at + std::ptrdiff_t(r) * step];
            column[r] = h == utFloatGrid::kNoHeight ? kNoTile : h + originZ;
        }
        // Each group's highest less its rows' surface.
        for (int g = 0; g < groupCount; ++g) {
            float most = kNoTile;
            for (int k = g * kDiagonalGroupRows; k < (g + 1) * kDiagonalGroupRows; ++k)
                most = std::max(most, column[k] - below[k]);
            highest[g] = most;
        }
        FinishColumn(c, highest, 1);
#endif
    }
}

// Out of line: inlined into Drop, the line's loops lose registers.
template <bool kDiagonal>
[[gnu::noinline]] float mcDropAccelerator::DropBallOnLine(double along, double x, double y, int i0, int i1,
                                                          int ci, int cj, float best) const {
    const float r2 = float(m_cutter->GetSearchRadiusSquared());
    // Locals, so that the loops below keep them in registers.
    const float* columnBound = m_columnBound.data();
    const float* blockBound = m_columnBlockBound.data();
    const float* columns = m_columns.data();
    const float* groupBound = m_groupBound.data();
    const size_t rowStride = size_t(m_rowStride), groupStride = size_t(m_groupStride);
    // Per parity of the columns (one table along a line).
    const int firstParity = m_lineFirst & 1;
    const size_t second = kDiagonal ? 1 : 0;
    const float* const groupBalls[2] = {m_groupBallF.data(), m_groupBallF.data() + second * groupStride};
    const float* const groupBalls2[2] = {m_groupBall2F.data(), m_groupBall2F.data() + second * groupStride};
    const float* const rowsDown[2] = {m_lineDown.data(), m_lineDown.data() + second * rowStride};
    const int groupsPadded = m_groupStride;
    constexpr int groupRows = GroupRows(kDiagonal);
    const double* columnAt = m_columnAt.data();
    const float radius = m_cutter->GetToolRadius();
    // The whole ball's squared radius rounded up, as each group's.
    const float radius2 = std::bit_cast<float>(std::bit_cast<std::uint32_t>(float(m_ballRadius2)) + 1u);
    const float acrossSlack = BallAcrossSlack(m_ballRadius2);
    const float margin = m_margin;
    // A column's fours of cells that pass, touched once its groups are searched: a call inside
    // the loops over groups and cells would cost them their registers.
    LineHit* hits = m_lineHits.data();
    size_t count = 0;
    // Four blocks of columns at a time, then a passing block's columns four at a time, each by the
    // whole ball at its nearest column.  A block's columns are all bounded, those outside i0 to
    // i1 left out.
    const int b0 = i0 / kLineBlockColumns, b1 = i1 / kLineBlockColumns;
    for (int b4 = b0; b4 <= b1; b4 += 4) {
        float blockAcross[4];
        SpanAcross(columnAt, b4 * kLineBlockColumns, kLineBlockColumns, along, blockAcross);
        for (unsigned blocks = BallRisesAbove(blockBound + b4, blockAcross, acrossSlack, radius, radius2, r2,
                                              best - margin) &
                               ((2u << std::min(3, b1 - b4)) - 1);
             blocks != 0; blocks &= blocks - 1) {
            const int start = (b4 + std::countr_zero(blocks)) * kLineBlockColumns;
            float acrossOf[kLineBlockColumns];
            unsigned passed = 0;
            for (int k = 0; k < kLineBlockColumns; k += 4) {
                ColumnAcross(columnAt + start + k, along, acrossOf + k);
                passed |= BallRisesAbove(columnBound + start + k, acrossOf + k, acrossSlack, radius, radius2,
                                         r2, best - margin)
                          << k;
            }
            passed &= ((2u << (std::min(i1, start + kLineBlockColumns - 1) - start)) - 1) &
                      ~((1u << (std::max(i0, start) - start)) - 1);
            for (; passed != 0; passed &= passed - 1) {
                const int i = start + std::countr_zero(passed);
                const float across = acrossOf[i - start];
                const float* column = columns + size_t(i) * rowStride;
                const float* groups = groupBound + size_t(i) * groupStride;
                // A diagonal line's columns of either parity have their own rows.
                const int parity = kDiagonal ? (firstParity + i) & 1 : 0;
                const float* down = rowsDown[parity];
                const float* ballOfGroup = groupBalls[parity];
                const float* ball2OfGroup = groupBalls2[parity];
                // Four groups of rows at a time by the ball split off at each group's nearest row,
                // then four cells at a time by the ball itself, both with the margin for float
                // rounding; each four with a cell that passes is kept without a branch.
                const float acrossShort = across - acrossSlack;
                for (int g0 = 0; g0 < groupsPadded; g0 += 4)
                    for (unsigned m = BallGroupsAbove(groups + g0, ballOfGroup + g0, ball2OfGroup + g0,
                                                      acrossShort, best - margin);
                         m != 0; m &= m - 1) {
                        const int g = g0 + std::countr_zero(m);
                        for (int r0 = g * groupRows; r0 < (g + 1) * groupRows; r0 += 4) {
                            const unsigned cells =
                                BallCellsAbove(column + r0, down + r0, across, radius, r2, best - margin);
                            hits[count] = {across, i, r0, cells};
                            count += cells != 0 ? 1 : 0;
                        }
                    }
                if (count != 0) {
                    if constexpr (kDiagonal)
                        best = TouchDiagonalHits(count, x, y, ci, cj, best);
                    else
                        best = TouchLineHits(count, ci, cj, best);
                    count = 0;
                }
            }
        }
    }
    return best;
}

#if MC_WIDE_TARGETS
// DropBallOnLine sixteen lanes at a time: a block's columns at once, a column's groups at once,
// and the cells of as many groups as fill sixteen rows at once.  Every test sees the same best
// touch as there and the hits are touched in the same order, so the answer is the same to the bit.
template <bool kDiagonal>
[[gnu::noinline]] MC_AVX512_TARGET float
mcDropAccelerator::DropBallOnSixteenLanes(double along, double x, double y, int i0, int i1, int ci, int cj,
                                          float best) const {
    // DropBallOnLine's locals (gathered into one struct to share, they cost the four-lane loops
    // registers: 2 % more instructions at 45 degrees).
    const float r2 = float(m_cutter->GetSearchRadiusSquared());
    const float* columnBound = m_columnBound.data();
    const float* blockBound = m_columnBlockBound.data();
    const float* columns = m_columns.data();
    const float* groupBound = m_groupBound.data();
    const size_t rowStride = size_t(m_rowStride), groupStride = size_t(m_groupStride);
    const int firstParity = m_lineFirst & 1;
    const size_t second = kDiagonal ? 1 : 0;
    const float* const groupBalls[2] = {m_groupBallF.data(), m_groupBallF.data() + second * groupStride};
    const float* const groupBalls2[2] = {m_groupBall2F.data(), m_groupBall2F.data() + second * groupStride};
    const float* const rowsDown[2] = {m_lineDown.data(), m_lineDown.data() + second * rowStride};
    const int groupsPadded = m_groupStride;
    constexpr int groupRows = GroupRows(kDiagonal);
    const double* columnAt = m_columnAt.data();
    const float radius = m_cutter->GetToolRadius();
    const float radius2 = std::bit_cast<float>(std::bit_cast<std::uint32_t>(float(m_ballRadius2)) + 1u);
    const float acrossSlack = BallAcrossSlack(m_ballRadius2);
    const float margin = m_margin;
    // Groups whose rows fill one vector of sixteen; the rows are padded to whole fours of groups,
    // so a column's rows are whole vectors.
    constexpr int groupsPerVector = 16 / groupRows;
    static_assert(16 % groupRows == 0 && (4 * groupRows) % 16 == 0, "a column's rows fill whole vectors");
    static_assert(kLineBlockColumns == 16, "a block's columns are one vector");
    LineHit* hits = m_lineHits.data();
    size_t count = 0;
    const int b0 = i0 / kLineBlockColumns, b1 = i1 / kLineBlockColumns;
    for (int b4 = b0; b4 <= b1; b4 += 4) {
        float blockAcross[4];
        SpanAcross(columnAt, b4 * kLineBlockColumns, kLineBlockColumns, along, blockAcross);
        for (unsigned blocks = BallRisesAbove(blockBound + b4, blockAcross, acrossSlack, radius, radius2, r2,
                                              best - margin) &
                               ((2u << std::min(3, b1 - b4)) - 1);
             blocks != 0; blocks &= blocks - 1) {
            const int start = (b4 + std::countr_zero(blocks)) * kLineBlockColumns;
            const __m512 across16 = ColumnAcross16(columnAt + start, along);
            float acrossOf[kLineBlockColumns];
            _mm512_storeu_ps(acrossOf, across16);
            const unsigned inRange = ((2u << (std::min(i1, start + kLineBlockColumns - 1) - start)) - 1) &
                                     ~((1u << (std::max(i0, start) - start)) - 1);
            for (unsigned passed = BallRisesAbove16(__mmask16(inRange), columnBound + start, across16,
                                                    acrossSlack, radius, radius2, r2, best - margin);
                 passed != 0; passed &= passed - 1) {
                const int i = start + std::countr_zero(passed);
                const float across = acrossOf[i - start];
                const float* column = columns + size_t(i) * rowStride;
                const float* groups = groupBound + size_t(i) * groupStride;
                const int parity = kDiagonal ? (firstParity + i) & 1 : 0;
                const float* down = rowsDown[parity];
                const float acrossShort = across - acrossSlack;
                for (int g0 = 0; g0 < groupsPadded; g0 += 16) {
                    const int lanes = std::min(16, groupsPadded - g0);
                    unsigned m =
                        BallGroupsAbove16(__mmask16((1u << lanes) - 1), groups + g0, groupBalls[parity] + g0,
                                          groupBalls2[parity] + g0, acrossShort, best - margin);
                    while (m != 0) {
                        // The vector of rows holding the first passing group, and which of its
                        // groups pass.
                        const int first = std::countr_zero(m) / groupsPerVector * groupsPerVector;
                        const unsigned inVector = (m >> first) & ((1u << groupsPerVector) - 1);
                        m &= ~(((1u << groupsPerVector) - 1) << first);
                        const int r0 = (g0 + first) * groupRows;
                        const unsigned cells =
                            BallCellsAbove16(column + r0, down + r0, across, radius, r2, best - margin) &
                            GroupsToRows(inVector, groupRows);
                        hits[count] = {across, i, r0, cells};
                        count += cells != 0 ? 1 : 0;
                    }
                }
                if (count != 0) {
                    if constexpr (kDiagonal)
                        best = TouchDiagonalHits(count, x, y, ci, cj, best);
                    else
                        best = TouchLineHits(count, ci, cj, best);
                    count = 0;
                }
            }
        }
    }
    return best;
}
#endif

template <bool kDiagonal>
float mcDropAccelerator::DropBall(double along, double x, double y, int i0, int i1, int ci, int cj,
                                  float best) const {
#if MC_WIDE_TARGETS
    if (m_sixteenLanes)
        return DropBallOnSixteenLanes<kDiagonal>(along, x, y, i0, i1, ci, cj, best);
#endif
    return DropBallOnLine<kDiagonal>(along, x, y, i0, i1, ci, cj, best);
}

float mcDropAccelerator::TouchLineHits(size_t count, int ci, int cj, float best) const {
    const float* columns = m_columns.data();
    const float* down = m_lineDown.data();
    const size_t rowStride = size_t(m_rowStride);
    for (size_t k = 0; k < count; ++k) {
        const LineHit& hit = m_lineHits[k];
        const float* column = columns + size_t(hit.column) * rowStride;
        for (unsigned cells = hit.cells; cells != 0; cells &= cells - 1) {
            const int r = hit.row0 + std::countr_zero(cells);
            const float lift = column[r] - m_cutter->SurfaceHeight(hit.across + down[r]);
            // The contact's cell is formed only for a touch that wins: most do not.
            if (lift > best)
                KeepHigher(lift, (m_lineAlongY ? m_lineLo + r : hit.column) - ci,
                           (m_lineAlongY ? hit.column : m_lineLo + r) - cj, best);
        }
    }
    return best;
}

MC_AVX2_CLONES float mcDropAccelerator::TouchDiagonalHits(size_t count, double x, double y, int ci, int cj,
                                                          float best) const {
    const float r2 = float(m_cutter->GetSearchRadiusSquared());
    // Locals, so that the loop keeps them in registers.
    const mcHeightGridFrame f = m_frame;
    const CellWindow w = m_window;
    const int turn = m_diagonalTurn;
    for (size_t k = 0; k < count; ++k) {
        const LineHit& hit = m_lineHits[k];
        // A row on lies a diagonal on: one grid row up, one column back (i + j fixed) or on.
        int i0 = 0, j0 = 0;
        DiagonalCell(hit.column, hit.row0, i0, j0);
        for (unsigned cells4 = hit.cells; cells4 != 0; cells4 &= cells4 - 1) {
            // The cell pays for the cutter's exact surface, within its window.
            const int r = std::countr_zero(cells4), i = i0 - turn * r, j = j0 + r;
            if (unsigned(i - w.i0) > unsigned(w.iSpan) || unsigned(j - w.j0) > unsigned(w.jSpan))
                continue;
            KeepHigher(CellLift(*m_cutter, f, w.cells, w.nx, i, j, x, y, r2), i - ci, j - cj, best);
        }
    }
    return best;
}

float mcDropAccelerator::DropOnLine(double along, int i0, int i1, int ci, int cj, float best) const {
    const float r2 = float(m_cutter->GetSearchRadiusSquared());
    // Locals, so that the loops below keep them in registers.
    const float* columnBound = m_columnBound.data();
    const float* blockBound = m_columnBlockBound.data();
    const float* down = m_lineDown.data();
    const int rows = m_lineRows, groupCount = m_lineGroups;
    int contactI = m_contactI, contactJ = m_contactJ;
    for (int b = i0 / kLineBlockColumns; b <= i1 / kLineBlockColumns; ++b) {
        // Each block of columns first, by its nearest column.
        const int first = std::max(i0, b * kLineBlockColumns),
                  last = std::min(i1, b * kLineBlockColumns + kLineBlockColumns - 1);
        const double lo = m_columnAt[size_t(first)], hi = m_columnAt[size_t(last)];
        const double dxBlock = along < lo ? lo - along : (along > hi ? along - hi : 0.0);
        const float blockNear2 = Nearer(dxBlock * dxBlock);
        if (blockNear2 > r2 || !(blockBound[b] - SurfaceBelow(blockNear2) > best))
            continue;
        for (int i = first; i <= last; ++i) {
            const float dx = float(m_columnAt[size_t(i)] - along);
            const float across = dx * dx;
            if (across > r2)
                continue;
            const float below = SurfaceBelow(across);
            if (!(columnBound[i] - below > best))
                continue;
            const float* column = m_columns.data() + size_t(i) * size_t(m_rowStride);
            const float* groups = m_groupBound.data() + size_t(i) * size_t(m_groupStride);
            // A cell that could still lift the tool pays for the tool's exact surface.
            const auto touch = [&](int r) {
                const float d2 = across + down[r];
                const float lift = column[r] - m_cutter->SurfaceHeight(d2);
                if (lift > best) {
                    best = lift;
                    contactI = (m_lineAlongY ? m_lineLo + r : i) - ci;
                    contactJ = (m_lineAlongY ? i : m_lineLo + r) - cj;
                }
            };
            // Each group of rows of the column, then each cell by the table.
            for (int g = 0; g < groupCount; ++g) {
                if (!(groups[g] - below > best))
                    continue;
                const int end = std::min(rows, (g + 1) * kGroupRows);
                for (int r = g * kGroupRows; r < end; ++r)
                    if (across + down[r] <= r2 && column[r] - SurfaceBelow(across + down[r]) > best)
                        touch(r);
            }
        }
    }
    m_contactI = contactI;
    m_contactJ = contactJ;
    return best;
}

MC_AVX2_CLONES float mcDropAccelerator::Drop(const mcCutPoint& p, bool outsideCounts) const {
    if (!m_cutter || !m_bounded)
        return m_cutter ? m_cutter->DropOntoMesh(p, outsideCounts) : utFloatGrid::kNoHeight;
    const mcHeightGridFrame f = m_frame;
    const utFloatGrid& heights = m_grid->GetHeightArray();
    const int nx = heights.GetNX(), ny = heights.GetNY();
    // The axis's cell: within the grid the floor is the truncation (and NaN fails the test).
    const double u = (double(p.x) - f.originX) / f.cellX, v = (double(p.y) - f.originY) / f.cellY;
    if (!(u >= 0.0 && v >= 0.0 && u < nx && v < ny))
        return m_cutter->DropOntoMesh(p, outsideCounts);
    const int ci = int(u), cj = int(v);
    const float surface = m_grid->GetHeightAt(p.x, p.y);
    if (surface == utFloatGrid::kNoHeight)
        return m_cutter->DropOntoMesh(p, outsideCounts);
    const float centre = surface + f.originZ;
    const int n = m_cutter->GetSearchCells();
    const int i0 = std::max(0, ci - n), i1 = std::min(nx - 1, ci + n);
    const int j0 = std::max(0, cj - n), j1 = std::min(ny - 1, cj + n);
    const float r2 = float(m_cutter->GetSearchRadiusSquared());
    const float radius = m_cutter->GetToolRadius();
    const double x = p.x, y = p.y;

    float best = centre;
    const float* cells = heights.Heights();
    // Inline always, as CellLift: out of line, it reads all it needs through its captures.
    const auto touch = [&](int i, int j) __attribute__((always_inline)) {
        KeepHigher(CellLift(*m_cutter, f, cells, nx, i, j, x, y, r2), i - ci, j - cj, best);
    };
    // On a line of constant Y or X from its second drop on.
    const bool sameY = m_lines && m_hadLast && p.y == m_last.y,
               sameX = m_lines && m_hadLast && p.x == m_last.x;
    if (m_lines) {
        m_hadLast = true;
        m_last = p;
    }
    // The cells around the last drop's contact, taken along: along a path the contact moves
    // about a cell per sample, so the search starts at or next to the answer and most tiles fall
    // away on their highest height alone.  Along a line the contact mostly keeps its place
    // relative to the axis from sample to sample, and the columns' bounds pass over the rest
    // cheaply, so a ball starts from that one cell: weighing all nine costs more than it saves.
    const int si = ci + m_contactI, sj = cj + m_contactJ;
    if ((sameY || sameX) && m_ballRadius2 > 0.0) {
        if (si >= i0 && si <= i1 && sj >= j0 && sj <= j1)
            touch(si, sj);
    } else {
        const int fromI = std::max(i0, si - 1), toI = std::min(i1, si + 1);
        const int fromJ = std::max(j0, sj - 1), toJ = std::min(j1, sj + 1);
        if (m_ballRadius2 > 0.0) {
            // A ball weighs them by its own formula in float; only the likeliest pays for the
            // cutter's exact surface (should another of them win, the search finds it).
            int likeliestI = -1, likeliestJ = -1;
            if (LikeliestCell(f, cells, nx, fromI, toI, fromJ, toJ, x, y, radius, r2, likeliestI, likeliestJ))
                touch(likeliestI, likeliestJ);
        } else {
            for (int j = fromJ; j <= toJ; ++j)
                for (int i = fromI; i <= toI; ++i)
                    touch(i, j);
        }
    }

    // Along a line the columns bound the search.
    if (sameY || sameX) {
        const bool alongY = !sameY;
        const float at = alongY ? p.x : p.y;
        const int lo = alongY ? i0 : j0, hi = alongY ? i1 : j1;
        if (!m_onLine || m_lineAlongY != alongY || m_lineAt != at || m_lineLo != lo ||
            m_lineRows != hi - lo + 1)
            StartLine(alongY, at, lo, hi);
        const int a0 = alongY ? j0 : i0, a1 = alongY ? j1 : i1;
        BoundColumns(a0, a1);
        return m_ballRadius2 > 0.0 ? DropBall<false>(alongY ? y : x, x, y, a0, a1, ci, cj, best)
                                   : DropOnLine(alongY ? y : x, a0, a1, ci, cj, best);
    }
    // On a diagonal segment the caller expects, a ball's drops share its anti-diagonals as columns.
    if (m_segmentDiagonal) {
        const double ex = x - m_segment[0], ey = y - m_segment[1], turn = m_diagonalTurn;
        const double invRoot2 = 1.0 / std::sqrt(2.0);
        const double along = (ex + turn * ey) * invRoot2, off = (ey - turn * ex) * invRoot2;
        if (along >= m_diagonalFrom && along <= m_diagonalTo && std::fabs(off) <= m_segmentOff &&
            ((m_onLine && m_lineDiagonal) || StartDiagonal())) {
            // The anti-diagonals within reach, and one to spare at either end.
            const double column = (along - m_columnAt[0]) * std::sqrt(2.0) / f.cellX;
            const int c0 = std::max(0, FloorToInt(column - m_diagonalReachColumns) - 1);
            const int c1 = std::min(m_alongCount - 1, CeilToInt(column + m_diagonalReachColumns) + 1);
            if (c0 <= c1) {
                BoundColumns(c0, c1);
                m_window = {cells, nx, i0, i1 - i0, j0, j1 - j0};
                return DropBall<true>(along, x, y, c0, c1, ci, cj, best);
            }
        }
    }
    // On a slanted segment the caller expects, a ball's buckets along it bound the search.
    if (m_segmentSlanted) {
        const double ex = x - m_segment[0], ey = y - m_segment[1];
        const double along = ex * m_segmentDir[0] + ey * m_segmentDir[1];
        const double off = ey * m_segmentDir[0] - ex * m_segmentDir[1];
        const double reach = std::sqrt(double(r2));
        if (along >= -reach && along <= m_segmentLength + reach && std::fabs(off) <= m_segmentOff &&
            (m_slant || StartSlant())) {
            const int b0 = std::max(0, int(std::floor((along - reach - m_slantStart) / m_slantWidth)) - 1);
            const int b1 = std::min(m_alongCount - 1,
                                    int(std::floor((along + reach - m_slantStart) / m_slantWidth)) + 1);
            BoundColumns(b0, b1);
            return DropOnSlant(along, x, y, b0, b1, ci, cj, best);
        }
    }

    // The tiles that could still lift the tool, best first.  The tool's surface never dips below
    // its tip, so a tile no higher than the best so far needs no distance at all.
    m_candidates.clear();
    for (int ty = j0 >> kTileShift; ty <= j1 >> kTileShift; ++ty) {
        const int rowLo = std::max(j0, ty << kTileShift), rowHi = std::min(j1, ((ty + 1) << kTileShift) - 1);
        const double yLo = f.originY + double(rowLo) * f.cellY, yHi = f.originY + double(rowHi) * f.cellY;
        const double dy = y < yLo ? yLo - y : (y > yHi ? y - yHi : 0.0);
        const float* tiles = m_tileMax.data() + size_t(ty) * size_t(m_tilesX);
        for (int tx = i0 >> kTileShift; tx <= i1 >> kTileShift; ++tx) {
            const float top = tiles[tx];
            if (!(top + f.originZ > best))
                continue;
            const int colLo = std::max(i0, tx << kTileShift),
                      colHi = std::min(i1, ((tx + 1) << kTileShift) - 1);
            const double xLo = f.originX + double(colLo) * f.cellX, xHi = f.originX + double(colHi) * f.cellX;
            const double dx = x < xLo ? xLo - x : (x > xHi ? x - xHi : 0.0);
            const float near2 = Nearer(dx * dx + dy * dy);
            if (near2 > r2)
                continue;
            const float bound = top + f.originZ - SurfaceBelow(near2);
            if (bound > best)
                m_candidates.push_back({bound, dx * dx, tx, ty});
        }
    }
    std::sort(m_candidates.begin(), m_candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.bound > b.bound; });
    if (m_candidates.empty())
        return best;
    // Squared distances across per column and down per row, as the cells' own test forms them,
    // and the least of each strip's columns and each block's rows: a strip's or a block's bound
    // then rounds no nearer than its cells.
    const int s0 = i0 >> kStripShift, b0 = j0 >> kStripShift;
    const auto distances = [&](int lo, int hi, double origin, double cell, double at,
                               std::vector<float>& each, std::vector<float>& least) {
        each.resize(size_t(hi - lo + 1));
        least.assign(size_t((hi >> kStripShift) - (lo >> kStripShift) + 1),
                     std::numeric_limits<float>::max());
        for (int i = lo; i <= hi; ++i) {
            const float d = float((origin + double(i) * cell) - at);
            each[size_t(i - lo)] = d * d;
            float& l = least[size_t((i >> kStripShift) - (lo >> kStripShift))];
            l = std::min(l, d * d);
        }
    };
    distances(i0, i1, f.originX, f.cellX, x, m_across, m_stripAcross);
    distances(j0, j1, f.originY, f.cellY, y, m_down, m_blockDown);

    // Within a tile each block of 4 x 4 cells is bounded the same way by its own highest height,
    // then each row's strip of it, then each cell by the table first, so that only a cell that
    // could still lift the tool pays for the tool's exact surface.
    for (const Candidate& c : m_candidates) {
        if (c.bound <= best)
            break;
        const int colLo = std::max(i0, c.tx << kTileShift),
                  colHi = std::min(i1, ((c.tx + 1) << kTileShift) - 1);
        const int rowLo = std::max(j0, c.ty << kTileShift),
                  rowHi = std::min(j1, ((c.ty + 1) << kTileShift) - 1);
        for (int b = rowLo >> kStripShift; b <= rowHi >> kStripShift; ++b) {
            const float* blocks = m_blockMax.data() + size_t(b) * size_t(m_stripsX);
            const int top0 = std::max(rowLo, b << kStripShift),
                      top1 = std::min(rowHi, ((b + 1) << kStripShift) - 1);
            for (int k = colLo >> kStripShift; k <= colHi >> kStripShift; ++k) {
                const float blockTop = blocks[k] + f.originZ;
                if (!(blockTop > best))
                    continue;
                const float across = m_stripAcross[size_t(k - s0)];
                const float blockNear2 = across + m_blockDown[size_t(b - b0)];
                if (blockNear2 > r2 || !(blockTop - SurfaceBelow(blockNear2) > best))
                    continue;
                const int first = std::max(colLo, k << kStripShift),
                          last = std::min(colHi, ((k + 1) << kStripShift) - 1);
                const bool wholeBallStrips = m_ballRadius2 > 0.0 && last - first == 3;
                for (int j = top0; j <= top1; ++j) {
                    const float top = m_stripMax[size_t(j) * size_t(m_stripsX) + size_t(k)] + f.originZ;
                    const float dy2 = m_down[size_t(j - j0)];
                    const float near2 = across + dy2;
                    if (!wholeBallStrips &&
                        (!(top > best) || near2 > r2 || !(top - SurfaceBelow(near2) > best)))
                        continue;
                    const float* row = cells + size_t(j) * size_t(nx);
                    const auto exact = [&](int i, float d2) {
                        const float lift = row[i] + f.originZ - m_cutter->SurfaceHeight(d2);
                        if (lift > best && row[i] != utFloatGrid::kNoHeight) {
                            best = lift;
                            m_contactI = i - ci;
                            m_contactJ = j - cj;
                        }
                    };
                    if (m_ballRadius2 > 0.0 && last - first == 3) {
                        // A whole strip under a ball: its four cells at once by the ball itself.
                        const float* across4 = m_across.data() + (first - i0);
                        for (unsigned c = BallCellsAbove(row + first, across4, dy2, radius, r2,
                                                         best - f.originZ - m_margin);
                             c != 0; c &= c - 1) {
                            const int k = std::countr_zero(c);
                            exact(first + k, across4[k] + dy2);
                        }
                        continue;
                    }
                    for (int i = first; i <= last; ++i) {
                        const float d2 = m_across[size_t(i - i0)] + dy2;
                        if (d2 <= r2 && row[i] + f.originZ - SurfaceBelow(d2) > best)
                            exact(i, d2);
                    }
                }
            }
        }
    }
    return best;
}
