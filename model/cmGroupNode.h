#pragma once
// A node with ordered children: the tree's root is one, user groups of components are others.
// Its height is its children combined in order (the first lies lowest), then combined as one
// shape with what lies below.  The root (the group that knows its tree) combines its children
// straight into the grid and, during a render, notes in the colour map which top-level child
// gave each cell its height.
//
// Ownership: a group owns its children, except while it is being read from an archive: then the
// children are only listed (the archive holds them) until the tree has checked the whole form and
// adopts them (AdoptChildren).  The decision lives in m_ownsChildren alone.
//
// Archive (version 3): the common part, the child count, each child as an object reference, a 0
// byte.
#include "model/cmObjectNode.h"

#include <vector>

class cmMeshModel;
class utProgressBar;
class z3dColourSetterMap;
class z3dTextureImage;

class cmGroupNode : public cmObjectNode {
    GX_DECLARE_SERIAL(cmGroupNode)
public:
    static constexpr int32_t kVersion = 3;
    // Objects read one inside another: two for every level of a tree at its deepest (a group and
    // its parent's copy), and a few for the stream around it.
    static constexpr size_t kMaxReadDepth = 2 * kCmMaxTreeDepth + 16;

    cmGroupNode();
    explicit cmGroupNode(const QString& name);
    ~cmGroupNode() override;

    void Serialize(Archive& ar) override;

    // ---- node operations -----------------------------------------------------------------------
    std::unique_ptr<cmObjectNode> Clone() const override;
    int64_t GetMemorySize() const override;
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
    void SetMarked(bool marked) override;

    // ---- children ------------------------------------------------------------------------------
    const std::vector<cmObjectNode*>& GetChildren() const { return m_children; }
    // Refuses null, a node with a parent and an invalid node; the group owns a node it took.
    bool AddChild(std::unique_ptr<cmObjectNode>& node, bool atTail);
    // A nil sibling puts the node at the head; an unknown one appends it and answers false.
    bool InsertChildAfter(std::unique_ptr<cmObjectNode>& node, const GUID& sibling);
    bool InsertChildBefore(std::unique_ptr<cmObjectNode>& node, const GUID& sibling);
    cmObjectNode* FindNode(const GUID& id, bool recursive) const;
    // Detaches the first node with that id (the caller owns it) and deletes the instances of it.
    std::unique_ptr<cmObjectNode> RemoveNode(const GUID& id, bool recursive);
    int DeleteInstancesOf(const GUID& modelId, bool recursive);
    bool ReorderChildren(const std::vector<GUID>& ids);
    bool GetPreviousChildId(const GUID& id, GUID& previous) const;
    void GetSelectedNodes(std::vector<cmObjectNode*>& nodes, bool recursive) const;
    void GetSelectedNodeIds(std::vector<GUID>& ids, bool recursive) const;
    int CountSelectedChildren() const;
    void ReleaseReferences(cmModelTree& tree);
    void AddReferences(cmModelTree& tree);
    void ClearReferences();
    // The root's render of the tree into the grid (rows in parallel); see the .cpp.
    bool RenderInto(cmMeshModel& grid, z3dTextureImage* texture, z3dColourSetterMap* colourMap,
                    bool markedOnly, utProgressBar* progress);

    // ---- the root ------------------------------------------------------------------------------
    cmModelTree* GetOwningTree() const { return m_tree; }
    void SetOwningTree(cmModelTree* tree) { m_tree = tree; }

    // ---- reading -------------------------------------------------------------------------------
    bool OwnsChildren() const { return m_ownsChildren; }
    // Takes over the listed children (the caller has taken them from the archive) and sets their
    // parent to this group.
    void AdoptChildren();
    // Forgets the listed children without deleting them (the copy of the root a file holds).
    void ForgetChildren() { m_children.clear(); }

private:
    int ChildIndex(const GUID& id) const;
    bool CanTake(const cmObjectNode* node) const;
    void Take(std::unique_ptr<cmObjectNode>& node, size_t at);
    void DeleteChildren();

    std::vector<cmObjectNode*> m_children; // owned while m_ownsChildren
    bool m_ownsChildren = true;
    cmModelTree* m_tree = nullptr;                     // the root's tree
    mutable z3dColourSetterMap* m_colourMap = nullptr; // the root's, during a render
};
