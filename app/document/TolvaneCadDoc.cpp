/*
 * Implements the open job's document, which joins the drawing, guides, tools, undo list, component
 * models and material simulation. The material block, toolpath manager and shading settings are
 * reached through process-wide accessors, so a change to them is seen outside the document too.
 * Commands come in through a static table, change this state and then ask the views to repaint,
 * while forms and windows are left to the host. A simulation run starts with a fresh uncut grid.
 * Several parts hold references to others, so the order of building, resetting and tearing down
 * matters.
 */
#include "app/document/TolvaneCadDoc.h"
#include "app/document/ProjectFile.h"
#include "app/document/job/AppJob.h"

#include "app/document/NewDocumentRequest.h"
#include "app/document/SimulationDisplaySettings.h"
#include "app/document/TolvaneCadDocHost.h"
#include "app/document/TolvaneComponentPreviews.h"
#include "app/document/TolvaneDocClipboard.h"
#include "app/document/TolvaneDocModelHost.h"
#include "app/document/TolvaneDocStrings.h"
#include "app/document/TolvaneSimulation.h"
#include "app/document/TolvaneSimulationPlayer.h"
#include "app/document/TolvaneSimulationShading.h"
#include "app/document/gxdDrawDocEventCB.h"
#include "cad/gxAppMonitor.h"
#include "cad/gxBitmapSelectTool.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadObject.h"
#include "cad/gxCadTool.h"
#include "cad/gxCadView.h"
#include "cad/gxDrawPolylineTool.h"
#include "cad/gxDrawShapeTools.h"
#include "cad/gxFilletTool.h"
#include "cad/gxGuideLine.h"
#include "cad/gxGuideLineManager.h"
#include "cad/gxHandleEditTool.h"
#include "cad/gxMeasureTool.h"
#include "cad/gxNestTool.h"
#include "cad/gxPanTool.h"
#include "cad/gxSelectTool.h"
#include "cad/gxSnapGrid.h"
#include "cad/gxToolpathTabTool.h"
#include "cad/gxTrimTool.h"
#include "cad/gxTxtEntryTool.h"
#include "cad/zeEntityGroup.h"
#include "geometry/z3dDrawableList.h"
#include "machining/mcDrawableMaterialBlock.h"
#include "machining/mcDrawableWrappedMaterialBlock.h"
#include "machining/mcMachineProperties.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcRotaryWrapping.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "model/TolvaneModelManager.h"
#include "text/gxTxtKernTool.h"
#include "util/AppDefaults.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utMessageBox.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <numbers>

namespace {
// The host of a document made without one: every request does nothing.
TolvaneCadDocHost& SilentHost() {
    // One instance is shared by the documents that have no host and lives until the program ends.
    // Thanks to it m_host is never null after construction, and its calls need no check.
    static TolvaneCadDocHost host;
    return host;
}

// Ties command ids to the document's handlers. UpdateCommand and RunCommand search the same table,
// so an entry added here serves both the state of a menu item and its action.
struct DocCommands {
    static constexpr CommandEntry<TolvaneCadDoc> IgnoredComponentCommand(size_t i) {
        return {kDocIgnoredComponentCommands[i], kDocIgnoredComponentCommands[i],
                &TolvaneCadDoc::OnIgnoredComponentCommand, &TolvaneCadDoc::OnUpdateIgnoredComponentCommand};
    }
    static std::span<const CommandEntry<TolvaneCadDoc>> Map() {
        // The size must agree with the list: 17 commands written out plus the 8 ignored component
        // commands make 25. A smaller number does not compile. The array is static because the
        // returned span only points to it.
        static const std::array<CommandEntry<TolvaneCadDoc>, 25> kMap = {{
            {kDocCmdFileClose, kDocCmdFileClose, &TolvaneCadDoc::OnFileClose, nullptr},
            {kDocCmdFileSave, kDocCmdFileSave, &TolvaneCadDoc::OnFileSave, &TolvaneCadDoc::OnUpdateFileSave},
            {kDocCmdFileSaveAs, kDocCmdFileSaveAs, &TolvaneCadDoc::OnFileSaveAs,
             &TolvaneCadDoc::OnUpdateFileSave},
            {kDocCmdEditUndo, kDocCmdEditUndo, &TolvaneCadDoc::OnEditUndo, &TolvaneCadDoc::OnUpdateEditUndo},
            {kDocCmdEditRedo, kDocCmdEditRedo, &TolvaneCadDoc::OnEditRedo, &TolvaneCadDoc::OnUpdateEditRedo},
            {kDocCmdToggleModelingPlane, kDocCmdToggleModelingPlane, &TolvaneCadDoc::OnToggleModelingPlane,
             &TolvaneCadDoc::OnUpdateToggleModelingPlane},
            {kDocCmdToggleWorkingModelPreview, kDocCmdToggleWorkingModelPreview,
             &TolvaneCadDoc::OnToggleWorkingModelPreview, &TolvaneCadDoc::OnUpdateToggleWorkingModelPreview},
            {kDocCmdGuidesVisible, kDocCmdGuidesVisible, &TolvaneCadDoc::OnGuidesVisible,
             &TolvaneCadDoc::OnUpdateGuidesVisible},
            {kDocCmdDeleteAllGuides, kDocCmdDeleteAllGuides, &TolvaneCadDoc::OnDeleteAllGuides, nullptr},
            {kDocCmdBakeComponents, kDocCmdBakeComponents, &TolvaneCadDoc::OnBakeComponents,
             &TolvaneCadDoc::OnUpdateBakeComponents},
            {kDocCmdActivateComponent, kDocCmdActivateComponent, &TolvaneCadDoc::OnActivateComponent,
             &TolvaneCadDoc::OnUpdateActivateComponent},
            {kDocCmdFinishComponentEdit, kDocCmdFinishComponentEdit, &TolvaneCadDoc::OnFinishComponentEdit,
             &TolvaneCadDoc::OnUpdateFinishComponentEdit},
            {kDocCmdSplitComponent, kDocCmdSplitComponent, &TolvaneCadDoc::OnSplitComponent, nullptr},
            {kDocCmdComponentFromPreview, kDocCmdComponentFromPreview, &TolvaneCadDoc::OnComponentFromPreview,
             &TolvaneCadDoc::OnUpdateComponentFromPreview},
            {kDocCmdComponentBoundary, kDocCmdComponentBoundary, &TolvaneCadDoc::OnComponentBoundary,
             nullptr},
            {kDocCmdComponentVolume, kDocCmdComponentVolume, &TolvaneCadDoc::OnComponentVolume,
             &TolvaneCadDoc::OnUpdateComponentVolume},
            {kDocCmdExportModelImage, kDocCmdExportModelImage, &TolvaneCadDoc::OnExportModelImage,
             &TolvaneCadDoc::OnUpdateExportModelImage},
            IgnoredComponentCommand(0),
            IgnoredComponentCommand(1),
            IgnoredComponentCommand(2),
            IgnoredComponentCommand(3),
            IgnoredComponentCommand(4),
            IgnoredComponentCommand(5),
            IgnoredComponentCommand(6),
            IgnoredComponentCommand(7),
        }};
        return kMap;
    }
};
} // namespace

