#pragma once
// Observer of the toolpath manager: the toolpath list, the simulation and save forms and the
// document follow the job's toolpaths through it.  A monitor attaches at construction (to a
// manager or none) and detaches when destroyed; the manager never owns it.
class mcToolpath;
class mcToolpathManager;

class mcToolpathMonitor {
public:
    explicit mcToolpathMonitor(mcToolpathManager* manager = nullptr);
    virtual ~mcToolpathMonitor();
    mcToolpathMonitor(const mcToolpathMonitor&) = delete;
    mcToolpathMonitor& operator=(const mcToolpathMonitor&) = delete;

    // Detaches from a previous manager first.  True.
    virtual bool Attach(mcToolpathManager* manager);
    // True (also when not attached).
    virtual bool Detach();
    mcToolpathManager* GetManager() const { return m_manager; }

    // The notices; nothing by default.
    virtual void OnToolpathAdded(mcToolpath* toolpath);
    // While the toolpath still exists, just before it leaves the list.
    virtual void OnToolpathDeleted(mcToolpath* toolpath);
    virtual void OnToolpathChanged(mcToolpath* toolpath);
    // Null when there is no current toolpath.
    virtual void OnCurrentToolpathChanged(mcToolpath* toolpath);
    virtual void OnToolpathListChanged();

private:
    friend class mcToolpathManager;
    mcToolpathManager* m_manager = nullptr;
};
