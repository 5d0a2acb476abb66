#pragma once
// Observer of a layer manager: the layer dialogs, forms and views that follow the layers add it
// as a further base.  Every monitor that exists is also kept in one program-wide list, so that a
// newly opened document can attach all of them at once.  Defined in gxCadLayerManager.cpp.
class gxCadLayer;
class gxCadLayerManager;

class gxCadLayerMonitor {
public:
    // Joins the program-wide list and, with a manager, attaches to it.
    explicit gxCadLayerMonitor(gxCadLayerManager* manager = nullptr);
    // Detaches from its manager and leaves the program-wide list.
    virtual ~gxCadLayerMonitor();
    gxCadLayerMonitor(const gxCadLayerMonitor&) = delete;
    gxCadLayerMonitor& operator=(const gxCadLayerMonitor&) = delete;

    virtual void OnLayerAdded(gxCadLayer* layer);
    virtual void OnLayerRemoved(gxCadLayer* layer);
    virtual void OnLayerChanged(gxCadLayer* layer);
    // layer may be null (no layers left).
    virtual void OnActiveLayerChanged(gxCadLayer* layer);
    virtual void OnLayersChanged();

    gxCadLayerManager* GetManager() const { return m_manager; }

    // Attaches every monitor without a manager to this one; then every monitor in the
    // program-wide list hears OnLayersChanged.  Called when a document opens or is activated.
    static void AttachAllToManager(gxCadLayerManager* manager);
    // How many monitors exist.
    static int GetMonitorCount();

private:
    friend class gxCadLayerManager;
    gxCadLayerManager* m_manager = nullptr;
};
