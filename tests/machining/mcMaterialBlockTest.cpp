/*
 * Pins down the material block: where its box lies for each origin, how depths turn into Z values,
 * what changes of size and units do, and how it is stored in archives and parameter lists. Most
 * tests start from a small millimetre block or from a hand-written version 5 record, which they
 * also damage byte by byte to check that loading refuses it. The last two tests cover the units
 * hook, through which a block reports unit changes, and the application's own block, which drives
 * the units of the whole process.
 */
#include "app/document/job/AppJob.h"
#include "mcMachiningTestSupport.h"

#include "machining/mcMaterialBlock.h"
#include "util/utParameterList.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

namespace mcMaterialBlockTest {

namespace {

// A 100 x 50 mm block with the parts under test left open. EXPECT_TRUE is used because the ASSERT
// macros cannot be used in a function that returns a value.
mcMaterialBlock Block(int zOrigin, double thickness = 18.0, int xyOrigin = BLC, gePoint2 origin = {0, 0}) {
    mcMaterialBlock block;
    EXPECT_TRUE(block.Setup(true, 100.0, 50.0, thickness, xyOrigin, origin, zOrigin));
    return block;
}

// Version 5: millimetres, on the surface, (-50, -25, -18) to (50, 25, 0), CENTRE, Z_TOP.
QByteArray Version5Fixture() {
    // The layout is a 4-byte version, two flag bytes, six 8-byte corners and two 4-byte origins,
    // 62 bytes in all. Later tests count on these offsets: corners from byte 6, the XY origin at
    // 54, the Z origin at 58. The return converts the builder to its byte array, which is copied
    // before the temporary goes away.
    return FixtureBytes()
        .I32(5)
        .U8(1)
        .U8(1)
        .F64(-50)
        .F64(-25)
        .F64(-18)
        .F64(50)
        .F64(25)
        .F64(0)
        .I32(CENTRE)
        .I32(Z_TOP);
}

void Load(const QByteArray& bytes, mcMaterialBlock& block) {
    Archive ar(bytes, Archive::Mode::Load);
    block.Serialize(ar);
    // The record must be used up exactly. A reader that stopped early or late would make whatever
    // follows in a real archive unreadable.
    EXPECT_EQ(ar.BytesLeft(), 0u);
}

} // namespace

TEST(mcMaterialBlock, NewBlockIsEmpty) {
    const mcMaterialBlock block;
    EXPECT_FALSE(block.IsInMM());
    EXPECT_TRUE(block.IsEmpty());
    EXPECT_EQ(block.GetXYOrigin(), BLC);
    EXPECT_EQ(block.GetZOrigin(), Z_TOP);
    EXPECT_EQ(block.GetWidth(), 0.0);
    EXPECT_EQ(block.GetThickness(), 0.0);
    // Without a box the surface counts as Z 0, so a depth of 6 is simply -6.
    EXPECT_EQ(block.CalcAbsoluteZFromDepth(6.0), -6.0);
    // There is no corner to work the origin out from, so an invalid point is returned and not (0,
    // 0), which would look like a real position.
    EXPECT_TRUE(block.GetActualXYOrigin().IsInvalid());
}

TEST(mcMaterialBlock, DepthsAndAbsoluteZForEveryZOrigin) {
    struct Case {
        int zOrigin;
        double minZ, maxZ, surface, zAtDepth6;
    };
    // The Z origin decides where zero lies in the 18 mm: at the top, in the middle or on the
    // table. In the centred row the surface is at 9, so a depth of 6 ends at 9 - 6 = 3.
    const Case cases[] = {
        {Z_TOP, -18, 0, 0, -6},
        {Z_CENTRE, -9, 9, 9, 3},
        {Z_BOTTOM, 0, 18, 18, 12},
    };
    for (const Case& c : cases) {
        const mcMaterialBlock block = Block(c.zOrigin);
        EXPECT_EQ(block.GetBox().min.z, c.minZ) << c.zOrigin;
        EXPECT_EQ(block.GetBox().max.z, c.maxZ) << c.zOrigin;
        EXPECT_EQ(block.GetMaterialSurfaceZ(), c.surface) << c.zOrigin;
        EXPECT_EQ(block.CalcAbsoluteZFromDepth(6.0), c.zAtDepth6) << c.zOrigin;
        // The two conversions must undo each other, whichever origin is set.
        EXPECT_EQ(block.CalcDepthFromAbsoluteZ(c.zAtDepth6), 6.0) << c.zOrigin;
        // Unlike a depth, this value is measured upwards from the surface.
        EXPECT_EQ(block.CalcAbsoluteZ(2.0), c.surface + 2.0) << c.zOrigin;
        EXPECT_EQ(block.GetThickness(), 18.0);
    }
}

TEST(mcMaterialBlock, EveryXYOriginPlacesTheBlock) {
    struct Case {
        int xyOrigin;
        double minX, minY;
    };
    // A 100 x 50 block whose origin lies at (10, 20).
    const Case cases[] = {
        {BLC, 10, 20}, {BRC, -90, 20}, {TRC, -90, -30}, {TLC, 10, -30}, {CENTRE, -40, -5},
    };
    // The origin's position is fixed and the box is placed around it. For the bottom right corner,
    // min x is 10 - 100 = -90; for the centre, min is (10 - 50, 20 - 25) = (-40, -5).
    for (const Case& c : cases) {
        const mcMaterialBlock block = Block(Z_TOP, 18, c.xyOrigin, {10, 20});
        EXPECT_EQ(block.GetBox().min.x, c.minX) << c.xyOrigin;
        EXPECT_EQ(block.GetBox().min.y, c.minY) << c.xyOrigin;
        EXPECT_EQ(block.GetBox().max.x, c.minX + 100) << c.xyOrigin;
        EXPECT_EQ(block.GetBox().max.y, c.minY + 50) << c.xyOrigin;
        EXPECT_EQ(block.GetActualXYOrigin(), gePoint2(10, 20)) << c.xyOrigin;
        // These two helpers use the block's own origin mode but take the size and the point as
        // arguments, and each is the inverse of the other.
        EXPECT_EQ(block.BlcFromOrigin(100, 50, {10, 20}), gePoint2(c.minX, c.minY)) << c.xyOrigin;
        EXPECT_EQ(block.OriginFromBlc(100, 50, {c.minX, c.minY}), gePoint2(10, 20)) << c.xyOrigin;
    }
    const mcMaterialBlock centred = Block(Z_TOP, 18, CENTRE);
    EXPECT_EQ(centred.GetBox().min, gePoint3(-50, -25, -18));
    EXPECT_EQ(centred.GetBox().max, gePoint3(50, 25, 0));
    EXPECT_EQ(centred.GetActualXYOrigin(), gePoint2(0, 0));
}

TEST(mcMaterialBlock, SetupRefusesBadSizesAndModes) {
    mcMaterialBlock block = Block(Z_TOP);
    // Each refused call below must leave the block as it was, so the box is compared once after
    // all of them.
    const geBox3 before = block.GetBox();
    EXPECT_FALSE(block.Setup(true, 0, 50, 18, BLC, {0, 0}, Z_TOP));
    EXPECT_FALSE(block.Setup(true, 100, -1, 18, BLC, {0, 0}, Z_TOP));
    EXPECT_FALSE(block.Setup(true, 100, 50, 0, BLC, {0, 0}, Z_TOP));
    EXPECT_FALSE(block.Setup(true, 100, 50, 18, 5, {0, 0}, Z_TOP));
    EXPECT_FALSE(block.Setup(true, 100, 50, 18, BLC, {0, 0}, 3));
    EXPECT_FALSE(block.SetThickness(0));
    EXPECT_FALSE(block.SetZOrigin(-1));
    EXPECT_FALSE(block.SetXYOrigin(7, {0, 0}));
    EXPECT_EQ(block.GetBox(), before);
    EXPECT_EQ(block.GetZOrigin(), Z_TOP);

    mcMaterialBlock empty;
    // An empty block has no box to stretch or to move, so thickness and XY origin are refused. The
    // Z origin is accepted because it can be kept as a mode without creating a box.
    EXPECT_FALSE(empty.SetThickness(5));
    EXPECT_FALSE(empty.SetXYOrigin(CENTRE, {0, 0}));
    EXPECT_TRUE(empty.SetZOrigin(Z_BOTTOM));
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(mcMaterialBlock, OriginChangesKeepTheRestOfTheBlock) {
    mcMaterialBlock block = Block(Z_TOP, 18, BLC, {5, 5});
    // Moving Z zero to the table shifts the box from -18..0 to 0..18 and leaves XY where it was.
    EXPECT_TRUE(block.SetZOrigin(Z_BOTTOM));
    EXPECT_EQ(block.GetBox().min, gePoint3(5, 5, 0));
    EXPECT_EQ(block.GetBox().max, gePoint3(105, 55, 18));
    // The thickness grows away from the Z origin: the bottom stays at 0 and the top rises to 20.
    EXPECT_TRUE(block.SetThickness(20));
    EXPECT_EQ(block.GetBox().max.z, 20.0);
    EXPECT_EQ(block.GetBox().min.x, 5.0);

    // The box moves so that its centre lies on the given point, while the thickness and Z position
    // set above are kept.
    EXPECT_TRUE(block.SetXYOrigin(CENTRE, {0, 0}));
    EXPECT_EQ(block.GetBox().min, gePoint3(-50, -25, 0));
    EXPECT_EQ(block.GetBox().max, gePoint3(50, 25, 20));
    EXPECT_EQ(block.GetZOrigin(), Z_BOTTOM);
}

TEST(mcMaterialBlock, UnitChangeScalesAboutTheDrawingOrigin) {
    mcMaterialBlock block;
    // The origin is the top right corner at (254, 127), which puts the lower left corner at zero,
    // and Z runs from -12.7 to 12.7. Scaling by 1 / 25.4 gives 10 x 5 x 1 inches with the bottom
    // at -0.5.
    ASSERT_TRUE(block.Setup(true, 254, 127, 25.4, TRC, {254, 127}, Z_CENTRE));
    // The second argument decides whether the numbers are converted. With true the block keeps its
    // real size.
    block.SetInMM(false, true);
    EXPECT_FALSE(block.IsInMM());
    EXPECT_NEAR(block.GetWidth(), 10.0, 1e-12);
    EXPECT_NEAR(block.GetHeight(), 5.0, 1e-12);
    EXPECT_NEAR(block.GetThickness(), 1.0, 1e-12);
    EXPECT_NEAR(block.GetBox().min.x, 0.0, 1e-12);
    EXPECT_EQ(block.GetXYOrigin(), TRC);
    EXPECT_NEAR(block.GetActualXYOrigin().x, 10.0, 1e-12);
    EXPECT_NEAR(block.GetBox().min.z, -0.5, 1e-12);

    block.SetInMM(true, true);
    EXPECT_NEAR(block.GetWidth(), 254.0, 1e-9);
    EXPECT_NEAR(block.GetThickness(), 25.4, 1e-9);

    // With false just the unit changes: the width stays 254 and now means inches.
    block.SetInMM(false, false);
    EXPECT_FALSE(block.IsInMM());
    EXPECT_NEAR(block.GetWidth(), 254.0, 1e-9);
}

TEST(mcMaterialBlock, Version5FixtureReadsAndWritesBack) {
    mcMaterialBlock block;
    Load(Version5Fixture(), block);
    EXPECT_TRUE(block.IsInMM());
    EXPECT_EQ(block.GetXYOrigin(), CENTRE);
    EXPECT_EQ(block.GetZOrigin(), Z_TOP);
    EXPECT_EQ(block.GetBox().min, gePoint3(-50, -25, -18));
    EXPECT_EQ(block.GetBox().max, gePoint3(50, 25, 0));
    // Writing back must reproduce the record byte for byte.
    EXPECT_EQ(Stored([&](Archive& ar) { block.Serialize(ar); }), Version5Fixture());

    // With the Z origin on the table, the second flag byte is written as 0, although the origin is
    // also stored in full at the end.
    mcMaterialBlock bottom = Block(Z_BOTTOM);
    const QByteArray stored = Stored([&](Archive& ar) { bottom.Serialize(ar); });
    EXPECT_EQ(stored, FixtureBytes()
                          .I32(5)
                          .U8(1)
                          .U8(0)
                          .F64(0)
                          .F64(0)
                          .F64(0)
                          .F64(100)
                          .F64(50)
                          .F64(18)
                          .I32(BLC)
                          .I32(Z_BOTTOM)
                          .Bytes());
}

TEST(mcMaterialBlock, OlderVersionsTakeTheirOriginsFromFlags) {
    auto corners = [](FixtureBytes& b) { b.F64(0).F64(0).F64(0).F64(10).F64(10).F64(1); };
    struct Case {
        const char* what;
        QByteArray bytes;
        int xy, z;
    };
    FixtureBytes v1, v3, v3blc, v4;
    // Version 1 ends after the corners and says nothing about the XY origin.
    v1.I32(1).U8(0).U8(0);
    corners(v1);
    v3.I32(3).U8(0).U8(1);
    corners(v3);
    // Versions 2 and 3 add one byte after the corners: 1 for the lower left corner, 0 for the
    // centre.
    v3.U8(0);
    v3blc.I32(2).U8(0).U8(0);
    corners(v3blc);
    v3blc.U8(1);
    v4.I32(4).U8(1).U8(0);
    corners(v4);
    // Version 4 stores the XY origin as a number but still takes the Z origin from the second flag
    // byte, which is 0 here and so means the table.
    v4.I32(TLC);
    const Case cases[] = {
        {"version 1 keeps the XY origin", v1, TRC, Z_BOTTOM},
        {"version 3, not at the corner", v3, CENTRE, Z_TOP},
        {"version 2, at the corner", v3blc, BLC, Z_BOTTOM},
        {"version 4, XY origin stored", v4, TLC, Z_BOTTOM},
    };
    for (const Case& c : cases) {
        mcMaterialBlock block;
        // Starts with a top right origin and Z on top. The version 1 row then shows that the XY
        // origin is left alone while the Z origin is replaced.
        ASSERT_TRUE(block.Setup(true, 1, 1, 1, TRC, {0, 0}, Z_TOP));
        Load(c.bytes, block);
        EXPECT_EQ(block.GetXYOrigin(), c.xy) << c.what;
        EXPECT_EQ(block.GetZOrigin(), c.z) << c.what;
        // Stored corners are taken as they are and not laid out again: the version 3 record has
        // its Z origin on top, yet its box still reaches up to Z 1.
        EXPECT_EQ(block.GetBox().max, gePoint3(10, 10, 1)) << c.what;
    }
}

TEST(mcMaterialBlock, EmptyBlockRoundTrips) {
    mcMaterialBlock empty;
    const QByteArray bytes = Stored([&](Archive& ar) { empty.Serialize(ar); });
    // Loads over a filled millimetre block, so the test fails if loading leaves the old box or
    // units in place.
    mcMaterialBlock read = Block(Z_TOP);
    Load(bytes, read);
    EXPECT_TRUE(read.IsEmpty());
    EXPECT_FALSE(read.IsInMM());
}

TEST(mcMaterialBlock, OriginsOutOfRangeAndNewerVersionsAreLoadErrors) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray z3 = Version5Fixture();
    // The last four bytes are the Z origin and the four before them the XY origin. Numbers are
    // stored low byte first, so one byte is enough to write 3 or 5, while -1 needs all four
    // replaced.
    z3[z3.size() - 4] = 3;
    QByteArray zNegative = Version5Fixture();
    zNegative.replace(zNegative.size() - 4, 4, FixtureBytes().I32(-1).Bytes());
    QByteArray xy5 = Version5Fixture();
    xy5[xy5.size() - 8] = 5;
    const Case cases[] = {{"Z origin 3", z3}, {"Z origin -1", zNegative}, {"XY origin 5", xy5}};
    for (const Case& c : cases) {
        // Differs from the record in box and Z origin, so a value taken over before the error
        // would be seen.
        mcMaterialBlock block = Block(Z_BOTTOM);
        const geBox3 before = block.GetBox();
        Archive ar(c.bytes, Archive::Mode::Load);
        EXPECT_THROW(block.Serialize(ar), ArchiveError) << c.what;
        EXPECT_EQ(block.GetBox(), before) << c.what << ": a refused record changes nothing";
        EXPECT_EQ(block.GetZOrigin(), Z_BOTTOM) << c.what;
    }

    QByteArray v6 = Version5Fixture();
    v6[0] = 6;
    mcMaterialBlock block;
    // Written out by hand because EXPECT_THROW cannot check the message.
    try {
        Load(v6, block);
        FAIL() << "version 6 was read";
    } catch (const WrongVersionError& e) {
        EXPECT_STREQ(e.what(), "mcMaterialBlock::Serialize - wrong version");
    }
}

// Setup never makes such a block, and later code cannot work with one.
TEST(mcMaterialBlock, NonFiniteCornersAreLoadErrors) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // The version and the two flag bytes come before the corners. Coordinate 4, max y, therefore
    // starts at byte 6 + 8 * 4 = 38.
    constexpr int kFirstCornerByte = 4 + 1 + 1;
    struct Case {
        const char* what;
        int coordinate; // 0..5: min x, y, z, max x, y, z
        double value;
    };
    const Case cases[] = {{"infinite min x", 0, -kInf},
                          {"infinite max y", 4, kInf},
                          {"NaN min z", 2, kNaN},
                          {"NaN max x", 3, kNaN},
                          {"infinite max z", 5, kInf}};
    for (const Case& c : cases) {
        QByteArray bytes = Version5Fixture();
        bytes.replace(kFirstCornerByte + 8 * c.coordinate, 8, FixtureBytes().F64(c.value).Bytes());
        mcMaterialBlock block = Block(Z_BOTTOM);
        const geBox3 before = block.GetBox();
        Archive ar(bytes, Archive::Mode::Load);
        EXPECT_THROW(block.Serialize(ar), ArchiveError) << c.what;
        EXPECT_EQ(block.GetBox(), before) << c.what << ": a refused record changes nothing";
    }
}

