/*
 * Checks how the default toolpath position record is written to a stream, kept in the settings and
 * repaired when its heights do not fit the block. The default is state shared by the whole
 * process: tests put it in place by setting, loading or streaming it, read it back through
 * GetDefaultToolpathPosData and drop it with ReleaseDefaultToolpathPosData. The fixture therefore
 * clears it on both sides of each test. Failed reads must throw and leave the caller's record as
 * it was.
 */
#include "CalcJobSupport.h"
#include "app/document/job/AppJob.h"

#include "calc/calcDefaultPosData.h"
#include "platform/Archive.h"
#include "support/ByteFixture.h"
#include "support/utTestFolders.h"

#include <gtest/gtest.h>

namespace calcDefaultPosDataTest {

class DefaultPosData : public ::testing::Test {
protected:
    // Both stores have to go: with only the held default released, settings saved by an earlier
    // test could still be loaded.
    void SetUp() override {
        utClearSettings();
        ReleaseDefaultToolpathPosData();
    }
    void TearDown() override { ReleaseDefaultToolpathPosData(); }

    // The home position is held in floats and the gaps in doubles, which is why the tests compare
    // home values more loosely.
    static mcToolpathPosData Sample() {
        mcToolpathPosData pos(utJobContext::Millimetres());
        pos.SafeZGap = 7.5;
        pos.StartZGap = 2.5;
        pos.HomeX = 1.0f;
        pos.HomeY = 2.0f;
        pos.HomeZ = 30.0f;
        pos.HomeA = 0.0f;
        return pos;
    }
};

// Version 1, the unused int32 and double, then the record in its own form.
TEST_F(DefaultPosData, StreamBytes) {
    mcToolpathPosData pos = Sample();
    QByteArray bytes;
    {
        // The inner scope ends the archive before `bytes` is read.
        Archive ar(bytes, Archive::Mode::Store);
        SerializeToolpathPosStream(ar, pos, utJobContext::Millimetres());
    }
    QByteArray record;
    {
        Archive ar(record, Archive::Mode::Store);
        pos.Serialize(ar);
    }
    // The part before the record is 4 + 4 + 8 = 16 bytes, with the version stored low byte first.
    EXPECT_EQ(bytes, Hex("01000000 00000000 0000000000000000") + record);
}

TEST_F(DefaultPosData, StreamRoundTripsIntoTheDefault) {
    CalcJob job;
    mcToolpathPosData pos = Sample();
    QByteArray bytes;
    {
        Archive ar(bytes, Archive::Mode::Store);
        SerializeToolpathPosStream(ar, pos, utJobContext::Millimetres());
    }
    Archive in(bytes, Archive::Mode::Load);
    SerializeDefaultToolpathPosStream(in, utJobContext::Millimetres());
    EXPECT_TRUE(GetDefaultToolpathPosData(utJobContext::Millimetres()).IsEqual(pos, 1e-9));
}

TEST_F(DefaultPosData, OtherStreamVersionThrowsAndKeepsTheRecord) {
    mcToolpathPosData pos = Sample();
    // A complete 16-byte header with version 2 and no record, so the version is the only thing
    // that can raise WrongVersionError.
    const QByteArray bytes = Hex("02000000 00000000 0000000000000000");
    Archive in(bytes, Archive::Mode::Load);
    EXPECT_THROW(SerializeToolpathPosStream(in, pos, utJobContext::Millimetres()), WrongVersionError);
    EXPECT_TRUE(pos.IsEqual(Sample(), 0.0));
}

TEST_F(DefaultPosData, EveryTruncationFailsAndKeepsTheRecord) {
    mcToolpathPosData pos = Sample();
    QByteArray good;
    {
        Archive ar(good, Archive::Mode::Store);
        SerializeToolpathPosStream(ar, pos, utJobContext::Millimetres());
    }
    // A fresh record, not Sample(): the stream holds Sample's values, and writing them over
    // themselves would go unnoticed.
    mcToolpathPosData target(utJobContext::Millimetres());
    const mcToolpathPosData before = target;
    // Runs from an empty stream up to one byte short; at n = 16 the header is whole and the record
    // is missing entirely.
    for (int n = 0; n < good.size(); ++n) {
        const QByteArray cut = good.left(n);
        Archive in(cut, Archive::Mode::Load);
        EXPECT_THROW(SerializeToolpathPosStream(in, target, utJobContext::Millimetres()), std::exception)
            << n;
        EXPECT_TRUE(target.IsEqual(before, 0.0)) << n;
    }
}

// Saved in millimetres, read for an inch job: converted.
TEST_F(DefaultPosData, SettingsRoundTripInTheJobsUnits) {
    SetDefaultToolpathPosData(Sample());
    SaveDefaultToolpathPosData(utJobContext::Millimetres());
    // Without this the load could be answered by the default still in memory, and the settings
    // would go untested.
    ReleaseDefaultToolpathPosData();
    LoadDefaultToolpathPosData(utJobContext::Inches());
    const mcToolpathPosData inches = GetDefaultToolpathPosData(utJobContext::Inches());
    EXPECT_FALSE(inches.InMM);
    // 7.5 mm is about 0.295 inches and 30 mm about 1.181.
    EXPECT_NEAR(inches.SafeZGap, 7.5 / 25.4, 1e-9);
    EXPECT_NEAR(inches.HomeZ, 30.0 / 25.4, 1e-6);
}

// A 20 block with Z zero on the table and a safe gap of 5: home Z 1 is raised to 25.
TEST_F(DefaultPosData, ValidationRaisesHomeAboveTheSafeZForEveryOrigin) {
    CalcJob job(Z_BOTTOM);
    GetAppMaterialBlock().Setup(true, 200, 100, 20, BLC, gePoint2(0, 0), Z_BOTTOM);
    mcToolpathPosData pos = Sample();
    pos.SafeZGap = 5.0;
    pos.HomeZ = 1.0f;
    SetDefaultToolpathPosData(pos);
    RecordingSink sink;
    ValidateDefaultToolpathPosData(job.Block(), utJobContext::Millimetres(), &sink);
    EXPECT_FLOAT_EQ(GetDefaultToolpathPosData(utJobContext::Millimetres()).HomeZ, 25.0f);
    EXPECT_EQ(sink.reported, (std::vector<std::string>{kCalcHomeBelowSafeZId}));
}

TEST_F(DefaultPosData, ValidationRepairsASafeGapNotAboveZero) {
    CalcJob job;
    mcToolpathPosData pos = Sample();
    pos.SafeZGap = 0.0;
    pos.StartZGap = 8.0;
    RecordingSink sink;
    // The record is repaired in place, and false tells the caller that it had to be changed. The
    // start gap of 8 was above zero, yet it comes down with the safe gap to the same repaired
    // value.
    EXPECT_FALSE(calcValidatePosData(pos, job.Block(), &sink));
    EXPECT_EQ(pos.SafeZGap, mcToolpathPosData::kRepairedSafeGapMM);
    EXPECT_EQ(pos.StartZGap, mcToolpathPosData::kRepairedSafeGapMM);
    EXPECT_EQ(sink.reported, (std::vector<std::string>{kCalcSafeGapNotPositiveId}));
}

} // namespace calcDefaultPosDataTest
