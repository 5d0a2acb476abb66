#pragma once
// The open job: its layers with their objects and sheets, the selection, the undo and redo
// lists, the interactive tools of the 2D view, the guide lines and the snap grid, and the
// services through which views, tools, forms and scripts read and change them.  At most one is
// open; the rest of the program reaches it through GetAppCadDocument().  The job's material
// block and toolpath manager are the application's single objects: the document only watches
// them.
//
// Headless (QtCore): what the document asks of the windows around it (posted commands, the
// job-setup form, saving, closing) goes through its TolvaneCadDocHost, message boxes through
// the modal seam (util/utMessageBox.h).  Lengths are in job units, millimetres or inches by
// the material block's flag.  GUI thread only; commands that change the job refuse while the
// application's working count is above zero.
#include "app/document/CommandTarget.h"
#include "app/document/TolvaneDocModelSide.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadToolManager.h"
#include "cad/gxCadView.h"
#include "cad/gxSelectionList.h"
#include "cad/gxToolCommand.h"
#include "cad/umUndoRedoManager.h"
#include "cad/umUndoRedoMonitor.h"
#include "machining/mcToolpathMonitor.h"
#include "util/utParameterObject.h"
#include "util/zwmStateList.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Archive;
class TolvaneCadDocHost;
class TolvaneDocModelHost;
class TolvaneComponentPreviews;
class cmObjectNode;
class cmMeshModel;
class TolvaneModelManager;
class TolvaneSimulation;
class TolvaneSimulationPlayer;
struct geBox3;
class mcDrawableMaterialBlock;
class mcDrawableWrappedMaterialBlock;
class gxCadObject;
class gxCadContour;
class gxCadLayer;
class gxCadObjectList;
class gxCadToolpathPreview;
class TolvaneDocClipboard;
class gxGuideLine;
struct ioMergeResult;
struct ProjectFileOutcome;
struct odaAuditReport;
class odaDwgImporter;
using odaAuditReportList = std::vector<odaAuditReport>;
struct ProjectJob;
struct ProjectSaveSizes;
class gxGuideLineManager;
class gxSnapGrid;
class gxdDrawDocEventCB;
class zdContourGroup;
struct CommandUpdate;
struct PScriptConvertOptions;
class zeEntityGroup;

// Commands that choose, place and delete the selection.
inline constexpr int kDocCmdSelectAllVectors = 32981;
// "Import Lumenetcher or Dimex Toolpaths ...": the sibling products' job files.
inline constexpr int kDocCmdImportSiblingToolpaths = 33374;
inline constexpr int kDocCmdUnselectAll = 33082;
inline constexpr int kDocCmdSelectOpenVectors = 32995;
inline constexpr int kDocCmdSelectDuplicateVectors = 33002;
inline constexpr int kDocCmdSelectLayerVectors = 33141;
inline constexpr int kDocCmdCentreInMaterialAlways = 32938;
inline constexpr int kDocCmdCentreInMaterial = 32948;
inline constexpr int kDocCmdCentreHorizontallyInMaterial = 33101;
inline constexpr int kDocCmdCentreVerticallyInMaterial = 33102;
inline constexpr int kDocCmdAlignCentre = 32949;
inline constexpr int kDocCmdAlignLeft = 32950;
inline constexpr int kDocCmdAlignRight = 32945;
inline constexpr int kDocCmdAlignTop = 32946;
inline constexpr int kDocCmdAlignBottom = 32947;
inline constexpr int kDocCmdAlignCentreHorizontally = 32953;
inline constexpr int kDocCmdAlignCentreVertically = 32954;
// The clipboard.
inline constexpr int kDocCmdEditCopy = 57634;
inline constexpr int kDocCmdEditCut = 57635;
inline constexpr int kDocCmdEditPaste = 57637;
// Commands that replace the selected vectors by new ones.
inline constexpr int kDocCmdJoinWithLine = 33091;
inline constexpr int kDocCmdJoinWithCurve = 33092;
inline constexpr int kDocCmdJoinMoveEnds = 33093;
inline constexpr int kDocCmdCloseWithCurve = 33095;
inline constexpr int kDocCmdCloseWithLine = 33096;
inline constexpr int kDocCmdCloseMoveEnds = 33097;
inline constexpr int kDocCmdGroup = 33078;
inline constexpr int kDocCmdUngroup = 33370;
inline constexpr int kDocCmdUngroupToGroupLayer = 33371;
inline constexpr int kDocCmdWeld = 32861;
inline constexpr int kDocCmdSubtract = 32862;
inline constexpr int kDocCmdOverlap = 32863;
inline constexpr int kDocCmdDifference = 32864;

// File > Export of the selected vectors.
inline constexpr int kDocCmdExportEps = 33088;
inline constexpr int kDocCmdExportAi = 33106;
inline constexpr int kDocCmdExportDxf = 33089;

inline constexpr int kDocCmdVectorSelector = 33362;
inline constexpr int kDocCmdZoomSelected = 32958;
// "Draw Polyline": the smooth polyline tool, no form.
inline constexpr int kDocCmdDrawPolyline = 32826;
inline constexpr int kDocCmdConvertToCurves = 33077;
inline constexpr int kDocCmdBreakTextIntoLines = 33132;
inline constexpr int kDocCmdObjectProperties = 33220;

// Runs the vector selector dialog on the filter; true for OK.  The drawing forms register it.
class gxGeometryFilter;
class TolvaneCadDoc;
using TolvaneGeometrySelectorRunner = std::function<bool(TolvaneCadDoc& document, gxGeometryFilter& filter)>;
// Runs the guide properties dialog on one guide of the document; the drawing forms register it.
using TolvaneGuidePropertiesRunner =
    std::function<void(TolvaneCadDoc& document, gxGuideLine& guide, gxCadView* view)>;

// How the align commands move the other selected objects onto the last one selected.
enum class TolvaneAlignKind { Centre, Left, Right, Top, Bottom, CentreHorizontally, CentreVertically };
// The Boolean operations of the selected closed vectors.
enum class TolvaneBooleanKind { Weld, Subtract, Overlap, Difference };

