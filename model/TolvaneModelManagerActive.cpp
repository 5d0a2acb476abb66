// The model manager's active component: making a component the edited one, ending its editing,
// splitting it, and keeping the drawing objects that stand for it on the drawing's layers.
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadModelPreview.h"
#include "cad/gxCadObject.h"
#include "cad/gxEnvelopeDistorter.h"
#include "cad/gxSelectionList.h"
#include "cad/umUndoRedoManager.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "model/TolvaneModelManager.h"
#include "model/cmActiveComponentNode.h"
#include "model/cmBitMask.h"
#include "model/cmComponentMessages.h"
#include "model/cmDistortedInstanceNode.h"
#include "model/cmGroupNode.h"
#include "model/cmInstanceNode.h"
#include "model/cmModelHost.h"
#include "model/rlfDrawableRelief.h"
#include "model/umComponentStates.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"
#include "util/utUuid.h"

#include <algorithm>
#include <optional>

namespace {
constexpr const char* kNullComponentText = "Attempt to activate NULL component";

// True as soon as one cell holds a height; a grid of only unset cells, or one with no rows or
// columns, gives false. Activation and committing use this to tell an empty edit grid from one
// worth keeping.
bool GridHasDefinedHeight(const cmMeshModel& grid) {
    for (int r = 0; r < grid.GetNY(); ++r)
        for (int c = 0; c < grid.GetNX(); ++c)
            if (!IsUnsetHeight(grid.At(c, r)))
                return true;
    return false;
}
} // namespace

// ---- drawing objects ---------------------------------------------------------------------------

gxCadLayer* TolvaneModelManager::ComponentLayer(const GUID& recorded) {
    gxCadLayerManager* layers = m_host ? m_host->Layers() : nullptr;
    if (!layers)
        return nullptr;
    gxCadLayer* layer = utUuidIsNil(&recorded) ? nullptr : layers->GetLayerWithId(recorded);
    if (!layer)
        layer = layers->GetActiveLayer();
    // A hidden layer is switched on as a side effect, so that an object put there can be seen.
    if (layer && !layer->IsVisible())
        layer->SetVisible(true);
    return layer;
}

// Removes an object from its layer and destroys it. The host is told to forget it first, while the
// object still exists; RemoveObject hands ownership back, hence the delete. The pointer must not
// be used afterwards.
void TolvaneModelManager::TakeOutDrawingObject(gxCadLayer& layer, gxCadObject* object) {
    if (!object)
        return;
    m_host->ForgetDrawingObject(*object);
    delete layer.RemoveObject(object);
}

namespace {
bool IsActiveComponentObject(const gxCadObject* object) {
    return dynamic_cast<const gxActiveComponentPreview*>(object) != nullptr;
}
} // namespace

// These are defaulted here, not in the class, because destroying or moving the owned drawing
// object needs its full type.
cmHeldDrawingObject::cmHeldDrawingObject() = default;
cmHeldDrawingObject::~cmHeldDrawingObject() = default;
cmHeldDrawingObject::cmHeldDrawingObject(cmHeldDrawingObject&&) noexcept = default;
cmHeldDrawingObject& cmHeldDrawingObject::operator=(cmHeldDrawingObject&&) noexcept = default;

// Gives the node a drawing preview unless the layers already hold one under its recorded id. On
// failure the node keeps its old preview id, since the id is written only once both preview and
// layer exist.
bool TolvaneModelManager::MakeComponentPreview(cmObjectNode& node) {
    gxCadLayerManager* layers = m_host ? m_host->Layers() : nullptr;
    if (layers && node.HasPreviewId() && layers->FindObjectById(node.GetPreviewId()))
        return true; // the job gave it one already
    std::unique_ptr<gxCadObject> preview = m_host ? m_host->MakeComponentPreview(node) : nullptr;
    gxCadLayer* layer = preview ? ComponentLayer(GUID{}) : nullptr;
    if (!layer)
        return false;
    // The id is read before release(), because from the next line on the layer owns the preview.
    node.SetPreviewId(preview->GetId());
    layer->AddObject(preview.release(), false);
    layer->NotifyChanged();
    return true;
}

