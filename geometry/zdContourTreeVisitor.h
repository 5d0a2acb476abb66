#pragma once
// What walks a containment tree: every hook answers whether the walk goes on.  The root (no
// contour) has depth 0, the outermost contours depth 1.  zdContourTree::Accept says in which
// order the hooks come.
class zdContourTreeNode;

class zdContourTreeVisitor {
public:
    virtual ~zdContourTreeVisitor() = default;
    virtual bool BeginVisit() { return true; }
    virtual bool EnterNode(zdContourTreeNode* node, int depth) { return true; }
    virtual bool VisitNode(zdContourTreeNode* node, int depth) { return true; }
    virtual bool EndVisit() { return true; }
};
