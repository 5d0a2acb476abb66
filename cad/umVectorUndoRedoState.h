#pragma once
// Undo states of changes to drawing objects: create, delete, modify, transform, group, ungroup
// and moves between layers.  Each remembers the UUIDs of the objects concerned and keeps, in up
// to two memory snapshots, exactly the objects that are out of the drawing at that moment.  A
// step swaps objects between the drawing and a snapshot; identity survives because every object
// stores its UUID, its layer's UUID and its sheet.  The delete state is the exception: it holds
// the deleted objects themselves (deleting many must not copy them all), with their places.
//
// A step reads the snapshot it restores and writes the snapshot of what it takes out before it
// changes the drawing, and puts taken objects back when writing fails: a failed step leaves
// the drawing as it was (the manager then drops the history).
//
// Snapshot bytes: int32 1, then the object list as an object reference (class tag and the
// list's own form).
#include "cad/umSnapshot.h"
#include "cad/umUndoRedoState.h"
#include "geometry/geMatrix3.h"

#include <QByteArray>
#include <memory>
#include <vector>

class gxCadDocument;
class gxCadLayer;
class gxCadObject;
class gxCadObjectGroup;
class gxCadObjectList;
class zeEntityGroup;

class umVectorUndoRedoState : public umUndoRedoState {
public:
    // The leading integer of a snapshot.
    static constexpr int32_t kSnapshotMark = umSnapshot::kMark;
    static constexpr int kIdBytes = 16;
    // Up to this many ids are looked up by walking the layers; more go through a UUID index.
    static constexpr size_t kLinearLookupIds = 32;

    // Base size + 16 per id + the bytes of each snapshot held.
    int GetSize() const override;
    const std::vector<UUID>& GetIds() const { return m_ids; }
    bool HasFirstSnapshot() const { return m_first != nullptr; }
    bool HasSecondSnapshot() const { return m_second != nullptr; }

    // The list written as a snapshot; null for a null or empty list or when writing fails.
    static std::unique_ptr<QByteArray> Snapshot(const gxCadObjectList* list);
    // An owning list of the snapshot's objects; null for null, a wrong mark or unreadable bytes.
    static std::unique_ptr<gxCadObjectList> ReadSnapshot(const QByteArray* snapshot);
    // Puts the objects back on the layers they record, keeping their sheets (optionally
    // selecting them), then tells each OnRestored.  The list ends empty.
    static bool RestoreObjects(gxCadObjectList* list, gxCadDocument* document, bool reselect);

protected:
    umVectorUndoRedoState(int32_t descriptionId, const gxCadObject* object);
    umVectorUndoRedoState(int32_t descriptionId, const gxCadObjectList* list);
    umVectorUndoRedoState(int32_t descriptionId, const zeEntityGroup* group);

    // The objects with the state's ids (or the given ids) leave their layers; null when none.
    std::unique_ptr<gxCadObjectList> TakeObjects(gxCadDocument* document) const;
    static std::unique_ptr<gxCadObjectList> TakeObjectsWithIds(gxCadDocument* document,
                                                               const std::vector<UUID>& ids);
    // A viewing list of the objects with the state's ids; null when none.
    std::unique_ptr<gxCadObjectList> FindObjects(gxCadDocument* document) const;

    // How many objects one side of a swap must hold.
    enum class Expect { AtLeastOne, ExactlyOne, MoreThanOne };
    static bool Matches(int count, Expect expect);
    struct SwapOut {
        const std::vector<UUID>* ids = nullptr; // null: nothing leaves the drawing
        std::unique_ptr<QByteArray>* into = nullptr;
        Expect expect = Expect::AtLeastOne;
    };
    struct SwapIn {
        std::unique_ptr<QByteArray>* from = nullptr; // null: nothing comes back
        Expect expect = Expect::AtLeastOne;
    };
    // The one way objects move: reads what comes back, takes and writes what leaves (putting
    // it back when that fails), then deletes what left and restores what came back.
    bool Swap(gxCadDocument* document, const SwapOut& out, const SwapIn& in);

    std::unique_ptr<QByteArray> m_first;
    std::unique_ptr<QByteArray> m_second;
    std::vector<UUID> m_ids;
};

// Made after the objects were added to the drawing.
class umVectorCreateState : public umVectorUndoRedoState {
public:
    umVectorCreateState(int32_t descriptionId, const gxCadObject* object);
    umVectorCreateState(int32_t descriptionId, const gxCadObjectList* list);
    umVectorCreateState(int32_t descriptionId, const zeEntityGroup* group);
    bool Undo(gxCadDocument* document) override;
    bool Redo(gxCadDocument* document) override;
};

