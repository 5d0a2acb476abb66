/*
 * Checks three start-up decisions that work on plain values and folders: whether the splash
 * picture shows, how wide the toolbox becomes, and which shipped files are copied to the user's
 * folder. The splash and width tests run tables of cases through one loop, so a new rule is mostly
 * a new row. The seeding tests build a shipped and a user folder in temporary directories that are
 * removed when the test ends, and then compare both the returned count and the files' contents.
 */
#include "app/StartupSteps.h"
#include "util/gui/utVirtualKey.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <set>

namespace StartupStepsTest {

namespace {
struct SplashCase {
    const char* name;
    SplashInputs in;
    bool shows;
};

// The arguments are positional, so a table row reads fonts, setting, application default, NoSplash
// file, Shift, Ctrl. For example (false, 1, true, false, true, true) is an ordinary start with
// both keys held.
SplashInputs Inputs(bool fonts, int setting, bool appDefault, bool noSplash, bool shift, bool ctrl) {
    SplashInputs in;
    in.fontPreparation = fonts;
    in.showSplashSetting = setting;
    in.appDefaultShowSplash = appDefault;
    in.noSplashFile = noSplash;
    in.shiftDown = shift;
    in.ctrlDown = ctrl;
    return in;
}

// The parent folder must exist, as QFile does not make it. A failed ASSERT_TRUE leaves only this
// helper, not the test that called it. The file is flushed and closed when it goes out of scope.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty, so a comparison with the expected text fails
// instead of stopping the test.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

TEST(SplashDecision, FollowsSettingsFileAndKeys) {
    const SplashCase cases[] = {
        {"plain start", Inputs(false, 1, true, false, false, false), true},
        {"setting off", Inputs(false, 0, true, false, false, false), false},
        {"app default off", Inputs(false, 1, false, false, false, false), false},
        {"NoSplash.txt", Inputs(false, 1, true, true, false, false), false},
        {"Shift+Ctrl", Inputs(false, 1, true, false, true, true), false},
        {"Shift alone", Inputs(false, 1, true, false, true, false), true},
        {"Ctrl alone", Inputs(false, 1, true, false, false, true), true},
        {"fonts ignore the setting", Inputs(true, 0, true, false, false, false), true},
        {"fonts ignore the app default", Inputs(true, 1, false, false, false, false), true},
        {"fonts and NoSplash.txt", Inputs(true, 0, false, true, false, false), false},
        {"fonts and Shift+Ctrl", Inputs(true, 1, true, false, true, true), false},
    };
    for (const SplashCase& c : cases)
        EXPECT_EQ(ShouldShowSplash(c.in), c.shows) << c.name;
}

TEST(SplashDecision, AsksForTheKeysOnlyWhenTheyCanKeepTheSplashAway) {
    struct Case {
        const char* name;
        SplashInputs in;
        std::set<int> keysDown;
        bool shows;
        // How often the key callback must be called: 0 when the settings or the file have already
        // decided, otherwise 2, once for Shift and once for Ctrl, even when neither is down.
        int keyQuestions;
    };
    const Case cases[] = {
        {"switched off", Inputs(false, 0, true, false, false, false), {}, false, 0},
        {"off by default", Inputs(false, 1, false, false, false, false), {}, false, 0},
        {"NoSplash.txt", Inputs(true, 1, true, true, false, false), {}, false, 0},
        {"on", Inputs(false, 1, true, false, false, false), {}, true, 2},
        {"on, Shift+Ctrl held",
         Inputs(false, 1, true, false, false, false),
         {VK_SHIFT, VK_CONTROL},
         false,
         2},
        {"fonts, Shift held", Inputs(true, 0, true, false, false, false), {VK_SHIFT}, true, 2},
        {"fonts, Shift+Ctrl held",
         Inputs(true, 0, true, false, false, false),
         {VK_SHIFT, VK_CONTROL},
         false,
         2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        int questions = 0;
        // The held keys come from this callback here, so the two key flags in the inputs stay
        // false in every row.
        const bool shows = ShouldShowSplash(test.in, [&](int key) {
            ++questions;
            return test.keysDown.count(key) != 0;
        });
        EXPECT_EQ(shows, test.shows);
        EXPECT_EQ(questions, test.keyQuestions);
    }
}

TEST(ToolboxWidthString, WidensOnlyWithinItsLimits) {
    struct Case {
        const char* text;
        int width;
        bool found;
    };
    // The rows pin both limits: 240 is raised to 245, 499 is taken as it is, and 500 falls back to
    // 245. The found flag reports the key and not a usable number, so an empty value gives 245
    // with found true, while TOOLBOX_WIDTH gives 245 with found false.
    const Case cases[] = {
        {"TOOLBOX_TAB_WIDTH=240", 245, true},      {"TOOLBOX_TAB_WIDTH=300", 300, true},
        {"TOOLBOX_TAB_WIDTH=499", 499, true},      {"TOOLBOX_TAB_WIDTH=500", 245, true},
        {"TOOLBOX_TAB_WIDTH=246", 246, true},      {"TOOLBOX_TAB_WIDTH=245", 245, true},
        {"xx TOOLBOX_TAB_WIDTH=320px", 320, true}, {"TOOLBOX_TAB_WIDTH=", 245, true},
        {"TOOLBOX_WIDTH=300", 245, false},         {"", 245, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a call that leaves it unwritten fails.
        bool found = !c.found;
        EXPECT_EQ(ToolboxWidthFromString(QString::fromLatin1(c.text), kDefaultToolboxWidth, &found), c.width)
            << c.text;
        EXPECT_EQ(found, c.found) << c.text;
    }
}

TEST(UserFolderSeeding, CopiesMissingFilesAndNeverOverwrites) {
    QTemporaryDir shipped, user;
    WriteFile(QDir(shipped.path()).filePath(QStringLiteral("A.pp")), "shipped A");
    WriteFile(QDir(shipped.path()).filePath(QStringLiteral("B.pp")), "shipped B");
    const QString userPostP = QDir(user.path()).filePath(QStringLiteral("PostP"));
    QDir().mkpath(userPostP);
    WriteFile(QDir(userPostP).filePath(QStringLiteral("B.pp")), "the user's B");

    // The result counts copied files: A.pp is missing and copied, B.pp exists and is left alone,
    // so 1.
    EXPECT_EQ(SeedUserFolder(shipped.path(), userPostP), 1);
    EXPECT_EQ(ReadFile(QDir(userPostP).filePath(QStringLiteral("A.pp"))), "shipped A");
    EXPECT_EQ(ReadFile(QDir(userPostP).filePath(QStringLiteral("B.pp"))), "the user's B");
    EXPECT_EQ(SeedUserFolder(shipped.path(), userPostP), 0) << "a second start copies nothing";
}

TEST(UserFolderSeeding, SubFoldersAreCopiedToo) {
    QTemporaryDir shipped, user;
    QDir(shipped.path()).mkpath(QStringLiteral("01_Woods"));
    WriteFile(QDir(shipped.path()).filePath(QStringLiteral("01_Woods/Oak.bmp")), "shipped oak");
    WriteFile(QDir(shipped.path()).filePath(QStringLiteral("01_Woods/Pine.bmp")), "shipped pine");
    const QString woods = QDir(user.path()).filePath(QStringLiteral("BitmapTextures/01_Woods"));
    QDir().mkpath(woods);
    WriteFile(QDir(woods).filePath(QStringLiteral("Oak.bmp")), "the user's oak");
    // Files in subfolders count too. Oak.bmp is already there and Pine.bmp is not, which gives 1.
    EXPECT_EQ(SeedUserFolder(shipped.path(), QDir(user.path()).filePath(QStringLiteral("BitmapTextures"))),
              1);
    EXPECT_EQ(ReadFile(QDir(woods).filePath(QStringLiteral("Pine.bmp"))), "shipped pine");
    EXPECT_EQ(ReadFile(QDir(woods).filePath(QStringLiteral("Oak.bmp"))), "the user's oak");
}

TEST(UserFolderSeeding, MakesTheUsersFolder) {
    QTemporaryDir shipped, user;
    WriteFile(QDir(shipped.path()).filePath(QStringLiteral("A.pp")), "A");
    // Neither "deeper" nor "PostP" exists yet, so the whole path has to be made before the copy.
    const QString userPostP = QDir(user.path()).filePath(QStringLiteral("deeper/PostP"));
    EXPECT_EQ(SeedUserFolder(shipped.path(), userPostP), 1);
    EXPECT_TRUE(QFile::exists(QDir(userPostP).filePath(QStringLiteral("A.pp"))));
}

TEST(UserFolderSeeding, UnmakeableFolderIsReported) {
    QTemporaryDir shipped, user;
    const QString blocker = QDir(user.path()).filePath(QStringLiteral("file"));
    WriteFile(blocker, "not a folder");
    // No folder can be made below an ordinary file. The answer is -1, because 0 already means that
    // nothing needed copying.
    EXPECT_EQ(SeedUserFolder(shipped.path(), blocker + QStringLiteral("/PostP")), -1);
}

} // namespace StartupStepsTest
