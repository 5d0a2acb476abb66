// The model manager's operations that change the set of components and edit them.
#include "cad/umUndoRedoManager.h"
#include "geometry/zdContour.h"
#include "geometry/zdSampledPolygon.h"
#include "model/TolvaneModelManager.h"
#include "model/cmActiveComponentNode.h"
#include "model/cmBitMask.h"
#include "model/cmComponentMessages.h"
#include "model/cmDistortedInstanceNode.h"
#include "model/cmInstanceNode.h"
#include "model/cmModelHost.h"
#include "model/cmModelNode.h"
#include "model/rlfDrawableRelief.h"
#include "model/umComponentStates.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"
#include "util/utUuid.h"

#include <algorithm>
#include <optional>

namespace {
// Style of the component messages: the program's icon, with OK and Cancel where asked.
constexpr unsigned kComponentMessageStyle = MB_USERICON;

// A null node counts as not top level, so the result of a failed FindNode or dynamic_cast can be
// passed straight in. A node inside a group fails too, since its parent is that group.
bool IsTopLevel(const TolvaneModelManager& manager, const cmObjectNode* node) {
    return node && node->GetParent() == &manager.Root();
}

// The smallest rectangle of cells holding every defined height; false when there is none.
bool FindDefinedExtent(const cmMeshModel& grid, int& c0, int& r0, int& c1, int& r1) {
    // The bounds start inverted, so the first defined cell sets all four. Defined cells at (1, 1)
    // and (3, 2) give columns 1 to 3 and rows 1 to 2; with none, c1 stays -1 and the result is
    // false.
    c0 = grid.GetNX();
    r0 = grid.GetNY();
    c1 = r1 = -1;
    for (int r = 0; r < grid.GetNY(); ++r)
        for (int c = 0; c < grid.GetNX(); ++c)
            if (!IsUnsetHeight(grid.At(c, r))) {
                c0 = std::min(c0, c);
                c1 = std::max(c1, c);
                r0 = std::min(r0, r);
                r1 = std::max(r1, r);
            }
    return c1 >= 0;
}
} // namespace

// Asked through the job's sink: the application shows the text, a test or a batch run answers.
int TolvaneModelManager::ShowMessage(int id, unsigned style) {
    // Without a host nobody can answer, so the question counts as cancelled and callers that wait
    // for IDOK give up.
    if (!m_host)
        return IDCANCEL;
    return m_host->Diagnostics().Ask({"ComponentMessage", {QString::number(id)}, cmComponentText(id), style});
}

// Null without a host, so callers have to test the result before they record a state.
umUndoRedoManager* TolvaneModelManager::UndoManager() const {
    return m_host ? m_host->UndoManager() : nullptr;
}

void TolvaneModelManager::RedrawAndRebuild() {
    if (m_host)
        m_host->RedrawDrawingView(true);
    UpdateCompositeModel(true, true);
}

// ---- making, grouping, deleting and baking ----------------------------------------------------

