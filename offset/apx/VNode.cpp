/*
 * Reads a diagram node from the kernel at each call, after asserting that the index is in the node
 * list.
 */
#include "offset/apx/VNode.h"

#include "offset/apx/ApxAssert.h"
#include "offset/zdVoronoiKernel.h"

namespace apx {

namespace {} // namespace

bool VNode::isValid() const {
    return m_kernel && m_kernel->InNodesList(m_node);
}

Vec2 VNode::getPoint() const {
    apxAssert(isValid(), "InNodesList(m_node)", kVoronoiWrapperModule);
    // The conversion to library coordinates divides by the scale, so zero must be caught first.
    apxAssert(m_kernel->GetScale() > 0.0, "scale_factor > 0.0", kVoronoiWrapperModule);
    const ::VNode& n = m_kernel->Nodes()[m_node];
    const gePoint2 w = m_kernel->KernelToWorld(n.x, n.y);
    return {w.x, w.y};
}

double VNode::getRadius() const {
    apxAssert(isValid(), "InNodesList(m_node)", kVoronoiWrapperModule);
    // VoronoiBand::radius converts this value before it is compared with an offset.
    return m_kernel->Nodes()[m_node].clearance;
}

int VNode::getPointSite() const {
    apxAssert(isValid(), "InNodesList(m_node)", kVoronoiWrapperModule);
    return m_kernel->Nodes()[m_node].point;
}

int VNode::getEdge() const {
    apxAssert(isValid(), "InNodesList(m_node)", kVoronoiWrapperModule);
    return m_kernel->Nodes()[m_node].edge;
}

} // namespace apx
