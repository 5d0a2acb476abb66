#pragma once
// The component being edited.  Activation takes a component's node out of the tree, bakes its
// plain shape (no tilt, fade or base) into the tree's working grid in job coordinates, and puts
// this node in its place: it shows the working grid with the component's combine mode (subtract
// shown as add), base height, tilt and fade.  Deactivation either makes a new component from the
// grid or, when nothing changed (HasChanged), hands the taken node back unchanged.
//
// There is at most one in a tree; its id is always kActiveComponentId.  It is never stored.
#include "model/cmObjectNode.h"

#include <QString>

class cmMeshModel;
class utProgressBar;

// {57EB7366-6B91-4351-ACAC-ACACACACACAC}
inline constexpr GUID kActiveComponentId{
    0x57EB7366, 0x6B91, 0x4351, {0xAC, 0xAC, 0xAC, 0xAC, 0xAC, 0xAC, 0xAC, 0xAC}};

class cmActiveComponentNode : public cmObjectNode {
    GX_DECLARE_SERIAL(cmActiveComponentNode)
public:
    cmActiveComponentNode();
    // Activation of `node`, still placed (its instance resolves its model through the tree); `tree`
    // null: the tree of the node's parent, which must be the root.  The caller then takes the node
    // out of the tree and gives it to HoldOriginalNode.
    cmActiveComponentNode(cmObjectNode* node, cmModelTree* tree);
    void HoldOriginalNode(std::unique_ptr<cmObjectNode> node) { m_taken = std::move(node); }
    ~cmActiveComponentNode() override;

    // Refuses: a file never holds an active component.
    void Serialize(Archive& ar) override;
    void ApplyTransform(const geMatrix3&, bool) override {}
    void ComputeBounds(geBox2& out) override;
    void BeginEvaluation() override;
    void EndEvaluation() override;
    float CombineLocalHeightAt(const gePoint2& local, float current, uint32_t* colourOut, bool includeHidden,
                               bool markedOnly, const int* cell) const override;

    std::unique_ptr<cmObjectNode> TakeOriginalNode() { return std::move(m_taken); }
    const cmObjectNode* GetOriginalNode() const { return m_taken.get(); }
    int GetTakenCombineMode() const { return m_takenMode; }
    // True when the working grid differs from the bake (by its digest) or modified was set.
    bool HasChanged();
    void SetModified(bool modified) { m_modified = modified; }
    // Bakes the node's plain shape into the grid (rows in parallel) and gives the node back its
    // tilt, fade and base height as they were.
    bool RenderNodeIntoModel(cmObjectNode* node, cmMeshModel* grid, utProgressBar* progress);

    const GUID& GetLayerId() const { return m_layerId; }
    void SetLayerId(const GUID& id) { m_layerId = id; }
    const GUID& GetInsertAfterId() const { return m_insertAfterId; }
    void SetInsertAfterId(const GUID& id) { m_insertAfterId = id; }
    const GUID& GetPreviewObjectId() const { return m_previewObjectId; }
    void SetPreviewObjectId(const GUID& id) { m_previewObjectId = id; }
    const QString& GetDigest() const { return m_digest; }

private:
    cmModelTree* ActiveTree() const;

    std::unique_ptr<cmObjectNode> m_taken;
    GUID m_layerId{};
    GUID m_insertAfterId{};
    GUID m_previewObjectId{};
    cmMeshModel* m_working = nullptr; // the tree's, during an evaluation
    cmMeshModel* m_overlay = nullptr;
    int m_overlayMode = 0;
    QString m_digest;
    int m_takenMode = 0;
    bool m_modified = false;
    cmModelTree* m_tree = nullptr; // given at activation, not owned
};