cmInstanceNode* TolvaneModelManager::CreateComponent(const cmMeshModel& grid,
                                                     const cmCreateComponentOptions& options) {
    if (!m_host || !grid.IsAllocated())
        return nullptr;
    int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    // A component needs at least two columns and two rows of cells: heights in a single row give
    // r0 == r1 and are turned down.
    if (!FindDefinedExtent(grid, c0, r0, c1, r1) || c1 <= c0 || r1 <= r0)
        return nullptr;
    // A copy of the region: the grid may be the working model, which stays the manager's.
    std::unique_ptr<cmMeshModel> region = grid.ExtractRegion(c0, r0, c1, r1);
    if (!region)
        return nullptr;
    region->CheckValid();
    // The combine mode is the instance's alone: a model node combines its heights into the
    // instance's undefined start, so a subtracting model would hand a subtracting instance
    // negated heights, which it would then add.
    auto model = std::make_unique<cmModelNode>(std::move(region), kCmMerge, options.name);
    if (model->IsInvalid())
        return nullptr;
    const GUID modelId = model->GetId();
    std::unique_ptr<cmObjectNode> modelNode = std::move(model);
    if (!AddModelNode(modelNode))
        return nullptr;
    auto made = std::make_unique<cmInstanceNode>(modelId, nullptr, this);
    made->SetCombineMode(options.combineMode);
    // Kept because ownership moves to the tree when the node is placed; the rest of the method
    // works on this pointer and returns it.
    cmInstanceNode* instance = made.get();
    std::unique_ptr<cmObjectNode> node = std::move(made);
    // A nil insertAfter means that no neighbour was given, and only then does atTail count.
    const bool placed = utUuidIsNil(&options.insertAfter) ? AddNode(node, options.atTail, nullptr)
                                                          : InsertNodeAfter(node, options.insertAfter);
    if (!placed && node) {
        // The model was added before its instance. If the instance finds no place, it is destroyed
        // first, so that the purge can drop the model nothing refers to any more.
        node.reset();
        PurgeUnreferenced();
        return nullptr;
    }
    if (!Root().IsVisible())
        Root().SetVisible(true);
    UpdateRootBounds();
    instance->UpdateHeightRange();
    UpdateCompositeModel(false, true);
    if (options.makePreview && MakeComponentPreview(*instance))
        m_host->RedrawDrawingView(true);
    if (umUndoRedoManager* undo = options.recordUndo ? UndoManager() : nullptr)
        undo->AddState(std::make_unique<umComponentCreate>(options.descriptionId, this, *instance,
                                                           options.renderOnUndo));
    m_host->SetModified();
    return instance;
}

// Moves top-level components into a new group that takes its name and combine mode from the first
// of them in tree order. Other ids drop out in the sort, and null comes back if none is left. Undo
// and previews are added by GroupComponentsWithUndo.
cmGroupNode* TolvaneModelManager::GroupComponents(const std::vector<GUID>& ids, const GUID* insertAfter,
                                                  bool keepPosition, int suffixId) {
    std::vector<GUID> ordered = ids;
    SortIdsByTreeOrder(ordered);
    if (ordered.empty())
        return nullptr;
    const cmObjectNode* first = FindNode(ordered.front());
    QString name = cmComponentText(kCmComponentGroupNameId);
    const QString suffix = cmComponentText(suffixId);
    // The suffix is added only where the name lacks it, so grouping a group again does not pile up
    // suffixes.
    if (!first->GetName().isEmpty())
        name = first->GetName().contains(suffix) ? first->GetName() : first->GetName() + suffix;
    auto group = std::make_unique<cmGroupNode>(name);
    group->SetCombineMode(first->GetCombineMode() == kCmSubtract ? kCmAdd : first->GetCombineMode());
    GUID position{};
    if (insertAfter)
        position = *insertAfter;
    // Looked up before the members leave the tree, and it overrides insertAfter. The node before
    // the first member cannot be a member itself: grouping B and D out of A, B, C, D finds A and
    // gives A, group, C. With nothing before it, the position is nil.
    if (keepPosition && !GetPreviousNodeId(ordered.front(), position))
        utUuidCreateNil(&position);
    for (const GUID& id : ordered) {
        std::unique_ptr<cmObjectNode> node = RemoveNode(id);
        node->SetParent(nullptr);
        group->AddChild(node, true);
    }
    cmGroupNode* made = group.get();
    std::unique_ptr<cmObjectNode> node = std::move(group);
    if (insertAfter || keepPosition)
        InsertNodeAfter(node, position);
    else
        AddNode(node, true, nullptr);
    UpdateRootBounds();
    return made;
}

