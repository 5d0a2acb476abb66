// Archive forms of the profile data and of the contour-group and profile toolpaths: each writes
// the toolpath's own part first, then its version and fields.
#include "PostTestSupport.h"
#include "app/document/job/AppJob.h"
#include "mcMachiningTestSupport.h"
#include "mcMoveListTestSupport.h"

#include "cad/zeEntityGroup.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcContourGroupToolpath.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcProfileToolpath.h"
#include "machining/mcToolpathDepths.h"

#include <gtest/gtest.h>

namespace mcProfileArchiveTest {

namespace {

// Version 2 bytes in stored order: version, side, direction, a double that stays 0.0, the depth
// count, the depths themselves and the side-rule byte. MakeProfile and the first test set the same
// values, so a change here has to be made there too.
QByteArray ProfileDataV2() {
    return FixtureBytes()
        .I32(2)
        .I32(PROFILE_INSIDE)
        .I32(CONVENTIONAL_DIRECTION)
        .F64(0.0)
        .I32(2)
        .F64(3.0)
        .F64(6.0)
        .U8(0)
        .Bytes();
}

class ProfileArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { SetTestMaterial(true); }
    // gtest makes a new fixture object for each test, so the guard is in place before SetUp sets
    // the material that MakeProfile reads.
    AppJobGuard guard;
};

// The toolpath is given the address of the group, so the caller owns the group and keeps it alive.
std::unique_ptr<mcProfileToolpath> MakeProfile(zdContourGroup& group) {
    mcProfileToolpathArgs args{utJobContext::FromApp()};
    args.material = &GetAppMaterialBlock();
    args.name = QStringLiteral("Profile 1");
    args.tool = std::make_unique<mcEndMillTool>(TestTool());
    args.profileData.Side = PROFILE_INSIDE;
    args.profileData.Direction = CONVENTIONAL_DIRECTION;
    mcToolpathDepths depths;
    depths.AddDepth(3.0);
    depths.AddDepth(6.0);
    args.profileData.SetDepths(depths);
    // Off, because a fresh data object has the rule on: only a byte really stored and read back
    // can give false after loading.
    args.profileData.UseSideRule = false;
    args.posData = TestPosition();
    args.group = &group;
    args.arcTolerance = 0.25;
    return mcBuildProfileToolpath(args).toolpath;
}

} // namespace

// Saving and loading are each checked against hand-built bytes, so a mistake made the same way in
// both directions cannot cancel out.
TEST_F(ProfileArchiveTest, ProfileDataFixtures) {
    mcProfileToolpathData data;
    data.Side = PROFILE_INSIDE;
    data.Direction = CONVENTIONAL_DIRECTION;
    // Not zero, so that if it were written the bytes would differ from the fixture, whose double
    // before the count is 0.0.
    data.StartDepth = 1.5; // not stored
    data.Depths = {3.0, 6.0};
    data.UseSideRule = false;
    EXPECT_EQ(Stored([&](Archive& ar) { data.Serialize(ar); }), ProfileDataV2());

    mcProfileToolpathData read;
    Archive in(ProfileDataV2(), Archive::Mode::Load);
    read.Serialize(in);
    EXPECT_EQ(read.Side, PROFILE_INSIDE);
    EXPECT_EQ(read.Direction, CONVENTIONAL_DIRECTION);
    EXPECT_EQ(read.Depths, (std::vector<double>{3.0, 6.0}));
    EXPECT_FALSE(read.UseSideRule);
    EXPECT_EQ(in.BytesLeft(), 0u);

    // Version 1 has no side-rule byte: the rule stays on.
    const QByteArray v1 =
        FixtureBytes().I32(1).I32(PROFILE_ON).I32(CLIMB_DIRECTION).F64(0.0).I32(1).F64(4.5).Bytes();
    // A fresh object is needed: read already has the rule off from the load above and would not
    // show the default.
    mcProfileToolpathData old;
    Archive oldIn(v1, Archive::Mode::Load);
    old.Serialize(oldIn);
    EXPECT_EQ(old.Side, PROFILE_ON);
    EXPECT_EQ(old.Depths, std::vector<double>{4.5});
    EXPECT_TRUE(old.UseSideRule);

    // The version stands alone with no fields after it, so the refusal has to come from the number
    // before anything more is read.
    const QByteArray v3 = FixtureBytes().I32(3).Bytes();
    Archive newer(v3, Archive::Mode::Load);
    try {
        read.Serialize(newer);
        FAIL() << "a newer version was read";
    } catch (const WrongVersionError& e) {
        EXPECT_STREQ(e.what(), "mcProfileToolpathData::Serialize - wrong version");
    }
    // The count claims 2147483647 depths, about 17 GB of doubles, and none follow. Only an
    // ArchiveError passes, so reserving the room first and failing with std::bad_alloc would fail
    // the test.
    const QByteArray hostileCount = FixtureBytes().I32(2).I32(0).I32(0).F64(0.0).I32(0x7FFFFFFF).Bytes();
    Archive hostile(hostileCount, Archive::Mode::Load);
    EXPECT_THROW(read.Serialize(hostile), ArchiveError);
    ExpectEveryTruncationFails(ProfileDataV2(), [](Archive& ar) {
        mcProfileToolpathData d;
        d.Serialize(ar);
    });
}

