// The sweep of a straight move's stamps (see mcToolCutter.h): the rows and columns the stamps can
// reach are fixed first, then each row is cut, its interior by the row loops and its rim by each
// stamp's own test.
#include "machining/mcToolCutter.h"

#include "machining/mcTool.h"
#include "machining/mcToolCutterRows.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// Rows ahead whose columns a sweep asks the memory for, and floats per cache line.
constexpr int kPrefetchRows = 4;
constexpr int kFloatsPerLine = 16;
} // namespace

// What a sweep fixes before its rows are cut: the stamps, the rows they cover, their line (first
// stamp and the step between stamps) and how far from it a cell can still be reached.
struct mcToolCutter::SweepPlan {
    const Stamp* stamps = nullptr;
    int count = 0;
    int rowLo = INT_MAX;
    int rowHi = INT_MIN;
    int maxCells = 0; // the largest window half-width of a cutting stamp (cells)
    // Of every stamp, taken in the one pass over them that fixes the rows (with lowestZ): the
    // largest radius, whether z never rises (falls) or never falls (rises) along the line, and
    // whether all share the first one's radius (above 0), window and z.
    float maxRadius = 0.0f;
    bool zFalls = true;
    bool zRises = true;
    bool sameSize = true;
    float alongX = 0.0f;
    float alongY = 0.0f;
    double along2 = 0.0;
    double alongLength = 0.0;
    // Level stamps of a shape rising outwards: per cell the nearest stamps decide.
    bool nearestOnly = false;
    // Rows bounded by the capsule round the stamps' line instead of the union of their windows.
    bool spansByCapsule = false;
    bool flat = false;
    // A flat bottom whose stamps never rise along the line (+1) or never fall (-1): the reaching
    // stamp farthest that way leaves the lowest value of all that reach; 0: no such order.
    int flatLowerTowards = 0;
    // Stamps either side of a cell's projection that can lie over it.
    double reach = 0.0;
    // The farthest a reached cell lies from the stamps' line, and its square.
    double lineReach = 0.0;
    double lineReach2 = 0.0;
    // The largest distance of an interior cell from the stamps' segment; not above 0: none.
    double interiorCross = -1.0;
    // A flat sweep that never rises or never falls: its lowest stamp (the last one met that way)
    // and how far from its centre every cell lies under it; not above 0: no such disc.
    int lowestStamp = -1;
    double lowestSafe = -1.0;
    // The height a flat interior is cut to.
    float flatZ = 0.0f;
    // The lowest stamp's height, below which a flat bottom cuts nothing.
    float lowestZ = 0.0f;
    float originX = 0.0f;
    float originY = 0.0f;
    float cellX = 0.0f;
    float cellY = 0.0f;
    float x0 = 0.0f;
    float y0 = 0.0f;
};

bool mcToolCutter::SweepStamps(const Frame& f, float alongX, float alongY, const StampRows* levelRows) {
    SweepPlan plan;
    plan.stamps = m_stamps.data();
    plan.count = int(m_stamps.size());
    if (plan.count == 0)
        return false;
    plan.alongX = alongX;
    plan.alongY = alongY;
    plan.nearestOnly = levelRows && m_shapeRisesOutwards;
    if (!(levelRows ? PlanLevelSweepRows(f, *levelRows, plan) : PlanSweepRows(f, plan)))
        return false;
    plan.along2 = double(plan.alongX) * plan.alongX + double(plan.alongY) * plan.alongY;
    // A level sweep bounds its rows by the capsule round the stamps' line (no cell beyond every
    // stamp's radius can change), so the union of the windows, a pass over every window row of
    // every stamp, is left out there.
    plan.spansByCapsule = plan.nearestOnly && plan.along2 > 0.0 && plan.count >= 2;
    CollectRowSpans(f, plan);
    PlanSweepReach(f, plan);
    bool changed = false;
    for (int j = plan.rowLo; j <= plan.rowHi; ++j)
        SweepRow(f, plan, j, changed);
    return changed;
}

void mcToolCutter::MarkChanged(bool& changed) {
    if (!changed)
        BeginLowering();
    changed = true;
}

