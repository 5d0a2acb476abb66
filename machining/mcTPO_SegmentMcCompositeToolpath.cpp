/*
 * Wraps a member toolpath as a segment that can be ordered, copying its end points and bounds
 * once. Later changes to the member do not reach the segment, and the member must outlive any use
 * of m_toolpath.
 */
#include "machining/mcTPO_SegmentMcCompositeToolpath.h"

#include "machining/mcToolpath.h"

std::unique_ptr<mcTPO_SegmentMcCompositeToolpath>
mcTPO_SegmentMcCompositeToolpath::FromMember(mcToolpath* member) {
    if (!member)
        return nullptr;
    const mcMovePoint first = member->GetFirstCutPoint();
    const mcMovePoint end = member->GetEndPoint();
    const geBox2 box = member->GetXYBounds();
    if (first.IsNone() || end.IsNone() || box.IsInvalid())
        return nullptr;
    auto segment = std::make_unique<mcTPO_SegmentMcCompositeToolpath>();
    segment->m_start = mcTPO_Point(first.x, first.y, first.z, first.a);
    segment->m_end = mcTPO_Point(end.x, end.y, end.z, end.a);
    segment->m_box = box;
    segment->m_toolpath = member;
    return segment;
}
