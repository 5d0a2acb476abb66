/*
 * Routes numeric commands to handlers and manages the lifetimes of the main frame, views and
 * command targets. The constructor publishes the object as the current instance and hands the
 * router one callback for each slot, so a target is looked up when the callback runs. Run and
 * update requests search a static map first, then the targets registered later, and stop at the
 * first that answers. The idle functions handle pending events and then let the registry refresh
 * the commands. The destructor takes out the program-wide handlers before it destroys the windows.
 */
#include "app/TolvaneApp.h"

#include "app/App3dViewFrame.h"
#include "app/AppDocumentFrame.h"
#include "app/AppDrawingViewTarget.h"
#include "app/AppPrinting.h"
#include "app/AppStepOnThread.h"
#include "app/MainFrame.h"
#include "app/MainFrameTables.h"
#include "app/document/TolvaneCadDoc.h"
#include "machining/mcMachineProperties.h"
#include "util/gui/TolvaneOptions.h"
#include "util/gui/utCSplashWnd.h"
#include "util/utAppFolders.h"
#include "util/utAppServices.h"
#include "util/utFFL_FileList.h"
#include "util/utJobContext.h"
#include "util/utMessageBox.h"
#include "util/utUiHooks.h"
#include "view3d/gui/z3dGraphicsViewWidget.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMdiSubWindow>
#include <array>

// The application object's core: the command map, the commands of its own and the services the
// rest of the program reaches through it.  Start-up (TolvaneAppStartup.cpp), the open job
// (TolvaneAppDocuments.cpp), the forms (TolvaneAppForms.cpp) and the views (TolvaneAppViews.cpp)
// have files of their own.

namespace {
// Set by the constructor and cleared by the destructor; Instance() hands it out, so callers get
// null outside the application object's life.
TolvaneApp* g_instance = nullptr;
} // namespace

// The 2D view's commands: those the application answers for the drawing view (machine bed,
// printing) first, then the view's own command map.
class TolvaneApp2dViewCommands : public CommandTarget {
public:
    explicit TolvaneApp2dViewCommands(TolvaneApp& app) : m_app(app) {}
    bool UpdateCommand(int id, CommandUpdate& update) override {
        // The order of Targets() is the order of precedence: an id that the drawing view target
        // answers does not reach the document view target. A null target is passed over, and false
        // leaves the command to whoever asked.
        for (CommandTarget* target : Targets())
            if (target && target->UpdateCommand(id, update))
                return true;
        return false;
    }
    // Has to walk the targets in the same order as UpdateCommand, or one target could set the
    // state of a command that another one runs.
    bool RunCommand(int id) override {
        for (CommandTarget* target : Targets())
            if (target && target->RunCommand(id))
                return true;
        return false;
    }

private:
    // Asks the app again for each command, so no target pointer is kept here that could go stale
    // between commands.
    std::array<CommandTarget*, 2> Targets() const {
        return {m_app.DrawingViewTarget(), m_app.DocumentViewTarget()};
    }
    // A reference is enough: the app owns this object through m_2dViewCommands.
    TolvaneApp& m_app;
};