// With the rule on, outside and on-the-line profiles reverse for climb, and inside ones for
// conventional. Side 7, which is no enum value, does not reverse for climb. With the rule off,
// inside and climb gives true where the same pair gave false.
TEST_F(ProfileArchiveTest, NeedsReverseTable) {
    struct Case {
        int side, direction;
        bool rule, reverse;
    };
    const Case cases[] = {
        {PROFILE_OUTSIDE, CLIMB_DIRECTION, true, true},
        {PROFILE_OUTSIDE, CONVENTIONAL_DIRECTION, true, false},
        {PROFILE_INSIDE, CLIMB_DIRECTION, true, false},
        {PROFILE_INSIDE, CONVENTIONAL_DIRECTION, true, true},
        {PROFILE_ON, CLIMB_DIRECTION, true, true},
        {PROFILE_ON, CONVENTIONAL_DIRECTION, true, false},
        {7, CLIMB_DIRECTION, true, false},
        {PROFILE_INSIDE, CLIMB_DIRECTION, false, true},
    };
    for (const Case& c : cases) {
        mcProfileToolpathData data;
        data.Side = c.side;
        data.Direction = c.direction;
        data.UseSideRule = c.rule;
        // The row's values are printed because the loop carries on after a failure and the line
        // number is the same for each row.
        EXPECT_EQ(data.NeedsReverse(), c.reverse) << c.side << " " << c.direction << " " << c.rule;
    }
}

TEST_F(ProfileArchiveTest, ProfileToolpathFixture) {
    zdContourGroup group;
    group.AddTail(MakeRectangle(0, 0, 20, 10).release());
    auto tp = MakeProfile(group);
    // An empty toolpath would let the move block comparison below pass without proving anything.
    ASSERT_FALSE(tp->IsEmpty());

    // The qualified call writes the base part alone. Its bytes hold the computed moves, so they
    // are taken from the toolpath and not written out by hand; this test fixes only what follows
    // them.
    const QByteArray base = Stored([&](Archive& ar) { tp->mcToolpath::Serialize(ar); });
    const QByteArray expected = FixtureBytes().Append(base).I32(2).Append(ProfileDataV2()).F64(0.25).Bytes();
    const QByteArray stored = Stored([&](Archive& ar) { tp->Serialize(ar); });
    ASSERT_EQ(stored, expected);

    mcProfileToolpath read;
    Archive in(stored, Archive::Mode::Load);
    read.Serialize(in);
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(read.GetName(), QStringLiteral("Profile 1"));
    EXPECT_EQ(read.GetMoveBlock(), tp->GetMoveBlock());
    EXPECT_EQ(read.ProfileData().Depths, (std::vector<double>{3.0, 6.0}));
    EXPECT_EQ(read.ProfileData().Side, PROFILE_INSIDE);
    EXPECT_DOUBLE_EQ(read.ArcTolerance(), 0.25);
    EXPECT_EQ(Stored([&](Archive& ar) { read.Serialize(ar); }), stored);

    // Version 1 has no arc tolerance; a newer version is refused.
    const QByteArray v1 = FixtureBytes().Append(base).I32(1).Append(ProfileDataV2()).Bytes();
    // Only the toolpath's own version is 1 here; the profile data inside still carries its version
    // 2, as the two are numbered separately.
    mcProfileToolpath old;
    Archive oldIn(v1, Archive::Mode::Load);
    old.Serialize(oldIn);
    EXPECT_DOUBLE_EQ(old.ArcTolerance(), 0.0);
    const QByteArray v3 = FixtureBytes().Append(base).I32(3).Bytes();
    Archive newer(v3, Archive::Mode::Load);
    mcProfileToolpath refused;
    try {
        refused.Serialize(newer);
        FAIL() << "a newer version was read";
    } catch (const WrongVersionError& e) {
        EXPECT_STREQ(e.what(), "mcProfileToolpath::Serialize - wrong version");
    }
    ExpectEveryTruncationFails(stored, [](Archive& ar) {
        mcProfileToolpath t;
        t.Serialize(ar);
    });

    // Stored as an object, it comes back as its own class.
    const QByteArray object = Stored([&](Archive& ar) { ar.WriteObject(tp.get()); });
    Archive objectIn(object, Archive::Mode::Load);
    // Only the base type is asked for, so the class found by the cast below has to come from the
    // stored bytes.
    std::unique_ptr<mcToolpath> back(objectIn.ReadObject<mcToolpath>());
    ASSERT_TRUE(dynamic_cast<mcProfileToolpath*>(back.get()));
}