// A null host is replaced by the silent one. The toolpath monitor base is tied to the
// application's manager for as long as the document lives; the destructor ends that tie with
// Detach.
TolvaneCadDoc::TolvaneCadDoc(TolvaneCadDocHost* host)
    : mcToolpathMonitor(&GetAppToolpathManager()), m_host(host ? host : &SilentHost()) {
    // From here on, code that looks up the open document, such as the constructor of a draw
    // callback, finds this one.
    SetAppCadDocument(this);
    RegisterTools();
    // A new document starts without a toolpath form from the previous job.
    m_host->CloseToolpathForm();
    m_guides = std::make_unique<gxGuideLineManager>();
    m_snapGrid = std::make_unique<gxSnapGrid>(IsJobInMM());
    // The block's box in the 3D view, hidden until a form shows it.
    m_blockDrawable = std::make_unique<mcDrawableMaterialBlock>(&GetAppMaterialBlock());
    m_blockDrawable->SetColour(kDocMaterialBlockColour);
    // The list is given a plain pointer; the drawable still belongs to this document, which
    // destroys it in its destructor. The same holds for the wrapped block below.
    z3dDrawableList::GetGlobal().Add(m_blockDrawable.get(), false, false);
    m_wrappedBlockDrawable =
        std::make_unique<mcDrawableWrappedMaterialBlock>(&GetAppMaterialBlock(), kDocWrappedBlockAxis);
    m_wrappedBlockDrawable->SetColour(kDocWrappedBlockColour);
    z3dDrawableList::GetGlobal().Add(m_wrappedBlockDrawable.get(), false, false);
    // Made before the model manager, which keeps working through this pointer. The host object
    // must therefore outlive m_models.
    m_modelHost = std::make_unique<TolvaneDocModelHost>(*this, m_host->JobModelCellCount());
    m_models = std::make_unique<TolvaneModelManager>(m_modelHost.get());
    // A host asking for coarse grids gets component pictures no finer than them.
    m_componentPreviews = std::make_unique<TolvaneComponentPreviews>(*this, m_host->JobModelCellCount());
    m_componentPreviews->Follow(*m_models);
    m_host->UpdateSelectionStatus();
    // The job's toolpath changes redraw this document's views.
    GetAppToolpathManager().SetRedrawHooks({[this] { Redraw3dView(); }, [this] { RedrawDrawingView(true); }});
    // A toolpath calculated, replaced or deleted is a change of the job, to be saved.
    GetAppToolpathManager().SetModifiedHandler([this] { SetModifiedFlag(true); });
}

// The cursor has to be set before the move, since the pointer is empty once the tool list has
// taken the tool.
void TolvaneCadDoc::AddToolWithCursor(std::unique_ptr<gxCadTool> tool, int cursorResource) {
    tool->SetCursorResource(cursorResource);
    m_tools.AddTool(std::move(tool));
}

void TolvaneCadDoc::RegisterTools() {
    // The interactive tools in their registration order; the first is a new document's active
    // tool.  Only tools that exist are registered: the commands of the others stay disabled.
    gxSelectToolOptions selectOptions;
    // These options go to both the select tool and the text entry tool, so a change here affects
    // the two of them.
    selectOptions.singlePick = false;
    selectOptions.transformHandles = true;
    selectOptions.diagnostics = &utDefaultDiagnosticSink();
    // ActivateSelectTool and IsSelectToolActive look this tool up by the same name constant;
    // registering it under another name would leave them without a match.
    auto select =
        std::make_unique<gxSelectTool>(this, QString::fromLatin1(kDocSelectToolName), selectOptions);
    select->SetSnappingEnabled(true);
    m_tools.AddTool(std::move(select));
    // The text form's tool: the select tool without rotation, whose click on empty drawing the
    // form takes as the text's anchor.
    auto textEntry = std::make_unique<gxTxtEntryTool>(this, selectOptions);
    textEntry->SetSnappingEnabled(true);
    m_tools.AddTool(std::move(textEntry));
    m_tools.AddTool(std::make_unique<gxTxtKernTool>(this));
    // The tracing form's tool: one picture at a time.
    m_tools.AddTool(std::make_unique<gxBitmapSelectTool>(this, &utDefaultDiagnosticSink()));
    m_tools.AddTool(std::make_unique<gxHandleEditTool>(this, &utDefaultDiagnosticSink()));
    AddToolWithCursor(std::make_unique<gxDrawRectangleTool>(this), 319);
    AddToolWithCursor(std::make_unique<gxDrawEllipseTool>(this), 320);
    AddToolWithCursor(std::make_unique<gxDrawCircleTool>(this), 321);
    AddToolWithCursor(std::make_unique<gxDrawPolygonTool>(this), 477);
    AddToolWithCursor(std::make_unique<gxDrawStarTool>(this), 478);
    AddToolWithCursor(std::make_unique<gxZoomTool>(this), 325);
    // One class serves two tools here, told apart by the name and the last flag. ActivateTool
    // selects by name, so the two names must stay different.
    m_tools.AddTool(std::make_unique<gxDrawPolylineTool>(QStringLiteral("gxDrawPolylineTool"), this, false));
    m_tools.AddTool(
        std::make_unique<gxDrawPolylineTool>(QStringLiteral("gxDrawSmoothPolylineTool"), this, true));
    m_tools.AddTool(std::make_unique<gxFilletTool>(this));
    m_tools.AddTool(std::make_unique<gxToolpathTabTool>(this));
    m_tools.AddTool(std::make_unique<gxTrimTool>(this));
    m_tools.AddTool(std::make_unique<gxMeasureTool>(this));
    m_tools.AddTool(std::make_unique<gxNestTool>(this, &utDefaultDiagnosticSink()));
    AddToolWithCursor(std::make_unique<gxPanTool>(this), 326);
}

