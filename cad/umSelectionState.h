#pragma once
// Undo state made before a command changes the selection: undo brings the earlier selection
// back (when there was one); redo leaves the selection to the states that follow it.
#include "cad/umUndoRedoState.h"

#include <memory>

class zeEntityGroup;

class umSelectionState : public umUndoRedoState {
public:
    // The document's selection by UUID, bitmaps included; no group without a document.
    umSelectionState(int32_t descriptionId, gxCadDocument* document);
    ~umSelectionState() override;

    bool Undo(gxCadDocument* document) override;
    bool Redo(gxCadDocument* document) override;
    const zeEntityGroup* GetGroup() const { return m_group.get(); }

private:
    std::unique_ptr<zeEntityGroup> m_group;
};
