#pragma once
// What the walks over one zdVoronoiDiagram compute once and keep: the order in which
// zdVoronoiDiagram::Visit hands the edges to a visitor (with allEdges), piece by piece of the medial
// axis, each step with its clearances in the direction of travel, and the edges' geometry with its
// bisector cache.  The offsets at several distances over one diagram replay the recorded order
// instead of following the edges' neighbour links again, and pass over the steps whose clearances
// cannot hold their distance without touching the edge records.
//
// Recording costs one walk (linear in the edges); kept: 24 bytes a step (two steps a listed edge)
// and about 65 bytes an edge for the geometry.  The cache belongs to its diagram, which drops it
// when its listing changes; one thread at a time, like the diagram.
#include "offset/zdVoronoiEdgeGeometry.h"

#include <vector>

class zdVoronoiDiagram;
class zdVoronoiKernel;

struct zdWalkStep {
    int edge = -1;
    bool reversed = false; // travelled from the edge's end node to its start node
    double from = 0.0;     // clearance where the step starts, kernel units
    double to = 0.0;       // clearance where it ends, kernel units
};

class zdVoronoiWalkCache {
public:
    explicit zdVoronoiWalkCache(const zdVoronoiKernel& kernel);
    zdVoronoiWalkCache(const zdVoronoiWalkCache&) = delete;
    zdVoronoiWalkCache& operator=(const zdVoronoiWalkCache&) = delete;

    // Records the diagram's visiting order; false (nothing kept) when the diagram cannot be visited.
    bool Record(zdVoronoiDiagram& diagram);

    // Path p of the walk is Steps()[PathStarts()[p], PathStarts()[p + 1]); PathStarts() ends with
    // Steps().size().
    const std::vector<zdWalkStep>& Steps() const { return m_steps; }
    const std::vector<size_t>& PathStarts() const { return m_pathStarts; }
    int PathCount() const { return m_pathStarts.empty() ? 0 : static_cast<int>(m_pathStarts.size()) - 1; }

    zdVoronoiEdgeGeometry& Geometry() { return m_geometry; }

private:
    std::vector<zdWalkStep> m_steps;
    std::vector<size_t> m_pathStarts;
    zdVoronoiEdgeGeometry m_geometry;
};
