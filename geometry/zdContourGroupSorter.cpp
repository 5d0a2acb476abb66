/*
 * Rearranges a group's contours by how they nest, using a zdContourTree that the sorter walks as
 * its visitor. The walk gathers contours in m_contours and can move start points so that a child
 * may join its parent; RefillSource then writes the gathered order back to the group.
 * JoinNestedContours instead splits the group by direction and has JoinClass merge each part. The
 * operations share m_contours and the flags, so each one clears the list and sets what its walk
 * reads before starting.
 */
#include "geometry/zdContourGroupSorter.h"

#include "geometry/gePointFunctions.h"
#include "geometry/utIntersect.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourGroupList.h"
#include "geometry/zdContourTree.h"

#include <algorithm>
#include <cmath>

namespace {
bool IsBridgeSpan(const zdSpan* span) {
    return span && (span->Type() == zdSpanType::BridgeInLine || span->Type() == zdSpanType::BridgeOutLine);
}

// Whether the straight link from `from` to the parent's start `to` stays within `tol` of the
// parent's inside.  A parent ring is as near the wall as the tool may come at its depth, so a link
// that leaves it (across the thin end of a sliver, or a bend between two starts) cuts the wall.
bool LinkStaysInside(const zdContour& outer, const gePoint2& from, const gePoint2& to, double tol) {
    if (!(tol > 0.0))
        tol = outer.Tolerance();
    // With no positive tolerance from either source there is nothing to measure against, and the
    // link is accepted.
    if (!(tol > 0.0))
        return true;
    bool crosses = false;
    gePoint2 last;
    outer.PolygonizeWith(
        [&](const gePoint3& point, zdPointPosition position, const zdSpan*, zdSpanType) {
            const gePoint2 p = point.XY();
            if (position != zdPointPosition::First) {
                gePoint2 cross;
                utIntersectSegments(&cross, from, to, last, p, false);
                // The link ends on the parent, so a cut within tol of `to` is just that end point;
                // one farther away counts as a crossing.
                crosses = !cross.IsInvalid() && (cross - to).Length() > tol;
            }
            last = p;
            return !crosses;
        },
        false, tol);
    if (!crosses)
        return true;
    // Crossing a facet may still be within the tolerance of the true curve: measure how far out
    // the link goes, in steps of the tolerance (bounded for long links).
    const double length = (to - from).Length();
    // With tol 0.25, a link of length 2 gives 8 steps, raised to 16; length 100 gives 400; length
    // 1000 gives 4000, cut to 1024, so its samples lie almost 1 apart.
    const int steps = std::clamp(int(std::ceil(length / tol)), 16, 1024);
    for (int k = 1; k < steps; ++k) {
        const gePoint2 p = from + (to - from) * (double(k) / steps);
        if (outer.IsPointInside(p))
            continue;
        gePoint2 nearest;
        outer.FindClosestPoint(nearest, p, nullptr, nullptr, tol);
        if (nearest.IsInvalid() || (nearest - p).Length() > tol)
            return false;
    }
    return true;
}
} // namespace

bool zdContourGroupSorter::EnterNode(zdContourTreeNode* node, int depth) {
    if (depth > 0 && !m_childrenFirst && m_collect && node->Contour())
        m_contours.push_back(node->Contour());
    return true;
}

// Collects in place of EnterNode when m_childrenFirst is set, so a contour is not gathered by
// both. Linking belongs here because a child's start must be settled before the parent's is moved
// to meet it.
bool zdContourGroupSorter::VisitNode(zdContourTreeNode* node, int depth) {
    if (depth <= 0 || !m_childrenFirst)
        return true;
    if (m_collect && node->Contour())
        m_contours.push_back(node->Contour());
    if (m_linkToParent)
        LinkNodeToParent(node, depth);
    return true;
}

// Moves the parent's start towards the child's and marks the child joinable when the link is short
// and stays inside. Only a node without a next sibling tries, and a parent accepts one link.
void zdContourGroupSorter::LinkNodeToParent(zdContourTreeNode* node, int depth) const {
    zdContourTreeNode* parent = node->Parent();
    if (!parent || parent->IsLinked() || node->NextSibling() || depth < 2)
        return;
    zdContour* child = node->Contour();
    zdContour* outer = parent->Contour();
    if (!child || !outer || child->IsEmpty() || outer->IsEmpty() || !outer->IsClosed() ||
        child->IsAntiClockwise() != outer->IsAntiClockwise())
        return;
    // A linked node had its start placed to meet its own child, and moving it again would undo
    // that. An unlinked one is free to move.
    if (!node->IsLinked())
        child->StartNearestTo(*outer);
    // Set even if the distance test below fails: the parent's start is moved either way and has to
    // stay put when its own turn comes.
    parent->SetLinked(true);
    outer->ReorderStartPoint(child->StartPoint2D());
    const gePoint2 a = child->StartPoint2D();
    const gePoint2 b = outer->StartPoint2D();
    const double d = (a - b).Length();
    if (d < kZdLinkFactor * m_linkDistance && LinkStaysInside(*outer, a, b, m_tolerance))
        child->SetCanJoinToParent(true);
}

bool zdContourGroupSorter::RefillSource(zdContourGroup* group) {
    // Refilling from an incomplete collection would lose contours, so the group keeps its list.
    if (int(m_contours.size()) != group->Count())
        return false;
    while (!group->IsEmpty())
        (void)group->RemoveHead();
    for (zdContour* contour : m_contours)
        group->AddTail(contour);
    m_contours.clear();
    return true;
}

