// The prism, fluting, texture and V-bit carving records: their keys in writing order, version
// gating and the lengths they scale between units.
#include "mcRecordTestSupport.h"

#include "machining/mcBevelCarveParameterData.h"
#include "machining/mcFlutingParameterData.h"
#include "machining/mcGravixParameterData.h"
#include "machining/mcTextureParameterData.h"

#include <gtest/gtest.h>

namespace mcStandaloneRecordsTest {

// The context sets the units of a record in memory. Several tests write with one and read with the
// other to see which values are converted.
const utJobContext kMM = utJobContext::Millimetres();
const utJobContext kInch = utJobContext::Inches();

// The record type cannot be deduced from an argument, so callers have to name it. A failed write
// is reported here, and the names found so far are still returned.
template <class Record> QStringList WrittenKeys() {
    Record record(kMM);
    utParameterObject holder;
    EXPECT_TRUE(record.WriteParameters(&holder));
    return NamesOf(holder);
}

class StandaloneRecords : public mcRecordTest {};

TEST_F(StandaloneRecords, WriteTheirKeysInOrder) {
    // The lists are compared as a whole, so a key that is added, moved or spelled differently
    // fails. Stored data is found by these exact names.
    EXPECT_EQ(WrittenKeys<mcBevelCarveParameterData>(),
              (QStringList{"_bcpdVersion", "_bcpdInMM", "_bcpdToolpathName", "_bcpdStartDepth",
                           "_bcpdCutDepth", "_bcpdCutDirection", "_bcpdUseSelectionOrder"}));
    EXPECT_EQ(WrittenKeys<mcFlutingParameterData>(),
              (QStringList{"_mcfpdVersion", "_mcfpdInMM", "_mcfpdToolpathName", "_mcfpdStartDepth",
                           "_mcfpdCutDepth", "_mcfpdFluteType", "_mcfpdRampType", "_mcfpdUseRampRatio",
                           "_mcfpdRampRatio", "_mcfpdRampLength", "_mcfpdProjectToolpath",
                           "_mcfpdUseSelectionOrder"}));
    QStringList texture = {"_tpdVersion", "_tpdInMM", "_tpdToolpathName", "_tpdStartDepth"};
    // Each random value takes three keys in a row, which makes fifteen: _tpdLength_Value,
    // _tpdLength_MinRatio, _tpdLength_MaxRatio, then the same for the depth and the others.
    for (const char* random : {"_tpdLength", "_tpdDepth", "_tpdStepover", "_tpdOverlap", "_tpdAngle"})
        for (const char* suffix : {"_Value", "_MinRatio", "_MaxRatio"})
            texture << QString::fromLatin1(random) + QString::fromLatin1(suffix);
    texture << "_tpdLengthSlider"
            << "_tpdDepthlider"
            << "_tpdStepoverlider"
            << "_tpdOverlapSlider"
            << "_tpdProjectToolpath"
            << "_tpdSelectionIsPattern"
            << "_tpdBoundaryOffsetDist";
    EXPECT_EQ(WrittenKeys<mcTextureParameterData>(), texture);
    EXPECT_EQ(WrittenKeys<mcGravixParameterData>(),
              (QStringList{"_gxpdVersion", "_gxpdInMM", "_gxpdToolpathName", "_gxpdStartDepth",
                           "_gxpdFlatDepth", "_gxpdTolerance", "_gxpdPreserveArcs", "_gxpdDoFlatBottom",
                           "_gxpdUseAreClearTool", "_gxpdProjectToolpath", "_gxpdUseSelectionOrder"}));
}

TEST_F(StandaloneRecords, NewPrismRecordCutsConventional) {
    utParameterObject holder;
    mcBevelCarveParameterData(kMM).WriteParameters(&holder);
    // The default of -1 differs from every expected value, so a missing key cannot pass as a
    // stored one.
    EXPECT_EQ(holder.GetInt("_bcpdCutDirection", -1, false), 1);
    EXPECT_EQ(holder.GetInt("_bcpdVersion", -1, false), 2);
}

TEST_F(StandaloneRecords, FlutingRampRatioIsNotScaled) {
    mcFlutingParameterData record(kMM);
    // Lengths are chosen to give round inches: 25.4 becomes 1 and 12.7 becomes 0.5. The ratio is
    // compared exactly, since it must not pass through any conversion.
    record.UseRampRatio = true;
    record.RampRatio = 0.5;
    record.RampLength = 25.4;
    record.CutDepth = 12.7;
    utParameterObject holder;
    record.WriteParameters(&holder);
    EXPECT_EQ(holder.GetDouble("_mcfpdRampRatio", 0, false), 0.5);
    mcFlutingParameterData read(kInch);
    ASSERT_TRUE(read.ReadParameters(&holder));
    EXPECT_EQ(read.RampRatio, 0.5);
    EXPECT_NEAR(read.RampLength, 1.0, 1e-12);
    EXPECT_NEAR(read.CutDepth, 0.5, 1e-12);
}

TEST_F(StandaloneRecords, TextureVersionTwoLeavesTheBoundaryOffset) {
    utParameterObject holder;
    mcTextureParameterData written(kMM);
    written.BoundaryOffsetDist = 7.0;
    written.WriteParameters(&holder);
    // The key of the boundary offset is still in the holder with 7.0; only the version number is
    // lowered. The reader therefore has to decide by version and not by the presence of the key.
    holder.SetInt("_tpdVersion", 2);
    mcTextureParameterData read(kMM);
    // A value that is neither the stored one nor left to the default shows that reading did not
    // touch the field.
    read.BoundaryOffsetDist = 3.0;
    ASSERT_TRUE(read.ReadParameters(&holder));
    EXPECT_EQ(read.BoundaryOffsetDist, 3.0);
}

// The lengths follow the units: start depth, boundary offset and the strokes' length, depth and
// stepover; their ratios, the overlap and the angle have no unit.
TEST_F(StandaloneRecords, TextureScalesItsLengthsButNotItsRatios) {
    mcTextureParameterData written(kMM);
    written.StartDepth = 25.4;
    written.BoundaryOffsetDist = 50.8;
    utParameterObject holder;
    written.WriteParameters(&holder);
    mcTextureParameterData read(kInch);
    ASSERT_TRUE(read.ReadParameters(&holder));
    EXPECT_NEAR(read.StartDepth, 1.0, 1e-12);
    EXPECT_NEAR(read.BoundaryOffsetDist, 2.0, 1e-12);
    // Length, depth and stepover were not set, so these are the millimetre defaults of 10, 4 and 3
    // after conversion.
    EXPECT_NEAR(read.Length.GetValue(), 10.0 / 25.4, 1e-12);
    EXPECT_NEAR(read.Depth.GetValue(), 4.0 / 25.4, 1e-12);
    EXPECT_NEAR(read.Stepover.GetValue(), 3.0 / 25.4, 1e-12);
    EXPECT_EQ(read.Stepover.MinRatio(), -0.4);
    EXPECT_EQ(read.Overlap.GetValue(), 0.3);
    EXPECT_EQ(read.Angle.GetValue(), 0.0);
}

TEST_F(StandaloneRecords, TextureInchDefaultsUseTheRoundedFactor) {
    const mcTextureParameterData inch(kInch);
    // The inch defaults are 10, 4 and 3 times 0.03937007874. Dividing 10 by 25.4 gives a value
    // about 1.6e-12 larger, which this comparison would reject, so the defaults must not be
    // computed by that division.
    EXPECT_DOUBLE_EQ(inch.Length.GetValue(), 0.3937007874);
    EXPECT_DOUBLE_EQ(inch.Depth.GetValue(), 0.15748031496);
    EXPECT_DOUBLE_EQ(inch.Stepover.GetValue(), 0.11811023622);
    EXPECT_EQ(inch.Overlap.GetValue(), 0.3);
}

TEST_F(StandaloneRecords, GravixVersionGatesAndScales) {
    utParameterObject holder;
    // The holder is written by hand as version 1 in inches. The flat depth of 0.5 comes back as
    // 12.7 mm, while the two flags stay false although they are stored as true, because a version
    // 1 holder is not asked for them.
    holder.SetInt("_gxpdVersion", 1);
    holder.SetBool("_gxpdInMM", false);
    holder.SetDouble("_gxpdFlatDepth", 0.5);
    holder.SetBool("_gxpdProjectToolpath", true);
    holder.SetBool("_gxpdUseSelectionOrder", true);
    mcGravixParameterData read(kMM);
    ASSERT_TRUE(read.ReadParameters(&holder));
    EXPECT_NEAR(read.FlatDepth, 12.7, 1e-12);
    EXPECT_FALSE(read.ProjectToolpath);
    EXPECT_FALSE(read.UseSelectionOrder);
    EXPECT_GT(mcGravixParameterData(kMM).Tolerance, 0.0);
}

TEST_F(StandaloneRecords, HoldersWithoutVersionAreNotRead) {
    utParameterObject holder;
    // An empty holder has no version key, and reading must report that instead of returning a
    // record full of defaults. A null holder gets the same answer.
    EXPECT_FALSE(mcBevelCarveParameterData(kMM).ReadParameters(&holder));
    EXPECT_FALSE(mcFlutingParameterData(kMM).ReadParameters(&holder));
    EXPECT_FALSE(mcTextureParameterData(kMM).ReadParameters(&holder));
    EXPECT_FALSE(mcGravixParameterData(kMM).ReadParameters(nullptr));
}

} // namespace mcStandaloneRecordsTest
