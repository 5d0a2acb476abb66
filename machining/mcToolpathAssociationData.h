#pragma once
// Ties a toolpath to the drawing objects it uses: the plate-production form keeps one per
// toolpath it may copy with its vectors.  The toolpath is not owned; the record is not stored.
#include "platform/Guid.h"

#include <memory>
#include <vector>

class gxCadObjectList;
class mcToolpath;

class mcToolpathAssociationData {
public:
    // The UUIDs, in list order, of the objects of `objects` that belong to the toolpath's entity
    // group; none for a null toolpath or one without (or with an empty) entity group.
    mcToolpathAssociationData(mcToolpath* toolpath, const gxCadObjectList& objects);

    mcToolpath* GetToolpath() const { return m_toolpath; }
    const std::vector<GUID>& GetObjectIds() const { return m_objectIds; }
    bool IsEmpty() const { return m_objectIds.empty(); }

private:
    mcToolpath* m_toolpath;
    std::vector<GUID> m_objectIds;
};

// The associations of one plate-production run; owns its entries.
class mcToolpathAssociationList {
public:
    void Append(std::unique_ptr<mcToolpathAssociationData> association);
    // True when the toolpath of some entry is in the group `groupId` (never for a nil id).
    bool IsInGroup(const GUID& groupId) const;
    int GetCount() const { return int(m_entries.size()); }
    const mcToolpathAssociationData* GetAt(int index) const { return m_entries[size_t(index)].get(); }

private:
    std::vector<std::unique_ptr<mcToolpathAssociationData>> m_entries;
};