// Deleting objects: the state takes them off their layers and out of the selection itself and
// keeps the objects (no copies), each with its layer, its place in that layer and whether it was
// selected.  Undo puts them back at those places (selected again where they were), Redo takes
// the objects with the state's UUIDs out again.  Costs one walk over the layers holding them.
class umVectorDeleteState : public umVectorUndoRedoState {
public:
    // Estimated bytes of a held object besides its spans, and of each span, for GetSize.
    static constexpr int kHeldObjectBytes = 256;
    static constexpr int kHeldSpanBytes = 64;

    // Top-level objects of the document's layers; objects on no layer stay where they are.  The
    // list may be the selection itself.
    umVectorDeleteState(int32_t descriptionId, gxCadDocument* document, const gxCadObjectList& objects);
    umVectorDeleteState(int32_t descriptionId, gxCadDocument* document, gxCadObject* object);
    ~umVectorDeleteState() override;
    bool Undo(gxCadDocument* document) override;
    bool Redo(gxCadDocument* document) override;
    // Base size + 16 per id + an estimate of the objects held.
    int GetSize() const override;
    // How many objects the state holds out of the drawing (0 after Undo).
    int GetHeldCount() const { return int(m_held.size()); }

private:
    struct Held {
        gxCadObject* object = nullptr; // owned
        UUID layerId{};
        int index = 0; // its place among the layer's objects before any of them left
        bool selected = false;
    };
    // Takes out every top-level object `leaves` accepts, layer by layer in list order.
    template <class Leaves> void TakeOut(gxCadDocument* document, Leaves&& leaves);
    void DeleteHeld();

    std::vector<Held> m_held;
    int m_heldBytes = 0;
};

// Made before the objects change; the first snapshot holds them as they were.
class umVectorModifyState : public umVectorUndoRedoState {
public:
    umVectorModifyState(int32_t descriptionId, const gxCadObject* object);
    umVectorModifyState(int32_t descriptionId, const gxCadObjectList* list);
    bool Undo(gxCadDocument* document) override;
    bool Redo(gxCadDocument* document) override;
};

// Undo applies the inverse of the matrix computed when the state was made, redo the matrix.
class umVectorTransformState : public umVectorUndoRedoState {
public:
    static constexpr int kMatrixBytes = 144;

    umVectorTransformState(int32_t descriptionId, const gxCadObject* object, const geMatrix3& matrix);
    umVectorTransformState(int32_t descriptionId, const gxCadObjectList* list, const geMatrix3& matrix);
    bool Undo(gxCadDocument* document) override;
    bool Redo(gxCadDocument* document) override;
    int GetSize() const override;
    const geMatrix3& GetInverse() const { return m_inverse; }

private:
    geMatrix3 m_inverse;
    geMatrix3 m_matrix;
};

// Made before the loose objects are grouped into a group with the given UUID.
class umVectorGroupState : public umVectorUndoRedoState {
public:
    umVectorGroupState(int32_t descriptionId, const UUID& groupId, const gxCadObjectList* looseObjects);
    bool Undo(gxCadDocument* document) override;
    bool Redo(gxCadDocument* document) override;

private:
    std::vector<UUID> m_groupIds; // the group's UUID alone
};

// Made before the group is dissolved; `recursive`: nested groups are dissolved too.
class umVectorUnGroupState : public umVectorUndoRedoState {
public:
    umVectorUnGroupState(int32_t descriptionId, const gxCadObjectGroup* group, bool recursive);
    bool Undo(gxCadDocument* document) override;
    bool Redo(gxCadDocument* document) override;

private:
    bool m_recursive;
};

// Made before the objects move to the destination layer, from one source layer or each from
// its own.
class umVectorLayerMoveState : public umVectorUndoRedoState {
public:
    umVectorLayerMoveState(int32_t descriptionId, const gxCadObjectList* list, const gxCadLayer* source,
                           const gxCadLayer* destination);
    umVectorLayerMoveState(int32_t descriptionId, const gxCadObjectList* list, const gxCadLayer* destination);
    bool Undo(gxCadDocument* document) override;
    bool Redo(gxCadDocument* document) override;

private:
    enum class Direction { Back, Forward };
    bool Move(gxCadDocument* document, Direction direction);

    bool m_singleSource;
    UUID m_sourceLayerId{};
    UUID m_destinationLayerId{};
    std::vector<UUID> m_sourceLayerIds;
};

// Made before one object moves to the front or the back of its layer's drawing order: undo puts it
// back before the object that followed it (at the tail when none did), redo moves it again.
class umVectorOrderState : public umUndoRedoState {
public:
    umVectorOrderState(int32_t descriptionId, const gxCadLayer& layer, const gxCadObject& object,
                       bool toBack);
    bool Undo(gxCadDocument* document) override;
    bool Redo(gxCadDocument* document) override;
    // The object is followed by another than before (a move to where it stood changes nothing).
    bool OrderChanged(const gxCadLayer& layer) const;

private:
    UUID m_layerId{};
    UUID m_objectId{};
    UUID m_followerId{}; // nil: it was last
    bool m_toBack;
};
