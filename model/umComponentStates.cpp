/*
 * Moves component nodes, their models and their previews between the component tree and the undo
 * states, so that one step can run back and forth many times. Taking out goes in one order:
 * previews while the nodes can still be found, then the nodes, then their model references, then
 * the models nobody counts any more. Putting back starts with the models, then counts and inserts
 * the nodes, and ends with the previews. Whether a state holds nodes tells it which direction may
 * run next. The grouping and envelope states keep ids and properties instead and have the manager
 * build the node again.
 */
#include "model/umComponentStates.h"

#include "cad/gxCadDocument.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxEnvelopeDistorter.h"
#include "geometry/zdContour.h"

#include "model/TolvaneModelManager.h"
#include "model/cmComponentMessages.h"
#include "model/cmDistortedInstanceNode.h"
#include "model/cmGroupNode.h"
#include "model/cmInstanceNode.h"
#include "model/cmModelHost.h"
#include "model/rlfDrawableRelief.h"
#include "util/utUuid.h"

#include <algorithm>
#include <cstdint>

namespace {
// Fixed bytes a recorded id accounts for.
constexpr int kIdBytes = 28;

// Handles a single instance directly and lets a group deal with its own references; a node of
// another type is left alone.
void ReleaseReferences(cmObjectNode& node, cmModelTree& tree) {
    if (auto* instance = dynamic_cast<cmInstanceNode*>(&node))
        instance->ReleaseReference(tree);
    else if (auto* group = dynamic_cast<cmGroupNode*>(&node))
        group->ReleaseReferences(tree);
}

void AddReferences(cmObjectNode& node, cmModelTree& tree) {
    if (auto* instance = dynamic_cast<cmInstanceNode*>(&node))
        instance->AddReference(tree);
    else if (auto* group = dynamic_cast<cmGroupNode*>(&node))
        group->AddReferences(tree);
}

// A node held outside the tree counts no model: it must not release one when it is deleted.
void ForgetReferences(cmObjectNode* node) {
    // A null node is fine here, as the cast of a null pointer gives null. The destructors rely on
    // this when they hold nothing.
    if (auto* instance = dynamic_cast<cmInstanceNode*>(node))
        instance->ClearReference();
    else if (auto* group = dynamic_cast<cmGroupNode*>(node))
        group->ClearReferences();
}

// The working model emptied without a rebuild of its own: the step rebuilds once at its end.
void ClearWorkingHeights(TolvaneModelManager& manager) {
    if (cmMeshModel* working = manager.GetWorkingModelDrawable())
        working->FillHeights(kCmNoHeight);
}

// When the lookup finds no previous node the result is a nil id, and the later insert gets that
// nil as its predecessor.
GUID PreviousTopLevel(const TolvaneModelManager& manager, const GUID& id) {
    GUID previous{};
    if (!manager.GetPreviousNodeId(id, previous))
        utUuidCreateNil(&previous);
    return previous;
}
} // namespace

// ---- umHeldPreviews ----------------------------------------------------------------------------

umHeldPreviews::umHeldPreviews() = default;
// Defined here, as are the moves below, because the header only forward declares
// cmHeldDrawingObject and the vector needs the full type to destroy or move its elements.
umHeldPreviews::~umHeldPreviews() = default;
umHeldPreviews::umHeldPreviews(umHeldPreviews&&) noexcept = default;
umHeldPreviews& umHeldPreviews::operator=(umHeldPreviews&&) noexcept = default;

// Has to run while the nodes are still in the tree, since each one is looked up by id. Ids without
// a node or a preview are skipped, so m_held may be shorter than nodeIds and its indices do not
// match.
void umHeldPreviews::Take(TolvaneModelManager& manager, const std::vector<GUID>& nodeIds) {
    for (const GUID& id : nodeIds)
        if (const cmObjectNode* node = manager.FindNode(id))
            if (cmHeldDrawingObject held = manager.TakeComponentPreview(*node); held.object)
                m_held.push_back(std::move(held));
}

