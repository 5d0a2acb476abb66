/*
 * Runs the application's start-up in-process and checks what it leaves behind: message boxes,
 * seeded folders, loaded lists, window state and settings. Each test builds an AppTestHarness,
 * calls Start() and then inspects the harness, the main frame or process-wide objects such as the
 * post-processor list and the material block. Conditions that shape the environment go into
 * AppHarnessOptions before the harness is constructed; held keys, profile values and extra files
 * are set on the constructed harness before Start(). Message boxes are collected in Hooks().boxes
 * in the order they appear, so tests can compare their number, text and sequence. Tests that
 * change process-wide objects put them back or empty them, since those objects outlive a harness.
 */
#include "app/MainFrame.h"
#include "app/MainFrameTables.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/SimulationDisplaySettings.h"
#include "app/document/TolvaneSimulationShading.h"
#include "app/document/job/AppJob.h"
#include "calc/calcRecalculation.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPostProcessorList.h"
#include "machining/mcPostScriptEngine.h"
#include "support/AppTestHarness.h"
#include "text/txtFontList.h"
#include "text/txtTolvaneFont.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utSplashScreen.h"
#include "util/gui/utVirtualKey.h"
#include "util/utAppServices.h"
#include "util/utProfile.h"
#include "util/utSettings.h"
#include "util/utToolpathTolerances.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <set>

namespace TolvaneAppStartupTest {

namespace {
// The message is compared as a whole, markup and blank lines included, so any change of wording in
// the program has to be repeated here. The folder path goes between the two halves.
const QString kDataFolderMissingHead = QStringLiteral(
    "<h2><font color='maroon'>ERROR</font></h2>\n\nThe default user data location is missing ...\n\n<b>");
const QString kDataFolderMissingTail =
    QStringLiteral("</b>\n\nReinstalling the application should resolve this problem");

QString DataFolderMissingText(const QString& folder) {
    return kDataFolderMissingHead + folder + kDataFolderMissingTail;
}

// Names come out in the list's own order, which lets a caller check the sorting as well as the
// contents. The name is the one stated inside a definition, not its file name.
QStringList PostNames() {
    QStringList names;
    for (const mcPostPInfo& info : mcPostProcessorList::Instance().GetEntries())
        names << info.name;
    return names;
}

// The captions of a toolbox group's items, in order.
QStringList ItemTexts(TolvaneAppToolbox* toolbox, int groupId) {
    // An unknown group and a group without items both give an empty list, so a caller comparing
    // with a non-empty list catches either.
    QStringList texts;
    TolvaneAppToolboxGroup* group = toolbox->FindGroup(groupId);
    if (!group)
        return texts;
    // findChildren searches nested widgets too. Command items are tool buttons, while plain text
    // items are labels with the object name "text"; other labels, and any other widget, are passed
    // over.
    for (QWidget* w : group->frame->findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<QToolButton*>(w))
            texts << button->text();
        else if (auto* label = qobject_cast<QLabel*>(w);
                 label && label->objectName() == QLatin1String("text"))
            texts << label->text();
    }
    return texts;
}
} // namespace

// Each test's program starts as a new process would: a toolpath tolerance an earlier test set is
// forgotten with the rest of its settings.
TEST(TolvaneAppStartup, AToleranceSetByAnEarlierTestIsForgotten) {
    {
        // The inner block destroys the first harness before the second is built, which is what
        // makes the two starts stand for two separate tests. Checking the value while the first
        // still lives proves that the tolerance really was changed, so the later comparison with
        // the factory value means something.
        AppTestHarness earlier;
        ASSERT_TRUE(earlier.Start());
        SetDefaultToolpathTolerance(0.05, true, true, kTolerance2d);
        ASSERT_NEAR(GetDefaultToolpathTolerance(true, kTolerance2d), 0.05, 1e-6);
    }
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    EXPECT_EQ(GetDefaultToolpathTolerance(false, kTolerance2d), kFactoryToolpathToleranceInch);
}