// Builds a chain in which the distorter owns a wrapper that owns the component's preview, then
// hands the distorter to a layer. The returned pointer is not owning. Null means nothing was
// placed, and the unique pointers clean up whatever had been built.
gxComponentEnvelopeDistorter* TolvaneModelManager::PlaceEnvelopeDistorter(cmDistortedInstanceNode& node,
                                                                          const cmDistortOptions& options) {
    std::unique_ptr<gxCadObject> preview = m_host ? m_host->MakeComponentPreview(node) : nullptr;
    geBox2 box;
    geMatrix3 ancestors;
    if (!preview || !node.GetRealWorldBounds(box, ancestors))
        return nullptr;
    auto content = std::make_unique<gxDistortableComponentPreview>(std::move(preview));
    // The raw pointer is kept because content is moved into the distorter below, while the wrapper
    // still has to be told its owner afterwards.
    gxDistortableComponentPreview* wrapper = content.get();
    auto distorter = std::make_unique<gxComponentEnvelopeDistorter>();
    if (!distorter->SetDistortable(std::move(content), box))
        return nullptr;
    wrapper->SetOwner(distorter.get());
    if (!utUuidIsNil(&options.distorterId))
        distorter->SetId(options.distorterId);
    gxEnvelopeCorners corners = options.envelopeCorners;
    // A ready envelope in the options wins; the curves are used only without one and when a bottom
    // curve is given. With neither, the distorter is placed with just the component's bounding
    // box.
    std::unique_ptr<zdContour> built;
    if (!options.envelope && options.bottomCurve)
        built = BuildEnvelopeFromCurves(options.bottomCurve, options.topCurve, box.XLength(), corners,
                                        options.job);
    // The node takes the envelope itself too: the drawing's component host may be absent.
    if (const zdContour* boundary = options.envelope ? options.envelope : built.get())
        if (distorter->SetEnvelope(*boundary, corners))
            node.SetEnvelope(*distorter->Mapper());
    gxCadLayer* layer = ComponentLayer(options.layerId);
    if (!layer)
        return nullptr;
    // The node records the distorter's id as its preview, not that of the wrapped preview, because
    // the distorter is the object that sits on the layer. It must be set after SetId above, or a
    // requested id would be missed.
    node.SetPreviewId(distorter->GetId());
    gxComponentEnvelopeDistorter* placed = distorter.get();
    layer->AddObject(distorter.release(), false);
    layer->NotifyChanged();
    if (gxSelectionList* selection = options.select ? m_host->Selection() : nullptr)
        selection->Add(placed, true, false);
    return placed;
}

// Lifts a node's preview off its layer and hands it to the caller with enough to put it back: the
// layer's id and the id of the object before it. The result holds no object if the preview is not
// found. The node keeps its preview id.
cmHeldDrawingObject TolvaneModelManager::TakeComponentPreview(const cmObjectNode& node) {
    cmHeldDrawingObject held;
    gxCadLayerManager* layers = m_host ? m_host->Layers() : nullptr;
    if (!layers || !node.HasPreviewId())
        return held;
    for (const auto& layer : layers->Layers()) {
        const gxCadObjectPosition at = layer->Find(node.GetPreviewId());
        if (!at)
            continue;
        gxCadObjectPosition before = at;
        // Steps a copy of the position back by one. For objects X, Y, Z and preview Y, afterId
        // becomes X's id; for preview X there is no predecessor and afterId stays nil, which the
        // placing code reads as first on the layer.
        layer->GetPrev(before);
        held.layerId = layer->GetId();
        held.afterId = before ? layer->GetAt(before)->GetId() : GUID{};
        gxCadObject* object = layer->GetAt(at);
        m_host->ForgetDrawingObject(*object);
        held.object.reset(layer->RemoveObject(object));
        if (gxComponentPreview* preview = GetComponentPreview(held.object.get()))
            preview->ReleaseImage();
        break;
    }
    return held;
}

