#pragma once
// The document's undo and redo lists.  Commands hand each change to AddState; one user action
// that makes several states is bracketed as a batch with the umUndoBatch guard, which closes it
// on every path out, and becomes one composite step.
//
// Batches: a begin marker opens a batch, the states that follow collect in it (not on the undo
// list), and the end marker closes it into one umCompositeUndoRedoState, which joins the undo
// list, or the enclosing batch when batches nest.  The markers themselves are never stored, so
// an unbalanced marker can neither be undone nor swallow the history.  While a batch is open,
// Undo, Redo and PopLastState refuse.
//
// Size: the states' GetSize figures over both lists are held below the size limit by dropping
// the oldest undo states, never leaving fewer than kMinimumKept.  Cost: adding a state is linear
// in the number of states held (the total is summed afresh, since states change size as they
// swap objects in and out).
#include "cad/umUndoRedoState.h"

#include <QString>
#include <deque>
#include <memory>
#include <vector>

class gxCadDocument;

class umUndoRedoManager {
public:
    // Bytes over both lists (GetSize figures); 0 or below switches trimming off.
    static constexpr int kDefaultSizeLimit = 5000000;
    // Trimming never leaves fewer undo states than this.
    static constexpr int kMinimumKept = 5;

    umUndoRedoManager() = default;
    ~umUndoRedoManager();
    umUndoRedoManager(const umUndoRedoManager&) = delete;
    umUndoRedoManager& operator=(const umUndoRedoManager&) = delete;

    // Empties the redo list, then: a begin marker opens a batch; an end marker closes the open
    // batch (the result of EndBatch); any other state joins the open batch or the undo list.
    // False for null.
    bool AddState(std::unique_ptr<umUndoRedoState> state);
    void BeginBatch(int32_t descriptionId);
    // Closes the innermost open batch.  False when none is open, when it collected nothing
    // (nothing is added), or when `descriptionId` is not the one it was opened with: its states
    // are then still kept, as one step under the opening description, since the document holds
    // their changes.
    bool EndBatch(int32_t descriptionId);

    // Newest undo state (redo state) back (forward) through the document; the state moves to
    // the other list.  True without a change when a monitor takes the step over.  False with
    // nothing changed for an empty list or an open batch.  A state that fails empties both
    // lists: the document no longer matches the recorded steps.
    bool Undo(gxCadDocument* document);
    bool Redo(gxCadDocument* document);

    // The newest undo state, taken off the list (the redo list is emptied); null while a batch is
    // open or when there is none.
    std::unique_ptr<umUndoRedoState> PopLastState();
    // Deletes every state, open batches included.
    void ClearAll();
    void ClearRedoStates();

    int GetTotalSize() const;
    // Null QString when the list is empty.
    QString GetUndoDescription() const;
    QString GetRedoDescription() const;
    // "Undo %s" with the description, or the plain "Undo" when there is nothing to undo.
    QString GetUndoMenuText() const;
    QString GetRedoMenuText() const;
    // The newest undo state's id; false and nil when there is none.
    bool GetLastStateId(UUID& id) const;

    int GetBatchDepth() const { return int(m_openBatches.size()); }
    int GetUndoCount() const { return int(m_undo.size()); }
    int GetRedoCount() const { return int(m_redo.size()); }
    // i from 0 (newest); null out of range.
    const umUndoRedoState* GetUndoState(int i) const;
    const umUndoRedoState* GetRedoState(int i) const;
    int GetSizeLimit() const { return m_sizeLimit; }
    void SetSizeLimit(int bytes) { m_sizeLimit = bytes; }

private:
    struct OpenBatch {
        int32_t descriptionId;
        std::vector<std::unique_ptr<umUndoRedoState>> members; // oldest first
    };

    bool Commit(std::unique_ptr<umUndoRedoState> state);
    void TrimFor(int newSize);

    std::deque<std::unique_ptr<umUndoRedoState>> m_undo; // newest at the front
    std::deque<std::unique_ptr<umUndoRedoState>> m_redo; // most recently undone at the front
    std::vector<OpenBatch> m_openBatches;                // innermost last
    int m_sizeLimit = kDefaultSizeLimit;
};

// Brackets one user action as one undo step on every path out of a scope.
class umUndoBatch {
public:
    umUndoBatch(umUndoRedoManager& manager, int32_t descriptionId);
    ~umUndoBatch();
    umUndoBatch(const umUndoBatch&) = delete;
    umUndoBatch& operator=(const umUndoBatch&) = delete;

    // Closes the batch now; the result of EndBatch.  Later calls return false.
    bool Close();

private:
    umUndoRedoManager& m_manager;
    int32_t m_descriptionId;
    bool m_open = true;
};
