// The cutter's set-up for a grid, the tool's shape sampled in the grid's unit, the cell windows
// and the display outlines.
#include "machining/mcToolCutter.h"

#include "geometry/BulgePolyline.h"

#include "machining/mcEngravingTool.h"
#include "machining/mcRadiusedEndMillTool.h"
#include "machining/mcRadiusedEngravingTool.h"
#include "machining/mcTool.h"
#include "machining/mcToolCutterRows.h"
#include "machining/mcUnits.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <limits>

namespace {
// The tiles of columns first..last of a row (tile shift `shift`), each with its first and last
// column there.
template <class PerTile> void ForTilesOfSpan(int first, int last, int shift, PerTile perTile) {
    for (int t = first >> shift, end = last >> shift; t <= end; ++t)
        perTile(t, std::max(first, t << shift), std::min(last, ((t + 1) << shift) - 1));
}

// Marks a tile lowered and takes `low` into its lowest.  Both are written only when they change:
// the tiles of the rows either side of a band's edge share cache lines with the next band's, and
// a write per row would pass those lines between the cores all along the cut.
void LowerTile(uint8_t& mark, float& lowest, float low) {
    std::atomic_ref<float> kept(lowest);
    float seen = kept.load(std::memory_order_relaxed);
    while (low < seen && !kept.compare_exchange_weak(seen, low, std::memory_order_relaxed)) {
    }
    std::atomic_ref<uint8_t> marked(mark);
    if (!marked.load(std::memory_order_relaxed))
        marked.store(1, std::memory_order_relaxed);
}

} // namespace

void mcLoweringMarks::MarkRow(int row, const float* cells, int first, int last, const mcFlatRun& flat) const {
    if (!tiles || first > last)
        return;
    const size_t at = size_t(row >> tileShift) * size_t(tilesAcross);
    const bool hasFlat = flat.first <= flat.last;
    ForTilesOfSpan(first, last, tileShift, [&](int t, int from, int to) {
        float low = std::numeric_limits<float>::infinity();
        if (!hasFlat || flat.first > to || flat.last < from) {
            low = CutterLowestDefined(cells, from, to);
        } else {
            // Every defined cell of the flat columns now lies at or below z, and one above the
            // tile's old lowest was cut to z: the lower of the two is the lowest there once one
            // is defined.
            const int flatFrom = std::max(from, flat.first), flatTo = std::min(to, flat.last);
            int i = flatFrom;
            while (i <= flatTo && cells[i] == kCutterNoHeight)
                ++i;
            if (i <= flatTo)
                low = flat.z;
            if (from < flatFrom)
                low = std::min(low, CutterLowestDefined(cells, from, flatFrom - 1));
            if (flatTo < to)
                low = std::min(low, CutterLowestDefined(cells, flatTo + 1, to));
        }
        LowerTile(tiles[at + size_t(t)], lows[at + size_t(t)], low);
    });
    CoverRow(row, flat);
}

void mcLoweringMarks::CoverRow(int row, const mcFlatRun& flat) const {
    // A run at no number bounds nothing.
    if (rowCovers && flat.first <= flat.last && !std::isnan(flat.z))
        rowCovers[row].Take(flat);
}

mcToolCutter::mcToolCutter(const mcTool& tool) : m_tool(tool) {}

