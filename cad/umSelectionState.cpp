/*
 * Captures the document's selection as an entity group on construction and selects that group
 * again on undo.
 */
#include "cad/umSelectionState.h"

#include "cad/gxCadDocument.h"
#include "cad/zeEntityGroup.h"

umSelectionState::umSelectionState(int32_t descriptionId, gxCadDocument* document)
    : umUndoRedoState(descriptionId) {
    if (document)
        m_group = std::make_unique<zeEntityGroup>(document, false);
}

umSelectionState::~umSelectionState() = default;

bool umSelectionState::Undo(gxCadDocument* document) {
    // With nothing recorded the current selection stays, and the step still counts as done.
    if (document && m_group && m_group->GetCount() > 0)
        document->SelectEntityGroup(m_group.get());
    return true;
}

bool umSelectionState::Redo(gxCadDocument*) {
    return true;
}
