/*
 * Keeps contour groups as raw pointers in a std::list, with one flag deciding whether the list
 * deletes them. Deletion runs through RemoveAll, which the destructor calls, while RemoveHead and
 * RemoveTail merely unlink. The two ordering functions rearrange the same pointers and neither
 * create nor delete a group; OrderForMachining wraps each group in a temporary segment for
 * mcTPO_Optimiser and rebuilds the list from the segments handed back.
 */
#include "geometry/zdContourGroupList.h"

#include "geometry/mcTPO_Optimiser.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"

#include <memory>
#include <vector>

zdContourGroupList::zdContourGroupList(bool ownsGroups) : m_ownsGroups(ownsGroups) {}

zdContourGroupList::~zdContourGroupList() {
    RemoveAll();
}

void zdContourGroupList::Dispose(zdContourGroup* group) const {
    if (m_ownsGroups)
        delete group;
}

// The caller must not add the same group twice to an owning list, because RemoveAll deletes once
// per entry.
void zdContourGroupList::AddHead(zdContourGroup* group) {
    if (group)
        m_groups.push_front(group);
}

void zdContourGroupList::AddTail(zdContourGroup* group) {
    if (group)
        m_groups.push_back(group);
}

zdContourGroup* zdContourGroupList::GetHead() const {
    return m_groups.empty() ? nullptr : m_groups.front();
}

zdContourGroup* zdContourGroupList::GetTail() const {
    return m_groups.empty() ? nullptr : m_groups.back();
}

zdContourGroup* zdContourGroupList::RemoveHead() {
    if (m_groups.empty())
        return nullptr;
    zdContourGroup* group = m_groups.front();
    m_groups.pop_front();
    return group;
}

zdContourGroup* zdContourGroupList::RemoveTail() {
    if (m_groups.empty())
        return nullptr;
    zdContourGroup* group = m_groups.back();
    m_groups.pop_back();
    return group;
}

void zdContourGroupList::RemoveAll() {
    for (zdContourGroup* group : m_groups)
        Dispose(group);
    m_groups.clear();
}

void zdContourGroupList::SortByOrderIndex() {
    if (m_groups.size() < 2)
        return;
    // The groups sort first because key reads only the head: a group with indices 5 and 2 counts
    // as 2 once sorted, not as 5.
    for (zdContourGroup* group : m_groups)
        group->SortByOrderIndex();
    const auto key = [](const zdContourGroup* g) {
        const zdContour* first = g->GetHead();
        return first ? first->OrderIndex() : -1;
    };
    m_groups.sort([&](const zdContourGroup* a, const zdContourGroup* b) { return key(a) < key(b); });
}

bool zdContourGroupList::OrderForMachining(const mcSequencingData* data, const gePoint3& start) {
    if (m_groups.size() < 2)
        return true;
    // elements owns the wrappers and segments only points at them, so elements has to live until
    // the rebuild below has read m_group from each.
    std::vector<std::unique_ptr<mcTPO_SegmentContourGroup>> elements;
    std::vector<mcTPO_Segment*> segments;
    elements.reserve(m_groups.size());
    segments.reserve(m_groups.size());
    for (zdContourGroup* group : m_groups) {
        const zdContour* first = group->GetHead();
        const zdContour* last = group->GetTail();
        if (!first || !last)
            return false;
        auto element = std::make_unique<mcTPO_SegmentContourGroup>();
        element->m_start = mcTPO_Point::FromPoint3(first->StartPoint3D());
        element->m_end = mcTPO_Point::FromPoint3(last->EndPoint3D());
        element->m_box = group->BoundingBox2D();
        element->m_group = group;
        segments.push_back(element.get());
        elements.push_back(std::move(element));
    }
    mcTPO_Optimiser optimiser;
    if (!optimiser.Optimise(&segments, data,
                            mcTPO_Point(float(start.x), float(start.y), float(start.z), 0.0f)))
        return false;
    const std::optional<std::vector<mcTPO_Segment*>> ordered = optimiser.GetOrderedSegments();
    // Checked before the list is cleared: with fewer segments than groups, the missing groups
    // would drop out and an owning list would never delete them.
    if (!ordered || ordered->size() != m_groups.size())
        return false;
    m_groups.clear();
    for (mcTPO_Segment* segment : *ordered)
        m_groups.push_back(static_cast<mcTPO_SegmentContourGroup*>(segment)->m_group);
    return true;
}
