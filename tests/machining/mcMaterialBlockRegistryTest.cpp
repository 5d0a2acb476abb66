/*
 * Checks how a material block is kept in a settings section and what comes back when that section
 * is incomplete, older or unusable. Tests clear the settings, write keys either through
 * SaveToRegistry or by hand, then load into a new block and compare. The table at the end covers a
 * new job's block: whatever is stored, loading must give a box of usable size. The settings are
 * shared by the whole process, so a test has to clear them before it writes.
 */
#include "machining/mcMaterialBlock.h"
#include "support/utTestFolders.h"
#include "util/utProfile.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace mcMaterialBlockRegistryTest {

namespace {
const QString kSection = QStringLiteral("NewFileMaterialBlock");
} // namespace

TEST(mcMaterialBlockRegistry, SectionRoundTripKeepsTheBlock) {
    utClearSettings();
    mcMaterialBlock saved;
    // With the top right corner at (600, 400), the box starts at (0, 0), and the centred Z origin
    // puts 18 mm between -9 and 9. Both origins differ from those of a new block, so they must
    // come from the settings.
    ASSERT_TRUE(saved.Setup(true, 600.0, 400.0, 18.0, TRC, gePoint2(600.0, 400.0), Z_CENTRE));
    saved.SaveToRegistry(kSection);
    mcMaterialBlock read;
    read.LoadFromRegistry(kSection);
    EXPECT_TRUE(read.IsInMM());
    // Compared exactly: a corner must not lose digits on its way through the settings.
    EXPECT_EQ(read.GetBox().min.x, saved.GetBox().min.x);
    EXPECT_EQ(read.GetBox().max.y, saved.GetBox().max.y);
    EXPECT_EQ(read.GetBox().min.z, saved.GetBox().min.z);
    EXPECT_EQ(read.GetXYOrigin(), TRC);
    EXPECT_EQ(read.GetZOrigin(), Z_CENTRE);
}

TEST(mcMaterialBlockRegistry, OlderKeysAreUnderstood) {
    utClearSettings();
    // Writes just the two older yes/no keys beside the units. False means the table for Z and the
    // centre for XY.
    utWriteProfileBool(kSection, QStringLiteral("InMM"), true);
    utWriteProfileBool(kSection, QStringLiteral("ZOriginOnSurface"), false);
    utWriteProfileBool(kSection, QStringLiteral("XYOriginInBlc"), false);
    mcMaterialBlock read;
    read.LoadFromRegistry(kSection);
    EXPECT_EQ(read.GetZOrigin(), Z_BOTTOM);
    EXPECT_EQ(read.GetXYOrigin(), CENTRE);
    EXPECT_DOUBLE_EQ(read.GetWidth(), mcMaterialBlock::kDefaultSizeMM) << "missing sizes: a new job's block";
}

TEST(mcMaterialBlockRegistry, SetEmptyDropsTheBoxAndKeepsUnitsAndOrigins) {
    mcMaterialBlock block;
    ASSERT_TRUE(block.Setup(true, 100.0, 50.0, 10.0, CENTRE, gePoint2(0.0, 0.0), Z_BOTTOM));
    // Units and origins stay because they also describe the next box that is set up; the width
    // falls to zero.
    block.SetEmpty();
    EXPECT_TRUE(block.IsEmpty());
    EXPECT_EQ(block.GetWidth(), 0.0);
    EXPECT_TRUE(block.IsInMM());
    EXPECT_EQ(block.GetXYOrigin(), CENTRE);
    EXPECT_EQ(block.GetZOrigin(), Z_BOTTOM);
    utClearSettings();
    block.SaveToRegistry(kSection);
    // Looks for the key itself, since reading a missing value would give a default and hide the
    // difference.
    EXPECT_FALSE(utProfileDoubleExists(kSection, QStringLiteral("MinX"))) << "an empty block writes no box";
}

namespace {
// A new job's block read from the settings section: what is stored there, what must come out.
struct DefaultsRow {
    const char* name;
    std::vector<std::pair<const char*, const char*>> stored; // key, text
    bool inMM;
    double width, height, thickness;
    int zOrigin, xyOrigin;
};

// GoogleTest finds this by its name in the namespace of the type and uses it to print a parameter.
// Without it, a failure would show the struct's raw bytes.
void PrintTo(const DefaultsRow& row, std::ostream* os) {
    *os << row.name;
}

class mcMaterialBlockDefaults : public ::testing::TestWithParam<DefaultsRow> {};
} // namespace

