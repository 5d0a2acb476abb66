#pragma once
// Starting and closing the splash screen.  Qt allows widgets only on the GUI thread, so the
// splash lives there as a top-level window; it paints when shown and again whenever start-up
// work reports progress (which dispatches pending events).  One splash at a time.
#include <functional>
#include <memory>

class QWidget;
class utCSplashWnd;

using utSplashFactory = std::function<std::unique_ptr<utCSplashWnd>()>;

// Creates the window through `factory` and shows it; while it shows, every program message
// box closes it first.  False when a splash is already running.  A window that cannot be
// made or created leaves a failed splash that CloseSplash still ends.
bool StartSplash(const utSplashFactory& factory);
template <class Window> bool StartSplash() {
    return StartSplash([] { return std::unique_ptr<utCSplashWnd>(new Window); });
}

// Closes the splash and gives `focus` (null: the active or main window) the focus.  False
// when no splash was started.
bool CloseSplash(QWidget* focus);

// The splash window while it shows, else null.
utCSplashWnd* GetSplashWindow();
