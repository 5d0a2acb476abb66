/*
 * Keeps placed nodes under m_root and shared model nodes in m_models, and ties the two together by
 * model id: AddReference and ReleaseReference move the count in a model's entry as instances come
 * and go. A model must be listed with AddModelNode before its users can be counted. AddNode and
 * the two insert methods change the root first and notify the monitors only once the node is in
 * place. Loading has two phases: the records are read while the archive still owns the nodes, then
 * AdoptLoadedTree and AdoptLoadedModels, in that order, move the ownership over.
 */
#include "model/cmModelTree.h"

#include "model/cmActiveComponentNode.h"
#include "model/cmInstanceNode.h"
#include "model/cmMeshModel.h"
#include "model/cmModelNode.h"
#include "platform/Archive.h"
#include "util/uiFileLoadSaveProgress.h"
#include "util/utUuid.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

GX_IMPLEMENT_SERIAL(zmmObjectNode, SerialObject, 1)
GX_IMPLEMENT_SERIAL_VERSIONABLE(cmModelTree, SerialObject, 1)

namespace {
const char* const kCorruptTree = "cmModelTree::Serialize - corrupt tree";

// Every node of a group's subtree, each once; false for a node listed twice or not held by the
// archive (it would get two owners).
bool CollectLoaded(const cmGroupNode& group, const Archive& ar, std::set<const cmObjectNode*>& seen,
                   int depth) {
    // Bounds the recursion, so a deeply nested archive is refused instead of exhausting the stack.
    // The root's own children are checked at depth 0.
    if (depth > kCmMaxTreeDepth)
        return false;
    for (const cmObjectNode* child : group.GetChildren()) {
        // The insert into `seen` also ends a cycle: a group listed somewhere below itself is met a
        // second time and refused before the walk descends again.
        if (!ar.IsPooled(child) || !seen.insert(child).second)
            return false;
        if (const auto* inner = dynamic_cast<const cmGroupNode*>(child))
            if (!CollectLoaded(*inner, ar, seen, depth + 1))
                return false;
    }
    return true;
}

// Moves a checked subtree from the archive to its groups. CollectLoaded must have accepted the
// whole tree first, because nothing is tested here and each node may be taken only once.
void TakeLoaded(cmGroupNode& group, Archive& ar) {
    for (cmObjectNode* child : group.GetChildren()) {
        ar.TakePooledObject(child).release(); // owned by the group from AdoptChildren on
        // Inner groups finish first, so by the time a group adopts its children, everything below
        // them has already left the archive.
        if (auto* inner = dynamic_cast<cmGroupNode*>(child))
            TakeLoaded(*inner, ar);
    }
    group.AdoptChildren();
}
} // namespace

// ---- zmmObjectNode -----------------------------------------------------------------------------

void zmmObjectNode::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kVersion << m_count;
        ar.WriteObject(m_node.get());
        uiFileLoadSaveProgress::StepActive();
        return;
    }
    ar.ReadVersion(kVersion, "zmmObjectNode::Serialize");
    ar >> m_count;
    // An empty m_node marks the entry as not yet adopted. Until AdoptLoadedNode fills it, GetNode
    // returns null and the lookups by id pass over this entry.
    m_node.reset();
    m_loaded = ar.ReadPooledObject<cmObjectNode>();
    uiFileLoadSaveProgress::StepActive();
}

// ---- monitors ----------------------------------------------------------------------------------

cmModelTreeMonitor::cmModelTreeMonitor(cmModelTreeMonitorRegistry* registry) : m_registry(registry) {
    if (m_registry)
        m_registry->Join(this);
}

// Leaves both lists that hold a bare pointer to this monitor, so neither the tree nor the registry
// can call it after it is gone.
cmModelTreeMonitor::~cmModelTreeMonitor() {
    if (m_tree)
        m_tree->RemoveMonitor(this);
    if (m_registry)
        m_registry->Leave(this);
}

bool cmModelTreeMonitor::Attach(cmModelTree* tree) {
    m_tree = tree;
    return tree ? tree->AddMonitor(this) : true;
}

bool cmModelTreeMonitor::Detach() {
    if (!m_tree)
        return false;
    // RemoveMonitor already clears m_tree when the tree lists this monitor; the assignment below
    // also covers a monitor that was not listed.
    m_tree->RemoveMonitor(this);
    m_tree = nullptr;
    return true;
}

