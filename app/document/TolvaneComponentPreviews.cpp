/*
 * Ties components of the model tree to their pictures in the drawing, in both directions. Notices
 * from the tree queue, refresh, select or remove pictures, while calls from the pictures look a
 * node up by id, change it and have the composite rebuilt. Both directions share m_changingTree,
 * which keeps a change made here from coming back as a notice. Copies in m_kept serve pastes once
 * the component itself has left the tree. Until Follow has supplied a manager, component lookups
 * in the tree find nothing.
 */
#include "app/document/TolvaneComponentPreviews.h"

#include "app/document/TolvaneDocModelSide.h"
#include "cad/gxBitmapImage.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadModelPreview.h"
#include "cad/gxSelectionList.h"
#include "model/TolvaneModelManager.h"
#include "model/cmActiveComponentNode.h"
#include "model/cmDistortedInstanceNode.h"
#include "model/cmGroupNode.h"
#include "model/cmHeightGridPicture.h"
#include "model/cmIndexedImage.h"
#include "model/cmInstanceNode.h"
#include "model/cmModelNode.h"
#include "model/umComponentStates.h"
#include "platform/Archive.h"
#include "util/utUuid.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {
// Sets the flag for the scope, as it was again afterwards.
class FlagScope {
public:
    // Restoring the former value instead of false lets scopes nest: when an inner one ends, the
    // flag stays set for the outer one.
    explicit FlagScope(bool& flag) : m_flag(flag), m_was(flag) { flag = true; }
    ~FlagScope() { m_flag = m_was; }

private:
    bool& m_flag;
    bool m_was;
};
} // namespace

TolvaneComponentPreviews::TolvaneComponentPreviews(TolvaneDocModelSide& document, int mostPixels)
    : m_document(document), m_mostPixels(mostPixels) {
    gxComponentHost::SetCurrent(this);
}

TolvaneComponentPreviews::~TolvaneComponentPreviews() {
    // Detaching comes first, so that the tree no longer notifies an object being destroyed.
    Detach();
    // Another host may have registered since; its registration must survive this one's end.
    if (gxComponentHost::Current() == this)
        gxComponentHost::SetCurrent(nullptr);
}

void TolvaneComponentPreviews::Follow(TolvaneModelManager& models) {
    // Leaves the former tree before joining the new one, so notices come from one manager only.
    // Ids still queued in m_added are looked up in the new tree and skipped when it lacks them.
    Detach();
    m_models = &models;
    Attach(&models);
}

// The parent is compared by address with the followed tree's root, so a component inside a group
// does not count.
bool TolvaneComponentPreviews::IsTopLevel(const cmObjectNode& node) const {
    return m_models && node.GetParent() == &m_models->Root();
}

gxCadObject* TolvaneComponentPreviews::FindDrawingObject(const cmObjectNode& node) const {
    const gxCadLayerManager& layers = *m_document.GetLayerManager();
    // An id that no longer names an object is no failure: the search falls through to the layers,
    // where the first preview carrying the node's component id wins.
    if (node.HasPreviewId())
        if (gxCadObject* object = layers.FindObjectById(node.GetPreviewId()))
            return object;
    for (const auto& layer : layers.Layers()) {
        const gxCadObjectList& objects = std::as_const(*layer).Objects();
        for (gxCadObjectPosition pos = objects.GetHeadPosition(); pos;) {
            // The document owns its objects; the layers hand them out read-only.
            auto* object = const_cast<gxCadObject*>(objects.GetNext(pos));
            if (const gxComponentPreview* preview = GetComponentPreview(object))
                if (preview->GetComponentId() == node.GetId())
                    return object;
        }
    }
    return nullptr;
}

gxCadObject* TolvaneComponentPreviews::MakePreview(cmObjectNode& node) {
    if (gxCadObject* existing = FindDrawingObject(node))
        return existing;
    auto preview = std::make_unique<gxCadModelPreview>(*this, node.GetId());
    gxCadLayer* layer = m_document.GetLayerManager()->GetActiveLayer();
    // Tested before the node is linked and the layer shown, so neither has happened when null is
    // returned; the unplaced preview is destroyed with its pointer.
    if (!preview->GetImage() || !layer)
        return nullptr;
    node.SetPreviewId(preview->GetId());
    // On a hidden layer the new picture could not be seen, so the layer is shown first.
    if (!layer->IsVisible()) {
        layer->SetVisible(true);
        layer->NotifyChanged();
    }
    // Taken before release() empties the pointer and the layer takes the object over.
    gxCadObject* placed = preview.get();
    layer->AddObject(preview.release(), true);
    m_document.RedrawDrawingView(true);
    return placed;
}

