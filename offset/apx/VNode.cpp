#include "offset/apx/VNode.h"

#include "offset/apx/VoronoiHandleCheck.h"
#include "offset/zdVoronoiKernel.h"

namespace apx {

namespace {

constexpr const char* kModule = "vroniwrapper";

} // namespace

bool VNode::isValid() const {
    return m_kernel && m_kernel->InNodesList(m_node);
}

gePoint2 VNode::getPoint() const {
    if (!handleCheck(m_kernel, isValid(), "InNodesList(m_node)", kModule, __LINE__) ||
        !handleCheck(m_kernel, m_kernel->GetScale() > 0.0, "scale_factor > 0.0", kModule, __LINE__))
        return {0.0, 0.0};
    const ::VNode& n = m_kernel->Nodes()[m_node];
    return m_kernel->KernelToWorld(n.x, n.y);
}

double VNode::getRadius() const {
    if (!handleCheck(m_kernel, isValid(), "InNodesList(m_node)", kModule, __LINE__))
        return 0.0;
    return m_kernel->Nodes()[m_node].clearance;
}

int VNode::getPointSite() const {
    if (!handleCheck(m_kernel, isValid(), "InNodesList(m_node)", kModule, __LINE__))
        return -1;
    return m_kernel->Nodes()[m_node].point;
}

int VNode::getEdge() const {
    if (!handleCheck(m_kernel, isValid(), "InNodesList(m_node)", kModule, __LINE__))
        return -1;
    return m_kernel->Nodes()[m_node].edge;
}

} // namespace apx
