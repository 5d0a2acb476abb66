/*
 * Gathers the ids of the listed objects that a toolpath's entity group contains, and searches the
 * kept records for a toolpath in a given group. The ids are copied at construction, so later
 * changes to the group or the list do not reach a record.
 */
#include "machining/mcToolpathAssociationData.h"

#include "cad/gxCadObject.h"
#include "cad/gxCadObjectList.h"
#include "cad/zeEntityGroup.h"
#include "machining/mcToolpath.h"

mcToolpathAssociationData::mcToolpathAssociationData(mcToolpath* toolpath, const gxCadObjectList& objects)
    : m_toolpath(toolpath) {
    const zeEntityGroup* group = toolpath ? toolpath->GetEntityGroup() : nullptr;
    if (!group || group->GetCount() == 0)
        return;
    for (const gxCadObject* object : objects)
        if (object && group->ContainsUuid(object->GetId()))
            m_objectIds.push_back(object->GetId());
}

void mcToolpathAssociationList::Append(std::unique_ptr<mcToolpathAssociationData> association) {
    // Dropping null records here lets IsInGroup dereference each entry without a check.
    if (association)
        m_entries.push_back(std::move(association));
}

bool mcToolpathAssociationList::IsInGroup(const GUID& groupId) const {
    for (const auto& entry : m_entries)
        if (entry->GetToolpath() && entry->GetToolpath()->IsInGroup(groupId))
            return true;
    return false;
}
