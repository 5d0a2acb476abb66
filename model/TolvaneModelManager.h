#pragma once
// The document's owner of everything three-dimensional that is not a toolpath: the component
// tree (it is one), the composite model that shows the visible components combined, the
// job-sized working model and its edit grid, the textures and the per-cell colour map that colour
// the composite in the 3D view.  Every change to the tree ends in UpdateCompositeModel; a
// cmModelUpdateLock batches several changes into one rebuild.
//
// It reaches its job through a cmModelHost (the document); a manager read from a file gets its
// host afterwards (SetHost).  All calls come from the GUI thread; the render of the tree and the
// selection highlight run rows on worker threads.
//
// Stored form (after the tree's, version 5): the composite model and the working model as
// objects (rlfDrawableRelief or null), the modeling plane height (double), the texture name, the
// model colour (0x00BBGGRR).  Textures, colour map and simulation are made again by the next
// rebuild.
#include "model/cmModelTree.h"

#include <QString>
#include <memory>

class cmActiveComponentNode;
class cmBitMask;
class cmDistortedInstanceNode;
class cmInstanceNode;
class umUndoRedoManager;
class cmModelHost;
class utProgressBar;
class zdContour;
class rlfDrawableRelief;
class z3dColourSetterMap;
class z3dTextureImage;

// How CreateComponent places and records a new component.
struct cmCreateComponentOptions {
    int combineMode = kCmMerge;
    QString name;
    // After this top-level component; nil: at the tail, or at the head when !atTail.
    GUID insertAfter{};
    bool atTail = true;
    bool recordUndo = true;
    // The undo of the creation first renders the component into the working model (a split's
    // parts, which came from it).
    bool renderOnUndo = false;
    int descriptionId = 619; // "Create Component"
};

struct cmBakeOptions {
    bool showMessages = true;
    bool recordUndo = true;
    bool deleteSources = true;
};

struct cmDistortOptions {
    // The new node's id (nil: a new one); the redo of a distortion gives the recorded one.
    GUID nodeId{};
    bool recordUndo = true;
    bool deleteSource = true;
};

inline constexpr const char* kCompositeModelErrorText = "TolvaneModelManager::Create composite model error";
inline constexpr const char* kCompositeTextureErrorText =
    "TolvaneModelManager::Create composite model texture error";
inline constexpr const char* kWorkingModelErrorText = "TolvaneModelManager::Create working model error";
inline constexpr const char* kRenderTimeText = "Render Composite Model Time taken = %4.2f seconds\n";

class TolvaneModelManager : public cmModelTree {
    GX_DECLARE_SERIAL(TolvaneModelManager)
public:
    static constexpr int32_t kVersion = 5;
    static constexpr uint32_t kDefaultModelColour = 0x0014C8C8;
    // Opacity of the modeling plane while it is shown.
    static constexpr double kModelingPlaneAmount = 0.4;
    // The selection highlight: half the texel and half this red.
    static constexpr int kHighlightRed = 200;

    TolvaneModelManager();
    explicit TolvaneModelManager(cmModelHost* host);
    ~TolvaneModelManager() override;

    void Serialize(Archive& ar) override;
    void SetHost(cmModelHost* host) { m_host = host; }
    cmModelHost* GetHost() const { return m_host; }

    // ---- tree overrides ------------------------------------------------------------------------
    void SelectNode(const GUID& id, bool selected) override;
    void OnNodeVisibilityChanged(const GUID& id, bool visible) override;
    // The edit grid, made (with the working model) on first use.
    cmMeshModel* GetWorkingModel() override;
    cmMeshModel* GetOverlayModel() override { return nullptr; }
    int GetOverlayMode() override { return -1; }

    // ---- models --------------------------------------------------------------------------------
    bool Create(bool showView);
    bool CreateWorkingModel(bool rebuildComposite, bool showView);
    // Rebuilds the composite from the tree; while a lock batches, only notes the request.  False
    // for a request made during a rebuild.
    bool UpdateCompositeModel(bool showView, bool showProgress);
    void ClearCompositeModel();
    void UpdateCompositeTextures();
    bool UpdateSelectionHighlight(bool redraw);
    // Renders only the components marked for rendering into the working model (made when
    // missing); with the host's timing option the time taken is reported.
    bool RenderCompositeModel();
    // Every working-model height undefined, then a rebuild.
    void ClearWorkingModel();
    void SetModelingPlaneVisible(bool visible);
    bool IsModelingPlaneVisible() const { return m_modelingPlaneShown; }

    rlfDrawableRelief* GetCompositeModel() const { return m_composite.get(); }
    rlfDrawableRelief* GetWorkingModelDrawable();
    // The working model when it exists (never made here).
    rlfDrawableRelief* GetWorkingModelDrawableIfAny() const { return m_working.get(); }
    rlfDrawableRelief* GetEditGrid() const { return m_editGrid.get(); }
    z3dColourSetterMap* GetColourMap() const { return m_colourMap.get(); }
    z3dTextureImage* GetDisplayTexture() const { return m_displayTexture.get(); }
    double GetModelingPlaneHeight() const { return m_modelingPlaneHeight; }
    // The composite model, when made, moves with its plane (job units).
    void SetModelingPlaneHeight(double height);
    const QString& GetTextureName() const { return m_textureName; }
    void SetTextureName(const QString& name) { m_textureName = name; }
    uint32_t GetModelColour() const { return m_modelColour; }
    void SetModelColour(uint32_t colour) { m_modelColour = colour; }

