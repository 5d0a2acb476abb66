#pragma once
// Pocket outlines described exactly (lines and circular arcs) for property checks: the test builds
// the contours from them and measures distances to them on its own, never through the code under
// test.  Millimetres, y up.
#include "geometry/gePoint2.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

struct PocketArc {
    gePoint2 centre;
    double radius;
    double from; // radians, anticlockwise to `to`
    double to;
};

struct PocketSegment {
    gePoint2 a, b;
};

struct PocketShape {
    std::vector<PocketSegment> segments;
    std::vector<PocketArc> arcs;
    // Outer loops and islands as polygons (arcs divided finely) for the contours fed to the code.
    std::vector<std::vector<gePoint2>> loops;
    double minX, minY, maxX, maxY;
    bool (*inside)(const gePoint2&);

    // Distance from p to the nearest point of any wall or island.
    double Clearance(const gePoint2& p) const {
        double best = 1e300;
        for (const PocketSegment& s : segments) {
            const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
            const double len2 = dx * dx + dy * dy;
            double t = len2 > 0 ? ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / len2 : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            best = std::min(best, std::hypot(p.x - (s.a.x + t * dx), p.y - (s.a.y + t * dy)));
        }
        for (const PocketArc& a : arcs) {
            double angle = std::atan2(p.y - a.centre.y, p.x - a.centre.x);
            while (angle < a.from)
                angle += 2 * std::numbers::pi;
            if (angle <= a.to) {
                best = std::min(best, std::fabs(std::hypot(p.x - a.centre.x, p.y - a.centre.y) - a.radius));
            } else {
                for (double end : {a.from, a.to})
                    best = std::min(best, std::hypot(p.x - (a.centre.x + a.radius * std::cos(end)),
                                                     p.y - (a.centre.y + a.radius * std::sin(end))));
            }
        }
        return best;
    }

    std::unique_ptr<zdContourGroup> Group(double tolerance) const {
        auto group = std::make_unique<zdContourGroup>();
        for (const std::vector<gePoint2>& loop : loops) {
            auto c = std::make_unique<zdContour>(tolerance);
            c->AppendPoint(loop.front());
            for (size_t i = 1; i < loop.size(); ++i)
                c->LineTo(gePoint3(loop[i], 0.0));
            c->LineTo(gePoint3(loop.front(), 0.0));
            group->AddTail(std::move(c));
        }
        return group;
    }
};

// Points of an arc, both ends included, at most `step` radians apart.
inline void AppendArcPoints(std::vector<gePoint2>& loop, const PocketArc& a, bool reverse) {
    const int n = int(std::ceil((a.to - a.from) / (std::numbers::pi / 720)));
    for (int i = 0; i <= n; ++i) {
        const double t = reverse ? a.to - (a.to - a.from) * i / n : a.from + (a.to - a.from) * i / n;
        loop.push_back(gePoint2(a.centre.x + a.radius * std::cos(t), a.centre.y + a.radius * std::sin(t)));
    }
}

inline bool InsideRectangle(const gePoint2& p) {
    return p.x > 0 && p.x < 100 && p.y > 0 && p.y < 50;
}

// 100 x 50 rectangle.
inline PocketShape Rectangle100x50() {
    PocketShape s;
    const gePoint2 c[4] = {gePoint2(0, 0), gePoint2(100, 0), gePoint2(100, 50), gePoint2(0, 50)};
    for (int i = 0; i < 4; ++i)
        s.segments.push_back({c[i], c[(i + 1) % 4]});
    s.loops.push_back({c[0], c[1], c[2], c[3]});
    s.minX = 0, s.minY = 0, s.maxX = 100, s.maxY = 50;
    s.inside = InsideRectangle;
    return s;
}

inline bool InsideD(const gePoint2& p) {
    if (p.x <= 0 || p.y <= 0 || p.y >= 50)
        return false;
    if (p.x > 25 && std::hypot(p.x - 25, p.y - 25) >= 25)
        return false;
    return std::hypot(p.x - 25, p.y - 25) > 8;
}

// A "D": a stem at x = 0 from y 0 to 50, straight to x 25 at top and bottom, a half circle of
// radius 25 about (25, 25) on the right, and a round island of radius 8 about (25, 25).
inline PocketShape LetterD() {
    PocketShape s;
    const double pi = std::numbers::pi;
    s.segments = {{gePoint2(0, 50), gePoint2(0, 0)},
                  {gePoint2(0, 0), gePoint2(25, 0)},
                  {gePoint2(25, 50), gePoint2(0, 50)}};
    const PocketArc bowl{gePoint2(25, 25), 25, -pi / 2, pi / 2};
    const PocketArc island{gePoint2(25, 25), 8, -pi, pi};
    s.arcs = {bowl, island};
    std::vector<gePoint2> outer = {gePoint2(0, 50), gePoint2(0, 0)};
    AppendArcPoints(outer, bowl, false);
    s.loops.push_back(outer);
    std::vector<gePoint2> hole;
    AppendArcPoints(hole, island, true);
    hole.pop_back();
    s.loops.push_back(hole);
    s.minX = 0, s.minY = 0, s.maxX = 50, s.maxY = 50;
    s.inside = InsideD;
    return s;
}

// Cut segments bucketed on a grid for nearest-distance queries.
class SegmentGrid {
public:
    SegmentGrid(double minX, double minY, double maxX, double maxY, double cell)
        : m_minX(minX - cell), m_minY(minY - cell), m_cell(cell), m_nx(int((maxX - minX) / cell) + 3),
          m_ny(int((maxY - minY) / cell) + 3), m_cells(size_t(m_nx * m_ny)) {}

    void Add(const gePoint2& a, const gePoint2& b) {
        const int index = int(m_segments.size());
        m_segments.push_back({a, b});
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        const int steps = int(len / (m_cell / 2)) + 1;
        int last = -1;
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            const int cell = CellOf(gePoint2(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)));
            if (cell >= 0 && cell != last)
                m_cells[size_t(cell)].push_back(index);
            last = cell;
        }
    }
    bool Empty() const { return m_segments.empty(); }

    // Whether some segment passes within `reach` (at most the cell size) of p.
    bool Within(const gePoint2& p, double reach) const {
        const int cx = int((p.x - m_minX) / m_cell), cy = int((p.y - m_minY) / m_cell);
        for (int y = std::max(0, cy - 1); y <= std::min(m_ny - 1, cy + 1); ++y)
            for (int x = std::max(0, cx - 1); x <= std::min(m_nx - 1, cx + 1); ++x)
                for (int i : m_cells[size_t(y * m_nx + x)])
                    if (Distance(p, m_segments[size_t(i)]) <= reach)
                        return true;
        return false;
    }

private:
    int CellOf(const gePoint2& p) const {
        const int cx = int((p.x - m_minX) / m_cell), cy = int((p.y - m_minY) / m_cell);
        if (cx < 0 || cy < 0 || cx >= m_nx || cy >= m_ny)
            return -1;
        return cy * m_nx + cx;
    }
    static double Distance(const gePoint2& p, const PocketSegment& s) {
        const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
        const double len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / len2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        return std::hypot(p.x - (s.a.x + t * dx), p.y - (s.a.y + t * dy));
    }

    double m_minX, m_minY, m_cell;
    int m_nx, m_ny;
    std::vector<std::vector<int>> m_cells;
    std::vector<PocketSegment> m_segments;
};
