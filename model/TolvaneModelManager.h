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
// model colour (0x00BBGGRR).  Textures, colour map, simulation and the working model's preview
// picture are made again when next needed.
#include "model/cmModelTree.h"
#include "util/utJobContext.h"

#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

class cmActiveComponentNode;
class cmBitMask;
class cmDistortedInstanceNode;
class cmInstanceNode;
class gxCadBitmap;
class umUndoRedoManager;
class cmModelHost;
class gxCadLayer;
class gxComponentEnvelopeDistorter;
class gxCadObject;
class utProgressBar;
class zdContour;
class rlfDrawableRelief;
class z3dColourSetterMap;
class z3dDrawable;
class z3dTextureImage;

// How CreateComponent places and records a new component.
struct cmCreateComponentOptions {
    int combineMode = kCmMerge;
    QString name;
    // After this top-level component; nil: at the tail, or at the head when !atTail.
    GUID insertAfter{};
    bool atTail = true;
    bool recordUndo = true;
    // A preview of it on the active layer.
    bool makePreview = true;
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

// The selected vectors of a split are polygonised at this many default tolerances.
inline constexpr double kCmSplitToleranceFactor = 10.0;

struct cmDistortOptions {
    // The new node's id and its distorter's (nil: new ones); the redo of a distortion gives the
    // recorded ones.
    GUID nodeId{};
    GUID distorterId{};
    // The distorter's layer (nil or gone: the active layer).
    GUID layerId{};
    bool recordUndo = true;
    bool deleteSource = true;
    // The distorter joins the selection.
    bool select = false;
    // Open guide curves (not owned): the envelope rests on the bottom one, up to the top one or,
    // without it, to the bottom one's offset by the envelope's width; without them it is the
    // component's box.
    const zdContour* bottomCurve = nullptr;
    const zdContour* topCurve = nullptr;
    utJobContext job = utJobContext::Millimetres();
    // The envelope itself (not owned), instead of the curves: the redo gives the recorded one.
    const zdContour* envelope = nullptr;
    std::array<int, 4> envelopeCorners{};
};

// A drawing object out of the drawing, with where it stood.
struct cmHeldDrawingObject {
    cmHeldDrawingObject();
    ~cmHeldDrawingObject();
    cmHeldDrawingObject(cmHeldDrawingObject&&) noexcept;
    cmHeldDrawingObject& operator=(cmHeldDrawingObject&&) noexcept;

