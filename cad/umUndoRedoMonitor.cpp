/*
 * Keeps the live monitors in an intrusive linked list, newest at the head, and polls them until
 * one takes the step over. A monitor that overrides neither question lets both steps go on.
 */
#include "cad/umUndoRedoMonitor.h"

namespace {
umUndoRedoMonitor* g_undoMonitorHead = nullptr;
} // namespace

umUndoRedoMonitor::umUndoRedoMonitor() : m_next(g_undoMonitorHead) {
    g_undoMonitorHead = this;
}

// Walks the links rather than the monitors, so the head and a later entry unlink the same way and
// monitors may go in any order.
umUndoRedoMonitor::~umUndoRedoMonitor() {
    for (umUndoRedoMonitor** link = &g_undoMonitorHead; *link; link = &(*link)->m_next) {
        if (*link == this) {
            *link = m_next;
            break;
        }
    }
}

bool umUndoRedoMonitor::BeforeUndo(umUndoRedoManager*, const umUndoRedoState*) {
    return false;
}

bool umUndoRedoMonitor::BeforeRedo(umUndoRedoManager*, const umUndoRedoState*) {
    return false;
}

bool umUndoRedoMonitor::QueryVeto(Step step, umUndoRedoManager* manager, const umUndoRedoState* state) {
    for (umUndoRedoMonitor* monitor = g_undoMonitorHead; monitor; monitor = monitor->m_next) {
        const bool takenOver =
            step == Step::Undo ? monitor->BeforeUndo(manager, state) : monitor->BeforeRedo(manager, state);
        if (takenOver)
            return true;
    }
    return false;
}
