// The application's 2D and 3D views: making and activating them, their command targets and
// shortcuts, the simulation shown after a calculation and the rotary wrapping of the 3D view.
#include "app/App3dViewFrame.h"
#include "app/AppDocumentFrame.h"
#include "app/AppDrawingViewTarget.h"
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/job/AppJob.h"
#include "geometry/z3dDrawableList.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcRotaryWrapping.h"
#include "machining/mcToolpathManager.h"
#include "model/TolvaneModelManager.h"
#include "util/AppDefaults.h"
#include "util/utAppServices.h"
#include "util/utUiHooks.h"
#include "view3d/gui/z3dGraphicsViewWidget.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QOpenGLContext>

// Null when no 3D view exists and either `create` is false or Create3dView could not make one, so
// callers test the result even after asking for creation. Passing false lets redraw and update
// code look for the view without bringing one up.
z3dGraphicsViewWidget* TolvaneApp::Get3dView(bool create) {
    if (!m_3dView && create)
        Create3dView();
    return m_3dView ? m_3dView->View() : nullptr;
}

namespace {
// Whether OpenGL widgets can show: an OpenGL widget shown where they cannot (the raster-only
// platforms, a display without GLX) takes the whole window down with it.
bool TolvaneAppHasOpenGL() {
    // Worked out on the first call and kept for the life of the program, so the warning appears
    // once and no further test context is made. The first call must come after the QGuiApplication
    // exists, since the platform name and the context depend on it.
    static const bool available = [] {
        // The raster-only platforms (offscreen makes GLX contexts where a display exists) have
        // windows that cannot hold an OpenGL widget.
        const QString platform = QGuiApplication::platformName();
        for (const char* rasterOnly : {"offscreen", "minimal", "vnc", "linuxfb"})
            if (platform == QLatin1String(rasterOnly)) {
                qWarning("No OpenGL widgets on the %s platform: the 3D view is not available", rasterOnly);
                return false;
            }
        QOpenGLContext context;
        const bool created = context.create();
        if (!created)
            qWarning("No OpenGL context: the 3D view is not available");
        return created;
    }();
    return available;
}

// A double click in the 3D view selects the component shown under the cursor (or none).
bool SelectComponentUnderCursor(z3dGraphicsViewWidget* view, unsigned, int x, int y, const z3dViewEventInfo*,
                                void* app) {
    // Create3dView registers this callback with its own TolvaneApp pointer; a void pointer carries
    // no type, so the registration and this cast have to agree.
    TolvaneCadDoc* document = static_cast<TolvaneApp*>(app)->GetTolvaneCadDoc();
    if (!document || !view)
        return false;
    gePoint3 point;
    z3dDrawableList::GetGlobal().PickPoint(view, x, y, &point);
    document->SelectComponentAt(point);
    return false; // the view's own double-click handling goes on
}
} // namespace

// Makes the 3D frame once and connects it to the main frame, the document and the wrapping;
// showing and activating it is left to Activate3dView. True also when the view already exists. A
// failure leaves m_3dView null, so a later call tries again, though the OpenGL answer stays as
// first found.
bool TolvaneApp::Create3dView() {
    if (m_3dView)
        return true;
    if (!m_mainFrame || !m_mainFrame->MdiArea() || !TolvaneAppHasOpenGL())
        return false;
    constexpr unsigned k3dViewTitleStringId = 111; // "3D View"
    MainFrame* frame = m_mainFrame.get();
    m_3dView =
        std::make_unique<App3dViewFrame>(*frame->MdiArea(), m_strings.Text(k3dViewTitleStringId),
                                         m_options.make3dView ? m_options.make3dView : App3dViewFromLibrary(),
                                         [frame](int id) { frame->PostCommand(id); });
    // A frame without a view widget is dropped at once: the calls below and the other methods take
    // a non-null m_3dView to mean a usable view.
    if (!m_3dView->View()) {
        m_3dView.reset();
        return false;
    }
    m_3dView->SetWrappingHandler([this](int mode) { SetWrapping(mode); });
    App3dPlayback playback;
    // Both playback functions look the document up when called instead of capturing it, so they
    // follow a document closed or replaced while the view stays open, and give false or null when
    // there is none.
    playback.rewind = [this] {
        TolvaneCadDoc* document = GetTolvaneCadDoc();
        return document && document->PlaySimulation() != nullptr;
    };
    playback.current = [this]() -> TolvaneSimulationPlayer* {
        TolvaneCadDoc* document = GetTolvaneCadDoc();
        return document ? document->GetSimulationPlayer() : nullptr;
    };
    m_3dView->SetPlayback(std::move(playback));
    z3dGraphicsViewWidget* view = m_3dView->View();
    view->AddLButtonDblClkCallback(&SelectComponentUnderCursor, this);
    view->OnCursorPosition(frame, [frame](bool show, double x, double y, double z, bool omitZ) {
        frame->SetStatusCoordinates(show, x, y, z, omitZ);
    });
    return true;
}

