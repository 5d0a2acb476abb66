// What the program remembers of the user's session: the window's place and size, and the jobs
// saved in the recent-files list; a drawing named on the command line opens on the drawing tab.
#include "app/MainFrame.h"
#include "app/MainFrameTables.h"
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "support/AppTestHarness.h"

#include <gtest/gtest.h>

#include <QFile>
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
