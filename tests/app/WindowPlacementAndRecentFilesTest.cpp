// What the program remembers of the user's session: the window's place and size, and the jobs
// saved in the recent-files list; a drawing named on the command line opens on the drawing tab.
#include "app/MainFrame.h"
#include "app/MainFrameTables.h"
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "support/AppTestHarness.h"
#include "util/gui/utMainWndPlacement.h"
#include "util/utProfile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

namespace WindowPlacementAndRecentFilesTest {

namespace {
constexpr int kFileNew = 57600;
constexpr int kFileSaveAs = 57604;
constexpr int kAppExit = 57665;
} // namespace

// Gives what the text parser makes of the kept entry, so callers check the optional before they
// use it.
std::optional<utWindowPlacement> StoredPlacement() {
    return utPlacementFromText(
        utGetProfileString(QStringLiteral("Settings"), QStringLiteral("MainWndPos"), QString()));
}

// The text is ten numbers with commas between: flags, show command, four position numbers, then
// left, top, right and bottom of the normal rectangle.
void StorePlacement(const char* text) {
    utWriteProfileString(QStringLiteral("Settings"), QStringLiteral("MainWndPos"), QString::fromLatin1(text));
}

TEST(SessionMemory, TheWindowsPlacementIsKeptWhenItCloses) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    MainFrame& frame = harness.Frame();
    frame.show();
    frame.resize(900, 700);
    harness.ProcessEvents();
    // The placement is stored on closing, so the frame has to be gone through its exit before the
    // setting is read.
    ASSERT_TRUE(harness.Run(kAppExit));
    harness.ProcessEvents();
    const std::optional<utWindowPlacement> stored = StoredPlacement();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->flags, 0u);
    EXPECT_EQ(stored->showCommand, unsigned(kShowNormal));
    // Right and bottom lie just past the window, so the plain differences are its size, without
    // adding one.
    EXPECT_EQ(stored->normal.right - stored->normal.left, 900) << "as the window was when it closed";
    EXPECT_EQ(stored->normal.bottom - stored->normal.top, 700);

    QWidget next;
    // A second hook on a fresh widget reads the same setting as the next run would; the default of
    // 1280 x 800 must lose to the kept 900 x 700.
    utMainWndPlacement hook(&next, kShowNormal, QSize(1280, 800));
    EXPECT_EQ(next.size(), QSize(900, 700)) << "the next run's window";
}

TEST(SessionMemory, WithoutAKeptPlacementTheWindowTakesTheDefaultSize) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    QWidget window;
    utMainWndPlacement hook(&window, kShowNormal, QSize(1280, 800));
    EXPECT_EQ(window.size(), QSize(1280, 800));
    EXPECT_TRUE(window.isVisible());
}

TEST(SessionMemory, AMaximisedPlacementOpensMaximisedAndNineNumbersAreIgnored) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    // Flags 2 and show command 3 ask for a maximised window, and they win over the kShowNormal
    // passed below. The normal rectangle is 810 - 10 = 800 wide and 620 - 20 = 600 high.
    StorePlacement("2,3,-1,-1,-1,-1,10,20,810,620");
    {
        QWidget window;
        utMainWndPlacement hook(&window, kShowNormal, QSize(1280, 800));
        EXPECT_TRUE(window.isMaximized());
        EXPECT_EQ(window.normalGeometry(), QRect(10, 20, 800, 600));
    }
    // Only the bottom edge is missing, yet the whole text is refused: the window is neither
    // maximised nor given the other numbers.
    StorePlacement("2,3,-1,-1,-1,-1,10,20,810"); // nine numbers
    QWidget window;
    utMainWndPlacement hook(&window, kShowNormal, QSize(640, 480));
    EXPECT_FALSE(window.isMaximized());
    EXPECT_EQ(window.size(), QSize(640, 480));
}

TEST(SessionMemory, APlacementAppliesAtTheFirstPaintWhenNotShownAtOnce) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    StorePlacement("0,1,-1,-1,-1,-1,30,40,530,440");
    QWidget window;
    // A show command of -1 leaves the window hidden, so the placement waits. IsRestored tells
    // whether it has been applied.
    utMainWndPlacement hook(&window, -1, QSize(1280, 800));
    EXPECT_FALSE(hook.IsRestored());
    window.show();
    harness.ProcessEvents();
    EXPECT_TRUE(hook.IsRestored());
    // From the kept edges: 530 - 30 = 500 and 440 - 40 = 400.
    EXPECT_EQ(window.size(), QSize(500, 400));
}

// A placement saved on a monitor since removed must not put the window off every screen.
TEST(SessionMemory, APlacementOffEveryScreenIsBroughtOntoOne) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    // The rectangle runs from 5000,3000 to 5400,3300. Only its position may change on the way back
    // to a screen; the size stays 400 x 300.
    StorePlacement("0,1,-1,-1,-1,-1,5000,3000,5400,3300");
    QWidget window;
    utMainWndPlacement hook(&window, kShowNormal, QSize(1280, 800));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(screen.contains(window.geometry())) << screen.width() << "x" << screen.height() << " screen";
    EXPECT_EQ(window.size(), QSize(400, 300));
}

TEST(SessionMemory, AWindowClosedMaximisedIsSavedSo) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    QWidget window;
    utMainWndPlacement hook(&window, kShowNormal, QSize(500, 400));
    window.showMaximized();
    harness.ProcessEvents();
    // Closing makes the hook store the placement, and the window must still be maximised at that
    // moment.
    window.close();
    const std::optional<utWindowPlacement> stored = StoredPlacement();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->flags, kPlacementRestoreToMaximised);
    EXPECT_EQ(stored->showCommand, unsigned(kShowMaximised));
}

TEST(SessionMemory, ASavedJobEntersTheRecentFiles) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("sign.gvx"));
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    ASSERT_TRUE(harness.Run(kFileNew));
    // Queued ahead of the command, which takes it as the user's choice of file.
    harness.Hooks().fileAnswers.push_back(path);
    ASSERT_TRUE(harness.Run(kFileSaveAs));
    ASSERT_TRUE(QFile::exists(path));
    ASSERT_FALSE(harness.App().RecentFiles().isEmpty());
    EXPECT_EQ(harness.App().RecentFiles().front(), path);
}

TEST(SessionMemory, ADrawingNamedOnTheCommandLineOpensOnTheDrawingTab) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("plate.dxf"));
    {
        // The inner scope closes the file, so its bytes are on disk before the program opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A closed polyline of four vertices, (0,0), (100,0), (100,50) and (0,50): the smallest
        // drawing with something to show.
        file.write("0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n10\n100\n20\n0"
                   "\n10\n100\n"
                   "20\n50\n10\n0\n20\n50\n0\nENDSEC\n0\nEOF\n");
    }
    AppHarnessOptions options;
    // The path has to be in the options before the harness is built, as the start reads the
    // command line.
    options.arguments = {path};
    AppTestHarness harness(options);
    ASSERT_TRUE(harness.Start());
    ASSERT_TRUE(harness.App().HasCadDoc());
    harness.ProcessEvents();
    EXPECT_FALSE(harness.Frame().IsStartupMode()) << "not the start panel";
    EXPECT_TRUE(harness.Frame().IsPaneVisible(kDrawingPaneId));
}

} // namespace WindowPlacementAndRecentFilesTest