// With neighbours A and B taken in that order, A's place was noted while B still stood there and
// B's after A had gone. B therefore goes back first, then A. The list ends empty, ready for the
// next Take.
void umHeldPreviews::PutBack(TolvaneModelManager& manager) {
    for (auto it = m_held.rbegin(); it != m_held.rend(); ++it)
        manager.PutBackDrawingObject(*it);
    m_held.clear();
}

// Counts two ids for each held preview, 56 bytes apiece, so three previews give 168. The drawing
// objects themselves are not included.
int umHeldPreviews::GetSize() const {
    return kIdBytes * int(2 * m_held.size());
}

// ---- umComponentCreate -----------------------------------------------------------------------

umComponentCreate::umComponentCreate(int32_t descriptionId, TolvaneModelManager* manager,
                                     const cmObjectNode& instance, bool renderOnUndo)
    : umUndoRedoState(descriptionId), m_manager(manager), m_instanceId(instance.GetId()),
      m_renderOnUndo(renderOnUndo) {
    // For any other node type m_modelId keeps its initial value; Undo makes the same cast and
    // refuses such a node.
    if (const auto* placed = dynamic_cast<const cmInstanceNode*>(&instance))
        m_modelId = placed->GetModelId();
}

umComponentCreate::~umComponentCreate() {
    ForgetReferences(m_instance.get());
}

// m_instance doubles as the flag for the undone state: while it holds a node, a second undo is
// refused, and Redo in turn needs it filled.
bool umComponentCreate::Undo(gxCadDocument*) {
    if (!m_manager || m_instance)
        return false;
    auto* node = dynamic_cast<cmInstanceNode*>(m_manager->FindNode(m_instanceId));
    // A component that has since gone into a group is no longer a child of the root, and the undo
    // stops here before it has changed anything.
    if (!node || node->GetParent() != &m_manager->Root())
        return false;
    // The node is marked just for this render, into a working model emptied beforehand. This must
    // happen before the node leaves the tree.
    if (m_renderOnUndo) {
        ClearWorkingHeights(*m_manager);
        node->SetMarked(true);
        m_manager->RenderCompositeModel();
        node->SetMarked(false);
    }
    // Both the predecessor and the preview are found through the node's id, so they are fetched
    // before RemoveNode.
    m_predecessor = PreviousTopLevel(*m_manager, m_instanceId);
    m_preview.Take(*m_manager, {m_instanceId});
    std::unique_ptr<cmObjectNode> taken = m_manager->RemoveNode(m_instanceId);
    if (!taken)
        return false;
    // The count has to drop before it is read below: a model used only here goes from 1 to 0 and
    // is taken, one shared by two components goes from 2 to 1 and stays.
    m_manager->ReleaseReference(m_modelId, false);
    // A model another component still uses stays in the tree.
    const zmmObjectNode* entry = m_manager->FindModelEntry(m_modelId);
    if (entry && entry->GetCount() <= 0)
        m_model = m_manager->TakeModelNode(m_modelId);
    m_instance = std::move(taken);
    m_manager->RedrawAndRebuild();
    return true;
}

bool umComponentCreate::Redo(gxCadDocument*) {
    if (!m_manager || !m_instance)
        return false;
    // The model returns before its reference is counted and before the instance that uses it is
    // inserted. m_model is empty when the last undo left the model in the tree.
    if (m_model && !m_manager->AddModelNode(m_model))
        return false;
    m_model.reset();
    m_manager->AddReference(m_modelId);
    // Combining depends on the order: the component goes back where it was.
    if (!m_manager->InsertNodeAfter(m_instance, m_predecessor)) {
        // An empty m_instance means the tree has taken ownership, so the redo carries on even
        // though the insert returned false. If the node is still held, the reference just added is
        // released again.
        if (m_instance) {
            m_manager->ReleaseReference(m_modelId, false);
            return false;
        }
    }
    m_preview.PutBack(*m_manager);
    // Clears the heights that the undo rendered into the working model.
    if (m_renderOnUndo)
        ClearWorkingHeights(*m_manager);
    m_manager->UpdateRootBounds();
    m_manager->RedrawAndRebuild();
    return true;
}