// The rows the cutting stamps' windows cover (within this cutter's band), and what the rest of
// the plan asks of every stamp, in one pass over them (every band's thread makes it).
bool mcToolCutter::PlanSweepRows(const Frame& f, SweepPlan& plan) const {
    const Stamp& first = plan.stamps[0];
    plan.lowestZ = first.z;
    plan.sameSize = first.radius > 0.0f;
    for (int k = 0; k < plan.count; ++k) {
        const Stamp& s = plan.stamps[k];
        plan.maxRadius = std::max(plan.maxRadius, s.radius);
        if (k > 0) {
            const float previousZ = plan.stamps[k - 1].z;
            plan.zFalls = plan.zFalls && s.z <= previousZ;
            plan.zRises = plan.zRises && s.z >= previousZ;
            plan.lowestZ = std::min(plan.lowestZ, s.z);
            plan.sameSize =
                plan.sameSize && s.radius == first.radius && s.cells == first.cells && s.z == first.z;
        }
        if (s.radius == 0.0f)
            continue;
        plan.rowLo = std::min(plan.rowLo, std::max({s.row - s.cells, 0, m_bandFirstRow}));
        plan.rowHi = std::max(plan.rowHi, std::min({s.row + s.cells, f.ny - 1, m_bandLastRow}));
        plan.maxCells = std::max(plan.maxCells, s.cells);
    }
    return plan.rowLo <= plan.rowHi;
}

// PlanSweepRows for stamps of one z and one size standing on rows stampRows.lowest..highest:
// what the walk over them would find, from the first stamp alone.
bool mcToolCutter::PlanLevelSweepRows(const Frame& f, const StampRows& stampRows, SweepPlan& plan) const {
    const Stamp& first = plan.stamps[0];
    plan.lowestZ = first.z;
    plan.sameSize = first.radius > 0.0f;
    plan.maxRadius = std::max(plan.maxRadius, first.radius);
    if (first.radius == 0.0f)
        return false;
    plan.rowLo = std::max({stampRows.lowest - first.cells, 0, m_bandFirstRow});
    plan.rowHi = std::min({stampRows.highest + first.cells, f.ny - 1, m_bandLastRow});
    plan.maxCells = first.cells;
    return plan.rowLo <= plan.rowHi;
}

// Column span per row: the whole row when the capsule bounds it, else the union of the stamps'
// windows.
void mcToolCutter::CollectRowSpans(const Frame& f, const SweepPlan& plan) {
    m_spans.assign(size_t(plan.rowHi - plan.rowLo + 1),
                   plan.spansByCapsule ? RowSpan{0, f.nx - 1} : RowSpan{INT_MAX, INT_MIN});
    if (plan.spansByCapsule)
        return;
    for (const Stamp& s : m_stamps) {
        if (s.radius == 0.0f)
            continue;
        mcCellWindow w;
        if (!GetCellWindow(s.column, s.row, s.cells, w))
            continue;
        for (int j = w.firstRow; j <= w.lastRow; ++j) {
            RowSpan& span = m_spans[size_t(j - plan.rowLo)];
            span.first = std::min(span.first, w.firstColumn);
            span.last = std::max(span.last, w.lastColumn);
        }
    }
}

void mcToolCutter::PlanSweepReach(const Frame& f, SweepPlan& plan) const {
    // Stamps a cell can lie under: within the largest window (in cells) of its projection.
    plan.reach =
        plan.along2 > 0.0
            ? (plan.maxCells + 1.0) * std::max(f.frame.cellX, f.frame.cellY) / std::sqrt(plan.along2) + 1.0
            : double(plan.count);
    plan.flat = m_shapeKind == ShapeKind::Flat;
    int lowerTowards = 0;
    if (plan.flat) {
        lowerTowards = plan.zFalls ? 1 : plan.zRises ? -1 : 0;
        if (!plan.nearestOnly)
            plan.flatLowerTowards = lowerTowards;
    }
    plan.lineReach =
        plan.maxRadius + kSweepReachCells * m_cellSize +
        kFloatCoordinateError * (std::abs(m_stamps.front().x) + std::abs(m_stamps.front().y) + 1.0);
    plan.lineReach2 = plan.lineReach * plan.lineReach;
    plan.originX = f.frame.originX;
    plan.originY = f.frame.originY;
    plan.cellX = f.frame.cellX;
    plan.cellY = f.frame.cellY;
    plan.x0 = plan.stamps[0].x;
    plan.y0 = plan.stamps[0].y;
    plan.interiorCross = InteriorCross(plan);
    plan.alongLength = std::sqrt(plan.along2);
    plan.flatZ = plan.stamps[0].z + 0.0f;
    if (lowerTowards != 0) {
        plan.lowestStamp = lowerTowards > 0 ? plan.count - 1 : 0;
        const Stamp& lowest = plan.stamps[plan.lowestStamp];
        plan.lowestSafe = SafeStampReach(lowest, plan);
        plan.flatZ = lowest.z + 0.0f;
    }
}

