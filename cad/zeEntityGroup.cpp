/*
 * Stores references to drawing objects as identities and turns them back into objects on demand. A
 * flag tells which of two vectors counts: 32-bit ids from early files, or UUIDs. Selecting,
 * copying contours and asking for the layer all go through FindObjects, which leaves a null for a
 * reference that no longer finds its object, so its callers skip nulls. The selection fills a
 * group, the archive stores it, and the document's SelectEntityGroup turns it back into a
 * selection.
 */
#include "cad/zeEntityGroup.h"

#include "cad/gxCadDocument.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObject.h"
#include "cad/gxObjectUuidIndex.h"
#include "cad/gxSelectionList.h"
#include "platform/Archive.h"

#include <algorithm>

GX_IMPLEMENT_SERIAL(zeEntityGroup, SerialObject, 1)

zeEntityGroup::zeEntityGroup(gxCadDocument* document, bool skipBitmaps) {
    FillFromSelection(document, skipBitmaps);
}

void zeEntityGroup::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        // The version goes first because loading decides from it whether a form flag follows. A
        // group of three UUIDs is written as 2, false, 3 and then the three UUIDs.
        ar << kVersion << m_idForm << int32_t(GetCount());
        if (m_idForm) {
            for (uint32_t id : m_ids)
                ar << int32_t(id);
        } else {
            for (const UUID& id : m_uuids)
                ar << id;
        }
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "zeEntityGroup::Serialize");
    // Version 1 has no form flag, so reading one there would eat into the count that follows.
    m_idForm = version >= 2 ? ar.Read<bool>() : true;
    // The form must be known by now, since the size of one reference depends on it: 4 bytes for an
    // id, 16 for a UUID.
    const int32_t count = ar.ReadBoundedCount(m_idForm ? sizeof(int32_t) : sizeof(UUID));
    if (m_idForm) {
        m_ids.reserve(m_ids.size() + size_t(count));
        // Ids are stored signed and cast back here, so 4294967295 is written as -1 and returns
        // unchanged.
        for (int32_t i = 0; i < count; ++i)
            m_ids.push_back(uint32_t(ar.Read<int32_t>()));
    } else {
        m_uuids.reserve(m_uuids.size() + size_t(count));
        for (int32_t i = 0; i < count; ++i)
            m_uuids.push_back(ar.Read<UUID>());
    }
}

void zeEntityGroup::FillFromSelection(gxCadDocument* document, bool skipBitmaps) {
    m_ids.clear();
    m_uuids.clear();
    // The form switches before the selection is looked up, so a null document leaves an empty
    // group in UUID form, which ignores later AddId calls.
    m_idForm = false;
    gxSelectionList* selection = document ? document->GetSelectionList() : nullptr;
    if (!selection)
        return;
    for (const gxCadObject* object : selection->Objects()) {
        if (!(skipBitmaps && object->IsBitmap()))
            m_uuids.push_back(object->GetId());
    }
}

int zeEntityGroup::GetCount() const {
    return int(m_idForm ? m_ids.size() : m_uuids.size());
}

UUID zeEntityGroup::GetUuid(int i) const {
    if (m_idForm || i < 0 || i >= int(m_uuids.size()))
        return UUID{};
    return m_uuids[size_t(i)];
}

uint32_t zeEntityGroup::GetId(int i) const {
    if (!m_idForm || i < 0 || i >= int(m_ids.size()))
        return 0;
    return m_ids[size_t(i)];
}

void zeEntityGroup::AddUuid(const UUID& id) {
    // From here on GetCount, GetUuid and Serialize work on m_uuids alone.
    m_idForm = false;
    m_uuids.push_back(id);
}

void zeEntityGroup::AddId(uint32_t id) {
    if (m_idForm)
        m_ids.push_back(id);
}

bool zeEntityGroup::ContainsId(uint32_t id) const {
    return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end();
}

bool zeEntityGroup::ContainsUuid(const UUID& id) const {
    return !m_idForm && std::find(m_uuids.begin(), m_uuids.end(), id) != m_uuids.end();
}

