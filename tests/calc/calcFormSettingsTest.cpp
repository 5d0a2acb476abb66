/*
 * Checks that form values written to the settings store come back through a calcFormSettings
 * object. Lengths carry the units of the job that wrote them and are converted for the job that
 * reads them, while a plain number has no units and is taken in the reader's. A missing or
 * unreadable value gives the fallback that the caller passes in. The tests share one section name
 * and some keys, so they depend on the fixture to empty the store.
 */
#include "calc/calcFormSettings.h"
#include "support/utTestFolders.h"

#include <gtest/gtest.h>

namespace calcFormSettingsTest {

class FormSettings : public ::testing::Test {
protected:
    // Without this, a FlatDepth left by an earlier test would be found where a missing value is
    // expected.
    void SetUp() override { utClearSettings(); }
    const QString section = QStringLiteral("uiGravixForm");
};

struct LengthCase {
    const char* name;
    bool writtenInMM;
    double written;
    bool readInMM;
    double read;
};

class FormSettingsLength : public FormSettings, public ::testing::WithParamInterface<LengthCase> {};

// A flat depth of 6 mm read in an inch job is 0.236 inches, not 6 inches.
TEST_P(FormSettingsLength, IsReadInTheJobsUnits) {
    const LengthCase& c = GetParam();
    // Writing and reading use two separate objects, so the value and its units must travel through
    // the store. The fallback of -1 matches no case, so a lost value fails.
    calcFormSettings(section, utJobContext::InUnits(c.writtenInMM))
        .WriteLength(QStringLiteral("FlatDepth"), c.written);
    EXPECT_NEAR(calcFormSettings(section, utJobContext::InUnits(c.readInMM))
                    .ReadLength(QStringLiteral("FlatDepth"), -1),
                c.read, 1e-12);
}

// The inch case reads 0.25 * 25.4 = 6.35. The names become part of the test names, where
// GoogleTest does not accept spaces.
INSTANTIATE_TEST_SUITE_P(Units, FormSettingsLength,
                         ::testing::Values(LengthCase{"MillimetresInInchJob", true, 6.0, false, 6.0 / 25.4},
                                           LengthCase{"InchesInMillimetreJob", false, 0.25, true, 6.35},
                                           LengthCase{"SameUnits", false, 0.25, false, 0.25}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormSettings, LengthWithoutUnitsIsTakenInTheJobsUnits) {
    calcFormSettings inches(section, utJobContext::Inches());
    inches.WriteDouble(QStringLiteral("FlatDepth"), 0.5);
    EXPECT_DOUBLE_EQ(inches.ReadLength(QStringLiteral("FlatDepth"), -1), 0.5);
}

TEST_F(FormSettings, MissingOrBadValuesGiveTheCurrentOne) {
    calcFormSettings settings(section, utJobContext::Millimetres());
    EXPECT_DOUBLE_EQ(settings.ReadLength(QStringLiteral("FlatDepth"), 3.0), 3.0);
    // Text that is not a number is treated like a missing key and gives the fallback of 3.0, not
    // zero.
    settings.WriteString(QStringLiteral("FlatDepth"), QStringLiteral("deep"));
    EXPECT_DOUBLE_EQ(settings.ReadLength(QStringLiteral("FlatDepth"), 3.0), 3.0);
    EXPECT_EQ(settings.ReadInt(QStringLiteral("Passes"), 4), 4);
    EXPECT_TRUE(settings.ReadBool(QStringLiteral("Flag"), true));
}

TEST_F(FormSettings, OtherValuesRoundTrip) {
    calcFormSettings settings(section, utJobContext::Millimetres());
    settings.WriteInt(QStringLiteral("Passes"), 7);
    settings.WriteBool(QStringLiteral("Flag"), false);
    settings.WriteDouble(QStringLiteral("Angle"), 22.5);
    settings.WriteString(QStringLiteral("Name"), QStringLiteral("V-Carve"));
    // The fallbacks here differ from the values written, so a value that was never stored cannot
    // pass.
    EXPECT_EQ(settings.ReadInt(QStringLiteral("Passes"), 0), 7);
    EXPECT_FALSE(settings.ReadBool(QStringLiteral("Flag"), true));
    EXPECT_DOUBLE_EQ(settings.ReadDouble(QStringLiteral("Angle"), 0), 22.5);
    EXPECT_EQ(settings.ReadString(QStringLiteral("Name"), {}), QStringLiteral("V-Carve"));
}

} // namespace calcFormSettingsTest