    // ---- the active component ------------------------------------------------------------------
    // Puts an active node in the place of the top-level component with that id; false when there
    // is none or another one is active (true, changing nothing, for the one being edited).
    bool ActivateComponent(const GUID& id);
    // Hands the taken component back when the working grid did not change; false (still active)
    // when it did, or when nothing is active.
    bool DeactivateComponent();
    // Ends the editing of a changed component: the edited grid becomes a component with the
    // original's id and properties in its place, the original is deleted; one undo step ("Edit
    // Component") brings the original back.  False when nothing is active or nothing changed.
    bool CommitActiveComponent();
    cmActiveComponentNode* GetActiveComponent() const;
    bool HasActiveComponent() const { return GetActiveComponent() != nullptr; }

    // ---- making, grouping, deleting and baking components -------------------------------------
    // A component of the defined heights of the grid (at least two columns and rows of them):
    // the grid is only read.  The new instance, or null.
    cmInstanceNode* CreateComponent(const cmMeshModel& grid, const cmCreateComponentOptions& options);
    // The top-level components of the ids, in tree order, moved into a new group named after the
    // first (with the suffix string) that stands after `insertAfter` (nil: first), or with
    // keepPosition where the first was, else at the tail.  A subtracting first member makes an
    // adding group.  The group, or null.
    cmGroupNode* GroupComponents(const std::vector<GUID>& ids, const GUID* insertAfter, bool keepPosition,
                                 int suffixId);
    // The group's children take its place in their order, each with the group's transform; the
    // group is deleted.  False unless the id names a top-level group.
    bool UngroupComponentById(const GUID& groupId);
    // As above, recording the undo state.
    bool UngroupComponent(const GUID& groupId);
    // Groups with an undo state; the group or null.
    cmGroupNode* GroupComponentsWithUndo(const std::vector<GUID>& ids, int suffixId);
    // Keeps the top-level ids in child order; false when one was dropped.
    bool SortIdsByTreeOrder(std::vector<GUID>& ids) const;
    bool DeleteComponents(std::vector<GUID> ids, bool recordUndo);
    bool DeleteComponent(const GUID& id, bool recordUndo) { return DeleteComponents({id}, recordUndo); }
    // Every listed component rendered into one new component after the last of them.  Null (with
    // message 793) when one is hidden.
    cmInstanceNode* BakeComponents(const std::vector<GUID>& ids, const cmBakeOptions& options);
    cmInstanceNode* BakeComponent(const GUID& id, const cmBakeOptions& options) {
        return BakeComponents({id}, options);
    }

    // ---- editing -------------------------------------------------------------------------------
    // The top-level plain instance of the id; a group, a distorted instance or (asked for) a
    // tilted or faded component is baked first after message 840 is answered OK.  Else null.
    cmInstanceNode* GetEditableInstance(const GUID& id, bool askForModifiers);
    // Wraps the component (a group or distorted one baked first) in an envelope of its box,
    // placed right after it.
    cmDistortedInstanceNode* DistortComponent(const GUID& id, const cmDistortOptions& options);
    // Splits the top-level component along the vectors (closed ones: inside against outside; or
    // one open one: its left against its right) into " - A" and " - B"; the original is deleted.
    // Messages 782 and 783 explain a refusal.  tolerance: the job's default tolerance (job units).
    bool SplitComponent(const GUID& id, const std::vector<const zdContour*>& vectors, double tolerance,
                        utProgressBar* progress);
    // The source's defined heights on the wanted side of the mask (set bits: inside) written into
    // the target, which has the source's cells; otherSide tells whether any lay on the other side.
    // True when any height was written.
    static bool ExtractMaskedHeights(cmMeshModel& target, const cmMeshModel& source, const cmBitMask& mask,
                                     bool inside, bool& otherSide);
    // The cells of the grid left of the open contour, polygonised at `tolerance` (job units).
    static bool MaskLeftOfOpenContour(cmBitMask& mask, const cmMeshModel& grid, const zdContour& contour,
                                      double tolerance, utProgressBar* progress);
    int ShowMessage(int id, unsigned style);
    // After an undo step: the drawing redrawn, the composite rebuilt.
    void RedrawAndRebuild();
    umUndoRedoManager* UndoManager() const;

private:
    friend class cmModelUpdateLock;
    void Report(const char* id, const char* text);
    void UpdateRootBoundsAndRebuild();

    cmModelHost* m_host = nullptr; // not owned
    std::unique_ptr<rlfDrawableRelief> m_composite;
    std::unique_ptr<rlfDrawableRelief> m_working;
    std::unique_ptr<rlfDrawableRelief> m_editGrid;
    bool m_modelingPlaneShown = true;
    std::unique_ptr<z3dTextureImage> m_materialTexture;
    std::unique_ptr<z3dTextureImage> m_displayTexture;
    std::unique_ptr<z3dTextureImage> m_baseTexture;
    std::unique_ptr<z3dColourSetterMap> m_colourMap;
    double m_modelingPlaneHeight = 0.0;
    bool m_batching = false;
    bool m_rebuildPending = false;
    char m_rebuilding = 0;
    QString m_textureName;
    uint32_t m_modelColour = kDefaultModelColour;
};

// Batches rebuild requests: the outermost lock rebuilds once, when it is released, when any
// request came in between.  Nested locks leave the batch to the outer one.
class cmModelUpdateLock {
public:
    cmModelUpdateLock(TolvaneModelManager* manager, bool showView, bool showProgress);
    ~cmModelUpdateLock() { Release(); }
    cmModelUpdateLock(const cmModelUpdateLock&) = delete;
    cmModelUpdateLock& operator=(const cmModelUpdateLock&) = delete;

    bool Release();

private:
    TolvaneModelManager* m_manager;
    bool m_released = false;
    bool m_wasBatching = false;
    bool m_showView;
    bool m_showProgress;
};
