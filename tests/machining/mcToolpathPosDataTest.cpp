/*
 * Exercises the safe-height gaps and home position of a toolpath: defaults per unit, heights over
 * a material block, repair, unit changes, comparison, and storage in archives and parameter lists.
 * Lengths convert between inches and millimetres while the home angle stays as it is. Where a test
 * relies on the job's units it sets them before building a record, because the record takes its
 * defaults from them. Block, InchFixture and Load supply the material and the stored bytes.
 */
#include "mcMachiningTestSupport.h"

#include "machining/mcToolpathPosData.h"
#include "util/utParameterList.h"

#include <gtest/gtest.h>

namespace mcToolpathPosDataTest {

namespace {

// A 100 by 100 mm block whose Z zero is chosen by zOrigin. EXPECT is used since the fatal ASSERT
// macros of GoogleTest need a function returning void.
mcMaterialBlock Block(int zOrigin, double thickness) {
    mcMaterialBlock block;
    EXPECT_TRUE(block.Setup(true, 100, 100, thickness, BLC, {0, 0}, zOrigin));
    return block;
}

// Version 2 in inches: gaps 0.2 and 0.1, home (1, 2, 0.8, 90).
QByteArray InchFixture() {
    return FixtureBytes().I32(2).U8(0).F64(0.2).F64(0.1).F32(1).F32(2).F32(0.8f).F32(90);
}

// Read for a job in the given units.
void Load(const QByteArray& bytes, mcToolpathPosData& data, bool jobInMM = true) {
    Archive ar(bytes, Archive::Mode::Load);
    // The units have to be set before Serialize, which converts the stored lengths to them.
    ar.SetJobInMM(jobInMM);
    data.Serialize(ar);
    EXPECT_EQ(ar.BytesLeft(), 0u);
}

} // namespace

TEST(mcToolpathPosData, NewRecordsTakeTheJobUnits) {
    AppJobGuard guard;
    SetAppInMM(true);
    const mcToolpathPosData mm{utJobContext::FromApp()};
    EXPECT_TRUE(mm.InMM);
    EXPECT_EQ(mm.SafeZGap, 6.0);
    EXPECT_EQ(mm.StartZGap, 6.0);
    EXPECT_EQ(mm.HomeX, 0.0f);
    EXPECT_EQ(mm.HomeY, 0.0f);
    EXPECT_EQ(mm.HomeZ, 20.0f);
    EXPECT_EQ(mm.HomeA, 0.0f);
    SetAppInMM(false);
    const mcToolpathPosData inch{utJobContext::FromApp()};
    EXPECT_FALSE(inch.InMM);
    EXPECT_EQ(inch.SafeZGap, 0.2);
    EXPECT_EQ(inch.StartZGap, 0.2);
    EXPECT_EQ(inch.HomeZ, 0.8f);
}

TEST(mcToolpathPosData, SafeAndStartZAreMeasuredFromTheSurface) {
    AppJobGuard guard;
    SetAppInMM(true);
    mcToolpathPosData data{utJobContext::FromApp()};
    data.StartZGap = 2.0;
    struct Case {
        int zOrigin;
        double safeZ, startZ, startZAtDepth3;
    };
    // The stock is 18 thick, so its surface lies at Z 0, 9 or 18. Adding the gap of 6 gives safe Z
    // 6, 15 and 24; the start gap of 2 gives 2, 11 and 20, and a cut depth of 3 raises that by 3.
    const Case cases[] = {{Z_TOP, 6, 2, 5}, {Z_CENTRE, 15, 11, 14}, {Z_BOTTOM, 24, 20, 23}};
    for (const Case& c : cases) {
        const mcMaterialBlock block = Block(c.zOrigin, 18);
        EXPECT_EQ(data.GetSafeZ(block), c.safeZ) << c.zOrigin;
        EXPECT_EQ(data.GetStartZ(0.0, block), c.startZ) << c.zOrigin;
        EXPECT_EQ(data.GetStartZ(-3.0, block), c.startZAtDepth3) << c.zOrigin;
        // The depth counts by its size, so 3 and -3 give the same start height.
        EXPECT_EQ(data.GetStartZ(3.0, block), c.startZAtDepth3) << c.zOrigin;
    }
}

TEST(mcToolpathPosData, ValidateRepairsTheGapAndRaisesHome) {
    AppJobGuard guard;
    SetAppInMM(true);
    const mcMaterialBlock top = Block(Z_TOP, 18);
    const mcMaterialBlock bottom = Block(Z_BOTTOM, 20);

    mcToolpathPosData missingGap{utJobContext::FromApp()};
    missingGap.SafeZGap = -1.0;
    missingGap.StartZGap = 8.0;
    missingGap.HomeZ = 30.0f;
    // The negative gap becomes 5. The start gap of 8 would then lie above safe Z, so it is cut to
    // 5 as well; the home at 30 is high enough to stay.
    missingGap.Validate(top);
    EXPECT_EQ(missingGap.SafeZGap, 5.0);
    EXPECT_EQ(missingGap.StartZGap, 5.0);
    EXPECT_EQ(missingGap.HomeZ, 30.0f);

    mcToolpathPosData lowHome{utJobContext::FromApp()};
    lowHome.SafeZGap = 6.0;
    lowHome.HomeZ = 2.0f;
    // The surface is at Z 20, so safe Z is 26 and a home at 2 is raised to it.
    lowHome.Validate(bottom);
    EXPECT_EQ(lowHome.HomeZ, 26.0f);

    // The gap repaired and the home still below the stock top: a rapid from home would run into
    // the material, so home rises too.
    mcToolpathPosData both{utJobContext::FromApp()};
    both.SafeZGap = 0.0;
    both.StartZGap = 1.0;
    both.HomeZ = 3.0f;
    // A gap of 0 counts as missing too. It has to be repaired before home is compared: 20 plus the
    // new 5 gives 25, while the old gap would give 20.
    both.Validate(bottom);
    EXPECT_EQ(both.SafeZGap, 5.0);
    EXPECT_EQ(both.StartZGap, 1.0);
    EXPECT_EQ(both.HomeZ, 25.0f);
    EXPECT_GE(both.HomeZ, both.GetSafeZ(bottom));

    mcToolpathPosData fine{utJobContext::FromApp()};
    fine.HomeZ = 40.0f;
    fine.Validate(bottom);
    EXPECT_EQ(fine.HomeZ, 40.0f);
    EXPECT_EQ(fine.SafeZGap, 6.0);

    // An inch job: the repair value is in the record's units.
    mcMaterialBlock inchBlock;
    ASSERT_TRUE(inchBlock.Setup(false, 10, 10, 0.5, BLC, {0, 0}, Z_TOP));
    mcToolpathPosData inch{utJobContext::Inches()};
    inch.SafeZGap = 0.0;
    inch.HomeZ = 0.0f;
    inch.Validate(inchBlock);
    EXPECT_EQ(inch.SafeZGap, 0.2);
    EXPECT_FLOAT_EQ(inch.HomeZ, 0.2f);
}

TEST(mcToolpathPosData, UnitChangeScalesLengthsButNotTheAngle) {
    AppJobGuard guard;
    SetAppInMM(false);
    mcToolpathPosData data{utJobContext::FromApp()};
    data.HomeX = 1.0f;
    data.HomeY = 2.0f;
    data.HomeA = 45.0f;
    data.SetInMM(true);
    EXPECT_TRUE(data.InMM);
    EXPECT_NEAR(data.SafeZGap, 5.08, 1e-12);
    EXPECT_NEAR(data.HomeX, 25.4f, 1e-5);
    EXPECT_NEAR(data.HomeY, 50.8f, 1e-5);
    EXPECT_NEAR(data.HomeZ, 20.32f, 1e-5);
    EXPECT_EQ(data.HomeA, 45.0f);
    // Asking for the units already in use changes nothing; a second conversion would give 129.032.
    data.SetInMM(true);
    EXPECT_NEAR(data.SafeZGap, 5.08, 1e-12);
    data.SetInMM(false);
    EXPECT_NEAR(data.SafeZGap, 0.2, 1e-12);
    EXPECT_NEAR(data.HomeZ, 0.8f, 1e-6);
}

TEST(mcToolpathPosData, IsEqualWithinTolerances) {
    AppJobGuard guard;
    SetAppInMM(true);
    mcToolpathPosData a{utJobContext::FromApp()}, b{utJobContext::FromApp()};
    EXPECT_TRUE(a.IsEqual(b, 0.0));
    // The angle has its own limit, whatever tolerance is passed: 0.0005 passes even at 0, and
    // 0.002 fails even at 0.01.
    b.HomeA = 0.0005f;
    EXPECT_TRUE(a.IsEqual(b, 0.0));
    b.HomeA = 0.002f;
    EXPECT_FALSE(a.IsEqual(b, 0.01));
    b = a;
    // Home offsets count as one distance, sqrt(0.003^2 + 0.004^2) = 0.005. Compared axis by axis,
    // 0.0049 would have accepted both.
    b.HomeX = 0.003f;
    b.HomeY = 0.004f;
    EXPECT_TRUE(a.IsEqual(b, 0.0051));
    EXPECT_FALSE(a.IsEqual(b, 0.0049));
    b = a;
    b.SafeZGap += 0.01;
    EXPECT_FALSE(a.IsEqual(b, 0.005));
    b = a;
    b.InMM = false;
    EXPECT_FALSE(a.IsEqual(b, 100.0));
}

TEST(mcToolpathPosData, ArchiveFixturesAreConvertedToTheJobUnits) {
    AppJobGuard guard;
    // The archive's job decides, whatever the process flag says.
    SetAppInMM(true);
    mcToolpathPosData inch{utJobContext::Inches()};
    Load(InchFixture(), inch, false);
    EXPECT_FALSE(inch.InMM);
    EXPECT_EQ(inch.SafeZGap, 0.2);
    EXPECT_EQ(inch.HomeA, 90.0f);
    EXPECT_EQ(Stored([&](Archive& ar) { inch.Serialize(ar); }), InchFixture());

    SetAppInMM(false);
    mcToolpathPosData mm{utJobContext::Millimetres()};
    Load(InchFixture(), mm, true);
    EXPECT_TRUE(mm.InMM);
    EXPECT_NEAR(mm.SafeZGap, 5.08, 1e-6);
    EXPECT_NEAR(mm.StartZGap, 2.54, 1e-6);
    EXPECT_NEAR(mm.HomeX, 25.4f, 1e-5);
    EXPECT_NEAR(mm.HomeZ, 20.32f, 1e-5);
    EXPECT_EQ(mm.HomeA, 90.0f);

    // Version 1 has no home angle: the record keeps its own.
    const QByteArray v1 = FixtureBytes().I32(1).U8(1).F64(3).F64(2).F32(0).F32(0).F32(10);
    mcToolpathPosData old{utJobContext::FromApp()};
    old.HomeA = 15.0f;
    Load(v1, old);
    EXPECT_EQ(old.SafeZGap, 3.0);
    EXPECT_EQ(old.HomeZ, 10.0f);
    EXPECT_EQ(old.HomeA, 15.0f);

    QByteArray v3 = InchFixture();
    // The version is the first integer, stored low byte first, so this turns 2 into 3.
    v3[0] = 3;
    try {
        Load(v3, old);
        FAIL() << "version 3 was read";
    } catch (const WrongVersionError& e) {
        EXPECT_STREQ(e.what(), "mcToolpathPosData::Serialize - wrong version");
    }
    // The stream holds a gap of 0.2 and the record still has the 3 read from version 1, so the
    // version is checked before the gap is written.
    EXPECT_EQ(old.SafeZGap, 3.0) << "a refused record changes nothing";
}

TEST(mcToolpathPosData, EveryTruncationFails) {
    AppJobGuard guard;
    ExpectEveryTruncationFails(InchFixture(), [](Archive& ar) {
        mcToolpathPosData data{utJobContext::FromApp()};
        data.Serialize(ar);
    });
}

TEST(mcToolpathPosData, ParametersRoundTripIntoTheJobUnits) {
    AppJobGuard guard;
    SetAppInMM(false);
    mcToolpathPosData inch{utJobContext::FromApp()};
    inch.HomeX = 1.0f;
    inch.HomeA = 30.0f;
    utParameterList list;
    inch.WriteParameters(list);
    // The unit flag, two gaps and four home values.
    EXPECT_EQ(list.GetCount(), 7);

    mcToolpathPosData same{utJobContext::FromApp()};
    same.ReadParameters(list, utJobContext::FromApp());
    EXPECT_TRUE(same.IsEqual(inch, 1e-7));

    SetAppInMM(true);
    mcToolpathPosData mm{utJobContext::FromApp()};
    mm.ReadParameters(list, utJobContext::FromApp());
    EXPECT_TRUE(mm.InMM);
    EXPECT_NEAR(mm.SafeZGap, 5.08, 1e-6);
    EXPECT_NEAR(mm.HomeX, 25.4f, 1e-5);
    EXPECT_EQ(mm.HomeA, 30.0f);

    utParameterList empty;
    mcToolpathPosData unchanged{utJobContext::FromApp()};
    unchanged.SafeZGap = 7.0;
    // A key that is not in the list leaves its field as it was.
    unchanged.ReadParameters(empty, utJobContext::FromApp());
    EXPECT_EQ(unchanged.SafeZGap, 7.0);
}

} // namespace mcToolpathPosDataTest
