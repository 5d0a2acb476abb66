/*
 * Answers questions about one diagram edge by reading the kernel's record at each call, so a
 * handle holds an index and no copied data. The accessors go through record(), which asserts the
 * index before using it, and the calls that take a node also assert that it is an end of this
 * edge. The global ::VEdge is the kernel's record, not this handle class.
 */
#include "offset/apx/VEdge.h"

#include "offset/apx/ApxAssert.h"
#include "offset/zdVoronoiKernel.h"

namespace apx {

namespace {

constexpr const char* kEndCheck = "(edges[m_edge].n1 == n.m_node) || (edges[m_edge].n2 == n.m_node)";

} // namespace

bool VEdge::isValid() const {
    return m_kernel && m_kernel->InEdgesList(m_edge);
}

const ::VEdge& VEdge::record() const {
    apxAssert(isValid(), "InEdgesList(m_edge)", kVoronoiWrapperModule);
    return m_kernel->Edges()[m_edge];
}

bool VEdge::isDeleted() const {
    return record().deleted;
}

VSite VEdge::getLeftSite() const {
    const ::VEdge& e = record();
    return {m_kernel, e.left, static_cast<int>(e.leftType)};
}

VSite VEdge::getRightSite() const {
    const ::VEdge& e = record();
    return {m_kernel, e.right, static_cast<int>(e.rightType)};
}

VNode VEdge::getStartNode() const {
    return {m_kernel, record().start};
}

VNode VEdge::getEndNode() const {
    return {m_kernel, record().end};
}

VNode VEdge::getOtherNode(const VNode& n) const {
    const ::VEdge& e = record();
    apxAssert(e.start == n.getIdx() || e.end == n.getIdx(), kEndCheck, kVoronoiWrapperModule);
    return {m_kernel, e.start == n.getIdx() ? e.end : e.start};
}

int VEdge::getNextEdge(const VNode& n) const {
    const ::VEdge& e = record();
    apxAssert(e.start == n.getIdx() || e.end == n.getIdx(), kEndCheck, kVoronoiWrapperModule);
    // A loop edge has n at both ends, and its start side is then taken.
    return e.start == n.getIdx() ? e.ccwStart : e.ccwEnd;
}

int VEdge::getPrevEdge(const VNode& n) const {
    const ::VEdge& e = record();
    apxAssert(e.start == n.getIdx() || e.end == n.getIdx(), kEndCheck, kVoronoiWrapperModule);
    return e.start == n.getIdx() ? e.cwStart : e.cwEnd;
}

} // namespace apx