bool TolvaneComponentPreviews::KeepForClipboard(const std::vector<UUID>& componentIds) {
    m_kept.clear();
    bool all = true;
    for (const UUID& id : componentIds) {
        const auto* instance =
            m_models ? dynamic_cast<const cmInstanceNode*>(m_models->FindNode(id)) : nullptr;
        const auto* model =
            instance ? dynamic_cast<const cmModelNode*>(m_models->FindModelNode(instance->GetModelId()))
                     : nullptr;
        // Without a model neither copy is made, so the test below drops groups, unknown ids and
        // instances whose model is not found.
        KeptComponent kept{id, model ? instance->Clone() : nullptr,
                           model ? model->CloneModelNode() : nullptr};
        if (!kept.node || !kept.model) {
            // One failure does not end the loop: of three ids with a group as the second, two are
            // kept and the result is false.
            all = false;
            continue;
        }
        // A copy made in the tree counted the model; held outside it counts nothing.
        m_models->ReleaseReference(instance->GetModelId(), false);
        m_kept.push_back(std::move(kept));
    }
    return all;
}

void TolvaneComponentPreviews::WriteKept(Archive& ar) const {
    // Count, id, node, model: KeepFromClipboard reads in this same order, so the two must change
    // together.
    ar << int32_t(m_kept.size());
    for (const KeptComponent& kept : m_kept) {
        ar << kept.id;
        ar.WriteObject(kept.node.get());
        ar.WriteObject(kept.model.get());
    }
}

void TolvaneComponentPreviews::KeepFromClipboard(Archive& ar) {
    // Comes to 20 bytes, the least a component can take: 100 bytes could hold five at most, which
    // gives the count read below a limit.
    constexpr size_t kLeastBytesPerComponent = 16 + 2 * 2; // the UUID and two class tags
    const int32_t count = ar.ReadBoundedCount(kLeastBytesPerComponent);
    // Kept only once the whole section has been read: from a section cut short or corrupt, no
    // pasted picture brings its component while another's stays behind.
    std::vector<KeptComponent> read;
    // FindKept searches m_kept alone, so an id repeated within this section needs a check of its
    // own.
    const auto readBefore = [&read](const UUID& id) {
        return std::any_of(read.begin(), read.end(),
                           [&id](const KeptComponent& kept) { return kept.id == id; });
    };
    for (int32_t i = 0; i < count; ++i) {
        UUID id{};
        ar >> id;
        // Node and model are both read before anything is judged, so a rejected component still
        // leaves the archive at the start of the next.
        std::unique_ptr<cmObjectNode> node(ar.ReadObject<cmObjectNode>());
        std::unique_ptr<cmModelNode> model(ar.ReadObject<cmModelNode>());
        // The cast also turns away a null node and any node that is not an instance.
        if (dynamic_cast<const cmInstanceNode*>(node.get()) && model && !HasComponent(id) && !FindKept(id) &&
            !readBefore(id)) {
            read.push_back({id, std::move(node), std::move(model)});
        } else {
            // A later component may still name what is dropped here (its parent, say).
            ar.Discard(std::move(node));
            ar.Discard(std::move(model));
        }
    }
    // Appends to the components already kept, where KeepForClipboard replaces them.
    std::move(read.begin(), read.end(), std::back_inserter(m_kept));
}

// The pointer leads into m_kept and holds only until that vector is next cleared or extended.
const TolvaneComponentPreviews::KeptComponent* TolvaneComponentPreviews::FindKept(const UUID& id) const {
    for (const KeptComponent& kept : m_kept)
        if (kept.id == id)
            return &kept;
    return nullptr;
}