// The former order is read and the previews are taken before GroupComponents changes the tree. If
// no group comes out, the previews are put back.
cmGroupNode* TolvaneModelManager::GroupComponentsWithUndo(const std::vector<GUID>& ids, int suffixId) {
    std::vector<GUID> formerOrder;
    GetChildIds(formerOrder, GUID{});
    std::vector<GUID> ordered = ids;
    SortIdsByTreeOrder(ordered);
    // The members' previews leave before their components do.
    umHeldPreviews previews;
    previews.Take(*this, ordered);
    cmGroupNode* group = GroupComponents(ordered, nullptr, true, suffixId);
    if (!group) {
        previews.PutBack(*this);
        return nullptr;
    }
    std::vector<GUID> members;
    for (const cmObjectNode* child : group->GetChildren())
        members.push_back(child->GetId());
    // The state takes over the held previews and the former order, so neither local may be used
    // after this.
    auto state = std::make_unique<umComponentGroupState>(this, group->GetId(), members,
                                                         std::move(formerOrder), std::move(previews));
    MakeComponentPreview(*group);
    if (umUndoRedoManager* undo = UndoManager())
        undo->AddState(std::move(state));
    UpdateCompositeModel(true, true);
    if (m_host)
        m_host->RedrawDrawingView(true);
    return group;
}

// Puts the children of a top-level group in the group's place and destroys the group. Previews,
// undo and the composite model are left to UngroupComponent.
bool TolvaneModelManager::UngroupComponentById(const GUID& groupId) {
    auto* group = dynamic_cast<cmGroupNode*>(FindNode(groupId));
    if (!IsTopLevel(*this, group))
        return false;
    // Asked before RemoveNode, since the group's place cannot be found once it has left the tree.
    GUID previous{};
    if (!GetPreviousNodeId(groupId, previous))
        utUuidCreateNil(&previous);
    // This pointer keeps the group alive through the loop below, which still reads its children,
    // transform and scale through held.
    std::unique_ptr<cmObjectNode> taken = RemoveNode(groupId);
    auto* held = static_cast<cmGroupNode*>(taken.get());
    // The ids are collected first because the loop removes children from the very list it would
    // otherwise be walking.
    std::vector<GUID> children;
    for (const cmObjectNode* child : held->GetChildren())
        children.push_back(child->GetId());
    // The children keep their order where the group stood: combining depends on it.
    for (const GUID& id : children) {
        std::unique_ptr<cmObjectNode> child = held->RemoveNode(id, false);
        child->SetParent(nullptr);
        child->ApplyTransform(held->GetTransform(), true);
        // The scales multiply: a child at 0.5 in a group at 2 ends at 1. A zero product is not
        // stored, so a child of a group scaled to zero keeps its own scale.
        const float scale = child->GetHeightScale() * held->GetHeightScale();
        if (scale != 0.0f)
            child->SetHeightScale(scale);
        InsertNodeAfter(child, previous);
        // Each child becomes the anchor of the next. For a group of X and Y standing after A, X
        // goes after A and Y after X, which gives A, X, Y.
        previous = id;
    }
    taken.reset();
    UpdateRootBounds();
    return true;
}

bool TolvaneModelManager::UngroupComponent(const GUID& groupId) {
    auto* group = dynamic_cast<cmGroupNode*>(FindNode(groupId));
    if (!IsTopLevel(*this, group))
        return false;
    GUID previous{};
    if (!GetPreviousNodeId(groupId, previous))
        utUuidCreateNil(&previous);
    std::vector<GUID> children;
    for (const cmObjectNode* child : group->GetChildren())
        children.push_back(child->GetId());
    // Built from the group while it still exists. UngroupComponentById destroys it, so the code
    // after that call works with the collected ids and not with the group pointer.
    auto state = std::make_unique<umComponentUnGroupState>(this, *group, previous);
    if (!UngroupComponentById(groupId))
        return false;
    for (const GUID& id : children)
        MakeComponentPreview(*FindNode(id));
    if (umUndoRedoManager* undo = UndoManager())
        undo->AddState(std::move(state));
    if (m_host)
        m_host->RedrawDrawingView(true);
    UpdateCompositeModel(true, true);
    return true;
}

