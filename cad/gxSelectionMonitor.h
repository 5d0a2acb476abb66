#pragma once
// Observer of the selection list: forms, the node-editing tool and others add it as a further
// base.  A monitor follows one selection list at a time and detaches itself when destroyed.
class gxCadObject;
class gxSelectionList;

class gxSelectionMonitor {
public:
    gxSelectionMonitor() = default;
    virtual ~gxSelectionMonitor();
    gxSelectionMonitor(const gxSelectionMonitor&) = delete;
    gxSelectionMonitor& operator=(const gxSelectionMonitor&) = delete;

    // Asked before an object is selected; false vetoes it.
    virtual bool CanSelect(gxCadObject* object);
    virtual void OnObjectAdded(gxCadObject* object);
    virtual void OnObjectRemoved(gxCadObject* object);
    virtual void OnSelectionChanged();
    virtual void OnSelectionTransformed();
    virtual void OnSelectionCleared();
    virtual void OnSelectionEdited();

    // Links the monitor at the head of the list's monitors (leaving another list first); false
    // for null or the list it is already attached to.
    // Attach and Detach are defined with the list (gxSelectionList.cpp).
    bool Attach(gxSelectionList* list);
    void Detach();
    gxSelectionList* GetSelectionList() const { return m_list; }

private:
    friend class gxSelectionList;
    gxSelectionList* m_list = nullptr;
};
