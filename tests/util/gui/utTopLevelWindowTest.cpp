#include "util/gui/utTopLevelWindow.h"
#include "support/utGuiTestApp.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <QWindow>

namespace utTopLevelWindowTest {

namespace {
QIcon IconOfColour(Qt::GlobalColor colour) {
    QIcon icon;
    for (const int size : {16, 32, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(colour);
        icon.addPixmap(pixmap);
    }
    return icon;
}

QImage ImageOf(const QIcon& icon) {
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Restores the application's icon a test changed.
class ApplicationIconKeeper {
public:
    ApplicationIconKeeper() : m_icon(QApplication::windowIcon()) {}
    ~ApplicationIconKeeper() { QApplication::setWindowIcon(m_icon); }

private:
    QIcon m_icon;
};
} // namespace

TEST(utTopLevelWindow, MakesTheHiddenWindowWithTheApplicationsIconAndLeavesThatIconInPlace) {
    utEnsureTestApp();
    ApplicationIconKeeper keeper;
    for (const bool withIcon : {true, false}) {
        SCOPED_TRACE(withIcon ? "with an application icon" : "without");
        const QIcon icon = withIcon ? IconOfColour(Qt::red) : QIcon();
        QApplication::setWindowIcon(icon);
        QWidget window;
        utCreateTopLevelWindow(window);
        ASSERT_NE(window.windowHandle(), nullptr);
        EXPECT_TRUE(window.windowHandle()->handle() != nullptr) << "the native window is made";
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(QApplication::windowIcon().cacheKey(), icon.cacheKey()) << "the same icon, put back";
        EXPECT_EQ(window.windowHandle()->icon().isNull(), !withIcon);
        if (withIcon)
            EXPECT_EQ(ImageOf(window.windowHandle()->icon()), ImageOf(icon));
        EXPECT_FALSE(window.testAttribute(Qt::WA_SetWindowIcon)) << "no icon of its own";

        // It keeps following the application's icon.
        const QIcon next = IconOfColour(Qt::blue);
        QApplication::setWindowIcon(next);
        EXPECT_EQ(ImageOf(window.windowHandle()->icon()), ImageOf(next));
    }
}

TEST(utTopLevelWindow, AWindowAlreadyMadeIsLeftAsItIs) {
    utEnsureTestApp();
    ApplicationIconKeeper keeper;
    const QIcon icon = IconOfColour(Qt::green);
    QApplication::setWindowIcon(icon);
    QWidget window;
    window.winId();
    QWindow* const handle = window.windowHandle();
    utCreateTopLevelWindow(window);
    EXPECT_EQ(window.windowHandle(), handle);
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), icon.cacheKey());
}

} // namespace utTopLevelWindowTest
