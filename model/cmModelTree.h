#pragma once
// The 3D components of a job: a root group whose descendants are the placed components, and a
// model list of shared model nodes, each with the count of the instances that use it.  The tree
// adds, removes, reorders, selects and renders its nodes and tells its monitors about every
// change.  All of it runs on the GUI thread; only Render evaluates the tree on worker threads,
// during which the tree must not change.
//
// Archive (version 2): the root's own Serialize in place (not as an object), the number of model
// entries, each entry as an object (zmmObjectNode: version 1, reference count, the node).  As every
// node names its parent as an object reference, the first top-level node's record holds a second
// copy of the root; reading throws that copy away.  Reading checks the whole form before it owns
// anything: each node may appear once in the tree and once more at most as the copy's child, a
// model node only in the model list.  A broken form is an ArchiveError, never a half-owned tree.
#include "model/cmGroupNode.h"

#include <memory>
#include <vector>

class cmModelTree;
class cmMeshModel;
class cmModelTreeMonitorRegistry;

// A model node with its reference count.
class zmmObjectNode : public SerialObject {
    GX_DECLARE_SERIAL(zmmObjectNode)
public:
    static constexpr int32_t kVersion = 1;

    zmmObjectNode() = default;
    explicit zmmObjectNode(std::unique_ptr<cmObjectNode> node) : m_node(std::move(node)) {}

    void Serialize(Archive& ar) override;

    cmObjectNode* GetNode() const { return m_node.get(); }
    std::unique_ptr<cmObjectNode> TakeNode() { return std::move(m_node); }
    int32_t GetCount() const { return m_count; }
    void SetCount(int32_t count) { m_count = count; }
    // The node named by the record, held by the archive until the tree takes it.
    cmObjectNode* GetLoadedNode() const { return m_loaded; }
    void AdoptLoadedNode(std::unique_ptr<cmObjectNode> node) {
        m_node = std::move(node);
        m_loaded = nullptr;
    }

private:
    std::unique_ptr<cmObjectNode> m_node;
    int32_t m_count = 0;
    cmObjectNode* m_loaded = nullptr; // not owned
};

// Observer of one tree; every notice is empty unless overridden.
class cmModelTreeMonitor {
public:
    // Joins the registry when one is given (AttachAllMonitors reaches the monitors through it).
    explicit cmModelTreeMonitor(cmModelTreeMonitorRegistry* registry = nullptr);
    cmModelTreeMonitor(const cmModelTreeMonitor&) = delete;
    cmModelTreeMonitor& operator=(const cmModelTreeMonitor&) = delete;
    virtual ~cmModelTreeMonitor();

    virtual bool Attach(cmModelTree* tree);
    virtual bool Detach();
    virtual void OnNodeAdded(cmObjectNode*) {}
    virtual void OnNodeRemoved(cmObjectNode*) {}
    virtual void OnNodeChanged(cmObjectNode*) {}
    virtual void OnNodeRenamed(cmObjectNode*) {}
    virtual void OnNodeSelected(cmObjectNode*) {}
    virtual void OnNodeDeselected(cmObjectNode*) {}
    virtual void OnComponentActivated(cmObjectNode*) {}
    virtual void OnNodeIdChanged(cmObjectNode*, const GUID& oldId) {}
    virtual void OnComponentDeactivated(cmObjectNode*) {}
    virtual void OnTreeChanged() {}
    virtual void OnCompositeModelUpdated() {}
    virtual void OnNodeShown(cmObjectNode*) {}
    virtual void OnNodeHidden(cmObjectNode*) {}

    cmModelTree* GetTree() const { return m_tree; }

private:
    friend class cmModelTree;
    friend class cmModelTreeMonitorRegistry;
    cmModelTree* m_tree = nullptr;
    cmModelTreeMonitorRegistry* m_registry = nullptr;
};

// Every monitor that joined, in the order they were made; the document attaches them all to each
// new tree it makes.
class cmModelTreeMonitorRegistry {
public:
    cmModelTreeMonitorRegistry() = default;
    cmModelTreeMonitorRegistry(const cmModelTreeMonitorRegistry&) = delete;
    cmModelTreeMonitorRegistry& operator=(const cmModelTreeMonitorRegistry&) = delete;
    ~cmModelTreeMonitorRegistry();

    void Join(cmModelTreeMonitor* monitor) { m_monitors.push_back(monitor); }
    void Leave(cmModelTreeMonitor* monitor);
    const std::vector<cmModelTreeMonitor*>& Monitors() const { return m_monitors; }

private:
    std::vector<cmModelTreeMonitor*> m_monitors;
};

enum class cmTreeNotice : int {
    NodeAdded = 0,
    NodeRemoved = 1,
    NodeChanged = 2,
    ComponentActivated = 3,
    ComponentDeactivated = 4,
    NodeSelected = 5,
    NodeDeselected = 6,
    NodeIdChanged = 7,
    TreeChanged = 8,
    CompositeModelUpdated = 9,
    NodeShown = 10,
    NodeHidden = 11,
    NodeRenamed = 12,
};

class cmModelTree : public SerialObject {
    GX_DECLARE_SERIAL(cmModelTree)
public:
    static constexpr int32_t kVersion = 2;

