#pragma once
// Shortest-path ordering: each element is a point at the midpoint of its start and end XY; a
// path from the start point through every element is shortened by mcTPO_TourSolver with the
// path's ends fixed: the start point first and, last, the element whose end lies farthest from
// the start point (the first of equals), since the machine returns home from there.
//
// Seeded, so the same elements from the same point always give the same order.  Distances are
// XY in double, in the job's units.  Cost: see mcTPO_TourSolver (O(n log n) for the candidate
// lists, about linear local search, five kicks per element by default, fewer on large sets).
#include "geometry/mcTPO_Base.h"
#include "geometry/mcTPO_TourSolver.h"

#include <vector>

class mcTPO_LinKernighan : public mcTPO_Base {
public:
    explicit mcTPO_LinKernighan(const mcTPO_TourOptions& options = {}) : m_options(options) {}

    bool IsInvalid() const override { return false; }
    // Refuses none.
    bool AddSegment(mcTPO_Segment* segment) override;
    // Fewer than three elements keep their order.  False for a point that is not finite.
    bool Solve(const mcTPO_Point& start) override;
    // False when there is no element.
    bool GetOrderedSegments(std::vector<mcTPO_Segment*>& ordered) const override;
    // Start of the first element (0, 0, 0, 0 with none).
    mcTPO_Point GetFirstPoint() const override;
    // End of the last element (0, 0, 0, 0 with none).
    mcTPO_Point GetLastPoint() const override;
    double CalcCost(const mcTPO_Point& start) const override;

private:
    mcTPO_TourOptions m_options;
    std::vector<mcTPO_Segment*> m_segments;
};
