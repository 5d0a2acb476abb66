/*
 * Keeps two lists of states, each with its newest at the front, and passes a state from one front
 * to the other as it is undone or redone. Open batches form a stack: a new state joins the
 * innermost one, and closing a batch wraps its members into one composite that goes to the
 * enclosing batch or, at the outermost level, to the undo list. A new state or batch discards the
 * redo list. A step that fails empties everything, because the remaining states build on a drawing
 * that was not reached.
 */
#include "cad/umUndoRedoManager.h"

#include "cad/umUndoRedoMonitor.h"

namespace {
QString MenuText(int32_t formatId, int32_t plainId, const QString& description) {
    // Null, not merely empty, picks the plain text: the description getters return a null QString
    // when their list is empty.
    if (description.isNull())
        return umDescriptionText(plainId);
    QString format = umDescriptionText(formatId);
    return format.replace(QStringLiteral("%s"), description);
}
} // namespace

umUndoRedoManager::~umUndoRedoManager() {
    ClearAll();
}

bool umUndoRedoManager::AddState(std::unique_ptr<umUndoRedoState> state) {
    if (!state)
        return false;
    ClearRedoStates();
    // Markers are not stored. They open or close a batch and are destroyed on return.
    if (state->IsBatchMarker()) {
        const auto* marker = static_cast<const umBatchUndoRedoState*>(state.get());
        if (marker->IsBegin()) {
            BeginBatch(marker->GetDescriptionId());
            return true;
        }
        return EndBatch(marker->GetDescriptionId());
    }
    return Commit(std::move(state));
}

void umUndoRedoManager::BeginBatch(int32_t descriptionId) {
    ClearRedoStates();
    m_openBatches.push_back(OpenBatch{descriptionId, {}});
}

bool umUndoRedoManager::EndBatch(int32_t descriptionId) {
    if (m_openBatches.empty())
        return false;
    // The batch leaves the stack before Commit runs; otherwise the composite would be added to the
    // very batch being closed.
    OpenBatch batch = std::move(m_openBatches.back());
    m_openBatches.pop_back();
    // An empty batch leaves no undo entry and gives false even when the ids agree.
    if (batch.members.empty())
        return false;
    // A differing id is only reported. The members are still committed, under the id the batch was
    // opened with.
    const bool matches = batch.descriptionId == descriptionId;
    Commit(std::make_unique<umCompositeUndoRedoState>(batch.descriptionId, std::move(batch.members)));
    return matches;
}

bool umUndoRedoManager::Commit(std::unique_ptr<umUndoRedoState> state) {
    // Inside a batch nothing is trimmed. With B opened inside A, closing B adds one composite to
    // A's members, and closing A puts a single entry on the undo list.
    if (!m_openBatches.empty()) {
        m_openBatches.back().members.push_back(std::move(state));
        return true;
    }
    TrimFor(state->GetSize());
    m_undo.push_front(std::move(state));
    return true;
}

void umUndoRedoManager::TrimFor(int newSize) {
    if (m_sizeLimit <= 0)
        return;
    long long total = GetTotalSize();
    // Drops the oldest states first. With a limit of 100, a total of 90 and a new state of 30,
    // removing an oldest state of 25 leaves 65 + 30 = 95, which fits. The loop also stops at
    // kMinimumKept entries, so a very large state is still added and may exceed the limit.
    while (total + newSize > m_sizeLimit && int(m_undo.size()) > kMinimumKept) {
        total -= m_undo.back()->GetSize();
        m_undo.pop_back();
    }
}

bool umUndoRedoManager::Undo(gxCadDocument* document) {
    const umUndoRedoState* newest = m_undo.empty() ? nullptr : m_undo.front().get();
    // Monitors are asked first, even when the list is empty or a batch is open. A veto returns
    // true with both lists unchanged, so true does not prove that a step ran.
    if (umUndoRedoMonitor::QueryVeto(umUndoRedoMonitor::Step::Undo, this, newest))
        return true;
    if (m_undo.empty() || !m_openBatches.empty())
        return false;
    // While it runs, the state is in neither list; on failure it is destroyed with the rest.
    std::unique_ptr<umUndoRedoState> state = std::move(m_undo.front());
    m_undo.pop_front();
    if (!state->Undo(document)) {
        ClearAll();
        return false;
    }
    m_redo.push_front(std::move(state));
    return true;
}