TEST(TolvaneAppStartup, ProjectFilesAreRegisteredToOpenWithTheProgram) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // Ends the test before any registration file is opened if the data directory lies outside the
    // current home, so the checks below can't be satisfied by files of the account running the
    // tests.
    ASSERT_TRUE(data.startsWith(QDir::homePath())) << "the test's own home";
    QFile launcher(data + QStringLiteral("/applications/gravix-pro-document.desktop"));
    ASSERT_TRUE(launcher.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(launcher.readAll());
    // arg() replaces only the numbered marker %1, so %f stays in the expected text as the desktop
    // entry's placeholder for the opened file. The quotes keep a program path with spaces in one
    // piece.
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"%1\" %f").arg(QCoreApplication::applicationFilePath())))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("MimeType=application/x-gravix-project;")));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/mime/packages/gravix-pro-document.xml")));
    // The default application is looked up in the configuration directory, not in the data
    // directory that holds the launcher and the MIME package.
    QFile apps(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list"));
    ASSERT_TRUE(apps.open(QIODevice::ReadOnly));
    EXPECT_TRUE(apps.readAll().contains("application/x-gravix-project=gravix-pro-document.desktop;"));
}

TEST(TolvaneAppStartup, MissingDataFolderWithoutCtrlEndsAfterTheMessage) {
    AppHarnessOptions options;
    options.userDataFolder = false;
    AppTestHarness harness(options);
    EXPECT_FALSE(harness.Start());
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_EQ(harness.Hooks().boxes[0].text, DataFolderMissingText(harness.DataFolder()));
    // Without Ctrl the folder must not be made as a side effect of reporting it. The missing frame
    // and the empty post-processor list below show that start-up stopped there and did not carry
    // on with later steps.
    EXPECT_FALSE(QFileInfo(harness.DataFolder()).isDir());
    EXPECT_EQ(harness.App().GetMainFrame(), nullptr) << "start-up ends before the main frame";
    EXPECT_EQ(mcPostProcessorList::Instance().GetCount(), 0);
}

TEST(TolvaneAppStartup, MissingDataFolderWithCtrlIsMadeAndStartupGoesOn) {
    AppHarnessOptions options;
    options.userDataFolder = false;
    AppTestHarness harness(options);
    // The held key is what turns the fatal message into an offer to make the folder; the message
    // itself is the same as without it.
    harness.Hooks().keysDown = {VK_CONTROL};
    EXPECT_TRUE(harness.Start());
    // Only the first box is fixed here, so later steps may add messages of their own without
    // failing this test.
    ASSERT_GE(harness.Hooks().boxes.size(), 1u);
    EXPECT_EQ(harness.Hooks().boxes[0].text, DataFolderMissingText(harness.DataFolder()));
    EXPECT_TRUE(QFileInfo(harness.DataFolder()).isDir());
}

TEST(TolvaneAppStartup, DataFolderThatCannotBeMadeEndsWithItsMessage) {
    AppHarnessOptions options;
    options.userDataFolder = false;
    AppTestHarness harness(options);
    // A file where a parent folder of the data folder belongs.
    QDir dataParent = QFileInfo(harness.DataFolder()).dir();
    // The blocker is two levels above the data folder: for /h/a/b/data the parent is /h/a/b and
    // the blocker /h/a. With a plain file at that path no directory can be created below it,
    // whatever rights the test runs with.
    const QString blocker = QFileInfo(dataParent.path()).path();
    // An existing directory has to go first, as a file can't be opened for writing at a path that
    // is a directory. The mkpath that follows makes sure the file's own parent exists.
    QDir(blocker).removeRecursively();
    QDir().mkpath(QFileInfo(blocker).path());
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    harness.Hooks().keysDown = {VK_CONTROL};
    EXPECT_FALSE(harness.Start());
    // Box 0 is the missing-folder message, which comes before the attempt to create the folder;
    // box 1 reports that the attempt failed.
    ASSERT_EQ(harness.Hooks().boxes.size(), 2u);
    EXPECT_EQ(harness.Hooks().boxes[1].text, QStringLiteral("Failed to create data location"));
    QFile::remove(blocker);
}

TEST(TolvaneAppStartup, MissingResourceBundleEndsWithItsMessage) {
    AppHarnessOptions options;
    options.resourceBundle = false;
    AppTestHarness harness(options);
    EXPECT_FALSE(harness.Start());
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_EQ(harness.Hooks().boxes[0].text,
              QStringLiteral("Error - Failed to load resource DLL \nGravixProRes.rcc"));
    EXPECT_EQ(harness.App().GetMainFrame(), nullptr);
}

