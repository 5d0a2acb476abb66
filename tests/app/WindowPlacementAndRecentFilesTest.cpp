// What the program remembers of the user's session: the window's place and size, and the jobs
// saved in the recent-files list; a drawing named on the command line opens on the drawing tab.
#include "app/MainFrame.h"
#include "app/MainFrameTables.h"
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "support/AppTestHarness.h"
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

TEST(SessionMemory, TheWindowsPlacementIsKeptWhenItCloses) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    MainFrame& frame = harness.Frame();
    frame.show();
    frame.resize(900, 700);
    harness.ProcessEvents();
    ASSERT_TRUE(harness.Run(kAppExit));
    harness.ProcessEvents();
    frame.resize(500, 400);
    frame.RestoreWindowPlacement(QSize(1280, 800));
    EXPECT_EQ(frame.size(), QSize(900, 700)) << "as the window was when it closed";
}

TEST(SessionMemory, WithoutAKeptPlacementTheWindowTakesTheDefaultSize) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    harness.Frame().RestoreWindowPlacement(QSize(1280, 800));
    EXPECT_EQ(harness.Frame().size(), QSize(1280, 800));
}

TEST(SessionMemory, TheStoredPlacementIsTextAndAMaximisedWindowOpensMaximised) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    const QString section = QStringLiteral("Settings");
    const QString key = QStringLiteral("MainWndPos");
    utWriteProfileString(section, key, QStringLiteral("2,3,-1,-1,-1,-1,10,20,810,620"));
    EXPECT_EQ(harness.Frame().RestoreWindowPlacement(QSize(1280, 800), kShowNormal), kShowMaximised);
    EXPECT_EQ(harness.Frame().geometry(), QRect(10, 20, 800, 600));

    utWriteProfileString(section, key, QStringLiteral("2,3,-1,-1,-1,-1,10,20,810")); // nine numbers
    EXPECT_EQ(harness.Frame().RestoreWindowPlacement(QSize(640, 480), kShowNormal), kShowNormal);
    EXPECT_EQ(harness.Frame().size(), QSize(640, 480));
}

// A placement saved on a monitor since removed must not put the window off every screen.
TEST(SessionMemory, APlacementOffEveryScreenIsBroughtOntoOne) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    utWriteProfileString(QStringLiteral("Settings"), QStringLiteral("MainWndPos"),
                         QStringLiteral("0,1,-1,-1,-1,-1,5000,3000,5400,3300"));
    EXPECT_EQ(harness.Frame().RestoreWindowPlacement(QSize(1280, 800), kShowNormal), kShowNormal);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(screen.contains(harness.Frame().geometry()))
        << screen.width() << "x" << screen.height() << " screen";
    EXPECT_EQ(harness.Frame().size(), QSize(400, 300));
}

TEST(SessionMemory, AWindowClosedMaximisedIsSavedSo) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    MainFrame& frame = harness.Frame();
    frame.setGeometry(30, 40, 500, 400);
    frame.showMaximized();
    harness.ProcessEvents();
    frame.SaveWindowPlacement();
    const QString text =
        utGetProfileString(QStringLiteral("Settings"), QStringLiteral("MainWndPos"), QString());
    EXPECT_TRUE(text.startsWith(QStringLiteral("2,3,"))) << text.toStdString();
}

TEST(SessionMemory, ASavedJobEntersTheRecentFiles) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("sign.gvx"));
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    ASSERT_TRUE(harness.Run(kFileNew));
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
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n10\n100\n20\n0"
                   "\n10\n100\n"
                   "20\n50\n10\n0\n20\n50\n0\nENDSEC\n0\nEOF\n");
    }
    AppHarnessOptions options;
    options.arguments = {path};
    AppTestHarness harness(options);
    ASSERT_TRUE(harness.Start());
    ASSERT_TRUE(harness.App().HasCadDoc());
    harness.ProcessEvents();
    EXPECT_FALSE(harness.Frame().IsStartupMode()) << "not the start panel";
    EXPECT_TRUE(harness.Frame().IsPaneVisible(kDrawingPaneId));
}

} // namespace WindowPlacementAndRecentFilesTest
