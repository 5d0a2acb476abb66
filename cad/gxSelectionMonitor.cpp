#include "cad/gxSelectionMonitor.h"

#include "cad/gxSelectionList.h"

gxSelectionMonitor::~gxSelectionMonitor() {
    Detach();
}

bool gxSelectionMonitor::CanSelect(gxCadObject*) {
    return true;
}
void gxSelectionMonitor::OnObjectAdded(gxCadObject*) {}
void gxSelectionMonitor::OnObjectRemoved(gxCadObject*) {}
void gxSelectionMonitor::OnSelectionChanged() {}
void gxSelectionMonitor::OnSelectionTransformed() {}
void gxSelectionMonitor::OnSelectionCleared() {}
void gxSelectionMonitor::OnSelectionEdited() {}

bool gxSelectionMonitor::Attach(gxSelectionList* list) {
    if (!list || list == m_list)
        return false;
    return list->AddMonitor(this);
}

void gxSelectionMonitor::Detach() {
    if (m_list)
        m_list->RemoveMonitor(this);
}
