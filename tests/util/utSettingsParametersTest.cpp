/*
 * Checks the way between a parameter list and a section of the settings. Writing stores the list's
 * entries under their own names and returns how many were stored; reading takes a table of names
 * and types and returns how many were found and fitted their type. The settings are shared between
 * tests, so the fixture clears them before each one.
 */
#include "util/utSettingsParameters.h"
#include "support/utTestFolders.h"
#include "util/utParameterList.h"
#include "util/utProfile.h"
#include "util/utSettings.h"

#include <gtest/gtest.h>

namespace utSettingsParametersTest {

namespace {
const QString kSection = QStringLiteral("NewFileMaterialBlock");

// "Missing" is not written by any test, so a full read finds four of the five.
const utSettingsKey kKeys[] = {
    {"InMM", UTP_BOOL},   {"ZOrigin", UTP_INT},    {"MinX", UTP_DOUBLE},
    {"Name", UTP_STRING}, {"Missing", UTP_DOUBLE},
};

class SettingsParameters : public ::testing::Test {
protected:
    void SetUp() override { utClearSettings(); }
};
} // namespace

TEST_F(SettingsParameters, RoundTripKeepsNamesTypesAndValues) {
    utParameterList written;
    written.SetBool(QStringLiteral("InMM"), true);
    written.SetInt(QStringLiteral("ZOrigin"), 2);
    written.SetDouble(QStringLiteral("MinX"), -12.3456789012);
    // The comma and the spaces must come back as part of the one text.
    written.SetString(QStringLiteral("Name"), QStringLiteral("Oak, 18 mm"));
    EXPECT_EQ(utWriteSettingsSection(kSection, written), 4);

    utParameterList read;
    EXPECT_EQ(utReadSettingsSection(kSection, kKeys, read), 4);
    EXPECT_TRUE(read.GetBool(QStringLiteral("InMM"), false, false));
    EXPECT_EQ(read.GetInt(QStringLiteral("ZOrigin"), 0, false), 2);
    // The tolerance leaves room for last digits lost in storing the number.
    EXPECT_NEAR(read.GetDouble(QStringLiteral("MinX"), 0.0, false), -12.3456789012, 1e-10);
    EXPECT_EQ(read.GetString(QStringLiteral("Name"), QString(), false), QStringLiteral("Oak, 18 mm"));
    EXPECT_FALSE(read.ParameterExists(QStringLiteral("Missing"), UTP_DOUBLE)) << "absent keys stay absent";
}

TEST_F(SettingsParameters, KeysAreTheRecordsOwnNamesInAnyCase) {
    // Section and key both differ in case from the names used for reading, and the entry comes
    // back under the table's spelling, "ZOrigin".
    utWriteProfileInt(QStringLiteral("newfilematerialblock"), QStringLiteral("ZORIGIN"), 1);
    utParameterList read;
    EXPECT_EQ(utReadSettingsSection(kSection, kKeys, read), 1);
    EXPECT_EQ(read.GetInt(QStringLiteral("ZOrigin"), -1, false), 1);
}

TEST_F(SettingsParameters, ValueNotOfItsTypeIsSkipped) {
    // None of the three texts fits its key's type: "top" is no integer, "wide" no double and "yes"
    // is not taken as a bool.
    utWriteProfileString(kSection, QStringLiteral("ZOrigin"), QStringLiteral("top"));
    utWriteProfileString(kSection, QStringLiteral("MinX"), QStringLiteral("wide"));
    utWriteProfileString(kSection, QStringLiteral("InMM"), QStringLiteral("yes"));
    utParameterList read;
    // Set beforehand to show that a skipped entry does not overwrite what the list already holds;
    // the other two keys must not appear at all.
    read.SetInt(QStringLiteral("ZOrigin"), 7);
    EXPECT_EQ(utReadSettingsSection(kSection, kKeys, read), 0);
    EXPECT_EQ(read.GetInt(QStringLiteral("ZOrigin"), -1, false), 7) << "the record's own value stays";
    EXPECT_FALSE(read.ParameterExists(QStringLiteral("MinX"), UTP_DOUBLE));
    EXPECT_FALSE(read.ParameterExists(QStringLiteral("InMM"), UTP_BOOL));
}

TEST_F(SettingsParameters, UuidsAreNotWritten) {
    utParameterList written;
    written.SetUuid(QStringLiteral("Id"), GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}});
    written.SetInt(QStringLiteral("Count"), 3);
    // One and not two: the uuid is neither stored nor counted, and the integer is still written.
    EXPECT_EQ(utWriteSettingsSection(kSection, written), 1);
    EXPECT_FALSE(utSettings::Contains(kSection, QStringLiteral("Id")));
}

} // namespace utSettingsParametersTest