TEST(mcMaterialBlock, EveryTruncationFails) {
    // The record is 62 bytes long, so this tries lengths 0 to 61, including cuts in the middle of
    // a number. The block is made inside the function so that no attempt starts from a half-read
    // one.
    ExpectEveryTruncationFails(Version5Fixture(), [](Archive& ar) {
        mcMaterialBlock block;
        block.Serialize(ar);
    });
}

TEST(mcMaterialBlock, ParametersRoundTripAndDefaults) {
    const mcMaterialBlock block = Block(Z_CENTRE, 12, TRC, {100, 50});
    utParameterList list;
    block.WriteParameters(list);
    EXPECT_EQ(list.GetCount(), 9);
    mcMaterialBlock read;
    read.ReadParameters(list);
    EXPECT_TRUE(read.IsInMM());
    EXPECT_EQ(read.GetZOrigin(), Z_CENTRE);
    EXPECT_EQ(read.GetXYOrigin(), TRC);
    EXPECT_EQ(read.GetBox(), block.GetBox());

    utParameterList none;
    // An empty block writes nothing, so this list also serves below as one with no stored values.
    mcMaterialBlock().WriteParameters(none);
    EXPECT_EQ(none.GetCount(), 0);

    // Nothing stored: the new-job block of the units, its thickness laid out by the Z origin.
    mcMaterialBlock mm;
    // The 1 x 1 x 1 box must give way to the default one, while the units and Z origin set here
    // stay and shape it: 250 x 250 x 10 mm, standing on the table from 0 to 10.
    ASSERT_TRUE(mm.Setup(true, 1, 1, 1, BLC, {0, 0}, Z_BOTTOM));
    mm.ReadParameters(none);
    EXPECT_EQ(mm.GetBox().min, gePoint3(0, 0, 0));
    EXPECT_EQ(mm.GetBox().max, gePoint3(250, 250, 10));
    mcMaterialBlock top;
    ASSERT_TRUE(top.Setup(true, 1, 1, 1, BLC, {0, 0}, Z_TOP));
    top.ReadParameters(none);
    EXPECT_EQ(top.GetBox().min, gePoint3(0, 0, -10));
    EXPECT_EQ(top.GetBox().max, gePoint3(250, 250, 0));
    // A cut as deep as the block is thick must end exactly on its underside: 0 - 10 = -10.
    EXPECT_EQ(top.CalcAbsoluteZFromDepth(10.0), top.GetBox().min.z);
    mcMaterialBlock inch;
    // A new block is in inches with Z on top, so its defaults are 10 x 10 x 0.5 with the bottom at
    // -0.5.
    inch.ReadParameters(none);
    EXPECT_FALSE(inch.IsInMM());
    EXPECT_EQ(inch.GetBox().max, gePoint3(10, 10, 0));
    EXPECT_EQ(inch.GetBox().min.z, -0.5);

    // The older flags, and a mode out of range that leaves the block's own.
    utParameterList older;
    older.SetBool(QStringLiteral("InMM"), true);
    older.SetBool(QStringLiteral("ZOriginOnSurface"), false);
    older.SetBool(QStringLiteral("XYOriginInBlc"), false);
    mcMaterialBlock old;
    old.ReadParameters(older);
    EXPECT_EQ(old.GetZOrigin(), Z_BOTTOM);
    EXPECT_EQ(old.GetXYOrigin(), CENTRE);
    older.SetInt(QStringLiteral("ZOrigin"), 9);
    // The older flag is still in the list and says centre, so getting the top left corner proves
    // that the newer number wins.
    older.SetInt(QStringLiteral("XYOrigin"), TLC);
    old.ReadParameters(older);
    EXPECT_EQ(old.GetZOrigin(), Z_BOTTOM);
    EXPECT_EQ(old.GetXYOrigin(), TLC);
}

