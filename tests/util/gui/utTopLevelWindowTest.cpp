/*
 * Follows the application's icon while utCreateTopLevelWindow makes a native window: the icon is
 * taken away for the creation and comes back after the first paint, after a time limit, or when
 * the window is destroyed. The icon is application-wide state, so the tests set up the application
 * first, then an ApplicationIconKeeper, and then their windows, which therefore go before the icon
 * is restored. Icons are told apart by cacheKey where the very same icon is expected and by their
 * pixels where a window may hold a copy. Timers and paints need a running event loop, which the
 * two waiting helpers stand in for.
 */
#include "util/gui/utTopLevelWindow.h"
#include "support/utGuiTestApp.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>

namespace utTopLevelWindowTest {

namespace {
QIcon IconOfColour(Qt::GlobalColor colour) {
    QIcon icon;
    // 32 is among the sizes because ImageOf asks for 32 by 32.
    for (const int size : {16, 32, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(colour);
        icon.addPixmap(pixmap);
    }
    return icon;
}

QImage ImageOf(const QIcon& icon) {
    // One fixed pixel format, so that two images compare by their colours and not by how they
    // happen to be stored.
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Counts the icons handed to a window.
class IconChangeCounter : public QObject {
public:
    // Counting starts here: an icon set on the window before the counter was made is not seen. The
    // event is passed on unchanged by eventFilter.
    explicit IconChangeCounter(QWindow& window) { window.installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowIconChange)
            ++count;
        return QObject::eventFilter(watched, event);
    }
    int count = 0;
};

void ProcessEventsFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    // The body runs before the clock is checked, so even a wait of 0 ms processes pending events
    // once.
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (clock.elapsed() < ms);
}

// The condition is tested before the clock, so one that already holds succeeds without processing
// events. False means that it still did not hold after more than `ms` milliseconds.
bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Restores the application's icon a test changed.
class ApplicationIconKeeper {
public:
    // Needs the application to exist already, and reads the icon before the test replaces it.
    ApplicationIconKeeper() : m_icon(QApplication::windowIcon()) {}
    ~ApplicationIconKeeper() { QApplication::setWindowIcon(m_icon); }

private:
    QIcon m_icon;
};
} // namespace

TEST(utTopLevelWindow, MakesTheHiddenWindowWithoutAnIconAndHandsTheIconOverOnceAfterItsFirstPaint) {
    utEnsureTestApp();
    ApplicationIconKeeper keeper;
    for (const bool withIcon : {true, false}) {
        SCOPED_TRACE(withIcon ? "with an application icon" : "without");
        const QIcon icon = withIcon ? IconOfColour(Qt::red) : QIcon();
        QApplication::setWindowIcon(icon);
        QWidget window;
        window.resize(160, 120);
        utCreateTopLevelWindow(window);
        ASSERT_NE(window.windowHandle(), nullptr);
        EXPECT_TRUE(window.windowHandle()->handle() != nullptr) << "the native window is made";
        EXPECT_FALSE(window.isVisible());
        // Installed after the native window is made, so the count covers just the handover that
        // follows the first paint.
        IconChangeCounter changes(*window.windowHandle());
        EXPECT_TRUE(window.windowHandle()->icon().isNull()) << "no icon before the first paint";
        // Gives a handover that came too early the chance to show itself before the icon is
        // checked again.
        ProcessEventsFor(50);
        EXPECT_TRUE(window.windowHandle()->icon().isNull()) << "the icon waits for the first paint";

        window.show();
        ASSERT_TRUE(WaitFor([&] { return window.windowHandle()->isExposed(); }));
        // Exposure can come before the icon is back, hence a second wait. Without an application
        // icon both keys are those of a null icon, and this wait ends at once.
        ASSERT_TRUE(WaitFor([&] { return QApplication::windowIcon().cacheKey() == icon.cacheKey(); }))
            << "the same icon, put back";
        // Time for a second, unwanted handover to arrive; without it a count of 1 would prove
        // little.
        ProcessEventsFor(50);
        EXPECT_EQ(changes.count, withIcon ? 1 : 0) << "handed to the window once";
        EXPECT_EQ(window.windowHandle()->icon().isNull(), !withIcon);
        if (withIcon)
            EXPECT_EQ(ImageOf(window.windowHandle()->icon()), ImageOf(icon));
        // Qt sets this attribute when a widget is given its own icon, and such a widget no longer
        // follows the application's. The handover must therefore not go through the widget's
        // setWindowIcon.
        EXPECT_FALSE(window.testAttribute(Qt::WA_SetWindowIcon)) << "no icon of its own";

        // It keeps following the application's icon.
        const QIcon next = IconOfColour(Qt::blue);
        QApplication::setWindowIcon(next);
        EXPECT_EQ(ImageOf(window.windowHandle()->icon()), ImageOf(next));
    }
}

// A window that is never painted does not keep the application without its icon.
enum class NoPaint { NeverShown, DestroyedBeforeShowing };

TEST(utTopLevelWindow, TheIconIsPutBackWithoutAPaintAtTheLatestOrWhenTheWindowGoes) {
    utEnsureTestApp();
    ApplicationIconKeeper keeper;
    // Far above the check before it, so that a loaded machine cannot run the timer out early.
    constexpr int kLatestMs = 1000;
    for (const NoPaint how : {NoPaint::NeverShown, NoPaint::DestroyedBeforeShowing}) {
        SCOPED_TRACE(how == NoPaint::NeverShown ? "never shown" : "destroyed before showing");
        const QIcon icon = IconOfColour(Qt::yellow);
        QApplication::setWindowIcon(icon);
        auto window = std::make_unique<QWidget>();
        utCreateTopLevelWindow(*window, kLatestMs);
        EXPECT_TRUE(QApplication::windowIcon().isNull());
        if (how == NoPaint::DestroyedBeforeShowing) {
            // The window goes long before the 1000 ms are up, so the icon found afterwards cannot
            // be the timer's work.
            window.reset();
            ProcessEventsFor(1);
            EXPECT_EQ(QApplication::windowIcon().cacheKey(), icon.cacheKey()) << "back once it went";
            continue;
        }
        // 1000 / 40 = 25 ms, well short of the limit, so the icon must still be away.
        ProcessEventsFor(kLatestMs / 40);
        EXPECT_TRUE(QApplication::windowIcon().isNull()) << "not before its time";
        // WaitFor allows 5000 ms, five times the limit, which leaves a slow machine room to run
        // the timer.
        ASSERT_TRUE(WaitFor([&] { return !QApplication::windowIcon().isNull(); }));
        EXPECT_EQ(QApplication::windowIcon().cacheKey(), icon.cacheKey());
        EXPECT_EQ(ImageOf(window->windowHandle()->icon()), ImageOf(icon));
    }
}

TEST(utTopLevelWindow, AnIconGivenWhileTheWindowWaitsForItsPaintStays) {
    utEnsureTestApp();
    ApplicationIconKeeper keeper;
    QApplication::setWindowIcon(IconOfColour(Qt::red));
    QWidget window;
    // The limit of 20 ms runs out within the 80 ms processed below, so the moment of putting the
    // old red icon back has passed when the check is made.
    utCreateTopLevelWindow(window, 20);
    const QIcon given = IconOfColour(Qt::cyan);
    QApplication::setWindowIcon(given);
    ProcessEventsFor(80);
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), given.cacheKey());
}

TEST(utTopLevelWindow, AWindowAlreadyMadeIsLeftAsItIs) {
    utEnsureTestApp();
    ApplicationIconKeeper keeper;
    const QIcon icon = IconOfColour(Qt::green);
    QApplication::setWindowIcon(icon);
    QWidget window;
    // Asking for the id forces Qt to create the native window, without showing it.
    window.winId();
    QWindow* const handle = window.windowHandle();
    utCreateTopLevelWindow(window);
    EXPECT_EQ(window.windowHandle(), handle);
    // Checked with no events processed since the call: the icon was never taken away, rather than
    // taken and put back.
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), icon.cacheKey());
}

} // namespace utTopLevelWindowTest