TEST_P(mcMaterialBlockDefaults, ANewJobStartsWithAUsableBlock) {
    const DefaultsRow& row = GetParam();
    // Earlier rows and tests may have left keys behind, and a row such as NothingStoredInInches
    // depends on their absence.
    utClearSettings();
    for (const auto& [key, text] : row.stored)
        utWriteProfileString(kSection, QString::fromLatin1(key), QString::fromLatin1(text));
    mcMaterialBlock read;
    read.LoadFromRegistry(kSection);
    EXPECT_EQ(read.IsInMM(), row.inMM);
    EXPECT_DOUBLE_EQ(read.GetWidth(), row.width);
    EXPECT_DOUBLE_EQ(read.GetHeight(), row.height);
    EXPECT_DOUBLE_EQ(read.GetThickness(), row.thickness);
    EXPECT_EQ(read.GetZOrigin(), row.zOrigin);
    EXPECT_EQ(read.GetXYOrigin(), row.xyOrigin);
    // The row with a centre origin must also keep its box at or right of zero: the origin moves to
    // the middle of the box, the box does not move to the origin. A NaN corner would fail here
    // too.
    EXPECT_GE(read.GetBox().min.x, 0.0);
    utClearSettings();
}

// One bad corner discards the stored box as a whole. A MinY of 900 with no MaxY would meet the
// default top edge of 250 and turn the box inside out, so the 250 x 250 x 10 block is used. The
// last argument turns row names into test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Rows, mcMaterialBlockDefaults,
    ::testing::Values(
        DefaultsRow{"NothingStoredInMillimetres", {{"InMM", "1"}}, true, 250, 250, 10, Z_TOP, BLC},
        DefaultsRow{"NothingStoredInInches", {{"InMM", "0"}}, false, 10, 10, 0.5, Z_TOP, BLC},
        DefaultsRow{"OlderZOriginOnSurfaceTrueGivesTop",
                    {{"InMM", "1"}, {"ZOriginOnSurface", "1"}},
                    true,
                    250,
                    250,
                    10,
                    Z_TOP,
                    BLC},
        DefaultsRow{"OlderXYOriginInBlcFalseGivesCentre",
                    {{"InMM", "1"}, {"XYOriginInBlc", "0"}},
                    true,
                    250,
                    250,
                    10,
                    Z_TOP,
                    CENTRE},
        DefaultsRow{"StoredCornersAreKept",
                    {{"InMM", "1"},
                     {"MinX", "0"},
                     {"MinY", "0"},
                     {"MinZ", "-18"},
                     {"MaxX", "600"},
                     {"MaxY", "400"},
                     {"MaxZ", "0"}},
                    true,
                    600,
                    400,
                    18,
                    Z_TOP,
                    BLC},
        DefaultsRow{"AStoredMaxBelowItsMinKeepsTheDefaults",
                    {{"InMM", "1"}, {"MinX", "300"}, {"MaxX", "100"}},
                    true,
                    250,
                    250,
                    10,
                    Z_TOP,
                    BLC},
        DefaultsRow{"AMissingMaxBelowAStoredMinKeepsTheDefaults",
                    {{"InMM", "1"}, {"MinY", "900"}},
                    true,
                    250,
                    250,
                    10,
                    Z_TOP,
                    BLC},
        DefaultsRow{"ACornerThatIsNoNumberKeepsTheDefaults",
                    {{"InMM", "1"}, {"MaxX", "nan"}},
                    true,
                    250,
                    250,
                    10,
                    Z_TOP,
                    BLC},
        DefaultsRow{"AnInfiniteCornerKeepsTheDefaults",
                    {{"InMM", "0"}, {"MinZ", "-inf"}},
                    false,
                    10,
                    10,
                    0.5,
                    Z_TOP,
                    BLC}),
    [](const ::testing::TestParamInfo<DefaultsRow>& info) { return std::string(info.param.name); });

} // namespace mcMaterialBlockRegistryTest