cmModelTreeMonitorRegistry::~cmModelTreeMonitorRegistry() {
    // A registry may go before its monitors. Clearing their back pointers keeps their destructors
    // from calling Leave on a dead registry.
    for (cmModelTreeMonitor* monitor : m_monitors)
        monitor->m_registry = nullptr;
}

void cmModelTreeMonitorRegistry::Leave(cmModelTreeMonitor* monitor) {
    m_monitors.erase(std::remove(m_monitors.begin(), m_monitors.end(), monitor), m_monitors.end());
}

// ---- the tree ----------------------------------------------------------------------------------

cmModelTree::cmModelTree() {
    m_root.SetOwningTree(this);
    // The qualified name picks the base class setter, even where the group class has an override
    // of its own.
    m_root.cmObjectNode::SetAppearance(kCmGroupColour);
}

cmModelTree::~cmModelTree() {
    // Clears m_tree in each attached monitor, so one that outlives the tree does not call
    // RemoveMonitor on it later. Members are destroyed in reverse order of declaration, which
    // means m_models is gone before m_root deletes its nodes; that is why the root is cut from the
    // tree first.
    RemoveAllMonitors();
    // The placed nodes go without counting down: the model list goes with them.
    m_root.SetOwningTree(nullptr);
}

bool cmModelTree::AddNode(std::unique_ptr<cmObjectNode>& node, bool atTail, const GUID* parentId) {
    if (!node)
        return false;
    cmGroupNode* target = &m_root;
    // A null parentId and the root's own id both mean the root. For other ids the cast gives null
    // both for an unknown node and for one that is not a group, and the caller keeps the node.
    if (parentId && !(*parentId == m_root.GetId())) {
        target = dynamic_cast<cmGroupNode*>(FindNode(*parentId));
        if (!target)
            return false;
    }
    // Remembered before AddChild, which empties `node` when it takes it; the notice still needs
    // the pointer.
    cmObjectNode* added = node.get();
    if (!target->AddChild(node, atTail))
        return false;
    NotifyMonitors(cmTreeNotice::NodeAdded, added);
    return true;
}

bool cmModelTree::InsertNodeAfter(std::unique_ptr<cmObjectNode>& node, const GUID& siblingId) {
    cmObjectNode* added = node.get();
    if (!m_root.InsertChildAfter(node, siblingId))
        return false;
    NotifyMonitors(cmTreeNotice::NodeAdded, added);
    return true;
}

bool cmModelTree::InsertNodeBefore(std::unique_ptr<cmObjectNode>& node, const GUID& siblingId) {
    cmObjectNode* added = node.get();
    if (!m_root.InsertChildBefore(node, siblingId))
        return false;
    NotifyMonitors(cmTreeNotice::NodeAdded, added);
    return true;
}

cmObjectNode* cmModelTree::MakeInstanceUnique(cmObjectNode* node) {
    auto* instance = dynamic_cast<cmInstanceNode*>(node);
    if (!instance)
        return nullptr;
    const GUID oldModel = instance->GetModelId();
    const auto* model = dynamic_cast<const cmModelNode*>(FindModelNode(oldModel));
    if (!model)
        return nullptr;
    // Everything that can fail for lack of a model or a copy is tried before the model list or a
    // count is touched.
    std::unique_ptr<cmObjectNode> newModel = model->CloneModelNode();
    if (!newModel)
        return nullptr;
    std::unique_ptr<cmObjectNode> copy = instance->Clone();
    auto* newInstance = dynamic_cast<cmInstanceNode*>(copy.get());
    if (!newInstance)
        return nullptr;
    // Read now because AddModelNode moves the pointer away. The new entry starts at count 0 and
    // has to be listed before AddReference can find it and raise it to 1.
    const GUID newId = newModel->GetId();
    AddModelNode(newModel);
    // Without the purge, the old model stays listed even if its count reaches zero.
    ReleaseReference(oldModel, false);
    newInstance->SetModelId(newId);
    AddReference(newId);
    if (!InsertNodeAfter(copy, instance->GetId()) && copy)
        return nullptr;
    geBox2 box;
    newInstance->ComputeBounds(box);
    return newInstance;
}