// How DuplicateObjects copies.
struct TolvaneDuplicateOptions {
    gxCadLayer* layer = nullptr; // target layer; null: each copy goes to its source's layer
    int undoDescriptionId = 0;   // 0: "Create Vector(s)"
    bool selectCopies = true;    // the copies become the selection
};

// How MirrorSelection mirrors.
struct TolvaneMirrorOptions {
    bool copy = false;           // mirror a copy and keep the selected objects
    bool aboutJobCentre = false; // the flips turn about the job block's centre line
    // The list the caller watches; a mirrored copy is refused (the selection itself is mirrored)
    // while it holds a toolpath outline.  Null: the selection.
    const gxCadObjectList* watched = nullptr;
};

// Command ids the document handles.
inline constexpr int kDocCmdFileClose = 57602;
inline constexpr int kDocCmdFileSave = 57603;
inline constexpr int kDocCmdFileSaveAs = 57604;
inline constexpr int kDocCmdEditUndo = 57643;
inline constexpr int kDocCmdEditRedo = 57644;
// View > Guide Lines.
inline constexpr int kDocCmdGuidesVisible = 33159;
inline constexpr int kDocCmdDeleteAllGuides = 33160;
inline constexpr int kDocCmdEditSelectAll = 57642;
inline constexpr int kDocCmdEditDelete = 33061;
// Commands a new document posts to the main window.
inline constexpr int kDocCmdShow3dView = 32917;
// The composite model's translucent plane at its base height, shown or not (checked when shown).
inline constexpr int kDocCmdToggleModelingPlane = 33188;
// The grey-scale 2D picture of the working model, refreshed with every rebuild (off at start).
inline constexpr int kDocCmdToggleWorkingModelPreview = 33219;
// Component commands: bake the selected components into one, split one with a vector, make one
// of the simulated cut, trace their outlines as vectors, tell the composite's volume.
inline constexpr int kDocCmdBakeComponents = 33332;
inline constexpr int kDocCmdSplitComponent = 33341;
inline constexpr int kDocCmdComponentFromPreview = 33247;
inline constexpr int kDocCmdComponentBoundary = 33355;
inline constexpr int kDocCmdComponentVolume = 33385;
// File > Export: the composite model as a grey picture (8-bit BMP, JPEG or GIF, 16-bit TIFF).
inline constexpr int kDocCmdExportModelImage = 33246;
// The one selected component made active for editing (its stand-in replaces its picture), and
// the active one committed back into the tree.
inline constexpr int kDocCmdActivateComponent = 33390;
inline constexpr int kDocCmdFinishComponentEdit = 33391;
// Component menu commands the document takes and does nothing with.
inline constexpr std::array<int, 8> kDocIgnoredComponentCommands = {33196, 33197, 33211, 33218,
                                                                    33227, 33228, 33229, 33237};
inline constexpr int kDocCmdShow2dView = 32918;
inline constexpr int kDocCmdSetDocumentName = 32922;
inline constexpr int kDocCmdZoomToWorkpiece = 33047;

// Job tolerances, in millimetres and in inches.
inline constexpr double kDocDefaultToleranceMM = 0.001;
inline constexpr double kDocDefaultToleranceInch = 0.00004;
inline constexpr double kDocContourCopyToleranceMM = 0.01; // copies of vectors into contour groups
inline constexpr double kDocContourCopyToleranceInch = 0.0003937007874;
inline constexpr double kDocDuplicateToleranceMM = 0.05; // two vectors closer than this are one
inline constexpr double kDocDuplicateToleranceInch = 0.001968503937;
// Open vectors are looked for in groups at this multiple of the fine tolerance.
inline constexpr double kDocGroupedOpenToleranceFactor = 10.0;
// The brightness the bitmap properties form compares its slider with.
inline constexpr int kDocDefaultBitmapBrightness = 120;
// Registration names of the tools the document asks for by name.
inline constexpr const char* kDocSelectToolName = "gxSelectTool";
// The text form's tool (a select tool): a click on empty drawing sets the text's anchor.
inline constexpr const char* kDocTextEntryToolName = "gxTxtEntryTool";
inline constexpr const char* kDocHandleEditToolName = "gxHandleEditTool";
// The settings section of a new job's material block.
inline constexpr const char* kDocNewFileMaterialSection = "NewFileMaterialBlock";
// The material block's box in the 3D view: RGB(160, 200, 160) as 0x00BBGGRR.
inline constexpr uint32_t kDocMaterialBlockColour = 0x00A0C8A0;
inline constexpr uint32_t kDocWrappedBlockColour = 0x00C8C8C8; // RGB(200, 200, 200)
inline constexpr int kDocWrappedBlockAxis = 2;
inline constexpr const char* kDocSimulateErrorText = "TolvaneCadDoc::SimulateToolpath error";

// How AddContourGroup puts a contour group into the drawing.
struct TolvaneAddContourOptions {
    bool asGroup = false;            // one group object instead of loose vectors
    bool asToolpathOutline = false;  // a toolpath outline group (implies asGroup)
    bool withUndo = true;            // one undo step for everything made
    int undoDescriptionId = 0;       // 0: "Create Vector(s)"
    gxCadObjectList* sink = nullptr; // viewing list that also receives what was made
    int sheetIndex = -1;             // -1: the active sheet; past the last sheet: sheet 0
};

// What BuildContourGroup does with the copies.
struct TolvaneContourGroupOptions {
    bool report = false;           // tell the user about ignored vectors and an empty result
    bool removeOpen = false;       // drop open vectors and slivers
    bool removeDuplicates = false; // drop later copies of the same path
};

// What CreateToolpathPreview hands unchanged to the preview object.
// The job's rotary wrap settings.  The diameter is in the job's units; 0 or less means the
// material's width is the circumference.
struct TolvaneWrapParameters {
    double diameter = 0.0;
    bool zOnSurface = true;
    bool axisIsX = false;
    bool userCanChange = true;
};

struct TolvanePreviewParameters {
    int kind = 0;           // gxCadToolpathPreview::Kind
    double toolWidth = 0.0; // cut width, in the units of inMM
    bool inMM = true;
    bool showStart = false;
};