bool umUndoRedoManager::Redo(gxCadDocument* document) {
    const umUndoRedoState* newest = m_redo.empty() ? nullptr : m_redo.front().get();
    if (umUndoRedoMonitor::QueryVeto(umUndoRedoMonitor::Step::Redo, this, newest))
        return true;
    if (m_redo.empty() || !m_openBatches.empty())
        return false;
    std::unique_ptr<umUndoRedoState> state = std::move(m_redo.front());
    m_redo.pop_front();
    if (!state->Redo(document)) {
        ClearAll();
        return false;
    }
    // Straight back onto the undo list: no trimming, the rest of the redo list stays.
    m_undo.push_front(std::move(state));
    return true;
}

std::unique_ptr<umUndoRedoState> umUndoRedoManager::PopLastState() {
    if (!m_openBatches.empty() || m_undo.empty())
        return nullptr;
    // The redo states follow the one being handed out, so they cannot outlive it. The state goes
    // to the caller without being undone.
    ClearRedoStates();
    std::unique_ptr<umUndoRedoState> state = std::move(m_undo.front());
    m_undo.pop_front();
    return state;
}

void umUndoRedoManager::ClearAll() {
    ClearRedoStates();
    m_undo.clear();
    // Members collected so far are lost, and a batch scope still open gets false from EndBatch
    // when it closes.
    m_openBatches.clear();
}

void umUndoRedoManager::ClearRedoStates() {
    m_redo.clear();
}

int umUndoRedoManager::GetTotalSize() const {
    int total = 0;
    // Members of open batches are not counted until their composite reaches the undo list.
    for (const auto& state : m_undo)
        total += state->GetSize();
    for (const auto& state : m_redo)
        total += state->GetSize();
    return total;
}

QString umUndoRedoManager::GetUndoDescription() const {
    return m_undo.empty() ? QString() : m_undo.front()->GetDescription();
}

QString umUndoRedoManager::GetRedoDescription() const {
    return m_redo.empty() ? QString() : m_redo.front()->GetDescription();
}

QString umUndoRedoManager::GetUndoMenuText() const {
    return MenuText(kUmUndoFormatId, kUmUndoPlainId, GetUndoDescription());
}

QString umUndoRedoManager::GetRedoMenuText() const {
    return MenuText(kUmRedoFormatId, kUmRedoPlainId, GetRedoDescription());
}

bool umUndoRedoManager::GetLastStateId(UUID& id) const {
    if (m_undo.empty()) {
        // The id is overwritten on failure too, so the caller does not keep an earlier value.
        id = UUID{};
        return false;
    }
    id = m_undo.front()->GetId();
    return true;
}

const umUndoRedoState* umUndoRedoManager::GetUndoState(int i) const {
    // Index 0 is the state the next undo would take.
    return i >= 0 && i < int(m_undo.size()) ? m_undo[size_t(i)].get() : nullptr;
}

const umUndoRedoState* umUndoRedoManager::GetRedoState(int i) const {
    return i >= 0 && i < int(m_redo.size()) ? m_redo[size_t(i)].get() : nullptr;
}

// ---- umUndoBatch --------------------------------------------------------------------------------

umUndoBatch::umUndoBatch(umUndoRedoManager& manager, int32_t descriptionId)
    : m_manager(manager), m_descriptionId(descriptionId) {
    m_manager.BeginBatch(descriptionId);
}

umUndoBatch::~umUndoBatch() {
    Close();
}

bool umUndoBatch::Close() {
    if (!m_open)
        return false;
    // Cleared first so that the destructor, after an explicit Close, does not end an enclosing
    // batch. Nested scopes must close innermost first, as EndBatch takes the top of the stack
    // whatever the id.
    m_open = false;
    return m_manager.EndBatch(m_descriptionId);
}