TEST(mcMaterialBlock, ABlockWithAUnitsHookStartsInTheJobsUnitsAndReportsEveryChange) {
    AppJobGuard guard;
    // The process is set to millimetres and the block below gets an inch job, so the two sources
    // of units cannot be confused.
    SetAppInMM(true);
    std::vector<bool> heard;
    mcMaterialBlock job(utJobContext::Inches(), [&heard](bool inMM) { heard.push_back(inMM); });
    EXPECT_FALSE(job.IsInMM()) << "the job's units, not the process flag";
    // Construction sets the units without calling the hook; reports begin with the first change.
    EXPECT_TRUE(heard.empty());

    job.SetInMM(true, false);
    job.SetInMM(false, true);
    ASSERT_TRUE(job.Setup(true, 100, 100, 10, BLC, {0, 0}, Z_TOP));
    // Assignment brings in the inch units of an empty block but leaves the hook in place, since
    // the load and the read that follow are still reported.
    job = mcMaterialBlock();
    Load(Version5Fixture(), job);
    utParameterList inchList;
    inchList.SetBool(QStringLiteral("InMM"), false);
    job.ReadParameters(inchList);
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true, false, true, false}))
        << "set, set, set up, assigned an inch block, loaded a millimetre block, read";
    EXPECT_TRUE(InMM()) << "the hook alone hears of it";

    // A copy is an ordinary block.
    mcMaterialBlock copy(job);
    copy.SetInMM(true, true);
    EXPECT_EQ(heard.size(), 6u);
}

TEST(mcMaterialBlock, TheApplicationsBlockDrivesTheApplicationUnits) {
    // The application's block and units are shared by the whole process, so they have to be put
    // back for the tests that run later.
    AppJobGuard guard;
    // Has to be a reference: a copy would lose the link to the application's units.
    mcMaterialBlock& job = GetAppMaterialBlock();
    job.SetInMM(true, false);
    EXPECT_TRUE(InMM());
    job.SetInMM(false, true);
    EXPECT_FALSE(InMM());
    // The assigned block has an empty hook, but the application's block keeps its own and still
    // switches the process to millimetres.
    job = mcMaterialBlock(utJobContext::Millimetres(), {});
    EXPECT_TRUE(InMM()) << "assigning a millimetre block";
}

} // namespace mcMaterialBlockTest
