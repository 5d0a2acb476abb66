#pragma once
// Walks over a kernel diagram on behalf of one curve of a band built from Voronoi diagrams:
// feeding a curve's polygon as sites, the offset walk that finds where a side's offset disc no longer
// fits beside the curve (first diagram), and the middle-line walk that follows the edges between a
// curve's upper and lower boundary pieces and builds its band nodes and boundary lists (second
// diagram).
//
// The walks hold no state between calls; they read the kernel and write into the curve and the
// caller's lists.  Every walk is bounded: searches keep visited sets, and loops stop after as many
// steps as the diagram has edges, so a malformed diagram ends a walk instead of cycling.
// Clearances are compared in library units (kernel clearance / kernel scale).
#include "offset/apx/VEdge.h"
#include "offset/apx/Vec2.h"

#include <utility>
#include <vector>

class zdVoronoiKernel;

namespace apx {

class ApxCurve;

// A point the offset walk records for the second diagram, with the curve it belongs to.
struct VoronoiBandPoint {
    Vec2 pos;
    int curveId = -1;
};

// The lists of a band build that the offset walk fills (owned by the build).
struct OffsetWalkLists {
    std::vector<char>* nodeFlags = nullptr;                   // one per kernel node
    std::vector<std::pair<int, int>>* innerNodes = nullptr;   // (node, offset element or -1)
    std::vector<std::pair<int, int>>* nodeElements = nullptr; // likewise
    std::vector<VoronoiBandPoint>* target = nullptr;          // points of the side being built
    bool targetIsUpper = true;
};

class MedialAxisWalk {
public:
    // Limits in library units.
    static constexpr double kDegenerateEdgeSq = 1e-20; // separating edges shorter than 1e-10 are skipped
    static constexpr double kWideMargin = 1e-10;       // a node this much wider than the offset fits it
    static constexpr double kPieceEdgeSq = 1e-24;      // edges shorter than 1e-12 add no piece
    static constexpr double kOnInputClearance = 1e-12; // a middle line this close to its sites failed
    static constexpr double kNodeMergeSq = 1e-16;      // band nodes within 1e-8 are merged
    static constexpr double kSpikeSin = 0.06981317007977318; // 4 degrees

    explicit MedialAxisWalk(const zdVoronoiKernel& kernel) : m_kernel(kernel) {}

    // Gives the curve the identifier k and adds its points as one polygon (side 0, identifiers k, -1).
    static void addCurveSites(zdVoronoiKernel& kernel, ApxCurve& curve, int k);

    // Side flag of a point or segment site; an arc site answers false.
    bool siteSide(const VSite& s) const;
    // The next edge clockwise around node n, the inverse step of getNextEdge.
    int getPrevEdge(int edge, int node) const { return edgeOf(edge).getPrevEdge(nodeOf(node)); }

    bool offsetWalk(ApxCurve& curve, double t, OffsetWalkLists& lists) const;
    void buildMiddleLine(ApxCurve& curve) const;

    // Steps of the walks, public for tests.
    int nextSeparatingEdge(int e, int n) const;
    std::pair<int, int> skipDegenerateEdges(int e, int n) const;
    std::pair<int, int> endPointEdge(const VSite& s, bool useStart, bool side) const;
    int firstForeignEdge(int e, int n, int curveId) const;
    int widestNode(int e, int n) const;

    // The edges around n anticlockwise (or clockwise), starting after e and stopping before e comes
    // back; bounded, and cut short at a missing link (the far end of an unbounded edge).
    std::vector<int> around(int e, int n, bool anticlockwise) const;
    // Every edge at n, starting with e itself.
    std::vector<int> allAround(int e, int n) const;

private:
    VEdge edgeOf(int e) const { return {&m_kernel, e}; }
    VNode nodeOf(int n) const { return {&m_kernel, n}; }
    int otherNode(int e, int n) const { return edgeOf(e).getOtherNode(nodeOf(n)).getIdx(); }
    // Clearance in library units.
    double radius(int n) const;
    bool separates(int e) const;
    bool onPointSite(int n) const { return nodeOf(n).getPointSite() >= 0; }
    bool usableEdge(int e) const;

    struct CollectState;
    void collectPieces(ApxCurve& curve, int n, int e, VSite& last, int a, CollectState& state) const;

    const zdVoronoiKernel& m_kernel;
};

} // namespace apx
