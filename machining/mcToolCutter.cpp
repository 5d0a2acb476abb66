#include "machining/mcToolCutter.h"

#include "machining/mcTool.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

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

int FloorToCell(double u) {
    if (!(u > -kCellClamp))
        return -(1 << 30);
    if (!(u < kCellClamp))
        return 1 << 30;
    return int(std::floor(u));
}

// A radius in whole cells, rounded; bounded so that a tiny cell cannot overflow the count.
int CellsOf(float radius, float cellSize) {
    const double cells = double(radius) / cellSize + 0.5;
    return cells < kCellClamp ? int(cells) : int(kCellClamp);
}

// The row loops below are also built for AVX2 and picked at load time where the CPU has it; the
// same IEEE operations without fused multiply-adds, so both builds give the same bits.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define CUTTER_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define CUTTER_ROW_CLONES
#endif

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
CUTTER_ROW_CLONES bool CutterBandRow(float* row, int first, int last, const CutterBandRowArgs& a,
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
void CutterInteriorColumns(double gy, double originX, double cellX, double x0, double y0, double x1,
                           double y1, double alongX, double alongY, double alongLength, double lastIndex,
                           double maxCross, int spanFirst, int spanLast, int& first, int& last) {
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
CUTTER_ROW_CLONES bool CutterStampRow(float* row, int first, int last, const CutterStampRowArgs& a,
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
CUTTER_ROW_CLONES bool CutterFlatRow(float* row, int first, int last, float z) {
    int changed = 0;
    for (int i = first; i <= last; ++i) {
        const float h = row[i];
        const bool take = (h != kCutterNoHeight) & (z < h);
        row[i] = take ? z : h;
        changed |= int(take);
    }
    return changed != 0;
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

mcToolCutter::mcToolCutter(const mcTool& tool) : m_tool(tool) {
    BuildOutlines();
}

mcToolCutter::Frame mcToolCutter::CurrentFrame() const {
    Frame f;
    utFloatGrid& array = m_grid->GetHeightArray();
    f.frame = m_grid->GetFrame();
    f.heights = array.Heights();
    f.nx = array.GetNX();
    f.ny = array.GetNY();
    return f;
}

bool mcToolCutter::PrepareCutting(mcHeightGrid& grid, mcCutListener* listener, bool inMM,
                                  float outsideHeight) {
    m_outsideHeight = outsideHeight;
    m_inMM = inMM;
    const float radius = m_tool.GetRadius(inMM);
    m_toolRadius = radius;
    m_listener = listener;
    m_grid = &grid;
    const mcHeightGridFrame frame = grid.GetFrame();
    m_cellSize = frame.AverageCellSize();
    m_step = m_cellSize;
    m_nearLimit = (kBandMinCells * m_cellSize) * (kBandMinCells * m_cellSize);
    m_searchCells = m_cellSize > 0.0f ? CellsOf(radius, m_cellSize) : 0;
    m_searchRadiusSquared = double(radius) * radius;
    // A known range needs no scan (a freshly filled grid); otherwise one scan.  The fresh and
    // the cached range differ only when NaN heights come first.
    float low = kCutterNoHeight, high = kCutterNoHeight;
    float cachedLow = kCutterNoHeight, cachedHigh = kCutterNoHeight;
    if (grid.GetCachedHeightRange(cachedLow, cachedHigh)) {
        low = cachedLow;
        high = cachedHigh;
    } else {
        grid.ComputeHeightRange(low, high);
        cachedLow = low;
        cachedHigh = high;
        if (std::isnan(low) || std::isnan(high))
            grid.GetHeightRange(cachedLow, cachedHigh);
    }
    if (low == kCutterNoHeight || high == kCutterNoHeight || !grid.GetHeightArray().IsAllocated() ||
        !(m_cellSize > 0.0f)) {
        m_grid = nullptr;
        m_listener = nullptr;
        return false;
    }
    float top = high + frame.originZ;
    m_lowestSurface = low + frame.originZ;
    m_lowestLevel = cachedLow;
    if (grid.GetMaterialThickness() > 0.0f) {
        top = std::max(top, grid.GetMaterialTop());
        m_lowestLevel = std::min(m_lowestLevel, grid.GetMaterialTop() - grid.GetMaterialThickness());
    }
    const float span = top - m_lowestSurface;
    if (span > kCutterMinSpan) {
        const float r = m_tool.GetProfileRadius(span, inMM);
        if (r < radius && r > kCutterMinSpan) {
            m_searchCells = CellsOf(r, m_cellSize);
            m_searchRadiusSquared = double(r) * r;
        }
    }
    SampleShape();
    m_ringSamples.clear();
    if (2.0f * radius < kRingSampleMaxCells * m_cellSize)
        BuildRingSamples();
    return true;
}

bool mcToolCutter::PrepareCuttingLike(const mcToolCutter& other, mcCutListener* listener) {
    if (!other.m_grid || other.m_tool.GetType() != m_tool.GetType())
        return false;
    m_grid = other.m_grid;
    m_listener = listener;
    m_inMM = other.m_inMM;
    m_cellSize = other.m_cellSize;
    m_step = other.m_step;
    m_nearLimit = other.m_nearLimit;
    m_lowestLevel = other.m_lowestLevel;
    m_lowestSurface = other.m_lowestSurface;
    m_searchRadiusSquared = other.m_searchRadiusSquared;
    m_searchCells = other.m_searchCells;
    m_outsideHeight = other.m_outsideHeight;
    m_toolRadius = other.m_toolRadius;
    m_shapeKind = other.m_shapeKind;
    m_shapeRisesOutwards = other.m_shapeRisesOutwards;
    m_coneSlope = other.m_coneSlope;
    m_shapeTable = other.m_shapeTable;
    return true;
}

void mcToolCutter::SetRowBand(int firstRow, int lastRow) {
    m_bandFirstRow = firstRow;
    m_bandLastRow = lastRow;
}

void mcToolCutter::InvalidateRange() {
    if (!m_rangeLeftToCaller)
        m_grid->InvalidateHeightRange();
}

void mcToolCutter::ReleaseSimulationData() {
    m_grid = nullptr;
    m_listener = nullptr;
    m_stamps.clear();
    m_stamps.shrink_to_fit();
    m_spans.clear();
    m_spans.shrink_to_fit();
}

// ---- the tool's shape ----------------------------------------------------------------------------

void mcToolCutter::SampleShape() {
    const float radius = m_toolRadius;
    m_shapeRisesOutwards = true;
    switch (m_tool.GetType()) {
    case END_MILL:
        m_shapeKind = ShapeKind::Flat;
        return;
    case BALL_NOSE:
        m_shapeKind = ShapeKind::Ball;
        return;
    case VBIT: {
        const double halfAngle = m_tool.GetAngle() * 0.5 * M_PI / 180.0;
        if (halfAngle > 0.0 && halfAngle < M_PI / 2) {
            m_shapeKind = ShapeKind::Cone;
            m_coneSlope = float(1.0 / std::tan(halfAngle));
            return;
        }
        break;
    }
    default:
        break;
    }
    m_shapeKind = ShapeKind::Sampled;
    m_shapeTable.assign(kShapeSamples + 1, 0.0f);
    float previous = 0.0f;
    for (int k = 0; k <= kShapeSamples; ++k) {
        const float h =
            radius > 0.0f ? m_tool.GetProfileHeight(radius * float(k) / kShapeSamples, m_inMM) : 0.0f;
        m_shapeTable[size_t(k)] = h == kToolNoValue ? previous : h;
        if (m_shapeTable[size_t(k)] < previous)
            m_shapeRisesOutwards = false;
        previous = m_shapeTable[size_t(k)];
    }
}

float mcToolCutter::SurfaceHeight(float d2) const {
    switch (m_shapeKind) {
    case ShapeKind::Flat:
        return 0.0f;
    case ShapeKind::Ball:
        return m_toolRadius - std::sqrt(std::max(0.0f, m_toolRadius * m_toolRadius - d2));
    case ShapeKind::Cone:
        return std::sqrt(d2) * m_coneSlope;
    case ShapeKind::Sampled:
        break;
    }
    if (!(m_toolRadius > 0.0f))
        return 0.0f;
    const float u = std::sqrt(d2) * (float(kShapeSamples) / m_toolRadius);
    if (!(u < float(kShapeSamples)))
        return m_shapeTable[kShapeSamples];
    const int k = int(u);
    const float f = u - float(k);
    return m_shapeTable[size_t(k)] + f * (m_shapeTable[size_t(k) + 1] - m_shapeTable[size_t(k)]);
}

float mcToolCutter::StampRadius(float depth) const {
    if (!(depth > 0.0f))
        return 0.0f;
    return std::min(m_tool.GetProfileRadius(depth, m_inMM), m_toolRadius);
}

// ---- cutting -------------------------------------------------------------------------------------

bool mcToolCutter::GetCellWindow(int column, int row, int n, mcCellWindow& window) const {
    if (!m_grid)
        return false;
    const utFloatGrid& array = m_grid->GetHeightArray();
    const int64_t c0 = int64_t(column) - n, c1 = int64_t(column) + n;
    const int64_t r0 = int64_t(row) - n, r1 = int64_t(row) + n;
    if (c1 < 0 || r1 < 0 || c0 >= array.GetNX() || r0 >= array.GetNY())
        return false;
    window.firstColumn = window.firstRow = 0;
    window.lastColumn = window.lastRow = -1;
    window.firstColumn = int(std::max<int64_t>(c0, 0));
    window.lastColumn = int(std::min<int64_t>(c1, array.GetNX() - 1));
    window.firstRow = int(std::max<int64_t>(r0, std::max(0, m_bandFirstRow)));
    window.lastRow = int(std::min<int64_t>(r1, std::min(array.GetNY() - 1, m_bandLastRow)));
    return window.firstRow <= window.lastRow;
}

// The cell test every cut shares, so that the sweep and single stamps agree to the bit: the grid
// point's offset from the tip in float, its squared distance, and the tip z (relative to the
// grid) plus the surface height there.
bool mcToolCutter::CutIntoGrid(const mcCutPoint& p, const mcCellWindow& window, double radiusSquared) {
    if (!m_grid)
        return false;
    const Frame f = CurrentFrame();
    const float r2 = float(radiusSquared);
    const float tipZ = p.z - f.frame.originZ;
    // Within the tool's radius the ball's root needs no clamp, so the branch-free rows agree.
    const bool vectorRows = m_shapeKind != ShapeKind::Sampled &&
                            (m_shapeKind != ShapeKind::Ball || r2 <= m_toolRadius * m_toolRadius);
    bool changed = false;
    for (int j = window.firstRow; j <= window.lastRow; ++j) {
        const float dy = (f.frame.originY + float(j) * f.frame.cellY) - p.y;
        float* row = f.heights + size_t(j) * size_t(f.nx);
        if (vectorRows) {
            const CutterStampRowArgs args{f.frame.originX, f.frame.cellX, p.x, dy, r2, tipZ};
            bool rowChanged = false;
            switch (m_shapeKind) {
            case ShapeKind::Flat:
                rowChanged =
                    CutterStampRow(row, window.firstColumn, window.lastColumn, args, CutterFlatSurface{});
                break;
            case ShapeKind::Ball:
                rowChanged = CutterStampRow(row, window.firstColumn, window.lastColumn, args,
                                            CutterBallSurface{m_toolRadius, m_toolRadius * m_toolRadius});
                break;
            default:
                rowChanged = CutterStampRow(row, window.firstColumn, window.lastColumn, args,
                                            CutterConeSurface{m_coneSlope});
                break;
            }
            if (rowChanged && !changed)
                InvalidateRange();
            changed = changed || rowChanged;
            continue;
        }
        for (int i = window.firstColumn; i <= window.lastColumn; ++i) {
            const float dx = (f.frame.originX + float(i) * f.frame.cellX) - p.x;
            const float d2 = dx * dx + dy * dy;
            if (d2 > r2 || row[i] == kCutterNoHeight)
                continue;
            const float v = tipZ + SurfaceHeight(d2);
            if (v < row[i]) {
                if (!changed)
                    InvalidateRange();
                row[i] = v;
                changed = true;
            }
        }
    }
    return changed;
}

float mcToolCutter::CutAtPoint(const mcCutPoint& p, float top) {
    if (!m_grid)
        return 0.0f;
    const mcHeightGridFrame frame = m_grid->GetFrame();
    const int i = FloorToCell((double(p.x) - frame.originX) / frame.cellX);
    const int j = FloorToCell((double(p.y) - frame.originY) / frame.cellY);
    const float r = StampRadius(top - p.z);
    if (r == 0.0f)
        return 0.0f;
    const int n = CellsOf(r, m_cellSize);
    mcCellWindow window;
    if (GetCellWindow(i, j, n, window) && CutIntoGrid(p, window, double(r) * r) && m_listener)
        m_listener->OnCut(p, r);
    return r;
}

void mcToolCutter::MakeStamp(const Frame& f, float x, float y, float z, float top, Stamp& s) const {
    s.x = x;
    s.y = y;
    s.z = z - f.frame.originZ;
    s.radius = StampRadius(top - z);
    const double r2 = double(s.radius) * s.radius;
    s.radiusSquared = float(r2);
    s.column = FloorToCell((double(x) - f.frame.originX) / f.frame.cellX);
    s.row = FloorToCell((double(y) - f.frame.originY) / f.frame.cellY);
    s.cells = CellsOf(s.radius, m_cellSize);
}

float mcToolCutter::CutSegment(const mcCutPoint& a, const mcCutPoint& b, bool cutStart, float top,
                               double horizontalLength) {
    if (!m_grid)
        return 0.0f;
    const Frame f = CurrentFrame();
    const double steps = std::floor(horizontalLength / m_step + 0.5);
    const int64_t n = steps >= 1.0 ? (steps < double(INT64_MAX / 4) ? int64_t(steps) : INT64_MAX / 4) : 1;
    const float nf = float(n);
    const float ddx = (b.x - a.x) / nf, ddy = (b.y - a.y) / nf, ddz = (b.z - a.z) / nf;

    // Only the stamps near the grid can change it: the k range whose tips lie within the grid
    // grown by the tool radius (the same lattice of tips, so nothing else changes).
    const double grow = double(m_toolRadius) + kStampMarginCells * m_cellSize;
    const double boxX0 = f.frame.originX - grow,
                 boxX1 = f.frame.originX + double(f.nx) * f.frame.cellX + grow;
    // Rows outside this cutter's band count as outside the grid.
    const int bandFirst = std::max(0, m_bandFirstRow), bandLast = std::min(f.ny - 1, m_bandLastRow);
    const double boxY0 = f.frame.originY + double(bandFirst) * f.frame.cellY - grow;
    const double boxY1 = f.frame.originY + double(bandLast + 1) * f.frame.cellY + grow;
    double kLo = 0.0, kHi = double(n);
    auto clip = [&](double start, double delta, double lo, double hi) {
        if (delta == 0.0) {
            if (start < lo || start > hi)
                kHi = -1.0;
            return;
        }
        double k0 = (lo - start) / delta, k1 = (hi - start) / delta;
        if (k0 > k1)
            std::swap(k0, k1);
        kLo = std::max(kLo, std::floor(k0) - 1.0);
        kHi = std::min(kHi, std::ceil(k1) + 1.0);
    };
    clip(a.x, ddx, boxX0, boxX1);
    clip(a.y, ddy, boxY0, boxY1);

    const int64_t first = std::max<int64_t>(cutStart && top > a.z ? 0 : 1, int64_t(std::max(kLo, 0.0)));
    const int64_t last = kHi < 0.0 ? -1 : std::min<int64_t>(n, int64_t(kHi));
    float endRadius = StampRadius(top - b.z);
    const bool level = a.z == b.z;
    bool changed = false;
    // Long moves go in chunks so that the stamp buffer stays bounded; min-updates commute.
    constexpr int64_t kChunk = 1 << 16;
    for (int64_t chunk = first; chunk <= last; chunk += kChunk) {
        const int64_t chunkLast = std::min(last, chunk + kChunk - 1);
        m_stamps.resize(size_t(chunkLast - chunk + 1));
        for (int64_t k = chunk; k <= chunkLast; ++k) {
            Stamp& s = m_stamps[size_t(k - chunk)];
            if (k == n)
                MakeStamp(f, b.x, b.y, b.z, top, s);
            else {
                const float kf = float(k);
                MakeStamp(f, a.x + kf * ddx, a.y + kf * ddy, a.z + kf * ddz, top, s);
            }
        }
        changed |= SweepStamps(f, ddx, ddy, level);
    }
    if (changed && m_listener)
        m_listener->OnCutSegment(a, b, std::max(endRadius, StampRadius(top - std::min(a.z, b.z))));
    return endRadius;
}

bool mcToolCutter::SweepStamps(const Frame& f, float alongX, float alongY, bool level) {
    const int count = int(m_stamps.size());
    if (count == 0)
        return false;
    // Column span per row: the union of the stamps' windows.
    int rowLo = INT_MAX, rowHi = INT_MIN, maxCells = 0;
    for (const Stamp& s : m_stamps) {
        if (s.radius == 0.0f)
            continue;
        rowLo = std::min(rowLo, std::max({s.row - s.cells, 0, m_bandFirstRow}));
        rowHi = std::max(rowHi, std::min({s.row + s.cells, f.ny - 1, m_bandLastRow}));
        maxCells = std::max(maxCells, s.cells);
    }
    if (rowLo > rowHi)
        return false;
    const double along2 = double(alongX) * alongX + double(alongY) * alongY;
    const bool nearestOnly = level && m_shapeRisesOutwards;
    // A level sweep bounds its rows by the capsule round the stamps' line below (no cell beyond
    // every stamp's radius can change), so the union of the windows, a pass over every window
    // row of every stamp, is left out there.
    const bool spansByCapsule = nearestOnly && along2 > 0.0 && count >= 2;
    m_spans.assign(size_t(rowHi - rowLo + 1),
                   spansByCapsule ? RowSpan{0, f.nx - 1} : RowSpan{INT_MAX, INT_MIN});
    for (const Stamp& s : m_stamps) {
        if (spansByCapsule)
            break;
        if (s.radius == 0.0f)
            continue;
        mcCellWindow w;
        if (!GetCellWindow(s.column, s.row, s.cells, w))
            continue;
        for (int j = w.firstRow; j <= w.lastRow; ++j) {
            RowSpan& span = m_spans[size_t(j - rowLo)];
            span.first = std::min(span.first, w.firstColumn);
            span.last = std::max(span.last, w.lastColumn);
        }
    }

    // Stamps a cell can lie under: within the largest window (in cells) of its projection.
    const double reach =
        along2 > 0.0 ? (maxCells + 1.0) * std::max(f.frame.cellX, f.frame.cellY) / std::sqrt(along2) + 1.0
                     : double(count);
    const bool flat = m_shapeKind == ShapeKind::Flat;
    float maxRadius = 0.0f;
    for (const Stamp& s : m_stamps)
        maxRadius = std::max(maxRadius, s.radius);
    const double lineReach =
        maxRadius + kSweepReachCells * m_cellSize +
        kFloatCoordinateError * (std::abs(m_stamps.front().x) + std::abs(m_stamps.front().y) + 1.0);
    const double lineReach2 = lineReach * lineReach;
    const Stamp* stamps = m_stamps.data();
    const float originX = f.frame.originX, originY = f.frame.originY;
    const float cellX = f.frame.cellX, cellY = f.frame.cellY;
    const float x0 = stamps[0].x, y0 = stamps[0].y;
    bool changed = false;

    // Level stamps of one radius with a flat, ball or cone surface: cells well inside the swept
    // outline (nearest stamp within the radius and the window by a margin) are cut by the two
    // stamps bracketing their projection alone, without the per-cell window and radius tests.
    const float firstRadius = stamps[0].radius;
    bool sameRadius = firstRadius > 0.0f;
    for (int k = 1; k < count && sameRadius; ++k)
        sameRadius = stamps[k].radius == firstRadius && stamps[k].cells == stamps[0].cells &&
                     stamps[k].z == stamps[0].z;
    const bool fastInterior =
        nearestOnly && along2 > 0.0 && count >= 2 && sameRadius && m_shapeKind != ShapeKind::Sampled;
    double interiorCross = -1.0; // largest distance of an interior cell from the stamps' segment
    if (fastInterior) {
        // A cell within n cell sizes of a stamp lies within its window of n cells.
        const double windowReach = double(stamps[0].cells) * std::min(cellX, cellY);
        const double slack = kCutterInteriorSlackCells * m_cellSize +
                             kFloatCoordinateError * (std::abs(double(x0)) + std::abs(double(y0)) + 1.0);
        const double safe = std::min(double(firstRadius), windowReach) - slack;
        const double cross2 = safe * safe - 0.25 * along2;
        if (safe > 0.0 && cross2 > 0.0)
            interiorCross = std::sqrt(cross2);
    }
    const double alongLength = std::sqrt(along2);

    for (int j = rowLo; j <= rowHi; ++j) {
        RowSpan span = m_spans[size_t(j - rowLo)];
        float* row = f.heights + size_t(j) * size_t(f.nx);
        const float gy = originY + float(j) * cellY;
        if (nearestOnly && alongY != 0.0f) {
            // Only the columns of the strip within reach of the stamps' line (a cell of slack
            // each side; the per-cell test below decides).
            const double reachLength = lineReach * std::sqrt(along2);
            const double p0 = ((double(gy) - y0) * alongX - reachLength) / alongY;
            const double p1 = ((double(gy) - y0) * alongX + reachLength) / alongY;
            span.first = std::max(span.first, FloorToCell((std::min(p0, p1) + x0 - originX) / cellX) - 1);
            span.last = std::min(span.last, FloorToCell((std::max(p0, p1) + x0 - originX) / cellX) + 2);
        }
        // Every stamp's own test, for the cells outside the interior.
        auto cutCell = [&](int i) {
            if (row[i] == kCutterNoHeight)
                return;
            const float gx = originX + float(i) * cellX;
            float best = row[i];
            // The value stamp k leaves here, or "none" (window or radius miss); `far` when the
            // cell lies beyond the stamp's radius.
            auto value = [&](int k, bool& far) {
                const Stamp& s = stamps[k];
                const float dx = gx - s.x, dy = gy - s.y;
                const float d2 = dx * dx + dy * dy;
                far = d2 > s.radiusSquared;
                if (far || s.radius == 0.0f || std::abs(i - s.column) > s.cells ||
                    std::abs(j - s.row) > s.cells)
                    return kCutterNoHeight;
                return s.z + SurfaceHeight(d2);
            };
            const double t =
                along2 > 0.0 ? ((double(gx) - x0) * alongX + (double(gy) - y0) * alongY) / along2 : 0.0;
            if (nearestOnly) {
                // Level stamps of a shape rising outwards: the value grows with the distance, which
                // grows away from the projection; the nearest stamp that reaches the cell wins on
                // each side (its next neighbour too, against rounding of the projection).  Cells
                // farther from the stamps' line than the radius (plus the rounding of float
                // coordinates) are reached by none.
                if (along2 > 0.0) {
                    const double cross = (double(gx) - x0) * alongY - (double(gy) - y0) * alongX;
                    if (cross * cross > lineReach2 * along2)
                        return;
                }
                const int base = int(std::clamp(std::floor(t), 0.0, double(count - 1)));
                bool done = false;
                for (int dir = -1; dir <= 1 && !done; dir += 2) {
                    int extra = -1;
                    for (int k = dir < 0 ? base : base + 1; k >= 0 && k < count; k += dir) {
                        bool far = false;
                        const float v = value(k, far);
                        if (v != kCutterNoHeight) {
                            best = std::min(best, v);
                            // A flat bottom leaves the same height from every level stamp.
                            if (flat) {
                                done = true;
                                break;
                            }
                            if (extra < 0)
                                extra = 1;
                        }
                        if (extra == 0 || (far && k != base && k != base + 1))
                            break;
                        if (extra > 0)
                            --extra;
                    }
                }
            } else {
                const int k0 = int(std::clamp(std::floor(t - reach), 0.0, double(count - 1)));
                const int k1 = int(std::clamp(std::ceil(t + reach), 0.0, double(count - 1)));
                for (int k = k0; k <= k1; ++k) {
                    bool far = false;
                    const float v = value(k, far);
                    if (v != kCutterNoHeight)
                        best = std::min(best, v);
                }
            }
            if (best < row[i]) {
                if (!changed)
                    InvalidateRange();
                row[i] = best;
                changed = true;
            }
        };
        if (spansByCapsule) {
            CutterInteriorColumns(gy, originX, cellX, x0, y0, stamps[count - 1].x, stamps[count - 1].y,
                                  alongX, alongY, alongLength, double(count - 1),
                                  lineReach + kCutterCapsuleSlackCells * std::max(cellX, cellY), span.first,
                                  span.last, span.first, span.last);
            if (span.first > span.last)
                continue;
        }
        int interiorFirst = span.last + 1, interiorLast = span.last;
        if (interiorCross > 0.0)
            CutterInteriorColumns(gy, originX, cellX, x0, y0, stamps[count - 1].x, stamps[count - 1].y,
                                  alongX, alongY, alongLength, double(count - 1), interiorCross, span.first,
                                  span.last, interiorFirst, interiorLast);
        for (int i = span.first; i <= std::min(span.last, interiorFirst - 1); ++i)
            cutCell(i);
        if (interiorFirst <= interiorLast) {
            bool rowChanged = false;
            switch (m_shapeKind) {
            case ShapeKind::Flat:
                rowChanged = CutterFlatRow(row, interiorFirst, interiorLast, stamps[0].z + 0.0f);
                break;
            case ShapeKind::Ball:
                rowChanged =
                    CutterNearestStampRow(row, interiorFirst, interiorLast, gy, stamps, count,
                                          {originX, cellX, x0, y0, alongX, alongY, along2},
                                          CutterBallSurface{m_toolRadius, m_toolRadius * m_toolRadius});
                break;
            case ShapeKind::Cone:
                rowChanged = CutterNearestStampRow(row, interiorFirst, interiorLast, gy, stamps, count,
                                                   {originX, cellX, x0, y0, alongX, alongY, along2},
                                                   CutterConeSurface{m_coneSlope});
                break;
            case ShapeKind::Sampled:
                break;
            }
            if (rowChanged && !changed)
                InvalidateRange();
            changed = changed || rowChanged;
        }
        for (int i = std::max(span.first, interiorLast + 1); i <= span.last; ++i)
            cutCell(i);
    }
    return changed;
}

float mcToolCutter::CutBand(const mcCutPoint& a, const mcCutPoint& b, bool cutStart, float top) {
    if (cutStart)
        CutAtPoint(a, top);
    const float r = CutAtPoint(b, top);
    if (r == 0.0f)
        return 0.0f;
    const Frame f = CurrentFrame();
    const float w = r * r;
    const float abx = b.x - a.x, aby = b.y - a.y;
    const float len2 = abx * abx + aby * aby;
    const double minX = std::min(a.x, b.x) - double(r), maxX = std::max(a.x, b.x) + double(r);
    const double minY = std::min(a.y, b.y) - double(r), maxY = std::max(a.y, b.y) + double(r);
    const int c0 = std::max(0, FloorToCell((minX - f.frame.originX) / f.frame.cellX));
    const int c1 = std::min(f.nx - 1, FloorToCell((maxX - f.frame.originX) / f.frame.cellX) + 1);
    const int r0 = std::max({0, m_bandFirstRow, FloorToCell((minY - f.frame.originY) / f.frame.cellY)});
    const int r1 =
        std::min({f.ny - 1, m_bandLastRow, FloorToCell((maxY - f.frame.originY) / f.frame.cellY) + 1});
    if (c0 > c1 || r0 > r1 || !(len2 > 0.0f))
        return 0.0f;
    const float tipZ = a.z - f.frame.originZ;
    bool changed = false;
    // Per row, only the columns the band can reach: where the strip of half-width r about the
    // line AB crosses the row (a cell of slack each side; the exact test below decides).
    const double length = std::sqrt(double(len2));
    for (int j = r0; j <= r1; ++j) {
        const float py = (f.frame.originY + float(j) * f.frame.cellY) - a.y;
        float* row = f.heights + size_t(j) * size_t(f.nx);
        int first = c0, last = c1;
        if (std::abs(aby) > 0.0f) {
            // |px * aby - py * abx| <= r * |AB| gives px between these two.
            const double p0 = (double(py) * abx - double(r) * length) / aby;
            const double p1 = (double(py) * abx + double(r) * length) / aby;
            const double x0 = std::min(p0, p1) + a.x, x1 = std::max(p0, p1) + a.x;
            first = std::max(first, FloorToCell((x0 - f.frame.originX) / f.frame.cellX) - 1);
            last = std::min(last, FloorToCell((x1 - f.frame.originX) / f.frame.cellX) + 2);
        }
        if (first > last)
            continue;
        const CutterBandRowArgs args{f.frame.originX, f.frame.cellX, a.x, py, abx, aby, len2, w, tipZ};
        bool rowChanged = false;
        switch (m_shapeKind) {
        case ShapeKind::Flat:
            rowChanged = CutterBandRow(row, first, last, args, CutterFlatSurface{});
            break;
        case ShapeKind::Ball:
            rowChanged = CutterBandRow(row, first, last, args,
                                       CutterBallSurface{m_toolRadius, m_toolRadius * m_toolRadius});
            break;
        case ShapeKind::Cone:
            rowChanged = CutterBandRow(row, first, last, args, CutterConeSurface{m_coneSlope});
            break;
        case ShapeKind::Sampled:
            rowChanged =
                CutterBandRow(row, first, last, args, [this](float d2) { return SurfaceHeight(d2); });
            break;
        }
        if (rowChanged && !changed)
            InvalidateRange();
        changed = changed || rowChanged;
    }
    if (!changed)
        return 0.0f;
    if (m_listener)
        m_listener->OnCutSegment(a, b, r);
    return r;
}

float mcToolCutter::CutMove(const mcCutPoint& a, const mcCutPoint& b, bool cutStart, float top) {
    if (!m_grid)
        return 0.0f;
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float s2 = dx * dx + dy * dy;
    const float levelTolerance = m_inMM ? kLevelToleranceMM : float(kLevelToleranceMM / kCutterMMPerInch);
    if (m_tool.GetType() != END_MILL && s2 > m_nearLimit && std::abs(b.z - a.z) <= levelTolerance)
        return CutBand(a, b, cutStart, top);
    return CutSegment(a, b, cutStart, top, std::sqrt(double(s2)));
}

// ---- touching ------------------------------------------------------------------------------------

float mcToolCutter::GetLowestTouch(double x, double y, float start, const mcCellWindow& window,
                                   double radiusSquared) const {
    if (!m_grid)
        return kCutterNoHeight;
    const Frame f = CurrentFrame();
    const float r2 = float(radiusSquared);
    float best = start == kCutterNoHeight ? kTouchFloor : start;
    bool counted = false;
    for (int j = window.firstRow; j <= window.lastRow; ++j) {
        const float dy = float((f.frame.originY + double(j) * f.frame.cellY) - y);
        const float* row = f.heights + size_t(j) * size_t(f.nx);
        for (int i = window.firstColumn; i <= window.lastColumn; ++i) {
            const float dx = float((f.frame.originX + double(i) * f.frame.cellX) - x);
            const float d2 = dx * dx + dy * dy;
            if (d2 > r2 || row[i] == kCutterNoHeight)
                continue;
            counted = true;
            best = std::max(best, row[i] + f.frame.originZ - SurfaceHeight(d2));
        }
    }
    return counted ? best : kCutterNoHeight;
}

// Five staggered rings from just inside the radius inwards, 16, 14, 12, 10 and 8 points, each
// next ring R/6 further in, plus the axis.
void mcToolCutter::BuildRingSamples() {
    constexpr int kRings = 5;
    constexpr int kFirstRingPoints = 16;
    constexpr int kRingPointStep = 2;
    constexpr int kMinRingPoints = 4;
    constexpr float kOuterRingFraction = 0.999f;
    const float radius = m_toolRadius;
    m_ringSamples.push_back({0.0f, 0.0f, 0.0f});
    double startAngle = 0.0;
    float ringRadius = kOuterRingFraction * radius;
    int points = kFirstRingPoints;
    for (int ring = 0; ring < kRings && ringRadius > 0.0f; ++ring) {
        const double step = 2.0 * M_PI / points;
        float h = m_tool.GetProfileHeight(ringRadius, m_inMM);
        if (h == kToolNoValue)
            h = SurfaceHeight(ringRadius * ringRadius);
        for (int k = 0; k < points; ++k) {
            const double a = startAngle + k * step;
            m_ringSamples.push_back({float(ringRadius * std::cos(a)), float(ringRadius * std::sin(a)), h});
        }
        startAngle += step / 2.0;
        ringRadius -= radius / 6.0f;
        points = std::max(kMinRingPoints, points - kRingPointStep);
    }
}

float mcToolCutter::DropOntoMesh(const mcCutPoint& p, bool outsideCounts) const {
    if (!m_grid)
        return kCutterNoHeight;
    const Frame f = CurrentFrame();
    const int i = FloorToCell((double(p.x) - f.frame.originX) / f.frame.cellX);
    const int j = FloorToCell((double(p.y) - f.frame.originY) / f.frame.cellY);
    float centre;
    if (i < 0 || j < 0 || i >= f.nx || j >= f.ny) {
        if (!outsideCounts)
            return kCutterNoHeight;
        centre = m_outsideHeight;
    } else {
        centre = m_grid->GetHeightAt(p.x, p.y);
        if (centre == kCutterNoHeight) {
            if (!outsideCounts)
                return kCutterNoHeight;
            centre = 0.0f;
        } else {
            centre += f.frame.originZ;
        }
    }
    if (!m_ringSamples.empty()) {
        float v = centre;
        for (const mcCutPoint& s : m_ringSamples) {
            const float h = m_grid->GetHeightAt(double(p.x) + s.x, double(p.y) + s.y);
            if (h != kCutterNoHeight && (v == kCutterNoHeight || v < h + f.frame.originZ - s.z))
                v = h + f.frame.originZ - s.z;
        }
        return v == kCutterNoHeight ? centre : v;
    }
    if (m_searchCells <= 1)
        return ProbeFourPoints(p, outsideCounts);
    mcCellWindow window;
    if (!GetCellWindow(i, j, m_searchCells, window))
        return centre;
    const float touch = GetLowestTouch(p.x, p.y, centre, window, m_searchRadiusSquared);
    return touch == kCutterNoHeight ? centre : touch;
}

float mcToolCutter::ProbeFourPoints(const mcCutPoint& p, bool outsideCounts) const {
    if (!m_grid)
        return kCutterNoHeight;
    const float originZ = m_grid->GetFrame().originZ;
    float result = m_grid->GetHeightAt(p.x, p.y);
    if (result == kCutterNoHeight) {
        if (!outsideCounts)
            return kCutterNoHeight;
        result = m_outsideHeight;
    } else {
        result += originZ;
    }
    constexpr float kProbeRadiusFraction = 0.99f;
    const float r = m_toolRadius;
    const float f = SurfaceHeight((kProbeRadiusFraction * r) * (kProbeRadiusFraction * r));
    const float offsets[4][2] = {{0, r}, {r, 0}, {0, -r}, {-r, 0}};
    for (const auto& o : offsets) {
        const float h = m_grid->GetHeightAt(double(p.x) + o[0], double(p.y) + o[1]);
        if (h != kCutterNoHeight)
            result = std::max(result, h + originZ - f);
    }
    return result;
}

// ---- outlines ------------------------------------------------------------------------------------

bool mcToolCutter::BuildOutlines() {
    for (auto& outline : m_outlines)
        outline.clear();
    const BulgePolyline* profile = m_tool.GetProfile();
    std::vector<gePoint2> points;
    const double tol = m_tool.InMM() ? kOutlineToleranceMM : kOutlineToleranceMM / kCutterMMPerInch;
    if (!profile || !profile->GetPoints(points, tol))
        return false;
    const double radius = m_tool.GetRadius(m_tool.InMM());
    for (int k = 0; k < 3; ++k) {
        std::vector<gePoint3>& out = m_outlines[size_t(k)];
        for (int q = 0; q < 4; ++q) {
            const double angle = kOutlineStartAngles[k] + q * M_PI / 4;
            const double s = std::sin(angle), c = std::cos(angle);
            for (const gePoint2& p : points)
                out.emplace_back(s * p.x, c * p.x, p.y);
            for (auto it = points.rbegin(); it != points.rend(); ++it)
                out.emplace_back(-s * it->x, -c * it->x, it->y);
        }
        out.emplace_back(0.0, 0.0, 0.0);
        for (const gePoint2& p : points) {
            if (!(p.x > double(kCutterMinSpan)))
                continue;
            if (p.x > 0.999 * radius) {
                out.emplace_back(0.0, 0.0, p.y);
                out.emplace_back(0.0, p.x, p.y);
                for (int m = 0; m < kOutlineCirclePoints; ++m) {
                    const double a = m * M_PI / 10;
                    out.emplace_back(p.x * std::sin(a), p.x * std::cos(a), p.y);
                }
            }
            out.emplace_back(0.0, 0.0, p.y);
        }
        m_outlineInMM[size_t(k)] = m_tool.InMM();
    }
    return true;
}

const std::vector<gePoint3>& mcToolCutter::GetOutline(bool inMM, bool turn) {
    const int index = turn ? m_outlineCounter % 3 : 0;
    ++m_outlineCounter;
    std::vector<gePoint3>& outline = m_outlines[size_t(index)];
    if (m_outlineInMM[size_t(index)] != inMM) {
        const double f = inMM ? kCutterMMPerInch : 1.0 / kCutterMMPerInch;
        for (gePoint3& p : outline)
            p = gePoint3(p.x * f, p.y * f, p.z * f);
        m_outlineInMM[size_t(index)] = inMM;
    }
    return outline;
}
