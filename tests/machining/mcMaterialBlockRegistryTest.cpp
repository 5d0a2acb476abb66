#include "machining/mcMaterialBlock.h"
#include "support/utTestFolders.h"
#include "util/utProfile.h"

#include <gtest/gtest.h>

namespace mcMaterialBlockRegistryTest {

namespace {
const QString kSection = QStringLiteral("NewFileMaterialBlock");
} // namespace

TEST(mcMaterialBlockRegistry, SectionRoundTripKeepsTheBlock) {
    utClearSettings();
    mcMaterialBlock saved;
    ASSERT_TRUE(saved.Setup(true, 600.0, 400.0, 18.0, TRC, gePoint2(600.0, 400.0), Z_CENTRE));
    saved.SaveToRegistry(kSection);
    mcMaterialBlock read;
    read.LoadFromRegistry(kSection);
    EXPECT_TRUE(read.IsInMM());
    EXPECT_EQ(read.GetBox().min.x, saved.GetBox().min.x);
    EXPECT_EQ(read.GetBox().max.y, saved.GetBox().max.y);
    EXPECT_EQ(read.GetBox().min.z, saved.GetBox().min.z);
    EXPECT_EQ(read.GetXYOrigin(), TRC);
    EXPECT_EQ(read.GetZOrigin(), Z_CENTRE);
}

TEST(mcMaterialBlockRegistry, OlderKeysAreUnderstood) {
    utClearSettings();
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
    block.SetEmpty();
    EXPECT_TRUE(block.IsEmpty());
    EXPECT_EQ(block.GetWidth(), 0.0);
    EXPECT_TRUE(block.IsInMM());
    EXPECT_EQ(block.GetXYOrigin(), CENTRE);
    EXPECT_EQ(block.GetZOrigin(), Z_BOTTOM);
    utClearSettings();
    block.SaveToRegistry(kSection);
    EXPECT_FALSE(utProfileDoubleExists(kSection, QStringLiteral("MinX"))) << "an empty block writes no box";
}

} // namespace mcMaterialBlockRegistryTest
