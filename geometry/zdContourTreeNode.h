#pragma once
// One contour of a containment tree.  Its parent is the smallest closed contour around it (the
// root, which has no contour, for the outermost ones); children form a chain through the next
// sibling.  The node points at its contour without owning it and keeps the contour's sampled
// outline while the tree is being built or compared.
#include "geometry/gePoint2.h"

#include <memory>
#include <vector>

class zdContour;
class zdSampledPolygon;

// Set by the group sorter on a node to which a child was linked.
inline constexpr int kZdTreeNodeLinked = 0x1;
// A cached outline is reused while the asked tolerance lies this close to the one it was built at.
inline constexpr double kZdOutlineReuseTolerance = 0.001;

class zdContourTreeNode {
public:
    zdContourTreeNode();
    explicit zdContourTreeNode(zdContour* contour);
    ~zdContourTreeNode();
    zdContourTreeNode(const zdContourTreeNode&) = delete;
    zdContourTreeNode& operator=(const zdContourTreeNode&) = delete;

    // Null for the root and for a node whose contour was joined into its parent's.
    zdContour* Contour() const { return m_contour; }
    void SetContour(zdContour* contour) { m_contour = contour; }
    zdContourTreeNode* Parent() const { return m_parent; }
    zdContourTreeNode* NextSibling() const { return m_next; }
    zdContourTreeNode* FirstChild() const { return m_firstChild; }
    bool HasChildren() const { return m_firstChild != nullptr; }
    int CountChildren() const;
    std::vector<zdContourTreeNode*> Children() const;

    // -1 until computed; 0 for a leaf, else 1 + the largest child height.
    int Height() const { return m_height; }
    void SetHeight(int height) { m_height = height; }
    int ComputeHeight();
    int Flags() const { return m_flags; }
    void SetFlags(int flags) { m_flags = flags; }
    bool IsLinked() const { return (m_flags & kZdTreeNodeLinked) != 0; }
    void SetLinked(bool linked) {
        m_flags = linked ? (m_flags | kZdTreeNodeLinked) : (m_flags & ~kZdTreeNodeLinked);
    }

    // Appends a detached node at the end of the child chain.
    void AddChild(zdContourTreeNode* child);
    // Unlinks the child wherever it stands in the chain; false when it is not a child.
    bool RemoveChild(zdContourTreeNode* child);
    // Relinks the children in the given order (which must hold exactly the current children).
    void SetChildOrder(const std::vector<zdContourTreeNode*>& children);
    // Unlinks every child (they become detached nodes).
    void DetachChildren();

    // The outline at tol, densified to `spacing` (0: not), built on first use and reused while
    // tol stays within kZdOutlineReuseTolerance of the cached one.  Null when the contour has no
    // outline.
    const zdSampledPolygon* GetSampledPolygon(double tol, double spacing);
    void FreeSampledPolygon();

    // The point whose containment places the node: a closed contour's start, an open one's
    // point at half its length.  Unset without contour.
    gePoint2 TestPoint() const;
    // The contour's area for a closed contour, 0 for an open one or without contour.
    double AbsArea() const;

private:
    zdContour* m_contour = nullptr;
    std::unique_ptr<zdSampledPolygon> m_outline;
    zdContourTreeNode* m_parent = nullptr;
    zdContourTreeNode* m_next = nullptr;
    zdContourTreeNode* m_firstChild = nullptr;
    // Appending to long chains (the outermost letters of a page) stays O(1).
    zdContourTreeNode* m_lastChild = nullptr;
    int m_height = -1;
    int m_flags = 0;
};