// Each entry gives the first and last id of a range, the run handler and the update handler. A
// single command repeats its id, while the recent files take one entry for the sixteen ids 57616
// to 57631. Many ids share a handler, so a shared one has to tell its commands apart by the int it
// is given. A new application command needs an entry here or a target passed to RegisterCommands;
// otherwise RunCommand answers false for it.
struct TolvaneAppCommands {
    static std::span<const CommandEntry<TolvaneApp>> Map() {
        // Static because the returned span only points at the array; a local one would be gone by
        // the time the caller reads it.
        static const CommandEntry<TolvaneApp> map[] = {
            {32894, 32894, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateToolpathFormCommand},
            {32896, 32896, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateToolpathFormCommand},
            {33029, 33029, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateToolpathFormCommand},
            {33067, 33067, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateToolpathFormCommand},
            {33059, 33059, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateToolpathFormCommand},
            {33137, 33137, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateToolpathFormCommand},
            {33239, 33239, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateToolpathFormCommand},
            {33241, 33241, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateToolpathFormCommand},
            {33243, 33243, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateToolpathFormCommand},
            {33203, 33203, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateToolpathFormCommand},
            {33213, 33213, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateToolpathFormCommand},
            {32904, 32904, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateToolpathFormCommand},
            {32900, 32900, &TolvaneApp::OnCurrentToolpathCommand,
             &TolvaneApp::OnUpdateCurrentToolpathCommand},
            {33064, 33064, &TolvaneApp::OnCurrentToolpathCommand,
             &TolvaneApp::OnUpdateCurrentToolpathCommand},
            {32898, 32898, &TolvaneApp::OnCurrentToolpathCommand,
             &TolvaneApp::OnUpdateCurrentToolpathCommand},
            {32902, 32902, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateToolpathFormCommand},
            {32957, 32957, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateToolpathFormCommand},
            {kSimulateToolpathsCommand, kSimulateToolpathsCommand, &TolvaneApp::OnSimulateToolpaths,
             &TolvaneApp::OnUpdateSimulateToolpaths},
            {57600, 57600, &TolvaneApp::OnFileNew, &TolvaneApp::OnUpdateNotWorking},
            {57601, 57601, &TolvaneApp::OnFileOpen, &TolvaneApp::OnUpdateNotWorking},
            {32849, 32849, &TolvaneApp::OnFileImportVectors, &TolvaneApp::OnUpdateImportVectors},
            {33125, 33125, &TolvaneApp::OnFileImportBitmap, &TolvaneApp::OnUpdateImportVectors},
            {32922, 32922, &TolvaneApp::OnSetDocumentName, nullptr},
            {32937, 32937, &TolvaneApp::OnJobSetup, &TolvaneApp::OnUpdateJobSetup},
            {33251, 33251, &TolvaneApp::OnOptions, nullptr},
            {kRestoreWindowLayoutCommand, kRestoreWindowLayoutCommand, &TolvaneApp::OnRestoreWindowLayout,
             nullptr},
            {33600, 33600, &TolvaneApp::OnOpenDataFolder, nullptr},
            {kFirstSampleFileCommand, kLastSampleFileCommand, &TolvaneApp::OnSampleFile, nullptr},
            {kFirstRecentFileCommandId, kLastRecentFileCommandId, &TolvaneApp::OnRecentFile, nullptr},
            {kHelpContentsCommand, kHelpContentsCommand, &TolvaneApp::OnOpenPlace, nullptr},
            {57665, 57665, &TolvaneApp::OnAppExit, nullptr},
            {57664, 57664, &TolvaneApp::OnAppAbout, nullptr},
            {33143, 33143, &TolvaneApp::OnUpdateStartupState, nullptr},
            // Drawing commands whose forms the drawing forms' library registers.
            {32925, 32925, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {32926, 32926, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {32927, 32927, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {32928, 32928, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {33133, 33133, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {33127, 33127, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {33144, 33144, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {33265, 33265, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {32867, 32867, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {32994, 32994, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {32827, 32827, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {32829, 32829, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {32787, 32787, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {32828, 32828, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {33155, 33155, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {32848, 32848, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {33134, 33134, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {33161, 33161, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {33172, 33172, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {33221, 33221, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {33252, 33252, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {32831, 32831, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {33055, 33055, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {33126, 33126, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {57606, 57606, &TolvaneApp::OnFilePrintSetup, nullptr},
            {32917, 32917, &TolvaneApp::OnDisplay3dView, &TolvaneApp::OnUpdateNeedsDocument},
            {32918, 32918, &TolvaneApp::OnDisplay2dView, &TolvaneApp::OnUpdateNeedsDocument},
            {33202, 33202, &TolvaneApp::OnDrawMaterialBlock, &TolvaneApp::OnUpdateDrawMaterialBlock},
            {33259, 33259, &TolvaneApp::OnDisplayLayerDialog, &TolvaneApp::OnUpdateNeedsDocument},
            {32991, 32991, &TolvaneApp::OnRefresh2dView, &TolvaneApp::OnUpdateNeedsDocument},
            {33063, 33063, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateToolpathFormCommand},
            {kNotesCommand, kNotesCommand, &TolvaneApp::OnNotes, &TolvaneApp::OnUpdateNeedsDocument},
            {kRecalculateAllCommand, kRecalculateAllCommand, &TolvaneApp::OnRecalculateAllToolpaths,
             &TolvaneApp::OnUpdateRecalculateAll},
            {kPostProcessorGuideCommand, kPostProcessorGuideCommand, &TolvaneApp::OnOpenPlace, nullptr},
            {kWhatsNewCommand, kWhatsNewCommand, &TolvaneApp::OnOpenPlace, nullptr},
            {kOnlineFaqCommand, kUserForumCommand, &TolvaneApp::OnOpenPlace, nullptr},
            {kSupportMaterialsCommand, kSupportMaterialsCommand, &TolvaneApp::OnOpenPlace, nullptr},
            {kSelectCursorCommand, kSelectCursorCommand, &TolvaneApp::OnSelectCursor,
             &TolvaneApp::OnUpdateNeedsDocument},
            {kTransformCursorCommand, kTransformCursorCommand, &TolvaneApp::OnTransformCursor,
             &TolvaneApp::OnUpdateNeedsDocument},
            {kNodeEditingModeCommand, kNodeEditingModeCommand, &TolvaneApp::OnNodeEditingMode,
             &TolvaneApp::OnUpdateNeedsDocument},
            {kTextEditingModeCommand, kTextEditingModeCommand, &TolvaneApp::OnNamedTool,
             &TolvaneApp::OnUpdateNamedTool},
            {kZoomBoxCommand, kZoomBoxCommand, &TolvaneApp::OnNamedTool, &TolvaneApp::OnUpdateNamedTool},
            {kPanCommand, kPanCommand, &TolvaneApp::OnNamedTool, &TolvaneApp::OnUpdateNamedTool},
            {kStandardQualityCommand, kBestQualityCommand, &TolvaneApp::OnSimulationQuality,
             &TolvaneApp::OnUpdateSimulationQuality},
            {kDisplaySimulationTimeCommand, kDisplaySimulationTimeCommand, &TolvaneApp::OnToggleTimingInfo,
             &TolvaneApp::OnUpdateTimingInfo},
            {kUpdateEveryRetractCommand, kUpdateEveryRetractCommand, &TolvaneApp::OnToggleUpdateEveryRetract,
             &TolvaneApp::OnUpdateUpdateEveryRetract},
            {kAutoOpen3dViewCommand, kAutoOpen3dViewCommand, &TolvaneApp::OnToggleAutoOpen3dView,
             &TolvaneApp::OnUpdateAutoOpen3dView},
            // Accepted and ignored.
            {33175, 33175, &TolvaneApp::OnIgnored, &TolvaneApp::OnUpdateNoJobSetup},
            {33179, 33179, &TolvaneApp::OnIgnored, &TolvaneApp::OnUpdateNoJobSetup},
            {33182, 33182, &TolvaneApp::OnIgnored, &TolvaneApp::OnUpdateNoJobSetup},
            {33340, 33340, &TolvaneApp::OnIgnored, &TolvaneApp::OnUpdateNoJobSetup},
            {33166, 33166, &TolvaneApp::OnIgnored, nullptr},
            {33168, 33168, &TolvaneApp::OnIgnored, nullptr},
            {33171, 33171, &TolvaneApp::OnIgnored, nullptr},
            {33037, 33037, &TolvaneApp::OnIgnored, nullptr},
            {33500, 33530, &TolvaneApp::OnIgnored, nullptr},
        };
        return map;
    }
};

TolvaneApp::TolvaneApp(TolvaneAppOptions options) : m_options(std::move(options)) {
    // Set first, so that Instance() already answers for whatever the lines below construct. A
    // second application object would take the place over, which is why the destructor compares
    // before it clears.
    g_instance = this;
    m_registry = std::make_unique<CommandRegistry>(m_router, m_strings);
    m_router.SetTarget(CommandRouter::Slot::Application,
                       [this] { return static_cast<CommandTarget*>(this); });
    // This constructor makes no main frame, so the callback reads m_mainFrame each time it runs
    // instead of capturing a pointer now. Without a frame it gives null, as a null pointer stays
    // null through the cast. The document slot works the same way.
    m_router.SetTarget(CommandRouter::Slot::MainFrame,
                       [this] { return static_cast<CommandTarget*>(m_mainFrame.get()); });
    m_router.SetTarget(CommandRouter::Slot::Document,
                       [this] { return static_cast<CommandTarget*>(GetTolvaneCadDoc()); });
    // The 2D view's own commands (machine bed zoom, printing).
    m_drawingViewTarget = std::make_unique<AppDrawingViewTarget>(
        [this] { return GetMainFrame(); }, [this]() -> AppPrinting& { return Printing(); });
    // Keeps just the reference to the app and fetches its targets for each command, so it can be
    // built before there is a view.
    m_2dViewCommands = std::make_unique<TolvaneApp2dViewCommands>(*this);
    // The active view: the 3D view while it is the current child, else the 2D view.
    m_router.SetTarget(CommandRouter::Slot::ActiveView, [this] { return ActiveViewTarget(); });
}

// The order matters: the loading of the user lists ends first, then the program-wide handlers are
// taken out, then the windows go. Members not reset here, such as the registered command targets,
// are destroyed after this body and so outlive the main frame.
TolvaneApp::~TolvaneApp() {
    // Its step reads the string table this destructor lets go.
    m_userListsLoading.reset();
    // Cleared while the windows still exist, so that nothing happening during their destruction
    // can call through these handlers into an application object that is partly gone.
    SetAppWorkingHandler(nullptr);
    SetAppInternalErrorHandler(nullptr);
    SetAppStringLoader(nullptr);
    SetApp3dViewRedrawHandler(nullptr);
    // qApp is null when no QApplication exists, for instance when it was destroyed before this
    // object. Removing a filter that was not installed does nothing, so no record of the
    // installation is needed.
    if (qApp)
        qApp->removeEventFilter(m_registry.get());
    // The main frame goes last of these. A Qt parent deletes its child widgets along with itself,
    // so whatever is owned here and placed inside the frame has to be released before it.
    m_closingFrames.clear();
    m_3dView.reset();
    m_documentFrame.reset();
    m_mainFrame.reset();
    if (g_instance == this)
        g_instance = nullptr;
}

QWidget* TolvaneApp::GetMainWindow() const {
    return m_mainFrame.get();
}

TolvaneApp* TolvaneApp::Instance() {
    return g_instance;
}

void TolvaneApp::ProcessIdle() {
    // Idle time here is the commands' update pass; nothing else waits for it.
    QCoreApplication::processEvents();
    m_registry->UpdateAll();
}

// Makes one idle pass and answers whether another is wanted, which takes both an event handled by
// the dispatcher and a count above zero.
bool TolvaneApp::OnIdle(int count) {
    // Delivers what is already posted. These events do not count as work done: only the
    // dispatcher's answer below decides that.
    QCoreApplication::sendPostedEvents();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // Without a wait flag this returns at once when nothing is pending. A thread without a
    // dispatcher counts as having run nothing, which ends the loop in RunIdleLoop.
    const bool ranSomething = dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
    m_registry->UpdateAll();
    return ranSomething && count > 0;
}

void TolvaneApp::RunIdleLoop() {
    // Bounds the loop when handling events keeps producing new ones. The count goes 100, 99 and so
    // on down to 0, where OnIdle still makes its pass but answers false, so there are at most 101
    // passes. A pass in which the dispatcher finds nothing ends it sooner.
    constexpr int kFirstPass = 100;
    for (int count = kFirstPass; OnIdle(count); --count) {
    }
}

void TolvaneApp::ShowInternalError(const QString& text) {
    utMessageBox(text, MB_OK);
}

QString TolvaneApp::GetUnitsText() const {
    return InMM() ? m_unitTextMM : m_unitTextInches;
}

bool TolvaneApp::UpdateCommand(int id, CommandUpdate& update) {
    // The fixed map is asked before the registered targets, so a target cannot take over an id
    // that the map answers. False at the end means that neither knew the command.
    if (UpdateFromMap(this, TolvaneAppCommands::Map(), id, update))
        return true;
    for (const std::unique_ptr<CommandTarget>& target : m_registeredCommands)
        if (target->UpdateCommand(id, update))
            return true;
    return false;
}

// Searches in the same order as UpdateCommand; the two have to stay alike so that a command's
// state and its action come from the same place.
bool TolvaneApp::RunCommand(int id) {
    if (RunFromMap(this, TolvaneAppCommands::Map(), id))
        return true;
    // A command run from here must not call RegisterCommands: adding to the vector while this loop
    // walks it would invalidate the iterators.
    for (const std::unique_ptr<CommandTarget>& target : m_registeredCommands)
        if (target->RunCommand(id))
            return true;
    return false;
}

// Takes ownership and ignores null. Targets are asked in the order of registration, so when two
// answer the same id the earlier one gets it. They are destroyed after the main frame, so a
// target's destructor must not use the frame.
void TolvaneApp::RegisterCommands(std::unique_ptr<CommandTarget> target) {
    if (target)
        m_registeredCommands.push_back(std::move(target));
}

void TolvaneApp::OnUpdateNotWorking(CommandUpdate& update) {
    // Serves the New and Open entries, 57600 and 57601, which are disabled while the program
    // reports that it is working.
    update.Enable(!IsAppWorking());
}

// ---- Drawing commands that open a drawing-toolbox form ------------------------------------------

void TolvaneApp::OnOptions(int) {
    // The stored look is read again after this call and compared with the frame's own, so the
    // frame is restyled only when the two differ. Without a main frame the dialog is still
    // requested, with a null parent.
    TolvaneOptions::ShowProgramOptions(m_mainFrame.get());
    // The look may have been chosen (or restored) in the dialog.
    if (m_mainFrame && m_mainFrame->GetAppearance() != LoadAppearance())
        m_mainFrame->SetAppearance(LoadAppearance());
}

void TolvaneApp::OnOpenDataFolder(int) {
    utGetUiHooks().OpenDocument(utGetDataFolder());
}

void TolvaneApp::OnAppExit(int) {
    // Exit goes through the frame's close event, which a Qt window may refuse, so the program can
    // still be running afterwards. Without a main frame the command does nothing.
    if (m_mainFrame)
        m_mainFrame->close();
}

// Despite its name this is a run handler: the map lists it in the run column for 33143, and it
// takes an id, not a CommandUpdate. With a job open it leaves the layout alone.
void TolvaneApp::OnUpdateStartupState(int) {
    if (!HasCadDoc() && m_mainFrame)
        m_mainFrame->ShowStartupLayout(true);
}

// ---- The 2D and 3D views --------------------------------------------------------------------------

namespace {} // namespace
