/*
 * Keeps an observer linked to at most one manager: attaching drops the previous link first, and
 * destruction removes the last one. The notices have empty bodies, so a derived observer overrides
 * just those it needs.
 */
#include "machining/mcToolpathMonitor.h"

#include "machining/mcToolpathManager.h"

mcToolpathMonitor::mcToolpathMonitor(mcToolpathManager* manager) {
    // During construction this runs the base Attach and Detach, not a derived override.
    if (manager)
        Attach(manager);
}

mcToolpathMonitor::~mcToolpathMonitor() {
    if (m_manager) {
        m_manager->RemoveMonitor(this);
        m_manager = nullptr;
    }
}

bool mcToolpathMonitor::Attach(mcToolpathManager* manager) {
    Detach();
    m_manager = manager;
    if (manager)
        manager->AddMonitor(this);
    return true;
}

bool mcToolpathMonitor::Detach() {
    if (m_manager) {
        m_manager->RemoveMonitor(this);
        m_manager = nullptr;
    }
    return true;
}

void mcToolpathMonitor::OnToolpathAdded(mcToolpath*) {}
void mcToolpathMonitor::OnToolpathDeleted(mcToolpath*) {}
void mcToolpathMonitor::OnToolpathChanged(mcToolpath*) {}
void mcToolpathMonitor::OnCurrentToolpathChanged(mcToolpath*) {}
void mcToolpathMonitor::OnToolpathListChanged() {}