    cmModelTree();
    ~cmModelTree() override;
    cmModelTree(const cmModelTree&) = delete;
    cmModelTree& operator=(const cmModelTree&) = delete;

    void Serialize(Archive& ar) override;

    // ---- nodes ---------------------------------------------------------------------------------
    // Into the root, or the group with `parentId` (which must be a group).  The tree owns a node
    // it took; a refused node stays with the caller.
    virtual bool AddNode(std::unique_ptr<cmObjectNode>& node, bool atTail, const GUID* parentId);
    virtual bool InsertNodeAfter(std::unique_ptr<cmObjectNode>& node, const GUID& siblingId);
    virtual bool InsertNodeBefore(std::unique_ptr<cmObjectNode>& node, const GUID& siblingId);
    // A new instance of a copy of the instance's model, placed after it; the old one stays.
    virtual cmObjectNode* MakeInstanceUnique(cmObjectNode* instance);
    virtual std::unique_ptr<cmObjectNode> RemoveNode(const GUID& id);
    virtual int DeleteInstancesOf(const GUID& modelId);
    virtual void SelectNode(const GUID& id, bool selected);
    virtual void OnNodeVisibilityChanged(const GUID& id, bool visible);
    virtual cmMeshModel* GetWorkingModel() { return nullptr; }
    virtual cmMeshModel* GetOverlayModel() { return nullptr; }
    virtual int GetOverlayMode() { return 0; }

    cmGroupNode& Root() { return m_root; }
    const cmGroupNode& Root() const { return m_root; }
    cmObjectNode* FindNode(const GUID& id) const { return m_root.FindNode(id, true); }
    bool IsEmpty() const { return m_root.GetChildren().empty(); }
    void UpdateRootBounds() { m_root.UpdateBounds(); }
    void GetSelectedNodes(std::vector<cmObjectNode*>& nodes, bool recursive) const {
        m_root.GetSelectedNodes(nodes, recursive);
    }
    void GetSelectedNodeIds(std::vector<GUID>& ids, bool recursive) const {
        m_root.GetSelectedNodeIds(ids, recursive);
    }
    bool GetPreviousNodeId(const GUID& id, GUID& previous) const {
        return m_root.GetPreviousChildId(id, previous);
    }
    bool GetChildIds(std::vector<GUID>& ids, const GUID& groupId) const;
    bool ReorderNodes(const std::vector<GUID>& ids, const GUID& groupId);
    void ClearMarks();
    // The last top-level node that changed the height at p (the one that shows there).
    cmObjectNode* FindTopNodeAt(const gePoint2& p);
    bool Render(cmMeshModel* grid, z3dTextureImage* texture, z3dColourSetterMap* colourMap, bool markedOnly,
                utProgressBar* progress);
    // Repairs parent fields and reference counts after loading; false when anything was wrong.
    bool VerifyReferenceCounts();

    // ---- model list ----------------------------------------------------------------------------
    bool AddModelNode(std::unique_ptr<cmObjectNode>& node);
    zmmObjectNode* FindModelEntry(const GUID& id) const;
    cmObjectNode* FindModelNode(const GUID& id) const;
    bool AddReference(const GUID& id);
    bool ReleaseReference(const GUID& id, bool purge);
    bool PurgeUnreferenced();
    bool TakeUnreferencedNodes(std::vector<std::unique_ptr<cmObjectNode>>& nodes);
    std::unique_ptr<cmObjectNode> TakeModelNode(const GUID& id);
    const std::vector<std::unique_ptr<zmmObjectNode>>& ModelEntries() const { return m_models; }

    // ---- monitors ------------------------------------------------------------------------------
    bool AddMonitor(cmModelTreeMonitor* monitor);
    bool RemoveMonitor(cmModelTreeMonitor* monitor);
    void RemoveAllMonitors();
    void NotifyMonitors(cmTreeNotice kind, cmObjectNode* node, const GUID* oldId = nullptr);
    void NotifyNodeChanged(const GUID& id);
    void NotifyNodeRenamed(const GUID& id);
    void NotifyNodeIdChanged(const GUID& newId, const GUID& oldId);
    // Every monitor of the registry attached here, then OnTreeChanged to all.
    bool AttachAllMonitors(cmModelTreeMonitorRegistry& registry);
    bool IsNotifying() const { return m_notify; }
    void SetNotifying(bool notify) { m_notify = notify; }

protected:
    // Reads model entries (as a version-2 manager stores them) into the list; the nodes are
    // adopted by AdoptLoadedModels.
    void ReadModelEntries(Archive& ar, int32_t count);
    // Takes the nodes of the entries read since `first` from the archive; throws ArchiveError for
    // a node the tree already holds or the archive does not.
    void AdoptLoadedModels(Archive& ar, size_t first);
    // Frees the model entries (the manager deletes what no instance uses first).
    void DeleteModelEntries() { m_models.clear(); }

private:
    void AdoptLoadedTree(Archive& ar);

    uint8_t m_spare = 0;
    bool m_notify = true;
    cmGroupNode m_root;
    std::vector<std::unique_ptr<zmmObjectNode>> m_models;
    std::vector<cmModelTreeMonitor*> m_monitors; // not owned
};
