#pragma once
// A placed component: refers to a model node of the tree's model list by id and adds its own
// transform, scales, base height, tilt, fade, appearance and combine mode.  The reference is
// counted by the tree: constructing with a tree counts up, cloning counts up, destroying a placed
// instance counts down (deleting the model when no instance is left).  The model node is resolved
// only between BeginEvaluation and EndEvaluation.
//
// Archive (version 5): the common part, the model id, float 1.0, a 0 byte.
#include "model/cmObjectNode.h"

class cmInstanceNode : public cmObjectNode {
    GX_DECLARE_SERIAL(cmInstanceNode)
public:
    static constexpr int32_t kVersion = 5;

    cmInstanceNode();
    // With a tree and an id the model's count goes up; the properties come from `source`, else
    // from the model node.
    cmInstanceNode(const GUID& modelId, const cmObjectNode* source, cmModelTree* tree);
    ~cmInstanceNode() override;

    void Serialize(Archive& ar) override;

    bool IsReferenceNull() const override;
    bool ReferencesModel(const GUID& id) const override { return m_modelId == id; }
    std::unique_ptr<cmObjectNode> Clone() const override;
    int64_t GetMemorySize() const override { return int64_t(sizeof(cmInstanceNode)); }
    bool SetAppearance(int appearance) override;
    bool CanTakeTexture() const override;
    bool IsTextured() const override;
    bool HasTexture() const override;
    void ClearTexture() override;
    QString GetTextureFileName() const override;
    QString GetTextureName() const override;
    void ComputeBounds(geBox2& out) override;
    void BeginEvaluation() override;
    void EndEvaluation() override;
    float CombineLocalHeightAt(const gePoint2& local, float current, uint32_t* colourOut, bool includeHidden,
                               bool markedOnly, const int* cell) const override;

    const GUID& GetModelId() const { return m_modelId; }
    // Without counting (the tree counts around it).
    void SetModelId(const GUID& id) { m_modelId = id; }
    // The resolved node during an evaluation, else the tree's lookup (null for a nil id).
    cmObjectNode* GetReferencedNode() const;
    void AddReference(cmModelTree& tree);
    void ReleaseReference(cmModelTree& tree);
    void ClearReference();

private:
    GUID m_modelId{};
    cmObjectNode* m_referenced = nullptr; // resolved for one evaluation, not owned
};
