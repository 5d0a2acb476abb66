#include "offset/apx/VEdge.h"

#include "offset/apx/VoronoiHandleCheck.h"
#include "offset/zdVoronoiKernel.h"

namespace apx {

namespace {

constexpr const char* kModule = "vroniwrapper";
constexpr const char* kEndCheck = "(edges[m_edge].n1 == n.m_node) || (edges[m_edge].n2 == n.m_node)";

} // namespace

bool VEdge::isValid() const {
    return m_kernel && m_kernel->InEdgesList(m_edge);
}

bool VEdge::isDeleted() const {
    if (!handleCheck(m_kernel, isValid(), "InEdgesList(m_edge)", kModule, __LINE__))
        return true;
    return m_kernel->Edges()[m_edge].deleted;
}

VSite VEdge::getLeftSite() const {
    if (!handleCheck(m_kernel, isValid(), "InEdgesList(m_edge)", kModule, __LINE__))
        return {m_kernel, -1, VSite::PNT};
    const ::VEdge& e = m_kernel->Edges()[m_edge];
    return {m_kernel, e.left, static_cast<int>(e.leftType)};
}

VSite VEdge::getRightSite() const {
    if (!handleCheck(m_kernel, isValid(), "InEdgesList(m_edge)", kModule, __LINE__))
        return {m_kernel, -1, VSite::PNT};
    const ::VEdge& e = m_kernel->Edges()[m_edge];
    return {m_kernel, e.right, static_cast<int>(e.rightType)};
}

VNode VEdge::getStartNode() const {
    if (!handleCheck(m_kernel, isValid(), "InEdgesList(m_edge)", kModule, __LINE__))
        return {m_kernel, -1};
    return {m_kernel, m_kernel->Edges()[m_edge].start};
}

VNode VEdge::getEndNode() const {
    if (!handleCheck(m_kernel, isValid(), "InEdgesList(m_edge)", kModule, __LINE__))
        return {m_kernel, -1};
    return {m_kernel, m_kernel->Edges()[m_edge].end};
}

VNode VEdge::getOtherNode(const VNode& n) const {
    if (!handleCheck(m_kernel, isValid(), "InEdgesList(m_edge)", kModule, __LINE__))
        return {m_kernel, -1};
    const ::VEdge& e = m_kernel->Edges()[m_edge];
    if (!handleCheck(m_kernel, e.start == n.getIdx() || e.end == n.getIdx(), kEndCheck, kModule, __LINE__))
        return {m_kernel, -1};
    return {m_kernel, e.start == n.getIdx() ? e.end : e.start};
}

int VEdge::getNextEdge(const VNode& n) const {
    if (!handleCheck(m_kernel, isValid(), "InEdgesList(m_edge)", kModule, __LINE__))
        return -1;
    const ::VEdge& e = m_kernel->Edges()[m_edge];
    if (!handleCheck(m_kernel, e.start == n.getIdx() || e.end == n.getIdx(), kEndCheck, kModule, __LINE__))
        return -1;
    return e.start == n.getIdx() ? e.ccwStart : e.ccwEnd;
}

int VEdge::getPrevEdge(const VNode& n) const {
    if (!handleCheck(m_kernel, isValid(), "InEdgesList(m_edge)", kModule, __LINE__))
        return -1;
    const ::VEdge& e = m_kernel->Edges()[m_edge];
    if (!handleCheck(m_kernel, e.start == n.getIdx() || e.end == n.getIdx(), kEndCheck, kModule, __LINE__))
        return -1;
    return e.start == n.getIdx() ? e.cwStart : e.cwEnd;
}

} // namespace apx
