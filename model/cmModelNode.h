#pragma once
// A node that owns a height grid (node-local coordinates) and optionally a texture.  Model nodes
// are not placed in the tree: they live in the tree's model list and are shared by the instances
// that refer to them by id.
//
// Archive (version 2): the common part, a 1 byte, model type 1, the grid record (LZMA), the texture as an
// object reference (or null), the texture-applied byte.  A placeholder without a grid is written
// as a grid of one cell without height.
#include "model/cmObjectNode.h"
#include "model/z3dTextureImage.h"

class cmMeshModel;

class cmModelNode : public cmObjectNode {
    GX_DECLARE_SERIAL(cmModelNode)
public:
    static constexpr int32_t kVersion = 2;
    static constexpr int32_t kModelType = 1;

    cmModelNode();
    // A null model makes a placeholder.
    cmModelNode(std::unique_ptr<cmMeshModel> model, int combineMode, const QString& name);
    ~cmModelNode() override;

    void Serialize(Archive& ar) override;

    int64_t GetMemorySize() const override;
    bool CanTakeTexture() const override { return true; }
    bool IsTextured() const override;
    bool HasTexture() const override { return m_texture != nullptr; }
    void ClearTexture() override;
    QString GetTextureFileName() const override;
    QString GetTextureName() const override;
    void ComputeBounds(geBox2& out) override;
    float CombineLocalHeightAt(const gePoint2& local, float current, uint32_t* colourOut, bool includeHidden,
                               bool markedOnly, const int* cell) const override;

    // A copy of the grid (heights included) with this node's combine mode and name; no transform,
    // scales or texture.  Null when the copy cannot be made.
    std::unique_ptr<cmModelNode> CloneModelNode() const;
    cmMeshModel* GetModel() const { return m_model.get(); }
    z3dTextureImage* GetTexture() const { return m_texture.get(); }
    // Takes the texture (sized to the grid); null clears it.
    void SetTextureImage(std::unique_ptr<z3dTextureImage> texture);
    // True at once when the texture came from that file (compared without case); otherwise the
    // file read as the texture of that name, sized to the grid.  False, with no texture, when the
    // file cannot be read.
    bool SetTexture(const QString& file, const QString& name, const z3dTextureReader& read);

private:
    std::unique_ptr<cmMeshModel> m_model;
    std::unique_ptr<z3dTextureImage> m_texture;
    bool m_textureApplied = false;
};