mcToolCutter::Frame mcToolCutter::CurrentFrame() const {
    Frame f;
    utFloatGrid& array = m_grid->GetHeightArray();
    f.frame = m_grid->GetFrame();
    f.heights = array.Heights();
    f.nx = array.GetNX();
    f.ny = array.GetNY();
    f.marks = m_grid->GetLoweringMarks();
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
    // A range known or brought up to date from what changed needs no full scan; otherwise one.
    // The fresh and the cached range differ only when NaN heights come first.
    float low = kCutterNoHeight, high = kCutterNoHeight;
    float cachedLow = kCutterNoHeight, cachedHigh = kCutterNoHeight;
    if (grid.RefreshHeightRange(cachedLow, cachedHigh)) {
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
    SampleShape();
    const float span = top - m_lowestSurface;
    if (span > kCutterMinSpan) {
        const float r = ReachBelow(span);
        if (r < radius && r > kCutterMinSpan) {
            m_searchCells = CellsOf(r, m_cellSize);
            m_searchRadiusSquared = double(r) * r;
        }
    }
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
    m_shapeConvex = other.m_shapeConvex;
    m_shapeSteepest = other.m_shapeSteepest;
    m_shapeTableRises = other.m_shapeTableRises;
    m_gentlest = other.m_gentlest;
    m_coneSlope = other.m_coneSlope;
    m_corner = other.m_corner;
    m_taperedBall = other.m_taperedBall;
    m_engraving = other.m_engraving;
    m_shapeTable = other.m_shapeTable;
    m_shapeLowestOutwards = other.m_shapeLowestOutwards;
    m_shapeRounding = other.m_shapeRounding;
    return true;
}

void mcToolCutter::SetRowBand(int firstRow, int lastRow) {
    m_bandFirstRow = firstRow;
    m_bandLastRow = lastRow;
}

void mcToolCutter::BeginLowering() {
    if (!m_rangeLeftToCaller)
        m_grid->BeginLowering();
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
    m_shapeConvex = true;
    m_shapeTableRises = true;
    m_shapeSteepest = 0.0;
    m_gentlest.clear();
    switch (m_tool.GetType()) {
    case END_MILL:
        m_shapeKind = ShapeKind::Flat;
        return;
    case BALL_NOSE:
        m_shapeKind = ShapeKind::Ball;
        return;
    case RADIUSED_END_MILL: {
        // The corner in closed form: sampled, its vertical tangent at the rim would put the
        // surface there up to a tenth of a millimetre above the true corner.
        const auto* mill = dynamic_cast<const mcRadiusedEndMillTool*>(&m_tool);
        if (!mill)
            break;
        const float corner =
            std::min(float(mcConvertLength(mill->CornerRadius(), mill->InMM(), m_inMM)), radius);
        if (!(corner > 0.0f)) {
            m_shapeKind = ShapeKind::Flat;
        } else if (corner == radius) {
            m_shapeKind = ShapeKind::Ball;
        } else {
            m_shapeKind = ShapeKind::Corner;
            m_corner = {radius - corner, corner};
        }
        return;
    }
    case RADIUSED_ENGRAVING: {
        // Sphere and cone in closed form: sampled, the sphere's facets and their ends snapped to
        // the table put the edge up to 0.03 mm above the true one where the two meet.
        const auto* tapered = dynamic_cast<const mcRadiusedEngravingTool*>(&m_tool);
        const double halfAngle = m_tool.GetAngle() * 0.5 * kMcRadiansPerDegree;
        if (!tapered || !(halfAngle > 0.0 && halfAngle < M_PI / 2) || !(tapered->GetSlope() > 0.0f) ||
            !std::isfinite(tapered->GetSlope()))
            break;
        const float tip =
            std::clamp(float(mcConvertLength(tapered->TipRadius(), tapered->InMM(), m_inMM)), 0.0f, radius);
        m_shapeKind = ShapeKind::TaperedBall;
        m_taperedBall = {tip, std::min(float(double(tip) * std::cos(halfAngle)), tip), tapered->GetSlope(),
                         radius};
        return;
    }
    case ENGRAVING: {
        // Flat and cone in closed form: sampled, the table's chord across the flat's edge and the
        // profile's own samples up the flank stood up to 0.01 mm above the true cone.
        const auto* engraving = dynamic_cast<const mcEngravingTool*>(&m_tool);
        if (!engraving || !(engraving->GetSlope() > 0.0f) || !std::isfinite(engraving->GetSlope()))
            break;
        const float flat = std::clamp(engraving->GetFlatRadius(m_inMM), 0.0f, radius);
        m_shapeKind = ShapeKind::Engraving;
        m_engraving = {flat, radius - flat, engraving->GetSlope()};
        return;
    }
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
        previous = m_shapeTable[size_t(k)];
    }
    KeepTableUnderProfile();
    MeasureSampledShape();
}

void mcToolCutter::KeepTableUnderProfile() {
    const BulgePolyline* profile = m_tool.GetProfile();
    std::vector<gePoint2> points;
    const double tol = m_tool.InMM() ? kOutlineToleranceMM : kOutlineToleranceMM / kCutterMMPerInch;
    if (!profile || !profile->GetPoints(points, tol) || points.size() < 2 || !(m_toolRadius > 0.0f))
        return;
    const double scale = m_tool.InMM() == m_inMM ? 1.0 : (m_inMM ? kCutterMMPerInch : 1.0 / kCutterMMPerInch);
    for (gePoint2& p : points)
        p = gePoint2(p.x * scale, p.y * scale);
    // The profile's lowest height at distance x, where it passes x (+infinity where it does not).
    const auto lowest = [&](double x) {
        double low = std::numeric_limits<double>::infinity();
        for (size_t k = 1; k < points.size(); ++k) {
            const gePoint2 &a = points[k - 1], &b = points[k];
            if (x < std::min(a.x, b.x) || x > std::max(a.x, b.x))
                continue;
            low =
                std::min(low, a.x == b.x ? std::min(a.y, b.y) : a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x));
        }
        return low;
    };
    std::vector<float>& t = m_shapeTable;
    const bool rose = std::is_sorted(t.begin(), t.end());
    const double step = double(m_toolRadius) / kShapeSamples;
    // Only a table above the profile by more than its rounding is lowered: a straight or gently
    // curved profile keeps its table as sampled.
    const auto slack = [](double y) { return 1e-6 * (1.0 + std::fabs(y)); };
    for (int k = 0; k <= kShapeSamples; ++k)
        if (const double low = lowest(step * k); double(t[size_t(k)]) > low + slack(low))
            t[size_t(k)] = float(low);
    // Within a cell the table is the chord of its two ends: where the profile turns up more
    // steeply inside it (a step, a ledge's edge), the chord stands above the profile's corner.
    // The outer end is lowered to bring the chord through the corner (its slack above it, which
    // the inner end never exceeds where the profile rises), which only lowers the next cell's
    // chord.
    std::vector<gePoint2> corners(points);
    std::sort(corners.begin(), corners.end(), [](const gePoint2& a, const gePoint2& b) { return a.x < b.x; });
    size_t c = 0;
    for (int k = 0; k < kShapeSamples; ++k) {
        const double x0 = step * k, x1 = step * (k + 1);
        for (; c < corners.size() && corners[c].x <= x0; ++c) {
        }
        for (size_t v = c; v < corners.size() && corners[v].x < x1; ++v) {
            const double f = (corners[v].x - x0) / step;
            const double t0 = t[size_t(k)], t1 = t[size_t(k) + 1];
            const double chord = t0 + f * (t1 - t0);
            const double limit = corners[v].y + slack(corners[v].y);
            if (chord > limit && f > 0.0)
                t[size_t(k) + 1] = float(std::min(t1, t0 + (limit - t0) / f));
        }
    }
    // An entry lowered by less than the slack may dip below the one before it: a table that rose
    // keeps rising, its earlier entries lowered to the dip.
    if (rose)
        for (size_t k = t.size() - 1; k > 0; --k)
            t[k - 1] = std::min(t[k - 1], t[k]);
}