TolvaneCadDoc::~TolvaneCadDoc() {
    // Sent first, while the layers, models and selection are still complete, so that listeners can
    // still use the document they are given.
    gxAppMonitor::NotifyAll(gxAppMonitor::kDocumentClosing, this);
    m_destroying = true;
    // Both handlers capture this document. The toolpath manager outlives it, so they are emptied
    // before anything is torn down; otherwise a later toolpath change would call into a destroyed
    // object.
    GetAppToolpathManager().SetRedrawHooks({});
    GetAppToolpathManager().SetModifiedHandler({});
    // The application clears the job's toolpaths below: their previews go with the layers.
    Detach();
    // A callback that outlives the document must not reach back into it.
    for (gxdDrawDocEventCB* callback : m_drawCallbacks)
        callback->m_registered = false;
    // A callback now marked unregistered skips the document lookup in its own destructor, and
    // Reattach can join it to the next document.
    m_drawCallbacks.clear();
    m_selection.Clear();
    m_guides.reset();
    m_snapGrid.reset();
    // The simulation refers to a model held by m_models, and the component previews follow
    // m_models. Both therefore go before the manager itself.
    ResetSimulation();
    m_componentPreviews.reset();
    m_models.reset();
    m_blockDrawable.reset();
    m_wrappedBlockDrawable.reset();
    // Clears the global pointer only when it still names this document. If another document has
    // already taken its place, that one stays registered.
    if (GetAppCadDocument() == this)
        SetAppCadDocument(nullptr);
    m_host->OnDocumentDestroyed();
    // The closing notice carried the document; this one carries null, because there is no longer a
    // usable document to hand out.
    gxAppMonitor::NotifyAll(gxAppMonitor::kDocumentClosed, nullptr);
}

// ---- Lifecycle ----------------------------------------------------------------------------------

bool TolvaneCadDoc::OnNewDocument() {
    // The default title stands unless a pending request brings a title that is not empty, which
    // then replaces it.
    m_title = TolvaneDocString(kDocNewTitleId);
    const NewDocumentRequest* pending = NewDocumentRequest::Pending();
    if (pending) {
        // A pending request brings its own material, so the job setup is not shown. Without a
        // request the block starts from the values stored for new files and the host opens the job
        // setup.
        GetAppMaterialBlock() = pending->GetMaterialBlock();
        if (!pending->GetTitle().isEmpty())
            m_title = pending->GetTitle();
    } else {
        GetAppMaterialBlock().LoadFromRegistry(QString::fromLatin1(kDocNewFileMaterialSection));
        m_host->ShowJobSetup(*this);
    }
    // Must follow the choice of the material above, because the height of the modeling plane comes
    // from the bottom of the block.
    PlaceModelOnMaterial();
    m_layers.AddLayer(std::make_unique<gxCadLayer>(gxCadString(kGxDefaultLayerNameId)), -1);
    m_layers.GetToolpathPreviewLayer(true);
    // The 3D view opens on the uncut material.
    if (!HasSimulation() && HasMaterialBlock())
        SimulateToolpath();
    // The order counts: the 2D view is requested after the 3D view and so is the last one shown,
    // and the zoom to the workpiece comes after both.
    m_host->PostCommand(kDocCmdShow3dView);
    m_host->PostCommand(kDocCmdSetDocumentName);
    m_host->PostCommand(kDocCmdShow2dView);
    if (pending)
        m_host->ShowDrawingTab();
    m_host->PostCommand(kDocCmdZoomToWorkpiece);
    return true;
}

void TolvaneCadDoc::SetDocumentName() {
    // Only the last extension is dropped: a path ending in "sign.v2.job" gives the title
    // "sign.v2". A document without a path keeps the title it has.
    if (!m_pathName.isEmpty())
        m_title = QFileInfo(m_pathName).completeBaseName();
}

// Transfers no data. A call that arrives here is reported to the user with a message box instead.
void TolvaneCadDoc::Serialize(Archive&) {
    utMessageBox(QString::fromLatin1(kDocSerializeCalledText), MB_OK);
}

// The answer is always false, because the frame is not closed from here: when the user agrees, a
// posted close command does the work. The modified flag is cleared first so that OnFileClose,
// which calls SaveModified again, does not ask the same question twice.
bool TolvaneCadDoc::CanCloseFrame() {
    if (SaveModified()) {
        SetModifiedFlag(false);
        m_host->PostCommand(kDocCmdFileClose);
    }
    return false;
}

bool TolvaneCadDoc::SaveModified() {
    // A long operation is still changing the job: closing now would pull it from under it.
    if (IsAppWorking())
        return false;
    return AskToSaveChanges();
}

// Returns true when the caller may go on and discard the document. An unmodified job passes
// without a question.
bool TolvaneCadDoc::AskToSaveChanges() {
    if (!m_modified)
        return true;
    // The title is the user's text and the message is shown as HTML, so it is escaped: a title
    // such as "A<B" would otherwise be taken for markup.
    const QString text = TolvaneFormatText(TolvaneDocString(kDocFileChangedId), {utHtmlEscape(m_title)});
    // No goes on without saving. Yes goes on only if the host reports a successful save, so a
    // failed save keeps the job open. Any other answer, Cancel included, stops the closing.
    switch (utMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDNO:
        return true;
    case IDYES:
        return m_host->SaveDocument(*this);
    default:
        return false;
    }
}

void TolvaneCadDoc::OnFileClose(int) {
    if (IsAppWorking())
        return;
    // The forms are closed before the question is asked, so they stay closed even when the user
    // then cancels.
    m_host->CloseForms();
    if (!SaveModified())
        return;
    // Kept as the last statement: the host may destroy this document in the call, after which no
    // member may be touched.
    m_host->CloseDocument(*this);
}

// ---- gxCadDocument ------------------------------------------------------------------------------

bool TolvaneCadDoc::SelectEntityGroup(zeEntityGroup* group) {
    if (!gxCadDocument::SelectEntityGroup(group))
        return false;
    RedrawDrawingView(true);
    return true;
}

// Takes ownership of the state. An accepted state also marks the job as modified, so callers that
// record an undo step need not do so themselves; a null state is refused and leaves the flag
// alone.
bool TolvaneCadDoc::AddUndoState(std::unique_ptr<umUndoRedoState> state) {
    if (!state)
        return false;
    SetModifiedFlag(true);
    return m_undo.AddState(std::move(state));
}

// The block seen from above, in job units, with the height dropped. An empty block gives a
// default-constructed box, so callers should be ready for one without an area.
geBox2 TolvaneCadDoc::GetMaterialBox2D() const {
    const mcMaterialBlock& block = GetAppMaterialBlock();
    if (block.IsEmpty())
        return geBox2();
    const geBox3& box = block.GetBox();
    return geBox2(gePoint2(box.min.x, box.min.y), gePoint2(box.max.x, box.max.y));
}

bool TolvaneCadDoc::IsJobInMM() const {
    return GetAppMaterialBlock().IsInMM();
}