// Which toolpath contours ApplyVectorTabs could not trace back to a vector.
// A PostScript, EPS, Illustrator or PDF file's paths as read, in the job's units, before they
// become vectors; `pages` is the converter's page count.
struct TolvanePostScriptDrawing {
    std::unique_ptr<zdContourGroup> contours;
    int pages = 0;
};

struct TolvaneVectorTabsReport {
    int contours = 0;           // contours looked at
    std::vector<int> unmatched; // their indices (from 0): no source, or the source is gone
    int refusedTabs = 0;        // tabs the source had that did not fit the toolpath contour
};

class TolvaneCadDoc : public QObject,
                      public TolvaneDocModelSide,
                      public CommandTarget,
                      public utParameterObject,
                      public mcToolpathMonitor,
                      public umUndoRedoMonitor {
    Q_OBJECT
public:
    // Attached to the application's toolpath manager and linked into the undo hooks.  `host`
    // (not owned; null: a host that does nothing) must outlive the document.
    explicit TolvaneCadDoc(TolvaneCadDocHost* host = nullptr);
    ~TolvaneCadDoc() override;
    TolvaneCadDoc(const TolvaneCadDoc&) = delete;
    TolvaneCadDoc& operator=(const TolvaneCadDoc&) = delete;

    // ---- Lifecycle ------------------------------------------------------------------------------
    // Sets a new job up: title, material block (a pending NewDocumentRequest's, else the stored one
    // and the job-setup form), "Layer 1" and the toolpath-preview layer; posts the view commands.
    bool OnNewDocument();
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified) override {
        m_modified = modified;
        if (modified)
            ++m_drawingRevision;
    }
    // Counts the changes that may alter how the drawing looks (modifications and redraw requests);
    // the 2D view keeps its picture of the unselected objects while it and their stamp hold.
    uint64_t GetDrawingRevision() const { return m_drawingRevision; }
    const QString& GetTitle() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }
    const QString& GetPathName() const { return m_pathName; }
    void SetPathName(const QString& path) { m_pathName = path; }
    // The title from the path: its file name without folder and extension; nothing without one.
    void SetDocumentName();
    bool IsDestroying() const { return m_destroying; }
    // The project file has its own reader and writer: a call here is a program error, shown
    // and otherwise ignored.
    void Serialize(Archive& ar);

    // Closing the child frame: never closes it directly.  When SaveModified agrees, clears the
    // modified flag and posts File > Close.  Always false.
    bool CanCloseFrame();
    // False while the application is working; else the answer of AskToSaveChanges.
    bool SaveModified();
    // A modified job asks message 152 (Yes, No, Cancel): No closes, Yes saves through the host,
    // Cancel or a failed save keeps the job open.  True for an unmodified job.
    bool AskToSaveChanges();

    // ---- What the models and tools see (gxCadDocument) ------------------------------------------
    gxCadLayerManager* GetLayerManager() override { return &m_layers; }
    gxSelectionList* GetSelectionList() override { return &m_selection; }
    // Replaces the selection by the group's objects and redraws; false for null.
    bool SelectEntityGroup(zeEntityGroup* group) override;
    // Null gives false; else marks the job modified and hands the state to the undo list.
    bool AddUndoState(std::unique_ptr<umUndoRedoState> state) override;
    geBox2 GetMaterialBox2D() const override;
    bool IsJobInMM() const override;
    // Snap grid, callbacks, active tool, layers, sheets, guides, active tool, callbacks.
    void DrawCadData(gxViewCanvas& view) override;
    // Invalidates the whole drawing view, when there is one.
    void RedrawDrawingView(bool erase) override;
    gxCadView* GetDrawingView() override;
    gxCadToolManager* GetToolManager() override { return &m_tools; }
    gxCadTool* GetActiveTool() override { return m_tools.GetActiveTool(); }
    gxGuideLineManager* GetGuideLineManager() override { return m_guides.get(); }
    gxSnapGrid* GetSnapGrid() override { return m_snapGrid.get(); }
    // The guide within the view's pick distance of the point; null while guides are hidden.
    gxGuideLine* HitTestGuide(gxViewCanvas& view, const gePoint2& point) override;
    // Requests of the tools go to the application through the host.
    bool PostToolCommand(const gxToolCommand& command) override;
    void UpdateSelectionStatus() override;
    // The host's machine bed converted to the job's units, with its colour and display flags;
    // false when the host has no machine.
    bool GetMachineBed(gxMachineBed& bed) const override;

    // The views showing the document (not owned), the 2D drawing view first.
    void AddView(gxCadView* view);
    void RemoveView(gxCadView* view);

    const gxCadLayerManager& Layers() const { return m_layers; }
    const gxSelectionList& Selection() const { return m_selection; }
    umUndoRedoManager& GetUndoManager() override { return m_undo; }
    const umUndoRedoManager& GetUndoManager() const { return m_undo; }

    // ---- Tools ----------------------------------------------------------------------------------
    // Activates the named tool for the drawing view unless it is already the active one; false
    // for a name no tool is registered under.
    bool ActivateTool(const QString& name);
    // The active tool bears the name (ignoring case).
    bool IsToolActive(const QString& name) const;
    bool ActivateHandleEditTool() override {
        return ActivateTool(QString::fromLatin1(kDocHandleEditToolName));
    }
    // Makes the select tool active, in transform mode or not (sticky: the mode outlives a click
    // on empty space); redraws when the mode changed.
    bool ActivateSelectTool(bool mode, bool sticky);
    // The select tool is active; `mode` (may be null) receives its transform mode.
    bool IsSelectToolActive(bool* mode = nullptr) const;
    bool IsHandleEditToolActive() const { return IsToolActive(QString::fromLatin1(kDocHandleEditToolName)); }
    // The job-setup form is showing (the host knows): commands that change the job are greyed.
    bool IsJobSetupOpen() const;

    // ---- Guides ---------------------------------------------------------------------------------
    // Takes the guide; redraws the view when asked.  The guide kept, or null.
    gxGuideLine* AddGuide(std::unique_ptr<gxGuideLine> guide, gxCadView* view, bool redraw);
    // A guide through the point at 0 (horizontal) or 90 degrees; the view (may be null) redrawn.
    gxGuideLine* AddHorizontalGuide(gxCadView* view, const gePoint2& point);
    gxGuideLine* AddVerticalGuide(gxCadView* view, const gePoint2& point);
    // Deletes the guide; false when the manager does not hold it.
    bool DeleteGuide(gxCadView* view, const gxGuideLine* guide, bool redraw);
    // Deletes the guide near the point while guides are shown, and redraws.
    void DeleteGuideAt(gxCadView& view, const gePoint2& point);

    // ---- Services -------------------------------------------------------------------------------
    // The newest undo state's UUID; false and nil when the undo list is empty.
    bool GetLastUndoStateId(UUID& id) const;
    // Clears the selection and refreshes the status bar's selection read-out.
    void ClearSelection();
    // Takes out of the selection every object that refuses the transform kind (gxTransformKind
    // bits); returns how many went.
    int DeselectUntransformable(int kind);
    double GetDefaultTolerance() const override;
    double GetContourCopyTolerance() const;
    double GetDuplicateTolerance() const;
    // True when the job's material block has extents.
    bool HasMaterialBlock() const;
    // Components stand on the material's bottom: after a new or changed job setup the modelling
    // plane goes to the block's lowest Z (whichever face holds Z zero).  Nothing without a block.
    void PlaceModelOnMaterial();
    // ---- Material simulation and the block in the 3D view ----
    bool HasSimulation() const { return m_simulation != nullptr; }
    // Deletes the simulation and takes its surface out of the 3D view.
    void ResetSimulation();
    // Builds the simulation afresh over the material block (grid with border, the simulation
    // quality's cell count) and cuts every visible toolpath into it.  An empty block or a grid
    // that cannot be made shows "TolvaneCadDoc::SimulateToolpath error" and answers false.
    bool SimulateToolpath();
    // The same as a background run that Cancel stops (TolvaneSimulation::SimulateAllInBackground);
    // after a calculation, where the window may handle events meanwhile.
    bool SimulateToolpathInBackground();
    // Builds the simulation afresh as uncut material and answers a player that cuts the visible
    // toolpaths into it step by step (the play controls' run); null, with the message above, when
    // no material can be made.  The player lives until the simulation is rebuilt or reset.
    TolvaneSimulationPlayer* PlaySimulation();
    // The run PlaySimulation made, or null once it ended (a toolpath changed, the simulation was
    // rebuilt).
    TolvaneSimulationPlayer* GetSimulationPlayer() const { return m_simulationPlayer.get(); }
    // The simulation grid over the job's material block: the grown box and the cells; false
    // (nx = ny = 0) for an empty block.  A cellCount of kSmallestCellCountAsked or more
    // overrides the quality's count.
    bool GetSimulationGrid(geBox3& box, int& nx, int& ny, bool withBorder, int cellCount) const;
    // The simulation, or null.
    const TolvaneSimulation* GetSimulation() const { return m_simulation.get(); }
    TolvaneSimulation* GetSimulation() { return m_simulation.get(); }
    // The simulation afresh over the material block, nothing cut yet; false (with the message)
    // when no material can be made.
    bool MakeUncutSimulation();
    // Shows or hides the material block in the 3D view: the flat box, or the cylinder while
    // rotary wrapping is on.
    void ShowMaterialBlock(bool show, bool redraw);
    bool IsMaterialBlockVisible() const;
    // Whether both the flat and the wrapped material-block drawables exist.
    bool HasMaterialBlockDrawables() const { return m_blockDrawable && m_wrappedBlockDrawable; }
    // After the rotary wrapping changed: the flat box and the cylinder swap places, the wrapping
    // takes the job's diameter and the toolpaths' cached boxes go.
    void UpdateWrappedDisplay();
    // Wrapped drawing is on, or the job's "WrapAxis" is 1 (X) or 2 (Y).
    bool IsWrappedModel();
    // Diameter 0 or less unwraps ("WrapAxis" 0, only when the job has it); else the job keeps the
    // settings, the diameter in the job's units.
    void SetWrappedModel(const TolvaneWrapParameters& parameters);
    // "WrapAxis" becomes 0 when the job has it.
    void ClearWrappedModel();
    // The job's wrap settings, the diameter converted to the job's units (from the material's
    // width when not given); false when the job is not wrapped.
    bool GetWrapParameters(TolvaneWrapParameters& parameters);
    // The 3D view's origin axes ("3dViewDrawOrigin"); setting lets the 3D view redraw when asked.
    bool Is3dViewOriginShown() const;
    void Show3dViewOrigin(bool on, bool redraw);
    // Asks the 3D view to redraw, when there is one.
    void Redraw3dView() override;
    // ---- 3D components ----
    // The job's component tree and composite model; a document always has one.
    TolvaneModelManager& GetModelManager() { return *m_models; }
    // The top-level component that shows at the point (its XY) becomes the one selected; a
    // point over no component deselects them all.  True when a component was chosen.
    bool SelectComponentAt(const gePoint3& point);
    void OnToggleModelingPlane(int id);
    void OnUpdateToggleModelingPlane(CommandUpdate& update);
    void OnToggleWorkingModelPreview(int id);
    void OnUpdateToggleWorkingModelPreview(CommandUpdate& update);
    bool IsWorkingModelPreviewShown() const override { return m_workingModelPreviewShown; }
    // The drawing object that shows the component (its preview), or null.
    gxCadObject* FindComponentDrawingObject(const cmObjectNode& node) const;
    void OnBakeComponents(int id);
    void OnUpdateBakeComponents(CommandUpdate& update);
    void OnActivateComponent(int id);
    void OnUpdateActivateComponent(CommandUpdate& update);
    void OnFinishComponentEdit(int id);
    void OnUpdateFinishComponentEdit(CommandUpdate& update);
    // The one component shown by the selected pictures or chosen in the tree; nil otherwise.
    GUID GetSingleSelectedComponent() const;
    void OnSplitComponent(int id);
    // Ctrl: the cut less the composite; Shift: the cut only where components are.
    void OnComponentFromPreview(int id);
    void OnUpdateComponentFromPreview(CommandUpdate& update);
    void OnComponentBoundary(int id);
    void OnComponentVolume(int id);
    void OnUpdateComponentVolume(CommandUpdate& update);
    void OnExportModelImage(int id);
    void OnUpdateExportModelImage(CommandUpdate& update);
    // Writes the model's heights as a 16-bit grey picture (lowest 0, highest 65535) with its
    // resolution, the format told by the path's extension; false, with a message when the image
    // library fails, for a model without heights or an empty path.
    bool ExportModelToTiff(cmMeshModel& model, const QString& path);
    void OnIgnoredComponentCommand(int id);
    void OnUpdateIgnoredComponentCommand(CommandUpdate& update);
    const TolvaneModelManager& GetModelManager() const { return *m_models; }
    // Empties the drawing toolbox and shows its commands again.
    void ResetDrawingToolbox();
    // Where the notes dialog last stood (left, top, right, bottom); all -1 until set.
    const QRect& GetNotesPlacement() const { return m_notesPlacement; }
    void SetNotesPlacement(const QRect& placement) { m_notesPlacement = placement; }
    // The job's entries of the application's window-layout store: the notes dialog's
    // placement as "NoteEditingDialog", while the application default WindowPreserveDialogLayout
    // is on (an empty placement keeps an empty rectangle).  Restoring takes a non-empty one back.
    void SaveDialogLayout(zwmStateList& store) const;
    void RestoreDialogLayout(zwmStateList& store);
    // Closing saves the main frame's pane layout while this holds; the job-setup form clears
    // it when the user cancels the set-up of a new job.
    bool IsPaneLayoutSavable() const { return m_paneLayoutSavable; }
    void SetPaneLayoutSavable(bool savable) { m_paneLayoutSavable = savable; }
    // The document parameter "Notes"; created empty when missing.
    QString GetNotes();
    int GetDefaultBitmapBrightness() const { return kDocDefaultBitmapBrightness; }

    // ---- Draw callbacks -------------------------------------------------------------------------
    // Appends the callback; false when it is already registered here or null.
    bool AddDrawCallback(gxdDrawDocEventCB* callback);
    // True when it was registered here.
    bool RemoveDrawCallback(gxdDrawDocEventCB* callback);
    int GetDrawCallbackCount() const { return int(m_drawCallbacks.size()); }

    // ---- Undo and redo commands -----------------------------------------------------------------
    bool UpdateCommand(int id, CommandUpdate& update) override;
    bool RunCommand(int id) override;
    void OnEditUndo(int id);
    void OnEditRedo(int id);
    void OnUpdateEditUndo(CommandUpdate& update);
    void OnUpdateEditRedo(CommandUpdate& update);
    // View > Guide Lines: show or hide the guides, delete them all.
    void OnGuidesVisible(int id);
    void OnUpdateGuidesVisible(CommandUpdate& update);
    void OnDeleteAllGuides(int id);
    // File > Close: refused while working; the forms go, the user is asked, the host closes.
    void OnFileClose(int id);

    // ---- Selection and arrangement --------------------------------------------------------------
    // Selects every object of the active sheet on the visible, unlocked layers except bitmaps
    // and toolpath previews; text, groups and toolpath outlines only when asked.
    void SelectAllVectors(bool withText, bool withGroups, bool withOutlines);
    // Open vectors, and closed ones that double back on themselves; message 223 when none.
    bool SelectOpenVectors();
    // Every vector that repeats another (one of each set stays unselected); message 4004 when
    // none does.
    bool SelectDuplicateVectors();
    // The active layer's objects; keepSelection adds them to the current selection.
    bool SelectActiveLayerVectors(bool keepSelection);
    // Moves the selection so that its centre meets the material's in x, y or both; one step.
    void CentreSelectionInMaterial(bool inX, bool inY);
    // Moves the other selected objects onto the last one selected: each alone, or as one block
    // keeping their relative places; one undo step.
    void AlignSelection(TolvaneAlignKind kind, bool asBlock);
    // Fits the selection (or, with none, the drawing) into the drawing view.
    void ZoomSelected();
    // Delete (and the Delete key of the tools): the selection, as one undo step. A component's
    // picture takes its component along unless withComponents is false (Cut: a paste copies the
    // component, which must still be there).
    void DeleteSelectedObjects(bool withComponents = true);
    // The body of the replacing commands: one undo state, no batch, no redraw.  The box of what
    // was deleted; empty when nothing was.
    geBox2 DeleteSelection();
    // Copies of the objects (each transformed by every matrix in turn) made in memory and put
    // on their layers as one undo step; the number of copies made.  The clipboard stays as it is.
    int DuplicateObjects(const gxCadObjectList& sources, const std::vector<geMatrix3>& placements,
                         const TolvaneDuplicateOptions& options);

    // The vector selector dialog (registered by the drawing forms; the command is greyed
    // without it): on OK what the filter passes is added to the selection.
    static void SetGeometrySelectorRunner(TolvaneGeometrySelectorRunner runner);
    static bool HasGeometrySelector();
    bool RunVectorSelector();
    // The guide properties dialog for the guide with that id; false without the guide or the
    // dialog.
    static void SetGuidePropertiesRunner(TolvaneGuidePropertiesRunner runner);
    bool ShowGuideProperties(const UUID& guideId, gxCadView* view);
    // The selected objects onto the layer (one undo step); nothing when they are all there.
    bool MoveSelectionToLayer(gxCadLayer* layer);
    // The one selected object drawn first (toBack) or last of its layer, and the drawing
    // repainted; false for any other selection.
    bool ReorderSelectedObject(bool toBack);
    // Copies of the selected objects onto the layer, made in memory, selected; one undo step.
    bool CopySelectionToLayer(gxCadLayer* layer);
    // Mirrors the selection (or, with `copy`, a copy of it made in memory, which becomes the
    // selection) as the kind says; one "Mirror Vectors" step.  False with nothing selected,
    // while the application works, or while a mirror runs.
    bool MirrorSelection(gxMirrorKind kind, const TolvaneMirrorOptions& options = {});
    // Transforms the selection by the matrix as one undo step with the text id, redraws the
    // view and the selection's status read-out; false with nothing selected or an empty box.
    bool TransformSelection(const geMatrix3& matrix, int undoDescriptionId);
    // The shape a form replaces the selected one with: it takes over the old object's attributes,
    // UUID and layer (the active one when that is gone), in one step ("Edit Shape" unless another
    // text is given), and becomes the selection.  Null (nothing changed) without a layer for it.
    gxCadObject* ReplaceShape(gxCadObject* old, std::unique_ptr<gxCadObject> shape,
                              int undoDescriptionId = 0);

    // ---- Layers ---------------------------------------------------------------------------------
    // The first of "Layer 1" ... "Layer 100" no layer has; empty when all are taken.
    QString NextFreeLayerName() const;
    // Why a new layer of that name (trimmed) and colour (0x00BBGGRR) is refused: string 453
    // (blank), 454 (taken) or 455 (white); 0 when it is acceptable.
    unsigned CheckNewLayer(const QString& name, uint32_t colour) const;
    // Adds the layer (made active when visible) as one undo step; keepActive puts the layer that
    // was active back.  Null, with nothing done, when CheckNewLayer refuses.
    gxCadLayer* CreateLayer(const QString& name, uint32_t colour, bool visible, bool keepActive);
    // Deletes the layer, moving its objects to `target` or deleting them (null), as one undo
    // step.  The last user layer is refused with message 456.
    bool DeleteLayer(gxCadLayer* layer, gxCadLayer* target);
    // The all-layers visibility box: hides every drawing layer when most are visible, else shows
    // them all.
    void ToggleAllLayersVisibility();

    // ---- Clipboard ------------------------------------------------------------------------------
    // The clipboard the document copies to and pastes from: the host's, else one of its own in
    // memory.
    TolvaneDocClipboard& Clipboard();
    // The objects as the program's clipboard block, with copies of the components their pictures
    // show (kept for a paste, and written after the objects for a paste into another job).  -1
    // when nothing was written (no objects, or the clipboard refused: message 321), 1 when written
    // with every component kept, 0 when some component (a group) was left to be copied from the
    // tree.
    int WriteClipboardData(const gxCadObjectList* list);
    // The selection without toolpath outlines; false when nothing is left.
    bool DoEditCopy();
    // Copy, then delete the selection and the components of its pictures: one undo step.
    bool DoEditCut();
    bool CopyContourToClipboard(const gxCadContour* contour);
    // The clipboard's objects with new identities, scaled to the job's units, on the active layer
    // (or their own, when asked and it exists) and selected.  Only the program's own format is
    // pasted; anything else is left alone.
    bool DoEditPaste(bool toRecordedLayers, bool showActiveLayer);
    // The program's objects, or a script on the clipboard, which then runs on this job instead.
    bool CanPaste();
    // Edit > Paste: the clipboard's script run when there is one, else DoEditPaste.
    bool PasteOrRunClipboardScript(bool toRecordedLayers);

    // ---- Vector editing -------------------------------------------------------------------------
    // Two open vectors joined at their nearest ends, or one open vector closed (gxJoinKind).
    bool JoinSelectedVectors(int how);
    bool CloseSelectedVector(int how);
    // The selected objects (no bitmaps, previews) in one group on the active layer.
    bool GroupSelection();
    // The selected groups dissolved (all: nested ones too), their members selected.
    bool UngroupSelection(bool all, bool toOriginalLayers) override;
    // Weld, subtract (keepClip: the last selected stays), overlap or difference of the selected
    // closed vectors; one undo step.
    bool BooleanSelection(TolvaneBooleanKind kind, bool keepClip);
    // The union of the selected closed vectors replacing them; tolerance in job units.
    bool WeldSelection(double tolerance);
    // The selected text blocks become their outlines, selected; one undo step.
    bool ConvertSelectionTextToCurves() override;
    // The selected envelopes become plain vectors (their bent contents), selected; one undo step.
    bool ConvertSelectionEnvelopesToCurves();
    // Each selected text block of several lines becomes one block per line on the active layer
    // (shown when hidden); one undo step.  False when no such block is selected.
    bool ConvertTextBlocksToLines();
    // The selection is one object whose properties can be edited.
    bool CanEditSelectedProperties() const;

    // ---- Geometry services (contour groups, previews, tabs) -------------------------------------
    // Consumes the group.  Its contours become vectors (or one group object) on the active
    // layer, shown when hidden.  The group made, or the first object; null when nothing was made
    // or there is no active layer.  The undo step goes through AddUndoState.
    gxCadObject* AddContourGroup(std::unique_ptr<zdContourGroup> group,
                                 const TolvaneAddContourOptions& options);
    // Copies of the contours of the selected objects on visible, unlocked layers, at the fine
    // tolerance.  Null for an empty selection or when nothing could be copied (message 102 when
    // reporting).  *complete (may be null) is cleared when some object is not complete.
    std::unique_ptr<zdContourGroup> GetSelectionContours(bool* complete, bool report);
    // ---- PostScript import -----------------------------------------------------------------------
    // The paths of an EPS, Illustrator or PDF file as vectors, in the job's units.  With a label
    // (an import into the job) one undo step, on a layer "Import - <label>" or one layer per page;
    // without (a new job from the file) on the active layer or per page, with no undo.  `extents`
    // (may be null) receives the drawing's box; `objects` (may be null) collects the new objects.
    // False, after telling the user why, when the file gives no vectors.
    bool ImportPostScript(const QString& path, const QString& label, geBox2* extents, zeEntityGroup* objects,
                          const PScriptConvertOptions& options);
    // The same in two steps, so that an open job closes only once the file has been converted:
    // the read (nothing after a failure it has told the user of; no job changes) ...
    static std::optional<TolvanePostScriptDrawing> ReadPostScript(const QString& path, bool jobInMM,
                                                                  const PScriptConvertOptions& options);
    // ... and what it read becoming this (new) job, sized over the drawing, with the job-setup form.
    void OpenReadPostScript(const QString& path, TolvanePostScriptDrawing& drawing);

    // ---- Pictures ----------------------------------------------------------------------------------
    // A picture file on the bitmap layer (made visible), at its resolution (300 dpi when the
    // file gives none), shrunk to fit the material where larger, centred on the material; one
    // undo step "Import Image".  With `select` it becomes the selection.  False for an empty
    // path or a file the image library cannot read (message 415 with the reason).
    bool ImportBitmap(const QString& path, bool select);

    // ---- Export of the selection ----------------------------------------------------------------
    // The selected vectors of visible, unlocked layers as a Release 12 DXF file, or a Release 2000
    // DWG file when the name ends ".dwg" (kept only once it reads back through the DWG import); a
    // tolerance of 0 or less takes the exporter's default for the job's units.  False, with no file, for an
    // empty path, nothing to write or a failed write (`error`, may be null, says why).
    bool ExportSelectionToDxf(const QString& path, double tolerance, QString* error = nullptr);
    // The selected vectors as EPS or Adobe Illustrator 3.2 outlines in the job's units; false
    // for an empty path, nothing usable selected (message 102) or a failed write.
    bool ExportSelectionToEps(const QString& path);
    bool ExportSelectionToAi(const QString& path);
    // The export commands: a save dialog, then the exporter of the command's format; message
    // 369 names the file when writing failed.  False when nothing was written.
    bool ExportSelectionCommand(int commandId);
    // Copies of the contours of the group's objects, without open vectors and duplicates when
    // asked; null when nothing is left or the user cancelled the report.
    std::unique_ptr<zdContourGroup> BuildContourGroup(zeEntityGroup* entities, bool* complete,
                                                      const TolvaneContourGroupOptions& options);
    // Tells the user how many vectors are being ignored (messages 815 to 819, OK and Cancel);
    // true to go on.  Nothing shown (true) when none are.
    bool ReportIgnoredVectors(int open, int duplicates, int remaining);
    // Consumes the outline: the toolpath's preview on the toolpath-preview layer (made when
    // missing), replacing any earlier one; redraws.
    void CreateToolpathPreview(std::unique_ptr<zdContourGroup> outline, const UUID& toolpathId,
                               const TolvanePreviewParameters& parameters);
    // Deletes every preview of the toolpath on any layer; true when one went.
    bool DeleteToolpathPreviews(const UUID& toolpathId, bool redraw);
    // The toolpath's preview on the visible toolpath-preview layer, or null.
    gxCadToolpathPreview* FindToolpathPreview(const UUID& toolpathId);
    // Lays the tabs of each contour's source vector into it (offset, length and thickness in
    // job units, flags non-zero for 3D tabs, which keep their top where a cutter of cutterRadius
    // crosses their middle).  True only when every contour was traced to its
    // vector; `report` (may be null) lists those that were not.  False for no contours or a
    // length or thickness not above 0.
    bool ApplyVectorTabs(zdContourGroup* contours, double offset, double length, double thickness, int flags,
                         double cutterRadius, TolvaneVectorTabsReport* report = nullptr);
    // A selected vector, or a selected group at any depth, carries tabs.
    bool SelectionHasTabs() const;
    // The layer holding the group's first object; unless firstOnly, null when another object of
    // the group is not on it.
    gxCadLayer* GetCommonLayer(const zeEntityGroup* entities, bool firstOnly) const;
    // Union of the bounding boxes of every object on every layer; empty when there is none.
    geBox2 GetAllObjectsBox() const;
    // Moves every object of every layer by the matrix; no undo step (the job origin moved).
    void TransformAllObjects(const geMatrix3& m);
    // Fits the material box, with the drawing origin, into the drawing view with a margin
    // (fraction of the box).  Nothing without a view or material.
    void ZoomToMaterial(double margin);

    // ---- Notices --------------------------------------------------------------------------------
    // A toolpath's previews go with it; a toolpath deleted or changed also ends a simulation run
    // that plays it.
    void OnToolpathDeleted(mcToolpath* toolpath) override;
    void OnToolpathChanged(mcToolpath* toolpath) override;
    // Undo and redo start with nothing selected; the document never takes the step over.
    bool BeforeUndo(umUndoRedoManager* manager, const umUndoRedoState* state) override;
    bool BeforeRedo(umUndoRedoManager* manager, const umUndoRedoState* state) override;

    // ---- Project file ---------------------------------------------------------------------------
    // Writes the job to `path`; on success the document takes the path and is no longer
    // modified.  Failures are reported and leave the file that was there.
    bool WriteNativeFile(const QString& path);
    // Reads a project file into this document and the application's job; on success the undo
    // lists are empty and the document is not modified.  A refused file changes nothing.
    bool ReadNativeFile(const QString& path);
    // Saves to the document's own ".gvx" path, or asks for one.
    bool SaveDocument();
    bool SaveDocumentAs();
    void OnFileSave(int id);
    void OnFileSaveAs(int id);
    // Save and Save As: greyed while working and while the job-setup form is open.
    void OnUpdateFileSave(CommandUpdate& update);
    // What the last ReadNativeFile found (material size present, wizard file, version).
    const ProjectFileOutcome* GetLastFileOutcome() const { return m_lastFileOutcome.get(); }

    // ---- Drawing files ----------------------------------------------------------------------------
    // Opens a DXF or DWG drawing as this (new) job: its layers become the job's, and a job that
    // brought no material gets a block over the drawing's extents and the job-setup form.  A
    // failed read says why (a damaged file may be read again with recovery) and leaves the job
    // as it was.  `recover` reads with recovery from the start (Shift held).
    bool OpenDrawingFile(const QString& path, bool recover,
                         const std::function<void(const odaAuditReportList&)>& showAudit = {});
    // The same in two steps, so that the open job closes only once the file has been read: the
    // read (null after a failure it has shown; nothing in any document changes) ...
    static std::unique_ptr<odaDwgImporter>
    ReadDrawingToOpen(const QString& path, bool recover, bool jobInMM,
                      const std::function<void(const odaAuditReportList&)>& showAudit = {});
    // ... and what it read becoming this (new) job.
    void OpenReadDrawing(const QString& path, odaDwgImporter& importer);
    // Reads a whole project file without changing any job: false (the reason shown) when opening
    // it would fail.
    static bool CheckProjectFile(const QString& path);
    // The sibling-file import command: a file dialog, then `ImportSiblingFile`.
    bool ReadSiblingFile();
    // The reader the file's suffix names (".z3m", ".z3d", ".lmx"); false for another suffix.
    bool ImportSiblingFile(const QString& path);
    // The material block a sibling file was written for, to make a job for it; false (the user
    // told why) when the file cannot be read.
    static bool ReadSiblingMaterial(const QString& path, bool inMM, mcMaterialBlock& block);
    // Takes over the toolpaths of a 3D sibling's ".z3m" file as imported toolpaths, with the
    // boundary as a toolpath outline on the active layer.  The whole file is read and checked
    // first: a damaged file or a material that does not suit the job adds nothing (the user is
    // told the file and why).  A file without toolpaths says so and counts as read.  With a drop
    // point (drawing units) the outline is moved to centre the relief on it.
    bool ReadZ3mFile(const QString& path, const gePoint2* dropPoint = nullptr);
    // Takes over the toolpaths of a 3D sibling's ".z3d" file the same way; the reader's failures
    // name the file, and a file without toolpaths adds nothing.
    bool ImportZ3dToolpaths(const QString& path);
    // Takes over the toolpath of a photo-carving sibling's ".lmx" file, outlined by what it cuts with
    // the photo (grey inside its mask) under the outline; a file without a toolpath says so and
    // counts as read.
    bool ReadLmxFile(const QString& path);
    // Imports a drawing into the open job: same-named layers take its objects, the others come
    // whole; one undo step.  The objects imported are selected.
    bool ImportVectorFile(const QString& path, bool recover,
                          const std::function<void(const odaAuditReportList&)>& showAudit = {});