void TolvaneApp::Close3dView() {
    m_3dView.reset();
    // Without this, a view made later by Get3dView(true) but not yet activated could count as
    // active in Is3dViewActive while the MDI area has no current window.
    m_3dViewActivatedLast = false;
}

void TolvaneApp::Activate3dView() {
    if (!Create3dView())
        return;
    m_3dView->ShowAndActivate();
    m_3dViewActivatedLast = true;
}

// The MDI area's current window decides when there is one. It can be null, and then the last
// activation made through this class stands in: after Activate3dView the answer is true, after
// ShowDrawingView false.
bool TolvaneApp::Is3dViewActive() const {
    if (!m_3dView || !m_mainFrame)
        return false;
    const QMdiSubWindow* current = m_mainFrame->MdiArea()->currentSubWindow();
    return current ? current == m_3dView->Child() : m_3dViewActivatedLast;
}

gxCadViewWidget* TolvaneApp::Get2dView() const {
    return m_documentFrame ? m_documentFrame->ViewWidget() : nullptr;
}

void TolvaneApp::ShowDrawingView() {
    if (!m_documentFrame)
        return;
    m_documentFrame->ShowAndActivateView();
    m_3dViewActivatedLast = false;
}

CommandTarget* TolvaneApp::DrawingViewTarget() const {
    return m_drawingViewTarget.get();
}

CommandTarget* TolvaneApp::DocumentViewTarget() const {
    return m_documentFrame ? m_documentFrame->ViewCommandTarget() : nullptr;
}

// Falls back to the 2D commands whenever the 3D view is not the active one, also when no document
// frame is open.
CommandTarget* TolvaneApp::ActiveViewTarget() {
    if (Is3dViewActive())
        return m_3dView.get();
    return m_2dViewCommands.get();
}

void TolvaneApp::InstallViewServices() {
    SetApp3dViewRedrawHandler([this] {
        // Asks with false, so that a redraw request does not create the view.
        if (z3dGraphicsViewWidget* view = Get3dView(false))
            view->Invalidate();
    });
    // Window shortcuts on the frame itself, so they work whether or not a menu holds the action.
    struct ViewShortcut {
        int commandId;
        QList<QKeySequence> keys;
    };
    // The desktop's standard keys (shown in the menus), then our own.
    auto standard = [](QKeySequence::StandardKey key, QList<QKeySequence> more = {}) {
        return QKeySequence::keyBindings(key) + more;
    };
    // The order of the keys matters, since Qt takes an action's first shortcut as the primary one,
    // which a menu shows. Redo therefore lists Ctrl+Y ahead of the platform's keys; where those
    // hold Ctrl+Y again, the loop below keeps the first and drops the repeat.
    const ViewShortcut shortcuts[] = {
        {57600, standard(QKeySequence::New)},
        {57601, standard(QKeySequence::Open)},
        {57603, standard(QKeySequence::Save)},
        {57643, standard(QKeySequence::Undo)},
        {57644, QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y)} + standard(QKeySequence::Redo)},
        {57635, standard(QKeySequence::Cut)},
        {57634, standard(QKeySequence::Copy)},
        {57637, standard(QKeySequence::Paste)},
        {57642, standard(QKeySequence::SelectAll)},
        {kDocCmdEditDelete, standard(QKeySequence::Delete)},
        {32918, {QKeySequence(Qt::Key_F2)}},
        {32917, {QKeySequence(Qt::Key_F3)}},
        {33047, {QKeySequence(Qt::Key_F6), QKeySequence(Qt::SHIFT | Qt::Key_F6)}},
    };
    for (const ViewShortcut& shortcut : shortcuts) {
        // Needs the command registry and the main frame to exist already: neither pointer is
        // tested here.
        QAction* action = m_registry->Action(shortcut.commandId);
        QList<QKeySequence> keys;
        for (const QKeySequence& key : shortcut.keys)
            if (!keys.contains(key))
                keys << key;
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        m_mainFrame->addAction(action);
    }
}

void TolvaneApp::OnDisplay3dView(int) {
    Activate3dView();
}

void TolvaneApp::OnDisplay2dView(int) {
    ShowDrawingView();
}

