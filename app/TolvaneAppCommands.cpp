// The application's smaller commands: help documents and the maker's pages, the interactive tools
// of the drawing view, the simulation's quality and toggles, and the commands on the current
// toolpath of the toolpath list.
#include "app/CAboutDlg.h"
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/SimulationDisplaySettings.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneProjectionModel.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObject.h"
#include "cad/gxCadTool.h"
#include "cad/gxCadToolManager.h"
#include "cad/zeEntityGroup.h"
#include "calc/calcEditingForms.h"
#include "calc/calcRecalculation.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcRotaryWrapping.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "util/AppDefaults.h"
#include "util/gui/uiNotesDialog.h"
#include "util/gui/utTaskPanelDlg.h"
#include "util/gui/utVirtualKey.h"
#include "util/utAppServices.h"
#include "util/utBackgroundWork.h"
#include "util/utDiagnostics.h"
#include "util/utMessageBox.h"
#include "util/utToolpathTolerances.h"
#include "util/utUiHooks.h"
#include "view3d/gui/z3dGraphicsViewWidget.h"

namespace {
// Documents of the program folder and the maker's pages, by command.
struct TolvaneAppPlace {
    int commandId;
    const char* place; // relative to the program folder, or a web address
    bool inProgramFolder;
};
// Entries marked inProgramFolder are appended to m_programFolder with no separator added, so that
// folder string has to end in one. The web addresses are passed on exactly as written.
constexpr TolvaneAppPlace kTolvaneAppPlaces[] = {
    {kHelpContentsCommand, "Help/Help.pdf", true},
    {kPostProcessorGuideCommand, "Help/Docs/Post_Processor_Guide.pdf", true},
    {kWhatsNewCommand, "Help/WhatsNew/WhatsNew.pdf", true},
    {kOnlineFaqCommand, "https://www.tolvane.com/gravix-pro/faq", false},
    {kUserForumCommand, "https://www.tolvane.com/gravix-pro/forum", false},
    {kSupportMaterialsCommand, "https://www.tolvane.com/gravix-pro/v6/tutorials", false},
};

// The tools the tool commands make active, by command.
struct TolvaneAppToolCommand {
    int commandId;
    const char* toolName;
};
constexpr TolvaneAppToolCommand kTolvaneAppToolCommands[] = {
    {kTextEditingModeCommand, "gxTextEditTool"},
    {kZoomBoxCommand, "gxZoomTool"},
    {kPanCommand, "gxPanTool"},
};

// Returns nullptr for an id that is not in the table; both OnNamedTool and OnUpdateNamedTool test
// for that, so an unknown id does nothing and its command stays grey.
const char* ToolNameOf(int commandId) {
    for (const TolvaneAppToolCommand& command : kTolvaneAppToolCommands)
        if (command.commandId == commandId)
            return command.toolName;
    return nullptr;
}
} // namespace

// ---- Help documents and the maker's pages --------------------------------------------------------

void TolvaneApp::OpenPlace(const QString& pathOrUrl) {
    if (!utGetUiHooks().OpenDocument(pathOrUrl))
        utMessageBox(QString::fromLatin1(kOpenFailedText).arg(pathOrUrl), MB_OK | MB_ICONEXCLAMATION);
}

void TolvaneApp::OnOpenPlace(int id) {
    // The loop does not stop at a match: a command listed twice in the table would open both
    // places, and an id that is not listed opens nothing.
    for (const TolvaneAppPlace& place : kTolvaneAppPlaces)
        if (place.commandId == id)
            OpenPlace(place.inProgramFolder ? m_programFolder + QString::fromLatin1(place.place)
                                            : QString::fromLatin1(place.place));
}

// ---- Interactive tools ------------------------------------------------------------------------------

void TolvaneApp::OnSelectCursor(int) {
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    if (!document)
        return;
    // The state is read before the tool is activated, because afterwards it could not tell a
    // second press from a first. With the select tool already active, the command also clears the
    // selection; coming from another tool, this method just switches.
    if (document->IsSelectToolActive()) {
        document->ClearSelection();
        document->RedrawDrawingView(true);
    }
    document->ActivateSelectTool(false, false);
}

void TolvaneApp::OnTransformCursor(int) {
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    if (!document)
        return;
    document->ActivateSelectTool(true, false);
    document->RedrawDrawingView(true);
}

void TolvaneApp::OnNodeEditingMode(int) {
    if (TolvaneCadDoc* document = GetTolvaneCadDoc())
        document->ActivateHandleEditTool();
}

