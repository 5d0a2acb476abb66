/*
 * Runs one visit of the diagram through a recording visitor and keeps the result as a flat list of
 * steps plus the index at which each path begins. Record clears the old contents first, so a cache
 * can be recorded again.
 */
#include "offset/zdVoronoiWalkCache.h"

#include "offset/zdVisitor.h"
#include "offset/zdVoronoiDiagram.h"
#include "offset/zdVoronoiKernel.h"

namespace {

class StepRecorder : public zdVisitor {
public:
    StepRecorder(std::vector<zdWalkStep>& steps, std::vector<size_t>& pathStarts)
        : m_steps(steps), m_pathStarts(pathStarts) {}

    bool BeginPath(zdVoronoiDiagram*) override {
        m_pathStarts.push_back(m_steps.size());
        return true;
    }
    bool VisitEdge(int edge, bool reversed, bool, zdVoronoiDiagram* diagram) override {
        const zdVoronoiKernel& k = diagram->Kernel();
        const VEdge& e = k.Edges()[edge];
        const double start = k.Nodes()[e.start].clearance;
        const double end = k.Nodes()[e.end].clearance;
        // An edge with clearance 2 at its start node and 5 at its end node is kept as from 5 to 2
        // when reversed.
        m_steps.push_back({edge, reversed, reversed ? end : start, reversed ? start : end});
        return true;
    }

private:
    std::vector<zdWalkStep>& m_steps;
    std::vector<size_t>& m_pathStarts;
};

} // namespace

zdVoronoiWalkCache::zdVoronoiWalkCache(const zdVoronoiKernel& kernel) : m_geometry(kernel) {}

bool zdVoronoiWalkCache::Record(zdVoronoiDiagram& diagram) {
    m_steps.clear();
    m_pathStarts.clear();
    StepRecorder recorder(m_steps, m_pathStarts);
    // A visit that fails part way may have left steps behind, so both lists are emptied again.
    if (!diagram.Visit(&recorder, true)) {
        m_steps.clear();
        m_pathStarts.clear();
        return false;
    }
    // Two paths of 3 and 4 steps give 0, 3, 7.
    m_pathStarts.push_back(m_steps.size());
    return true;
}