// Rewrites ids in the order of the root's children. An id that is not directly under the root is
// dropped and a duplicate collapses into one, and either makes the result false: {B, A, A} becomes
// {A, B} and returns false, as 2 differs from 3.
bool TolvaneModelManager::SortIdsByTreeOrder(std::vector<GUID>& ids) const {
    std::vector<GUID> ordered;
    for (const cmObjectNode* child : Root().GetChildren())
        if (std::find(ids.begin(), ids.end(), child->GetId()) != ids.end())
            ordered.push_back(child->GetId());
    const bool kept = ordered.size() == ids.size();
    ids = std::move(ordered);
    return kept;
}

// Returns false when no id names a top-level component. With an undo manager the ids are handed to
// a umComponentDelete state; otherwise the nodes are removed in the loop here.
bool TolvaneModelManager::DeleteComponents(std::vector<GUID> ids, bool recordUndo) {
    SortIdsByTreeOrder(ids);
    if (ids.empty())
        return false;
    umUndoRedoManager* undo = recordUndo ? UndoManager() : nullptr;
    if (undo) {
        umUndoBatch batch(*undo, kCmDeleteComponentsId);
        undo->AddState(std::make_unique<umComponentDelete>(this, std::move(ids)));
    } else {
        for (const GUID& id : ids) {
            std::unique_ptr<cmObjectNode> node = RemoveNode(id);
            if (node)
                TakeComponentPreview(*node); // and deleted
            // References are released while the node is still alive, as it is destroyed at the end
            // of each pass. The purge waits until after the loop, when all the deleted components
            // have let go of their models.
            if (auto* instance = dynamic_cast<cmInstanceNode*>(node.get()))
                instance->ReleaseReference(*this);
            else if (auto* group = dynamic_cast<cmGroupNode*>(node.get()))
                group->ReleaseReferences(*this);
        }
        PurgeUnreferenced();
        UpdateRootBounds();
    }
    UpdateCompositeModel(true, true);
    if (m_host)
        m_host->SetModified();
    return true;
}

