#include "calc/calcText.h"

#include "cad/gxCadDocument.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxSelectionList.h"
#include "cad/umUndoRedoManager.h"
#include "cad/umVectorUndoRedoState.h"
#include "text/txtAutoLayoutData.h"
#include "text/txtBlock.h"
#include "util/utUuid.h"

#include <memory>
#include <optional>

namespace {
// The block the request edits, when it is still on the drawing.
gxCadObject* FindEditedText(const calcTextRequest& request, gxCadLayerManager& layers) {
    GUID id = request.editedTextId;
    return utUuidIsNil(&id) ? nullptr : layers.FindObjectById(id);
}

// Takes the edited block off the drawing (recording it) and hands its id on to the new one.
void TakeOutEditedText(gxCadDocument& document, gxCadLayerManager& layers, gxCadObject& old, txtBlock& made) {
    if (old.IsSelected())
        document.GetSelectionList()->Remove(&old, false);
    document.AddUndoState(std::make_unique<umVectorDeleteState>(kCalcEditTextUndoId, &old));
    const UUID oldId = old.GetId();
    if (gxCadLayer* oldLayer = layers.GetLayerWithId(old.GetLayerId()))
        std::unique_ptr<gxCadObject>(oldLayer->RemoveObject(&old));
    made.SetId(oldId);
}
} // namespace

calcTextResult calcPlaceText(const calcTextRequest& request, const calcTextTarget& target) {
    calcTextResult result;
    if (!request.record) {
        result.messageId = kTxtFailedToCreateTextMessageId;
        return result;
    }
    txtCreateResult made =
        request.record->CreateTextBlock(request.text, request.job, request.singleLineFonts);
    if (!made.block) {
        // The form says "Failed to create text" whatever the layout's reason.
        result.messageId = kTxtFailedToCreateTextMessageId;
        return result;
    }
    if (!target.document) {
        result.outcome = calcTextOutcome::NoDocument;
        return result;
    }
    gxCadDocument& document = *target.document;
    gxCadLayerManager& layers = *document.GetLayerManager();
    gxCadLayer* layer = layers.GetActiveLayer();
    if (!layer) {
        result.outcome = calcTextOutcome::NoActiveLayer;
        return result;
    }

    gxCadObject* old = FindEditedText(request, layers);
    std::optional<umUndoBatch> batch;
    if (old) {
        if (gxCadLayer* oldLayer = layers.GetLayerWithId(old->GetLayerId()))
            layer = oldLayer;
        if (target.undo)
            batch.emplace(*target.undo, kCalcEditTextUndoId);
        TakeOutEditedText(document, layers, *old, *made.block);
    }
    if (!layer->IsVisible()) {
        layer->SetVisible(true);
        layer->NotifyChanged();
    }
    gxCadObject* block = made.block.get();
    layer->AddObject(made.block.release(), true); // the layer owns it either way
    document.AddUndoState(
        std::make_unique<umVectorCreateState>(old ? kCalcEditTextUndoId : kCalcCreateTextUndoId, block));
    result.outcome = old ? calcTextOutcome::Replaced : calcTextOutcome::Created;
    result.block = block;
    return result;
}