TEST(TolvaneAppStartup, FirstStartSeedsPostPAndListsTheShippedDefinitions) {
    AppTestHarness harness;
    const QString userPostP = QDir(harness.DataFolder()).filePath(QStringLiteral("PostP"));
    // Checked before Start() so that the definitions counted afterwards can only have been put
    // there by start-up.
    ASSERT_FALSE(QFileInfo::exists(userPostP)) << "the user's data folder starts empty";
    ASSERT_TRUE(harness.Start());
    EXPECT_TRUE(harness.Hooks().boxes.empty());
    // Four families, each in inch and mm, give the eight files, and the same eight appear by name
    // in the list below. Adding a shipped definition means changing both expectations.
    EXPECT_EQ(QDir(userPostP).entryList({QStringLiteral("*.pp")}, QDir::Files).size(), 8);
    EXPECT_EQ(
        PostNames(),
        (QStringList{QStringLiteral("Generic G-code (inch)"), QStringLiteral("Generic G-code (mm)"),
                     QStringLiteral("Generic G-code arcs (inch)"), QStringLiteral("Generic G-code arcs (mm)"),
                     QStringLiteral("Grbl (inch)"), QStringLiteral("Grbl (mm)"),
                     QStringLiteral("LinuxCNC (inch)"), QStringLiteral("LinuxCNC (mm)")}));
}

// Stored toolpaths of every strategy can be recalculated once the program has started.
TEST(TolvaneAppStartup, RegistersTheRecalculationDriverOfEveryStrategy) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    // Drivers are found by form name, so these strings must match the registered names exactly. A
    // failure prints the form whose driver is missing.
    for (const char* form :
         {"uiProfileMachineForm", "GravixFlatToolpathDialog", "uiPocketMachineForm", "uiDrillForm"})
        EXPECT_NE(calcAppRecalcDrivers().Find(QString::fromLatin1(form)), nullptr) << form;
}