// Renders the given components into one grid and makes a new component from the outcome. A single
// unknown or hidden one stops the whole bake, and these checks come before any node is marked or
// any height is overwritten.
cmInstanceNode* TolvaneModelManager::BakeComponents(const std::vector<GUID>& ids,
                                                    const cmBakeOptions& options) {
    if (ids.empty() || !m_host)
        return nullptr;
    geBox2 bounds;
    std::vector<cmObjectNode*> nodes;
    for (const GUID& id : ids) {
        cmObjectNode* node = FindNode(id);
        if (!node)
            return nullptr;
        if (!node->IsVisible()) {
            if (options.showMessages)
                ShowMessage(kCmComponentsHiddenId, kComponentMessageStyle);
            return nullptr;
        }
        geBox2 box;
        geMatrix3 ancestors;
        if (node->GetRealWorldBounds(box, ancestors))
            bounds.Merge(box);
        nodes.push_back(node);
    }
    rlfDrawableRelief* working = GetWorkingModelDrawable();
    if (!working || bounds.IsInvalid())
        return nullptr;
    cmModelUpdateLock lock(this, true, true);
    // The marks must not outlive the render, so the way out on a failed allocation clears them as
    // well.
    for (cmObjectNode* node : nodes)
        node->SetMarked(true);
    const geBox2 extent = working->GetExtentBox();
    std::unique_ptr<cmMeshModel> temporary;
    cmMeshModel* target = working;
    // The working model serves as the target when it holds both corners of the bounds, and its
    // former heights are lost. Otherwise a temporary grid of the same cell size covers the bounds:
    // an extent of 0 to 100 cannot hold bounds of 90 to 120, so the temporary grid spans 90 to
    // 120.
    if (!extent.IsInsideOrOn(bounds.min, 0.0) || !extent.IsInsideOrOn(bounds.max, 0.0)) {
        temporary = std::make_unique<cmMeshModel>(bounds, working->GetAverageCellSize());
        if (!temporary->IsAllocated()) {
            ClearMarks();
            if (options.showMessages)
                ShowMessage(kCmInsufficientMemoryId, kComponentMessageStyle);
            return nullptr;
        }
        target = temporary.get();
    }
    target->FillHeights(kCmNoHeight);
    Render(target, nullptr, nullptr, true, nullptr);
    ClearMarks();
    cmCreateComponentOptions create;
    create.name = nodes.front()->GetName() + cmComponentText(kCmBakedSuffixId);
    // The render already negated what subtracts (it starts from undefined heights), so a
    // subtracting first member makes an adding component, as grouping does.
    const int firstMode = nodes.front()->GetCombineMode();
    create.combineMode = firstMode == kCmSubtract ? kCmAdd : firstMode;
    create.recordUndo = options.recordUndo;
    // The ids may come in any order; sorting finds the last source in the tree, and the new
    // component goes after it.
    std::vector<GUID> ordered = ids;
    SortIdsByTreeOrder(ordered);
    if (!ordered.empty())
        create.insertAfter = ordered.back();
    umUndoRedoManager* undo = options.recordUndo ? UndoManager() : nullptr;
    // The batch lives until the method returns, so the new component and the deletion of its
    // sources fall into it together.
    std::optional<umUndoBatch> batch;
    if (undo)
        batch.emplace(*undo, kCmBakeComponentId);
    cmInstanceNode* made = CreateComponent(*target, create);
    // CreateComponent has taken its own copy of the region, so the target can be emptied and the
    // working model does not keep the rendered heights.
    target->FillHeights(kCmNoHeight);
    // The sources go only once the new component exists, so a failed creation leaves them in the
    // tree.
    if (made && options.deleteSources)
        DeleteComponents(ids, options.recordUndo);
    return made;
}

// ---- editing -----------------------------------------------------------------------------------

cmInstanceNode* TolvaneModelManager::GetEditableInstance(const GUID& id, bool askForModifiers) {
    // Null for a missing or nested node, and also when the user declines the bake. The result can
    // be a newly baked node, so callers should go on with it and not with the id they passed.
    cmObjectNode* node = FindNode(id);
    if (!IsTopLevel(*this, node))
        return nullptr;
    const bool shaped = askForModifiers && (node->IsTiltActive() || node->IsFadeActive());
    if (shaped || dynamic_cast<cmGroupNode*>(node) || dynamic_cast<cmDistortedInstanceNode*>(node)) {
        if (ShowMessage(kCmMustBakeId, kComponentMessageStyle | MB_OKCANCEL) != IDOK)
            return nullptr;
        node = BakeComponent(id, cmBakeOptions{false, true, true});
    }
    return dynamic_cast<cmInstanceNode*>(node);
}

