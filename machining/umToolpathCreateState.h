#pragma once
// Undo state of a toolpath's creation.  Undo takes the toolpath out of the manager and keeps it
// (a toolpath cannot be copied cheaply, and its id and place must survive); redo puts the same
// toolpath back where it was.  Both report success when the toolpath is already gone (deleted
// by other means): nothing of it is left to restore.
#include "cad/umUndoRedoState.h"
#include "platform/Guid.h"

#include <memory>

class mcToolpath;
class mcToolpathManager;

class umToolpathCreateState : public umUndoRedoState {
public:
    // Made after the toolpath was added to the manager.
    umToolpathCreateState(int32_t descriptionId, const mcToolpath* toolpath, mcToolpathManager* manager);
    ~umToolpathCreateState() override;

    bool Undo(gxCadDocument* document) override;
    bool Redo(gxCadDocument* document) override;
    // Base size, plus the move bytes of a toolpath held while undone.
    int GetSize() const override;
    const GUID& GetToolpathId() const { return m_toolpathId; }
    bool HoldsToolpath() const { return m_held != nullptr; }

private:
    mcToolpathManager* m_manager;
    GUID m_toolpathId{};
    std::unique_ptr<mcToolpath> m_held;
    int m_index = 0;
};
