#pragma once
// The program's single 3D view in its own child window of the main frame's MDI area: the OpenGL
// view over the global drawable list (material block, toolpaths, vectors, simulated material).
// The child window's close box only hides it, so the view and its camera live until the
// document closes.  As a command target it offers the view's own commands (zoom, standard
// views, display switches) while it is the active view.
#include "app/App3dPlayBar.h"
#include "app/App3dViewLibrary.h"
#include "app/document/CommandTarget.h"

#include <QPointer>
#include <QString>
#include <functional>

class QMdiArea;
class QMdiSubWindow;
class z3dGraphicsViewWidget;

class App3dViewFrame : public CommandTarget {
public:
    // Makes the view through `makeView` in a new (hidden) child window of `area` titled `title`;
    // `poster` routes the button bar's commands (empty: the view runs them itself).  Without a
    // view made there is no child window either.
    App3dViewFrame(QMdiArea& area, const QString& title, const App3dViewMaker& makeView,
                   std::function<void(int id)> poster);
    // Closes the child window and the view.
    ~App3dViewFrame() override;
    App3dViewFrame(const App3dViewFrame&) = delete;
    App3dViewFrame& operator=(const App3dViewFrame&) = delete;

    z3dGraphicsViewWidget* View() const { return m_view.data(); }
    QMdiSubWindow* Child() const { return m_child.data(); }
    // Restores the child window (maximised: the view fills its tab), makes it the active one and
    // brings it to the top.
    void ShowAndActivate();
    void SetFrameTitle(const QString& title);
    // The simulation's play controls over the view, hidden until shown; made by SetPlayback.
    void SetPlayback(App3dPlayback playback);
    void ShowPlayBar();
    App3dPlayBar* PlayBar() const { return m_playBar.data(); }

    // The wrapping commands ("Wrapping Off", "Wrap X Values", "Wrap Y Values") switch the rotary
    // wrapping through `setWrapping` (mode 0, 1 or 2); without it they are not offered.
    static constexpr int kWrappingOffCommand = 33256;
    static constexpr int kWrapXCommand = 33258;
    static constexpr int kWrapYCommand = 33257;
    void SetWrappingHandler(std::function<void(int mode)> setWrapping) {
        m_setWrapping = std::move(setWrapping);
    }

    bool UpdateCommand(int id, CommandUpdate& update) override;
    bool RunCommand(int id) override;

private:
    // The wrap mode a wrapping command selects, or -1 for other ids.
    static int WrapModeOf(int id);

    QPointer<QMdiArea> m_area;
    QPointer<QMdiSubWindow> m_child;
    QPointer<z3dGraphicsViewWidget> m_view;
    QPointer<App3dPlayBar> m_playBar;
    std::function<void(int mode)> m_setWrapping;
};
