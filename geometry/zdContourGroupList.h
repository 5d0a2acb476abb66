#pragma once
// A list of contour groups: the regions of a containment tree (an outer contour with its
// holes), the letters of a text line, the parts of a nesting job.
//
// Ownership is a runtime property by design, as for zdContourGroup: an owning list deletes its
// groups when they are removed by RemoveAll or when it is destroyed; a viewing list never does.
// Groups handed out by RemoveHead / RemoveTail belong to the caller when the list owned them.
#include "geometry/gePoint3.h"

#include <list>

class mcSequencingData;
class zdContourGroup;

class zdContourGroupList {
public:
    explicit zdContourGroupList(bool ownsGroups);
    ~zdContourGroupList();
    zdContourGroupList(const zdContourGroupList&) = delete;
    zdContourGroupList& operator=(const zdContourGroupList&) = delete;

    bool OwnsGroups() const { return m_ownsGroups; }
    int GetCount() const { return int(m_groups.size()); }
    bool IsEmpty() const { return m_groups.empty(); }
    // Null is ignored.
    void AddHead(zdContourGroup* group);
    void AddTail(zdContourGroup* group);
    // Null when empty.
    zdContourGroup* GetHead() const;
    zdContourGroup* GetTail() const;
    [[nodiscard]] zdContourGroup* RemoveHead();
    [[nodiscard]] zdContourGroup* RemoveTail();
    void RemoveAll();
    const std::list<zdContourGroup*>& Groups() const { return m_groups; }
    std::list<zdContourGroup*>::const_iterator begin() const { return m_groups.begin(); }
    std::list<zdContourGroup*>::const_iterator end() const { return m_groups.end(); }

    // Each group sorts its contours by order index; the groups then follow the order index of
    // their first contour (-1 for an empty group, so empty groups come first).  Stable.
    void SortByOrderIndex();
    // Reorders the groups so that the rapid moves from `start` through them are short (each
    // group runs from its first contour's start to its last contour's end).  True with fewer
    // than two groups; false, order kept, when a group is empty or the optimiser fails.
    bool OrderForMachining(const mcSequencingData* data, const gePoint3& start);

private:
    // The one place that decides whether a group leaving the list is deleted.
    void Dispose(zdContourGroup* group) const;

    std::list<zdContourGroup*> m_groups;
    bool m_ownsGroups;
};