// The reverse of TakeComponentPreview. If no layer can be found, the object stays in held and is
// still owned there; otherwise the layer takes it over and held is left empty, so a second call
// does nothing.
void TolvaneModelManager::PutBackDrawingObject(cmHeldDrawingObject& held) {
    gxCadLayer* layer = held.object ? ComponentLayer(held.layerId) : nullptr;
    if (!layer)
        return;
    // Ownership leaves held before the insertion, and the raw pointer stays usable below because
    // the layer now keeps the object alive.
    gxCadObject* object = held.object.release();
    if (utUuidIsNil(&held.afterId))
        layer->InsertObjectBefore(layer->GetHeadPosition(), object);
    else
        layer->AddObjectAfter(object, held.afterId, false);
    if (gxComponentPreview* preview = GetComponentPreview(object)) {
        // A component made again (a group) has its old id but knows no preview yet.
        if (cmObjectNode* node = FindNode(preview->GetComponentId()))
            node->SetPreviewId(object->GetId());
        preview->RefreshPreview();
    }
    layer->NotifyChanged();
}

// Swaps the instance's preview for the object that marks the component being edited, at the same
// place in the drawing order. The place is stored in the active node, so that ending the edit can
// find the layer again. The old preview is destroyed when this method returns.
void TolvaneModelManager::PlaceActiveComponentObject(cmActiveComponentNode& active,
                                                     const cmObjectNode& instance) {
    gxCadLayerManager* layers = m_host ? m_host->Layers() : nullptr;
    if (!layers)
        return;
    // The component's preview gives way to the active object, which takes its place.
    cmHeldDrawingObject preview = TakeComponentPreview(instance);
    if (preview.object) {
        active.SetLayerId(preview.layerId);
        active.SetInsertAfterId(preview.afterId);
    }
    // Clears out any active object left on any layer, so that there is one at most after the
    // insertion below. GetNext moves pos on before the object is deleted, which keeps the walk
    // valid.
    for (const auto& layer : layers->Layers())
        for (gxCadObjectPosition pos = layer->GetHeadPosition(); pos;) {
            gxCadObject* object = layer->GetNext(pos);
            if (IsActiveComponentObject(object))
                TakeOutDrawingObject(*layer, object);
        }
    auto object = std::make_unique<gxActiveComponentPreview>();
    gxCadLayer* layer = ComponentLayer(active.GetLayerId());
    if (!layer)
        return;
    active.SetPreviewObjectId(object->GetId());
    if (utUuidIsNil(&active.GetInsertAfterId()))
        layer->InsertObjectBefore(layer->GetHeadPosition(), object.release());
    else
        layer->AddObjectAfter(object.release(), active.GetInsertAfterId(), false);
    // Records the layer really used: ComponentLayer may have fallen back to the active layer when
    // the recorded one was nil or gone.
    active.SetLayerId(layer->GetId());
    layer->NotifyChanged();
}

// Looks for the active object under its recorded layer and id first, and sweeps the layers by type
// only if that fails. Calling it again is harmless, which DeactivateComponent relies on.
void TolvaneModelManager::RemoveActiveComponentObject(cmActiveComponentNode& active) {
    gxCadLayerManager* layers = m_host ? m_host->Layers() : nullptr;
    if (!layers)
        return;
    gxCadLayer* recorded = layers->GetLayerWithId(active.GetLayerId());
    const gxCadObjectPosition at =
        recorded ? recorded->Find(active.GetPreviewObjectId()) : gxCadObjectPosition{};
    if (at) {
        TakeOutDrawingObject(*recorded, recorded->GetAt(at));
    } else {
        for (const auto& layer : layers->Layers())
            for (gxCadObjectPosition pos = layer->GetHeadPosition(); pos;) {
                gxCadObject* object = layer->GetNext(pos);
                if (IsActiveComponentObject(object))
                    TakeOutDrawingObject(*layer, object);
            }
    }
    // A nil id marks that there is no active object; PlacePreviewAtActiveObject then adds to the
    // layer without an anchor.
    active.SetPreviewObjectId(GUID{});
}