std::unique_ptr<zeEntityGroup> zeEntityGroup::Clone() const {
    auto copy = std::make_unique<zeEntityGroup>();
    copy->m_idForm = m_idForm;
    if (m_idForm) {
        for (uint32_t id : m_ids) {
            // The search runs over the copy made so far, which keeps the first of equal ids and
            // their order: 5, 7, 5 becomes 5, 7.
            if (!copy->ContainsId(id))
                copy->m_ids.push_back(id);
        }
    } else {
        copy->m_uuids = m_uuids;
    }
    return copy;
}

int zeEntityGroup::SetSelected(gxCadDocument* document, bool select) {
    gxCadLayerManager* manager = document ? document->GetLayerManager() : nullptr;
    gxSelectionList* selection = document ? document->GetSelectionList() : nullptr;
    if (!manager || !selection)
        return 0;
    int changed = 0;
    // FindObjects returns its own vector, so changing the selection inside the loop does not
    // disturb the walk.
    for (gxCadObject* object : FindObjects(*manager)) {
        if (!object || object->IsSelected() == select)
            continue;
        if (select)
            selection->Add(object, true, false);
        else
            selection->Remove(object, false);
        // The state is read again after the call, so an object that did not take the change is not
        // counted.
        if (object->IsSelected() == select)
            ++changed;
    }
    return changed;
}

bool zeEntityGroup::AddContourCopies(gxCadDocument* document, zdContourGroup* group, double tolerance,
                                     bool* allComplete) {
    gxCadLayerManager* manager = document ? document->GetLayerManager() : nullptr;
    if (!manager || !group || !allComplete)
        return false;
    // The flag is handed to each object without being set here first; its starting value is the
    // caller's.
    for (gxCadObject* object : FindObjects(*manager))
        if (object)
            object->AddContourCopy(*group, tolerance, allComplete);
    return true;
}

std::vector<gxCadObject*> zeEntityGroup::FindObjects(const gxCadLayerManager& manager) const {
    const int n = GetCount();
    // Slots start as null and are filled by position, so entry i answers reference i.
    std::vector<gxCadObject*> found(size_t(std::max(n, 0)), nullptr);
    if (m_idForm) {
        for (int i = 0; i < n; ++i)
            found[size_t(i)] = manager.FindObjectByIntId(int32_t(m_ids[size_t(i)]));
        return found;
    }
    // A walk of every layer per reference is quadratic: thousands of references (a profile of a
    // traced sheet) would take seconds before the work could start.
    gxObjectUuidIndex index;
    // Either many references or a large drawing asks for the index: 3 references among 5000
    // objects do, 100 among 100 do not. If building it fails, the direct lookup below is used
    // instead.
    const bool indexed = (n > kZeDirectLookupLimit || manager.GetObjectCount() > kZeDirectLookupLimit) &&
                         index.Build(&manager);
    for (int i = 0; i < n; ++i)
        found[size_t(i)] =
            indexed ? index.Find(m_uuids[size_t(i)]) : manager.FindObjectById(m_uuids[size_t(i)]);
    return found;
}

gxCadLayer* GetEntityGroupLayer(const zeEntityGroup& group, gxCadDocument* document, zeGroupLayerRule rule) {
    const gxCadLayerManager* manager = document ? document->GetLayerManager() : nullptr;
    if (!manager)
        return nullptr;
    const gxCadObject* first = nullptr;
    for (const gxCadObject* object : group.FindObjects(*manager)) {
        if (!object)
            continue;
        // The first object found sets the layer that the others are compared with. References
        // without an object have no say: one missing and two on the same layer still give that
        // layer under AllObjects.
        if (!first) {
            first = object;
            if (rule == zeGroupLayerRule::FirstObject)
                break;
        } else if (object->GetLayerId() != first->GetLayerId()) {
            return nullptr;
        }
    }
    return first ? manager->GetLayerWithId(first->GetLayerId()) : nullptr;
}

// ---- The document's default selecting of a group, kept with the group ----------------------------

bool gxCadDocument::SelectEntityGroup(zeEntityGroup* group) {
    if (!group)
        return false;
    // Clearing first leaves only the group's objects selected afterwards.
    if (gxSelectionList* selection = GetSelectionList())
        selection->Clear();
    group->SetSelected(this, true);
    // True says that a group was given, not that an object of it was found or selected.
    return true;
}