// 72 bytes when nothing is held; a held node and a held model add their own memory.
int umComponentCreate::GetSize() const {
    return 72 + int(m_instance ? m_instance->GetMemorySize() : 0) +
           int(m_model ? m_model->GetMemorySize() : 0);
}

// ---- umComponentMover ------------------------------------------------------------------------

umComponentMover::~umComponentMover() {
    // Nodes are still here only if the state dies while they are out of the tree. TakeOut has
    // already released their references, so deleting them must not release those a second time.
    for (auto& node : m_nodes)
        ForgetReferences(node.get());
}

// Refuses an empty id list and a second call while nodes are held. True means the pass was made,
// not that every id was taken: ids not found or not directly under the root are skipped.
bool umComponentMover::TakeOut(TolvaneModelManager& manager) {
    if (m_nodeIds.empty() || !m_nodes.empty())
        return false;
    m_previews.Take(manager, m_nodeIds);
    for (const GUID& id : m_nodeIds) {
        cmObjectNode* node = manager.FindNode(id);
        if (!node || node->GetParent() != &manager.Root())
            continue;
        // Noted after the earlier nodes have gone. Taking B and C out of A, B, C notes A for both;
        // PutBack then inserts C after A and B after A, which gives A, B, C again.
        const GUID previous = PreviousTopLevel(manager, id);
        std::unique_ptr<cmObjectNode> taken = manager.RemoveNode(id);
        if (!taken)
            continue;
        ReleaseReferences(*taken, manager);
        // The held node must not keep pointing at a parent it no longer belongs to.
        taken->SetParent(nullptr);
        // Both lists grow together and only for nodes really taken, so entry i of one belongs to
        // entry i of the other, though not to entry i of m_nodeIds.
        m_predecessors.push_back(previous);
        m_nodes.push_back(std::move(taken));
    }
    // Runs after the loop so that a model shared by two of the removed components has lost both
    // references, from 2 to 0, and is collected too.
    manager.TakeUnreferencedNodes(m_models);
    return true;
}

bool umComponentMover::PutBack(TolvaneModelManager& manager) {
    if (m_nodes.empty())
        return false;
    // Models come first, because the nodes below add references to them.
    for (auto& model : m_models)
        manager.AddModelNode(model);
    m_models.clear();
    // The test comes before the decrement takes effect in the body, so three nodes are visited as
    // 2, 1, 0 and the unsigned index never wraps inside the loop.
    for (size_t i = m_nodes.size(); i-- > 0;) {
        std::unique_ptr<cmObjectNode>& node = m_nodes[i];
        node->SetSelected(false);
        AddReferences(*node, manager);
        // As in umComponentCreate::Redo, a false result counts as failure only while the node is
        // still held here.
        if (!manager.InsertNodeAfter(node, m_predecessors[i]) && node)
            return false;
    }
    m_nodes.clear();
    m_predecessors.clear();
    // The previews belong to nodes, so they wait until all of those are back.
    m_previews.PutBack(manager);
    manager.UpdateRootBounds();
    manager.NotifyMonitors(cmTreeNotice::TreeChanged, nullptr);
    return true;
}

int umComponentMover::GetSize() const {
    // Summed in 64 bits and capped at the end, as large meshes could exceed an int. For three ids
    // with all three nodes out, the id part is 28 * (3 + 6) = 252.
    int64_t size = int64_t(kIdBytes) * int64_t(m_nodeIds.size() + 2 * m_predecessors.size());
    for (const auto& node : m_nodes)
        size += node->GetMemorySize();
    for (const auto& model : m_models)
        size += model->GetMemorySize();
    return int(std::min<int64_t>(size, INT32_MAX));
}