private:
    // DoEditCopy: -1 nothing copied, 1 copied with every component its pictures show kept for a
    // paste, 0 copied but some component (a group) left to be copied from the tree.
    int CopySelection();
    // What a sibling file hands to the job (defined with the imports).
    struct SiblingImport;
    // The common end of the sibling imports: the outline with its picture, the toolpaths named,
    // marked and linked to it, the simulation built when there is none, and the views.
    void AddSiblingImport(const QString& path, SiblingImport& import, const gePoint2* dropPoint);
    // The selected objects the predicate picks replaced by their contour copies (undo "Convert to Curves").
    bool ConvertSelectedToCurves(const std::function<bool(const gxCadObject*)>& converts);
    // Places read PostScript paths as ImportPostScript describes.
    bool PlacePostScript(TolvanePostScriptDrawing& drawing, const QString& label, geBox2* extents,
                         zeEntityGroup* objects);
    // Command handlers of the selection, clipboard and vector-editing families.
    friend struct TolvaneDocFamilyCommands;
    bool UpdateFamilyCommand(int id, CommandUpdate& update);
    bool RunFamilyCommand(int id);
    // The replacing commands' tail: the selection deleted, the new objects on the layer and
    // selected, one undo step of `descriptionId`.
    bool ReplaceSelection(gxCadObjectList& made, gxCadLayer* layer, int descriptionId);
    std::unique_ptr<TolvaneDocClipboard> m_ownClipboard;
    ProjectJob ProjectJobView();
    std::unique_ptr<ProjectFileOutcome> m_lastFileOutcome;
    void RegisterTools();
    // Registers the tool with the program cursor it shows over the view.
    void AddToolWithCursor(std::unique_ptr<gxCadTool> tool, int cursorResource);
    void RunUndoStep(bool undo);
    // Whether some selected object on a visible, unlocked layer copies into an open contour
    // together with others (open vectors inside groups).
    bool SelectionHasGroupedOpenVectors();
    // Records a merged import as one undo step.  A failure while recording takes back out of the
    // job what the step does not hold, says so, and answers false; the step is then still closed.
    bool RecordImportForUndo(const ioMergeResult& merged);

    TolvaneCadDocHost* m_host;
    gxCadLayerManager m_layers;
    gxCadToolManager m_tools;
    gxSelectionList m_selection;
    umUndoRedoManager m_undo;
    std::unique_ptr<gxGuideLineManager> m_guides;
    std::unique_ptr<gxSnapGrid> m_snapGrid;
    std::unique_ptr<ProjectSaveSizes> m_saveSizes; // what the last save wrote, to size the next
    std::vector<gxCadView*> m_views;
    std::vector<gxdDrawDocEventCB*> m_drawCallbacks; // registration order, not owned
    QString m_title;
    QString m_pathName;
    QRect m_notesPlacement{QPoint(-1, -1), QPoint(-1, -1)}; // never placed (see uiNotesDialog)
    bool m_modified = false;
    uint64_t m_drawingRevision = 0;
    bool m_destroying = false;
    bool m_paneLayoutSavable = true;
    // The 3D view's share of the job.
    std::unique_ptr<mcDrawableMaterialBlock> m_blockDrawable;
    std::unique_ptr<mcDrawableWrappedMaterialBlock> m_wrappedBlockDrawable;
    std::unique_ptr<TolvaneSimulation> m_simulation;
    std::unique_ptr<TolvaneSimulationPlayer> m_simulationPlayer; // cuts into m_simulation
    // The components: the manager reaches the document through its host.
    std::unique_ptr<TolvaneDocModelHost> m_modelHost;
    std::unique_ptr<TolvaneModelManager> m_models;
    // Keeps the drawing's component previews in step with m_models.
    std::unique_ptr<TolvaneComponentPreviews> m_componentPreviews;
    bool m_workingModelPreviewShown = false;
    // Takes a manager read from a file (null: an empty one) and checks its references.
    void AdoptModelManager(std::unique_ptr<TolvaneModelManager> models);
};

// The open document as a TolvaneCadDoc, or null.
TolvaneCadDoc* GetAppTolvaneCadDoc();
