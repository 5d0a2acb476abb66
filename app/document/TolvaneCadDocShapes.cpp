// Shapes typed into the drawing forms replacing the selected shape they edit.
#include "app/document/TolvaneCadDoc.h"

#include "cad/gxCadLayer.h"
#include "cad/gxCadObject.h"
#include "cad/umVectorUndoRedoState.h"

namespace {
constexpr int kEditShapeUndoId = 342; // "Edit Shape"
} // namespace

gxCadObject* TolvaneCadDoc::ReplaceShape(gxCadObject* old, std::unique_ptr<gxCadObject> shape,
                                         int undoDescriptionId) {
    if (!old || !shape)
        return nullptr;
    gxCadLayer* layer = m_layers.GetLayerWithId(old->GetLayerId());
    if (!layer)
        layer = m_layers.GetActiveLayer();
    if (!layer)
        return nullptr;
    if (!layer->IsVisible()) {
        layer->SetVisible(true);
        layer->NotifyChanged();
    }
    // Whatever refers to the vector by its UUID keeps referring to it.
    shape->CopyAttributes(old);
    shape->SetId(old->GetId());
    m_selection.Clear();
    gxCadObject* added = shape.get();
    {
        const int text = undoDescriptionId ? undoDescriptionId : kEditShapeUndoId;
        umUndoBatch batch(m_undo, text);
        // The state takes the old object out of the drawing and keeps it for Undo.
        AddUndoState(std::make_unique<umVectorDeleteState>(text, this, old));
        layer->AddObject(shape.release(), true);
        AddUndoState(std::make_unique<umVectorCreateState>(text, added));
    }
    m_selection.Add(added, true, false);
    RedrawDrawingView(true);
    UpdateSelectionStatus();
    return added;
}