std::unique_ptr<cmObjectNode> cmModelTree::RemoveNode(const GUID& id) {
    std::unique_ptr<cmObjectNode> removed = m_root.RemoveNode(id, true);
    // `removed` still owns the node here, so monitors can look at it during the notice. The notice
    // is sent in any case, so OnNodeRemoved must accept null for when the root returned no node.
    NotifyMonitors(cmTreeNotice::NodeRemoved, removed.get());
    return removed;
}

int cmModelTree::DeleteInstancesOf(const GUID& modelId) {
    return m_root.DeleteInstancesOf(modelId, true);
}

void cmModelTree::SelectNode(const GUID& id, bool selected) {
    cmObjectNode* node = FindNode(id);
    if (!node)
        return;
    // The node's own flag is not set here in either direction; this method only sends the notice
    // and, when selecting, clears nodes selected elsewhere.
    if (!selected) {
        NotifyMonitors(cmTreeNotice::NodeDeselected, node);
        return;
    }
    std::vector<cmObjectNode*> chosen;
    GetSelectedNodes(chosen, true);
    // Selected nodes must share one parent. With A and B selected in group G, choosing C in G
    // keeps all three, while choosing D in the root finds a different parent and deselects A and
    // B.
    const bool otherGroup = std::any_of(chosen.begin(), chosen.end(), [&](const cmObjectNode* c) {
        return c->GetParent() != node->GetParent();
    });
    if (otherGroup)
        for (cmObjectNode* other : chosen)
            if (other != node)
                other->SetSelected(false);
    NotifyMonitors(cmTreeNotice::NodeSelected, node);
}

void cmModelTree::OnNodeVisibilityChanged(const GUID& id, bool visible) {
    if (cmObjectNode* node = FindNode(id))
        NotifyMonitors(visible ? cmTreeNotice::NodeShown : cmTreeNotice::NodeHidden, node);
}

bool cmModelTree::GetChildIds(std::vector<GUID>& ids, const GUID& groupId) const {
    ids.clear();
    const cmGroupNode* group = &m_root;
    if (!utUuidIsNil(&groupId)) {
        group = dynamic_cast<const cmGroupNode*>(FindNode(groupId));
        if (!group)
            return false;
    }
    for (const cmObjectNode* child : group->GetChildren())
        ids.push_back(child->GetId());
    // False also means an existing group without children, not just an unknown id. A nil groupId
    // stands for the root.
    return !ids.empty();
}

bool cmModelTree::ReorderNodes(const std::vector<GUID>& ids, const GUID& groupId) {
    if (ids.empty())
        return false;
    cmGroupNode* group = &m_root;
    if (!utUuidIsNil(&groupId)) {
        group = dynamic_cast<cmGroupNode*>(FindNode(groupId));
        if (!group)
            return false;
    }
    const bool done = group->ReorderChildren(ids);
    // Sent whether or not the group accepted the order, so OnTreeChanged does not prove that
    // anything moved.
    NotifyMonitors(cmTreeNotice::TreeChanged, nullptr);
    return done;
}

void cmModelTree::ClearMarks() {
    // Only the root's direct children are called; what lies deeper is left to each child's
    // SetMarked.
    for (cmObjectNode* child : m_root.GetChildren())
        child->SetMarked(false);
}

cmObjectNode* cmModelTree::FindTopNodeAt(const gePoint2& p) {
    if (p.IsInvalid())
        return nullptr;
    m_root.BeginEvaluation();
    cmObjectNode* answer = nullptr;
    float running = kCmNoHeight;
    const int cell[2] = {0, 0};
    for (cmObjectNode* child : m_root.GetChildren()) {
        // Each child gets the height left by those before it, and any difference counts, lower as
        // well as higher. If A brings the height to 3, B leaves it at 3 and C cuts it to 1, the
        // answer is C. It stays null when no child changes the start value.
        const float r = child->CombineHeightAt(p, running, nullptr, false, false, cell);
        if (r != running) {
            answer = child;
            running = r;
        }
    }
    m_root.EndEvaluation();
    return answer;
}

