#pragma once
// The pieces the mcToolCutter source files share: constants in grid units and the branch-free
// row loops the cuts are built from.  Private to those files (internal linkage: each takes its
// own copy of what it uses).
#include "machining/mcHeightGrid.h"
#include "machining/mcVectorTargets.h"

#include <algorithm>
#include <cmath>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr float kCutterNoHeight = utFloatGrid::kNoHeight;
constexpr double kCutterMMPerInch = 25.4;
// A depth span or radius below this (grid units) is treated as none.
constexpr float kCutterMinSpan = 0.001f;
// GetLowestTouch starts from this when given no start value.
constexpr float kTouchFloor = -99999.0f;
// Chord tolerance of the display outlines (millimetres).
constexpr double kOutlineToleranceMM = 0.001;
// Start angles of the three outlines (radians, as passed to sine and cosine).
constexpr double kOutlineStartAngles[3] = {0.0, 30.0, 60.0};
constexpr int kOutlineCirclePoints = 21;
// Cells are addressed as int; coordinates beyond this many cells are clamped (outside any grid).
constexpr double kCellClamp = double(1 << 30);
// Slack (cells) of the test that drops cells beyond every stamp of a level sweep.
constexpr double kSweepReachCells = 1e-3;
// Relative rounding of a float coordinate, times a safety factor of 8.
constexpr double kFloatCoordinateError = 8.0 * 6e-8;
// Stamps outside the grid grown by the tool radius plus this many cells are left out.
constexpr double kStampMarginCells = 2.0;

// The cell of coordinate `u` (in cells), clamped.  Within the clamp the truncation, stepped down
// for negative fractions, is the floor: two conversions and a compare, where std::floor without a
// rounding instruction (the build assumes no SSE4.1) costs a dozen operations.
inline int FloorToCell(double u) {
    if (!(u > -kCellClamp))
        return -(1 << 30);
    if (!(u < kCellClamp))
        return 1 << 30;
    const int truncated = int(u);
    return truncated - int(double(truncated) > u);
}

// The half-width, in cells about the cell an axis is floored to, of a window that holds every
// sample within `radius` of the axis: the axis lies up to a cell past its floored cell, so a sample
// on that side stands up to the radius's whole cells plus one beyond it.  Rounded instead, a
// radius a little over whole cells would leave out the samples at the far edge on the +X and +Y
// sides, and a drop would go down through them.  Bounded so that a tiny cell cannot overflow the
// count.
inline int CellsOf(float radius, float cellSize) {
    const double cells = std::floor(double(radius) / cellSize) + 1.0;
    return cells < kCellClamp ? int(cells) : int(kCellClamp);
}

// The tool surfaces SurfaceHeight gives, one type each so that the row loops below are built
// (and vectorised) per shape with exactly its arithmetic.
struct CutterFlatSurface {
    float operator()(float) const { return 0.0f; }
};
// Only for d2 <= radius^2, where SurfaceHeight's clamp of the root's argument at 0 does nothing:
// the row loops cut with it only cells within the stamp's radius (<= the tool's), and leaving the
// clamp out lets them vectorise.
struct CutterBallSurface {
    float radius;
    float radiusSquared; // radius * radius in float, as SurfaceHeight forms it
    float operator()(float d2) const { return radius - std::sqrt(radiusSquared - d2); }
};
struct CutterConeSurface {
    float slope;
    float operator()(float d2) const { return std::sqrt(d2) * slope; }
};

// One row of a level band: the frame's x, the row's y offset from the band's start `py`, the
// band's direction and squared length, its squared half-width and the tip z (grid-relative).
struct CutterBandRowArgs {
    float originX;
    float cellX;
    float startX;
    float py;
    float abx;
    float aby;
    float len2;
    float halfWidthSquared;
    float tipZ;
};

// Lowers the cells first..last of `row` beside the band's axis (strictly between its ends,
// within its half-width) to the surface there.  Branch-free so that the compiler vectorises it;
// the same float operations as the single-cell form, so the results agree to the bit.
template <class Surface>
MC_AVX2_CLONES bool CutterBandRow(float* row, int first, int last, const CutterBandRowArgs& a,
                                  Surface surface) {
    int changed = 0;
    for (int i = first; i <= last; ++i) {
        const float h = row[i];
        const float px = (a.originX + float(i) * a.cellX) - a.startX;
        const float u = (px * a.abx + a.py * a.aby) / a.len2;
        const float ex = px - u * a.abx, ey = a.py - u * a.aby;
        const float e2 = ex * ex + ey * ey;
        const float v = a.tipZ + surface(e2);
        const bool take =
            (u > 0.0f) & (u < 1.0f) & (e2 <= a.halfWidthSquared) & (h != kCutterNoHeight) & (v < h);
        row[i] = take ? v : h;
        changed |= int(take);
    }
    return changed != 0;
}

