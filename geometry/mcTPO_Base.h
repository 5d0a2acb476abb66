#pragma once
// A solver of the toolpath ordering: takes the elements (never owning them), puts them into a
// machining order from a start point and reports that order and its cost.  The optimiser makes
// one solver per strategy it tries: IsInvalid, AddSegment for every element, Solve, CalcCost,
// then possibly GetOrderedSegments.
#include "geometry/mcTPO_Segment.h"

#include <vector>

class mcTPO_Base {
public:
    mcTPO_Base() = default;
    virtual ~mcTPO_Base() = default;
    mcTPO_Base(const mcTPO_Base&) = delete;
    mcTPO_Base& operator=(const mcTPO_Base&) = delete;

    // True when the solver could not be set up.
    virtual bool IsInvalid() const = 0;
    virtual bool AddSegment(mcTPO_Segment* segment) = 0;
    virtual bool Solve(const mcTPO_Point& start) = 0;
    // Appends the elements in solved order.
    virtual bool GetOrderedSegments(std::vector<mcTPO_Segment*>& ordered) const = 0;
    virtual mcTPO_Point GetFirstPoint() const = 0;
    virtual mcTPO_Point GetLastPoint() const = 0;
    // The rapid distance of the solved order (see mcTPO_WalkCost).
    virtual double CalcCost(const mcTPO_Point& start) const = 0;
};

// From the start point to the first element's start, from each element's end to the next one's
// start, and from the last end back to the start point: the sum of those 3D distances (a takes
// no part), in double from the float coordinates.
double mcTPO_WalkCost(const std::vector<mcTPO_Segment*>& order, const mcTPO_Point& start);