TEST(TolvaneAppStartup, ShippedSingleLineFontsAreListedAndUnreadableOnesSkipped) {
    AppTestHarness harness;
    const QString fonts = QDir(harness.ProgramFolder()).filePath(QStringLiteral("data/Fonts"));
    ASSERT_TRUE(QDir().mkpath(fonts));
    txtFontFields fields;
    fields.name = QStringLiteral("Engraver");
    // A real font file is written through the font class itself, so the test follows the file
    // format if that changes. The junk file beside it has the same extension and is therefore a
    // candidate for loading too.
    txtTolvaneFont font(fields, 0);
    ASSERT_TRUE(font.SaveFontFile(QDir(fonts).filePath(QStringLiteral("Engraver.zfont"))));
    QFile junk(QDir(fonts).filePath(QStringLiteral("Broken.zfont")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a font");
    junk.close();
    ASSERT_TRUE(harness.Start());
    // Exactly one entry proves both halves: the good font was read, and the broken one neither
    // added an entry nor stopped the start.
    ASSERT_EQ(GetAppFontList().Entries().size(), 1u);
    EXPECT_EQ(GetAppFontList().Entries()[0].name, QStringLiteral("Engraver"));
}

TEST(TolvaneAppStartup, UsersOwnDefinitionIsNeverOverwritten) {
    AppTestHarness harness;
    const QString userPostP = QDir(harness.DataFolder()).filePath(QStringLiteral("PostP"));
    QDir().mkpath(userPostP);
    // The file carries the name of a shipped definition but states a different POST_NAME. The list
    // therefore tells which of the two was loaded: "My Grbl" for the user's file, "Grbl (mm)" if
    // seeding had replaced it.
    QFile mine(QDir(userPostP).filePath(QStringLiteral("Grbl_mm.pp")));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("POST_NAME = \"My Grbl\"\nFILE_EXTENSION = \"nc\"\nUNITS = MM\nbegin HEADER\n\"%\"\nbegin "
               "FEED_MOVE\n\"G1\"\n");
    // Closing writes out the buffered text, which has to be on disk before start-up reads the
    // folder.
    mine.close();
    ASSERT_TRUE(harness.Start());
    EXPECT_TRUE(PostNames().contains(QStringLiteral("My Grbl")));
    EXPECT_FALSE(PostNames().contains(QStringLiteral("Grbl (mm)")));
}

TEST(TolvaneAppStartup, DefinitionWithScriptSectionLoads) {
    AppTestHarness harness;
    // Placed among the shipped definitions in the program folder, so it has to pass through the
    // seeding as well as the reader.
    QFile scripted(QDir(harness.ProgramFolder()).filePath(QStringLiteral("data/PostP/Scripted.pp")));
    ASSERT_TRUE(scripted.open(QIODevice::WriteOnly));
    scripted.write("POST_NAME = \"Scripted\"\nFILE_EXTENSION = \"nc\"\nUNITS = MM\n"
                   "SCRIPT\nfunction main()\n  return true\nend\nENDSCRIPT\n"
                   "begin HEADER\n\"%\"\nbegin FEED_MOVE\n\"G1\"\n");
    scripted.close();
    // The engine is process-wide and may be left from an earlier test. Clearing it first means
    // that a non-null engine after Start() can only come from this start.
    mcPostScriptEngine* before = mcSetPostScriptEngine(nullptr);
    ASSERT_TRUE(harness.Start());
    // front() is evaluated only when the expectation fails, which is when there is at least one
    // box, so it is not called on an empty list.
    EXPECT_TRUE(harness.Hooks().boxes.empty()) << qPrintable(harness.Hooks().boxes.front().text);
    EXPECT_TRUE(PostNames().contains(QStringLiteral("Scripted")));
    // The definition's script runs: start-up registered the engine.
    mcPostScriptEngine* engine = mcGetPostScriptEngine();
    ASSERT_NE(engine, nullptr);
    std::unique_ptr<mcPostScriptState> state = engine->OpenState();
    ASSERT_NE(state, nullptr);
    mcPostScriptSection section;
    // A section holds just the lines between SCRIPT and ENDSCRIPT, without the markers, so this is
    // the same script as in the definition written above.
    section.lines = {"function main()", "  return true", "end"};
    EXPECT_TRUE(state->RunSection(section));
    if (!mcGetPostScriptEngine())
        mcSetPostScriptEngine(before);
}

TEST(TolvaneAppStartup, NoDefinitionAnywhereEndsTheStart) {
    AppHarnessOptions options;
    options.shippedPostP = false;
    AppTestHarness harness(options);
    EXPECT_FALSE(harness.Start());
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_TRUE(harness.Hooks().boxes[0].text.contains(QStringLiteral("No post processors were loaded")));
}

// The post-processors are read while the window is built, but what the reading says is shown
// where the start reaches them: after the messages of the steps before, such as the missing
// PostScript fonts, whichever the reader finished first.
TEST(TolvaneAppStartup, PostProcessorMessagesComeAfterTheEarlierStepsMessages) {
    AppHarnessOptions options;
    options.shippedPostP = false;
    // Two conditions that each raise a message are set up together, so that their order can be
    // seen. The fonts alone do not end the start; the missing post-processors do, which is why
    // Start() is false.
    options.missingPostScriptFonts = 13;
    AppTestHarness harness(options);
    utWriteProfileInt(QStringLiteral("Settings"), QStringLiteral("ShowSplashScreen"), 0);
    EXPECT_FALSE(harness.Start());
    const auto& boxes = harness.Hooks().boxes;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("fonts-urw-base35")));
    EXPECT_TRUE(boxes[1].text.contains(QStringLiteral("No post processors were loaded")));
}