// Cells of slack round a level sweep's capsule when it bounds the rows' spans.
constexpr double kCutterCapsuleSlackCells = 1.0;
// Cells a sweep's interior test keeps clear of its bounds (cells), against float rounding.
constexpr double kCutterInteriorSlackCells = 0.05;

// The columns of one row whose grid points lie within `maxCross` of the stamps' segment (the
// capsule around the line from the first stamp (x0, y0) to the last (x1, y1)), within
// [spanFirst, spanLast] (the rounding of the bounds is far inside the capsule's slack of
// kCutterInteriorSlackCells); an empty answer is first = spanLast + 1,
// last = spanLast.  `along` is the step between stamps, `alongLength` its length and `lastIndex`
// the last stamp's index.  The capsule is convex, so the row meets it in one interval: the hull
// of its pieces, the strip beside the segment and the discs round its ends.
inline void CutterInteriorColumns(double gy, double originX, double cellX, double x0, double y0, double x1,
                                  double y1, double alongX, double alongY, double alongLength,
                                  double lastIndex, double maxCross, int spanFirst, int spanLast, int& first,
                                  int& last) {
    first = spanLast + 1;
    last = spanLast;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    // The strip, in X = x - x0: |X * alongY - dy * alongX| <= maxCross * alongLength and
    // 0 <= X * alongX + dy * alongY <= lastIndex * alongLength^2.
    const double dy = gy - y0;
    double stripLo = -kCellClamp * cellX, stripHi = kCellClamp * cellX;
    bool strip = true;
    const double crossReach = maxCross * alongLength;
    if (alongY != 0.0) {
        const double p0 = (dy * alongX - crossReach) / alongY, p1 = (dy * alongX + crossReach) / alongY;
        stripLo = std::max(stripLo, std::min(p0, p1));
        stripHi = std::min(stripHi, std::max(p0, p1));
    } else if (std::abs(dy * alongX) > crossReach) {
        strip = false;
    }
    const double end = lastIndex * alongLength * alongLength;
    if (alongX != 0.0) {
        const double p0 = -dy * alongY / alongX, p1 = (end - dy * alongY) / alongX;
        stripLo = std::max(stripLo, std::min(p0, p1));
        stripHi = std::min(stripHi, std::max(p0, p1));
    } else if (dy * alongY < 0.0 || dy * alongY > end) {
        strip = false;
    }
    if (strip && stripLo <= stripHi) {
        lo = stripLo + x0;
        hi = stripHi + x0;
    }
    auto addDisc = [&](double cx, double cy) {
        const double ry = gy - cy;
        if (std::abs(ry) > maxCross)
            return;
        const double half = std::sqrt(maxCross * maxCross - ry * ry);
        lo = std::min(lo, cx - half);
        hi = std::max(hi, cx + half);
    };
    addDisc(x0, y0);
    addDisc(x1, y1);
    if (!(lo <= hi))
        return;
    const int a = std::max(spanFirst, -FloorToCell(-(lo - originX) / cellX));
    const int b = std::min(spanLast, FloorToCell((hi - originX) / cellX));
    if (a <= b) {
        first = a;
        last = b;
    }
}

// One row of a single stamp: the cells first..last within sqrt(r2) of the tip (x offset from
// the tip's `px`, the row's `dy`), lowered to tipZ plus the surface there.  The same float
// operations as the stamp's cell test, branch-free so that it vectorises.
struct CutterStampRowArgs {
    float originX;
    float cellX;
    float px;
    float dy;
    float r2;
    float tipZ;
};

template <class Surface>
MC_AVX2_CLONES bool CutterStampRow(float* row, int first, int last, const CutterStampRowArgs& a,
                                   Surface surface) {
    int changed = 0;
    for (int i = first; i <= last; ++i) {
        const float h = row[i];
        const float dx = (a.originX + float(i) * a.cellX) - a.px;
        const float d2 = dx * dx + a.dy * a.dy;
        const float v = a.tipZ + surface(d2);
        const bool take = (d2 <= a.r2) & (h != kCutterNoHeight) & (v < h);
        row[i] = take ? v : h;
        changed |= int(take);
    }
    return changed != 0;
}