// Puts a preview for the node where the active object stands, then removes the active object. The
// order matters, because the active object is the anchor for the insertion. A node with a null
// reference gets no preview, but the active object still goes.
void TolvaneModelManager::PlacePreviewAtActiveObject(cmObjectNode& node, cmActiveComponentNode& active) {
    if (!node.IsReferenceNull() && m_host) {
        std::unique_ptr<gxCadObject> preview = m_host->MakeComponentPreview(node);
        gxCadLayer* layer = preview ? ComponentLayer(active.GetLayerId()) : nullptr;
        if (layer) {
            node.SetPreviewId(preview->GetId());
            if (utUuidIsNil(&active.GetPreviewObjectId()))
                layer->AddObject(preview.release(), false);
            else
                layer->AddObjectAfter(preview.release(), active.GetPreviewObjectId(), false);
            layer->NotifyChanged();
        }
    }
    RemoveActiveComponentObject(active);
}

// ---- selected previews -------------------------------------------------------------------------

bool TolvaneModelManager::GetSelectedPreviewComponents(std::vector<GUID>& ids, int* others) const {
    ids.clear();
    if (others)
        *others = 0;
    gxSelectionList* selection = m_host ? m_host->Selection() : nullptr;
    if (!selection)
        return false;
    for (gxCadObject* object : selection->Objects()) {
        if (!object)
            return false;
        if (!IsComponentPreviewObject(object) || IsActiveComponentObject(object)) {
            if (others)
                ++*others;
            continue;
        }
        // A preview whose component is no longer in the tree fails the whole call rather than
        // being dropped, so callers don't act on part of the selection.
        const gxComponentPreview* preview = GetComponentPreview(object);
        if (!preview || !FindNode(preview->GetComponentId()))
            return false;
        ids.push_back(preview->GetComponentId());
    }
    return true;
}

cmGroupNode* TolvaneModelManager::GroupSelectedComponents(int suffixId) {
    gxSelectionList* selection = m_host ? m_host->Selection() : nullptr;
    std::vector<GUID> ids;
    if (!selection || selection->GetCount() < 2 || !GetSelectedPreviewComponents(ids, nullptr) || ids.empty())
        return nullptr;
    selection->Clear();
    cmGroupNode* group = GroupComponentsWithUndo(ids, suffixId);
    gxCadLayerManager* layers = m_host->Layers();
    // The group's own preview becomes the selection, replacing the members cleared above.
    if (gxCadObject* preview = group && layers ? layers->FindObjectById(group->GetPreviewId()) : nullptr)
        selection->Add(preview, true, false);
    return group;
}

bool TolvaneModelManager::UngroupSelectedComponents() {
    gxSelectionList* selection = m_host ? m_host->Selection() : nullptr;
    std::vector<GUID> ids;
    int others = 0;
    if (!selection || selection->GetCount() == 0 || !GetSelectedPreviewComponents(ids, &others) || others > 0)
        return false;
    // Checks that each id is a group before ungrouping the first, so a mixed selection is refused
    // with the tree and selection untouched.
    for (const GUID& id : ids)
        if (!dynamic_cast<cmGroupNode*>(FindNode(id)))
            return false;
    selection->Clear();
    cmModelUpdateLock lock(this, true, true);
    for (const GUID& id : ids)
        if (!UngroupComponent(id))
            return false;
    UpdateRootBounds();
    UpdateCompositeModel(true, true);
    return true;
}

// ---- editing several components as one ---------------------------------------------------------

