/*
 * Flattens a contour into a chain of points and answers inside, on-outline and crossing questions
 * from that chain. Build comes first: it fills the points and their box, which the queries read
 * without changing. The point queries reject by box, then walk the edges starting with the one
 * from last point to first, so the chain counts as closed, and flip a flag at ray crossings.
 */
#include "geometry/zdSampledPolygon.h"

#include "geometry/gePointFunctions.h"
#include "geometry/zdContour.h"

#include <algorithm>
#include <cmath>

namespace {
// Inserts the points between a and b (both excluded) so that neighbours lie at most `spacing`
// apart.
void Densify(std::vector<gePoint2>& out, const gePoint2& a, const gePoint2& b, double spacing) {
    const double d = (b - a).Length();
    if (!(d > spacing))
        return;
    // Rounding up keeps each piece within the spacing: 10 long at spacing 4 gives 3 pieces of
    // 3.33, so two points go in, at 1/3 and 2/3.
    const int pieces = int(std::ceil(d / spacing));
    for (int k = 1; k < pieces; ++k) {
        const double t = double(k) / pieces;
        out.emplace_back(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
    }
}
} // namespace

void zdSampledPolygon::Clear() {
    m_points.clear();
    m_points.shrink_to_fit();
    m_box.SetInvalid();
}

bool zdSampledPolygon::Build(const zdContour* contour, double tol, double spacing) {
    m_points.clear();
    m_box.SetInvalid();
    if (!contour)
        return false;
    if (!(tol > 0.0))
        tol = contour->Tolerance();
    m_tolerance = tol;
    // Without densifying the facet points are the outline: no second array.
    std::vector<gePoint2> facets;
    std::vector<gePoint2>& walk = spacing > 0.0 ? facets : m_points;
    const int count = contour->GetPolygon(walk, tol);
    if (count <= 0) {
        Clear();
        return false;
    }
    walk.resize(size_t(count));
    if (spacing > 0.0) {
        double length = 0.0;
        for (size_t i = 1; i < facets.size(); ++i)
            length += (facets[i] - facets[i - 1]).Length();
        // Densify adds fewer than length / spacing points in total, so a wider spacing bounds them
        // and the reserve below: length 5000000 at spacing 1 becomes spacing 5.
        if (length / spacing > kZdSampledPolygonMaxPoints)
            spacing = length / kZdSampledPolygonMaxPoints;
        m_points.reserve(facets.size() + size_t(length / spacing) + 1);
        for (size_t i = 0; i < facets.size(); ++i) {
            if (i > 0)
                Densify(m_points, facets[i - 1], facets[i], spacing);
            m_points.push_back(facets[i]);
        }
    }
    for (const gePoint2& p : m_points)
        m_box.Merge(p);
    return true;
}

bool zdSampledPolygon::IsPointInside(const gePoint2& p) const {
    if (m_points.size() < 2 || p.IsInvalid() || !m_box.IsInsideOrOn(p, 0.0))
        return false;
    bool inside = false;
    gePoint2 a = m_points.back();
    for (const gePoint2& b : m_points) {
        ToggleIfRayCrossesEdge(p, a, b, inside);
        a = b;
    }
    return inside;
}

zdSampledPolygon::Location zdSampledPolygon::Locate(const gePoint2& p, double margin) const {
    if (m_points.size() < 2 || p.IsInvalid() || !m_box.IsInsideOrOn(p, margin))
        return Location::Outside;
    const double margin2 = margin * margin;
    bool inside = false;
    gePoint2 a = m_points.back();
    for (const gePoint2& b : m_points) {
        ToggleIfRayCrossesEdge(p, a, b, inside);
        // An edge whose box, grown by the margin, does not hold p is farther away than the margin
        // and needs no projection.
        if (p.x >= std::min(a.x, b.x) - margin && p.x <= std::max(a.x, b.x) + margin &&
            p.y >= std::min(a.y, b.y) - margin && p.y <= std::max(a.y, b.y) + margin) {
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double len2 = dx * dx + dy * dy;
            // The clamp keeps the closest point on the edge: for a (0,0), b (10,0), p (12,1), t
            // goes from 1.2 to 1 and the squared distance is 5. A zero-length edge takes t = 0,
            // which avoids dividing by zero.
            const double t =
                len2 > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
            const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
            if (ex * ex + ey * ey <= margin2)
                return Location::OnOutline;
        }
        a = b;
    }
    return inside ? Location::Inside : Location::Outside;
}

// Only this outline's points are tested, so swapping the two can change the answer.
bool zdSampledPolygon::CrossesPolygon(const zdSampledPolygon& other) const {
    if (m_points.size() <= 2 || other.m_points.size() <= 2)
        return false;
    bool someInside = false;
    bool someOutside = false;
    for (const gePoint2& p : m_points) {
        if (other.IsPointInside(p))
            someInside = true;
        else
            someOutside = true;
        if (someInside && someOutside)
            return true;
    }
    return false;
}
