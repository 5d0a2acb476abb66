/*
 * Checks that application options and toolpath tolerances agree between the values held in memory
 * and the settings store. The options are static and loaded by LoadAll, while the tolerances are
 * held separately in inches and are read from the store on first use. Both outlive a single test,
 * so the fixture empties the store and drops the held values before each one. The tests then
 * change either side, simulate a restart where needed, and compare getters with raw store entries.
 * Tolerances pass through unit conversion and clamping on the way, so their expected numbers
 * depend on the job units.
 */
#include "util/AppDefaults.h"
#include "support/utTestFolders.h"
#include "util/utAppServices.h"
#include "util/utProfile.h"
#include "util/utSettings.h"
#include "util/utToolpathTolerances.h"

#include <gtest/gtest.h>

namespace AppDefaultsTest {

namespace {
const QString kSection = QStringLiteral("AppDefaults");

// A fresh process: an empty (or given) store, nothing loaded.
class AppDefaultsTest : public ::testing::Test {
protected:
    // The store is emptied and both sets of held values are dropped, since either could carry a
    // value over from the previous test. Millimetres are set because most tolerance checks below
    // expect them.
    void SetUp() override {
        utClearSettings();
        AppDefaults::ResetHeldValues();
        UnloadDefaultToolpathTolerances();
        SetAppInMM(true);
    }
    // One test switches to inches, and that setting belongs to the whole process, so it is put
    // back for whatever runs next.
    void TearDown() override { SetAppInMM(true); }