// The shipped textures are copied into the user's folder (a user's own file kept) and listed;
// with no texture anywhere the start ends with the message naming the user's folder.  The stored
// texture index and quality are taken once the list is known.
TEST(TolvaneAppStartup, FirstStartSeedsAndListsTheTexturesAndEndsWithoutAny) {
    for (bool shipped : {true, false}) {
        SCOPED_TRACE(shipped ? "shipped" : "none");
        AppHarnessOptions options;
        options.shippedTextures = shipped;
        AppTestHarness harness(options);
        const QString woods = harness.DataFolder() + QStringLiteral("/BitmapTextures/01_Woods");
        if (shipped) {
            // The user's Oak.bmp exists before start-up copies the shipped textures, so the
            // copying meets a file of the same name. Its content is not a picture, which makes an
            // overwrite easy to detect at the end.
            ASSERT_TRUE(QDir().mkpath(woods));
            QFile own(woods + QStringLiteral("/Oak.bmp"));
            ASSERT_TRUE(own.open(QIODevice::WriteOnly));
            own.write("the user's own");
        }
        // This is a reference to process-wide settings, so the values of this start are copied out
        // and the old ones put back before any assertion can leave the function. Moving the
        // restore below the checks would let a failure or the continue carry the changed values
        // into the next round.
        SimulationDisplaySettings& settings = GetAppShadingSettings();
        const SimulationDisplaySettings before = settings;
        const QString section = QString::fromLatin1(SimulationDisplaySettings::kSection);
        // Written after the harness is constructed and before Start(), which reads them.
        utSettings::SetValue(section, QStringLiteral("DefaultMaterialIndex"), 4);
        utSettings::SetValue(section, QStringLiteral("SimulationQuality"), 2);
        EXPECT_EQ(harness.Start(), shipped);
        const SimulationDisplaySettings started = settings;
        settings = before;
        const TolvaneTextureList& list = GetAppSimulationShading().Textures();
        if (!shipped) {
            ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
            EXPECT_TRUE(
                harness.Hooks().boxes[0].text.contains(QStringLiteral("No shading textures were loaded")));
            EXPECT_TRUE(harness.Hooks().boxes[0].text.contains(harness.DataFolder() +
                                                               QStringLiteral("/BitmapTextures")));
            continue;
        }
        EXPECT_TRUE(harness.Hooks().boxes.empty());
        // The index counts every line of the list, headings included: 0 is the solid colour, 1 the
        // Woods heading, 2 Oak, 3 Pine and 4 Walnut. Adding a texture or group in front of Walnut
        // shifts this number.
        EXPECT_EQ(started.textureIndex, 4) << "   Walnut";
        EXPECT_EQ(started.quality, 2);
        EXPECT_EQ(list.names, (QStringList{QStringLiteral("Use Solid Color"), QStringLiteral("Woods"),
                                           QStringLiteral("   Oak"), QStringLiteral("   Pine"),
                                           QStringLiteral("   Walnut")}));
        QFile own(woods + QStringLiteral("/Oak.bmp"));
        ASSERT_TRUE(own.open(QIODevice::ReadOnly));
        EXPECT_EQ(own.readAll(), QByteArray("the user's own"));
    }
}

TEST(TolvaneAppStartup, PlainStartShowsOnlyTheStartupPane) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    MainFrame& frame = harness.Frame();
    EXPECT_FALSE(harness.App().HasCadDoc());
    EXPECT_TRUE(frame.IsStartupMode());
    EXPECT_TRUE(frame.IsPaneVisible(kStartupPaneId));
    EXPECT_FALSE(frame.IsPaneVisible(kDrawingPaneId));
    EXPECT_FALSE(frame.IsPaneVisible(kToolpathPaneId));
    EXPECT_TRUE(frame.statusBar()->isHidden());
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Gravix Pro"));
    TolvaneAppToolbox* startup = frame.StartupToolbox();
    ASSERT_EQ(startup->Groups().size(), 2u);
    EXPECT_EQ(startup->Groups()[0]->groupId, kStartupTasksGroupId);
    EXPECT_EQ(startup->Groups()[0]->caption->text(), QStringLiteral("Startup Tasks"));
    // The ids stand in the same order as the captions checked next, so the first belongs to "New"
    // and the second to "Open".
    EXPECT_EQ(startup->Groups()[0]->commandIds, (std::vector<int>{57600, 57601}));
    EXPECT_EQ(ItemTexts(startup, kStartupTasksGroupId),
              (QStringList{QStringLiteral("New"), QStringLiteral("Open")}));
    EXPECT_EQ(startup->Groups()[1]->caption->text(), QStringLiteral("Recently opened files ..."));
    // With no recent files the group still holds one item, a text label instead of a button, which
    // ItemTexts picks up by its object name.
    EXPECT_EQ(ItemTexts(startup, kRecentFilesGroupId),
              QStringList{QStringLiteral("No recently opened files")});
    EXPECT_FALSE(startup->HasActiveForm());
}

