#pragma once
// A veto over undo and redo: before each step the manager asks every monitor, newest first,
// whether it takes the step over.  The document is one: it clears the selection so that every
// undo and redo starts with nothing selected, and lets the step go on.
//
// Every monitor links itself into one process-wide list while it exists (GUI thread only).
class umUndoRedoManager;
class umUndoRedoState;

class umUndoRedoMonitor {
public:
    enum class Step { Undo, Redo };

    umUndoRedoMonitor();
    virtual ~umUndoRedoMonitor();
    umUndoRedoMonitor(const umUndoRedoMonitor&) = delete;
    umUndoRedoMonitor& operator=(const umUndoRedoMonitor&) = delete;

    // True takes the step over: the manager then reports success and changes nothing.  `state`
    // is the state about to be undone (redone), or null when its list is empty.
    virtual bool BeforeUndo(umUndoRedoManager* manager, const umUndoRedoState* state);
    virtual bool BeforeRedo(umUndoRedoManager* manager, const umUndoRedoState* state);

    // Asks the monitors from the newest; true at the first that takes the step over.
    static bool QueryVeto(Step step, umUndoRedoManager* manager, const umUndoRedoState* state);

private:
    umUndoRedoMonitor* m_next = nullptr;
};