GUID TolvaneModelManager::GetSingleComponentForEditing(const std::vector<GUID>& ids, bool showMessages) {
    if (ids.empty())
        return {};
    for (const GUID& id : ids) {
        const cmObjectNode* node = FindNode(id);
        if (!node)
            return {};
        if (!node->IsVisible()) {
            if (showMessages)
                ShowMessage(kCmComponentsHiddenId, MB_USERICON);
            return {};
        }
    }
    if (ids.size() == 1) {
        const cmInstanceNode* instance = GetEditableInstance(ids.front(), true);
        return instance ? instance->GetId() : GUID{};
    }
    umUndoRedoManager* undo = UndoManager();
    // The batch exists only with an undo manager and lasts to the end of the method, so the
    // grouping and what follows it are one undo step.
    std::optional<umUndoBatch> batch;
    if (undo)
        batch.emplace(*undo, kCmBakeComponentId);
    gxCadLayerManager* layers = m_host ? m_host->Layers() : nullptr;
    for (const GUID& id : ids) {
        // Not tested for null, because the first loop has already returned for an unknown id.
        cmObjectNode* node = FindNode(id);
        if (node->IsSelected())
            SelectNode(id, false);
        const gxCadObject* preview = layers ? layers->FindObjectById(node->GetPreviewId()) : nullptr;
        if (!IsComponentPreviewObject(preview))
            return {};
    }
    cmGroupNode* group = GroupComponentsWithUndo(ids, kCmBakedSuffixId);
    const cmInstanceNode* instance = group ? GetEditableInstance(group->GetId(), true) : nullptr;
    return instance ? instance->GetId() : GUID{};
}

// ---- activation --------------------------------------------------------------------------------

cmActiveComponentNode* TolvaneModelManager::GetActiveComponentNode() const {
    return dynamic_cast<cmActiveComponentNode*>(FindNode(kActiveComponentId));
}

// Gives the id of the original component held by the active node, not kActiveComponentId. When
// nothing is being edited, or no original is held, it returns false and leaves id untouched.
bool TolvaneModelManager::GetActiveComponentId(GUID& id) const {
    const cmActiveComponentNode* active = GetActiveComponentNode();
    const cmObjectNode* held = active ? active->GetOriginalNode() : nullptr;
    if (!held)
        return false;
    id = held->GetId();
    return true;
}

// Makes a component the edited one. An active node is built from the instance and inserted beside
// it; the instance is then taken out of the tree and held by the active node until editing ends.
// Activating the component already being edited succeeds without change.
bool TolvaneModelManager::ActivateComponent(const GUID& id, bool askForModifiers) {
    if (utUuidIsNil(&id)) {
        if (m_host)
            m_host->Diagnostics().Report(
                {"NullComponentText", {}, QString::fromLatin1(kNullComponentText), MB_OK});
        return false;
    }
    if (id == kActiveComponentId)
        return false;
    cmModelUpdateLock lock(this, true, true);
    GUID activeId;
    if (GetActiveComponentId(activeId) && activeId == id)
        return true; // the component being edited: nothing changes
    cmInstanceNode* instance = GetEditableInstance(id, askForModifiers);
    if (!instance)
        return false;
    // One component is edited at a time, so the previous one is committed first. If its original
    // is not held, activation is refused.
    if (cmActiveComponentNode* active = GetActiveComponentNode()) {
        if (!active->GetOriginalNode())
            return false;
        DeactivateComponent(false, true);
    }
    // Read from the instance rather than from id, since GetEditableInstance may return a node
    // other than the one asked for.
    const GUID instanceId = instance->GetId();
    auto made = std::make_unique<cmActiveComponentNode>(instance, this);
    if (made->IsInvalid())
        return false;
    // An instance with a null reference passes with an empty grid, since it has no heights to
    // bring in. For other instances an empty grid stops the activation here, before the tree is
    // changed.
    if (!m_editGrid || (!GridHasDefinedHeight(*m_editGrid) && !instance->IsReferenceNull())) {
        // Wholly outside the job's grid: nothing to edit.
        ShowMessage(kCmModelFromComponentFailedId, MB_USERICON);
        return false;
    }
    cmActiveComponentNode* active = made.get();
    std::unique_ptr<cmObjectNode> placed = std::move(made);
    // Inserting after the instance before removing it gives the active node the same place in the
    // tree order. The raw pointer active stays valid because the tree now owns the node.
    if (!InsertNodeAfter(placed, instanceId))
        return false;
    std::unique_ptr<cmObjectNode> taken = Root().RemoveNode(instanceId, false);
    PlaceActiveComponentObject(*active, *taken);
    active->HoldOriginalNode(std::move(taken));
    UpdateRootBounds();
    UpdateCompositeModel(true, true);
    NotifyMonitors(cmTreeNotice::ComponentActivated, active);
    return true;
}