bool cmModelTree::Render(cmMeshModel* grid, z3dTextureImage* texture, z3dColourSetterMap* colourMap,
                         bool markedOnly, utProgressBar* progress) {
    if (!grid)
        return false;
    // Evaluation is opened and closed around the whole pass, as in FindTopNodeAt; EndEvaluation
    // must follow even when RenderInto reports failure.
    m_root.BeginEvaluation();
    const bool done = m_root.RenderInto(*grid, texture, colourMap, markedOnly, progress);
    m_root.EndEvaluation();
    return done;
}

// Walks the placed nodes, counts the instances per model id and compares the totals with the
// entries. A repair still returns false: with three instances of a model and a stored count of 2,
// the count becomes 3 and the result is false.
bool cmModelTree::VerifyReferenceCounts() {
    std::map<GUID, int32_t, utUuidLess> counts;
    bool failed = false;
    const std::function<void(cmGroupNode&, int)> walk = [&](cmGroupNode& group, int depth) {
        if (depth > kCmMaxTreeDepth) {
            failed = true;
            return;
        }
        for (cmObjectNode* child : group.GetChildren()) {
            if (child->GetParent() != &group) {
                child->SetParent(nullptr);
                child->SetParent(&group);
                failed = true;
            }
            if (auto* inner = dynamic_cast<cmGroupNode*>(child)) {
                walk(*inner, depth + 1);
            } else if (auto* instance = dynamic_cast<cmInstanceNode*>(child)) {
                const GUID& id = instance->GetModelId();
                // An instance that names no model has no entry to count against and is not an
                // error.
                if (utUuidIsNil(&id))
                    continue;
                const auto found = counts.find(id);
                if (found != counts.end()) {
                    ++found->second;
                } else if (FindModelNode(id)) {
                    // The model list is searched only the first time an id turns up; later
                    // instances just raise the count. An id without a model is a failure and gets
                    // no count.
                    counts[id] = 1;
                } else {
                    failed = true;
                }
            } else if (!dynamic_cast<cmActiveComponentNode*>(child)) {
                // Nodes other than groups, instances and active components are not accepted in the
                // tree. The return leaves this group only; the groups above continue their walk.
                failed = true;
                return;
            }
        }
    };
    walk(m_root, 0);
    // Stored counts are touched only after a walk without failure, because one that stopped early
    // would give totals that are too low.
    if (!failed) {
        for (const auto& [id, count] : counts) {
            zmmObjectNode* entry = FindModelEntry(id);
            if (!entry) {
                failed = true;
            } else if (entry->GetCount() != count) {
                entry->SetCount(count);
                failed = true;
            }
        }
    }
    return !failed;
}

// ---- model list --------------------------------------------------------------------------------

bool cmModelTree::AddModelNode(std::unique_ptr<cmObjectNode>& node) {
    // Ids are unique in the list, since every lookup stops at the first match. A refused node
    // stays with the caller. An accepted one starts at count 0, so a purge before the first
    // AddReference would delete it.
    if (!node || FindModelEntry(node->GetId()))
        return false;
    m_models.push_back(std::make_unique<zmmObjectNode>(std::move(node)));
    return true;
}

zmmObjectNode* cmModelTree::FindModelEntry(const GUID& id) const {
    for (const auto& entry : m_models)
        if (entry->GetNode() && entry->GetNode()->GetId() == id)
            return entry.get();
    return nullptr;
}

cmObjectNode* cmModelTree::FindModelNode(const GUID& id) const {
    const zmmObjectNode* entry = FindModelEntry(id);
    return entry ? entry->GetNode() : nullptr;
}

bool cmModelTree::AddReference(const GUID& id) {
    zmmObjectNode* entry = FindModelEntry(id);
    if (!entry)
        return false;
    entry->SetCount(entry->GetCount() + 1);
    return true;
}

bool cmModelTree::ReleaseReference(const GUID& id, bool purge) {
    // An instance without a model holds no reference, so there is nothing to release and that
    // counts as success.
    if (utUuidIsNil(&id))
        return true;
    zmmObjectNode* entry = FindModelEntry(id);
    if (!entry)
        return false;
    entry->SetCount(entry->GetCount() - 1);
    // The purge drops every entry at zero or below, not just this one, so pointers to other
    // unreferenced models become invalid too.
    if (entry->GetCount() <= 0 && purge)
        PurgeUnreferenced();
    return true;
}

