#pragma once
// Orders pieces of machining so that the rapid moves between them are short.  Each strategy
// that the ordering options list is tried from the start point; the cheapest result (total
// rapid distance, including the return to the start) is kept, the earlier of equal ones.
//
// This is the optimiser the geometry needs: every ordering strategy is served by a greedy
// nearest-neighbour walk (O(n^2) in the piece count), "Vector Selection Order" keeps the input.
// The grid and Lin-Kernighan solvers arrive with the toolpaths and take over these names.
#include "geometry/mcSequencingData.h"
#include "geometry/mcTPO_Segment.h"

#include <optional>
#include <vector>

class mcTPO_Optimiser {
public:
    mcTPO_Optimiser() = default;

    // Null options try LeftToRight, BottomToTop and Grid, as an empty list does.  False as soon
    // as one strategy fails (a null array, an unknown type, no segment with a box); the order is
    // then not to be used.
    bool Optimise(const std::vector<mcTPO_Segment*>* segments, const mcSequencingData* data,
                  const mcTPO_Point& start);
    // The same elements in the chosen order (input order when no strategy reordered them);
    // none when nothing was optimised.
    std::optional<std::vector<mcTPO_Segment*>> GetOrderedSegments() const;
    // Forgets the segments and the order; the elements stay the caller's.
    void Clear();

    bool RunSequenceType(const std::vector<mcTPO_Segment*>* segments, int type, const mcTPO_Point& start);
    // The sum of the distances from each end point (the start point first) to the next start
    // point, plus the way back from the last end point to the start point.
    double CalcCost(const mcTPO_Point& start) const;

private:
    void SolveNearestNeighbour(const mcTPO_Point& start);

    const std::vector<mcTPO_Segment*>* m_segments = nullptr;
    geBox2 m_box;
    // Indices into m_segments; empty while the input order stands.
    std::vector<int> m_order;
};
