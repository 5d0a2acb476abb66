/*
 * Checks that position data saved to a settings section reads back the same, and that values
 * stored in inches arrive in the units of the job reading them. Each test clears the settings
 * first, so that keys left by another cannot reach it.
 */
#include "machining/mcToolpathPosData.h"
#include "support/utTestFolders.h"
#include "util/utAppServices.h"
#include "util/utProfile.h"

#include <gtest/gtest.h>

namespace mcToolpathPosDataRegistryTest {

TEST(mcToolpathPosDataRegistry, MaterialSectionRoundTrip) {
    utClearSettings();
    SetAppInMM(true);
    mcToolpathPosData saved{utJobContext::FromApp()};
    saved.InMM = true;
    saved.SafeZGap = 7.5;
    saved.StartZGap = 2.5;
    saved.HomeX = 10.0f;
    saved.HomeY = 20.0f;
    saved.HomeZ = 30.0f;
    saved.HomeA = 90.0f;
    saved.SaveToRegistry(QStringLiteral("Material"));
    EXPECT_DOUBLE_EQ(utGetProfileDouble(QStringLiteral("Material"), QStringLiteral("SafeZGap"), 0.0), 7.5);
    mcToolpathPosData read{utJobContext::FromApp()};
    read.LoadFromRegistry(QStringLiteral("Material"), utJobContext::FromApp());
    EXPECT_TRUE(read.IsEqual(saved, 1e-9));
}

TEST(mcToolpathPosDataRegistry, InchValuesComeInTheJobsUnits) {
    utClearSettings();
    SetAppInMM(true);
    utWriteProfileBool(QStringLiteral("Material"), QStringLiteral("InMM"), false);
    // The other lengths stay unwritten, so just the gap is checked: 0.5 inch times 25.4 is 12.7
    // mm.
    utWriteProfileDouble(QStringLiteral("Material"), QStringLiteral("SafeZGap"), 0.5);
    mcToolpathPosData read{utJobContext::FromApp()};
    read.LoadFromRegistry(QStringLiteral("Material"), utJobContext::FromApp());
    EXPECT_TRUE(read.InMM);
    EXPECT_NEAR(read.SafeZGap, 12.7, 1e-9);
}

} // namespace mcToolpathPosDataRegistryTest
