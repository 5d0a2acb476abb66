#pragma once
// The observers of a model, not owned.  A notice walks a snapshot of the list and skips every
// observer that left the list meanwhile, so an observer may detach itself or another one (or
// attach a new one, which hears from the next notice on) from inside a notice.
#include <algorithm>
#include <utility>
#include <vector>

template <class Monitor> class gxMonitorList {
public:
    bool Contains(const Monitor* monitor) const {
        return std::find(m_monitors.begin(), m_monitors.end(), monitor) != m_monitors.end();
    }
    // False for null or a monitor already in the list.
    bool AddHead(Monitor* monitor) { return Insert(m_monitors.begin(), monitor); }
    bool AddTail(Monitor* monitor) { return Insert(m_monitors.end(), monitor); }
    bool Remove(Monitor* monitor) {
        auto it = std::find(m_monitors.begin(), m_monitors.end(), monitor);
        if (it == m_monitors.end())
            return false;
        m_monitors.erase(it);
        return true;
    }
    bool IsEmpty() const { return m_monitors.empty(); }
    int Count() const { return int(m_monitors.size()); }
    const std::vector<Monitor*>& Monitors() const { return m_monitors; }
    // Empties the list and hands back what it held.
    std::vector<Monitor*> TakeAll() { return std::exchange(m_monitors, {}); }

    // Calls notice(monitor) for every monitor in list order.
    template <class Notice> void Notify(Notice&& notice) const {
        const std::vector<Monitor*> snapshot = m_monitors;
        for (Monitor* monitor : snapshot) {
            if (Contains(monitor))
                notice(*monitor);
        }
    }

private:
    bool Insert(typename std::vector<Monitor*>::iterator where, Monitor* monitor) {
        if (!monitor || Contains(monitor))
            return false;
        m_monitors.insert(where, monitor);
        return true;
    }

    std::vector<Monitor*> m_monitors;
};