// How far from a stamp's centre every cell lies within both its radius and its window, by the
// interior's margin; not above 0 for a stamp that cuts nothing.
double mcToolCutter::SafeStampReach(const Stamp& s, const SweepPlan& plan) const {
    if (!(s.radius > 0.0f))
        return -1.0;
    // A cell within n cell sizes of a stamp lies within its window of n cells.
    const double windowReach = double(s.cells) * std::min(plan.cellX, plan.cellY);
    const double slack = kCutterInteriorSlackCells * m_cellSize +
                         kFloatCoordinateError * (std::abs(double(s.x)) + std::abs(double(s.y)) + 1.0);
    return std::min(double(s.radius), windowReach) - slack;
}

// Level stamps of one radius with a closed-form surface: cells well inside the swept
// outline (nearest stamp within the radius and the window by a margin) are cut by the two stamps
// bracketing their projection alone, without the per-cell window and radius tests.  The largest
// distance of such a cell from the stamps' segment, or -1 when the sweep has no such interior.
double mcToolCutter::InteriorCross(const SweepPlan& plan) const {
    const Stamp* stamps = plan.stamps;
    const bool sameRadius = plan.sameSize;
    const bool fastInterior = plan.nearestOnly && plan.along2 > 0.0 && plan.count >= 2 && sameRadius &&
                              m_shapeKind != ShapeKind::Sampled;
    if (!fastInterior)
        return -1.0;
    const double safe = SafeStampReach(stamps[0], plan);
    const double cross2 = safe * safe - 0.25 * plan.along2;
    if (safe > 0.0 && cross2 > 0.0)
        return std::sqrt(cross2);
    return -1.0;
}

void mcToolCutter::SweepRow(const Frame& f, const SweepPlan& plan, int j, bool& changed) {
    RowSpan span = m_spans[size_t(j - plan.rowLo)];
    float* row = f.heights + size_t(j) * size_t(f.nx);
    const float gy = plan.originY + float(j) * plan.cellY;
    const Stamp& last = plan.stamps[plan.count - 1];
    if (plan.nearestOnly && plan.alongY != 0.0f) {
        // Only the columns of the strip within reach of the stamps' line (a cell of slack each
        // side; the per-cell test decides).
        const double reachLength = plan.lineReach * std::sqrt(plan.along2);
        const double p0 = ((double(gy) - plan.y0) * plan.alongX - reachLength) / plan.alongY;
        const double p1 = ((double(gy) - plan.y0) * plan.alongX + reachLength) / plan.alongY;
        span.first =
            std::max(span.first, FloorToCell((std::min(p0, p1) + plan.x0 - plan.originX) / plan.cellX) - 1);
        span.last =
            std::min(span.last, FloorToCell((std::max(p0, p1) + plan.x0 - plan.originX) / plan.cellX) + 2);
    }
    // No stamp reaches beyond the capsule round the stamps' line: the corners of their square
    // windows are left out.
    if (plan.along2 > 0.0 && plan.count >= 2) {
        CutterInteriorColumns(gy, plan.originX, plan.cellX, plan.x0, plan.y0, last.x, last.y, plan.alongX,
                              plan.alongY, plan.alongLength, double(plan.count - 1),
                              plan.lineReach + kCutterCapsuleSlackCells * std::max(plan.cellX, plan.cellY),
                              span.first, span.last, span.first, span.last);
        if (span.first > span.last)
            return;
    }
    // A sweep down the columns meets a new stretch of memory every row: ask for the same columns
    // a few rows ahead (the line moves by less than a cell per row there).
    if (j + kPrefetchRows <= plan.rowHi && span.first <= span.last) {
        const float* ahead = row + size_t(kPrefetchRows) * size_t(f.nx);
        for (int i = span.first; i <= span.last + kFloatsPerLine; i += kFloatsPerLine)
            __builtin_prefetch(ahead + std::min(i, f.nx - 1), 1);
    }
    int interiorFirst = span.last + 1, interiorLast = span.last;
    if (plan.interiorCross > 0.0)
        CutterInteriorColumns(gy, plan.originX, plan.cellX, plan.x0, plan.y0, last.x, last.y, plan.alongX,
                              plan.alongY, plan.alongLength, double(plan.count - 1), plan.interiorCross,
                              span.first, span.last, interiorFirst, interiorLast);
    else if (plan.lowestSafe > 0.0)
        LowestStampColumns(plan, gy, span, interiorFirst, interiorLast);
    bool rowChanged = false;
    for (int i = span.first; i <= std::min(span.last, interiorFirst - 1); ++i)
        SweepCell(plan, row, i, j, gy, rowChanged);
    if (interiorFirst <= interiorLast && CutInteriorRun(plan, row, interiorFirst, interiorLast, gy))
        rowChanged = true;
    for (int i = std::max(span.first, interiorLast + 1); i <= span.last; ++i)
        SweepCell(plan, row, i, j, gy, rowChanged);
    // A flat interior is known to lie at its stamps' z: only the rim cells are read.
    mcFlatRun flat;
    if (plan.flat)
        flat = {interiorFirst, interiorLast, plan.flatZ};
    if (!rowChanged) {
        f.marks.CoverRow(j, flat);
        return;
    }
    MarkChanged(changed);
    f.marks.MarkRow(j, row, span.first, span.last, flat);
}

