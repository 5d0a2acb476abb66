// A file named on the command line opens at start-up as File > Open would; one that cannot be
// opened ends the start after its reader has said why.
#include "app/MainFrame.h"
#include "app/MainFrameTables.h"
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "support/AppTestHarness.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace TolvaneAppCommandLineTest {

namespace {
// A millimetre drawing holding one 100 x 50 rectangle.
const QByteArray kDrawing =
    "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n10\n100\n20\n0\n10\n100\n20\n50\n"
    "10\n0\n20\n50\n0\nENDSEC\n0\nEOF\n";

AppHarnessOptions WithArguments(const QStringList& arguments) {
    AppHarnessOptions options;
    options.arguments = arguments;
    return options;
}
} // namespace

TEST(CommandLine, OptionsAloneOpenNothing) {
    AppTestHarness harness(WithArguments({QStringLiteral("-platform"), QStringLiteral("offscreen")}));
    ASSERT_TRUE(harness.Start());
    EXPECT_FALSE(harness.App().HasCadDoc());
}

TEST(CommandLine, ANamedDrawingOpensAsTheJob) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("plate.dxf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kDrawing);
    file.close();
    AppTestHarness harness(WithArguments({QStringLiteral("-style"), QStringLiteral("fusion"), path}));
    ASSERT_TRUE(harness.Start());
    ASSERT_TRUE(harness.App().HasCadDoc());
    EXPECT_EQ(harness.App().GetTolvaneCadDoc()->GetPathName(), path);
}

TEST(CommandLine, ANamedProjectOpensOnTheDrawingTab) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("sign.gvx"));
    {
        AppTestHarness writer;
        ASSERT_TRUE(writer.Start());
        ASSERT_TRUE(writer.Run(57600));
        ASSERT_TRUE(writer.App().GetTolvaneCadDoc()->WriteNativeFile(path));
    }
    AppTestHarness harness(WithArguments({path}));
    ASSERT_TRUE(harness.Start());
    ASSERT_TRUE(harness.App().HasCadDoc());
    EXPECT_FALSE(harness.Frame().IsStartupMode());
    EXPECT_TRUE(harness.Frame().IsPaneVisible(kDrawingPaneId));
    EXPECT_TRUE(harness.Frame().IsPaneCollapsed(kToolpathPaneId));
}

TEST(CommandLine, AFileThatCannotBeOpenedEndsTheStart) {
    QTemporaryDir folder;
    AppTestHarness harness(WithArguments({folder.filePath(QStringLiteral("missing.gvx"))}));
    EXPECT_FALSE(harness.Start());
    EXPECT_FALSE(harness.Hooks().boxes.empty()) << "the reader says why";
}
// The start registers the project files' type once its window shows; one that ends early on the
// command line registers it too.
TEST(CommandLine, AStartEndedByAFileThatCannotBeOpenedStillRegistersProjectFiles) {
    QTemporaryDir folder;
    // Made first: it points the user's folders into the test's own home.
    AppTestHarness harness(WithArguments({folder.filePath(QStringLiteral("missing.gvx"))}));
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_TRUE(data.startsWith(QDir::homePath())) << "the test's own home";
    const QString launcher = data + QStringLiteral("/applications/gravix-pro-document.desktop");
    QFile::remove(launcher);
    ASSERT_FALSE(QFileInfo::exists(launcher));
    EXPECT_FALSE(harness.Start());
    EXPECT_TRUE(QFileInfo::exists(launcher));
}
} // namespace TolvaneAppCommandLineTest
