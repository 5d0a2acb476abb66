/*
 * Flattens closed contours into straight facets, files them in a uniform grid, and then answers
 * inside tests and clips segments against that grid. Clip gathers the parameters where a segment
 * crosses facets, sorts them, and lets Contains decide each stretch by its midpoint. Both find
 * their facets through ForEdgesInCells, which stamps shared members, so even an inside test
 * changes the object: one clipper cannot serve two threads at once.
 */
#include "calc/calcStrokeClipper.h"

#include "geometry/gePointFunctions.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Cells across the larger side of the boundary's box.
constexpr int kCellsAcross = 256;
} // namespace

calcStrokeClipper::calcStrokeClipper(const zdContourGroup& boundary, double tol) {
    for (const zdContour* contour : boundary.Contours()) {
        if (!contour->IsClosed())
            continue;
        std::unique_ptr<zdContour> flat = contour->CreatePolygonizedCopy(tol, 0.0);
        if (!flat)
            continue;
        gePoint2 previous = flat->StartPoint2D();
        for (zdSpanPosition p = flat->GetHeadPosition(); p;) {
            const gePoint2 next = flat->GetNext(p)->EndPoint3D().XY();
            // Facets of zero length are dropped; they enclose nothing and have no direction to
            // intersect.
            if (next.x != previous.x || next.y != previous.y)
                m_edges.push_back({previous, next});
            previous = next;
        }
    }
    if (m_edges.empty())
        return;
    gePoint2 max(-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max());
    m_min = gePoint2(std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    for (const Edge& e : m_edges)
        for (const gePoint2& p : {e.start, e.end}) {
            m_min = gePoint2(std::min(m_min.x, p.x), std::min(m_min.y, p.y));
            max = gePoint2(std::max(max.x, p.x), std::max(max.y, p.y));
        }
    // A box 512 by 100 gives cells of 2, hence 257 columns and 51 rows; the extra one holds points
    // lying exactly on the upper border.
    m_cellSize = std::max({max.x - m_min.x, max.y - m_min.y, tol}) / kCellsAcross;
    m_columns = std::max(1, int((max.x - m_min.x) / m_cellSize) + 1);
    m_rows = std::max(1, int((max.y - m_min.y) / m_cellSize) + 1);
    m_cells.resize(size_t(m_columns) * size_t(m_rows));
    for (size_t i = 0; i < m_edges.size(); ++i) {
        const Edge& e = m_edges[i];
        // A facet is filed in every cell its box touches, a superset of those it crosses, so a
        // long diagonal one appears in many cells.
        const int c0 = Column(std::min(e.start.x, e.end.x)), c1 = Column(std::max(e.start.x, e.end.x));
        const int r0 = Row(std::min(e.start.y, e.end.y)), r1 = Row(std::max(e.start.y, e.end.y));
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                m_cells[size_t(r) * size_t(m_columns) + size_t(c)].push_back(int(i));
    }
    // Stamps start at 0 and the first query is numbered 1, so no facet counts as met beforehand.
    m_seen.assign(m_edges.size(), 0);
}

// Clamping sends points beyond the box to the border cells, so callers may pass coordinates
// outside it.
int calcStrokeClipper::Column(double x) const {
    return std::clamp(int(std::floor((x - m_min.x) / m_cellSize)), 0, m_columns - 1);
}

int calcStrokeClipper::Row(double y) const {
    return std::clamp(int(std::floor((y - m_min.y) / m_cellSize)), 0, m_rows - 1);
}

template <class Visit>
void calcStrokeClipper::ForEdgesInCells(int column0, int row0, int column1, int row1, Visit visit) {
    // A new number makes all old stamps stale without clearing them. A visitor must not start
    // another query, or facets already met would be visited again.
    ++m_query;
    for (int r = row0; r <= row1; ++r)
        for (int c = column0; c <= column1; ++c)
            for (int i : m_cells[size_t(r) * size_t(m_columns) + size_t(c)])
                if (m_seen[size_t(i)] != m_query) {
                    m_seen[size_t(i)] = m_query;
                    visit(m_edges[size_t(i)]);
                }
}

bool calcStrokeClipper::Contains(const gePoint2& p) {
    bool inside = false;
    const double below = m_min.y + m_rows * m_cellSize;
    if (p.y < m_min.y || p.y >= below)
        return false;
    // The ray towards +x meets only the facets of the cells of p's row from its column on.
    const int row = Row(p.y);
    ForEdgesInCells(Column(p.x), row, m_columns - 1, row,
                    [&](const Edge& e) { ToggleIfRayCrossesEdge(p, e.start, e.end, inside); });
    return inside;
}

void calcStrokeClipper::Clip(const gePoint2& a, const gePoint2& b,
                             std::vector<std::pair<gePoint2, gePoint2>>& pieces) {
    if (m_edges.empty())
        return;
    std::vector<double> cuts{0.0};
    const double dx = b.x - a.x, dy = b.y - a.y;
    // The crossings are all collected before Contains runs its own queries below.
    ForEdgesInCells(Column(std::min(a.x, b.x)), Row(std::min(a.y, b.y)), Column(std::max(a.x, b.x)),
                    Row(std::max(a.y, b.y)), [&](const Edge& e) {
                        const double ex = e.end.x - e.start.x, ey = e.end.y - e.start.y;
                        const double denominator = dx * ey - dy * ex;
                        if (denominator == 0.0)
                            return;
                        const double wx = e.start.x - a.x, wy = e.start.y - a.y;
                        // Solves a + t(b - a) = start + u(end - start). For (0,0)-(10,0) and the
                        // facet (4,-1)-(4,3), the denominator is 40, t is 0.4 and u is 0.25.
                        const double t = (wx * ey - wy * ex) / denominator;
                        const double u = (wx * dy - wy * dx) / denominator;
                        // The ends t = 0 and t = 1 are in the list anyway. A vertex shared by two
                        // facets may be cut twice; the empty stretch between is skipped below.
                        if (t > 0.0 && t < 1.0 && u >= 0.0 && u <= 1.0)
                            cuts.push_back(t);
                    });
    cuts.push_back(1.0);
    std::sort(cuts.begin(), cuts.end());
    const auto at = [&](double t) { return gePoint2(a.x + dx * t, a.y + dy * t); };
    // Each stretch between crossings is inside or out as its middle is; neighbours inside join.
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        if (cuts[i + 1] <= cuts[i] || !Contains(at(0.5 * (cuts[i] + cuts[i + 1]))))
            continue;
        const gePoint2 from = at(cuts[i]);
        // Exact comparison works because both points come from the same parameter; i > 0 keeps a
        // segment's first stretch apart from pieces of earlier calls.
        if (!pieces.empty() && i > 0 && pieces.back().second.x == from.x && pieces.back().second.y == from.y)
            pieces.back().second = at(cuts[i + 1]);
        else
            pieces.emplace_back(from, at(cuts[i + 1]));
    }
}
