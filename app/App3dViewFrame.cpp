/*
 * Puts one 3D view into an MDI child window, lays the play bar over it and answers commands for
 * it. When the maker returns no view, the constructor leaves m_view and m_child null, and the
 * other methods test for that. The widgets are held by QPointer, which turns null when Qt deletes
 * them with their parent. UpdateCommand and RunCommand follow the same path: wrapping ids are
 * taken here if a handler is set, and the rest go to the view.
 */
#include "app/App3dViewFrame.h"
#include "app/AppMdiTab.h"
#include "app/TolvaneAppToolbox.h"

#include "app/document/SimulationDisplaySettings.h"
#include "app/document/TolvaneSimulationShading.h"
#include "geometry/z3dDrawableList.h"
#include "machining/mcRotaryWrapping.h"
#include "view3d/gui/z3dGraphicsViewWidget.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {
constexpr int k3dViewPictureCommand = 33213; // "Rough Machine": a cutter over stepped material

// The close box hides the 3D window instead of deleting it: "Display 3D View" brings it back.
class App3dViewFrameCloseFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close)
            return false;
        // Ignoring the event refuses the close, and returning true keeps the child window's own
        // close handling from seeing it.
        event->ignore();
        static_cast<QWidget*>(watched)->hide();
        return true;
    }
};

// The simulation's fill mode, fill colour and chosen texture, as reliefs take them each draw.
z3dViewMaterialSettings App3dViewMaterial() {
    constexpr int kGlobalFillMode = 1;
    const SimulationDisplaySettings& shading = GetAppShadingSettings();
    return {shading.fillMode == kGlobalFillMode, shading.globalFillColour,
            GetAppSimulationShading().Textures().PathOf(shading.textureIndex)};
}

// The view's commands that carry a check mark.
bool App3dViewFrameIsToggle(int id) {
    namespace cmd = z3dViewCommand;
    switch (id) {
    case cmd::ColourShaded:
    case cmd::ShadedBackground:
    case cmd::LightFollowsViewer:
    case cmd::DrawOrigin:
    case cmd::DrawRapids:
    case cmd::DrawPlunges:
    case cmd::DrawRetracts:
    case cmd::DrawFeeds:
        return true;
    default:
        return false;
    }
}
} // namespace

App3dViewFrame::App3dViewFrame(QMdiArea& area, const QString& title, const App3dViewMaker& makeView,
                               std::function<void(int id)> poster)
    : m_area(&area) {
    z3dGraphicsViewWidget* view = makeView(z3dDrawableList::GetGlobal());
    if (!view)
        return;
    if (poster)
        view->SetCommandPoster(std::move(poster));
    view->SetMaterialSource(App3dViewMaterial);
    m_view = view;
    m_child = area.addSubWindow(view);
    // The window wears the toolbox's picture of a cutter over carved material, not the toolkit's logo.
    m_child->setWindowIcon(QIcon(TolvaneAppToolbox::CommandPicture(k3dViewPictureCommand)));
    // QMdiArea marks a child window it creates itself for deletion on close, so the mark is taken
    // off to keep the view alive.
    m_child->setAttribute(Qt::WA_DeleteOnClose, false);
    // The filter is a child of the window it watches and is deleted with it.
    m_child->installEventFilter(new App3dViewFrameCloseFilter(m_child));
    SetFrameTitle(title);
}

App3dViewFrame::~App3dViewFrame() {
    // The view is a child of this window and the play bar a child of the view, so both go with it.
    delete m_child.data();
}

void App3dViewFrame::SetPlayback(App3dPlayback playback) {
    // The old bar goes first, even when there is no view for a new one, so two bars never drive a
    // run side by side.
    delete m_playBar.data();
    if (!m_view)
        return;
    m_playBar = new App3dPlayBar(m_view, std::move(playback));
    m_playBar->hide();
}

void App3dViewFrame::ShowPlayBar() {
    if (m_playBar) {
        m_playBar->show();
        // Raising puts the bar above its sibling widgets in the view.
        m_playBar->raise();
    }
}

void App3dViewFrame::SetFrameTitle(const QString& title) {
    if (m_child)
        m_child->setWindowTitle(title);
}

void App3dViewFrame::ShowAndActivate() {
    if (!m_child || !m_area)
        return;
    // The 3D view is always a whole tab: never minimised, never a window of its own size.
    AppShowMaximisedTab(*m_child);
    m_area->setActiveSubWindow(m_child);
    m_child->raise();
    if (m_view)
        m_view->setFocus();
}

// Off is a mode like the others and must pass the callers' mode >= 0 test, which is why "no
// wrapping command" is -1.
int App3dViewFrame::WrapModeOf(int id) {
    switch (id) {
    case kWrappingOffCommand:
        return kRotaryWrapOff;
    case kWrapXCommand:
        return kRotaryWrapX;
    case kWrapYCommand:
        return kRotaryWrapY;
    default:
        return -1;
    }
}

bool App3dViewFrame::UpdateCommand(int id, CommandUpdate& update) {
    // Without a handler the wrapping ids fall through to the view like any other id.
    if (const int mode = WrapModeOf(id); mode >= 0 && m_setWrapping) {
        const mcRotaryWrapping& wrapping = GetRotaryWrapping();
        // The X and Y commands need both tests, as the mode alone does not tell whether wrapping
        // is on. With wrapping on in Y, only the Y command is checked.
        update.SetCheck(mode == kRotaryWrapOff ? !wrapping.IsOn() : wrapping.IsOn() && wrapping.mode == mode);
        return true;
    }
    bool enabled = true;
    bool checked = false;
    if (!m_view || !m_view->UpdateCommand(id, enabled, checked))
        return false;
    update.Enable(enabled);
    // For other ids the view's checked value is dropped, so plain commands are given no check
    // state.
    if (App3dViewFrameIsToggle(id))
        update.SetCheck(checked);
    return true;
}

bool App3dViewFrame::RunCommand(int id) {
    if (const int mode = WrapModeOf(id); mode >= 0 && m_setWrapping) {
        const mcRotaryWrapping& wrapping = GetRotaryWrapping();
        // Choosing the state already in force does not call the handler: X while X is on changes
        // nothing, X while Y is on does. The command counts as handled either way.
        const bool change =
            mode == kRotaryWrapOff ? wrapping.IsOn() : !(wrapping.IsOn() && wrapping.mode == mode);
        if (change)
            m_setWrapping(mode);
        return true;
    }
    return m_view && m_view->RunCommand(id);
}
