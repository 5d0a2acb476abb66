/*
 * Reduces the ordering to a path problem over plain points: Solve picks the last element, turns
 * every element into a midpoint, lets the tour solver find the path and maps its indices back to
 * elements. The order lives in the element list itself, which Solve rewrites, so the getters and
 * the cost report insertion order until Solve has run.
 */
#include "geometry/mcTPO_LinKernighan.h"

#include <algorithm>
#include <cmath>

namespace {
gePoint2 ElementMidPoint(const mcTPO_Segment& s) {
    return {(double(s.m_start.v[0]) + double(s.m_end.v[0])) * 0.5,
            (double(s.m_start.v[1]) + double(s.m_end.v[1])) * 0.5};
}
double EndDistanceXY2(const mcTPO_Point& a, const mcTPO_Point& b) {
    const double dx = double(a.v[0]) - double(b.v[0]);
    const double dy = double(a.v[1]) - double(b.v[1]);
    return dx * dx + dy * dy;
}
} // namespace

bool mcTPO_LinKernighan::AddSegment(mcTPO_Segment* segment) {
    if (!segment)
        return false;
    m_segments.push_back(segment);
    return true;
}

bool mcTPO_LinKernighan::Solve(const mcTPO_Point& start) {
    const size_t n = m_segments.size();
    if (n < 3)
        return true;
    size_t farthest = 0;
    double farthestDistance = -1.0;
    for (size_t i = 0; i < n; ++i) {
        const double d = EndDistanceXY2(m_segments[i]->m_end, start);
        if (d > farthestDistance) {
            farthestDistance = d;
            farthest = i;
        }
    }
    // Moves the farthest element to the back and keeps the others in order, because the path below
    // is pinned to end at point n. With A B C D and B farthest, the list becomes A C D B.
    std::rotate(m_segments.begin() + std::ptrdiff_t(farthest),
                m_segments.begin() + std::ptrdiff_t(farthest) + 1, m_segments.end());
    // Point 0 is the start point, point k the k-th element.
    std::vector<gePoint2> points;
    points.reserve(n + 1);
    points.emplace_back(double(start.v[0]), double(start.v[1]));
    for (const mcTPO_Segment* s : m_segments)
        points.push_back(ElementMidPoint(*s));
    for (const gePoint2& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    const std::vector<int> path = mcTPO_TourSolver(m_options).FindPath(points, 0, int(n));
    if (path.size() != n + 1)
        return false;
    std::vector<mcTPO_Segment*> ordered;
    ordered.reserve(n);
    // Place 0 is the start point and is skipped; a path 0 2 1 3 yields the elements at 1, 0, 2.
    for (size_t k = 1; k < path.size(); ++k)
        ordered.push_back(m_segments[size_t(path[k]) - 1]);
    m_segments = std::move(ordered);
    return true;
}

bool mcTPO_LinKernighan::GetOrderedSegments(std::vector<mcTPO_Segment*>& ordered) const {
    // Appends, so what the caller's vector already holds stays in front.
    ordered.insert(ordered.end(), m_segments.begin(), m_segments.end());
    return !m_segments.empty();
}

mcTPO_Point mcTPO_LinKernighan::GetFirstPoint() const {
    return m_segments.empty() ? mcTPO_Point(0, 0, 0, 0) : m_segments.front()->m_start;
}

mcTPO_Point mcTPO_LinKernighan::GetLastPoint() const {
    return m_segments.empty() ? mcTPO_Point(0, 0, 0, 0) : m_segments.back()->m_end;
}

double mcTPO_LinKernighan::CalcCost(const mcTPO_Point& start) const {
    return mcTPO_WalkCost(m_segments, start);
}
