#include "cad/gxCadDocument.h"

#include "cad/gxSelectionList.h"
#include "cad/umUndoRedoState.h"
#include "cad/zeEntityGroup.h"

bool gxCadDocument::SelectEntityGroup(zeEntityGroup* group) {
    if (!group)
        return false;
    if (gxSelectionList* selection = GetSelectionList())
        selection->Clear();
    group->SetSelected(this, true);
    return true;
}

bool gxCadDocument::AddUndoState(std::unique_ptr<umUndoRedoState> state) {
    (void)state;
    return false;
}
