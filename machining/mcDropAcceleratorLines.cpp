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

// The drop accelerator along grid lines and diagonals: the columns a line passes, their bounds
// gathered ahead of the tool, and the drop over them four or sixteen lanes at a time.

namespace {
// A line's columns are read this many columns ahead of the tool, so that they are in cache as it
// reaches them; a grid row's cells of neighbouring diagonal columns share a cache line, so those
// are fetched once every kPrefetchEvery.
constexpr int kPrefetchColumns = 32;
constexpr int kPrefetchEvery = 8;

// A ball's squared distance across taken this much short along a line, for the roundings of the
// cutter's own sum and surface and of the float split of its surface.
float BallAcrossSlack(double radius2) {
    return float(16.0 * radius2 * mcDropKernels::kFloatEpsilon);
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
    const __m128 above = mcDropKernels::RootsExceed(room, t);
    return unsigned(_mm_movemask_ps(_mm_and_ps(above, _mm_cmple_ps(d2, _mm_set1_ps(reach2)))));
#else
    unsigned mask = 0;
    for (int k = 0; k < 4; ++k) {
        const float room = radius2 - (across[k] - slack), t = (best - bound[k]) + radius;
        if (across[k] <= reach2 && mcDropKernels::RootExceeds(room, t))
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
    const double offShort = m_segmentOff + 8.0 * mcDropKernels::kFloatEpsilon * across;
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
            const float down = mcDropKernels::Nearer(off * off) - slack;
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
    m_columnBound.assign(blocks * kLineBlockColumns, mcDropKernels::kNoTile);
    m_columnBlockBound.assign(blocks + 3, mcDropKernels::kNoTile);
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
    m_groupsOfRange.assign(groupCount * width, mcDropKernels::kNoTile);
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
    const __m128 none = _mm_set1_ps(utFloatGrid::kNoHeight), noTile = _mm_set1_ps(mcDropKernels::kNoTile),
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
            const float v = h == utFloatGrid::kNoHeight ? mcDropKernels::kNoTile : h + originZ;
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
    std::fill(columns + size_t(i) * rowStride + rows, columns + size_t(i + 1) * rowStride,
              mcDropKernels::kNoTile);
    float* groups = m_groupBound.data() + size_t(i) * groupStride;
    float bound = mcDropKernels::kNoTile;
    for (size_t g = 0; g < groupCount; ++g) {
        groups[g] = highest[g * stride] + margin;
        bound = std::max(bound, groups[g]);
    }
    std::fill(groups + groupCount, groups + groupStride, mcDropKernels::kNoTile);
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
                 noTile = _mm_set1_ps(mcDropKernels::kNoTile), z = _mm_set1_ps(originZ);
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
            column[r] = h == utFloatGrid::kNoHeight ? mcDropKernels::kNoTile : h + originZ;
        }
        // Each group's highest less its rows' surface.
        for (int g = 0; g < groupCount; ++g) {
            float most = mcDropKernels::kNoTile;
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
                    for (unsigned m = mcDropKernels::BallGroupsAbove(
                             groups + g0, ballOfGroup + g0, ball2OfGroup + g0, acrossShort, best - margin);
                         m != 0; m &= m - 1) {
                        const int g = g0 + std::countr_zero(m);
                        for (int r0 = g * groupRows; r0 < (g + 1) * groupRows; r0 += 4) {
                            const unsigned cells = mcDropKernels::BallCellsAbove(
                                column + r0, down + r0, across, radius, r2, best - margin);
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
            KeepHigher(mcDropKernels::CellLift(*m_cutter, f, w.cells, w.nx, i, j, x, y, r2), i - ci, j - cj,
                       best);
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
        const float blockNear2 = mcDropKernels::Nearer(dxBlock * dxBlock);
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

// Drop picks the line's kind; its own file sees only these two.
template float mcDropAccelerator::DropBall<false>(double along, double x, double y, int i0, int i1, int ci,
                                                  int cj, float best) const;
template float mcDropAccelerator::DropBall<true>(double along, double x, double y, int i0, int i1, int ci,
                                                 int cj, float best) const;
