#pragma once
// Value handle of an edge of a kernel diagram.  The edge runs from its start node n1 to its end node n2
// with its left site on the left.
#include "offset/apx/VNode.h"
#include "offset/apx/VSite.h"

class zdVoronoiKernel;
struct VEdge;

namespace apx {

class VEdge {
public:
    VEdge() = default;
    VEdge(const zdVoronoiKernel* kernel, int edge) : m_kernel(kernel), m_edge(edge) {}

    int getIdx() const { return m_edge; }
    bool isValid() const;
    bool isDeleted() const;

    VSite getLeftSite() const;
    VSite getRightSite() const;
    VNode getStartNode() const;
    VNode getEndNode() const;
    // The end node when n is the start node, else the start node (a loop edge answers its one node).
    VNode getOtherNode(const VNode& n) const;
    // The next edge anticlockwise around n, which must be an end of this edge; -1 when the kernel has
    // no neighbour there (the far end of an unbounded edge).
    int getNextEdge(const VNode& n) const;
    // The next edge clockwise around n: the inverse step of getNextEdge.
    int getPrevEdge(const VNode& n) const;

    friend bool operator==(const VEdge& a, const VEdge& b) { return a.m_edge == b.m_edge; }

private:
    const ::VEdge& record() const;

    const zdVoronoiKernel* m_kernel = nullptr;
    int m_edge = -1;
};

} // namespace apx