// Places a distorted node made from the component right after it, then deletes the source if
// asked. A group or an already distorted instance is baked first, because the new node is built
// from a cmInstanceNode.
cmDistortedInstanceNode* TolvaneModelManager::DistortComponent(const GUID& id,
                                                               const cmDistortOptions& options) {
    rlfDrawableRelief* working = GetWorkingModelDrawable();
    if (!working)
        return nullptr;
    cmModelUpdateLock lock(this, true, true);
    cmObjectNode* node = FindNode(id);
    if (!IsTopLevel(*this, node))
        return nullptr;
    umUndoRedoManager* undo = options.recordUndo ? UndoManager() : nullptr;
    std::optional<umUndoBatch> batch;
    if (undo)
        batch.emplace(*undo, kCmEnvelopeDistortComponentId);
    const bool group = dynamic_cast<cmGroupNode*>(node) != nullptr;
    if (group || dynamic_cast<cmDistortedInstanceNode*>(node)) {
        // Only a group raises the question; a distorted instance is baked without asking.
        if (group && ShowMessage(kCmMustBakeId, kComponentMessageStyle | MB_OKCANCEL) != IDOK)
            return nullptr;
        node = BakeComponent(id, cmBakeOptions{false, options.recordUndo, true});
    }
    auto* instance = dynamic_cast<cmInstanceNode*>(node);
    if (!instance || instance->IsReferenceNull())
        return nullptr;
    auto made = std::make_unique<cmDistortedInstanceNode>(*instance, working->GetAverageCellSize());
    if (made->IsInvalid())
        return nullptr;
    // A nodeId that is not nil replaces the node's own id, before the node enters the tree.
    if (!utUuidIsNil(&options.nodeId))
        made->SetId(options.nodeId);
    cmDistortedInstanceNode* distorted = made.get();
    // After a bake the source is the baked instance, so the id comes from there and not from the
    // parameter.
    const GUID sourceId = instance->GetId();
    std::unique_ptr<cmObjectNode> placed = std::move(made);
    if (!InsertNodeAfter(placed, sourceId))
        return nullptr;
    distorted->UpdateBounds();
    UpdateRootBounds();
    const gxComponentEnvelopeDistorter* distorter = PlaceEnvelopeDistorter(*distorted, options);
    if (!distorter) {
        // The node is already in the tree and has to come out again. No undo is recorded for that,
        // as its insertion has not been recorded either.
        DeleteComponent(distorted->GetId(), false);
        return nullptr;
    }
    if (undo)
        undo->AddState(
            std::make_unique<umEnvelopeDistortComponent>(this, distorted->GetId(), sourceId, *distorter));
    if (options.deleteSource)
        DeleteComponent(sourceId, options.recordUndo);
    UpdateCompositeModel(true, true);
    return distorted;
}

// Copies the defined heights on one side of the mask and returns whether there were any; other
// target cells keep what they hold. otherSide reports defined heights left behind. With heights in
// columns 1 and 2, a mask over columns 0 and 1 and inside true, column 1 is copied and column 2
// sets otherSide.
bool TolvaneModelManager::ExtractMaskedHeights(cmMeshModel& target, const cmMeshModel& source,
                                               const cmBitMask& mask, bool inside, bool& otherSide) {
    otherSide = false;
    if (!target.IsAllocated() || !source.IsAllocated() || !target.IsSameGrid(source) ||
        mask.Width() != source.GetNX() || mask.Height() != source.GetNY())
        return false;
    bool written = false;
    for (int r = 0; r < source.GetNY(); ++r)
        for (int c = 0; c < source.GetNX(); ++c) {
            const float h = source.At(c, r);
            if (IsUnsetHeight(h))
                continue;
            if (mask.Test(c, r) != inside) {
                otherSide = true;
                continue;
            }
            target.SetHeight(c, r, h);
            written = true;
        }
    return written;
}

bool TolvaneModelManager::MaskLeftOfOpenContour(cmBitMask& mask, const cmMeshModel& grid,
                                                const zdContour& contour, double tolerance,
                                                utProgressBar* progress) {
    if (contour.IsEmpty() || contour.IsClosed() || mask.Width() != grid.GetNX() ||
        mask.Height() != grid.GetNY())
        return false;
    std::vector<gePoint2> points;
    const int count = contour.GetPolygon(points, tolerance);
    // A negative count is treated as no points, which the size test below then turns down.
    points.resize(size_t(std::max(count, 0)));
    // Equal neighbours would make a segment without length, which has no left side. The points
    // (0,0), (0,0), (5,0) shrink to two, the least that still forms a segment.
    points.erase(std::unique(points.begin(), points.end(),
                             [](const gePoint2& a, const gePoint2& b) { return a.x == b.x && a.y == b.y; }),
                 points.end());
    if (points.size() < 2)
        return false;
    const cmSegmentIndex index(points);
    return cmMaskLeftOfPolyline(mask, grid, index, progress);
}