    std::unique_ptr<gxCadObject> object;
    GUID layerId{};
    GUID afterId{}; // nil: first on its layer
};

inline constexpr const char* kCompositeModelErrorText = "TolvaneModelManager::Create composite model error";
inline constexpr const char* kCompositeTextureErrorText =
    "TolvaneModelManager::Create composite model texture error";
inline constexpr const char* kWorkingModelErrorText = "TolvaneModelManager::Create working model error";
inline constexpr const char* kSimulationModelErrorText = "TolvaneModelManager::CreateSimulation error";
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
    // The picture of the edit grid that the drawing shows while a component is edited ("Working
    // Model Preview", lower left at the grid origin), made when missing; null without an edit grid.
    gxCadBitmap* GetWorkingModelPreview();
    // Redraws the edit grid into the preview picture when their sizes agree; the brightness stays.
    bool RefreshWorkingModelPreview();
    gxCadBitmap* GetWorkingModelPreviewIfAny() const { return m_workingPreview.get(); }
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
    // Puts an active node in the place of the top-level component (a group, a distorted one and,
    // asked for, a tilted or faded one are baked first after message 840) and its drawing object
    // where the component's preview was.  Another active component is ended first (committed).
    // True, changing nothing, for the component being edited.  A nil id is reported; a component
    // that leaves the edit grid empty shows 837 and stays as it is.
    bool ActivateComponent(const GUID& id, bool askForModifiers);
    // Ends the editing.  Unchanged or not committed: the taken component goes back with a preview
    // in the active object's place (false with onlyWhenModified, changing nothing).  A changed
    // one committed: the edit grid becomes a component with the original's id and properties in
    // its place and the original is deleted, one "Edit Component" undo step; with
    // onlyWhenModified the new component is made active again and the answer is false.
    bool DeactivateComponent(bool onlyWhenModified, bool commit);
    // Ends the editing of whatever is active (true when nothing is), with the tree told.
    bool DeactivateActiveComponent(bool commit);
    bool GetActiveComponentId(GUID& id) const;
    cmActiveComponentNode* GetActiveComponentNode() const;
    bool HasActiveComponent() const { return GetActiveComponentNode() != nullptr; }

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
    // The components of the selected previews (other objects ignored) grouped with an undo state;
    // the group's preview is selected.  Null unless two objects are selected and every selected
    // preview shows a component.
    cmGroupNode* GroupSelectedComponents(int suffixId);
    // Every selected object must be the preview of a group: each is ungrouped with an undo state.
    bool UngroupSelectedComponents();
    // The components shown by the selected drawing objects, in selection order; false when a
    // selected preview shows none.  Other objects are counted in `others`.
    bool GetSelectedPreviewComponents(std::vector<GUID>& ids, int* others) const;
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
    // The one component to edit for the listed ones: one of them made editable, or several
    // grouped and baked (after message 840) as one "Bake Component" step.  Nil when one is missing
    // or hidden (793 with showMessages), has no preview, or the bake was refused.
    GUID GetSingleComponentForEditing(const std::vector<GUID>& ids, bool showMessages);
    // Wraps the component (a group or distorted one baked first) in an envelope (its box, or
    // between the guide curves), placed right after it; the envelope's drawing object, whose node
    // edits bend the component, goes onto the layer.  Null, changing nothing, when the envelope
    // cannot be made or placed.
    cmDistortedInstanceNode* DistortComponent(const GUID& id, const cmDistortOptions& options);
    // Splits the top-level component along the selected vectors (closed ones: inside against
    // outside; or one open one: its left against its right) into " - A" and " - B"; the original
    // is deleted.  It is made active for the split and put back when the split fails.
    bool SplitComponent(const GUID& id, utProgressBar* progress);
    // The split of the active component's edit grid along the vectors of the selected objects
    // (component pictures aside), polygonised at kCmSplitToleranceFactor x the job's default
    // tolerance; messages 782 and 783 explain a refusal, after which the component is still
    // active and unchanged.
    bool SplitActiveComponent(utProgressBar* progress);
    // The source's defined heights on the wanted side of the mask (set bits: inside) written into
    // the target, which has the source's cells; otherSide tells whether any lay on the other side.
    // True when any height was written.
    static bool ExtractMaskedHeights(cmMeshModel& target, const cmMeshModel& source, const cmBitMask& mask,
                                     bool inside, bool& otherSide);
    // The cells of the grid left of the open contour, polygonised at `tolerance` (job units).
    static bool MaskLeftOfOpenContour(cmBitMask& mask, const cmMeshModel& grid, const zdContour& contour,
                                      double tolerance, utProgressBar* progress);
    int ShowMessage(int id, unsigned style);

    // ---- the components' drawing objects -------------------------------------------------------
    // A new preview of the component on the active layer, its id kept in the node; false when the
    // job makes none.
    bool MakeComponentPreview(cmObjectNode& node);
    // The component's preview taken off its layer (and out of the selection); empty without one.
    cmHeldDrawingObject TakeComponentPreview(const cmObjectNode& node);
    // Back where it stood (on the active layer when its own is gone), its picture made again.
    void PutBackDrawingObject(cmHeldDrawingObject& held);
    // After an undo step: the drawing redrawn, the composite rebuilt.
    void RedrawAndRebuild();
    umUndoRedoManager* UndoManager() const;