// Lowers the defined cells first..last of `row` to `z` (a flat bottom).  Branch-free, vectorised.
MC_AVX2_CLONES inline bool CutterFlatRow(float* row, int first, int last, float z) {
    int changed = 0;
    for (int i = first; i <= last; ++i) {
        const float h = row[i];
        const bool take = (h != kCutterNoHeight) & (z < h);
        row[i] = take ? z : h;
        changed |= int(take);
    }
    return changed != 0;
}

// The lowest defined height of cells first..last, cell by cell; +inf when none.
inline float CutterLowestDefinedOneByOne(const float* cells, int first, int last) {
    float low = std::numeric_limits<float>::infinity();
    for (int i = first; i <= last; ++i)
        low = cells[i] != kCutterNoHeight && cells[i] < low ? cells[i] : low;
    return low;
}

// The lowest defined height of cells first..last; +inf when none.  Plain minima in vector lanes
// (a cut writes no NaN); only a minimum that is the undefined marker itself looks again (below it
// the minimum is defined, above it no cell is undefined).
inline float CutterLowestDefined(const float* cells, int first, int last) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    float low = kInf;
    int i = first;
#if defined(__SSE2__)
    if (last - first >= 3) {
        // Four running minima, so that a tile's 32 cells do not wait on one chain of minima.
        __m128 a = _mm_set1_ps(kInf), b = a, c = a, d = a;
        for (; i + 15 <= last; i += 16) {
            a = _mm_min_ps(a, _mm_loadu_ps(cells + i));
            b = _mm_min_ps(b, _mm_loadu_ps(cells + i + 4));
            c = _mm_min_ps(c, _mm_loadu_ps(cells + i + 8));
            d = _mm_min_ps(d, _mm_loadu_ps(cells + i + 12));
        }
        for (; i + 3 <= last; i += 4)
            a = _mm_min_ps(a, _mm_loadu_ps(cells + i));
        a = _mm_min_ps(_mm_min_ps(a, b), _mm_min_ps(c, d));
        a = _mm_min_ps(a, _mm_movehl_ps(a, a));
        a = _mm_min_ss(a, _mm_shuffle_ps(a, a, 1));
        low = _mm_cvtss_f32(a);
    }
#endif
    for (; i <= last; ++i)
        low = cells[i] < low ? cells[i] : low;
    return low != kCutterNoHeight ? low : CutterLowestDefinedOneByOne(cells, first, last);
}

// The line of a level sweep's stamps: the grid's x frame, the first stamp and the step between
// stamps with its squared length.
struct CutterStampLine {
    float originX;
    float cellX;
    float x0;
    float y0;
    float alongX;
    float alongY;
    double along2;
};

// Interior cells of a level sweep: the nearer of the two stamps bracketing the cell's projection
// cuts deepest (the surface rises outwards and every other stamp is a step farther), and it
// reaches the cell.  The distance and surface in the stamps' own float arithmetic.
template <class StampT, class Surface>
bool CutterNearestStampRow(float* row, int first, int last, float gy, const StampT* stamps, int count,
                           const CutterStampLine& line, Surface surface) {
    int changed = 0;
    const double rowTerm = (double(gy) - line.y0) * line.alongY;
    for (int i = first; i <= last; ++i) {
        const float h = row[i];
        const float gx = line.originX + float(i) * line.cellX;
        const double t = ((double(gx) - line.x0) * line.alongX + rowTerm) / line.along2;
        const int base = std::clamp(int(std::floor(t)), 0, count - 2);
        const StampT& sa = stamps[base];
        const StampT& sb = stamps[base + 1];
        const float dxa = gx - sa.x, dya = gy - sa.y;
        const float dxb = gx - sb.x, dyb = gy - sb.y;
        const float d2 = std::min(dxa * dxa + dya * dya, dxb * dxb + dyb * dyb);
        const float v = sa.z + surface(d2);
        const bool take = (h != kCutterNoHeight) & (v < h);
        row[i] = take ? v : h;
        changed |= int(take);
    }
    return changed != 0;
}

} // namespace