TEST_F(ProfileArchiveTest, ContourGroupToolpathFixture) {
    zdContourGroup group;
    group.AddTail(MakeRectangle(0, 0, 20, 10).release());
    mcToolpathDepths depths;
    depths.SetStartDepth(0.5);
    depths.AddDepth(2.0);
    depths.AddDepth(4.0);
    mcContourGroupToolpath tp(QStringLiteral("Pocket 1"), std::make_unique<mcEndMillTool>(TestTool()), depths,
                              true, true, TestPosition(), mcRampingData(utJobContext::FromApp()), &group,
                              nullptr, GetAppMaterialBlock());
    ASSERT_FALSE(tp.IsEmpty());

    const QByteArray base = Stored([&](Archive& ar) { tp.mcToolpath::Serialize(ar); });
    // The depths are stored as they were added, 2.0 and 4.0, with the start depth 0.5 after them;
    // the profile data, by contrast, leaves its start depth out.
    const QByteArray depthBytes = FixtureBytes().I32(2).I32(2).F64(2.0).F64(4.0).F64(0.5).Bytes();
    // The last byte is the levels-first flag, which version 1 lacks and then loads as false.
    const QByteArray expected = FixtureBytes().Append(base).I32(2).Append(depthBytes).U8(1).Bytes();
    const QByteArray stored = Stored([&](Archive& ar) { tp.Serialize(ar); });
    ASSERT_EQ(stored, expected);

    mcContourGroupToolpath read;
    Archive in(stored, Archive::Mode::Load);
    read.Serialize(in);
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_TRUE(read.LevelsFirst());
    EXPECT_FALSE(read.GroupPerLevel()) << "not stored";
    ASSERT_EQ(read.Depths().GetCount(), 2);
    // GetDepth adds the start depth to the stored value: 4.0 + 0.5 = 4.5.
    EXPECT_DOUBLE_EQ(read.Depths().GetDepth(1), 4.5);
    EXPECT_EQ(read.GetMoveBlock(), tp.GetMoveBlock());
    EXPECT_EQ(Stored([&](Archive& ar) { read.Serialize(ar); }), stored);

    const QByteArray v1 = FixtureBytes().Append(base).I32(1).Append(depthBytes).Bytes();
    mcContourGroupToolpath old;
    Archive oldIn(v1, Archive::Mode::Load);
    old.Serialize(oldIn);
    EXPECT_FALSE(old.LevelsFirst());
    const QByteArray v3 = FixtureBytes().Append(base).I32(3).Bytes();
    Archive newer(v3, Archive::Mode::Load);
    mcContourGroupToolpath refused;
    try {
        refused.Serialize(newer);
        FAIL() << "a newer version was read";
    } catch (const WrongVersionError& e) {
        EXPECT_STREQ(e.what(), "mcContourGroupToolpath::Serialize - wrong version");
    }
    // Each call loads into a new toolpath, so a load cut short leaves nothing behind for the next.
    ExpectEveryTruncationFails(stored, [](Archive& ar) {
        mcContourGroupToolpath t;
        t.Serialize(ar);
    });
}

} // namespace mcProfileArchiveTest
