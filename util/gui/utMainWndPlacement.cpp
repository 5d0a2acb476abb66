/*
 * Restores a window's rectangle and show state from a profile string and stores them again when
 * the window gets a Close event. The constructor hooks the window and restores at once, or leaves
 * it to the first Paint event when the show command is -1; m_restored keeps the paint handler from
 * restoring twice. Both routes use ApplyPlacement, which sets the geometry and returns a show
 * command for its caller to carry out.
 */
#include "util/gui/utMainWndPlacement.h"

#include "util/utProfile.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace {

void ShowWith(QWidget* window, int showCommand) {
    if (showCommand == kShowMaximised)
        window->showMaximized();
    else if (showCommand == kShowMinimised)
        window->showMinimized();
    else
        window->show();
}
} // namespace

utMainWndPlacement::utMainWndPlacement(QWidget* window, int showCommand, const QSize& defaultSize,
                                       const QString& section, const QString& key)
    : m_section(section), m_key(key) {
    setParent(window); // goes with the window
    HookWindow(window);
    // m_restored stays false here, which is what makes WindowProc restore at the first paint.
    if (!window || showCommand == -1)
        return;
    m_restored = true;
    if (!ReadPlacement())
        window->resize(defaultSize);
    // ApplyPlacement runs before the window is shown, so it appears in its place and a maximised
    // window has a normal rectangle to return to.
    ShowWith(window, ApplyPlacement(showCommand));
}

std::vector<z3dScreenRect> utMainWndPlacement::CurrentMonitors() {
    std::vector<z3dScreenRect> monitors;
    for (const QScreen* screen : QGuiApplication::screens())
        monitors.push_back(z3dScreenRectOf(screen->geometry()));
    return monitors;
}

std::optional<utWindowPlacement> utMainWndPlacement::ReadPlacement() const {
    const QString text = utGetProfileString(m_section, m_key, QString());
    if (text.isEmpty())
        return std::nullopt;
    return utPlacementFromText(text);
}

void utMainWndPlacement::WritePlacement() const {
    const QWidget* window = HookedWindow();
    if (!window)
        return;
    utWindowPlacement placement;
    placement.flags = window->isMaximized() ? kPlacementRestoreToMaximised : 0;
    // Maximised is tested first, so a window that is both minimised and maximised is stored as
    // maximised.
    placement.showCommand = window->isMaximized()   ? kShowMaximised
                            : window->isMinimized() ? kShowMinimised
                                                    : kShowNormal;
    // The normal geometry is the rectangle a maximised window returns to; the current one stands
    // in when Qt has none.
    const QRect normal = window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
    placement.normal = z3dScreenRectOf(normal);
    utWriteProfileString(m_section, m_key, utPlacementToText(placement));
}

int utMainWndPlacement::ApplyPlacement(int fallback) {
    QWidget* window = HookedWindow();
    const std::optional<utWindowPlacement> placement = ReadPlacement();
    if (!window || !placement || placement->normal.IsEmpty())
        return fallback;
    // A placement saved on a monitor since removed would put the window off every screen.
    const z3dScreenRect onScreen = utKeepOnScreen(placement->normal, CurrentMonitors());
    window->setGeometry(onScreen.left, onScreen.top, onScreen.right - onScreen.left,
                        onScreen.bottom - onScreen.top);
    return utPlacementShowCommand(fallback, *placement);
}

bool utMainWndPlacement::WindowProc(QEvent* event) {
    switch (event->type()) {
    case QEvent::Paint:
        if (!m_restored) {
            // Set before the geometry changes, so a paint caused by the change does not restore
            // again.
            m_restored = true;
            const int showCommand = ApplyPlacement(kShowNormal);
            if (showCommand == kShowMaximised)
                HookedWindow()->showMaximized();
        }
        break;
    case QEvent::Close:
        WritePlacement();
        break;
    default:
        break;
    }
    return utSubclassWnd::WindowProc(event);
}
