/*
 * Maintains the links of a containment tree and a cached sampled outline per node. A parent holds
 * the first and last of its children, which chain through m_next, so a change to any of these
 * links has to keep the others in step. Nodes do not own one another: unlinking only clears
 * pointers. The outline belongs to the node and is handed out as a raw pointer, which stays good
 * only until it is rebuilt or freed.
 */
#include "geometry/zdContourTreeNode.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourCarriage.h"
#include "geometry/zdSampledPolygon.h"

#include <algorithm>
#include <cmath>

zdContourTreeNode::zdContourTreeNode() = default;

zdContourTreeNode::zdContourTreeNode(zdContour* contour) : m_contour(contour) {}

zdContourTreeNode::~zdContourTreeNode() = default;

int zdContourTreeNode::CountChildren() const {
    int count = 0;
    for (const zdContourTreeNode* c = m_firstChild; c; c = c->m_next)
        ++count;
    return count;
}

std::vector<zdContourTreeNode*> zdContourTreeNode::Children() const {
    std::vector<zdContourTreeNode*> children;
    for (zdContourTreeNode* c = m_firstChild; c; c = c->m_next)
        children.push_back(c);
    return children;
}

// Recurses through the subtree and stores a height in every node on the way, so one call on the
// root fills the whole tree. Later link changes do not update the stored heights.
int zdContourTreeNode::ComputeHeight() {
    int height = 0;
    for (zdContourTreeNode* c = m_firstChild; c; c = c->m_next)
        height = std::max(height, c->ComputeHeight() + 1);
    m_height = height;
    return height;
}

void zdContourTreeNode::AddChild(zdContourTreeNode* child) {
    child->m_parent = this;
    child->m_next = nullptr;
    if (m_lastChild)
        m_lastChild->m_next = child;
    else
        m_firstChild = child;
    m_lastChild = child;
}

bool zdContourTreeNode::RemoveChild(zdContourTreeNode* child) {
    zdContourTreeNode* previous = nullptr;
    for (zdContourTreeNode* c = m_firstChild; c; previous = c, c = c->m_next) {
        if (c != child)
            continue;
        (previous ? previous->m_next : m_firstChild) = c->m_next;
        // Taking out the tail moves m_lastChild back, to null if it was the only child; otherwise
        // the next AddChild would append behind a detached node.
        if (m_lastChild == c)
            m_lastChild = previous;
        c->m_parent = nullptr;
        c->m_next = nullptr;
        return true;
    }
    return false;
}

void zdContourTreeNode::SetChildOrder(const std::vector<zdContourTreeNode*>& children) {
    m_firstChild = m_lastChild = nullptr;
    for (zdContourTreeNode* c : children)
        AddChild(c);
}

void zdContourTreeNode::DetachChildren() {
    for (zdContourTreeNode* c = m_firstChild; c;) {
        // Read before the link is cleared, or the walk would end after the first child.
        zdContourTreeNode* next = c->m_next;
        c->m_parent = nullptr;
        c->m_next = nullptr;
        c = next;
    }
    m_firstChild = m_lastChild = nullptr;
}

const zdSampledPolygon* zdContourTreeNode::GetSampledPolygon(double tol, double spacing) {
    if (!m_contour)
        return nullptr;
    if (m_outline && std::fabs(m_outline->Tolerance() - tol) <= kZdOutlineReuseTolerance)
        return m_outline.get();
    if (!m_outline)
        m_outline = std::make_unique<zdSampledPolygon>();
    if (!m_outline->Build(m_contour, tol, spacing) || m_outline->IsEmpty()) {
        // A failed or empty build is not kept, so the next call tries again.
        m_outline.reset();
        return nullptr;
    }
    return m_outline.get();
}

void zdContourTreeNode::FreeSampledPolygon() {
    m_outline.reset();
}

gePoint2 zdContourTreeNode::TestPoint() const {
    if (!m_contour || m_contour->IsEmpty())
        return {};
    if (m_contour->IsClosed())
        return m_contour->StartPoint2D();
    zdContourCarriage carriage(0, 0.0);
    carriage.Move(m_contour, m_contour->Length() * 0.5);
    return carriage.Position(m_contour);
}

double zdContourTreeNode::AbsArea() const {
    if (!m_contour || !m_contour->IsClosed())
        return 0.0;
    return m_contour->Area();
}