void TolvaneApp::OnNamedTool(int id) {
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    const char* name = ToolNameOf(id);
    if (document && name)
        document->ActivateTool(QString::fromLatin1(name));
}

void TolvaneApp::OnUpdateNamedTool(CommandUpdate& update) {
    // A tool that is not registered yet leaves its command greyed.
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    const char* name = ToolNameOf(update.id);
    // The order of the tests matters: the tool manager is asked only once the document is known to
    // exist.
    update.Enable(document && name && document->GetToolManager()->FindTool(QString::fromLatin1(name)));
}

// ---- The simulation ---------------------------------------------------------------------------------

void TolvaneApp::OnSimulationQuality(int id) {
    // The quality is the command's distance from kStandardQualityCommand: that command gives 0,
    // the next id gives 1. The command ids must therefore stay consecutive and in the order of the
    // quality values; OnUpdateSimulationQuality uses the same sum for the check mark. The setting
    // is stored even when no job is open.
    GetAppShadingSettings().SetQuality(id - kStandardQualityCommand);
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    if (document && document->HasSimulation()) {
        // A simulation already made used the previous quality, so it is reset and run again, and
        // the 3D view is redrawn last to show the new result.
        document->ResetSimulation();
        document->SimulateToolpath();
        RedrawApp3dView();
    }
}

void TolvaneApp::OnUpdateSimulationQuality(CommandUpdate& update) {
    update.SetCheck(GetAppShadingSettings().quality == update.id - kStandardQualityCommand);
}

void TolvaneApp::OnToggleTimingInfo(int) {
    // A reference to the stored setting, so the flip changes it in place; the message below then
    // reports the new state.
    bool& on = GetAppShadingSettings().showTimingInfo;
    on = !on;
    utMessageBox(QString::fromLatin1(on ? kTimingOnText : kTimingOffText), MB_OK);
}

void TolvaneApp::OnUpdateTimingInfo(CommandUpdate& update) {
    update.SetCheck(GetAppShadingSettings().showTimingInfo);
}

void TolvaneApp::OnToggleUpdateEveryRetract(int) {
    // Unlike a change of quality, this does not rerun a simulation that already exists.
    bool& on = GetAppShadingSettings().updateEveryRetract;
    on = !on;
}

void TolvaneApp::OnUpdateUpdateEveryRetract(CommandUpdate& update) {
    update.SetCheck(GetAppShadingSettings().updateEveryRetract);
}

void TolvaneApp::OnToggleAutoOpen3dView(int) {
    AppDefaults::SetSwapTo3dWhenCalcToolpath(!AppDefaults::GetSwapTo3dWhenCalcToolpath());
}

void TolvaneApp::OnUpdateAutoOpen3dView(CommandUpdate& update) {
    update.SetCheck(AppDefaults::GetSwapTo3dWhenCalcToolpath());
}

// ---- The current toolpath -----------------------------------------------------------------------------

void TolvaneApp::EditToolpathAt(TolvaneCadDoc& document, int index) {
    // The callers vouch for the index: EditToolpathById rejects a negative one, and
    // OnCurrentToolpathCommand has already fetched the toolpath at it.
    calcEditOptions options;
    options.document = &document;
    options.diagnostics = &utDefaultDiagnosticSink();
    // Shift and Ctrl held: any toolpath opens as a toolpath made elsewhere.
    options.shiftAndCtrl = utIsKeyDown(VK_SHIFT) && utIsKeyDown(VK_CONTROL);
    options.wrappedDrawing = IsWrappedDrawingOn();
    // The callback captures nothing, so it holds no reference to this call's locals. It takes the
    // same two steps as AskSwitchOffWrappedDrawing does after a Yes.
    options.switchOffWrappedDrawing = [] {
        ResetRotaryWrapping();
        RedrawApp3dView();
    };
    EditToolpath(GetAppToolpathManager(), index, calcAppEditingForms(), options);
}

// True means that the toolpath was found and handed to the editor, not that the edit was
// completed. False means that a calculation is running, no job is open or the id is not in the
// list, and then nothing has been shown.
bool TolvaneApp::EditToolpathById(const GUID& id) {
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    const int index = GetAppToolpathManager().GetToolpathIndex(id);
    if (IsAppWorking() || !document || index < 0)
        return false;
    ShowToolpathsTab();
    EditToolpathAt(*document, index);
    return true;
}