void mcToolCutter::MeasureSampledShape() {
    const std::vector<float>& t = m_shapeTable;
    double highest = 0.0, steepest = 0.0;
    m_shapeTableRises = std::is_sorted(t.begin(), t.end());
    m_shapeRisesOutwards = m_shapeTableRises && !t.empty() && t[0] >= 0.0f;
    for (size_t k = 0; k < t.size(); ++k) {
        highest = std::max(highest, std::fabs(double(t[k])));
        if (k > 0)
            steepest = std::max(steepest, std::fabs(double(t[k]) - double(t[k - 1])));
    }
    m_shapeSteepest = m_toolRadius > 0.0f ? steepest * kShapeSamples / double(m_toolRadius) : 0.0;
    m_shapeLowestOutwards.assign(t.size() + 1, std::numeric_limits<float>::infinity());
    for (size_t k = t.size(); k-- > 0;)
        m_shapeLowestOutwards[k] = std::min(t[k], m_shapeLowestOutwards[k + 1]);
    // T[k] + f (T[k + 1] - T[k]) in float: the difference, the product and the sum each round by
    // half a unit in the last place of the largest entry at most.
    m_shapeRounding = float(1e-6 * (1.0 + highest));
    // Convex: no entry stands above the lower hull of the entries by more than a few roundings.
    std::vector<size_t> hull;
    const auto turnsLeft = [&](size_t a, size_t b, size_t c) {
        return double(b - a) * (double(t[c]) - double(t[a])) - (double(t[b]) - double(t[a])) * double(c - a) >
               0.0;
    };
    for (size_t k = 0; k < t.size(); ++k) {
        while (hull.size() >= 2 && !turnsLeft(hull[hull.size() - 2], hull.back(), k))
            hull.pop_back();
        hull.push_back(k);
    }
    const double slack = 1e-6 * (1.0 + highest);
    bool convex = m_shapeTableRises;
    for (size_t h = 1; convex && h < hull.size(); ++h) {
        const size_t a = hull[h - 1], b = hull[h];
        for (size_t k = a + 1; convex && k < b; ++k) {
            const double chord = double(t[a]) + (double(t[b]) - double(t[a])) * double(k - a) / double(b - a);
            convex = double(t[k]) - chord <= slack;
        }
    }
    m_shapeConvex = convex;
    // The gentlest rise of every run of 2^level cells from each cell, a level at a time.
    m_gentlest.clear();
    if (convex || !(m_toolRadius > 0.0f))
        return;
    std::vector<float> rises(static_cast<size_t>(kShapeSamples));
    for (size_t k = 0; k < rises.size(); ++k)
        rises[k] = std::max(0.0f, t[k + 1] - t[k]);
    m_gentlest.push_back(std::move(rises));
    for (size_t run = 2; run <= size_t(kShapeSamples); run *= 2) {
        const std::vector<float>& below = m_gentlest.back();
        std::vector<float> level(size_t(kShapeSamples) - run + 1);
        for (size_t k = 0; k < level.size(); ++k)
            level[k] = std::min(below[k], below[k + run / 2]);
        m_gentlest.push_back(std::move(level));
    }
}

