#pragma once
// What walks over a Voronoi diagram's edges receive.  zdVoronoiDiagram::Visit calls BeginVisit,
// then per connected piece of the medial axis BeginPath, VisitEdge for every edge from each of its
// sides, EndPath, and finally EndVisit.  Every call answers false to abort the walk.
class zdVoronoiDiagram;

class zdVisitor {
public:
    virtual ~zdVisitor() = default;

    // filtered: the corner filter has run, so IsEdgeSuppressed means something.
    virtual bool BeginVisit(bool filtered, zdVoronoiDiagram* diagram) {
        (void)filtered;
        (void)diagram;
        return true;
    }
    virtual bool BeginPath(zdVoronoiDiagram* diagram) {
        (void)diagram;
        return true;
    }
    // edge: kernel edge index.  reversed: travelled from its end node to its start node.
    // visitedBefore: the walk has passed this edge already (from its other side).
    virtual bool VisitEdge(int edge, bool reversed, bool visitedBefore, zdVoronoiDiagram* diagram) = 0;
    virtual bool EndPath(zdVoronoiDiagram* diagram) {
        (void)diagram;
        return true;
    }
    virtual bool EndVisit(zdVoronoiDiagram* diagram) {
        (void)diagram;
        return true;
    }
};