TEST(TolvaneAppStartup, RecentFilesAreListedByNameWithTheirPaths) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    harness.App().AddToRecentFiles(QStringLiteral("/jobs/c.gvx"));
    harness.App().AddToRecentFiles(QStringLiteral("/jobs/b.gvx"));
    harness.App().AddToRecentFiles(QStringLiteral("/work/a.gvx"));
    MainFrame& frame = harness.Frame();
    // The group was filled during start-up with the "no files" text, so it has to be filled again
    // after the additions for them to show.
    ASSERT_TRUE(frame.FillRecentFilesGroup());
    TolvaneAppToolboxGroup* group = frame.StartupToolbox()->FindGroup(kRecentFilesGroupId);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->commandIds, (std::vector<int>{57616, 57617, 57618}));
    EXPECT_EQ(ItemTexts(frame.StartupToolbox(), kRecentFilesGroupId),
              (QStringList{QStringLiteral("a.gvx"), QStringLiteral("b.gvx"), QStringLiteral("c.gvx")}));
    // An item's object name is "item" followed by its command id, which gives access to the button
    // itself. The caption shows only the file name; the full path is in the tooltip.
    auto* first = group->frame->findChild<QToolButton*>(QStringLiteral("item57616"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->toolTip(), QStringLiteral("/work/a.gvx"));
}

TEST(TolvaneAppStartup, MaterialBlockReadsTheNewFileSection) {
    utWriteProfileBool(QStringLiteral("NewFileMaterialBlock"), QStringLiteral("InMM"), true);
    {
        // Written through the program's own profile once it has named itself.
        AppTestHarness probe;
        ASSERT_TRUE(probe.Start());
        GetAppMaterialBlock().Setup(true, 600.0, 400.0, 18.0, CENTRE, gePoint2(0.0, 0.0), Z_BOTTOM);
        GetAppMaterialBlock().SaveToRegistry(QStringLiteral("NewFileMaterialBlock"));
        // The block in memory is emptied after saving, and its unit is switched away from mm
        // before the second start. Without both steps the final checks would pass on leftover
        // values even if nothing had been read from the settings.
        GetAppMaterialBlock().SetEmpty();
        EXPECT_TRUE(GetAppMaterialBlock().IsEmpty());
        // A second start in the same settings reads the block back.
        probe.App().ExitInstance();
        GetAppMaterialBlock().SetInMM(false, false);
        TolvaneAppOptions again;
        again.programFolder = probe.ProgramFolder();
        // The second program is built directly instead of through a harness, so its options are
        // filled in here: the same program folder, and no window on screen.
        again.showMainWindow = false;
        TolvaneApp second(again);
        ASSERT_TRUE(second.InitInstance());
        second.ExitInstance();
    }
    // The block belongs to the process and not to either program, so it can still be examined
    // after both have ended. It is emptied at the end so that later tests do not inherit it.
    const mcMaterialBlock& block = GetAppMaterialBlock();
    EXPECT_TRUE(block.IsInMM());
    EXPECT_DOUBLE_EQ(block.GetWidth(), 600.0);
    EXPECT_DOUBLE_EQ(block.GetHeight(), 400.0);
    EXPECT_DOUBLE_EQ(block.GetThickness(), 18.0);
    EXPECT_EQ(block.GetXYOrigin(), CENTRE);
    EXPECT_EQ(block.GetZOrigin(), Z_BOTTOM);
    GetAppMaterialBlock().SetEmpty();
}

} // namespace TolvaneAppStartupTest