float mcToolCutter::SurfaceLowestFrom(float d2) const {
    const float here = SurfaceHeight(d2);
    if (m_shapeKind != ShapeKind::Sampled || !(m_toolRadius > 0.0f))
        return here;
    // Formed as SurfaceHeight forms it, the place in the table only grows with d2.  Past the rim
    // every distance gives the last entry, as here.
    const float u = std::sqrt(d2) * (float(kShapeSamples) / m_toolRadius);
    if (!(u < float(kShapeSamples)))
        return here;
    // Farther out within this entry's span the height runs straight towards the next entry; beyond
    // it, between the entries farther out.
    return std::min(here, m_shapeLowestOutwards[size_t(u) + 1]) - m_shapeRounding;
}

bool mcToolCutter::SurfaceNeverBelowTip() const {
    // Between two entries at 0 or above the interpolation stays at 0 or above.
    return m_shapeKind != ShapeKind::Sampled ||
           (!m_shapeLowestOutwards.empty() && m_shapeLowestOutwards[0] >= 0.0f);
}

double mcToolCutter::SurfaceGentlestRise(double d0, double d1) const {
    if (m_gentlest.empty() || !(d1 < double(m_toolRadius)) || !(d0 <= d1))
        return 0.0;
    const double perCell = double(kShapeSamples) / double(m_toolRadius);
    const int k0 = std::clamp(int(std::max(0.0, d0) * perCell), 0, kShapeSamples - 1);
    const int k1 = std::clamp(int(d1 * perCell), k0, kShapeSamples - 1);
    const int level = std::bit_width(unsigned(k1 - k0 + 1)) - 1;
    const std::vector<float>& runs = m_gentlest[size_t(level)];
    const float gentlest = std::min(runs[size_t(k0)], runs[size_t(k1 - (1 << level) + 1)]);
    // The table's rises are per cell; the float interpolation rounds by a few units in the last place.
    return double(gentlest) * perCell * (1.0 - 1e-5);
}

namespace {
// Halvings of the tool's radius in finding a reach: far past float's precision.
constexpr int kReachHalvings = 40;
// A found reach grows by this share, past the rounding of the surface's float arithmetic.
constexpr float kReachSlack = 1e-5f;
} // namespace

float mcToolCutter::ReachBelow(float depth) const {
    if (m_shapeKind == ShapeKind::Sampled)
        return m_tool.GetProfileRadius(depth, m_inMM);
    // The closed-form undersides rise outwards: the nearest distance at which the surface reaches
    // the depth, by halving, a hair farther for the float rounding of the surface.
    float lo = 0.0f, hi = m_toolRadius;
    if (!(SurfaceHeight(hi * hi) >= depth))
        return m_toolRadius;
    for (int k = 0; k < kReachHalvings; ++k) {
        const float mid = 0.5f * (lo + hi);
        if (!(mid > lo && mid < hi))
            break;
        (SurfaceHeight(mid * mid) >= depth ? hi : lo) = mid;
    }
    return std::min(m_toolRadius, hi * (1.0f + kReachSlack));
}

float mcToolCutter::StampRadius(float depth) const {
    if (!(depth > 0.0f))
        return 0.0f;
    if (m_shapeKind == ShapeKind::Sampled)
        return std::min(m_tool.GetProfileRadius(depth, m_inMM), m_toolRadius);
    return std::min(float(ClosedFormReach(double(depth))), m_toolRadius);
}