// Paints from back to front: snap grid, callbacks, tool, unselected objects, selected objects,
// sheets, guides, then the tool and the callbacks once more. The flag passed to tools and
// callbacks is true in the early pass and false in the late one. A callback that returns true ends
// its sweep, and older callbacks are not asked in that pass.
void TolvaneCadDoc::DrawCadData(gxViewCanvas& view) {
    if (m_snapGrid)
        gxSnapGrid::Draw(view, view.GetVisibleBox());
    // Newest callback first, in both sweeps.
    for (auto it = m_drawCallbacks.rbegin(); it != m_drawCallbacks.rend(); ++it)
        if ((*it)->OnDrawDocument(this, &view, true))
            break;
    gxCadTool* tool = m_tools.GetActiveTool();
    if (tool)
        tool->Draw(view, true);
    // The unselected objects are the bulk of a large drawing: the view keeps their picture while
    // neither they nor the mapping change (tools' feedback and the selection repaint over it).
    m_layers.DrawUnselectedObjects(view, m_drawingRevision);
    // Selected objects lie on top of every layer's unselected ones.
    if (!m_selection.IsEmpty())
        for (const auto& layer : m_layers.Layers())
            layer->Draw(view, gxLayerPass::Selected);
    // A single sheet needs no outline or label, so sheets are drawn from two upwards.
    if (m_layers.GetNumSheets() > 1)
        m_layers.DrawSheets(view, gxCadString(kGxSheetLabelFormatId), gxCadString(kGxDefaultSheetNameId));
    if (m_guides)
        m_guides->DrawAll(view, view.GetVisibleBox());
    // The tool may have been switched by a callback or a guide: ask again.
    if ((tool = m_tools.GetActiveTool()))
        tool->Draw(view, false);
    for (auto it = m_drawCallbacks.rbegin(); it != m_drawCallbacks.rend(); ++it)
        if ((*it)->OnDrawDocument(this, &view, false))
            break;
}

// The new revision makes the view give up its kept picture of the unselected objects. After a
// change to those objects InvalidateView alone is not enough, as it would repaint the old picture.
// The number is raised even without a view, so a view added later does not take an old picture for
// a current one.
void TolvaneCadDoc::RedrawDrawingView(bool erase) {
    ++m_drawingRevision;
    if (gxCadView* view = GetDrawingView())
        view->InvalidateView(erase);
}

// Guides that are switched off cannot be hit. The tolerance comes from the view, so the reach of
// the pointer is decided there and not by the job's units.
gxGuideLine* TolvaneCadDoc::HitTestGuide(gxViewCanvas& view, const gePoint2& point) {
    if (!m_guides || !m_guides->AreGuidesOn())
        return nullptr;
    return m_guides->FindGuideNear(point, view.GetDrawingTolerance());
}

// The view added first counts as the drawing view. When it is removed, the next in the list takes
// over; without views the result is null.
gxCadView* TolvaneCadDoc::GetDrawingView() {
    return m_views.empty() ? nullptr : m_views.front();
}

