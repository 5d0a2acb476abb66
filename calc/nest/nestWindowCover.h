#pragma once
// Whether a window lies wholly inside the union of regions, told from how deep single points lie in
// them: a point farther than d inside a region has the whole disc of radius d round it inside too.
// The window is cut into square cells, each halved until its centre lies in one region deeper than
// the cell's half diagonal and the margin, so that every point of it lies deeper than the margin.
// A cell left uncovered, or a budget of depth measurements spent, answers no: the regions may or
// may not cover the window then.  Cheap where the regions overlap broadly, as they do round a copy
// wedged in a pile; where they only just meet, the budget is all it costs.
#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

class nestWindowCover {
public:
    struct Bounds {
        ClipperLib::cInt minX, minY, maxX, maxY;
    };

    // Whether every point of `window` lies deeper than `margin` inside one of the regions, their
    // boxes `regions`, with at most `budget` cells and calls of `deeper(region, at, depth)` together:
    // whether `at` lies inside the region farther than `depth` from its edge.  It is called only
    // where the region's box holds the disc of that radius round `at`.
    template <class Deeper>
    bool Covered(const Bounds& window, const std::vector<Bounds>& regions, double margin, int budget,
                 const Deeper& deeper) {
        const ClipperLib::cInt minX = window.minX, minY = window.minY, maxX = window.maxX, maxY = window.maxY;
        if (regions.empty() || maxX < minX || maxY < minY)
            return false;
        const double width = std::max(1.0, double(maxX - minX));
        const double height = std::max(1.0, double(maxY - minY));
        const double side = std::min(width, height);
        // A long thin window takes more cells than the budget allows before any is halved.
        const double across = std::ceil(width / side - 1e-9);
        const double up = std::ceil(height / side - 1e-9);
        if (across * up > double(budget))
            return false;
        m_cells.clear();
        for (int a = 0; a < int(across); ++a)
            for (int b = 0; b < int(up); ++b)
                m_cells.push_back({double(minX) + (a + 0.5) * width / across,
                                   double(minY) + (b + 0.5) * height / up, 0.5 * width / across,
                                   0.5 * height / up});
        size_t hint = 0;
        while (!m_cells.empty()) {
            if (budget-- <= 0)
                return false;
            const Cell cell = m_cells.back();
            m_cells.pop_back();
            // Measured at the whole unit nearest the centre, at most half a diagonal unit away.
            const ClipperLib::IntPoint at = {ClipperLib::cInt(std::llround(cell.x)),
                                             ClipperLib::cInt(std::llround(cell.y))};
            const double depth = std::hypot(cell.halfWidth, cell.halfHeight) + kHalfUnitDiagonal + margin;
            bool covered = false;
            bool held = false; // whether a region's box holds `at` deeper than the margin
            // The region that covered the last cell most likely covers its neighbour too.
            for (size_t k = 0; k < regions.size() && !covered; ++k) {
                const size_t region = (hint + k) % regions.size();
                const Bounds& box = regions[region];
                if (double(at.X) - margin <= double(box.minX) || double(at.X) + margin >= double(box.maxX) ||
                    double(at.Y) - margin <= double(box.minY) || double(at.Y) + margin >= double(box.maxY))
                    continue;
                held = true;
                if (double(at.X) - depth <= double(box.minX) || double(at.X) + depth >= double(box.maxX) ||
                    double(at.Y) - depth <= double(box.minY) || double(at.Y) + depth >= double(box.maxY))
                    continue;
                if (budget-- <= 0)
                    return false;
                if (deeper(region, at, depth)) {
                    covered = true;
                    hint = region;
                }
            }
            if (covered)
                continue;
            // A point of the window in no region's box, or a cell too small to halve, is not
            // covered with room to spare.
            if (!held || (cell.halfWidth < 1.0 && cell.halfHeight < 1.0))
                return false;
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b)
                    m_cells.push_back({cell.x + (a - 0.5) * cell.halfWidth,
                                       cell.y + (b - 0.5) * cell.halfHeight, 0.5 * cell.halfWidth,
                                       0.5 * cell.halfHeight});
        }
        return true;
    }

private:
    static constexpr double kHalfUnitDiagonal = 0.7072; // above sqrt(0.5)
    struct Cell {
        double x, y; // centre
        double halfWidth, halfHeight;
    };
    std::vector<Cell> m_cells; // kept for its storage
};
