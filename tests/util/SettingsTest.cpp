/*
 * Checks the profile functions, utSettings and utSettingsBatch by writing values and reading them
 * back through the same functions, as raw stored text or from the INI file itself. The Settings
 * and StoredDoubles fixtures clear the settings before a test runs, because the tests share one
 * file. The persistence test starts this program a second time; an environment variable makes that
 * copy answer instead of running tests, and its exit code and written values carry the result
 * back. The folder tests at the end have no fixture, so those that depend on the home folder call
 * utUseTemporaryHome themselves.
 */
#include "support/utTestFolders.h"
#include "util/utAppFolders.h"
#include "util/utAppServices.h"
#include "util/utProfile.h"
#include "util/utSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace SettingsTest {

namespace {
const char* const kChildVariable = "GRAVIX_SETTINGS_CHILD";

// The second process of the persistence test: started as this test program with the variable
// set, it reads what the parent wrote, writes its answer and exits before any test runs.
const bool g_isChild = [] {
    // In a normal run the variable is absent, so the initializer ends here and the tests start as
    // usual.
    if (!qEnvironmentVariableIsSet(kChildVariable))
        return false;
    // Must come before the first profile call, because the settings path is looked up through
    // QStandardPaths.
    QStandardPaths::setTestModeEnabled(true);
    const int fromParent = utGetProfileInt(QStringLiteral("Settings"), QStringLiteral("FromParent"), -1);
    // The names differ in case from those the parent reads back, so the test also shows that case
    // is ignored between processes. With 41 read, 42 is written.
    utWriteProfileInt(QStringLiteral("SETTINGS"), QStringLiteral("fromchild"), fromParent + 1);
    utWriteProfileDouble(QStringLiteral("Toolpaths"), QStringLiteral("ChildDouble"), 0.25);
    // Leaves during static initialization, before main. Code 3 means that the parent's value did
    // not arrive, as with the default of -1.
    std::exit(fromParent == 41 ? 0 : 3);
}();

// Runs this program again as a child and returns its exit code, or -1 if it did not exit normally.
// A plain fork would inherit the parent's memory; the exec gives the child a fresh start, so it
// can know the settings only from the file.
int RunChildProcess() {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv(kChildVariable, "1", 1);
        execl("/proc/self/exe", "settings-child", static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and stream buffers copied
        // from the parent, and 127 stays distinct from the child's own codes 0 and 3.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads the text as stored, without the number conversion of the utGetProfile functions, so a test
// can check the exact format.
QString StoredText(const QString& section, const QString& key) {
    return utSettings::Value(section, key).toString();
}

// Clearing first keeps values of an earlier test from passing as this test's own, which matters
// most for the tests of absent values.
class Settings : public ::testing::Test {
protected:
    void SetUp() override { utClearSettings(); }
};
} // namespace

// The write needs no explicit save: outside a batch the value is in the file when the call
// returns. Section and value names are stored in lower case, which is how lookups can ignore case.
TEST_F(Settings, LiveInAnIniFileNamedAfterTheProfile) {
    utWriteProfileInt(QStringLiteral("AppDefaults"), QStringLiteral("WindowShowSplashScreen"), 1);
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/Tolvane/Gravix ProV6.ini");
    EXPECT_EQ(utSettings::FilePath(), expected);
    // Guards the user's own settings: the path has to lie below the temporary home.
    EXPECT_TRUE(expected.startsWith(utUseTemporaryHome()));
    QFile file(expected);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.contains("[appdefaults]"));
    EXPECT_TRUE(content.contains("windowshowsplashscreen=1"));
}

TEST_F(Settings, SectionAndValueNamesIgnoreCase) {
    utWriteProfileString(QStringLiteral("uiPocketMachineForm"), QStringLiteral("LastTool"),
                         QStringLiteral("6mm"));
    EXPECT_EQ(
        utGetProfileString(QStringLiteral("UIPOCKETMACHINEFORM"), QStringLiteral("lasttool"), QString()),
        QStringLiteral("6mm"));
    // Other spellings of the same names replace the value instead of adding a second one, so the
    // next read gives 3mm and not 6mm.
    utWriteProfileString(QStringLiteral("UIPocketMachineForm"), QStringLiteral("LASTTOOL"),
                         QStringLiteral("3mm"));
    EXPECT_EQ(
        utGetProfileString(QStringLiteral("uiPocketMachineForm"), QStringLiteral("LastTool"), QString()),
        QStringLiteral("3mm"));
}

// The defaults are values that an unset result would hardly match, so a pass shows that the
// caller's default came back.
TEST_F(Settings, ReadsAnswerTheDefaultWhenAbsent) {
    const QString s = QStringLiteral("Settings");
    EXPECT_EQ(utGetProfileInt(s, QStringLiteral("Missing"), 17), 17);
    EXPECT_TRUE(utGetProfileBool(s, QStringLiteral("Missing"), true));
    EXPECT_EQ(utGetProfileString(s, QStringLiteral("Missing"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_DOUBLE_EQ(utGetProfileDouble(s, QStringLiteral("Missing"), 2.5), 2.5);
}

TEST_F(Settings, BoolsAreStoredAsZeroOrOne) {
    utWriteProfileBool(QStringLiteral("Settings"), QStringLiteral("Flag"), true);
    EXPECT_EQ(utGetProfileInt(QStringLiteral("Settings"), QStringLiteral("Flag"), 5), 1);
    // Reading is wider than writing: true is written as 1, but a stored 7 also reads as true.
    utWriteProfileInt(QStringLiteral("Settings"), QStringLiteral("Flag"), 7);
    EXPECT_TRUE(utGetProfileBool(QStringLiteral("Settings"), QStringLiteral("Flag"), false));
}

TEST_F(Settings, IntsThatAreNotNumbersGiveTheDefault) {
    utWriteProfileString(QStringLiteral("Settings"), QStringLiteral("Count"), QStringLiteral("lots"));
    EXPECT_EQ(utGetProfileInt(QStringLiteral("Settings"), QStringLiteral("Count"), 4), 4);
    // Unsigned 32-bit text is accepted and keeps its bits: 4294967295 is 0xFFFFFFFF, which as a
    // signed int is -1. The default of 4 is for text that is no number.
    utWriteProfileString(QStringLiteral("Settings"), QStringLiteral("Colour"), QStringLiteral("4294967295"));
    EXPECT_EQ(utGetProfileInt(QStringLiteral("Settings"), QStringLiteral("Colour"), 4), -1);
}

// Compares the raw text as well as the number, since reading back 0.1 would succeed with fewer
// decimals too.
TEST_F(Settings, DoublesAreWrittenWithTenDecimals) {
    utWriteProfileDouble(QStringLiteral("Toolpaths"), QStringLiteral("Value"), 0.1);
    EXPECT_EQ(StoredText(QStringLiteral("Toolpaths"), QStringLiteral("Value")),
              QStringLiteral("0.1000000000"));
    EXPECT_DOUBLE_EQ(utGetProfileDouble(QStringLiteral("Toolpaths"), QStringLiteral("Value"), 9.0), 0.1);
}

// One row of the table below: the text in the file, the default passed to the read and the number
// that must come back.
struct StoredDoubleCase {
    const char* name;
    const char* stored; // null: absent
    double defaultValue;
    double expected;
};

// Repeats the clearing of the Settings fixture, so that a row without stored text does not find
// the D of the row before.
class StoredDoubles : public ::testing::TestWithParam<StoredDoubleCase> {
protected:
    void SetUp() override { utClearSettings(); }
};

TEST_P(StoredDoubles, ReadAsExpected) {
    const StoredDoubleCase& c = GetParam();
    // Written as a string, because utWriteProfileDouble would put the number in its own format and
    // could not store text such as "12.5mm".
    if (c.stored)
        utWriteProfileString(QStringLiteral("Toolpaths"), QStringLiteral("D"), QString::fromLatin1(c.stored));
    EXPECT_DOUBLE_EQ(utGetProfileDouble(QStringLiteral("Toolpaths"), QStringLiteral("D"), c.defaultValue),
                     c.expected);
}

// Blanks around a number are ignored and a number ahead of other text counts, so "12.5mm" gives
// 12.5. An absent value gives the default rounded to six decimals: 0.0000393700787 becomes
// 0.000039. The row names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, StoredDoubles,
                         ::testing::Values(StoredDoubleCase{"Plain", "2.5", 1.0, 2.5},
                                           StoredDoubleCase{"Blanks", "  -0.75  ", 1.0, -0.75},
                                           StoredDoubleCase{"TrailingText", "12.5mm", 1.0, 12.5},
                                           StoredDoubleCase{"NotANumberGivesTheDefault", "abc", 3.0, 3.0},
                                           StoredDoubleCase{"EmptyGivesTheDefault", "", 3.0, 3.0},
                                           StoredDoubleCase{"AbsentKeepsSixDecimals", nullptr,
                                                            0.0000393700787, 0.000039},
                                           StoredDoubleCase{"DoubleSignIsNotANumber", "--2", 3.0, 3.0},
                                           StoredDoubleCase{"PlusSign", "+4", 3.0, 4.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// For each type the steps are the same: absent, then an ordinary value, then the sentinel. Zero
// counts as present; only the sentinel is taken for absent, so code must not store it as a real
// value.
TEST_F(Settings, ProbesSeeWrittenValuesAndTakeSentinelsForAbsent) {
    const QString s = QStringLiteral("Settings");
    EXPECT_FALSE(utProfileDoubleExists(s, QStringLiteral("D")));
    utWriteProfileDouble(s, QStringLiteral("D"), 0.0);
    EXPECT_TRUE(utProfileDoubleExists(s, QStringLiteral("D")));
    utWriteProfileDouble(s, QStringLiteral("D"), kProfileDoubleSentinel);
    EXPECT_FALSE(utProfileDoubleExists(s, QStringLiteral("D")));

    EXPECT_FALSE(utProfileIntExists(s, QStringLiteral("I")));
    utWriteProfileInt(s, QStringLiteral("I"), 0);
    EXPECT_TRUE(utProfileIntExists(s, QStringLiteral("I")));
    utWriteProfileInt(s, QStringLiteral("I"), kProfileIntSentinel);
    EXPECT_FALSE(utProfileIntExists(s, QStringLiteral("I")));

    EXPECT_FALSE(utProfileStringExists(s, QStringLiteral("S")));
    utWriteProfileString(s, QStringLiteral("S"), QString());
    EXPECT_TRUE(utProfileStringExists(s, QStringLiteral("S")));
    utWriteProfileString(s, QStringLiteral("S"), QString::fromLatin1(kProfileStringSentinel));
    EXPECT_FALSE(utProfileStringExists(s, QStringLiteral("S")));
}

// The text collects characters that carry meaning in INI files, such as the comma, quote,
// semicolon, equals sign and backslash. Unless they are escaped on writing and restored on
// reading, the value would come back cut or split.
TEST_F(Settings, TextWithCommasAndQuotesRoundTrips) {
    const QString text = QStringLiteral("a, \"b\"; c=d [e] \\ f");
    utWriteProfileString(QStringLiteral("Settings"), QStringLiteral("T"), text);
    EXPECT_EQ(utGetProfileString(QStringLiteral("Settings"), QStringLiteral("T"), QString()), text);
}

// Every change rewrites the whole file and syncs it to disk; writing what it already holds (as
// each start does with the 3D view's colours) leaves it alone.  The old file is held open, so a
// rewrite cannot hand its inode number to the new one.
TEST_F(Settings, WritingWhatTheFileHoldsLeavesItAlone) {
    const QString s = QStringLiteral("Settings");
    utWriteProfileInt(s, QStringLiteral("I"), 7);
    utWriteProfileBool(s, QStringLiteral("B"), true);
    utWriteProfileString(s, QStringLiteral("S"), QStringLiteral("a, \"b\""));
    utWriteProfileDouble(s, QStringLiteral("D"), 0.25);
    QFile held(utSettings::FilePath());
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    // Gives 0 if fstat fails.
    auto inode = [](int fd) {
        struct stat info {};
        return fstat(fd, &info) == 0 ? info.st_ino : ino_t(0);
    };
    // Opens the path anew and compares its inode with that of the held file; a different one means
    // that a new file has taken its place. A file that cannot be opened counts as rewritten, so a
    // vanished file fails the checks too.
    auto rewritten = [&] {
        QFile now(utSettings::FilePath());
        return !now.open(QIODevice::ReadOnly) || inode(now.handle()) != inode(held.handle());
    };
    // Each row repeats a value written above. The int row uses "i" where the file was given "I",
    // so a mere change of case must not cause a rewrite either.
    const struct {
        const char* name;
        std::function<void()> write;
    } sameValues[] = {
        {"int", [&] { utWriteProfileInt(s, QStringLiteral("i"), 7); }},
        {"bool", [&] { utWriteProfileBool(s, QStringLiteral("B"), true); }},
        {"string", [&] { utWriteProfileString(s, QStringLiteral("S"), QStringLiteral("a, \"b\"")); }},
        {"double", [&] { utWriteProfileDouble(s, QStringLiteral("D"), 0.25); }},
    };
    for (const auto& c : sameValues) {
        c.write();
        EXPECT_FALSE(rewritten()) << c.name;
    }
    // The counter-check: without a real change that is noticed, the loop above would pass even if
    // the comparison could never report a rewrite.
    utWriteProfileInt(s, QStringLiteral("I"), 8);
    EXPECT_TRUE(rewritten()) << "a change is written";
    EXPECT_EQ(utGetProfileInt(s, QStringLiteral("I"), -1), 8);
}

// The order matters: the parent's 41 must be in the file before the child starts. The last two
// reads show that the parent sees values another process wrote after its own last access.
TEST_F(Settings, PersistAcrossProcesses) {
    utWriteProfileInt(QStringLiteral("Settings"), QStringLiteral("FromParent"), 41);
    ASSERT_EQ(RunChildProcess(), 0);
    EXPECT_EQ(utGetProfileInt(QStringLiteral("Settings"), QStringLiteral("FromChild"), -1), 42);
    EXPECT_DOUBLE_EQ(utGetProfileDouble(QStringLiteral("Toolpaths"), QStringLiteral("ChildDouble"), 0), 0.25);
}

TEST_F(Settings, ABatchReadsItsOwnWritesAndSavesThemOnceWhenTheOutermostEnds) {
    // Reads the file directly, past utSettings, since a profile read inside a batch also shows
    // values not yet saved.
    const auto onDisk = [] {
        QFile file(utSettings::FilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Saved at once, before the batch, and checked again at the end: the batch's save must keep
    // what was already in the file.
    utWriteProfileInt(QStringLiteral("Settings"), QStringLiteral("Before"), 1);
    {
        utSettingsBatch outer;
        utWriteProfileInt(QStringLiteral("Settings"), QStringLiteral("First"), 7);
        {
            // Ends before the checks below, so they show that closing an inner batch neither saves
            // nor drops its writes.
            utSettingsBatch inner;
            utWriteProfileString(QStringLiteral("Settings"), QStringLiteral("Second"), QStringLiteral("x"));
        }
        EXPECT_EQ(utGetProfileInt(QStringLiteral("Settings"), QStringLiteral("First"), -1), 7);
        EXPECT_EQ(utGetProfileString(QStringLiteral("Settings"), QStringLiteral("Second"), QString()),
                  QStringLiteral("x"));
        EXPECT_EQ(utGetProfileInt(QStringLiteral("Settings"), QStringLiteral("Before"), -1), 1);
        EXPECT_FALSE(onDisk().contains("first=7")) << "saved before the outermost batch ended";
        EXPECT_FALSE(onDisk().contains("second=x"));
    }
    // The outer batch has just gone out of scope, and its end is what writes both values.
    const QByteArray saved = onDisk();
    EXPECT_TRUE(saved.contains("first=7"));
    EXPECT_TRUE(saved.contains("second=x"));
    EXPECT_TRUE(saved.contains("before=1"));
}

TEST_F(Settings, ABatchReadsTheFileAsItIsWhenItStarts) {
    utWriteProfileInt(QStringLiteral("Settings"), QStringLiteral("Edited"), 1);
    {
        // Changes the file behind the back of utSettings. The block closes the file, and so
        // flushes it, before the batch starts; the names are in lower case because that is the
        // stored form.
        QFile file(utSettings::FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[settings]\nedited=2\nadded=3\n");
    }
    utSettingsBatch batch;
    EXPECT_EQ(utGetProfileInt(QStringLiteral("Settings"), QStringLiteral("Edited"), -1), 2);
    EXPECT_EQ(utGetProfileInt(QStringLiteral("Settings"), QStringLiteral("Added"), -1), 3);
}

// The other folders are compared with utGetDataFolder, so only the first check fixes the full
// path.
TEST(AppFolders, DataFolderIsPerProductAndVersionInTheUserDataFolder) {
    utUseTemporaryHome();
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_EQ(utGetDataFolder(), base + QStringLiteral("/Tolvane/Gravix Pro/V6.0"));
    EXPECT_EQ(utGetToolDatabaseFolder(), utGetDataFolder() + QStringLiteral("/ToolDatabase"));
    EXPECT_EQ(utGetPostPFolder(), utGetDataFolder() + QStringLiteral("/PostP"));
    EXPECT_EQ(utGetToolpathDefaultsFolder(), utGetDataFolder() + QStringLiteral("/ToolpathDefaults"));
    EXPECT_EQ(utGetGadgetsFolder(), utGetDataFolder() + QStringLiteral("/Gadgets"));
    EXPECT_EQ(utGetBitmapTexturesFolder(), utGetDataFolder() + QStringLiteral("/BitmapTextures"));
    EXPECT_EQ(utGetVectorTexturesFolder(), utGetDataFolder() + QStringLiteral("/VectorTextures"));
}

TEST(AppFolders, DataFolderIsCreatedWithItsParents) {
    utUseTemporaryHome();
    // Earlier tests may have left the folder behind, and then creating it would prove nothing.
    QDir(utGetDataFolder()).removeRecursively();
    EXPECT_FALSE(utDataFolderExists());
    EXPECT_TRUE(utCreateDataFolder());
    EXPECT_TRUE(utDataFolderExists());
    // Creating a folder that already exists counts as success, so callers need not test for it
    // first.
    EXPECT_TRUE(utCreateDataFolder());
}

// The first call fixes the path. A product name changed afterwards does not move it, so an
// override has to be set before the folders are first asked for.
TEST(AppFolders, PathsAreKeptForTheRun) {
    utUseTemporaryHome();
    const QString first = utGetPostPFolder();
    SetProductNameOverride(QStringLiteral("Other"));
    EXPECT_EQ(utGetPostPFolder(), first);
    // The override is held for the whole process, so it is taken back for the tests that follow.
    SetProductNameOverride(QString());
}

// Both kinds of slash count as separators on this platform too. Text that ends in one has an empty
// name; QString treats null and empty as equal, so the last two checks accept either.
TEST(AppFolders, FileNameIsThePartAfterTheLastSeparator) {
    EXPECT_EQ(utGetFileName(QStringLiteral("C:\\dir\\file.txt")), QStringLiteral("file.txt"));
    EXPECT_EQ(utGetFileName(QStringLiteral("/home/u/file.txt")), QStringLiteral("file.txt"));
    EXPECT_EQ(utGetFileName(QStringLiteral("file.txt")), QStringLiteral("file.txt"));
    EXPECT_EQ(utGetFileName(QStringLiteral("dir/")), QString());
    EXPECT_EQ(utGetFileName(QString()), QString());
}

} // namespace SettingsTest
