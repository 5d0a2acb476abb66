// The Edit commands on the drawing's objects: Select All and Delete.
#include "app/document/TolvaneCadDoc.h"

#include "app/document/CommandTarget.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadObjectList.h"
#include "cad/umUndoRedoState.h"
#include "cad/umVectorUndoRedoState.h"
#include "util/utAppServices.h"

#include <vector>

namespace {
// Layers whose objects the user may select: drawing layers shown and not locked.
bool SelectableLayer(const gxCadLayer& layer) {
    // System layers are left out along with hidden and locked ones, so Select All never picks up
    // objects the program keeps on layers of its own.
    return !layer.IsSystemLayer() && layer.IsVisible() && !layer.IsLocked();
}
} // namespace

void TolvaneCadDoc::OnUpdateEditSelectAll(CommandUpdate& update) {
    bool any = false;
    // One selectable layer with something on it is enough; sheets and drawability are looked at
    // only when the command runs.
    for (const auto& layer : m_layers.Layers())
        any = any || (SelectableLayer(*layer) && !layer->IsEmpty());
    update.Enable(!IsAppWorking() && any);
}

void TolvaneCadDoc::OnEditSelectAll(int) {
    if (IsAppWorking())
        return;
    const int sheet = int(m_layers.GetActiveSheet());
    m_selection.Clear();
    for (const auto& layer : m_layers.Layers()) {
        if (!SelectableLayer(*layer))
            continue;
        for (gxCadObject* object : layer->Objects())
            if (object->GetSheetIndex() == sheet && object->IsDrawable())
                m_selection.Add(object, true, true);
    }
    // Called once after the whole loop, so the work that follows a group selection is not repeated
    // for each object added.
    m_selection.GroupSelectionFinished();
    UpdateSelectionStatus();
    RedrawDrawingView(true);
}

void TolvaneCadDoc::OnUpdateEditDelete(CommandUpdate& update) {
    update.Enable(!IsAppWorking() && !m_selection.IsEmpty());
}

void TolvaneCadDoc::OnEditDelete(int) {
    if (IsAppWorking() || m_selection.IsEmpty())
        return;
    // The objects are copied out of the selection first, because ClearSelection() empties it
    // before the deletion loop runs. Objects on locked layers are passed over and survive the
    // command.
    std::vector<gxCadObject*> doomed;
    gxCadObjectList undoList(false);
    for (gxCadObject* object : m_selection.Objects()) {
        const gxCadLayer* layer = m_layers.GetLayerWithId(object->GetLayerId());
        if (layer && !layer->IsLocked()) {
            doomed.push_back(object);
            undoList.AddTail(object);
        }
    }
    if (doomed.empty())
        return;
    // The undo state must be made while the objects still exist, and the selection must drop its
    // pointers before they are freed. Recording, clearing and then deleting is therefore a fixed
    // order.
    AddUndoState(std::make_unique<umVectorDeleteState>(kUmDeleteVectorsId, &undoList));
    ClearSelection();
    for (gxCadObject* object : doomed)
        if (gxCadLayer* layer = m_layers.GetLayerWithId(object->GetLayerId()))
            delete layer->RemoveObject(object);
    UpdateSelectionStatus();
    RedrawDrawingView(true);
}