    // Drops everything held in memory but leaves the store alone, so a value seen afterwards can
    // only have come from the store or from a default.
    static void Restart() {
        AppDefaults::ResetHeldValues();
        UnloadDefaultToolpathTolerances();
        AppDefaults::LoadAll();
    }
};
} // namespace

// Loading from an empty store is treated as the first run: draw origin changes from the held true
// to false, and the view options are written out.
TEST_F(AppDefaultsTest, FirstRunTurnsDrawOriginOffAndWritesTheViewOptions) {
    EXPECT_TRUE(AppDefaults::Get3dViewDrawOrigin()); // the value held before loading
    AppDefaults::LoadAll();
    EXPECT_FALSE(AppDefaults::Get3dViewDrawOrigin());
    // The fallback of -1 is none of the expected values, so a missing entry cannot pass for a
    // stored 0 or 1.
    EXPECT_EQ(utGetProfileInt(kSection, QStringLiteral("3dViewDrawOrigin"), -1), 0);
    EXPECT_EQ(utGetProfileInt(kSection, QStringLiteral("3dViewUseShadedBackground"), -1), 1);
    // The decimal numbers are the same colours that the next test writes as 0x00FFB4B4 and
    // 0x00FFE2E2.
    EXPECT_EQ(utGetProfileInt(kSection, QStringLiteral("3dViewTopShadedBackgroundColour"), -1), 16757940);
    EXPECT_EQ(utGetProfileInt(kSection, QStringLiteral("3dViewBottomShadedBackgroundColour"), -1), 16769762);
    // The other options are only read.
    EXPECT_FALSE(utProfileIntExists(kSection, QStringLiteral("WindowShowSplashScreen")));
    EXPECT_FALSE(utProfileIntExists(kSection, QStringLiteral("ToolpathGeometryFixingTimeout")));
}

// Reads the options after LoadAll has run on an empty store, so an absent entry must leave each of
// them at its default. Draw origin is left out because the first load changes it.
TEST_F(AppDefaultsTest, ValuesBeforeLoadingAreTheDefaultsOfAnEmptyStore) {
    AppDefaults::LoadAll();
    EXPECT_TRUE(AppDefaults::GetRecalcFeedratesWhenChangeUnits());
    EXPECT_FALSE(AppDefaults::GetWindowPreserveTabLayout());
    EXPECT_FALSE(AppDefaults::GetWindowPreserveDialogLayout());
    EXPECT_FALSE(AppDefaults::GetWindowPreserveViewLayout());
    EXPECT_TRUE(AppDefaults::GetWindowShowSplashScreen());
    EXPECT_TRUE(AppDefaults::GetSwapTo3dWhenCalcToolpath());
    EXPECT_TRUE(AppDefaults::GetCreate2dToolpathPreviews());
    EXPECT_EQ(AppDefaults::Get2dToolpathPreviewSolidColour(), 0x00FFC8C8);
    EXPECT_FALSE(AppDefaults::GetToolpathOpsVisibleWithPreview());
    EXPECT_EQ(AppDefaults::GetToolpathGeometryFixingTimeout(), 60);
    EXPECT_TRUE(AppDefaults::Get3dViewUseShadedBackground());
    EXPECT_EQ(AppDefaults::Get3dViewTopShadedBackgroundColour(), 0x00FFB4B4);
    EXPECT_EQ(AppDefaults::Get3dViewBottomShadedBackgroundColour(), 0x00FFE2E2);
}

// There is no separate save step: the store is read directly after the setters, before anything is
// reloaded.
TEST_F(AppDefaultsTest, SettersWriteAtOnceAndSurviveARestart) {
    AppDefaults::LoadAll();
    AppDefaults::SetWindowPreserveTabLayout(true);
    AppDefaults::SetWindowShowSplashScreen(false);
    AppDefaults::Set2dToolpathPreviewSolidColour(0x123456);
    AppDefaults::SetToolpathGeometryFixingTimeout(120);
    AppDefaults::Set3dViewDrawOrigin(true);
    EXPECT_EQ(utGetProfileInt(kSection, QStringLiteral("WindowPreserveTabLayout"), -1), 1);
    EXPECT_EQ(utGetProfileInt(kSection, QStringLiteral("ToolpathGeometryFixingTimeout"), -1), 120);

    // The second LoadAll finds the stored entries, so it must not turn draw origin off again as
    // the first run did.
    Restart();
    EXPECT_TRUE(AppDefaults::GetWindowPreserveTabLayout());
    EXPECT_FALSE(AppDefaults::GetWindowShowSplashScreen());
    EXPECT_EQ(AppDefaults::Get2dToolpathPreviewSolidColour(), 0x123456);
    EXPECT_EQ(AppDefaults::GetToolpathGeometryFixingTimeout(), 120);
    EXPECT_TRUE(AppDefaults::Get3dViewDrawOrigin());
}

// The two ends behave differently. Anything under 15 is raised to 15, but anything over 600 falls
// back to the default of 60 and not to 600, so 600 stays while 601 becomes 60.
TEST_F(AppDefaultsTest, TimeoutSetterLimitsTheValue) {
    const struct {
        int given, stored;
    } cases[] = {{10, 15}, {0, 15}, {-5, 15}, {15, 15}, {120, 120}, {600, 600}, {601, 60}, {100000, 60}};
    for (const auto& c : cases) {
        AppDefaults::SetToolpathGeometryFixingTimeout(c.given);
        EXPECT_EQ(AppDefaults::GetToolpathGeometryFixingTimeout(), c.stored) << c.given;
        // The limited value must reach the store too, otherwise the next start would load the raw
        // one.
        EXPECT_EQ(utGetProfileInt(kSection, QStringLiteral("ToolpathGeometryFixingTimeout"), -1), c.stored);
    }
}

// The colours used for drawing are held apart from the options themselves, so both the setters and
// the load have to keep the two in step.
TEST_F(AppDefaultsTest, BackgroundColourSettersUpdateTheDrawingCopies) {
    AppDefaults::Set3dViewTopShadedBackgroundColour(0x0000FF);
    AppDefaults::Set3dViewBottomShadedBackgroundColour(0x00FF00);
    EXPECT_EQ(AppDefaults::Get3dViewDrawTopColour(), 0x0000FF);
    EXPECT_EQ(AppDefaults::Get3dViewDrawBottomColour(), 0x00FF00);
    // Written past the setter, so only the LoadAll inside Restart can carry the new colour to the
    // option and its drawing copy.
    utWriteProfileInt(kSection, QStringLiteral("3dViewTopShadedBackgroundColour"), 0x111111);
    Restart();
    EXPECT_EQ(AppDefaults::Get3dViewTopShadedBackgroundColour(), 0x111111);
    EXPECT_EQ(AppDefaults::Get3dViewDrawTopColour(), 0x111111);
}

// LoadAll has just stored 0, and nothing is reloaded after the write, so a getter that used a held
// value would still say false. The key is in capitals on purpose: it must reach the same entry
// whatever its case.
TEST_F(AppDefaultsTest, DrawOriginIsReadFromTheStoreOnEveryCall) {
    AppDefaults::LoadAll();
    utWriteProfileBool(kSection, QStringLiteral("3DVIEWDRAWORIGIN"), true);
    EXPECT_TRUE(AppDefaults::Get3dViewDrawOrigin());
}

// Moves several options away from their defaults first, so that the restore has something to undo,
// then checks both the held values and the stored entries.
TEST_F(AppDefaultsTest, RestoreDefaultsWritesEveryOption) {
    AppDefaults::LoadAll();
    AppDefaults::SetWindowPreserveViewLayout(true);
    AppDefaults::SetCreate2dToolpathPreviews(false);
    AppDefaults::Set3dViewUseShadedBackground(false);
    AppDefaults::Set3dViewTopShadedBackgroundColour(1);
    AppDefaults::SetDefault2dTolerance(0.1);
    AppDefaults::RestoreDefaults();

    EXPECT_FALSE(AppDefaults::GetWindowPreserveViewLayout());
    EXPECT_TRUE(AppDefaults::GetCreate2dToolpathPreviews());
    EXPECT_TRUE(AppDefaults::Get3dViewUseShadedBackground());
    EXPECT_EQ(AppDefaults::Get3dViewDrawTopColour(), 16757940);
    // The margin leaves room for the stored text with its ten decimals: 0.0003937008 in x 25.4 =
    // 0.01000000032 mm.
    EXPECT_NEAR(AppDefaults::GetDefault2dTolerance(), 0.01, 1e-9);
    for (const char* key :
         {"WindowPreserveTabLayout", "WindowPreserveDialogLayout", "WindowPreserveViewLayout",
          "WindowShowSplashScreen", "SwapTo3dWhenCalcToolpath", "Create2dToolpathPreviews",
          "2dToolpathPreviewSolidColour", "ToolpathOpsVisibleWithPreview", "ToolpathGeometryFixingTimeout",
          "3dViewUseShadedBackground", "3dViewTopShadedBackgroundColour",
          "3dViewBottomShadedBackgroundColour", "3dViewDrawOrigin"})
        EXPECT_TRUE(utProfileIntExists(kSection, QLatin1String(key))) << key;
    // The one option that the restore does not write.
    EXPECT_FALSE(utProfileIntExists(kSection, QStringLiteral("RecalcFeedratesWhenChangeUnits")));
    // Tolerances are stored in inches whatever the job units are: 0.01 mm / 25.4 = 0.00039370079,
    // rounded to ten decimals.
    EXPECT_EQ(
        utSettings::Value(QStringLiteral("Toolpaths"), QStringLiteral("DefaultInchTolerance2d")).toString(),
        QStringLiteral("0.0003937008"));
}

// 1 mm is about 0.0394 in, above the upper limit of 0.02 in, so 0.02 is stored and reads back as
// 0.02 x 25.4 = 0.508 mm.
TEST_F(AppDefaultsTest, ToleranceOfOneMillimetreIsStoredAsTheUpperClamp) {
    AppDefaults::SetDefault2dTolerance(1.0);
    EXPECT_EQ(
        utSettings::Value(QStringLiteral("Toolpaths"), QStringLiteral("DefaultInchTolerance2d")).toString(),
        QStringLiteral("0.0200000000"));
    EXPECT_NEAR(AppDefaults::GetDefault2dTolerance(), 0.508, 1e-9);
    // Only the units change here. The same stored inches must now come back without conversion.
    SetAppInMM(false);
    EXPECT_NEAR(AppDefaults::GetDefault2dTolerance(), 0.02, 1e-12);
}

// Each kind has its own value: setting the 3D and Gravix tolerances must leave the 2D one at its
// default of 0.01 mm.
TEST_F(AppDefaultsTest, TolerancesFollowTheJobUnitsPerKind) {
    AppDefaults::SetDefault3dTolerance(0.05);
    AppDefaults::SetDefaultGravixTolerance(0.02);
    EXPECT_NEAR(AppDefaults::GetDefault3dTolerance(), 0.05, 1e-9);
    EXPECT_NEAR(AppDefaults::GetDefaultGravixTolerance(), 0.02, 1e-9);
    EXPECT_NEAR(AppDefaults::GetDefault2dTolerance(), 0.01, 1e-12);
}

TEST_F(AppDefaultsTest, ToolpathTolerancesFromAFreshInstallation) {
    // An absent value leaves the factory value exactly: 0.01 mm.
    for (int kind : {kTolerance3d, kTolerance2d, kToleranceGravix}) {
        EXPECT_NEAR(GetDefaultToolpathTolerance(true, kind), 0.01, 1e-12);
        EXPECT_EQ(QString::asprintf("%.3f", GetDefaultToolpathTolerance(true, kind)),
                  QStringLiteral("0.010"));
    }
    // An unknown kind gets the factory value instead of an error, here in inches because the first
    // argument is false.
    EXPECT_NEAR(GetDefaultToolpathTolerance(false, 7), kFactoryToolpathToleranceInch, 1e-15);
}

TEST_F(AppDefaultsTest, ToolpathToleranceSetterClampsAndAnswersWhetherItDid) {
    EXPECT_FALSE(SetDefaultToolpathTolerance(1.0, true, false, kTolerance2d));
    EXPECT_NEAR(GetDefaultToolpathTolerance(false, kTolerance2d), 0.02, 1e-12);
    EXPECT_FALSE(SetDefaultToolpathTolerance(0.0005, true, false, kTolerance2d));
    EXPECT_NEAR(GetDefaultToolpathTolerance(false, kTolerance2d), 0.00004, 1e-12);
    EXPECT_TRUE(SetDefaultToolpathTolerance(0.001, false, false, kTolerance2d));
    // None of the calls so far asked for storing, so the entry must still be absent.
    EXPECT_FALSE(
        utProfileDoubleExists(QStringLiteral("Toolpaths"), QStringLiteral("DefaultInchTolerance2d")));
    // Kind 3 is refused although 0.001 in is within the limits, and the NaN after it is refused as
    // well. Both ask for storing, yet the 2D value must remain 0.001.
    EXPECT_FALSE(SetDefaultToolpathTolerance(0.001, false, true, 3));
    EXPECT_FALSE(SetDefaultToolpathTolerance(std::nan(""), false, true, kTolerance2d));
    EXPECT_NEAR(GetDefaultToolpathTolerance(false, kTolerance2d), 0.001, 1e-12);
}

// Entries written past the setter must still be limited on reading: 0.05 in becomes 0.02. NaN
// compares false with both limits, so clamping alone would let it through; it has to give the
// factory value.
TEST_F(AppDefaultsTest, StoredToleranceIsClampedWhenRead) {
    utWriteProfileDouble(QStringLiteral("Toolpaths"), QStringLiteral("DefaultInchTolerance3d"), 0.05);
    utWriteProfileString(QStringLiteral("Toolpaths"), QStringLiteral("DefaultInchToleranceGravix"),
                         QStringLiteral("nan"));
    EXPECT_NEAR(GetDefaultToolpathTolerance(false, kTolerance3d), 0.02, 1e-12);
    EXPECT_NEAR(GetDefaultToolpathTolerance(false, kToleranceGravix), kFactoryToolpathToleranceInch, 1e-12);
}

// The first read finds no stored entry and must then keep the value already set instead of putting
// the factory one over it.
TEST_F(AppDefaultsTest, SetBeforeTheFirstReadIsTheFallbackOfThatRead) {
    // Seven significant decimals would not survive a six-decimal round trip.
    SetDefaultToolpathTolerance(0.0012345678, false, false, kTolerance3d);
    EXPECT_EQ(GetDefaultToolpathTolerance(false, kTolerance3d), 0.0012345678);
}

TEST_F(AppDefaultsTest, UnreadableStoredToleranceKeepsTheDefault) {
    for (const char* text : {"", "abc", "inf"}) {
        SCOPED_TRACE(text);
        // Forces a fresh read on each pass; otherwise the value held from the previous text would
        // be returned and the new text never parsed.
        UnloadDefaultToolpathTolerances();
        utWriteProfileString(QStringLiteral("Toolpaths"), QStringLiteral("DefaultInchTolerance2d"),
                             QLatin1String(text));
        EXPECT_EQ(GetDefaultToolpathTolerance(false, kTolerance2d), kFactoryToolpathToleranceInch);
    }
    utWriteProfileString(QStringLiteral("Toolpaths"), QStringLiteral("DefaultInchTolerance2d"),
                         QStringLiteral("0.001 inch"));
    // The loop's last read has already loaded the values, so the new entry is seen only after this
    // explicit load. The leading number counts and the trailing word is ignored.
    LoadDefaultToolpathTolerances();
    EXPECT_EQ(GetDefaultToolpathTolerance(false, kTolerance2d), 0.001);
}

// Measured against the factory 0.01 mm: 0.01005 is 0.5 percent off and still standard, 0.0102 is 2
// percent off and is not.
TEST(ToolpathTolerances, NonStandardMeansMoreThanOnePercentOff) {
    EXPECT_FALSE(IsNonStandardToolpathTolerance(0.01005, true));
    EXPECT_TRUE(IsNonStandardToolpathTolerance(0.0102, true));
    EXPECT_FALSE(IsNonStandardToolpathTolerance(kFactoryToolpathToleranceInch, false));
}

} // namespace AppDefaultsTest