bool cmModelTree::PurgeUnreferenced() {
    const size_t before = m_models.size();
    std::erase_if(m_models, [](const std::unique_ptr<zmmObjectNode>& e) { return e->GetCount() <= 0; });
    return m_models.size() != before;
}

bool cmModelTree::TakeUnreferencedNodes(std::vector<std::unique_ptr<cmObjectNode>>& nodes) {
    bool any = false;
    for (auto it = m_models.begin(); it != m_models.end();) {
        if ((*it)->GetCount() <= 0) {
            // Nodes are appended and `nodes` is not cleared first. The caller becomes the owner,
            // unlike PurgeUnreferenced, which deletes them.
            nodes.push_back((*it)->TakeNode());
            // erase returns the following entry, so the iterator advances by itself only in the
            // other branch.
            it = m_models.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    return any;
}

std::unique_ptr<cmObjectNode> cmModelTree::TakeModelNode(const GUID& id) {
    for (auto it = m_models.begin(); it != m_models.end(); ++it) {
        if ((*it)->GetNode() && (*it)->GetNode()->GetId() == id) {
            // The count is not looked at: instances that still name this id will no longer find a
            // model.
            std::unique_ptr<cmObjectNode> node = (*it)->TakeNode();
            m_models.erase(it);
            return node;
        }
    }
    return nullptr;
}

// ---- monitors ----------------------------------------------------------------------------------

bool cmModelTree::AddMonitor(cmModelTreeMonitor* monitor) {
    // A monitor is listed once at most, so it gets each notice once; a second Attach to the same
    // tree returns false.
    if (!monitor || std::find(m_monitors.begin(), m_monitors.end(), monitor) != m_monitors.end())
        return false;
    m_monitors.push_back(monitor);
    monitor->m_tree = this;
    return true;
}

bool cmModelTree::RemoveMonitor(cmModelTreeMonitor* monitor) {
    const auto found = std::find(m_monitors.begin(), m_monitors.end(), monitor);
    if (found == m_monitors.end())
        return false;
    m_monitors.erase(found);
    monitor->m_tree = nullptr;
    return true;
}

void cmModelTree::RemoveAllMonitors() {
    // Each call erases the entry it was given, so the list shrinks until it is empty.
    while (!m_monitors.empty())
        RemoveMonitor(m_monitors.back());
}

void cmModelTree::NotifyMonitors(cmTreeNotice kind, cmObjectNode* node, const GUID* oldId) {
    // Notices raised while notifying is off are dropped, not kept for later; whoever turns it back
    // on has to bring the monitors up to date.
    if (!m_notify)
        return;
    const std::vector<cmModelTreeMonitor*> monitors = m_monitors; // a monitor may detach itself
    // Works from the copy, so a monitor removed by an earlier one still gets this notice and must
    // stay alive until the loop ends. One added meanwhile waits for the next notice.
    for (cmModelTreeMonitor* m : monitors) {
        switch (kind) {
        case cmTreeNotice::NodeAdded:
            m->OnNodeAdded(node);
            break;
        case cmTreeNotice::NodeRemoved:
            m->OnNodeRemoved(node);
            break;
        case cmTreeNotice::NodeChanged:
            m->OnNodeChanged(node);
            break;
        case cmTreeNotice::ComponentActivated:
            m->OnComponentActivated(node);
            break;
        case cmTreeNotice::ComponentDeactivated:
            m->OnComponentDeactivated(node);
            break;
        case cmTreeNotice::NodeSelected:
            m->OnNodeSelected(node);
            break;
        case cmTreeNotice::NodeDeselected:
            m->OnNodeDeselected(node);
            break;
        case cmTreeNotice::NodeIdChanged:
            // Without an old id the monitor gets an all-zero GUID.
            m->OnNodeIdChanged(node, oldId ? *oldId : GUID{});
            break;
        case cmTreeNotice::TreeChanged:
            m->OnTreeChanged();
            break;
        case cmTreeNotice::CompositeModelUpdated:
            m->OnCompositeModelUpdated();
            break;
        case cmTreeNotice::NodeShown:
            m->OnNodeShown(node);
            break;
        case cmTreeNotice::NodeHidden:
            m->OnNodeHidden(node);
            break;
        case cmTreeNotice::NodeRenamed:
            m->OnNodeRenamed(node);
            break;
        }
    }
}

void cmModelTree::NotifyNodeChanged(const GUID& id) {
    if (cmObjectNode* node = FindNode(id))
        NotifyMonitors(cmTreeNotice::NodeChanged, node);
}

void cmModelTree::NotifyNodeRenamed(const GUID& id) {
    if (cmObjectNode* node = FindNode(id))
        NotifyMonitors(cmTreeNotice::NodeRenamed, node);
}

void cmModelTree::NotifyNodeIdChanged(const GUID& newId, const GUID& oldId) {
    // Looks the node up by its new id, so call this after the node has changed its id; otherwise
    // nothing is found and no notice goes out.
    if (cmObjectNode* node = FindNode(newId))
        NotifyMonitors(cmTreeNotice::NodeIdChanged, node, &oldId);
}

bool cmModelTree::AttachAllMonitors(cmModelTreeMonitorRegistry& registry) {
    for (cmModelTreeMonitor* monitor : registry.Monitors())
        monitor->Attach(this);
    // Goes to all monitors of this tree, including those attached directly and not through the
    // registry.
    NotifyMonitors(cmTreeNotice::TreeChanged, nullptr);
    return true;
}

// ---- archive -----------------------------------------------------------------------------------

void cmModelTree::ReadModelEntries(Archive& ar, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        // An entry has only its count and a pointer to a node the archive owns at this point;
        // AdoptLoadedModels must follow before the node can be found by id.
        std::unique_ptr<zmmObjectNode> entry(ar.ReadObject<zmmObjectNode>());
        if (!entry)
            throw ArchiveError(kCorruptTree);
        m_models.push_back(std::move(entry));
        uiFileLoadSaveProgress::StepActive();
    }
}

void cmModelTree::AdoptLoadedModels(Archive& ar, size_t first) {
    for (size_t i = first; i < m_models.size(); ++i) {
        zmmObjectNode& entry = *m_models[i];
        // Already owns its node, so there is nothing to take from the archive.
        if (entry.GetNode())
            continue;
        cmObjectNode* loaded = entry.GetLoadedNode();
        // A model node is a leaf kept only by its entry; a group here would need its own adoption.
        if (!loaded || dynamic_cast<cmGroupNode*>(loaded) || !ar.IsPooled(loaded))
            throw ArchiveError(kCorruptTree);
        // Taking the node out of the archive leaves one owner. A second entry naming the same node
        // then fails the IsPooled test above and throws.
        std::unique_ptr<SerialObject> taken = ar.TakePooledObject(loaded);
        entry.AdoptLoadedNode(std::unique_ptr<cmObjectNode>(static_cast<cmObjectNode*>(taken.release())));
    }
}

void cmModelTree::AdoptLoadedTree(Archive& ar) {
    std::set<const cmObjectNode*> seen;
    // The whole tree is checked before the first node changes owner, so a bad record found here
    // leaves every node with the archive.
    if (!CollectLoaded(m_root, ar, seen, 0))
        throw ArchiveError(kCorruptTree);
    TakeLoaded(m_root, ar);
}

void cmModelTree::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kVersion;
        m_root.Serialize(ar);
        ar << int32_t(m_models.size());
        for (const auto& entry : m_models)
            ar.WriteObject(entry.get());
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "cmModelTree::Serialize");
    m_models.clear();
    try {
        m_root.Serialize(ar);
        // Reading the root may have replaced its appearance, so the constructor's group colour is
        // set again.
        m_root.cmObjectNode::SetAppearance(kCmGroupColour);
        // A version 1 record has no model list; reading a count there would consume whatever
        // follows the tree in the archive.
        if (version >= 2)
            ReadModelEntries(ar, ar.ReadBoundedCount(2));
        // The tree goes first: a node that is also named as a model has then left the archive, and
        // AdoptLoadedModels refuses it instead of giving it two owners.
        AdoptLoadedTree(ar);
        AdoptLoadedModels(ar, 0);
    } catch (...) {
        // Nothing read is kept: the archive deletes the nodes it still holds.
        if (!m_root.OwnsChildren())
            m_root.ForgetChildren();
        m_root.AdoptChildren();
        m_models.clear();
        throw;
    }
}
