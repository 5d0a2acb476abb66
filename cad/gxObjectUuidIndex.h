#pragma once
// A temporary index of every top-level drawing object sorted by UUID, to find many objects by
// UUID in O(log n) each instead of walking every layer.  It holds pointers into the layers: build
// it, look up, and drop it before the drawing changes.
#include "platform/Guid.h"

#include <cstdint>
#include <vector>

class gxCadLayerManager;
class gxCadObject;

// A lookup gives up after this many halvings (2^100 entries are far beyond any drawing).
inline constexpr int kGxUuidIndexMaxHalvings = 100;

class gxObjectUuidIndex {
public:
    gxObjectUuidIndex() = default;
    ~gxObjectUuidIndex() { Clear(); }
    gxObjectUuidIndex(const gxObjectUuidIndex&) = delete;
    gxObjectUuidIndex& operator=(const gxObjectUuidIndex&) = delete;

    // Every layer's top-level objects, layer by layer, sorted by UUID (utUuidCompare order).
    // False for a null manager or when the array cannot be made.
    bool Build(const gxCadLayerManager* manager);
    // The object with that UUID, or null.
    gxCadObject* Find(const UUID& id) const;
    void Clear();
    int32_t GetCount() const { return m_count; }

private:
    std::vector<gxCadObject*> m_objects;
    int32_t m_count = 0;
};