void TolvaneApp::OnCurrentToolpathCommand(int id) {
    if (IsAppWorking())
        return;
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    if (!document) {
        utBeep(kNoDocumentBeepHz, kNoDocumentBeepMs);
        return;
    }
    mcToolpathManager& toolpaths = GetAppToolpathManager();
    const int current = toolpaths.GetCurrentIndex();
    // With no current toolpath this gives null, and the command ends silently; the beep is kept
    // for the case where no job is open.
    mcToolpath* toolpath = toolpaths.GetToolpath(current);
    if (!toolpath)
        return;
    switch (id) {
    case kEditToolpathCommand:
        EditToolpathAt(*document, current);
        break;
    case kCopyToolpathCommand: {
        mcToolpathCopyOptions options;
        options.document = document;
        toolpaths.CopyToolpath(toolpath->GetId(), options);
        break;
    }
    case kDeleteToolpathCommand:
        // Deletion goes by index, and the toolpath pointer fetched above is not used again after
        // it.
        toolpaths.DeleteToolpathAt(current);
        break;
    default:
        break;
    }
}

void TolvaneApp::OnUpdateCurrentToolpathCommand(CommandUpdate& update) {
    // Without a current toolpath there is nothing to edit, copy or delete.
    const mcToolpathManager& toolpaths = GetAppToolpathManager();
    update.Enable(!IsAppWorking() && HasCadDoc() && toolpaths.GetToolpath(toolpaths.GetCurrentIndex()));
}

void TolvaneApp::OnUpdateNoJobSetup(CommandUpdate& update) {
    update.Enable(!IsAppWorking() && !IsJobSetupOpen());
}

// ---- Recalculate All Toolpaths ------------------------------------------------------------------

namespace {
// Text ids for m_strings. In the failed and cancelled texts a "%s" is replaced by the names of the
// toolpaths that failed.
constexpr unsigned kRecalcFailedId = 488;
constexpr unsigned kRecalcAllOkId = 489;
constexpr unsigned kNothingToRecalcId = 632;
constexpr unsigned kRecalcCancelledId = 838;

} // namespace

void TolvaneApp::OnRecalculateAllToolpaths(int id) {
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    if (IsAppWorking() || !document || !m_mainFrame)
        return;
    // True means that wrapped drawing stays on, because the user did not answer Yes, and the whole
    // command is dropped.
    if (AskSwitchOffWrappedDrawing(true))
        return;
    if (document->IsHandleEditToolActive())
        document->ActivateSelectTool(false, false);
    if (IsJobSetupOpen())
        return;
    mcToolpathManager& toolpaths = GetAppToolpathManager();
    if (toolpaths.GetCount() == 0) {
        utMessageBox(m_strings.Text(kNothingToRecalcId), MB_OK);
        return;
    }
    const mcMaterialBlock& block = GetAppMaterialBlock();
    // Written as "not greater than zero" so that a thickness that is not a number is caught along
    // with zero and negative ones; "<= 0.0" would let it through.
    if (block.IsEmpty() || !(block.GetThickness() > 0.0)) {
        // The material first; its form runs the command again once it is set.
        if (!m_materialSetupForm.make)
            return;
        TolvaneAppToolbox* toolbox = m_mainFrame->ToolpathToolbox();
        if (!toolbox->Clear())
            return;
        // The form belongs to this pointer until ShowForm accepts it; release() then leaves it to
        // the toolbox. A refused form is deleted at the end of the block. The command id goes to
        // the factory so that the form knows which command to run again.
        std::unique_ptr<utTaskPanelDlg> form(m_materialSetupForm.make(id));
        if (form && toolbox->ShowForm(form.get(), m_materialSetupForm.dialogId,
                                      m_materialSetupForm.titleStringId, m_materialSetupForm.iconId))
            form.release();
        m_mainFrame->ShowToolpathsPane(true);
        return;
    }
    const utJobContext job = utJobContext::InUnits(document->IsJobInMM());
    calcRecalcRequest request = calcMakeRecalcRequest(job, block, &utDefaultDiagnosticSink());
    const gxCadLayerManager& layers = document->Layers();
    // The tolerance depends on the job's units, so it is taken from the same context as the
    // request.
    const double tolerance = job.DefaultToolpathTolerance(kTolerance2d);
    request.layers = document->GetLayerManager();
    // Captures the layers by reference, so the document has to stay open until the calculation has
    // ended.
    request.vectors = [&layers, tolerance](const mcToolpath& toolpath) {
        return calcRecalcSourceVectors(toolpath, layers, tolerance);
    };
    request.wrappedDrawing = IsWrappedDrawingOn();
    request.model = TolvaneProjectionModel(document);
    // Calculated on a worker like every other calculation (progress, Cancel, the window repaints);
    // the results go into the list here afterwards, and a cancelled run leaves it as it was.
    calcRecalcAll rebuilt;
    // The work uses request, toolpaths and rebuilt by reference. They must outlive the run, and
    // nothing here reads rebuilt before Run has returned.
    const utBackgroundOutcome outcome =
        utBackgroundWork::Run(QStringLiteral("Recalculating toolpaths ..."), [&] {
            rebuilt = CalculateAllToolpaths(toolpaths, calcAppRecalcDrivers(), request,
                                            [] { return utBackgroundWork::CancelRequested(); });
        });
    // A cancel may arrive when some toolpaths are already calculated. The entries stay but their
    // new toolpaths are thrown away, so PutAllInPlace has none to put in the list. The flag is set
    // here as well, in case the calculation ended without noticing the cancel.
    if (outcome == utBackgroundOutcome::Cancelled) {
        rebuilt.cancelled = true;
        for (calcRecalcAll::Rebuilt& entry : rebuilt.rebuilt)
            entry.toolpaths.clear();
    }
    const calcRecalcAllResult all = PutAllInPlace(toolpaths, std::move(rebuilt));
    // Both views are redrawn whatever the result, since a run that failed for some toolpaths may
    // still have replaced others.
    document->RedrawDrawingView(true);
    RedrawApp3dView();
    if (all.allSucceeded) {
        utMessageBox(m_strings.Text(kRecalcAllOkId), MB_OK);
        return;
    }
    // Cancelled takes precedence over failed: a run that was stopped after one failure shows the
    // cancelled text.
    const unsigned failure = all.cancelled ? kRecalcCancelledId : kRecalcFailedId;
    utMessageBox(m_strings.Text(failure).replace(QStringLiteral("%s"), all.failedNames), MB_OK);
}

