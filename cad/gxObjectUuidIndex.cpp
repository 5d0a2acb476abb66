/*
 * Gathers the objects of the layers into one array, sorts it by UUID and answers lookups by binary
 * search. Build must run before Find, and a failed Build leaves the index empty, so Find then
 * returns null.
 */
#include "cad/gxObjectUuidIndex.h"

#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObject.h"
#include "util/utUuid.h"

#include <algorithm>
#include <new>

bool gxObjectUuidIndex::Build(const gxCadLayerManager* manager) {
    Clear();
    if (!manager)
        return false;
    const int32_t count = manager->GetObjectCount();
    try {
        m_objects.reserve(size_t(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (const auto& layer : manager->Layers()) {
        for (gxCadObject* object : layer->Objects()) {
            // Never takes more than the counted number, so the reserved array does not grow
            // outside the try block.
            if (int32_t(m_objects.size()) == count)
                break;
            m_objects.push_back(object);
        }
    }
    // Find compares with the same function; another order here would make its search miss objects.
    std::sort(m_objects.begin(), m_objects.end(), [](const gxCadObject* a, const gxCadObject* b) {
        return utUuidCompare(a->GetId(), b->GetId()) < 0;
    });
    m_count = int32_t(m_objects.size());
    return true;
}

gxCadObject* gxObjectUuidIndex::Find(const UUID& id) const {
    if (m_objects.empty())
        return nullptr;
    int32_t lo = 0;
    int32_t hi = m_count - 1;
    for (int halvings = 0; hi >= lo && halvings < kGxUuidIndexMaxHalvings; ++halvings) {
        // With five entries the first probe is index 2; a smaller id continues in 0..1, a larger
        // one in 3..4.
        const int32_t mid = lo + (hi - lo) / 2;
        const int order = utUuidCompare(id, m_objects[size_t(mid)]->GetId());
        if (order == 0)
            return m_objects[size_t(mid)];
        if (order < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}

void gxObjectUuidIndex::Clear() {
    m_objects.clear();
    m_objects.shrink_to_fit();
    m_count = 0;
}
