#pragma once
// The containment tree of a contour group: every contour becomes a node whose parent is the
// smallest closed contour containing it; the outermost contours hang under a root without
// contour.  Callers turn it into regions (an outer contour with its holes), orient it (outer
// contours anticlockwise, holes clockwise, islands anticlockwise ...), walk it with a visitor,
// reorder siblings, and join, link or simplify contours through it.
//
// The tree never copies contours: nodes point into the source group, which the tree may own.
// Test `Failed()` right after construction: an empty source, a cancelled progress object or a
// lack of memory leave the tree failed (queries then treat a missing root as empty).
//
// Cost: building sorts the contours by area and places each one through a uniform grid of the
// closed contours' boxes, so only contours whose box holds the test point have their outline
// sampled and tested: O(n log n) plus the outline tests, rather than O(n^2) for n contours
// side by side.  Containment is decided at one point per contour (the start of a closed one, or
// its first vertex or span middle off the other outline when the start touches it; the middle of
// an open one); contours that cross each other are not detected, except by the absorb option
// meant for nesting.
#include "geometry/gePoint3.h"
#include "geometry/zdContourTreeNode.h"
#include "geometry/zdContourTreeVisitor.h"

#include <memory>

class mcSequencingData;
class utDiagnosticSink;
class utProgressBar;
class zdContour;
class zdContourGroup;
class zdContourGroupList;
class zdSampledPolygon;

struct zdContourTreeOptions {
    // Outer contours anticlockwise, alternating with depth.
    bool orient = false;
    // With orient: leave the directions as they are after all.
    bool keepOrientation = false;
    // Open contours are placed inside closed ones by their mid-length point (else they are all
    // outermost).
    bool nestOpenContours = false;
    // Outermost contours whose outlines cross a larger outermost one move under it (nesting).
    bool absorbCrossingOuterContours = false;
    // Where the tree reports (the nesting-level message); null: only logged.  Not
    // owned; must outlive the tree.
    utDiagnosticSink* diagnostics = nullptr;
};

// Message reported when the regions nest deeper than kZdMaxRegionNesting.
inline constexpr const char* kZdNestingLevelMessage =
    "Maximum level of vector nesting exceeded - check vectors for overlaps";
inline constexpr int kZdMaxRegionNesting = 100;
// Outline point spacing of the crossing tests, as a fraction of the larger side of the box.
inline constexpr double kZdCrossingSpacingFactor = 0.05;

class zdContourTree {
public:
    // The progress steps once per contour as the tree nests it, and once in this many contours
    // while it measures their areas and boxes first (thousands of contours take a while).
    static constexpr int kContoursBetweenSteps = 1024;

    zdContourTree(zdContourGroup* source, bool ownsSource, const zdContourTreeOptions& options,
                  double tolerance, utProgressBar* progress);
    ~zdContourTree();
    zdContourTree(const zdContourTree&) = delete;
    zdContourTree& operator=(const zdContourTree&) = delete;

    bool Failed() const { return m_failed; }
    zdContourTreeNode* Root() const { return m_root.get(); }
    zdContourGroup* Source() const { return m_source; }
    bool OwnsSource() const { return m_ownsSource; }
    double Tolerance() const { return m_tolerance; }
    // The contours of the source at build time; Node(i) holds the i-th of them.
    int NodeCount() const { return m_nodeCount; }
    zdContourTreeNode* Node(int index) const;
    int GetOuterCount() const;

    // BeginVisit, the walk from the root at depth 0, EndVisit; false as soon as a hook answers
    // false, else EndVisit's answer.  Children first: for siblings A, B with children A1, B1 the
    // VisitNode order is A1, A, B1, B (EnterNode comes before a node's children).  Parents first:
    // A, B, B1, A1 (EnterNode and VisitNode together, siblings before their children, the
    // children of later siblings first).
    bool Accept(zdContourTreeVisitor& visitor, bool childrenFirst);
    // Orders the children of every node by height, descending (heights recomputed) or
    // ascending (the heights last computed).  False without a root.
    bool SortByHeight(bool descending);
    // One non-owning group per outer contour (depth 1, 3, 5 ...) holding it and its direct
    // holes, inner regions before the region around them.  Null without a root, when nothing
    // results, or (after reporting kZdNestingLevelMessage) when the regions nest deeper than
    // kZdMaxRegionNesting.
    std::unique_ptr<zdContourGroupList> CreateGroupList();
    // When the tree owns its source: clears the tree and hands the source over; else null.
    std::unique_ptr<zdContourGroup> DetachSource();
    // Bridges every childless contour that runs the same way as its parent into the parent
    // (outermost contours never), innermost first, then refills the source in children-first
    // order.  Needs a tree that owns its source and a source that owns its contours (a bridged
    // contour is consumed); false otherwise.  A failed bridge leaves the contour in place.
    bool JoinSameOrientedChildren(double radius, bool searchAllSpans);
    // Orders the children of every node with two or more children through the optimiser, from
    // `start` for the outermost contours and from the start of a node's contour for the
    // grandchildren below it.  Without strategies, or with the selection order among them, the
    // source order is the fallback.  False without a root.
    bool OrderChildrenForMachining(const mcSequencingData* data, const gePoint3& start);
    // Chains of contours from an inner contour out to the outermost one it can join (through the
    // contours' can-join-to-parent flags), one viewing group each, appended to `list`.
    bool CollectJoinChains(zdContourGroupList* list);
    // Clones of the outermost contours in root-child order; null when there is none.
    std::unique_ptr<zdContourGroup> CloneOuterContours() const;
    bool IsOuterContour(const zdContour* contour) const;
    // Detaches the children of the outermost nodes and removes every other contour from the
    // source (deleting it when the source owns its contours).  False when the root has no child.
    bool DeleteInnerContours();
    // Nesting: an outermost contour whose outline crosses one of its children's becomes the
    // rectangle around both boxes.  False without a root or outermost node.
    bool BoxOverlappingOutlines();

private:
    class RefillVisitor;

    bool Build(const zdContourTreeOptions& options, utProgressBar* progress);
    void AbsorbCrossingOuterContours();
    // Whether the node's contour lies inside the outline, tested at testPoint unless that lies on
    // the outline.
    bool IsInsideOutline(const zdContourTreeNode& node, const gePoint2& testPoint,
                         const zdSampledPolygon& outline) const;
    void Orient(zdContourTreeNode* first, bool clockwiseWanted);
    void Clear();
    double CrossingSpacing(const zdContourTreeNode* node) const;

    zdContourGroup* m_source = nullptr;
    // The one place that decides whether the source is deleted with the tree.
    bool m_ownsSource = false;
    double m_tolerance = 0.0;
    utDiagnosticSink* m_diagnostics = nullptr;
    bool m_failed = true;
    std::unique_ptr<zdContourTreeNode> m_root;
    int m_nodeCount = 0;
    std::unique_ptr<zdContourTreeNode[]> m_nodes;
};
