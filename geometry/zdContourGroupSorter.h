#pragma once
// Puts the contours of a group into machining order through a containment tree: innermost
// first, with the offset rings of a pocket linked into chains that the cutter follows without
// lifting, and nested rings of the same direction bridged into single contours.
//
// Linking (children-first walk): the last child of a node, after the children were sorted by
// descending height the one with the shallowest subtree, is linked to its parent when both run
// the same way and the parent is closed and not linked yet: the child starts at its span start
// nearest the parent, the parent at its span start nearest the child's start, and when the two
// starts lie within 1.99 link distances and the straight link between them keeps within the
// parent (to the tolerance) the child is marked able to join its parent.  Chains thus grow from
// the innermost ring out.
//
// Cost: one containment tree, a height sort and one walk (n log n in the contour count);
// ordering the chains adds the optimiser's cost.
#include "geometry/gePoint3.h"
#include "geometry/zdContourTreeVisitor.h"

#include <memory>
#include <vector>

class mcSequencingData;
class utProgressBar;
class zdContour;
class zdContourGroup;

// Starts closer than this many link distances join when the link between them keeps within the
// parent.
inline constexpr double kZdLinkFactor = 1.99;
// Bridge search radius of JoinNestedContours, in link distances.
inline constexpr double kZdBridgeRadiusFactor = 1.1;

class zdContourGroupSorter : public zdContourTreeVisitor {
public:
    zdContourGroupSorter() = default;
    ~zdContourGroupSorter() override = default;

    bool EnterNode(zdContourTreeNode* node, int depth) override;
    bool VisitNode(zdContourTreeNode* node, int depth) override;

    // Innermost first, rings linked.  With collect the group takes the walk order; without, the
    // join chains are ordered for machining from (0, 0, 0) and each chain follows from its
    // innermost contour out.  False (group unchanged) for a null group or a failed tree or walk.
    bool SortGroup(zdContourGroup* group, bool collect, const mcSequencingData* data, double tolerance,
                   double linkDistance, utProgressBar* progress);
    // Orders the siblings of every level through the optimiser, then takes the children-first
    // order without linking.  False (group unchanged) for a null group or a failed tree or walk.
    bool OrderForMachining(zdContourGroup* group, double tolerance, const gePoint3& start,
                           const mcSequencingData* data, utProgressBar* progress);
    // Bridges nested rings of the same direction into their parents, each direction apart
    // (clockwise contours first in the result, leading bridge lines removed).  With
    // keepDirection every contour keeps its direction, without it every contour is reversed.
    // The group must own its contours (bridged ones are consumed).  False for a null or viewing
    // group, a failed tree or walk (the group then gets the unjoined contours back) or when a
    // tree refused to join.
    bool JoinNestedContours(zdContourGroup* group, double tolerance, double linkDistance, bool keepDirection,
                            utProgressBar* progress);
    // Deletes the bridge lines at the start (or end) of every contour of the group.
    static void RemoveBridgeEnds(zdContourGroup* group, bool atStart);

    bool ChildrenFirst() const { return m_childrenFirst; }
    bool LinkToParent() const { return m_linkToParent; }
    double LinkDistance() const { return m_linkDistance; }

private:
    void LinkNodeToParent(zdContourTreeNode* node, int depth) const;
    // Puts the collected contours into the group when they are all of them.
    bool RefillSource(zdContourGroup* group);
    // Steps 2 and 3 of JoinNestedContours for one direction class.
    bool JoinClass(std::unique_ptr<zdContourGroup> cls, zdContourGroup* group, double tolerance,
                   bool reverseAfter, utProgressBar* progress, bool& result);

    zdContourGroup* m_source = nullptr;
    bool m_childrenFirst = true;
    bool m_linkToParent = true;
    double m_linkDistance = 0.0;
    double m_tolerance = 0.0;
    // Collected in walk order; not owned.
    std::vector<zdContour*> m_contours;
    bool m_collect = true;
};
