/*
 * Replays layer list edits in both directions. Creation and deletion mirror each other: one
 * direction writes an empty layer to bytes and removes it, the other rebuilds it from those bytes
 * and drops them. Moves and visibility switches need no bytes and just call the opposite
 * operation. The states keep the layer's id instead of a pointer, because removal destroys the
 * layer object and restoring builds a new one. A step that cannot find its layer returns false.
 */
#include "cad/umLayerUndoRedoState.h"

#include "cad/gxCadDocument.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "platform/Archive.h"

#include <exception>

namespace {
// Folds a missing document into a null manager, so the steps below test one pointer for both
// cases.
gxCadLayerManager* LayerManagerOf(gxCadDocument* document) {
    return document ? document->GetLayerManager() : nullptr;
}
} // namespace

umLayerUndoRedoState::umLayerUndoRedoState(int32_t descriptionId, const gxCadLayer* layer)
    : umUndoRedoState(descriptionId) {
    if (layer)
        m_layerId = layer->GetId();
}

int umLayerUndoRedoState::GetSize() const {
    // A snapshot not held counts as 0, so a create state costs just kBaseSize until its undo fills
    // m_second.
    return kBaseSize + umSnapshot::Size(m_first) + umSnapshot::Size(m_second);
}

std::unique_ptr<QByteArray> umLayerUndoRedoState::Snapshot(const gxCadLayer* layer, int position) {
    // Objects on a layer are never captured here, so a layer that has some is refused rather than
    // written.
    if (!layer || !layer->IsEmpty())
        return nullptr;
    return umSnapshot::Write([&](Archive& ar) {
        // ReadSnapshot must read in this same order: the layer, then its position as int32.
        ar.WriteObject(layer);
        ar << int32_t(position);
    });
}

std::unique_ptr<gxCadLayer> umLayerUndoRedoState::ReadSnapshot(const QByteArray* snapshot, int& position) {
    return umSnapshot::Read(snapshot, [&](Archive& ar) {
        // The layer is owned before the position is read, so it is freed if that second read
        // throws.
        std::unique_ptr<gxCadLayer> layer(ar.ReadObject<gxCadLayer>());
        position = ar.Read<int32_t>();
        return layer;
    });
}

bool umLayerUndoRedoState::TakeLayerOut(gxCadDocument* document, std::unique_ptr<QByteArray>& into) {
    gxCadLayerManager* layers = LayerManagerOf(document);
    gxCadLayer* layer = layers ? layers->GetLayerWithId(m_layerId) : nullptr;
    if (!layer || !layer->IsEmpty())
        return false;
    // The bytes and the list position must be taken while the layer is still in the list. If
    // writing fails, nothing has been removed yet and the step can simply report false.
    std::unique_ptr<QByteArray> written = Snapshot(layer, layers->GetLayerIndex(m_layerId));
    if (!written)
        return false;
    layers->RemoveLayer(layer); // deleted here
    // The caller's snapshot is replaced only once the layer has left the list; a failed attempt
    // keeps the old one.
    into = std::move(written);
    return true;
}

bool umLayerUndoRedoState::PutLayerBack(gxCadDocument* document, std::unique_ptr<QByteArray>& from) {
    gxCadLayerManager* layers = LayerManagerOf(document);
    if (!layers || !from)
        return false;
    int position = -1;
    std::unique_ptr<gxCadLayer> layer = ReadSnapshot(from.get(), position);
    // The bytes are spent whether or not they could be read. The next removal writes new ones with
    // the layer's position at that time.
    from.reset();
    if (!layer)
        return false;
    return layers->AddLayer(std::move(layer), position);
}

// ---- Create and delete --------------------------------------------------------------------------

umLayerCreateState::umLayerCreateState(int32_t descriptionId, const gxCadLayer* layer)
    : umLayerUndoRedoState(descriptionId, layer) {}

bool umLayerCreateState::Undo(gxCadDocument* document) {
    // Creation needs no snapshot up front, as the layer is live then. Undo fills m_second and Redo
    // empties it again.
    return TakeLayerOut(document, m_second);
}

bool umLayerCreateState::Redo(gxCadDocument* document) {
    return PutLayerBack(document, m_second);
}

umLayerDeleteState::umLayerDeleteState(int32_t descriptionId, const gxCadLayer* layer,
                                       const gxCadLayerManager* manager)
    : umLayerUndoRedoState(descriptionId, layer) {
    // The index has to be asked for now, since the manager cannot give it once the layer is
    // removed. If the layer still holds objects, m_first stays null and Undo returns false.
    if (layer && manager)
        m_first = Snapshot(layer, manager->GetLayerIndex(layer->GetId()));
}

bool umLayerDeleteState::Undo(gxCadDocument* document) {
    return PutLayerBack(document, m_first);
}

bool umLayerDeleteState::Redo(gxCadDocument* document) {
    // Writes m_first anew, because Undo used up the bytes made by the constructor.
    return TakeLayerOut(document, m_first);
}

// ---- Order --------------------------------------------------------------------------------------

umLayerOrderChange::umLayerOrderChange(int32_t descriptionId, const UUID& layerId, bool towardsHead)
    : umUndoRedoState(descriptionId), m_layerId(layerId), m_towardsHead(towardsHead) {}

bool umLayerOrderChange::Undo(gxCadDocument* document) {
    // A layer that was moved towards the head goes down on undo and up again on redo; with
    // m_towardsHead false the two directions swap.
    return MoveLayer(document, m_towardsHead ? Way::Down : Way::Up);
}

bool umLayerOrderChange::Redo(gxCadDocument* document) {
    return MoveLayer(document, m_towardsHead ? Way::Up : Way::Down);
}

bool umLayerOrderChange::MoveLayer(gxCadDocument* document, Way way) {
    gxCadLayerManager* layers = LayerManagerOf(document);
    gxCadLayer* layer = layers ? layers->GetLayerWithId(m_layerId) : nullptr;
    if (!layer)
        return false;
    return way == Way::Up ? layers->MoveLayerUp(layer) : layers->MoveLayerDown(layer);
}

// ---- Visibility ---------------------------------------------------------------------------------

umLayerVisibilityState::umLayerVisibilityState(int32_t descriptionId, const gxCadLayer* layer)
    : umUndoRedoState(descriptionId) {
    if (layer) {
        m_layerId = layer->GetId();
        // Only the earlier value is stored. Redo applies its opposite, so the state fits a command
        // that flips the flag: visible before gives true on undo and false on redo.
        m_visibleBefore = layer->IsVisible();
    }
}

bool umLayerVisibilityState::Undo(gxCadDocument* document) {
    return SetVisible(document, m_visibleBefore);
}

bool umLayerVisibilityState::Redo(gxCadDocument* document) {
    return SetVisible(document, !m_visibleBefore);
}

bool umLayerVisibilityState::SetVisible(gxCadDocument* document, bool visible) {
    gxCadLayerManager* layers = LayerManagerOf(document);
    gxCadLayer* layer = layers ? layers->GetLayerWithId(m_layerId) : nullptr;
    if (!layer)
        return false;
    layer->SetVisible(visible); // tells the layer manager's monitors
    return true;
}