// Ends editing in one of two ways: the held original goes back when changes are dropped or there
// are none, or the edit grid becomes a new component under the original's id. With
// onlyWhenModified, an edit that would not be committed is left running, and a committed one is
// activated again; both return false.
bool TolvaneModelManager::DeactivateComponent(bool onlyWhenModified, bool commit) {
    cmActiveComponentNode* active = GetActiveComponentNode();
    if (!active)
        return false;
    cmModelUpdateLock lock(this, true, true);
    const bool modified = active->HasChanged();
    if (!commit || !modified) {
        // Returns before anything is touched, so the component stays active.
        if (onlyWhenModified)
            return false;
        bool result = false;
        if (std::unique_ptr<cmObjectNode> original = active->TakeOriginalNode()) {
            original->SetParent(nullptr);
            // An original with a null reference is not put back: it is destroyed at the end of
            // this block and the result stays false.
            if (!original->IsReferenceNull()) {
                cmObjectNode* back = original.get();
                InsertNodeAfter(original, kActiveComponentId);
                PlacePreviewAtActiveObject(*back, *active);
                result = true;
            }
        }
        // After a restore the active object is already gone and this finds nothing; it does its
        // work when no original was put back.
        RemoveActiveComponentObject(*active);
        // Destroys the active node, so active must not be used from here on. The restored original
        // was inserted relative to this node, which is why the node goes last.
        Root().RemoveNode(kActiveComponentId, false).reset();
        UpdateRootBounds();
        UpdateCompositeModel(true, true);
        return result;
    }
    umUndoRedoManager* undo = UndoManager();
    std::optional<umUndoBatch> batch;
    if (undo)
        batch.emplace(*undo, kCmEditComponentId);
    // The original goes back in front of the active node and is deleted from there: undo of the
    // deletion brings it back.
    std::unique_ptr<cmObjectNode> original = active->TakeOriginalNode();
    GUID originalId{};
    // A group node serves only as a carrier for the original's name and properties, because the
    // original itself is about to be handed to the tree and deleted.
    auto properties = std::make_unique<cmGroupNode>();
    if (original) {
        original->SetParent(nullptr);
        originalId = original->GetId();
        properties->CopyFrom(*original,
                             kCmCopyName | kCmCopyAppearance | kCmCopyTilt | kCmCopyFade | kCmCopyAttributes);
        if (!original->IsReferenceNull()) {
            InsertNodeBefore(original, kActiveComponentId);
            DeleteComponent(originalId, true);
        }
    }
    // The edit left no heights at all, so no new component is made: the original stays deleted and
    // editing ends, which counts as success.
    if (!m_editGrid || !GridHasDefinedHeight(*m_editGrid)) {
        RemoveActiveComponentObject(*active);
        Root().RemoveNode(kActiveComponentId, false).reset();
        UpdateRootBoundsAndRebuild();
        return true;
    }
    cmCreateComponentOptions create;
    create.combineMode = active->GetTakenCombineMode();
    create.name = properties->GetName();
    create.insertAfter = kActiveComponentId;
    // Both are done here instead: the preview has to go at the active object's place, and the undo
    // state has to be made after the id and properties have been set.
    create.recordUndo = false;
    create.makePreview = false;
    cmInstanceNode* edited = CreateComponent(*m_editGrid, create);
    m_editGrid->FillHeights(kCmNoHeight);
    if (edited) {
        edited->CopyFrom(*properties, kCmCopyAppearance | kCmCopyTilt | kCmCopyFade | kCmCopyAttributes);
        // The new component takes over the original's id, so lookups by id still find it after the
        // edit. DeactivateActiveComponent depends on this when it searches for the component
        // again. The original was deleted above, before the id is reused.
        if (!utUuidIsNil(&originalId))
            edited->SetId(originalId);
        PlacePreviewAtActiveObject(*edited, *active);
    } else {
        RemoveActiveComponentObject(*active);
    }
    Root().RemoveNode(kActiveComponentId, false).reset();
    if (!edited) {
        UpdateRootBoundsAndRebuild();
        return false;
    }
    if (undo)
        undo->AddState(std::make_unique<umComponentCreate>(kCmEditComponentId, this, *edited, false));
    UpdateRootBoundsAndRebuild();
    if (onlyWhenModified) {
        // Closed before activating again, so that activation falls outside the undo step for the
        // edit. The explicit close is needed because the batch would otherwise last until the
        // method returns.
        if (batch)
            batch->Close();
        ActivateComponent(edited->GetId(), false);
        return false;
    }
    return true;
}