// With collect, the new order is that of the walk. Without it, the contours come from the join
// chains, which are ordered among themselves from the origin. Start points may have moved even
// when this returns false.
bool zdContourGroupSorter::SortGroup(zdContourGroup* group, bool collect, const mcSequencingData* data,
                                     double tolerance, double linkDistance, utProgressBar* progress) {
    if (!group)
        return false;
    // What an earlier, failed operation collected would spoil the count.
    m_contours.clear();
    m_linkDistance = linkDistance;
    m_tolerance = tolerance;
    m_source = group;
    m_childrenFirst = true;
    zdContourTree tree(group, false, zdContourTreeOptions{}, tolerance, progress);
    bool ok = !tree.Failed();
    if (ok) {
        tree.SortByHeight(true);
        m_collect = collect;
        ok = tree.Accept(*this, true);
    }
    if (ok && !collect) {
        zdContourGroupList chains(true);
        ok = tree.CollectJoinChains(&chains);
        if (ok) {
            // The result can be ignored: when ordering fails, chains keeps its order and still
            // holds every chain.
            chains.OrderForMachining(data, gePoint3(0.0, 0.0, 0.0));
            for (zdContourGroup* chain : chains) {
                for (zdContour* contour : chain->Contours())
                    m_contours.push_back(contour);
            }
        }
    }
    ok = ok && RefillSource(group);
    m_source = nullptr;
    return ok;
}

bool zdContourGroupSorter::OrderForMachining(zdContourGroup* group, double tolerance, const gePoint3& start,
                                             const mcSequencingData* data, utProgressBar* progress) {
    if (!group)
        return false;
    m_contours.clear();
    m_source = group;
    zdContourTree tree(group, false, zdContourTreeOptions{}, tolerance, progress);
    bool ok = !tree.Failed();
    if (ok) {
        tree.OrderChildrenForMachining(data, start);
        m_collect = true;
        m_childrenFirst = true;
        // This walk only collects; the sorter links again afterwards.
        const bool linkToParent = m_linkToParent;
        m_linkToParent = false;
        ok = tree.Accept(*this, true);
        m_linkToParent = linkToParent;
    }
    ok = ok && RefillSource(group);
    m_source = nullptr;
    return ok;
}

bool zdContourGroupSorter::JoinClass(std::unique_ptr<zdContourGroup> cls, zdContourGroup* group,
                                     double tolerance, bool reverseAfter, utProgressBar* progress,
                                     bool& result) {
    zdContourTree tree(cls.release(), true, zdContourTreeOptions{}, tolerance, progress);
    bool ok = !tree.Failed();
    if (ok) {
        tree.SortByHeight(true);
        m_collect = true;
        m_childrenFirst = true;
        ok = tree.Accept(*this, true);
        // This walk matters for its links; the joined contours come back through DetachSource, not
        // through m_contours.
        m_contours.clear();
    }
    if (ok)
        result = tree.JoinSameOrientedChildren(kZdBridgeRadiusFactor * m_linkDistance, true);
    std::unique_ptr<zdContourGroup> joined = tree.DetachSource();
    if (ok) {
        RemoveBridgeEnds(joined.get(), true);
        if (reverseAfter)
            joined->Reverse();
    }
    // A failed class comes back as it went in, so that no contour is lost.
    group->AppendGroup(std::move(joined));
    return ok;
}

// With keepDirection, clockwise contours are reversed before joining and again afterwards, and the
// others are left alone. Without it, clockwise ones are reversed after joining and the others
// before, so both come out turned round. The group must own its contours because they pass through
// owning groups, which AppendGroup refuses to merge into a viewing one.
bool zdContourGroupSorter::JoinNestedContours(zdContourGroup* group, double tolerance, double linkDistance,
                                              bool keepDirection, utProgressBar* progress) {
    if (!group || !group->OwnsContours())
        return false;
    m_contours.clear();
    m_linkDistance = linkDistance;
    m_tolerance = tolerance;
    auto clockwise = std::make_unique<zdContourGroup>(true);
    auto others = std::make_unique<zdContourGroup>(true);
    while (!group->IsEmpty()) {
        zdContour* contour = group->RemoveHead();
        (contour->IsClockwise() ? clockwise : others)->AddTail(contour);
    }
    bool clockwiseResult = true;
    if (!clockwise->IsEmpty()) {
        if (keepDirection)
            clockwise->Reverse();
        if (!JoinClass(std::move(clockwise), group, tolerance, true, progress, clockwiseResult)) {
            // JoinClass has already handed back the clockwise class; the others must follow, or
            // they would be deleted with their local group.
            group->AppendGroup(std::move(others));
            return false;
        }
    }
    if (others->IsEmpty())
        return clockwiseResult;
    if (!keepDirection)
        others->Reverse();
    bool othersResult = true;
    if (!JoinClass(std::move(others), group, tolerance, false, progress, othersResult))
        return false;
    return othersResult;
}

void zdContourGroupSorter::RemoveBridgeEnds(zdContourGroup* group, bool atStart) {
    if (!group)
        return;
    for (zdContour* contour : group->Contours()) {
        // Strips bridges until another kind of span comes first; a null span also ends the loop.
        while (IsBridgeSpan(atStart ? contour->GetFirstSpan() : contour->GetLastSpan())) {
            if (atStart)
                contour->DeleteFirstSpan();
            else
                contour->DeleteLastSpan();
        }
    }
}