// ---- umComponentDelete -----------------------------------------------------------------------

umComponentDelete::umComponentDelete(TolvaneModelManager* manager, std::vector<GUID> nodeIds)
    : umUndoRedoState(kCmDeleteComponentsId), m_manager(manager), m_mover(std::move(nodeIds)) {
    // The deletion itself happens here, without the redraw and rebuild that Redo does. HasTakenOut
    // passes the result on, for example false for an empty id list.
    if (m_manager)
        m_takenOut = m_mover.TakeOut(*m_manager);
}

bool umComponentDelete::Undo(gxCadDocument*) {
    if (!m_manager)
        return false;
    const bool back = m_mover.PutBack(*m_manager);
    // Rebuilds on failure too, since PutBack may stop after some of the nodes are already in the
    // tree.
    m_manager->RedrawAndRebuild();
    return back;
}

bool umComponentDelete::Redo(gxCadDocument*) {
    if (!m_manager || !m_mover.TakeOut(*m_manager))
        return false;
    m_manager->RedrawAndRebuild();
    return true;
}

int umComponentDelete::GetSize() const {
    return kBaseSize + m_mover.GetSize();
}

// ---- umComponentsAdded -----------------------------------------------------------------------

umComponentsAdded::umComponentsAdded(int32_t descriptionId, TolvaneModelManager* manager,
                                     std::vector<GUID> nodeIds)
    : umUndoRedoState(descriptionId), m_manager(manager), m_mover(std::move(nodeIds)) {}

// The mirror image of umComponentDelete: the nodes start in the tree, so undo takes them out and a
// redo is refused until that has happened.
bool umComponentsAdded::Undo(gxCadDocument*) {
    if (!m_manager || !m_mover.TakeOut(*m_manager))
        return false;
    m_manager->RedrawAndRebuild();
    return true;
}

bool umComponentsAdded::Redo(gxCadDocument*) {
    if (!m_manager)
        return false;
    const bool back = m_mover.PutBack(*m_manager);
    m_manager->RedrawAndRebuild();
    return back;
}

int umComponentsAdded::GetSize() const {
    return kBaseSize + m_mover.GetSize();
}

// ---- umComponentGroupState -------------------------------------------------------------------

umComponentGroupState::umComponentGroupState(TolvaneModelManager* manager, const GUID& groupId,
                                             std::vector<GUID> nodeIds, std::vector<GUID> formerOrder,
                                             umHeldPreviews memberPreviews)
    : umUndoRedoState(kCmGroupComponentsId), m_manager(manager), m_groupId(groupId),
      m_nodeIds(std::move(nodeIds)), m_formerOrder(std::move(formerOrder)),
      m_memberPreviews(std::move(memberPreviews)) {}

bool umComponentGroupState::Undo(gxCadDocument*) {
    // Checked before the preview is taken, so a missing group leaves the state as it was.
    if (!m_manager || !m_manager->FindNode(m_groupId))
        return false;
    m_groupPreview.Take(*m_manager, {m_groupId});
    if (!m_manager->UngroupComponentById(m_groupId))
        return false;
    // Ungrouping need not leave the members where they stood before, hence the recorded order.
    // With no order recorded, they stay where ungrouping put them.
    if (!m_formerOrder.empty())
        m_manager->ReorderNodes(m_formerOrder, GUID{});
    m_memberPreviews.PutBack(*m_manager);
    m_manager->RedrawAndRebuild();
    return true;
}

bool umComponentGroupState::Redo(gxCadDocument*) {
    if (!m_manager)
        return false;
    // Taken before grouping and kept until the next undo hands them back to the members.
    m_memberPreviews.Take(*m_manager, m_nodeIds);
    cmGroupNode* group = m_manager->GroupComponents(m_nodeIds, nullptr, true, kCmGroupSuffixId);
    if (!group)
        return false;
    // The group is a new node each time. It takes the recorded id so that the next undo can find
    // it.
    group->SetId(m_groupId);
    m_groupPreview.PutBack(*m_manager);
    m_manager->RedrawAndRebuild();
    return true;
}

