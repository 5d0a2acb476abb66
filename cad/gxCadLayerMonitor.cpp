/*
 * Keeps each monitor in one program-wide list from construction to destruction, whichever manager
 * it is attached to, so that AttachAllToManager can also reach monitors that have none. The event
 * handlers are empty, so a derived class overrides just those it needs.
 */
#include "cad/gxCadLayerMonitor.h"

#include "cad/gxCadLayerManager.h"
#include "cad/gxMonitorList.h"

namespace {
// Every monitor that exists, in creation order.
gxMonitorList<gxCadLayerMonitor>& AllMonitors() {
    static gxMonitorList<gxCadLayerMonitor> monitors;
    return monitors;
}
} // namespace

gxCadLayerMonitor::gxCadLayerMonitor(gxCadLayerManager* manager) {
    AllMonitors().AddTail(this);
    if (manager)
        manager->AddMonitor(this);
}

gxCadLayerMonitor::~gxCadLayerMonitor() {
    if (m_manager)
        m_manager->RemoveMonitor(this);
    AllMonitors().Remove(this);
}

void gxCadLayerMonitor::OnLayerAdded(gxCadLayer*) {}
void gxCadLayerMonitor::OnLayerRemoved(gxCadLayer*) {}
void gxCadLayerMonitor::OnLayerChanged(gxCadLayer*) {}
void gxCadLayerMonitor::OnActiveLayerChanged(gxCadLayer*) {}
void gxCadLayerMonitor::OnLayersChanged() {}

void gxCadLayerMonitor::AttachAllToManager(gxCadLayerManager* manager) {
    if (manager) {
        AllMonitors().Notify([manager](gxCadLayerMonitor& monitor) {
            if (!monitor.m_manager)
                manager->AddMonitor(&monitor);
        });
    }
    // Runs for a null manager too, and reaches monitors that already had a manager.
    AllMonitors().Notify([](gxCadLayerMonitor& monitor) { monitor.OnLayersChanged(); });
}

int gxCadLayerMonitor::GetMonitorCount() {
    return AllMonitors().Count();
}
