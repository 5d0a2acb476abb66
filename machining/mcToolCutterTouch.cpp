// Touching: the height at which the tool rests on the grid over a point.
#include "machining/mcToolCutter.h"

#include "machining/mcTool.h"
#include "machining/mcToolCutterRows.h"

#include <algorithm>
#include <climits>
#include <cmath>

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
        const float dy = f.frame.OffsetY(j, y);
        const float* row = f.heights + size_t(j) * size_t(f.nx);
        for (int i = window.firstColumn; i <= window.lastColumn; ++i) {
            const float dx = f.frame.OffsetX(i, x);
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
        // A curved underside's sampled profile lies above it (see SampleShape).
        float h = ShapeOverridesProfile() ? SurfaceHeight(ringRadius * ringRadius)
                                          : m_tool.GetProfileHeight(ringRadius, m_inMM);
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
        if (v == kCutterNoHeight)
            v = centre;
        // The rings read the surface between the grid's samples, but a sample standing between
        // two ring points (a needle, a wall's top edge) is missed by both: the tool would go down
        // through it.  Every sample under the tool counts as well.
        mcCellWindow window;
        if (v != kCutterNoHeight && GetCellWindow(i, j, m_searchCells, window)) {
            const float touch = GetLowestTouch(p.x, p.y, v, window, m_searchRadiusSquared);
            if (touch != kCutterNoHeight)
                v = touch;
        }
        return v;
    }
    // The window holds every sample within the search radius however small it is: a shallow grid
    // narrows the search under a cell, where a large tool still rests on a sample beside its axis.
    mcCellWindow window;
    if (!GetCellWindow(i, j, m_searchCells, window))
        return centre;
    const float touch = GetLowestTouch(p.x, p.y, centre, window, m_searchRadiusSquared);
    return touch == kCutterNoHeight ? centre : touch;
}