UUID TolvaneComponentPreviews::DuplicateKeptComponent(const KeptComponent& kept, const UUID& previewId) {
    // The kept node is cloned, not handed over, so the same clipboard can be pasted again.
    std::unique_ptr<cmObjectNode> copy = kept.node->Clone();
    auto* instance = dynamic_cast<cmInstanceNode*>(copy.get());
    if (!instance || !m_models)
        return UUID{};
    // The model is shared while the library still has it, else a copy of the kept one joins it.
    if (!m_models->FindModelEntry(instance->GetModelId())) {
        std::unique_ptr<cmObjectNode> model = kept.model->CloneModelNode();
        if (!model)
            return UUID{};
        // Read while the model is still held here, since AddModelNode may take it over.
        const GUID modelId = model->GetId();
        if (!m_models->AddModelNode(model))
            return UUID{};
        // The instance must name the model that actually joined the library, whose id need not be
        // the kept one's.
        instance->SetModelId(modelId);
    }
    const GUID modelId = instance->GetModelId();
    // The kept copies count no model, so the reference is added by hand, and given back below if
    // the node cannot join the tree.
    m_models->AddReference(modelId);
    copy->SetPreviewId(previewId);
    const UUID copyId = copy->GetId();
    {
        // The copy already has its picture's id. Without the flag OnNodeAdded would queue it, and
        // the next rebuild could make a second picture if the first is not yet on a layer. The
        // scope ends before the rebuild, so that components already waiting are still served.
        FlagScope quiet(m_changingTree);
        if (!m_models->AddNode(copy, true, nullptr)) {
            m_models->ReleaseReference(modelId, true);
            return UUID{};
        }
    }
    m_models->UpdateRootBounds();
    m_models->UpdateCompositeModel(true, true);
    return copyId;
}

// ---- gxComponentHost ---------------------------------------------------------------------------

bool TolvaneComponentPreviews::HasComponent(const UUID& id) {
    return m_models && m_models->FindNode(id);
}

std::unique_ptr<gxBitmapImage> TolvaneComponentPreviews::RenderComponent(const UUID& id, int pixels,
                                                                         int border, geBox2& box) {
    cmObjectNode* node = m_models ? m_models->FindNode(id) : nullptr;
    // With a cap of 512, a request for 2048 pixels becomes 512 and one for 100 stays; a cap of 0
    // leaves every request as it is.
    const int asked = m_mostPixels > 0 ? std::min(pixels, m_mostPixels) : pixels;
    // When the node is not found, box is left untouched.
    std::unique_ptr<cmIndexedImage> picture = node ? node->RenderPreview(asked, border, box) : nullptr;
    return picture ? ToDrawingPicture(*picture) : nullptr;
}

bool TolvaneComponentPreviews::TransformComponent(const UUID& id, const geMatrix3& m) {
    cmObjectNode* node = m_models ? m_models->FindNode(id) : nullptr;
    if (!node)
        return false;
    {
        // Keeps OnNodeChanged from refreshing the picture while its own transform is being
        // applied.
        FlagScope quiet(m_changingTree);
        node->ApplyTransform(m, true);
    }
    m_models->UpdateRootBounds();
    m_models->UpdateCompositeModel(true, true);
    m_document.SetModifiedFlag(true);
    return true;
}

// No flag is set here: should the selection come back through OnNodeSelected, it stops there at an
// object already selected.
void TolvaneComponentPreviews::SelectComponent(const UUID& id, bool selected) {
    // The node tells its tree, whose manager highlights it.
    if (cmObjectNode* node = m_models ? m_models->FindNode(id) : nullptr)
        node->SetSelected(selected);
}

void TolvaneComponentPreviews::LinkPreview(const UUID& componentId, const UUID& previewId) {
    if (cmObjectNode* node = m_models ? m_models->FindNode(componentId) : nullptr)
        node->SetPreviewId(previewId);
}

UUID TolvaneComponentPreviews::DuplicateComponent(const UUID& id, const UUID& previewId) {
    cmObjectNode* node = m_models ? m_models->FindNode(id) : nullptr;
    // The tree goes first; the kept copy serves only when the component is no longer there, as
    // after a cut.
    if (!node)
        if (const KeptComponent* kept = FindKept(id))
            return DuplicateKeptComponent(*kept, previewId);
    std::unique_ptr<cmObjectNode> copy = node ? node->Clone() : nullptr;
    if (!copy)
        return UUID{};
    copy->SetPreviewId(previewId);
    const UUID copyId = copy->GetId();
    // The copy joins the original's own parent, so a component in a group is duplicated within
    // that group; the root stands in when there is no parent.
    const GUID parentId = node->GetParent() ? node->GetParent()->GetId() : m_models->Root().GetId();
    {
        FlagScope quiet(m_changingTree);
        if (!m_models->AddNode(copy, true, &parentId))
            return UUID{};
    }
    m_models->UpdateRootBounds();
    m_models->UpdateCompositeModel(true, true);
    return copyId;
}