namespace TolvaneAppStartupTest {

TEST(TolvaneAppStartup, SplashFollowsSettingsNoSplashFileAndKeys) {
    struct Case {
        const char* name;
        bool noSplashFile;
        int showSplashSetting;
        std::set<int> keys;
        bool shows;
    };
    // Any one of the setting, the NoSplash file or Shift and Ctrl together is enough to suppress
    // the splash. Shift alone is included to show that both keys are needed.
    const Case cases[] = {
        {"plain", false, 1, {}, true},         {"setting off", false, 0, {}, false},
        {"NoSplash.txt", true, 1, {}, false},  {"Shift+Ctrl", false, 1, {VK_SHIFT, VK_CONTROL}, false},
        {"Shift", false, 1, {VK_SHIFT}, true},
    };
    for (const Case& c : cases) {
        AppHarnessOptions options;
        options.noSplashFile = c.noSplashFile;
        AppTestHarness harness(options);
        utWriteProfileInt(QStringLiteral("Settings"), QStringLiteral("ShowSplashScreen"),
                          c.showSplashSetting);
        harness.Hooks().keysDown = c.keys;
        EXPECT_TRUE(harness.Start()) << c.name;
        EXPECT_EQ(harness.App().SplashWasShown(), c.shows) << c.name;
        EXPECT_EQ(GetSplashWindow(), nullptr) << c.name << ": the splash is closed when start-up ends";
    }
}

// Most standard PostScript fonts missing: the splash shows even with the splash setting off, the
// fonts are made from the system's TrueType fonts where it has them, and when most are still
// missing the user is told which package brings them; "SkipFontInit" skips the check.
TEST(TolvaneAppStartup, MissingPostScriptFontsShowTheSplashAndNameThePackage) {
    struct Case {
        const char* name;
        int missing;
        int skipFontInit;
        bool noSplashFile;
        bool splash;
        bool told;
        bool trueType = false;
        int made = 0;
    };
    // The limit is more than half of the 13 fonts: 7 missing triggers the check's actions, 6 does
    // not. The NoSplash file hides only the splash, not the message, while SkipFontInit suppresses
    // both. When the 7 missing fonts can all be made, the splash still shows but no message
    // follows, as nothing is missing any more.
    const Case cases[] = {
        {"7 of 13 missing", 7, 0, false, true, true},
        {"6 of 13 missing", 6, 0, false, false, false},
        {"NoSplash.txt still wins", 13, 0, true, false, true},
        {"SkipFontInit", 13, 1, false, false, false},
        // Courier and Helvetica are made from Liberation Mono and Sans.
        {"7 missing, made from TrueType", 7, 0, false, true, false, true, 7},
        {"6 missing are not made", 6, 0, false, false, false, true, 0},
    };
    // Entries 0 and 4 of the standard font list serve as probes for the two families the
    // conversion case needs. If the system has no TrueType file for either, the cases with
    // trueType set are skipped and the others still run.
    const bool liberation = !FontconfigTrueTypeFile(kPScriptStandardFonts[0]).isEmpty() &&
                            !FontconfigTrueTypeFile(kPScriptStandardFonts[4]).isEmpty();
    for (const Case& c : cases) {
        if (c.trueType && !liberation)
            continue; // fonts-liberation2 is not installed
        AppHarnessOptions options;
        options.noSplashFile = c.noSplashFile;
        options.missingPostScriptFonts = c.missing;
        options.postScriptTrueTypeSources = c.trueType;
        AppTestHarness harness(options);
        utWriteProfileInt(QStringLiteral("Settings"), QStringLiteral("ShowSplashScreen"), 0);
        utWriteProfileInt(QStringLiteral("Settings"), QStringLiteral("SkipFontInit"), c.skipFontInit);
        // Missing fonts never end the start, even when the user is told about them.
        EXPECT_TRUE(harness.Start()) << c.name;
        EXPECT_EQ(harness.App().SplashWasShown(), c.splash) << c.name;
        const bool told =
            std::any_of(harness.Hooks().boxes.begin(), harness.Hooks().boxes.end(), [](const auto& box) {
                return box.text.contains(QStringLiteral("fonts-urw-base35"));
            });
        EXPECT_EQ(told, c.told) << c.name;
        // Counts the converted files in the program's font folder. It must be 0 for the cases
        // without TrueType sources, and also with 6 missing, where sources exist but the limit is
        // not reached.
        EXPECT_EQ(QDir(PScriptFontFolder(harness.ProgramFolder())).entryList(QDir::Files).size(), c.made)
            << c.name;
    }
}

} // namespace TolvaneAppStartupTest

namespace TolvaneAppStartupTest {

TEST(TolvaneAppStartup, NumericBoxLettersReadTheJobsMaterial) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    GetAppMaterialBlock().Setup(true, 610.0, 305.0, 19.0, BLC, gePoint2(0.0, 0.0), Z_TOP);
    // W and T stand for the block's width and thickness: 610 / 2 + 19 = 324.
    EXPECT_EQ(CFL_Calc::Evaluate(QStringLiteral("W/2+T=")), QStringLiteral("324"));
    // With an empty block the letters count as 0 instead of making the expression fail. Emptying
    // it also keeps this job's sizes out of later tests.
    GetAppMaterialBlock().SetEmpty();
    EXPECT_EQ(CFL_Calc::Evaluate(QStringLiteral("W+H+T=")), QStringLiteral("0"));
}

} // namespace TolvaneAppStartupTest