int umComponentGroupState::GetSize() const {
    // Three members and a former order of five ids give 28 * (1 + 3 + 5) = 252 bytes, plus the
    // base size and the previews.
    return kBaseSize + kIdBytes * int(1 + m_nodeIds.size() + m_formerOrder.size()) +
           m_memberPreviews.GetSize() + m_groupPreview.GetSize();
}

// ---- umComponentUnGroupState -----------------------------------------------------------------

umComponentUnGroupState::umComponentUnGroupState(TolvaneModelManager* manager, const cmGroupNode& group,
                                                 const GUID& predecessor)
    : umUndoRedoState(kCmUngroupComponentsId), m_manager(manager), m_groupId(group.GetId()),
      m_predecessor(predecessor), m_saved(std::make_unique<cmGroupNode>()) {
    // Every property group but the scales, the transform and the parent link.
    m_saved->CopyFrom(group, 0xFCEF & 0x3FF);
    // The mask above comes to 0x0EF, which leaves out bits 0x010, 0x100 and 0x200. The saved
    // node's transform is thus not the group's but a reset one, and Undo copies from this node.
    m_saved->ResetTransform();
    // Once the group is dissolved its child list is gone, so the ids are recorded now, in child
    // order; Undo passes them on in that order.
    for (const cmObjectNode* child : group.GetChildren())
        m_childIds.push_back(child->GetId());
    if (m_manager)
        m_groupPreview.Take(*m_manager, {m_groupId});
}

// Defined here because the header knows cmGroupNode only by a forward declaration, and the
// unique_ptr needs the full type to delete it.
umComponentUnGroupState::~umComponentUnGroupState() = default;

bool umComponentUnGroupState::Undo(gxCadDocument*) {
    // With fewer than two recorded children the undo returns false before it touches the tree or
    // the previews.
    if (!m_manager || m_childIds.size() < 2)
        return false;
    m_childPreviews.Take(*m_manager, m_childIds);
    cmGroupNode* group = m_manager->GroupComponents(m_childIds, &m_predecessor, false, kCmGroupSuffixId);
    if (!group)
        return false;
    group->SetId(m_groupId);
    // The mask is 0x1FF without the id flag, so the id set just before is not overwritten by the
    // saved node's.
    group->CopyFrom(*m_saved, 0x1FF & ~unsigned(kCmCopyId));
    m_groupPreview.PutBack(*m_manager);
    m_manager->UpdateRootBounds();
    m_manager->RedrawAndRebuild();
    return true;
}

bool umComponentUnGroupState::Redo(gxCadDocument*) {
    if (!m_manager || !m_manager->FindNode(m_groupId))
        return false;
    // The group's preview must be taken before ungrouping removes the node it is looked up by.
    m_groupPreview.Take(*m_manager, {m_groupId});
    if (!m_manager->UngroupComponentById(m_groupId))
        return false;
    m_childPreviews.PutBack(*m_manager);
    m_manager->RedrawAndRebuild();
    return true;
}

int umComponentUnGroupState::GetSize() const {
    // The 2 stands for the group's id and the predecessor's: four children make 28 * 6 = 168 bytes
    // before the other parts are added.
    return kBaseSize + kIdBytes * int(2 + m_childIds.size()) + int(m_saved->GetMemorySize()) +
           m_groupPreview.GetSize() + m_childPreviews.GetSize();
}

// ---- umEnvelopeDistortComponent --------------------------------------------------------------

umEnvelopeDistortComponent::umEnvelopeDistortComponent(TolvaneModelManager* manager, const GUID& distortedId,
                                                       const GUID& wrappedId,
                                                       const gxComponentEnvelopeDistorter& distorter)
    : umUndoRedoState(kCmEnvelopeDistortComponentId), m_manager(manager), m_distortedId(distortedId),
      m_wrappedId(wrappedId), m_distorterId(distorter.GetId()), m_layerId(distorter.GetLayerId()) {
    // The outline belongs to the distorter, which Undo deletes, so a clone is kept. Without an
    // outline m_boundary stays empty.
    if (const zdContour* boundary = distorter.GetEnvelope(m_corners))
        m_boundary = boundary->Clone();
}

