/*
 * Attaches an event filter to one window at a time and hands that window's events to WindowProc.
 */
#include "util/gui/utSubclassWnd.h"

#include <QEvent>

bool utSubclassWnd::HookWindow(QWidget* window) {
    if (m_window) {
        m_window->removeEventFilter(this);
        // Otherwise the old window's later destruction would clear m_window, which by then names
        // the new one.
        disconnect(m_destroyed);
    }
    m_window = window;
    if (window) {
        window->installEventFilter(this);
        m_destroyed = connect(window, &QObject::destroyed, this, [this] {
            m_window = nullptr;
            OnWindowGone();
        });
    }
    return true;
}

bool utSubclassWnd::WindowProc(QEvent*) {
    return false;
}

bool utSubclassWnd::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window)
        return false;
    return WindowProc(event);
}