bool TolvaneComponentPreviews::CanDuplicateComponent(const UUID& id) {
    return HasComponent(id) || FindKept(id);
}

const gxCadBitmap* TolvaneComponentPreviews::GetActiveComponentPicture() {
    return m_models && m_models->HasActiveComponent() ? m_models->GetWorkingModelPreview() : nullptr;
}

double TolvaneComponentPreviews::DefaultTolerance() {
    return m_document.GetDefaultTolerance();
}

std::unique_ptr<umUndoRedoState>
TolvaneComponentPreviews::MakeEnvelopeEditState(const gxComponentEnvelopeDistorter& envelope) {
    return std::make_unique<umModelEnvelopeEditState>(envelope);
}

bool TolvaneComponentPreviews::SetComponentEnvelope(const UUID& id, const zdEnvelopeDistorter& envelope) {
    // Only distorted instances carry an envelope; any other node, like an unknown id, gives false.
    auto* node = m_models ? dynamic_cast<cmDistortedInstanceNode*>(m_models->FindNode(id)) : nullptr;
    if (!node)
        return false;
    {
        FlagScope quiet(m_changingTree);
        if (!node->SetEnvelope(envelope))
            return false;
    }
    m_models->UpdateCompositeModel(true, true);
    m_document.SetModifiedFlag(true);
    return true;
}

// ---- cmModelTreeMonitor ------------------------------------------------------------------------

void TolvaneComponentPreviews::OnNodeAdded(cmObjectNode* node) {
    // Queues the id, not the pointer, because the node may be gone by the time the composite is
    // rebuilt.
    if (!m_changingTree && node && !dynamic_cast<cmActiveComponentNode*>(node))
        m_added.push_back(node->GetId());
}

void TolvaneComponentPreviews::OnCompositeModelUpdated() {
    if (m_changingTree || m_added.empty())
        return;
    FlagScope quiet(m_changingTree);
    // The queue is emptied before the loop, so each id is handled once; clear() follows because a
    // moved-from vector has no guaranteed content.
    const std::vector<UUID> added = std::move(m_added);
    m_added.clear();
    // The state at rebuild time decides: of three components added, one since removed and one
    // since grouped, only the third gets a picture.
    for (const UUID& id : added)
        if (cmObjectNode* node = m_models->FindNode(id); node && IsTopLevel(*node))
            MakePreview(*node);
}

void TolvaneComponentPreviews::OnNodeRemoved(cmObjectNode* node) {
    if (m_changingTree || !node)
        return;
    gxCadObject* object = FindDrawingObject(*node);
    if (!object)
        return;
    // The selection must let go of the object first, since resetting the detached pointer on the
    // next line destroys it.
    m_document.GetSelectionList()->Remove(object, false);
    m_document.GetLayerManager()->DetachObjectById(object->GetId()).reset();
    m_document.RedrawDrawingView(true);
}

void TolvaneComponentPreviews::OnNodeSelected(cmObjectNode* node) {
    gxCadObject* object = !m_changingTree && node ? FindDrawingObject(*node) : nullptr;
    // Stops at an object already selected, which also ends the round trip begun by
    // SelectComponent.
    if (!object || object->IsSelected())
        return;
    m_document.GetSelectionList()->Add(object, true, false);
    m_document.UpdateSelectionStatus();
}

void TolvaneComponentPreviews::OnNodeChanged(cmObjectNode* node) {
    if (m_changingTree || !node || !IsTopLevel(*node))
        return;
    if (gxComponentPreview* preview = GetComponentPreview(FindDrawingObject(*node))) {
        // A change notice raised while the picture is refreshed would otherwise lead straight back
        // into this method.
        FlagScope quiet(m_changingTree);
        preview->RefreshPreview();
        m_document.RedrawDrawingView(true);
    }
}