// A flat sweep's row within its lowest stamp's safe disc: no stamp leaves less there, and that one
// reaches every cell, so the row is cut flat to its height.  Empty: first = span.last + 1.
void mcToolCutter::LowestStampColumns(const SweepPlan& plan, float gy, const RowSpan& span, int& first,
                                      int& last) const {
    const Stamp& s = plan.stamps[plan.lowestStamp];
    const double dy = double(gy) - s.y;
    const double room = plan.lowestSafe * plan.lowestSafe - dy * dy;
    if (!(room > 0.0))
        return;
    const double half = std::sqrt(room);
    const int from = std::max(span.first, -FloorToCell((plan.originX - (double(s.x) - half)) / plan.cellX));
    const int to = std::min(span.last, FloorToCell((double(s.x) + half - plan.originX) / plan.cellX));
    if (from <= to) {
        first = from;
        last = to;
    }
}

// The interior columns first..last of a row: the two stamps bracketing each cell's projection
// decide, in vectorised loops per tool shape.
bool mcToolCutter::CutInteriorRun(const SweepPlan& plan, float* row, int first, int last, float gy) const {
    const CutterStampLine line{plan.originX, plan.cellX,  plan.x0,    plan.y0,
                               plan.alongX,  plan.alongY, plan.along2};
    switch (m_shapeKind) {
    case ShapeKind::Flat:
        return CutterFlatRow(row, first, last, plan.flatZ);
    case ShapeKind::Ball:
        return CutterNearestStampRow(row, first, last, gy, plan.stamps, plan.count, line,
                                     CutterBallSurface{m_toolRadius, m_toolRadius * m_toolRadius});
    case ShapeKind::Cone:
        return CutterNearestStampRow(row, first, last, gy, plan.stamps, plan.count, line,
                                     CutterConeSurface{m_coneSlope});
    case ShapeKind::Corner:
        return CutterNearestStampRow(row, first, last, gy, plan.stamps, plan.count, line, m_corner);
    case ShapeKind::TaperedBall:
        return CutterNearestStampRow(row, first, last, gy, plan.stamps, plan.count, line, m_taperedBall);
    case ShapeKind::Engraving:
        return CutterNearestStampRow(row, first, last, gy, plan.stamps, plan.count, line, m_engraving);
    case ShapeKind::Sampled:
        break;
    }
    return false;
}

