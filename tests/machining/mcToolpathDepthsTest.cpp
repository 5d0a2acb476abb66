// Pass-depth lists: the archive form, equal passes, and the absolute Z of each pass over the
// job's block.
#include "app/document/job/AppJob.h"
#include "mcToolpathTestSupport.h"

#include "machining/mcToolpathDepths.h"

#include <stdexcept>

namespace mcToolpathDepthsTest {

namespace {

// Writes the expected record by hand: version, count, the depths as doubles and, from version 2
// on, the start depth. Because it does not go through Serialize, a change of layout there shows up
// as a difference. For version 1 the start argument is ignored.
QByteArray DepthBytes(int32_t version, std::vector<double> depths, double start) {
    FixtureBytes b;
    b.I32(version).I32(int32_t(depths.size()));
    for (double d : depths)
        b.F64(d);
    if (version >= 2)
        b.F64(start);
    return b.Bytes();
}

// Reads through GetDepth, so the values include the start depth and differ from the stored ones
// whenever it is not zero.
std::vector<double> Depths(const mcToolpathDepths& depths) {
    std::vector<double> out;
    for (int i = 0; i < depths.GetCount(); ++i)
        out.push_back(depths.GetDepth(i));
    return out;
}

} // namespace

TEST(mcToolpathDepths, StartDepthIsAddedWhenRead) {
    mcToolpathDepths depths;
    for (double d : {3.0, 6.0, 9.0})
        depths.AddDepth(d);
    // Set after the depths were added, yet it shifts them all: the list keeps 3, 6 and 9 and adds
    // 2 on each read, giving 5, 8 and 11.
    depths.SetStartDepth(2.0);
    EXPECT_EQ(Depths(depths), (std::vector<double>{5, 8, 11}));
    // With three depths the valid indexes are 0 to 2, so this is the first one past the end.
    EXPECT_THROW(depths.GetDepth(3), std::out_of_range);
    EXPECT_THROW(depths.GetDepth(-1), std::out_of_range);
    mcToolpathDepths copy;
    // The copy starts with a depth of its own, so the comparison fails if CopyFrom appends instead
    // of replacing.
    copy.AddDepth(1.0);
    copy.CopyFrom(depths);
    EXPECT_EQ(Depths(copy), Depths(depths));
}

TEST(mcToolpathDepths, ArchiveFormByteForByte) {
    mcToolpathDepths depths;
    depths.AddDepth(3.0);
    depths.AddDepth(6.0);
    depths.SetStartDepth(2.0);
    // The record holds 3 and 6, not 5 and 8. Storing the shifted values would add the start depth
    // a second time after loading.
    EXPECT_EQ(Stored([&](Archive& ar) { depths.Serialize(ar); }), DepthBytes(2, {3, 6}, 2));

    mcToolpathDepths read;
    Archive ar(DepthBytes(2, {3, 6}, 2), Archive::Mode::Load);
    read.Serialize(ar);
    EXPECT_EQ(Depths(read), (std::vector<double>{5, 8}));
}

TEST(mcToolpathDepths, ReadingAppendsAndVersionOneKeepsTheStartDepth) {
    mcToolpathDepths depths;
    // The list is not empty before the load, so the test can tell appending from replacing. The
    // stored 1, 3 and 6 are read with the old start of 0.5 as 1.5, 3.5 and 6.5.
    depths.AddDepth(1.0);
    depths.SetStartDepth(0.5);
    Archive ar(DepthBytes(1, {3, 6}, 0), Archive::Mode::Load);
    depths.Serialize(ar);
    // A version 1 record ends after its depths, so the reader must neither expect a start depth
    // nor leave bytes behind.
    EXPECT_EQ(ar.BytesLeft(), 0u);
    EXPECT_EQ(Depths(depths), (std::vector<double>{1.5, 3.5, 6.5}));
}

TEST(mcToolpathDepths, TruncatedNewerOrOversizedArchivesFail) {
    // Both layouts are cut short because they end differently, version 1 after the last depth and
    // version 2 after the start depth.
    for (int32_t version : {1, 2})
        ExpectEveryTruncationFails(DepthBytes(version, {3, 6, 9}, 1), [](Archive& ar) {
            mcToolpathDepths depths;
            depths.Serialize(ar);
        });
    mcToolpathDepths depths;
    Archive newer(DepthBytes(3, {}, 0), Archive::Mode::Load);
    EXPECT_THROW(depths.Serialize(newer), WrongVersionError);
    // The count claims 2147483647 depths while only eight bytes follow. The load has to end in an
    // ArchiveError, not in a huge allocation or another kind of exception.
    Archive huge(FixtureBytes().I32(2).I32(0x7FFFFFFF).F64(1).Bytes(), Archive::Mode::Load);
    EXPECT_THROW(depths.Serialize(huge), ArchiveError);
    // A negative count must be refused as well, rather than pass for an empty list or turn into a
    // huge unsigned size.
    Archive negative(FixtureBytes().I32(2).I32(-1).F64(1).Bytes(), Archive::Mode::Load);
    EXPECT_THROW(depths.Serialize(negative), ArchiveError);
}

TEST(mcToolpathDepths, EqualPassesDownToTheCutDepth) {
    // The number of passes is the count of whole steps, plus one when the rest exceeds a tenth of
    // the step. Depth 10 by 3 leaves 1, more than 0.3, so four passes of 2.5 result. Depth 9.2
    // leaves 0.2, so three passes remain, each slightly deeper than the step.
    struct Case {
        double depth, step;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {10, 3, {2.5, 5, 7.5, 10}},            // rest 1 exceeds a tenth of the step
        {9.2, 3, {9.2 / 3, 9.2 * 2 / 3, 9.2}}, // rest 0.2 does not
        {6, 3, {3, 6}},
        {2, 3, {2}},
        {10, 20, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " by " << c.step);
        mcToolpathDepths depths;
        ASSERT_TRUE(mcFillEqualPassDepths(depths, 0.0, c.depth, c.step));
        // ASSERT, because the loop below indexes the expected values by the list's own count.
        ASSERT_EQ(depths.GetCount(), int(c.expected.size()));
        for (int i = 0; i < depths.GetCount(); ++i)
            EXPECT_NEAR(depths.GetDepth(i), c.expected[size_t(i)], 1e-12);
    }
    mcToolpathDepths refused;
    // A start depth unlike the 1.0 passed below shows whether a refused call has already written
    // something. Both the list and the start must stay untouched.
    refused.SetStartDepth(4.0);
    EXPECT_FALSE(mcFillEqualPassDepths(refused, 1.0, 10, 0));
    EXPECT_FALSE(mcFillEqualPassDepths(refused, 1.0, 1e12, 0.001)) << "an absurd number of passes";
    // Every ordered comparison with NaN is false, so a plain test for a depth of zero or less
    // would let it through.
    EXPECT_FALSE(mcFillEqualPassDepths(refused, 1.0, std::nan(""), 3));
    EXPECT_EQ(refused.GetCount(), 0);
    EXPECT_EQ(refused.GetStartDepth(), 4.0);
}

// Depth 10 in steps of 3 below a start depth of 1 on a 20 mm block, for each Z origin.
TEST(mcToolpathDepths, PassesBecomeAbsoluteZOverTheJobBlock) {
    AppJobGuard guard;
    struct Case {
        int zOrigin;
        std::vector<float> z;
    };
    const Case cases[] = {
        {Z_TOP, {-3.5f, -6.0f, -8.5f, -11.0f}},
        {Z_CENTRE, {6.5f, 4.0f, 1.5f, -1.0f}},
        {Z_BOTTOM, {16.5f, 14.0f, 11.5f, 9.0f}},
    };
    mcToolpathDepths depths;
    // Four passes of 2.5 under the start depth of 1 read as 3.5, 6, 8.5 and 11. The list is filled
    // once, since depths do not depend on the block.
    ASSERT_TRUE(mcFillEqualPassDepths(depths, 1.0, 10, 3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zOrigin);
        // Only the origin changes from row to row. It puts the surface of the 20 mm block at 0, 10
        // or 20, and each Z is that surface less the depth: 10 - 3.5 = 6.5 for Z_CENTRE.
        ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 100, 100, 20, BLC, gePoint2(0, 0), c.zOrigin));
        std::vector<float> z;
        for (int i = 0; i < depths.GetCount(); ++i)
            z.push_back(DepthToZ(depths.GetDepth(i), GetAppMaterialBlock()));
        // Exact comparison works because every value is a multiple of a half, which a float holds
        // without rounding.
        EXPECT_EQ(z, c.z);
    }
}

} // namespace mcToolpathDepthsTest