// Ends editing and tells the monitors. True means that no component is left being edited, also
// when there was none to begin with; it does not say whether changes were kept.
bool TolvaneModelManager::DeactivateActiveComponent(bool commit) {
    cmActiveComponentNode* active = GetActiveComponentNode();
    if (!active)
        return true;
    if (!active->GetOriginalNode())
        return false;
    cmModelUpdateLock lock(this, true, true);
    // The id is copied now because the active node is destroyed below. The component is then
    // looked up afresh, and back is null if it ended up empty and was not kept.
    const GUID id = active->GetOriginalNode()->GetId();
    if (DeactivateComponent(false, commit))
        UpdateCompositeModel(true, true);
    cmObjectNode* back = FindNode(id);
    NotifyMonitors(cmTreeNotice::ComponentDeactivated, back);
    if (back)
        NotifyMonitors(back->IsSelected() ? cmTreeNotice::NodeSelected : cmTreeNotice::NodeDeselected, back);
    return true;
}

// ---- splitting ---------------------------------------------------------------------------------

bool TolvaneModelManager::SplitComponent(const GUID& id, utProgressBar* progress) {
    cmModelUpdateLock lock(this, true, true);
    if (!ActivateComponent(id, true))
        return false;
    if (SplitActiveComponent(progress))
        return true;
    DeactivateActiveComponent(false);
    return false;
}

