#include "machining/mcDropAccelerator.h"

#include "machining/mcDropKernels.h"
#include "machining/mcHeightGrid.h"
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

// The drop accelerator along slanted segments: the buckets a segment's cells fall into, their
// bounds, and the drop over them.

namespace {
// As BallCellsAbove, for four cells of a bucket along a segment: distances along from the bucket's start `t`,
// squared distances across `q`, the drop at `along` from the bucket's start; `slack` is taken off
// every squared distance for the roundings of its parts.
unsigned BallSlantCellsAbove(const float* v, const float* t, const float* q, float along, float slack,
                             float radius, float reach2, float best) {
#if defined(__SSE2__)
    const __m128 dt = _mm_sub_ps(_mm_loadu_ps(t), _mm_set1_ps(along));
    const __m128 d2 = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(dt, dt), _mm_loadu_ps(q)), _mm_set1_ps(slack));
    const __m128 room = _mm_sub_ps(_mm_set1_ps(radius * radius), d2);
    const __m128 above = mcDropKernels::RootsExceed(
        room, _mm_sub_ps(_mm_set1_ps(best), _mm_sub_ps(_mm_loadu_ps(v), _mm_set1_ps(radius))));
    return unsigned(_mm_movemask_ps(_mm_and_ps(above, _mm_cmple_ps(d2, _mm_set1_ps(reach2)))));
#else
    unsigned mask = 0;
    for (int k = 0; k < 4; ++k) {
        const float dt = t[k] - along;
        const float d2 = dt * dt + q[k] - slack;
        if (d2 <= reach2 && mcDropKernels::RootExceeds(radius * radius - d2, best - (v[k] - radius)))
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
    const __m128 above = mcDropKernels::RootsExceed(room, t);
    return unsigned(_mm_movemask_ps(_mm_and_ps(above, _mm_cmple_ps(d2, _mm_set1_ps(reach2)))));
#else
    unsigned mask = 0;
    for (int k = 0; k < 4; ++k) {
        const float d2 = BucketDistance2(k, lo, width, 0.0f, width, pad, slack);
        if (d2 <= reach2 && mcDropKernels::RootExceeds(radius * radius - d2, (best - bound[k]) + radius))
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
} // namespace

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
    const float offShort =
        float(m_segmentOff + 8.0 * mcDropKernels::kFloatEpsilon * (acrossMost + m_segmentOff));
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
            blockGroup[g] = mcDropKernels::kNoTile;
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
                                 noTile = _mm_set1_ps(mcDropKernels::kNoTile), zero = _mm_setzero_ps();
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
                    std::fill(most, most + 4, mcDropKernels::kNoTile);
                    std::fill(steepest, steepest + 4, mcDropKernels::kNoTile);
                    std::fill(nearest, nearest + 4, std::numeric_limits<float>::max());
                    for (int r = g * kGroupRows; r < (g + 1) * kGroupRows; ++r) {
                        float raw[4];
                        rawOf(r, raw);
                        for (int i = 0; i < 4; ++i) {
                            const float u = float(across[r] + uOfBucket) + float(i) * uStep;
                            const float a = std::max(std::fabs(u) - offShort, 0.0f);
                            const float across2 = a * a * nearer;
                            const float value = raw[i] == utFloatGrid::kNoHeight || across2 > reach2Up
                                                    ? mcDropKernels::kNoTile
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
        float bound = mcDropKernels::kNoTile, ahead = mcDropKernels::kNoTile, behind = mcDropKernels::kNoTile;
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
    const float slack = float(64.0 * double(r2) * mcDropKernels::kFloatEpsilon);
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
            const float db = gap.Distance(), blockNear2 = mcDropKernels::Nearer(double(db) * db);
            const size_t inBlock = size_t(k) * groupStride;
            const int firstAcross = firstOfBlock[k];
            // The block's buckets lie one after another away from a drop ahead of it or behind it:
            // its groups' bounds come down by their discount for that side (Discounted).
            const float* discount =
                (gap.ahead > 0.0f ? m_slantBlockAhead.data() : m_slantBlockBehind.data()) + inBlock;
            const float share = db * shareOfAlong;
            for (int g0 = 0; g0 < groupsPerBlock; g0 += 4)
                for (unsigned m = mcDropKernels::BallGroupsAbove(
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
            const float lift =
                mcDropKernels::CellLift(*m_cutter, m_frame, heights.Heights(), nx, i, j, x, y, r2);
            KeepHigher(lift, i - ci, j - cj, best);
        }
    }
    return best;
}
