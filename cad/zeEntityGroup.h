#pragma once
// A stored set of references to drawing objects: the vectors a toolpath was made from, the
// objects of an undo step, the selection to restore after an undo, the vectors a geometry filter
// accepts.  It holds identities only and finds the objects again through the document's layer
// manager.  A reference is an object's UUID or, in groups read from early files, its 32-bit
// IntId; a group holds one form at a time, and adding a UUID switches it to UUID form for good.
//
// Archive form (class "zeEntityGroup", schema 1), version 2: int32 version, byte id form (absent
// in version 1, which holds ids), int32 count, then count int32 ids or count 16-byte UUIDs.
#include "geometry/zdUuidRecorder.h"
#include "platform/Guid.h"
#include "platform/SerialObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class gxCadDocument;
class gxCadLayer;
class gxCadLayerManager;
class gxCadObject;
class zdContourGroup;

// Finding more references than this, or in a drawing of more objects, goes through an index.
inline constexpr int kZeDirectLookupLimit = 100;

class zeEntityGroup : public SerialObject, public zdUuidRecorder {
    GX_DECLARE_SERIAL(zeEntityGroup)
public:
    static constexpr int32_t kVersion = 2;

    // Empty, in id form.
    zeEntityGroup() = default;
    // The document's selection (FillFromSelection).
    zeEntityGroup(gxCadDocument* document, bool skipBitmaps);

    // Loading appends the references read and takes the stored form.
    void Serialize(Archive& ar) override;

    // Empties the group, switches to UUID form and takes the UUIDs of the selection's members,
    // head first (without bitmaps when asked).
    void FillFromSelection(gxCadDocument* document, bool skipBitmaps);
    bool IsIdForm() const { return m_idForm; }
    int GetCount() const;
    // The i-th UUID; nil in id form or out of range.
    UUID GetUuid(int i) const;
    // The i-th id; 0 in UUID form or out of range.
    uint32_t GetId(int i) const;
    // Switches to UUID form and appends (duplicates too).
    void AddUuid(const UUID& id) override;
    // Appends an id of an early file; ignored in UUID form.
    void AddId(uint32_t id);
    bool ContainsId(uint32_t id) const;
    // Byte for byte; false in id form.
    bool ContainsUuid(const UUID& id) const;
    // The same form: ids once each (duplicates dropped), UUIDs all in order.
    std::unique_ptr<zeEntityGroup> Clone() const;
    // Selects (or deselects) the objects referred to that are not in that state yet, each with
    // full notices; returns how many changed.  0 for a null document.
    int SetSelected(gxCadDocument* document, bool select);
    // Each object found adds copies of its contours to the group; references not found are
    // skipped.  False for a null document, group or flag.
    bool AddContourCopies(gxCadDocument* document, zdContourGroup* group, double tolerance,
                          bool* allComplete);

    // The objects the references refer to in the manager's layers, in reference order; null
    // where one is not found.
    std::vector<gxCadObject*> FindObjects(const gxCadLayerManager& manager) const;

private:
    bool m_idForm = true;
    std::vector<uint32_t> m_ids;
    std::vector<UUID> m_uuids;
};

// Which objects of an entity group GetEntityGroupLayer asks.
enum class zeGroupLayerRule {
    FirstObject, // the layer of the first object found
    AllObjects,  // that layer only when every object found lies on it
};
// The layer of the group's objects in the document by the rule; null for a null document, a group
// none of whose objects is found, or (AllObjects) objects on more than one layer.
gxCadLayer* GetEntityGroupLayer(const zeEntityGroup& group, gxCadDocument* document, zeGroupLayerRule rule);
