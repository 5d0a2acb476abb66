#include "machining/umToolpathCreateState.h"

#include "machining/mcToolpathManager.h"

umToolpathCreateState::umToolpathCreateState(int32_t descriptionId, const mcToolpath* toolpath,
                                             mcToolpathManager* manager)
    : umUndoRedoState(descriptionId), m_manager(manager) {
    if (toolpath)
        m_toolpathId = toolpath->GetId();
}

umToolpathCreateState::~umToolpathCreateState() = default;

bool umToolpathCreateState::Undo(gxCadDocument*) {
    if (m_manager && !m_held)
        m_held = m_manager->TakeToolpath(m_toolpathId, &m_index);
    return true;
}

bool umToolpathCreateState::Redo(gxCadDocument*) {
    if (!m_held)
        return true;
    if (!m_manager || !m_manager->PutToolpathBack(m_held, m_index))
        return false;
    m_held.reset();
    return true;
}

int umToolpathCreateState::GetSize() const {
    return kBaseSize + (m_held ? m_held->GetMoveByteCount() : 0);
}
