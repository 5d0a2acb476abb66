/*
 * Keeps one splash window in a function-local holder and registers a hider callback that ends the
 * splash through CloseSplash. The started flag, not the window, pairs StartSplash with
 * CloseSplash, so a splash whose window could not be made still has to be closed before another
 * can start.
 */
#include "util/gui/utSplashScreen.h"

#include "util/gui/utCSplashWnd.h"
#include "util/gui/utQtUiHooks.h"
#include "util/utAppServices.h"

namespace {
struct SplashHolder {
    bool started = false;
    std::unique_ptr<utCSplashWnd> window;
};

SplashHolder& Holder() {
    static SplashHolder holder;
    return holder;
}
} // namespace

bool StartSplash(const utSplashFactory& factory) {
    SplashHolder& holder = Holder();
    if (holder.started)
        return false;
    holder.started = true;
    std::unique_ptr<utCSplashWnd> window = factory ? factory() : nullptr;
    if (window && window->Create())
        holder.window = std::move(window);
    SetSplashScreenHider([] { CloseSplash(nullptr); });
    return true;
}

bool CloseSplash(QWidget* focus) {
    SplashHolder& holder = Holder();
    if (!holder.started)
        return false;
    holder.started = false;
    SetSplashScreenHider(nullptr);
    // Moving the window out first makes GetSplashWindow answer null while it closes; the window is
    // destroyed at the end of this block, before the focus moves.
    if (std::unique_ptr<utCSplashWnd> window = std::move(holder.window)) {
        window->AllowClose();
        window->close();
    }
    if (QWidget* target = focus ? focus : utOwnerWindow(nullptr)) {
        target->activateWindow();
        target->raise();
        target->setFocus();
    }
    return true;
}

utCSplashWnd* GetSplashWindow() {
    return Holder().window.get();
}
