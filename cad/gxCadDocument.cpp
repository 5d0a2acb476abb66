/*
 * Refuses the undo state, which is destroyed with the parameter on return.
 */
#include "cad/gxCadDocument.h"

#include "cad/umUndoRedoState.h"

bool gxCadDocument::AddUndoState(std::unique_ptr<umUndoRedoState> state) {
    (void)state;
    return false;
}
