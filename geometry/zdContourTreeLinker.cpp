/*
 * Passes the identity of untagged contours on to the tagged ones during a tree walk: each tagged
 * contour takes the UUID and order index of an untagged child, parent or sibling.
 */
#include "geometry/zdContourTreeLinker.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourTreeNode.h"

namespace {
// The first child whose contour does not carry the tag; a child without contour ends the search.
zdContour* FirstUntaggedChild(const zdContourTreeNode* node, int tag) {
    for (const zdContourTreeNode* c = node ? node->FirstChild() : nullptr; c; c = c->NextSibling()) {
        zdContour* contour = c->Contour();
        if (!contour)
            return nullptr;
        if (contour->Tag() != tag)
            return contour;
    }
    return nullptr;
}
} // namespace

zdContourTreeLinker::zdContourTreeLinker(bool outward, int tag, bool reorderStart)
    : m_tag(tag), m_outward(outward), m_reorderStart(reorderStart) {}

bool zdContourTreeLinker::EnterNode(zdContourTreeNode* node, int depth) {
    zdContour* generated = node ? node->Contour() : nullptr;
    if (depth == 0 || !generated || generated->Tag() != m_tag)
        return true;
    const bool clockwise = generated->IsClockwise();
    zdContour* source = nullptr;
    // With m_outward set, an anticlockwise contour looks for its source inside itself, among its
    // children, and a clockwise one looks around itself; without it the two cases swap.
    if ((clockwise && !m_outward) || (!clockwise && m_outward)) {
        source = FirstUntaggedChild(node, m_tag);
    } else {
        const zdContourTreeNode* parent = node->Parent();
        zdContour* parentContour = parent ? parent->Contour() : nullptr;
        // Outermost nodes have a parent without contour, and a parent may be tagged too; the first
        // untagged sibling then serves.
        source = parentContour && parentContour->Tag() != m_tag ? parentContour
                                                                : FirstUntaggedChild(parent, m_tag);
    }
    if (!source) {
        // A miss doesn't stop the walk, so later contours still get linked.
        m_missing = true;
        return true;
    }
    generated->SetUuid(source->GetUuid());
    generated->SetOrderIndex(source->OrderIndex());
    if (m_reorderStart)
        generated->ReorderStartPoint(source->StartPoint2D());
    ++m_count;
    return true;
}
