/*
 * Exercises the one global splash window through StartSplash, GetSplashWindow and CloseSplash.
 * StartSplash takes a factory that makes the window, and the fixture supplies one that loads a
 * small single-coloured picture from a temporary folder. The tests cover how the window looks, who
 * may close it, and what happens when the window or its picture cannot be made. Because the splash
 * is shared state, the fixture closes it after each test.
 */
#include "support/utGuiTestApp.h"
#include "support/utRecordingHooks.h"
#include "util/gui/utCSplashWnd.h"
#include "util/gui/utSplashScreen.h"
#include "util/utAppServices.h"
#include "util/utMessageBox.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QImage>
#include <QMainWindow>
#include <QTemporaryDir>

namespace SplashScreenTest {

namespace {
class SplashScreen : public ::testing::Test {
protected:
    void SetUp() override {
        utEnsureTestApp();
        // The size and colour are the ones the tests expect of the window. PNG keeps colours
        // exactly, so pixels can be compared for equality.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(200, 10, 20));
        m_bitmap = m_dir.path() + QStringLiteral("/splash.png");
        ASSERT_TRUE(image.save(m_bitmap));
    }
    // Closes a splash that a test has left open. With none open the call just answers false.
    void TearDown() override { CloseSplash(nullptr); }

    utSplashFactory FromFile(const QString& path) {
        // The path is captured by value because the factory may run after the argument is gone.
        // The window is handed over to the caller through the unique_ptr.
        return [path] {
            auto window = std::make_unique<utCSplashWnd>();
            window->SetBitmapFile(path);
            return window;
        };
    }

    QTemporaryDir m_dir;
    QString m_bitmap;
};
} // namespace

TEST_F(SplashScreen, ShowsTheBitmapInATopMostBorderlessWindow) {
    ASSERT_TRUE(StartSplash(FromFile(m_bitmap)));
    utCSplashWnd* splash = GetSplashWindow();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), QSize(40, 30));
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash->windowType(), Qt::SplashScreen);
    EXPECT_EQ(splash->grab().toImage().pixelColor(20, 15), QColor(200, 10, 20));
    EXPECT_TRUE(IsSplashScreenShowing());
    EXPECT_FALSE(StartSplash(FromFile(m_bitmap))); // one at a time
}

TEST_F(SplashScreen, UserCannotCloseIt) {
    ASSERT_TRUE(StartSplash(FromFile(m_bitmap)));
    utCSplashWnd* splash = GetSplashWindow();
    // close() is what a user's request ends in, and the window refuses it. CloseSplash is the way
    // to remove it.
    EXPECT_FALSE(splash->close());
    EXPECT_TRUE(splash->isVisible());
}

TEST_F(SplashScreen, CloseGivesTheFocusBackAndASecondCloseDoesNothing) {
    QMainWindow main;
    main.show();
    ASSERT_TRUE(StartSplash(FromFile(m_bitmap)));
    EXPECT_TRUE(CloseSplash(&main));
    EXPECT_EQ(GetSplashWindow(), nullptr);
    EXPECT_FALSE(IsSplashScreenShowing());
    // Stops as soon as the window is active; the 100 rounds keep a missing activation from hanging
    // the test.
    for (int i = 0; i < 100 && !main.isActiveWindow(); ++i)
        QApplication::processEvents(); // activation arrives as an event
    EXPECT_TRUE(main.isActiveWindow());
    EXPECT_FALSE(CloseSplash(nullptr));
}

TEST_F(SplashScreen, MessageBoxesCloseItFirst) {
    // Records message boxes instead of showing them, so utMessageBox returns without an answer
    // from a user.
    utRecordingHooks hooks;
    ASSERT_TRUE(StartSplash(FromFile(m_bitmap)));
    utMessageBox(QStringLiteral("Failed to find 'TOOLBOX_TAB_WIDTH=' string"), MB_USERICON);
    EXPECT_EQ(GetSplashWindow(), nullptr);
    EXPECT_EQ(hooks.boxes.size(), 1u);
    // Answers false because the message box had already closed the splash.
    EXPECT_FALSE(CloseSplash(nullptr));
}

TEST_F(SplashScreen, AWindowThatCannotBeMadeStillClosesCleanly) {
    // The splash counts as started even though the factory returned no window, so the first
    // CloseSplash answers true and the second false.
    ASSERT_TRUE(StartSplash([] { return std::unique_ptr<utCSplashWnd>(); }));
    EXPECT_EQ(GetSplashWindow(), nullptr);
    EXPECT_TRUE(CloseSplash(nullptr));
    EXPECT_FALSE(CloseSplash(nullptr));
}

TEST_F(SplashScreen, AMissingBitmapGivesAnEmptyWindow) {
    // A missing file does not stop the window from being made; it just has a null bitmap.
    ASSERT_TRUE(StartSplash(FromFile(m_dir.path() + QStringLiteral("/none.png"))));
    ASSERT_NE(GetSplashWindow(), nullptr);
    EXPECT_TRUE(GetSplashWindow()->Bitmap().isNull());
    utCSplashWnd resource;
    resource.SetBitmapResource(260);
    EXPECT_FALSE(resource.LoadBitmap()); // no such picture in this program's resources
    EXPECT_TRUE(CloseSplash(nullptr));
}

} // namespace SplashScreenTest
