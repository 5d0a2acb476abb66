/*
 * Gives observers neutral defaults: a monitor accepts each object and ignores the notices, so a
 * subclass overrides only what it needs.
 */
#include "cad/gxSelectionMonitor.h"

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
