#pragma once
// The document's side of the component previews: it answers the previews' questions about their
// components (gxComponentHost, registered while the document lives) and keeps the drawing in
// step with the component tree: a top-level component that joins the tree gets a preview on the
// active layer at the next rebuild of the composite (when its bounds are known), one that leaves
// the tree takes its preview with it.
#include "cad/gxComponentPreview.h"
#include "model/cmModelTree.h"

#include <memory>
#include <vector>

class Archive;
class TolvaneDocModelSide;
class cmModelNode;
class TolvaneModelManager;
class gxCadObject;

class TolvaneComponentPreviews : public gxComponentHost, public cmModelTreeMonitor {
public:
    // mostPixels (above 0) caps the pixels of the pictures rendered, whatever size they ask for.
    explicit TolvaneComponentPreviews(TolvaneDocModelSide& document, int mostPixels = 0);
    ~TolvaneComponentPreviews() override;

    // Follows the document's manager (again after a file brought another one).
    void Follow(TolvaneModelManager& models);
    // The drawing object showing the node: the one its preview id names, else any preview of it.
    gxCadObject* FindDrawingObject(const cmObjectNode& node) const;
    // Gives the top-level component a preview on the active layer unless it has one; the
    // preview, or null when the component shows nothing.
    gxCadObject* MakePreview(cmObjectNode& node);
    // Keeps copies of the components (with their models) that pictures on the clipboard show, so
    // a paste can copy them after they left the tree (a cut); replaces those kept before.  True
    // when every component was kept (component groups are not).
    bool KeepForClipboard(const std::vector<UUID>& componentIds);
    // The components kept for the clipboard, for the block another job may paste: int32 count,
    // then each one's UUID, instance node and model node as object references.
    void WriteKept(Archive& ar) const;
    // Reads what WriteKept wrote and keeps those components that this job neither has in its tree
    // nor keeps, so that pasting their pictures copies them here.  Throws ArchiveError, keeping
    // none of the section's components.
    void KeepFromClipboard(Archive& ar);

    // ---- gxComponentHost -----------------------------------------------------------------------
    bool HasComponent(const UUID& id) override;
    std::unique_ptr<gxBitmapImage> RenderComponent(const UUID& id, int pixels, int border,
                                                   geBox2& box) override;
    bool TransformComponent(const UUID& id, const geMatrix3& m) override;
    void SelectComponent(const UUID& id, bool selected) override;
    void LinkPreview(const UUID& componentId, const UUID& previewId) override;
    // The copy of the component in the tree, else of the one kept for the clipboard (at the tail).
    UUID DuplicateComponent(const UUID& id, const UUID& previewId) override;
    bool CanDuplicateComponent(const UUID& id) override;
    const gxCadBitmap* GetActiveComponentPicture() override;
    double DefaultTolerance() override;
    bool SetComponentEnvelope(const UUID& id, const zdEnvelopeDistorter& envelope) override;
    std::unique_ptr<umUndoRedoState>
    MakeEnvelopeEditState(const gxComponentEnvelopeDistorter& envelope) override;

    // ---- cmModelTreeMonitor --------------------------------------------------------------------
    void OnNodeAdded(cmObjectNode* node) override;
    void OnNodeRemoved(cmObjectNode* node) override;
    // A component the model chooses (a bake's result, a split's first part) is chosen in the
    // drawing too: its picture joins the selection.
    void OnNodeSelected(cmObjectNode* node) override;
    void OnNodeChanged(cmObjectNode* node) override;
    void OnCompositeModelUpdated() override;

private:
    // A component copied for the clipboard, outside the tree and counting no model.
    struct KeptComponent {
        UUID id{};
        std::unique_ptr<cmObjectNode> node;
        std::unique_ptr<cmModelNode> model;
    };

    bool IsTopLevel(const cmObjectNode& node) const;
    const KeptComponent* FindKept(const UUID& id) const;
    UUID DuplicateKeptComponent(const KeptComponent& kept, const UUID& previewId);

    TolvaneDocModelSide& m_document;
    int m_mostPixels;
    TolvaneModelManager* m_models = nullptr;
    // Set while this class changes the tree itself: the notices it causes are not followed.
    bool m_changingTree = false;
    // Components added since the last rebuild.
    std::vector<UUID> m_added;
    std::vector<KeptComponent> m_kept;
};
