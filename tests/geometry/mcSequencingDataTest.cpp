/*
 * Checks a list of sequence type numbers and a contour id through their edits and their stored
 * forms. The option text is V1, a count and the types, each followed by a bar; parameter records
 * and profile settings embed that text next to a version and a units flag. Records also carry the
 * contour id, settings do not. In both, the version key decides whether a read happens at all:
 * with it the old content is replaced, without it nothing changes.
 */
#include "geometry/mcSequencingData.h"
#include "util/utAppServices.h"
#include "util/utParameterObject.h"
#include "util/utProfile.h"
#include "util/utTestFolders.h"
#include "util/utUuid.h"

#include <gtest/gtest.h>

namespace mcSequencingDataTest {

namespace {

const QString kSection = QStringLiteral("uiProfileMachineForm");
// The units key follows the job given, not the process (an inch job, unlike the default flag).
const utJobContext kJob = utJobContext::Inches();

class mcSequencingRecord : public ::testing::Test {
protected:
    // The tests share the settings, so a sequencingVersion saved by one would otherwise make the
    // test for settings without a version load something.
    void SetUp() override { utClearSettings(); }
};

GUID SomeUuid() {
    GUID uuid;
    utUuidCreate(&uuid);
    return uuid;
}

} // namespace

TEST(mcSequencingData, OptionsTextsParse) {
    // A count larger than the number of types that follow is accepted: 5 with only 10 and 0 gives
    // {10, 0}. A repeated type is kept once, so 8 and 8 give {8}. Type 10 passes, while 11, -1 and
    // a number too large for an int are refused, and the 0 read before the -1 does not stay in the
    // list. The version letter must be a capital.
    const struct {
        const char* text;
        bool ok;
        std::vector<int> types;
    } cases[] = {
        {"V1|3|0|2|6|", true, {0, 2, 6}},
        {"V1|2|8|8|", true, {8}},
        {"V1|0|", true, {}},
        {"V1|5|10|0|", true, {10, 0}},
        {"||V1||2||6|||2", true, {6, 2}}, // separators run together
        {"V1|1|abc|", true, {0}},         // a token without a number is 0
        {"V1|1|6 grid|", true, {6}},
        {"V2|1|0|", false, {}},
        {"V1", false, {}},
        {"", false, {}},
        {"|||", false, {}},
        {"1|1|0|", false, {}},
        {"v1|1|0|", false, {}},
        {"V1|1|11|", false, {}},
        {"V1|2|0|-1|", false, {}},
        {"V1|1|99999999999999999999|", false, {}},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh object, since a text with a wrong version leaves the old list in
        // place and would show the previous case's types.
        mcSequencingData data;
        EXPECT_EQ(data.ParseOptions(c.text), c.ok) << c.text;
        EXPECT_EQ(data.SequenceTypes(), c.types) << c.text;
    }
}

TEST(mcSequencingData, AStrategyOutOfRangeEmptiesTheList) {
    mcSequencingData data;
    data.SetPreset(mcSequencingData::kPresetAll);
    // 8 is valid and comes first, yet the list ends empty: neither the preset nor the part already
    // read stays.
    EXPECT_FALSE(data.ParseOptions("V1|2|8|12|"));
    EXPECT_EQ(data.GetSequenceTypeCount(), 0);
    // A wrong version changes nothing.
    data.SetPreset(mcSequencingData::kPresetAll);
    EXPECT_FALSE(data.ParseOptions("V3|1|8|"));
    EXPECT_EQ(data.SequenceTypes(), std::vector<int>({0, 2, 6}));
}

TEST(mcSequencingData, OptionsTextsFormat) {
    mcSequencingData data;
    EXPECT_EQ(data.FormatOptions(), "V1|0|");
    data.SetPreset(mcSequencingData::kPresetAll);
    EXPECT_EQ(data.FormatOptions(), "V1|3|0|2|6|");
    // New types go to the end and a removal closes the gap: {0, 2, 6} becomes {0, 2, 6, 8}, then
    // {2, 6, 8}.
    data.SetSequenceType(kSequenceShortestPath, true);
    data.SetSequenceType(kSequenceLeftToRight, false);
    EXPECT_EQ(data.FormatOptions(), "V1|3|2|6|8|");
    mcSequencingData parsed;
    ASSERT_TRUE(parsed.ParseOptions(data.FormatOptions()));
    EXPECT_EQ(parsed.SequenceTypes(), data.SequenceTypes());
}

TEST(mcSequencingData, PresetsAndSwitches) {
    const struct {
        int kind;
        std::vector<int> types;
    } presets[] = {{0, {0}}, {1, {2}}, {2, {6}}, {3, {}}, {4, {0, 2, 6}}};
    for (const auto& p : presets) {
        mcSequencingData data;
        // A type and a contour set beforehand show that a preset replaces the list and resets the
        // contour, even for kind 3, whose list is empty.
        data.AddSequenceType(kSequenceSelectionOrder);
        data.SequenceContourUUID = SomeUuid();
        data.SetPreset(p.kind);
        EXPECT_EQ(data.SequenceTypes(), p.types) << p.kind;
        EXPECT_TRUE(utUuidIsNil(&data.SequenceContourUUID));
    }
    mcSequencingData data;
    data.SetSequenceType(8, true);
    // Switching on a type already listed adds no second entry and keeps its place; switching off 6
    // below, which is not listed, has no effect.
    data.SetSequenceType(8, true);
    data.SetSequenceType(2, true);
    EXPECT_EQ(data.SequenceTypes(), std::vector<int>({8, 2}));
    data.SetSequenceType(8, false);
    data.SetSequenceType(6, false);
    EXPECT_EQ(data.SequenceTypes(), std::vector<int>({2}));
    EXPECT_TRUE(data.HasSequenceType(2));
    EXPECT_FALSE(data.HasSequenceType(8));
}

TEST(mcSequencingData, AssignmentReplacesTheListAndTheContour) {
    mcSequencingData source;
    source.SetSequenceType(10, true);
    source.SetSequenceType(0, true);
    source.SequenceContourUUID = SomeUuid();
    mcSequencingData target;
    target.SetPreset(mcSequencingData::kPresetAll);
    target = source;
    EXPECT_EQ(target.SequenceTypes(), std::vector<int>({10, 0}));
    EXPECT_EQ(target.SequenceContourUUID, source.SequenceContourUUID);
    const mcSequencingData& same = target;
    // This is a self-assignment: clearing the list before copying from the source would lose {10,
    // 0}.
    target = same;
    EXPECT_EQ(target.SequenceTypes(), std::vector<int>({10, 0}));
    const mcSequencingData copy(source);
    EXPECT_EQ(copy.SequenceTypes(), source.SequenceTypes());
    EXPECT_EQ(copy.SequenceContourUUID, source.SequenceContourUUID);
}

TEST_F(mcSequencingRecord, ParametersComeBack) {
    mcSequencingData data;
    data.SetPreset(mcSequencingData::kPresetAll);
    data.SetSequenceType(10, true);
    data.SequenceContourUUID = SomeUuid();
    utParameterObject holder;
    ASSERT_TRUE(data.WriteParameters(&holder, kJob));
    ASSERT_EQ(holder.m_parameters.GetCount(), 4);
    EXPECT_EQ(holder.GetInt("_mcsdVersion", 0, false), 1);
    // The default passed is the opposite of the expected flag, so an absent key cannot look like a
    // right one.
    EXPECT_EQ(holder.GetBool("_mcsdInMM", !kJob.InMM(), false), kJob.InMM());
    EXPECT_EQ(holder.GetString("_mcsdSequenceOptions", "", false), "V1|4|0|2|6|10|");
    EXPECT_EQ(holder.GetUuid("_mcsdSequenceContourUUID", GUID(), false), data.SequenceContourUUID);

    mcSequencingData read;
    read.SetSequenceType(8, true);
    EXPECT_TRUE(mcSequencingData::HasParameters(&holder));
    ASSERT_TRUE(read.ReadParameters(&holder, kJob));
    EXPECT_EQ(read.SequenceTypes(), data.SequenceTypes());
    EXPECT_EQ(read.SequenceContourUUID, data.SequenceContourUUID);
    EXPECT_EQ(holder.m_parameters.GetCount(), 4);
    EXPECT_FALSE(data.WriteParameters(nullptr, kJob));
}

TEST_F(mcSequencingRecord, ReadingNeedsTheVersionAndClearsFirst) {
    mcSequencingData data;
    data.SetPreset(mcSequencingData::kPresetAll);
    data.SequenceContourUUID = SomeUuid();
    const GUID contour = data.SequenceContourUUID;

    utParameterObject noVersion;
    noVersion.SetString("_mcsdSequenceOptions", "V1|1|8|");
    EXPECT_FALSE(mcSequencingData::HasParameters(&noVersion));
    // A read refused for want of a version or of a holder returns false and leaves both the list
    // and the contour as they were.
    EXPECT_FALSE(data.ReadParameters(&noVersion, kJob));
    EXPECT_FALSE(data.ReadParameters(nullptr, kJob));
    EXPECT_EQ(data.SequenceTypes(), std::vector<int>({0, 2, 6}));
    EXPECT_EQ(data.SequenceContourUUID, contour);

    // Only the version: an empty list and a nil contour.
    utParameterObject bare;
    bare.SetInt("_mcsdVersion", 1);
    ASSERT_TRUE(data.ReadParameters(&bare, kJob));
    EXPECT_EQ(data.GetSequenceTypeCount(), 0);
    EXPECT_TRUE(utUuidIsNil(&data.SequenceContourUUID));

    // A text that does not parse leaves the list empty.
    utParameterObject bad;
    bad.SetInt("_mcsdVersion", 1);
    bad.SetString("_mcsdSequenceOptions", "V1|2|0|42|");
    data.SetPreset(mcSequencingData::kPresetAll);
    // The result tells that a version was found, not that the text was good: 42 is out of range,
    // so the read succeeds with an empty list.
    ASSERT_TRUE(data.ReadParameters(&bad, kJob));
    EXPECT_EQ(data.GetSequenceTypeCount(), 0);
}

TEST_F(mcSequencingRecord, SettingsComeBackWithoutTheContour) {
    mcSequencingData data;
    data.SetSequenceType(8, true);
    data.SetSequenceType(6, true);
    data.SequenceContourUUID = SomeUuid();
    data.SaveSettings(kSection, kJob);
    EXPECT_EQ(utGetProfileInt(kSection, "sequencingVersion", 0), 1);
    EXPECT_EQ(utGetProfileString(kSection, "sequencingSequenceOptions", ""), "V1|2|8|6|");
    EXPECT_EQ(utGetProfileBool(kSection, "sequencingInMM", !kJob.InMM()), kJob.InMM());

    mcSequencingData loaded;
    loaded.SetPreset(mcSequencingData::kPresetAll);
    // The settings hold no contour id, so loading must reset this one to nil instead of keeping it
    // beside a new list.
    loaded.SequenceContourUUID = SomeUuid();
    loaded.LoadSettings(kSection);
    EXPECT_EQ(loaded.SequenceTypes(), std::vector<int>({8, 6}));
    EXPECT_TRUE(utUuidIsNil(&loaded.SequenceContourUUID));
}

TEST_F(mcSequencingRecord, SettingsWithoutAVersionChangeNothing) {
    utWriteProfileString(kSection, "sequencingSequenceOptions", "V1|1|8|");
    mcSequencingData data;
    data.SetPreset(mcSequencingData::kPresetAll);
    data.SequenceContourUUID = SomeUuid();
    const GUID contour = data.SequenceContourUUID;
    data.LoadSettings(kSection);
    EXPECT_EQ(data.SequenceTypes(), std::vector<int>({0, 2, 6}));
    EXPECT_EQ(data.SequenceContourUUID, contour);

    data.SaveSettings("", kJob);
    data.LoadSettings("");
    EXPECT_EQ(data.SequenceTypes(), std::vector<int>({0, 2, 6}));
}

} // namespace mcSequencingDataTest