// One cell outside the interior: every stamp that can lie over it makes its own test.
void mcToolCutter::SweepCell(const SweepPlan& plan, float* row, int i, int j, float gy, bool& changed) {
    // A flat bottom leaves no cell below its lowest stamp.
    if (row[i] == kCutterNoHeight || (plan.flat && row[i] <= plan.lowestZ))
        return;
    const float gx = plan.originX + float(i) * plan.cellX;
    const double t =
        plan.along2 > 0.0
            ? ((double(gx) - plan.x0) * plan.alongX + (double(gy) - plan.y0) * plan.alongY) / plan.along2
            : 0.0;
    float best = row[i];
    if (plan.nearestOnly) {
        // Cells farther from the stamps' line than the radius (plus the rounding of float
        // coordinates) are reached by none.
        if (plan.along2 > 0.0) {
            const double cross = (double(gx) - plan.x0) * plan.alongY - (double(gy) - plan.y0) * plan.alongX;
            if (cross * cross > plan.lineReach2 * plan.along2)
                return;
        }
        best = NearestStampsValue(plan, i, j, gx, gy, t, best);
    } else {
        best = ReachedStampsValue(plan, i, j, gx, gy, t, best);
    }
    if (best < row[i]) {
        row[i] = best;
        changed = true;
    }
}

// Level stamps of a shape rising outwards: the value grows with the distance, which grows away
// from the projection `t`; the nearest stamp that reaches the cell wins on each side (its next
// neighbour too, against rounding of the projection).
float mcToolCutter::NearestStampsValue(const SweepPlan& plan, int i, int j, float gx, float gy, double t,
                                       float best) const {
    const int base = std::clamp(FloorToCell(t), 0, plan.count - 1);
    for (int dir = -1; dir <= 1; dir += 2) {
        int extra = -1;
        for (int k = dir < 0 ? base : base + 1; k >= 0 && k < plan.count; k += dir) {
            bool far = false;
            const float v = StampValue(plan.stamps[k], i, j, gx, gy, far);
            if (v != kCutterNoHeight) {
                best = std::min(best, v);
                // A flat bottom leaves the same height from every level stamp.
                if (plan.flat)
                    return best;
                if (extra < 0)
                    extra = 1;
            }
            if (extra == 0 || (far && k != base && k != base + 1))
                break;
            if (extra > 0)
                --extra;
        }
    }
    return best;
}

// Any other sweep: every stamp within reach of the projection `t` is tried.
float mcToolCutter::ReachedStampsValue(const SweepPlan& plan, int i, int j, float gx, float gy, double t,
                                       float best) const {
    const int k0 = int(std::clamp(std::floor(t - plan.reach), 0.0, double(plan.count - 1)));
    const int k1 = int(std::clamp(std::ceil(t + plan.reach), 0.0, double(plan.count - 1)));
    if (plan.flatLowerTowards != 0) {
        // Only stamps within the reach of the line's distance from the cell can lie over it (one
        // stamp of slack each side)...
        int lo = k0, hi = k1;
        if (plan.along2 > 0.0) {
            const double cross = (double(gx) - plan.x0) * plan.alongY - (double(gy) - plan.y0) * plan.alongX;
            const double room = plan.lineReach2 * plan.along2 - cross * cross;
            if (room < 0.0)
                return best;
            const double half = std::sqrt(room) / plan.along2 + 1.0;
            lo = std::max(lo, int(std::floor(t - half)));
            hi = std::min(hi, int(std::ceil(t + half)));
        }
        // ...and each leaves its own Z: the first one met from the low end is the least.
        const int step = -plan.flatLowerTowards;
        for (int k = step < 0 ? hi : lo; k >= lo && k <= hi; k += step) {
            bool far = false;
            const float v = StampValue(plan.stamps[k], i, j, gx, gy, far);
            if (v != kCutterNoHeight)
                return std::min(best, v);
        }
        return best;
    }
    for (int k = k0; k <= k1; ++k) {
        bool far = false;
        const float v = StampValue(plan.stamps[k], i, j, gx, gy, far);
        if (v != kCutterNoHeight)
            best = std::min(best, v);
    }
    return best;
}

// The value stamp `s` leaves at cell (i, j) at (gx, gy), or kCutterNoHeight (window or radius
// miss); `far` when the cell lies beyond the stamp's radius.
float mcToolCutter::StampValue(const Stamp& s, int i, int j, float gx, float gy, bool& far) const {
    const float dx = gx - s.x, dy = gy - s.y;
    const float d2 = dx * dx + dy * dy;
    far = d2 > s.radiusSquared;
    if (far || s.radius == 0.0f || std::abs(i - s.column) > s.cells || std::abs(j - s.row) > s.cells)
        return kCutterNoHeight;
    return s.z + SurfaceHeight(d2);
}
