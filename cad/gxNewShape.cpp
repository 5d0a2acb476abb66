/*
 * Puts a finished shape on the active layer, records its creation for undo, optionally makes it
 * the whole selection, then refreshes status and view.
 */
#include "cad/gxNewShape.h"

#include "cad/gxCadDocument.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxSelectionList.h"
#include "cad/umVectorUndoRedoState.h"

gxCadObject* gxAddNewShape(gxCadDocument& document, std::unique_ptr<gxCadObject> object, int undoText,
                           bool select) {
    gxCadLayerManager* layers = document.GetLayerManager();
    gxCadLayer* layer = layers ? layers->GetActiveLayer() : nullptr;
    if (!object || !layer)
        return nullptr;
    if (!layer->IsVisible()) {
        layer->SetVisible(true);
        layer->NotifyChanged();
    }
    gxCadObject* added = object.get();
    // The unique_ptr keeps the shape until the layer accepts it, so a refused shape is deleted on
    // return; only after success does release() give it up, leaving `added` as the plain pointer
    // used below.
    if (!layer->AddObject(added, true))
        return nullptr;
    object.release();
    document.AddUndoState(std::make_unique<umVectorCreateState>(undoText, added));
    if (select)
        if (gxSelectionList* selection = document.GetSelectionList()) {
            selection->Clear();
            selection->Add(added, true, false);
        }
    document.UpdateSelectionStatus();
    document.RedrawDrawingView(true);
    return added;
}