// Splits the edited component in two along the selected vectors. A mask marks one side of the edit
// grid; each side's heights pass in turn through the working model into a new component, and the
// original is deleted at the end.
bool TolvaneModelManager::SplitActiveComponent(utProgressBar* progress) {
    GUID keptId;
    if (!GetActiveComponentId(keptId))
        return false;
    cmModelUpdateLock lock(this, true, true);
    // Edits made so far become a component first, which is then edited.
    DeactivateComponent(true, true);
    // Fetched only after the call above, which may have destroyed the active node and made a new
    // one. The id is read again for the same reason.
    cmActiveComponentNode* active = GetActiveComponentNode();
    rlfDrawableRelief* working = GetWorkingModelDrawable();
    if (!active || !m_editGrid || !working || !GetActiveComponentId(keptId))
        return false;
    const double tolerance = kCmSplitToleranceFactor * (m_host ? m_host->DefaultTolerance() : 0.001);
    zdContourGroup contours;
    if (gxSelectionList* selection = m_host ? m_host->Selection() : nullptr)
        for (gxCadObject* object : selection->Objects())
            if (object && !IsComponentPreviewObject(object) && !IsActiveComponentObject(object))
                object->AddContourCopy(contours, tolerance, nullptr);
    std::vector<const zdContour*> vectors;
    for (const zdContour* contour : contours.Contours())
        vectors.push_back(contour);
    const bool anyOpen =
        std::any_of(vectors.begin(), vectors.end(), [](const zdContour* c) { return !c->IsClosed(); });
    // Accepts one open contour, which divides the grid into its left and the rest, or any number
    // of closed ones. One open and one closed contour together are refused, as are two open ones.
    if (vectors.empty() || (anyOpen && vectors.size() > 1)) {
        ShowMessage(kCmNoVectorsSelectedId, MB_USERICON);
        return false;
    }
    const cmMeshModel& source = *m_editGrid;
    cmBitMask mask(source.GetNX(), source.GetNY());
    if (anyOpen) {
        if (!MaskLeftOfOpenContour(mask, source, *vectors.front(), tolerance, progress))
            return false;
    } else {
        // One pixel a cell over the grid's extent: cells whose centres lie inside an odd number
        // of the contours, or that their outlines cross, go to the inside part.
        imgMaskBits bits = mask.Bits();
        if (!imgRasteriseContourGroup(bits, source.GetExtentBox(), &contours))
            return false;
    }
    ClearWorkingModel();
    working->FillHeights(kCmNoHeight);
    bool otherSide = false;
    // Copies the masked side into the working model; otherSide reports whether heights were also
    // met outside the mask. Both must hold, or the vectors leave the component in one piece. This
    // is checked before the undo batch starts.
    if (!ExtractMaskedHeights(*working, source, mask, true, otherSide) || !otherSide) {
        working->FillHeights(kCmNoHeight);
        ShowMessage(kCmNotTwoComponentsId, MB_USERICON);
        return false;
    }
    umUndoRedoManager* undo = UndoManager();
    std::optional<umUndoBatch> batch;
    if (undo)
        batch.emplace(*undo, kCmSplitComponentId);
    const QString name = active->GetOriginalNode()->GetName();
    cmCreateComponentOptions create;
    create.combineMode = active->GetTakenCombineMode();
    create.name = name + QStringLiteral(" - A");
    // A goes after the active node and B after A. Once the original is back and deleted, the two
    // stand in its place in the order A, B. A component named Leaf gives Leaf - A and Leaf - B.
    create.insertAfter = kActiveComponentId;
    create.renderOnUndo = true;
    cmInstanceNode* a = CreateComponent(*working, create);
    // The working model is emptied after each part, so that heights of A cannot end up in B.
    working->FillHeights(kCmNoHeight);
    if (!a)
        return false;
    // The id is kept rather than the pointer, because it is needed after later changes to the
    // tree: to place B and to select A.
    const GUID partA = a->GetId();
    bool insideToo = false;
    // The same extraction with the flag reversed takes the cells outside the mask. The source grid
    // has only been read since the mask was made, so the two parts complement each other.
    if (!ExtractMaskedHeights(*working, source, mask, false, insideToo) || !insideToo) {
        working->FillHeights(kCmNoHeight);
        ShowMessage(kCmNotTwoComponentsId, MB_USERICON);
        return false;
    }
    create.name = name + QStringLiteral(" - B");
    create.insertAfter = partA;
    cmInstanceNode* b = CreateComponent(*working, create);
    working->FillHeights(kCmNoHeight);
    if (!b)
        return false;
    // Earlier edits were committed at the start and the grid has not been changed since, so this
    // puts the original back in the tree under keptId. DeleteComponent needs it there to remove it
    // as an undoable step.
    DeactivateActiveComponent(true);
    DeleteComponent(keptId, true);
    if (batch)
        batch->Close();
    UpdateCompositeModel(true, true);
    if (m_host)
        m_host->SetModified();
    // The selected nodes are gathered first and then cleared, leaving part A as the one selected
    // component.
    std::vector<cmObjectNode*> selected;
    GetSelectedNodes(selected, true);
    for (cmObjectNode* node : selected)
        node->SetSelected(false);
    SelectNode(partA, true);
    if (m_host)
        m_host->RedrawDrawingView(true);
    return true;
}
