#pragma once
// Value handle of a node of a kernel diagram.
#include "offset/apx/Vec2.h"

class zdVoronoiKernel;

namespace apx {

class VNode {
public:
    VNode() = default;
    VNode(const zdVoronoiKernel* kernel, int node) : m_kernel(kernel), m_node(node) {}

    int getIdx() const { return m_node; }
    // Library coordinates.
    Vec2 getPoint() const;
    // Clearance as the kernel keeps it (kernel units).
    double getRadius() const;
    // The point site lying on the node, -1 for none.
    int getPointSite() const;
    // One edge incident to the node.
    int getEdge() const;
    bool isValid() const;

    friend bool operator==(const VNode& a, const VNode& b) { return a.m_node == b.m_node; }

private:
    friend class VEdge;
    const zdVoronoiKernel* m_kernel = nullptr;
    int m_node = -1;
};

} // namespace apx