void TolvaneApp::OnUpdateRecalculateAll(CommandUpdate& update) {
    // Wrapped drawing, an empty list or a missing material do not grey the command, because the
    // handler answers each of them with a question, a message or the material form.
    update.Enable(!IsAppWorking() && HasCadDoc() && !IsJobSetupOpen());
}

// ---- Notes --------------------------------------------------------------------------------------

void TolvaneApp::OnNotes(int) {
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    if (!document)
        return;
    uiNotesDialog dialog(document->GetNotes(), document->GetNotesPlacement(), m_mainFrame.get());
    if (utGetUiHooks().DoModal(&dialog) != IDOK)
        return;
    // The text is written back only if it was edited, so that reading the notes and pressing OK
    // does not mark the job as changed here. The placement below is kept after every OK, and
    // Cancel keeps neither.
    if (dialog.IsModified()) {
        document->SetString(QStringLiteral("Notes"), dialog.Text());
        document->SetModifiedFlag(true);
    }
    document->SetNotesPlacement(dialog.Placement());
}

// ---- About ----------------------------------------------------------------------------------------

namespace {
// Which OpenGL the 3D view draws with: software renderers name themselves so.
CAboutOpenGl AboutOpenGlOf(z3dGraphicsViewWidget* view) {
    // No 3D view and a view that cannot name its renderer both end up as NoView.
    const std::optional<QString> renderer = view ? view->RendererName() : std::nullopt;
    if (!renderer)
        return CAboutOpenGl::NoView;
    const QString& name = *renderer;
    // Compared without regard to case and anywhere in the name, so "LLVMpipe (LLVM, 256 bits)"
    // counts as software. A name with none of the three words is taken as the system's OpenGL.
    const bool software = name.contains(QLatin1String("llvmpipe"), Qt::CaseInsensitive) ||
                          name.contains(QLatin1String("softpipe"), Qt::CaseInsensitive) ||
                          name.contains(QLatin1String("software"), Qt::CaseInsensitive);
    return software ? CAboutOpenGl::Software : CAboutOpenGl::System;
}
} // namespace

void TolvaneApp::OnAppAbout(int) {
    CAboutDlg::Options options;
    options.openGl = AboutOpenGlOf(Get3dView(false));
    // Shift is read as the command runs, before the dialog opens; pressing it later changes
    // nothing.
    options.withStaff = utIsKeyDown(gxKey::Shift);
    CAboutDlg dialog(options, m_mainFrame.get());
    utGetUiHooks().DoModal(&dialog);
}