    // ---- the material simulation -----------------------------------------------------------------
    // The grid the toolpath simulation cuts: nx x ny cells over width x height (job units) from
    // (x, y, z), every height at the job material's top (cmModelHost::GetMaterialLevels; 0 without
    // a block), which the grid keeps with the thickness as its material.  Drops the old grid, its
    // copy and its drawable first; false (with a message, no grid left) when it cannot be
    // allocated.  Whoever draws or cuts the grid lets go of it before the next CreateSimulation or
    // DeleteSimulation.
    bool CreateSimulation(int nx, int ny, double width, double height, double x, double y, double z);
    void DeleteSimulation();
    // The drawable that shows the simulation grid (not owned; null: none), made by whoever draws
    // the grid after CreateSimulation.  The composite and the simulation hide each other: while
    // the composite shows, an attached simulation starts hidden, and every composite rebuild hides
    // the simulation again.  `overlay` (not owned; may be null) is drawn over the simulation (the
    // cutter's outline): hidden with it, shown only by its owner.
    void AttachSimulationDrawable(z3dDrawable* drawable, z3dDrawable* overlay);
    z3dDrawable* GetSimulationDrawable() const { return m_simulationDrawable; }
    // The simulation in the composite's place (the composite hidden without a redraw, the
    // simulation shown with one); false without a simulation drawable.
    bool ShowSimulationModel();
    // The composite back in the simulation's place; false without a composite.
    bool ShowCompositeModel();
    // Keeps a copy of the simulation's heights (a copy of the same cells is refilled); false
    // without a simulation.
    bool SaveSimulationCopy();
    cmMeshModel* GetSimulationModel() const { return m_simulation.get(); }
    const cmMeshModel* GetSimulationCopy() const { return m_simulationCopy.get(); }
    cmMeshModel* GetSimulationCopy() { return m_simulationCopy.get(); }

private:
    // The simulation and what is drawn over it out of sight.
    void HideSimulationDrawables(bool redraw);
    friend class cmModelUpdateLock;
    // The drawing objects of components on the host's layers.
    gxCadLayer* ComponentLayer(const GUID& recorded);
    void TakeOutDrawingObject(gxCadLayer& layer, gxCadObject* object);
    void PlaceActiveComponentObject(cmActiveComponentNode& active, const cmObjectNode& instance);
    void RemoveActiveComponentObject(cmActiveComponentNode& active);
    void PlacePreviewAtActiveObject(cmObjectNode& node, cmActiveComponentNode& active);
    // The distorted component's envelope on its layer, the node's preview id naming it.
    gxComponentEnvelopeDistorter* PlaceEnvelopeDistorter(cmDistortedInstanceNode& node,
                                                         const cmDistortOptions& options);
    void Report(const char* id, const char* text);
    void UpdateRootBoundsAndRebuild();
    bool CreateWorkingModelPreview();

    cmModelHost* m_host = nullptr; // not owned
    std::unique_ptr<rlfDrawableRelief> m_composite;
    std::unique_ptr<rlfDrawableRelief> m_working;
    std::unique_ptr<rlfDrawableRelief> m_editGrid;
    std::unique_ptr<gxCadBitmap> m_workingPreview;
    bool m_modelingPlaneShown = true;
    std::unique_ptr<z3dTextureImage> m_materialTexture;
    std::unique_ptr<z3dTextureImage> m_displayTexture;
    std::unique_ptr<z3dTextureImage> m_baseTexture;
    std::unique_ptr<z3dColourSetterMap> m_colourMap;
    // The top-level nodes the display texture shows highlighted, by index; empty when the
    // textures or the colour map changed since (a selection change then passes over every cell).
    std::optional<std::vector<char>> m_highlighted;
    double m_modelingPlaneHeight = 0.0;
    bool m_batching = false;
    bool m_rebuildPending = false;
    char m_rebuilding = 0;
    QString m_textureName;
    uint32_t m_modelColour = kDefaultModelColour;
    std::unique_ptr<cmMeshModel> m_simulation;
    std::unique_ptr<cmMeshModel> m_simulationCopy;
    z3dDrawable* m_simulationDrawable = nullptr; // not owned
    z3dDrawable* m_simulationOverlay = nullptr;  // not owned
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