void TolvaneApp::OnUpdateNeedsDocument(CommandUpdate& update) {
    update.Enable(GetTolvaneCadDoc() != nullptr);
}

void TolvaneApp::OnUpdateDrawMaterialBlock(CommandUpdate& update) {
    const TolvaneCadDoc* document = GetTolvaneCadDoc();
    // The same three conditions as in OnDrawMaterialBlock, so the command is offered exactly when
    // running it gets past its own test. A false value also keeps SetCheck from reaching through a
    // null document.
    const bool offered = document && document->HasMaterialBlockDrawables() && Get3dView(false);
    update.Enable(offered);
    update.SetCheck(offered && document->IsMaterialBlockVisible());
}

void TolvaneApp::OnDrawMaterialBlock(int) {
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    // Tested again because RunFromMap runs a handler without asking its update handler first.
    if (!document || !document->HasMaterialBlockDrawables() || !Get3dView(false))
        return;
    document->ShowMaterialBlock(!document->IsMaterialBlockVisible(), true);
}

bool TolvaneApp::SimulateDocument() {
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    return document && document->SimulateToolpath();
}

void TolvaneApp::OpenSimulationForm() {
    // A form registered for the simulate command takes over. Otherwise the play bar is shown, and
    // just for a simulation that already exists, as nothing is calculated here.
    if (m_toolpathForms.count(kSimulateToolpathsCommand)) {
        OnToolpathCommand(kSimulateToolpathsCommand);
        return;
    }
    if (m_3dView && GetTolvaneCadDoc() && GetTolvaneCadDoc()->HasSimulation())
        m_3dView->ShowPlayBar();
}

void TolvaneApp::OnSimulateToolpaths(int id) {
    if (IsAppWorking())
        return;
    if (m_toolpathForms.count(id)) {
        OnToolpathCommand(id);
        return;
    }
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    if (!document) {
        utBeep(kNoDocumentBeepHz, kNoDocumentBeepMs);
        return;
    }
    if (!document->SimulateToolpathInBackground())
        return;
    document->GetModelManager().ShowSimulationModel();
    Activate3dView();
    // The whole run shows at once; the play controls run it again move by move.
    if (m_3dView)
        m_3dView->ShowPlayBar();
}

void TolvaneApp::OnUpdateSimulateToolpaths(CommandUpdate& update) {
    // With a form registered for the command a document is enough; without one there must also be
    // a toolpath to simulate.
    update.Enable(!IsAppWorking() && GetTolvaneCadDoc() &&
                  (m_toolpathForms.count(update.id) != 0 || GetAppToolpathManager().GetCount() > 0));
}

bool TolvaneApp::ShowCalculatedToolpath(bool ctrlHeld) {
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    if (!document)
        return false;
    // Ctrl suppresses the swap for this one calculation whatever the setting says. The simulation
    // is then made just when the document has none: with Ctrl held and a simulation present,
    // nothing is done and the result is false.
    const bool swapTo3d = !ctrlHeld && AppDefaults::GetSwapTo3dWhenCalcToolpath();
    if (swapTo3d || !document->HasSimulation())
        document->SimulateToolpathInBackground();
    if (swapTo3d)
        Activate3dView();
    return swapTo3d;
}

bool TolvaneApp::IsCadDocWrappedModel() const {
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    return document && document->IsWrappedModel();
}

bool TolvaneApp::GetCadDocWrapParameters(TolvaneWrapParameters& parameters) const {
    // The wrapped-model test comes first and fails without a document, so the second call has one
    // to work on.
    return IsCadDocWrappedModel() && GetTolvaneCadDoc()->GetWrapParameters(parameters);
}

void TolvaneApp::UpdateCadDocWrappedDisplay() {
    if (TolvaneCadDoc* document = GetTolvaneCadDoc())
        document->UpdateWrappedDisplay();
}

void TolvaneApp::SetWrapping(int mode) {
    // A job with its own wrap settings gives the diameter; else the thickness is the radius.
    TolvaneWrapParameters parameters;
    const double diameter = GetCadDocWrapParameters(parameters) ? parameters.diameter : 0.0;
    // The mode is set before anything is refreshed, so that the display update, the toolpath
    // bounds and the final zoom to fit work from the new wrapping.
    SetRotaryWrapping(mode, GetAppMaterialBlock(), diameter);
    if (GetTolvaneCadDoc())
        UpdateCadDocWrappedDisplay();
    else
        GetAppToolpathManager().InvalidateAllBounds();
    if (z3dGraphicsViewWidget* view = Get3dView(false)) {
        view->Invalidate();
        view->ZoomToFit();
    }
}