umEnvelopeDistortComponent::~umEnvelopeDistortComponent() = default;

// Unlike the states that move nodes, this one deletes the distorted node and keeps only ids and
// the envelope; Redo builds a new node from them.
bool umEnvelopeDistortComponent::Undo(gxCadDocument*) {
    auto* node =
        m_manager ? dynamic_cast<cmDistortedInstanceNode*>(m_manager->FindNode(m_distortedId)) : nullptr;
    if (!node)
        return false;
    m_manager->TakeComponentPreview(*node); // the envelope object, deleted
    std::unique_ptr<cmObjectNode> taken = m_manager->RemoveNode(m_distortedId);
    ReleaseReferences(*taken, *m_manager);
    // The references were released one line earlier; clearing them keeps the node's deletion from
    // releasing them again.
    ForgetReferences(taken.get());
    taken.reset();
    m_manager->PurgeUnreferenced();
    m_manager->UpdateRootBounds();
    m_manager->RedrawAndRebuild();
    return true;
}

bool umEnvelopeDistortComponent::Redo(gxCadDocument* document) {
    if (!m_manager)
        return false;
    cmDistortOptions options;
    // Reusing the recorded ids lets the next Undo, and other states that refer to the envelope
    // object by id, find the new objects.
    options.nodeId = m_distortedId;
    options.distorterId = m_distorterId;
    options.layerId = m_layerId;
    // A redo is already part of the undo history and must not record another step.
    options.recordUndo = false;
    options.deleteSource = false;
    // Only lent: the state keeps ownership, so a later redo can use the same contour.
    options.envelope = m_boundary.get();
    options.envelopeCorners = m_corners;
    // As after the distortion itself: the envelope selected, its nodes ready to drag.
    options.select = true;
    if (!m_manager->DistortComponent(m_wrappedId, options))
        return false;
    // Without a document the component is still wrapped; just the tool change is left out.
    if (document)
        document->ActivateHandleEditTool();
    return true;
}

// ---- umModelEnvelopeEditState ----------------------------------------------------------------

umModelEnvelopeEditState::umModelEnvelopeEditState(const gxComponentEnvelopeDistorter& distorter)
    : umUndoRedoState(kCmEnvelopeDistortComponentId), m_distorterId(distorter.GetId()) {
    if (const zdContour* boundary = distorter.GetEnvelope(m_corners))
        m_boundary = boundary->Clone();
}

umModelEnvelopeEditState::~umModelEnvelopeEditState() = default;

// Looks the distorter up by id on each call, since undoing and redoing the distortion replaces the
// object and would leave a stored pointer dangling.
bool umModelEnvelopeEditState::Swap(gxCadDocument* document) {
    gxCadLayerManager* layers = document ? document->GetLayerManager() : nullptr;
    auto* distorter =
        layers ? dynamic_cast<gxComponentEnvelopeDistorter*>(layers->FindObjectById(m_distorterId)) : nullptr;
    if (!distorter || !m_boundary)
        return false;
    std::array<int, 4> corners{};
    const zdContour* current = distorter->GetEnvelope(corners);
    if (!current)
        return false;
    // Cloned before SetEnvelope changes the distorter's contour. The saved members are replaced
    // only after that succeeds, so a failed swap can be tried again.
    std::unique_ptr<zdContour> previous = current->Clone();
    if (!previous || !distorter->SetEnvelope(*m_boundary, m_corners))
        return false;
    // If E0 is saved and E1 is current, undo sets E0 and keeps E1, and redo sets E1 and keeps E0.
    // The corners travel with their contour.
    m_boundary = std::move(previous);
    m_corners = corners;
    return true;
}
