/*
 * Keeps the live monitors in a singly linked list threaded through the objects themselves:
 * construction puts one at the head, destruction unlinks it, and NotifyAll walks the list and
 * turns an event number into the matching virtual call.
 */
#include "cad/gxAppMonitor.h"

namespace {
gxAppMonitor* g_firstMonitor = nullptr;
} // namespace

gxAppMonitor::gxAppMonitor() : m_next(g_firstMonitor) {
    g_firstMonitor = this;
}

gxAppMonitor::~gxAppMonitor() {
    // Walks the links rather than the monitors, so removing the head needs no special case.
    for (gxAppMonitor** link = &g_firstMonitor; *link; link = &(*link)->m_next)
        if (*link == this) {
            *link = m_next;
            break;
        }
}

void gxAppMonitor::NotifyAll(int event, gxCadDocument* document, const QString& path) {
    if (event < kDocumentCreated || event > kDocumentClosed)
        return;
    // A monitor created during a call joins at the head, behind this walk, and does not hear the
    // current event.
    for (gxAppMonitor* monitor = g_firstMonitor; monitor;) {
        gxAppMonitor* next = monitor->m_next; // a monitor may end itself when told
        switch (event) {
        case kDocumentCreated:
            monitor->OnDocumentCreated(document);
            break;
        case kDocumentOpened:
            monitor->OnDocumentOpened(document, path);
            break;
        case kDocumentSaving:
            monitor->OnDocumentSaving(document, path);
            break;
        case kDocumentSaved:
            monitor->OnDocumentSaved(document, path);
            break;
        case kDocumentClosing:
            monitor->OnDocumentClosing(document);
            break;
        default:
            monitor->OnDocumentClosed();
            break;
        }
        monitor = next;
    }
}
