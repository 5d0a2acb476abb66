/*
 * Undo strips the extra sheets and keeps whatever was drawn on them as bytes; redo lays the sheets
 * out again from the stored count and box, then puts those objects back. The bytes exist only
 * between an undo that found objects and the next redo.
 */
#include "cad/umSheetCreateState.h"

#include "cad/gxCadDocument.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObjectList.h"
#include "cad/umVectorUndoRedoState.h"

umSheetCreateState::umSheetCreateState(int32_t descriptionId, int sheetCount, const geBox2& materialBox)
    : umUndoRedoState(descriptionId), m_sheetCount(sheetCount), m_materialBox(materialBox) {}

bool umSheetCreateState::Undo(gxCadDocument* document) {
    gxCadLayerManager* layers = document ? document->GetLayerManager() : nullptr;
    if (!layers)
        return false;
    gxCadObjectList later(true);
    layers->RemoveExtraSheets(&later);
    if (later.IsEmpty())
        return true;
    // Must follow RemoveExtraSheets, which collects the objects into the list written here.
    m_laterObjects = umVectorUndoRedoState::Snapshot(&later);
    if (m_laterObjects)
        return true;
    // Cannot keep them: put the sheets and the objects back and fail.
    layers->SetupSheets(m_sheetCount, m_materialBox, false);
    umVectorUndoRedoState::RestoreObjects(&later, document, false);
    return false;
}

bool umSheetCreateState::Redo(gxCadDocument* document) {
    gxCadLayerManager* layers = document ? document->GetLayerManager() : nullptr;
    if (!layers)
        return false;
    // The sheets have to exist before the objects are restored onto them.
    layers->SetupSheets(m_sheetCount, m_materialBox, false);
    if (!m_laterObjects)
        return true;
    std::unique_ptr<gxCadObjectList> later = umVectorUndoRedoState::ReadSnapshot(m_laterObjects.get());
    // The objects are about to be live again, so a later undo gathers them afresh.
    m_laterObjects.reset();
    return later && umVectorUndoRedoState::RestoreObjects(later.get(), document, false);
}

int umSheetCreateState::GetSize() const {
    return kBaseSize + (m_laterObjects ? int(m_laterObjects->size()) : 0);
}
