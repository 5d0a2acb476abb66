#pragma once
// Undo states of the layer list: creating and deleting a layer, moving it in the list and
// showing or hiding it.  Each finds its layer again by UUID through the document's layer
// manager.  Only empty layers are ever taken out: a layer that holds objects fails the step and
// stays where it is (a command deleting a layer with objects first records their move or
// deletion in the same batch).
//
// Layer snapshot bytes: int32 1, the layer as an object reference, int32 list position.
#include "cad/umSnapshot.h"
#include "cad/umUndoRedoState.h"

#include <QByteArray>
#include <memory>

class gxCadDocument;
class gxCadLayer;
class gxCadLayerManager;

class umLayerUndoRedoState : public umUndoRedoState {
public:
    static constexpr int32_t kSnapshotMark = umSnapshot::kMark;

    // Base size + the bytes of each snapshot held.
    int GetSize() const override;
    const UUID& GetLayerId() const { return m_layerId; }

    // An empty layer and its position written out; null for null, a layer with objects or a
    // failed write.
    static std::unique_ptr<QByteArray> Snapshot(const gxCadLayer* layer, int position);
    // The layer read back (a new object) and its position; null for null, a wrong mark or
    // unreadable bytes.
    static std::unique_ptr<gxCadLayer> ReadSnapshot(const QByteArray* snapshot, int& position);

protected:
    umLayerUndoRedoState(int32_t descriptionId, const gxCadLayer* layer);

    // The empty layer leaves the list into `into`; false (nothing changed) when it is absent,
    // holds objects or cannot be written.
    bool TakeLayerOut(gxCadDocument* document, std::unique_ptr<QByteArray>& into);
    // The layer of the snapshot returns at its position; the snapshot is dropped in any case.
    bool PutLayerBack(gxCadDocument* document, std::unique_ptr<QByteArray>& from);

    UUID m_layerId{};
    std::unique_ptr<QByteArray> m_first;
    std::unique_ptr<QByteArray> m_second;
};

// Made after the layer was added.
class umLayerCreateState : public umLayerUndoRedoState {
public:
    umLayerCreateState(int32_t descriptionId, const gxCadLayer* layer);
    bool Undo(gxCadDocument* document) override;
    bool Redo(gxCadDocument* document) override;
};

// Made before the (empty) layer is removed; the first snapshot holds it and its position.
class umLayerDeleteState : public umLayerUndoRedoState {
public:
    umLayerDeleteState(int32_t descriptionId, const gxCadLayer* layer, const gxCadLayerManager* manager);
    bool Undo(gxCadDocument* document) override;
    bool Redo(gxCadDocument* document) override;
};

// Made after the layer moved one place; `towardsHead`: it moved up the list.
class umLayerOrderChange : public umUndoRedoState {
public:
    static constexpr int kSize = 52;

    umLayerOrderChange(int32_t descriptionId, const UUID& layerId, bool towardsHead);
    bool Undo(gxCadDocument* document) override;
    bool Redo(gxCadDocument* document) override;
    int GetSize() const override { return kSize; }

private:
    enum class Way { Up, Down };
    bool MoveLayer(gxCadDocument* document, Way way);

    UUID m_layerId;
    bool m_towardsHead;
};

// Made before the layer's visibility changes.
class umLayerVisibilityState : public umUndoRedoState {
public:
    umLayerVisibilityState(int32_t descriptionId, const gxCadLayer* layer);
    bool Undo(gxCadDocument* document) override;
    bool Redo(gxCadDocument* document) override;

private:
    bool SetVisible(gxCadDocument* document, bool visible);

    UUID m_layerId{};
    bool m_visibleBefore = false;
};
