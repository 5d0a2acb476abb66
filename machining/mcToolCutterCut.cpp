// Cutting: single stamps, straight moves as stamps one cell apart (swept in
// mcToolCutterSweep.cpp), and long level moves as one band.
#include "machining/mcToolCutter.h"

#include "machining/mcTool.h"
#include "machining/mcToolCutterRows.h"

#include <algorithm>
#include <climits>
#include <cmath>

// ---- cutting -------------------------------------------------------------------------------------

namespace {
// Rows ahead whose columns a band asks the memory for, and floats per cache line.
constexpr int kBandPrefetchRows = 4;
constexpr int kBandFloatsPerLine = 16;
} // namespace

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
            case ShapeKind::Cone:
                rowChanged = CutterStampRow(row, window.firstColumn, window.lastColumn, args,
                                            CutterConeSurface{m_coneSlope});
                break;
            case ShapeKind::Corner:
                rowChanged = CutterStampRow(row, window.firstColumn, window.lastColumn, args, m_corner);
                break;
            case ShapeKind::TaperedBall:
                rowChanged = CutterStampRow(row, window.firstColumn, window.lastColumn, args, m_taperedBall);
                break;
            case ShapeKind::Engraving:
                rowChanged = CutterStampRow(row, window.firstColumn, window.lastColumn, args, m_engraving);
                break;
            case ShapeKind::Sampled:
                break;
            }
            if (rowChanged) {
                if (!changed)
                    BeginLowering();
                f.marks.MarkRow(j, row, window.firstColumn, window.lastColumn);
            }
            changed = changed || rowChanged;
            continue;
        }
        bool rowChanged = false;
        for (int i = window.firstColumn; i <= window.lastColumn; ++i) {
            const float dx = (f.frame.originX + float(i) * f.frame.cellX) - p.x;
            const float d2 = dx * dx + dy * dy;
            if (d2 > r2 || row[i] == kCutterNoHeight)
                continue;
            const float v = tipZ + SurfaceHeight(d2);
            if (v < row[i]) {
                row[i] = v;
                rowChanged = true;
            }
        }
        if (rowChanged) {
            if (!changed)
                BeginLowering();
            f.marks.MarkRow(j, row, window.firstColumn, window.lastColumn);
            changed = true;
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

mcToolCutter::StampSize mcToolCutter::SizeOfStamp(float radius) const {
    return {radius, float(double(radius) * radius), CellsOf(radius, m_cellSize)};
}

inline void mcToolCutter::MakeStamp(const Frame& f, float x, float y, float z, const StampSize& size,
                                    Stamp& s) const {
    s.x = x;
    s.y = y;
    s.z = z - f.frame.originZ;
    s.radius = size.radius;
    s.radiusSquared = size.radiusSquared;
    s.column = FloorToCell((double(x) - f.frame.originX) / f.frame.cellX);
    s.row = FloorToCell((double(y) - f.frame.originY) / f.frame.cellY);
    s.cells = size.cells;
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
    // A level move's stamps all stand at one depth: one size serves them all (the tool's profile
    // is asked, and the window sized, once, not once a stamp on every band's thread).
    const float endRadius = StampRadius(top - b.z);
    const StampSize endSize = SizeOfStamp(endRadius);
    const bool level = a.z == b.z;
    bool changed = false;
    // Long moves go in chunks so that the stamp buffer stays bounded; min-updates commute.
    constexpr int64_t kChunk = 1 << 16;
    for (int64_t chunk = first; chunk <= last; chunk += kChunk) {
        const int64_t chunkLast = std::min(last, chunk + kChunk - 1);
        m_stamps.resize(size_t(chunkLast - chunk + 1));
        // The rows the stamps stand on, taken as they are made: a level sweep's plan then need
        // not walk them again.
        int lowRow = INT_MAX, highRow = INT_MIN;
        for (int64_t k = chunk; k <= chunkLast; ++k) {
            Stamp& s = m_stamps[size_t(k - chunk)];
            if (k == n) {
                MakeStamp(f, b.x, b.y, b.z, endSize, s);
            } else {
                const float kf = float(k);
                const float z = a.z + kf * ddz;
                MakeStamp(f, a.x + kf * ddx, a.y + kf * ddy, z,
                          level ? endSize : SizeOfStamp(StampRadius(top - z)), s);
            }
            lowRow = std::min(lowRow, s.row);
            highRow = std::max(highRow, s.row);
        }
        const StampRows stampRows{lowRow, highRow};
        changed |= SweepStamps(f, ddx, ddy, level ? &stampRows : nullptr);
    }
    if (changed && m_listener)
        m_listener->OnCutSegment(a, b, std::max(endRadius, StampRadius(top - std::min(a.z, b.z))));
    return endRadius;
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
        if (j + kBandPrefetchRows <= r1) // as the sweep does: the columns a few rows ahead
            for (int i = first; i <= last + kBandFloatsPerLine; i += kBandFloatsPerLine)
                __builtin_prefetch(row + size_t(kBandPrefetchRows) * size_t(f.nx) + std::min(i, f.nx - 1), 1);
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
        case ShapeKind::Corner:
            rowChanged = CutterBandRow(row, first, last, args, m_corner);
            break;
        case ShapeKind::TaperedBall:
            rowChanged = CutterBandRow(row, first, last, args, m_taperedBall);
            break;
        case ShapeKind::Engraving:
            rowChanged = CutterBandRow(row, first, last, args, m_engraving);
            break;
        case ShapeKind::Sampled:
            rowChanged =
                CutterBandRow(row, first, last, args, [this](float d2) { return SurfaceHeight(d2); });
            break;
        }
        if (rowChanged) {
            if (!changed)
                BeginLowering();
            f.marks.MarkRow(j, row, first, last);
        }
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
