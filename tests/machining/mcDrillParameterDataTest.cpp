/*
 * Checks how drilling parameters are stored in a parameter object and read back. A sample record
 * is written under one job's units and read by a record made for the same or another job, which
 * scales lengths when the units differ. The stored version decides which fields are read, and
 * without one the read fails.
 */
#include "machining/mcDrillParameterData.h"
#include "mcRecordTestSupport.h"

#include <gtest/gtest.h>

namespace mcDrillParameterDataTest {

// Compared as a whole list, so adding, dropping or reordering a written key fails the test.
const QStringList kDrillKeys = {
    "_dpdVersion",    "_dpdInMM",      "_dpdToolpathName",    "_dpdStartDepth",       "_dpdCutDepth",
    "_dpdRetractGap", "_dpdPeckDrill", "_dpdProjectToolpath", "_dpdUseSelectionOrder"};

mcDrillParameterData Sample(const utJobContext& job) {
    mcDrillParameterData record(job);
    record.Name = QStringLiteral("Drill 1");
    record.StartDepth = 1.0;
    // 12.7 mm is exactly half an inch, and the 2.54 below a tenth, which gives the inch test round
    // results.
    record.CutDepth = 12.7;
    record.DoPeckDrill = true;
    record.PeckRetractGap = 2.54;
    record.ProjectToolpath = true;
    record.UseSelectionOrder = true;
    return record;
}

TEST(mcDrillParameterData, WritesItsKeysInOrder) {
    utParameterObject holder;
    ASSERT_TRUE(Sample(utJobContext::Millimetres()).WriteParameters(&holder));
    EXPECT_EQ(NamesOf(holder), kDrillKeys);
    EXPECT_EQ(holder.GetInt("_dpdVersion", 0, false), 3);
}

TEST(mcDrillParameterData, RoundTripsInTheSameUnits) {
    utParameterObject holder;
    ASSERT_TRUE(Sample(utJobContext::Millimetres()).WriteParameters(&holder));
    mcDrillParameterData read(utJobContext::Millimetres());
    ASSERT_TRUE(read.ReadParameters(&holder));
    EXPECT_EQ(read.Name, QStringLiteral("Drill 1"));
    // Exact comparison is right here: with equal units no scaling may touch the values.
    EXPECT_EQ(read.StartDepth, 1.0);
    EXPECT_EQ(read.CutDepth, 12.7);
    EXPECT_EQ(read.PeckRetractGap, 2.54);
    EXPECT_TRUE(read.DoPeckDrill);
    EXPECT_TRUE(read.ProjectToolpath);
    EXPECT_TRUE(read.UseSelectionOrder);
}

TEST(mcDrillParameterData, MillimetreHolderReadInAnInchJobIsScaled) {
    utParameterObject holder;
    ASSERT_TRUE(Sample(utJobContext::Millimetres()).WriteParameters(&holder));
    mcDrillParameterData read(utJobContext::Inches());
    ASSERT_TRUE(read.ReadParameters(&holder));
    EXPECT_NEAR(read.CutDepth, 0.5, 1e-12);
    EXPECT_NEAR(read.PeckRetractGap, 0.1, 1e-12);
    EXPECT_NEAR(read.StartDepth, 1.0 / 25.4, 1e-12);
}

// A version-1 holder has neither the projection nor the selection-order key.
TEST(mcDrillParameterData, VersionOneKeepsTheLaterFields) {
    utParameterObject holder;
    holder.SetInt("_dpdVersion", 1);
    holder.SetBool("_dpdInMM", true);
    // Both later keys are present and true on purpose, so reading false shows that the version,
    // not a missing key, excludes them.
    holder.SetBool("_dpdProjectToolpath", true);
    holder.SetBool("_dpdUseSelectionOrder", true);
    mcDrillParameterData read(utJobContext::Millimetres());
    ASSERT_TRUE(read.ReadParameters(&holder));
    EXPECT_FALSE(read.ProjectToolpath);
    EXPECT_FALSE(read.UseSelectionOrder);
}

TEST(mcDrillParameterData, HolderWithoutVersionIsNotRead) {
    utParameterObject holder;
    holder.SetDouble("_dpdCutDepth", 5.0);
    mcDrillParameterData read(utJobContext::Millimetres());
    EXPECT_FALSE(read.ReadParameters(&holder));
    EXPECT_FALSE(read.ReadParameters(nullptr));
    // A refused read leaves the record as it was: the stored 5.0 does not get in.
    EXPECT_EQ(read.CutDepth, 0.0);
}

} // namespace mcDrillParameterDataTest