namespace {
// How far from its lowest point a sphere of radius `r` rises `h` (r from its equator up).
double SphereReach(double r, double h) {
    return h < r ? std::sqrt(h * (2.0 * r - h)) : r;
}
} // namespace

// The undersides' own inverses: the profile's radius table, chords inside a curved underside,
// falls short of them (a 6 mm ball's reach 0.05 mm deep by 0.02 mm, 0.002 mm deep by 0.07).
double mcToolCutter::ClosedFormReach(double depth) const {
    const double radius = m_toolRadius;
    switch (m_shapeKind) {
    case ShapeKind::Flat:
        return radius;
    case ShapeKind::Ball:
        return SphereReach(radius, depth);
    case ShapeKind::Cone:
        return m_coneSlope > 0.0f ? depth / double(m_coneSlope) : radius;
    case ShapeKind::Corner:
        return double(m_corner.flat) + SphereReach(double(m_corner.corner), depth);
    case ShapeKind::TaperedBall: {
        const double tip = m_taperedBall.tip, joint = m_taperedBall.joint, slope = m_taperedBall.slope;
        const double jointHeight = tip - std::sqrt((tip - joint) * (tip + joint));
        if (depth <= jointHeight)
            return SphereReach(tip, depth);
        return slope > 0.0 ? joint + (depth - jointHeight) / slope : radius;
    }
    case ShapeKind::Engraving:
        return m_engraving.slope > 0.0f
                   ? double(m_engraving.flat) +
                         std::min(depth / double(m_engraving.slope), double(m_engraving.width))
                   : radius;
    case ShapeKind::Sampled:
        break;
    }
    return radius;
}

mcTiltedUnderside mcToolCutter::TiltedUnderside(double slope) const {
    if (!(m_toolRadius > 0.0f) || !std::isfinite(slope))
        return {};
    switch (m_shapeKind) {
    case ShapeKind::Ball:
        return {double(m_toolRadius), slope};
    case ShapeKind::Cone:
        return mcTiltedUnderside::Cone(double(m_coneSlope), double(m_toolRadius), slope);
    case ShapeKind::Flat:
        return mcTiltedUnderside::Flat(double(m_toolRadius), slope);
    case ShapeKind::Corner:
        return mcTiltedUnderside::Corner(double(m_corner.flat), double(m_corner.corner), slope);
    case ShapeKind::TaperedBall: {
        // The cone on the sphere's tangent at the joint, carried down to the axis: the sphere lies
        // above it.
        const double tip = m_taperedBall.tip, joint = m_taperedBall.joint, cone = m_taperedBall.slope;
        const double lowered = cone * joint - (tip - std::sqrt(std::max(0.0, tip * tip - joint * joint)));
        return mcTiltedUnderside::LoweredCone(cone, double(m_toolRadius), std::max(0.0, lowered),
                                              double(m_taperedBall(std::numeric_limits<float>::max())),
                                              slope);
    }
    case ShapeKind::Engraving:
        // The flank carried in over the flat to the axis.
        return mcTiltedUnderside::LoweredCone(double(m_engraving.slope), double(m_toolRadius),
                                              double(m_engraving.slope) * double(m_engraving.flat),
                                              double(m_engraving(std::numeric_limits<float>::max())), slope);
    default:
        return {};
    }
}

float mcToolCutter::GetCutReach(float tipZ, float top) const {
    const float depth = top - tipZ;
    if (m_shapeKind == ShapeKind::Sampled || std::isnan(depth))
        return m_toolRadius;
    return StampRadius(depth);
}

// ---- cells -------------------------------------------------------------------------------------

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
// ---- outlines ------------------------------------------------------------------------------------

void mcToolCutter::BuildOutlines() {
    m_outlinesBuilt = true;
    for (auto& outline : m_outlines)
        outline.clear();
    const BulgePolyline* profile = m_tool.GetProfile();
    std::vector<gePoint2> points;
    const double tol = m_tool.InMM() ? kOutlineToleranceMM : kOutlineToleranceMM / kCutterMMPerInch;
    if (!profile || !profile->GetPoints(points, tol))
        return;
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
}

const std::vector<gePoint3>& mcToolCutter::GetOutline(bool inMM, bool turn) {
    if (!m_outlinesBuilt)
        BuildOutlines();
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