// Null and repeated views are ignored, so a view is listed once. The list does not own its views:
// each must be removed before it is destroyed, since RunUndoStep and the redraws call them through
// these pointers.
void TolvaneCadDoc::AddView(gxCadView* view) {
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void TolvaneCadDoc::RemoveView(gxCadView* view) {
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

bool TolvaneCadDoc::PostToolCommand(const gxToolCommand& command) {
    return m_host->PostToolCommand(command);
}

void TolvaneCadDoc::UpdateSelectionStatus() {
    m_host->UpdateSelectionStatus();
}

// Without a machine the result is false and the caller's structure is left untouched. The bed's
// bounds are asked for in the job's units.
bool TolvaneCadDoc::GetMachineBed(gxMachineBed& bed) const {
    const mcMachineProperties* machine = m_host->GetMachineProperties();
    if (!machine)
        return false;
    bed.bed = machine->GetBedBounds(IsJobInMM());
    bed.drawBedBox = machine->drawBedBox;
    bed.drawShadow = machine->secondFlag;
    bed.colour = COLORREF(machine->colour);
    return true;
}

// ---- Tools --------------------------------------------------------------------------------------

bool TolvaneCadDoc::ActivateTool(const QString& name) {
    // A tool that is already active is left as it is. Setting it again is avoided, so whatever it
    // is in the middle of is not disturbed.
    if (IsToolActive(name))
        return true;
    return m_tools.SetActiveTool(name, GetDrawingView());
}

// Switches to the select tool first and then adjusts its mode. The redraw happens only when the
// mode really changes, so repeated calls cost nothing.
bool TolvaneCadDoc::ActivateSelectTool(bool mode, bool sticky) {
    if (!ActivateTool(QString::fromLatin1(kDocSelectToolName)))
        return false;
    auto* select = dynamic_cast<gxSelectTool*>(m_tools.GetActiveTool());
    if (select && select->IsTransformMode() != mode) {
        select->SetTransformMode(mode, sticky);
        RedrawDrawingView(true);
    }
    return true;
}

// The mode is written only when the select tool is active; otherwise the caller's variable keeps
// its value. Callers that want just the yes or no can pass null.
bool TolvaneCadDoc::IsSelectToolActive(bool* mode) const {
    if (!IsToolActive(QString::fromLatin1(kDocSelectToolName)))
        return false;
    const auto* select = dynamic_cast<const gxSelectTool*>(m_tools.GetActiveTool());
    if (mode && select)
        *mode = select->IsTransformMode();
    return true;
}

bool TolvaneCadDoc::IsJobSetupOpen() const {
    return m_host->IsJobSetupOpen();
}

bool TolvaneCadDoc::IsToolActive(const QString& name) const {
    const gxCadTool* tool = m_tools.GetActiveTool();
    return tool && tool->IsNamed(name);
}

// ---- Guides -------------------------------------------------------------------------------------

gxGuideLine* TolvaneCadDoc::AddGuide(std::unique_ptr<gxGuideLine> guide, gxCadView* view, bool redraw) {
    if (!m_guides || !guide)
        return nullptr;
    // Ownership passes to the guide manager, so the caller's pointer is empty afterwards and the
    // returned plain pointer is the one to use. It stays valid until the guide is deleted.
    gxGuideLine* kept = m_guides->AddGuide(std::move(guide));
    // Repainting the view is enough here. Guides are drawn apart from the kept picture of the
    // unselected objects, so the drawing revision need not change.
    if (redraw && view)
        view->InvalidateView(true);
    return kept;
}

// The third argument is the angle in degrees: 0 lays the line along X through the point, and the
// 90 used by AddVerticalGuide lays it along Y.
gxGuideLine* TolvaneCadDoc::AddHorizontalGuide(gxCadView* view, const gePoint2& point) {
    return AddGuide(std::make_unique<gxGuideLine>(point.x, point.y, 0.0), view, true);
}

gxGuideLine* TolvaneCadDoc::AddVerticalGuide(gxCadView* view, const gePoint2& point) {
    return AddGuide(std::make_unique<gxGuideLine>(point.x, point.y, 90.0), view, true);
}

// After a true result the guide is gone and the caller's pointer must not be used again. A guide
// that the manager cannot delete gives false and no redraw.
bool TolvaneCadDoc::DeleteGuide(gxCadView* view, const gxGuideLine* guide, bool redraw) {
    if (!m_guides || !m_guides->DeleteGuide(guide))
        return false;
    if (redraw && view)
        view->InvalidateView(true);
    return true;
}

void TolvaneCadDoc::DeleteGuideAt(gxCadView& view, const gePoint2& point) {
    if (gxGuideLine* guide = HitTestGuide(view, point))
        DeleteGuide(&view, guide, true);
}

// ---- Services -----------------------------------------------------------------------------------

bool TolvaneCadDoc::GetLastUndoStateId(UUID& id) const {
    return m_undo.GetLastStateId(id);
}

// Use this rather than clearing m_selection directly when the user should see the change, because
// it also has the host refresh the selection status.
void TolvaneCadDoc::ClearSelection() {
    m_selection.Clear();
    UpdateSelectionStatus();
}

// Counting first avoids a status update when there is nothing to remove. The result is the number
// of objects taken out of the selection.
int TolvaneCadDoc::DeselectUntransformable(int kind) {
    if (m_selection.CountUntransformable(kind) == 0)
        return 0;
    const int removed = m_selection.RemoveUntransformable(kind);
    UpdateSelectionStatus();
    return removed;
}

// Tolerances are lengths in job units, hence one constant for millimetres and one for inches here
// and in the two methods below. The unit is read from the material block at each call, so a result
// should not be kept across a change of units.
double TolvaneCadDoc::GetDefaultTolerance() const {
    return IsJobInMM() ? kDocDefaultToleranceMM : kDocDefaultToleranceInch;
}

double TolvaneCadDoc::GetContourCopyTolerance() const {
    return IsJobInMM() ? kDocContourCopyToleranceMM : kDocContourCopyToleranceInch;
}

double TolvaneCadDoc::GetDuplicateTolerance() const {
    return IsJobInMM() ? kDocDuplicateToleranceMM : kDocDuplicateToleranceInch;
}

bool TolvaneCadDoc::HasMaterialBlock() const {
    return !GetAppMaterialBlock().IsEmpty();
}

// Puts the modeling plane at the bottom of the block. With an empty block the plane stays where it
// was.
void TolvaneCadDoc::PlaceModelOnMaterial() {
    if (HasMaterialBlock())
        m_models->SetModelingPlaneHeight(GetAppMaterialBlock().GetBox().min.z);
}

// ---- Material simulation and the block in the 3D view --------------------------------------------

void TolvaneCadDoc::ResetSimulation() {
    // The player holds a reference to the simulation, and the simulation one to the model that
    // DeleteSimulation removes. Taking them down in this order leaves none of them pointing at
    // something already destroyed.
    m_simulationPlayer.reset();
    m_simulation.reset();
    if (m_models)
        m_models->DeleteSimulation();
}

// Computes the grid without creating a simulation. The outputs are written even when the result is
// false, which means that one of the cell counts is not positive. With cellCount 0 the quality
// setting decides the fineness.
bool TolvaneCadDoc::GetSimulationGrid(geBox3& box, int& nx, int& ny, bool withBorder, int cellCount) const {
    const TolvaneSimulationGrid grid = TolvaneSimulation::ComputeGrid(
        GetAppMaterialBlock(), withBorder, cellCount, GetAppShadingSettings().quality);
    box = grid.box;
    nx = grid.nx;
    ny = grid.ny;
    return nx > 0 && ny > 0;
}

// Replaces any earlier simulation with an uncut block and is the common start of the three ways to
// simulate. On failure it tells the user, leaves m_simulation empty and returns false, so callers
// must stop there.
bool TolvaneCadDoc::MakeUncutSimulation() {
    const int cellCount = m_host->JobModelCellCount(); // 0: the simulation quality's count
    // The grid is remade below: nothing may still cut or draw the old one.
    m_simulationPlayer.reset();
    m_simulation.reset();
    const mcMaterialBlock& block = GetAppMaterialBlock();
    const SimulationDisplaySettings& shading = GetAppShadingSettings();
    const TolvaneSimulationGrid grid =
        TolvaneSimulation::ComputeGrid(block, true, cellCount, shading.quality);
    // The model's size follows from whole cells: 400 cells of 0.5, for example, make it 200 long.
    // The chain stops at the first failure, so no model is requested for an empty grid. Its base
    // lies at the bottom of the block.
    const bool made =
        grid.nx > 0 && grid.ny > 0 &&
        m_models->CreateSimulation(grid.nx, grid.ny, grid.nx * grid.cellSize, grid.ny * grid.cellSize,
                                   grid.box.min.x, grid.box.min.y, block.GetBox().min.z);
    auto simulation = made ? std::make_unique<TolvaneSimulation>(z3dDrawableList::GetGlobal(),
                                                                 *m_models->GetSimulationModel())
                           : nullptr;
    // A model that could not be made and a material that could not be made end in the same
    // clean-up. The simulation is released before the model it refers to.
    if (!simulation || !simulation->CreateMaterial(grid, block)) {
        simulation.reset();
        m_models->DeleteSimulation(); // no material left over from before
        utMessageBox(QString::fromLatin1(kDocSimulateErrorText), MB_OK);
        return false;
    }
    simulation->SetReportTiming(shading.showTimingInfo);
    // One colour for the whole surface: the global fill colour in that fill mode, else the
    // material's (per-toolpath colours need the preview form's simulation).
    constexpr int kGlobalFillMode = 1;
    simulation->SetColour(shading.fillMode == kGlobalFillMode ? shading.globalFillColour
                                                              : shading.materialColour);
    // Stored only when complete, so m_simulation never holds a half-made one. The model manager is
    // then given pointers into the object that the document owns.
    m_simulation = std::move(simulation);
    // Hidden while the composite shows (the model manager keeps the two apart).
    m_models->AttachSimulationDrawable(&m_simulation->Surface(), &m_simulation->Tool());
    // While the preview form shows the shading, the new grid takes it at once, painted afresh.
    TolvaneSimulationShading& shown = GetAppSimulationShading();
    if (shown.IsShown()) {
        const cmMeshModel& model = m_simulation->Model();
        // The shading image is given the model's own cell counts, so that it matches the grid it
        // is laid over.
        shown.Reset(model.GetNX(), model.GetNY(), shading, GetAppToolpathManager());
        m_simulation->SetTexture(shown.Image());
    }
    return true;
}

// Begins from the uncut block each time, so running it again gives the result of one full pass and
// does not cut into the material left by the previous run.
bool TolvaneCadDoc::SimulateToolpath() {
    if (!MakeUncutSimulation())
        return false;
    return m_simulation->SimulateAll(GetAppToolpathManager(), GetAppMaterialBlock().IsInMM());
}

// The uncut grid is still made within this call; only the cutting is handed to the background run.
// A failure to make the grid is therefore reported in the same way as in SimulateToolpath.
bool TolvaneCadDoc::SimulateToolpathInBackground() {
    if (!MakeUncutSimulation())
        return false;
    return m_simulation->SimulateAllInBackground(GetAppToolpathManager(), GetAppMaterialBlock().IsInMM());
}

// The player belongs to the document and the caller only borrows it. The pointer ends with the
// next simulation, with ResetSimulation and with any notice of a changed or deleted toolpath, so
// it should not be kept across those. Null means that the grid could not be made.
TolvaneSimulationPlayer* TolvaneCadDoc::PlaySimulation() {
    if (!MakeUncutSimulation())
        return nullptr;
    m_simulationPlayer = std::make_unique<TolvaneSimulationPlayer>(*m_simulation, GetAppToolpathManager(),
                                                                   GetAppMaterialBlock());
    // Brings the uncut block into view before the player has taken its first step.
    m_simulation->Redraw();
    return m_simulationPlayer.get();
}

// At most one of the two blocks is visible: the flat one without rotary wrapping, the cylinder
// with it. Both flags are set on each call, so the block that does not fit the present wrapping is
// hidden.
void TolvaneCadDoc::ShowMaterialBlock(bool show, bool redraw) {
    if (!m_blockDrawable || !m_wrappedBlockDrawable)
        return;
    const bool wrapped = GetRotaryWrapping().IsOn();
    m_blockDrawable->SetVisible(show && !wrapped, redraw);
    m_wrappedBlockDrawable->SetVisible(show && wrapped, redraw);
}

bool TolvaneCadDoc::IsMaterialBlockVisible() const {
    return (m_blockDrawable && m_blockDrawable->IsVisibleFlagSet()) ||
           (m_wrappedBlockDrawable && m_wrappedBlockDrawable->IsVisibleFlagSet());
}

// To be called after the rotary wrapping has changed. It brings the wrapped block's mode, the
// diameter and the cached bounds into line with the new state.
void TolvaneCadDoc::UpdateWrappedDisplay() {
    if (m_wrappedBlockDrawable) {
        const mcRotaryWrapping& wrapping = GetRotaryWrapping();
        m_wrappedBlockDrawable->SetWrapMode(wrapping.IsOn() ? wrapping.mode : kRotaryWrapOff);
        TolvaneWrapParameters parameters;
        // The wrapping follows the job's own diameter, not the material's thickness.
        if (wrapping.IsOn() && GetWrapParameters(parameters))
            SetRotaryWrapping(wrapping.mode, GetAppMaterialBlock(), parameters.diameter);
        // Mode and diameter shape the cylinder, so bounds computed before the change no longer
        // fit.
        m_wrappedBlockDrawable->InvalidateBounds();
        // Passing on the present visibility looks redundant but moves it between the blocks: if
        // the flat block was visible and wrapping is now on, the flat one is hidden and the
        // cylinder appears.
        ShowMaterialBlock(IsMaterialBlockVisible(), true);
    }
    GetAppToolpathManager().InvalidateAllBounds();
}

namespace {
// These names are the keys of the values kept with the job. Renaming one would make the wrapping
// settings of existing jobs unreadable.
const QString kWrapAxisKey = QStringLiteral("WrapAxis");
const QString kWrapDiameterKey = QStringLiteral("WrapDiameter");
const QString kWrapInMMKey = QStringLiteral("WrapInMM");
const QString kWrapZOnSurfaceKey = QStringLiteral("WrapZOnSurface");
const QString kWrapUserCanChangeKey = QStringLiteral("WrapUserCanChangeParameters");
// The numbers are stored in jobs under the axis key, so their meaning must not change.
constexpr int kWrapAxisNone = 0;
constexpr int kWrapAxisX = 1;
constexpr int kWrapAxisY = 2;
constexpr double kMMPerInch = 25.4;
constexpr double kInchPerMM = 0.03937007874;
} // namespace

// True when wrapped drawing is on or when the job stores X or Y as its axis. A missing key, axis 0
// and any other number count as flat.
bool TolvaneCadDoc::IsWrappedModel() {
    if (IsWrappedDrawingOn())
        return true;
    if (!ParameterExists(kWrapAxisKey, UTP_INT))
        return false;
    const int axis = GetInt(kWrapAxisKey, kWrapAxisNone, false);
    return axis == kWrapAxisX || axis == kWrapAxisY;
}

void TolvaneCadDoc::SetWrappedModel(const TolvaneWrapParameters& parameters) {
    // A diameter of zero or less cannot describe a cylinder and is taken as a request to remove
    // the wrapping.
    if (parameters.diameter <= 0.0) {
        ClearWrappedModel();
        return;
    }
    SetInt(kWrapAxisKey, parameters.axisIsX ? kWrapAxisX : kWrapAxisY);
    SetDouble(kWrapDiameterKey, parameters.diameter);
    // The unit is stored beside the diameter, so GetWrapParameters can convert the value if the
    // job's units differ when it is read.
    SetBool(kWrapInMMKey, IsJobInMM());
    SetBool(kWrapZOnSurfaceKey, parameters.zOnSurface);
    SetBool(kWrapUserCanChangeKey, parameters.userCanChange);
}

// Only the axis is reset, and only if the job has one, so a job that was never wrapped gains no
// new key. The diameter and the other values remain stored.
void TolvaneCadDoc::ClearWrappedModel() {
    if (ParameterExists(kWrapAxisKey, UTP_INT))
        SetInt(kWrapAxisKey, kWrapAxisNone);
}

// Fills the parameters from the job's stored values or, failing those, from the cylinder being
// displayed. A job that is not wrapped gives false and leaves the caller's structure unchanged.
bool TolvaneCadDoc::GetWrapParameters(TolvaneWrapParameters& parameters) {
    if (!IsWrappedModel())
        return false;
    const bool hasAxis = ParameterExists(kWrapAxisKey, UTP_INT);
    const int storedAxis = hasAxis ? GetInt(kWrapAxisKey, kWrapAxisNone, false) : kWrapAxisNone;
    // Stored values are used when the job names an axis. They also serve when there is no cylinder
    // drawable to ask, which leaves the defaults below to fill any gaps.
    const bool fromSettings = storedAxis == kWrapAxisX || storedAxis == kWrapAxisY || !m_wrappedBlockDrawable;
    const mcMaterialBlock& material = GetAppMaterialBlock();
    if (!fromSettings) {
        // Wrapped drawing is on without settings of the job: the cylinder's own.
        const double drawnDiameter = m_wrappedBlockDrawable->GetDiameter();
        // A cylinder without a usable diameter falls back to the material, with the thickness as
        // the radius: a block 2 thick gives a diameter of 4.
        if (drawnDiameter > 0.0) {
            parameters.diameter = drawnDiameter;
            parameters.axisIsX = m_wrappedBlockDrawable->GetWrapMode() == kRotaryWrapX;
        } else {
            parameters.diameter = 2.0 * material.GetThickness();
            parameters.axisIsX = GetRotaryWrapping().mode == kRotaryWrapX;
        }
        parameters.zOnSurface = false;
        parameters.userCanChange = true;
        return true;
    }
    const bool jobInMM = IsJobInMM();
    double diameter = GetDouble(kWrapDiameterKey, 0.0, true);
    parameters.zOnSurface = GetBool(kWrapZOnSurfaceKey, true, true);
    parameters.axisIsX = GetInt(kWrapAxisKey, kWrapAxisNone, true) == kWrapAxisX;
    parameters.userCanChange = GetBool(kWrapUserCanChangeKey, true, true);
    // A diameter stored without a unit is taken to be in the job's own, so it is not converted.
    const bool diameterInMM = GetBool(kWrapInMMKey, jobInMM, true);
    // A stored 100 mm becomes about 3.937 in an inch job, and 4 inches become 101.6 in a
    // millimetre job.
    if (diameterInMM != jobInMM)
        diameter *= jobInMM ? kMMPerInch : kInchPerMM;
    // Without a diameter the material's width goes once round the cylinder.
    if (diameter <= 0.0)
        diameter = material.GetWidth() / std::numbers::pi;
    // A material 314.16 wide and no stored diameter, for example, give about 100 here. The width
    // is already in job units, which is why this fallback comes after the conversion.
    parameters.diameter = diameter;
    return true;
}

bool TolvaneCadDoc::Is3dViewOriginShown() const {
    return AppDefaults::Get3dViewDrawOrigin();
}

// The switch belongs to the application's defaults and not to the job, so it does not mark the
// document as modified. Setting the value it already has does nothing, not even a redraw.
void TolvaneCadDoc::Show3dViewOrigin(bool on, bool redraw) {
    if (on == AppDefaults::Get3dViewDrawOrigin())
        return;
    AppDefaults::Set3dViewDrawOrigin(on);
    if (redraw)
        Redraw3dView();
}

void TolvaneCadDoc::OnUpdateGuidesVisible(CommandUpdate& update) {
    if (!m_guides)
        return;
    update.Enable(true);
    update.SetCheck(m_guides->AreGuidesOn());
}

void TolvaneCadDoc::OnGuidesVisible(int) {
    if (!m_guides)
        return;
    m_guides->SetGuidesOn(!m_guides->AreGuidesOn());
    RedrawDrawingView(true);
}

void TolvaneCadDoc::OnDeleteAllGuides(int) {
    if (m_guides)
        m_guides->DeleteAll();
    RedrawDrawingView(true);
}

void TolvaneCadDoc::Redraw3dView() {
    RedrawApp3dView();
}

// Selects the top component under the point and drops the rest of the selection. An invalid point
// chooses nothing and so works as deselecting everything. The result tells whether a component was
// found.
bool TolvaneCadDoc::SelectComponentAt(const gePoint3& point) {
    cmObjectNode* chosen = point.IsInvalid() ? nullptr : m_models->FindTopNodeAt(gePoint2(point.x, point.y));
    // The drawing's selection is the one record of the choice: a component is chosen through its
    // picture (which selects the component), so the commands reading the selection see exactly
    // the picture. Clearing it deselects the pictures' components.
    m_selection.Clear();
    // Components can also be selected without a picture in the selection, as the fallback below
    // does, so clearing the drawing's selection is not enough. Those nodes are collected first and
    // then deselected one by one.
    std::vector<cmObjectNode*> selected;
    m_models->GetSelectedNodes(selected, true);
    for (cmObjectNode* node : selected)
        if (node != chosen)
            node->SetSelected(false);
    gxCadObject* picture = chosen ? FindComponentDrawingObject(*chosen) : nullptr;
    // If the component has no picture, or the selection does not accept it, the component is
    // selected directly so that the click still has an effect.
    if (!picture || !m_selection.Add(picture, true, false)) {
        if (chosen)
            chosen->SetSelected(true);
    }
    UpdateSelectionStatus();
    RedrawDrawingView(true);
    return chosen != nullptr;
}

void TolvaneCadDoc::OnToggleModelingPlane(int) {
    m_models->SetModelingPlaneVisible(!m_models->IsModelingPlaneVisible());
}

void TolvaneCadDoc::OnUpdateToggleModelingPlane(CommandUpdate& update) {
    update.SetCheck(m_models->IsModelingPlaneVisible());
}

gxCadObject* TolvaneCadDoc::FindComponentDrawingObject(const cmObjectNode& node) const {
    return m_componentPreviews->FindDrawingObject(node);
}

void TolvaneCadDoc::OnToggleWorkingModelPreview(int) {
    m_workingModelPreviewShown = !m_workingModelPreviewShown;
    // Switched on, it shows the working model as it is now, not at the next rebuild.
    if (m_workingModelPreviewShown && m_models->GetWorkingModelPreview())
        m_models->RefreshWorkingModelPreview();
    RedrawDrawingView(true);
}

void TolvaneCadDoc::OnUpdateToggleWorkingModelPreview(CommandUpdate& update) {
    update.SetCheck(m_workingModelPreviewShown);
}

void TolvaneCadDoc::ResetDrawingToolbox() {
    m_host->ResetDrawingToolbox();
}

QString TolvaneCadDoc::GetNotes() {
    return GetString(QStringLiteral("Notes"), QString(), true);
}

// ---- Draw callbacks -----------------------------------------------------------------------------

bool TolvaneCadDoc::AddDrawCallback(gxdDrawDocEventCB* callback) {
    if (!callback ||
        std::find(m_drawCallbacks.begin(), m_drawCallbacks.end(), callback) != m_drawCallbacks.end())
        return false;
    // New callbacks go to the end of the list, which DrawCadData walks backwards, so the newest is
    // asked first. The list does not own them.
    m_drawCallbacks.push_back(callback);
    return true;
}

bool TolvaneCadDoc::RemoveDrawCallback(gxdDrawDocEventCB* callback) {
    const auto it = std::find(m_drawCallbacks.begin(), m_drawCallbacks.end(), callback);
    if (it == m_drawCallbacks.end())
        return false;
    // Erasing keeps the others in their order, so the rule of newest first still holds.
    m_drawCallbacks.erase(it);
    return true;
}

// A callback registers itself with the open document: kept here with the list it joins.

gxdDrawDocEventCB::gxdDrawDocEventCB() {
    // Without an open document the callback simply stays unregistered; Reattach can join it to one
    // later.
    Register();
}

gxdDrawDocEventCB::~gxdDrawDocEventCB() {
    // Nothing to undo for a callback that never joined a document or whose document has already
    // gone, since the document's destructor clears this flag.
    if (!m_registered)
        return;
    if (TolvaneCadDoc* document = GetAppTolvaneCadDoc())
        if (document->RemoveDrawCallback(this))
            m_registered = false;
}

// For callbacks that live longer than a document. One that is still registered is left alone, so
// it keeps its place in the drawing order.
void gxdDrawDocEventCB::Reattach() {
    if (!m_registered)
        Register();
}

void gxdDrawDocEventCB::Register() {
    TolvaneCadDoc* document = GetAppTolvaneCadDoc();
    // True only if a document is open and it accepted the callback. The flag decides later whether
    // the destructor has to remove it.
    m_registered = document && document->AddDrawCallback(this);
}

// ---- Commands -----------------------------------------------------------------------------------

bool TolvaneCadDoc::UpdateCommand(int id, CommandUpdate& update) {
    // The table is asked first and the command families only if it does not handle the id.
    // RunCommand follows the same order, so the item's state and its action come from the same
    // place.
    return UpdateFromMap(this, DocCommands::Map(), id, update) || UpdateFamilyCommand(id, update);
}

bool TolvaneCadDoc::RunCommand(int id) {
    return RunFromMap(this, DocCommands::Map(), id) || RunFamilyCommand(id);
}

// Serves both Save and Save As. They are unavailable while an operation is changing the job and
// while the job setup is still open.
void TolvaneCadDoc::OnUpdateFileSave(CommandUpdate& update) {
    update.Enable(!IsAppWorking() && !IsJobSetupOpen());
}

void TolvaneCadDoc::OnEditUndo(int) {
    RunUndoStep(true);
}

void TolvaneCadDoc::OnEditRedo(int) {
    RunUndoStep(false);
}

void TolvaneCadDoc::RunUndoStep(bool undo) {
    // Checked here as well as in the update handlers, because a step can be requested without the
    // menu item having been updated first. The count looked at is that of the chosen direction.
    if (IsAppWorking() || (undo ? m_undo.GetUndoCount() : m_undo.GetRedoCount()) == 0)
        return;
    // The step puts objects back as they were, in place: the view draws them afresh.
    ++m_drawingRevision;
    // The selection is cleared by the step; what survives of it is selected again afterwards.
    zeEntityGroup previous(this, false);
    // The component states of one step rebuild the composite once, at its end.
    cmModelUpdateLock rebuildOnce(m_models.get(), true, true);
    if (undo)
        m_undo.Undo(this);
    else
        m_undo.Redo(this);
    // Released by hand rather than at the end of the scope, so the composite is rebuilt before the
    // selection is restored and the views repaint.
    rebuildOnce.Release();
    // Restored only if the step left nothing selected, so a step that makes its own selection
    // keeps it.
    if (m_selection.IsEmpty() && previous.GetCount() > 0)
        previous.SetSelected(this, true);
    for (gxCadView* view : m_views)
        view->InvalidateView(true);
    // Told last, when objects and selection are settled, so the tool can bring its own state into
    // line with them. The flag is true for undo and false for redo.
    if (gxCadTool* tool = m_tools.GetActiveTool())
        tool->OnDocumentChanged(undo);
}

void TolvaneCadDoc::OnUpdateEditUndo(CommandUpdate& update) {
    // The same conditions as in RunUndoStep; the two should change together, or an enabled item
    // could do nothing.
    const bool enabled = !IsAppWorking() && m_undo.GetUndoCount() > 0;
    update.Enable(enabled);
    // A step without a description reads as the plain word, not "Undo " with a trailing blank.
    const bool described = enabled && !m_undo.GetUndoDescription().isEmpty();
    update.SetText(described ? m_undo.GetUndoMenuText() : umDescriptionText(kUmUndoPlainId));
}

void TolvaneCadDoc::OnUpdateEditRedo(CommandUpdate& update) {
    const bool enabled = !IsAppWorking() && m_undo.GetRedoCount() > 0;
    update.Enable(enabled);
    const bool described = enabled && !m_undo.GetRedoDescription().isEmpty();
    update.SetText(described ? m_undo.GetRedoMenuText() : umDescriptionText(kUmRedoPlainId));
}

// ---- Notices ------------------------------------------------------------------------------------

void TolvaneCadDoc::OnToolpathDeleted(mcToolpath* toolpath) {
    // The player works from the toolpath manager, so a playback cannot go on once a toolpath has
    // been deleted. The simulation itself stays, with what has been cut so far.
    m_simulationPlayer.reset();
    if (toolpath)
        DeleteToolpathPreviews(toolpath->GetId(), true);
}

// A changed toolpath ends a playback too, but its previews are left alone here, unlike after a
// deletion.
void TolvaneCadDoc::OnToolpathChanged(mcToolpath*) {
    m_simulationPlayer.reset();
}

// The selection refers to objects that the step may remove or replace, so it is emptied
// beforehand; RunUndoStep selects again what is left of it. Steps of other undo managers do not
// touch this drawing's selection.
bool TolvaneCadDoc::BeforeUndo(umUndoRedoManager* manager, const umUndoRedoState*) {
    if (manager == &m_undo)
        m_selection.Clear();
    return false;
}

bool TolvaneCadDoc::BeforeRedo(umUndoRedoManager* manager, const umUndoRedoState*) {
    if (manager == &m_undo)
        m_selection.Clear();
    return false;
}

// Gives null when no document is open and also when the open one is of another type, so callers
// must check the result before using it.
TolvaneCadDoc* GetAppTolvaneCadDoc() {
    return dynamic_cast<TolvaneCadDoc*>(GetAppCadDocument());
}
