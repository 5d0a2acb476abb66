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

// The drop accelerator's preparation and its drop: which search a point takes (along a line, a
// diagonal or a slant, or the cells round one point); the searches live in
// mcDropAcceleratorLines.cpp and mcDropAcceleratorSlant.cpp, the tests they share in
// mcDropKernels.h.

namespace {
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
} // namespace

bool mcDropAccelerator::Prepare(const mcToolCutter& cutter, const mcHeightGrid& grid, Lanes lanes) {
    m_cutter = &cutter;
    // Drops along lines test sixteen lanes at once where the processor has AVX-512, four otherwise.
    m_sixteenLanes = lanes == Lanes::Widest && mcProcessorHasAvx512();
    m_grid = &grid;
    m_frame = grid.GetFrame();
    const utFloatGrid& heights = grid.GetHeightArray();
    const int nx = heights.GetNX(), ny = heights.GetNY();
    const int tile = 1 << kTileShift;
    m_tilesX = (nx + tile - 1) >> kTileShift;
    m_tilesY = (ny + tile - 1) >> kTileShift;
    // The maxima serve every tool (BlockMax, TileMax), the bounded drops among them.
    float highestHeight = 0.0f;
    m_tileMax.assign(size_t(m_tilesX) * size_t(m_tilesY), mcDropKernels::kNoTile);
    m_stripsX = (nx + (1 << kStripShift) - 1) >> kStripShift;
    m_stripMax.assign(size_t(m_stripsX) * size_t(ny), mcDropKernels::kNoTile);
    m_blockMax.assign(size_t(m_stripsX) * size_t((ny + (1 << kStripShift) - 1) >> kStripShift),
                      mcDropKernels::kNoTile);
    for (int j = 0; j < ny; ++j) {
        float* strips = m_stripMax.data() + size_t(j) * size_t(m_stripsX);
        float* blocks = m_blockMax.data() + size_t(j >> kStripShift) * size_t(m_stripsX);
        float* tiles = m_tileMax.data() + size_t(j >> kTileShift) * size_t(m_tilesX);
        for (int i = 0; i < nx; ++i) {
            const float h = heights.At(i, j);
            if (h == utFloatGrid::kNoHeight)
                continue;
            strips[i >> kStripShift] = std::max(strips[i >> kStripShift], h);
            highestHeight = std::max(highestHeight, std::fabs(h));
        }
        for (int k = 0; k < m_stripsX; ++k) {
            blocks[k] = std::max(blocks[k], strips[k]);
            tiles[k >> (kTileShift - kStripShift)] =
                std::max(tiles[k >> (kTileShift - kStripShift)], strips[k]);
        }
    }
    using Shape = mcToolCutter::ShapeKind;
    const Shape shape = cutter.GetShapeKind();
    m_bounded = cutter.SurfaceNeverBelowTip() && !cutter.UsesRingSamples() && cutter.GetSearchCells() > 1;
    if (!m_bounded)
        return false;
    const float r2 = float(cutter.GetSearchRadiusSquared());
    m_bucketsPerArea = r2 > 0.0f ? float(kBuckets) / r2 : 0.0f;
    m_surfaceBelow.resize(kBuckets + 2);
    for (int k = 0; k <= kBuckets + 1; ++k) {
        // The lowest the surface comes from the bucket's start on (a hair nearer than any squared
        // distance that falls in it), a hair lower, so that no rounding of the tool's own surface
        // falls below it: a bound for the bucket and every one farther out.
        const float s = cutter.SurfaceLowestFrom(float(double(k) * r2 / kBuckets * (1.0 - 1e-5)));
        m_surfaceBelow[size_t(k)] = std::max(0.0f, s - 1e-6f * (1.0f + s));
    }
    // Columns along lines are bounded by splitting the surface into across and down, which holds
    // when it starts at zero on the axis and is convex in the squared distance.
    m_lines = shape == Shape::Flat || shape == Shape::Ball || shape == Shape::Corner;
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
    m_ballRadius2 = shape == Shape::Ball && radius > 0.0 ? radius * radius : 0.0;
    highest = std::max(highest, highestHeight + std::fabs(m_frame.originZ));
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
    m_segmentOff = 4.0 * mcDropKernels::kFloatEpsilon * (1.0 + largest);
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
        KeepHigher(mcDropKernels::CellLift(*m_cutter, f, cells, nx, i, j, x, y, r2), i - ci, j - cj, best);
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
            const float near2 = mcDropKernels::Nearer(dx * dx + dy * dy);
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
                        for (unsigned c = mcDropKernels::BallCellsAbove(row + first, across4, dy2, radius, r2,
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
