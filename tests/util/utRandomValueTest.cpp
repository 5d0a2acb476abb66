/*
 * Checks the random generator and a value that is drawn between two ratios of its base, together
 * with the value's archive, settings and parameter forms. The generator keeps its state between
 * calls, so the tests that look at ranges seed it first and get the same draws on each run. The
 * storage tests write a value, read it into a fresh one and compare the parts, then try input that
 * is cut short, missing or unnamed.
 */
#include "util/utRandomValue.h"
#include "platform/Archive.h"
#include "support/ByteFixture.h"
#include "support/utTestFolders.h"
#include "util/utParameterObject.h"
#include "util/utRandom.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace utRandomValueTest {

namespace {

// Value 10, ratios 0.5 and 1.5.
const QByteArray kFixture =
    Hex("01000000") + Hex("0000000000002440") + Hex("000000000000E03F") + Hex("000000000000F83F");
} // namespace

TEST(utRandom, RunsThroughFifteenBits) {
    utSRand(1);
    // Pins the start of the sequence for seed 1, so a change of the generator's arithmetic shows
    // at once.
    EXPECT_EQ(utRand(), 41);
    EXPECT_EQ(utRand(), 18467);
    EXPECT_EQ(utRand(), 6334);
    // Each bound starts at the opposite end, so the draws themselves have to move it.
    int lo = kUtRandMax, hi = 0;
    // Fifteen bits give 32768 values, so 200000 draws make about six for each, enough to meet both
    // ends.
    for (int i = 0; i < 200000; ++i) {
        const int r = utRand();
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, kUtRandMax);
}

TEST(utRandomValue, DrawsWithinItsSpread) {
    // The spread runs from 10 * 0.5 = 5 to 10 * 1.5 = 15.
    const utRandomValue v(10.0, 0.5, 1.5);
    utSRand(7);
    double lo = 1e9, hi = -1e9;
    for (int i = 0; i < 200000; ++i) {
        const double x = v.GetRandomValue();
        ASSERT_GE(x, 5.0);
        ASSERT_LE(x, 15.0);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    EXPECT_EQ(lo, 5.0) << "both ends can be reached";
    EXPECT_EQ(hi, 15.0);
}

TEST(utRandomValue, DegenerateSpreads) {
    struct Case {
        const char* name;
        double value, minRatio, maxRatio, expected;
    };
    // For base -4 the ends are -4 * 0.5 = -2 and -4 * 2 = -8; the second lies below the first, so
    // there is no room to draw and -2 comes back. With ratios 2 and 1 the minimum is brought down
    // to 1, which gives 10 and not 20.
    const Case cases[] = {{"no spread", 10, 1, 1, 10},
                          {"base 0", 0, 0.5, 2, 0},
                          {"negative base gives the lower end", -4, 0.5, 2, -2},
                          {"minimum above maximum", 10, 2, 1, 10}};
    for (const Case& c : cases) {
        const utRandomValue v(c.value, c.minRatio, c.maxRatio);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(v.GetRandomValue(), c.expected) << c.name;
    }
    utRandomValue v;
    EXPECT_EQ(v.GetValue(), 0.0);
    // A minimum above the maximum is lowered to it, so (2, 1) is kept as (1, 1).
    v.SetRatios(2.0, 1.0);
    EXPECT_EQ(v.MinRatio(), 1.0);
    EXPECT_EQ(v.MaxRatio(), 1.0);
    v.SetRatios(0.25, 3.0);
    EXPECT_EQ(v.MinRatio(), 0.25);
    EXPECT_EQ(v.MaxRatio(), 3.0);
}

TEST(utRandomValue, ReadsAndWritesTheFixture) {
    utRandomValue v;
    Archive in(kFixture, Archive::Mode::Load);
    v.Serialize(in);
    // Nothing may be left over: the fixture is 28 bytes, four for the version and eight for each
    // of three doubles.
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(v.GetValue(), 10.0);
    EXPECT_EQ(v.MinRatio(), 0.5);
    EXPECT_EQ(v.MaxRatio(), 1.5);
    QByteArray out;
    Archive ar(out, Archive::Mode::Store);
    v.Serialize(ar);
    EXPECT_EQ(out.toHex(), kFixture.toHex());

    const utRandomValue copy(v);
    EXPECT_EQ(copy.MaxRatio(), 1.5);
}

TEST(utRandomValue, TruncationsAndNewerVersionsAreRefused) {
    // Lengths 0 to 27 cut the data inside the version, inside each double and on the borders
    // between them.
    for (int n = 0; n < kFixture.size(); ++n) {
        utRandomValue v;
        Archive in(kFixture.left(n), Archive::Mode::Load);
        EXPECT_THROW(v.Serialize(in), ArchiveError) << n;
    }
    QByteArray newer = kFixture;
    // The version is stored low byte first, so this turns 1 into 2.
    newer[0] = 2;
    utRandomValue v;
    // Caught by hand because the message is checked as well as the type.
    try {
        Archive in(newer, Archive::Mode::Load);
        v.Serialize(in);
        FAIL() << "no error";
    } catch (const WrongVersionError& e) {
        EXPECT_STREQ(e.what(), "utRandomValue::Serialize - wrong version");
    }
}

TEST(utRandomValue, KeepsItselfInTheSettings) {
    utClearSettings();
    // 0.8 has no exact binary form, so the equality below also needs the settings to keep enough
    // digits.
    const utRandomValue v(3.0, 0.8, 1.25);
    v.WriteToProfile(QStringLiteral("Texture"), QStringLiteral("Stroke"));
    utRandomValue back;
    back.ReadFromProfile(QStringLiteral("Texture"), QStringLiteral("Stroke"));
    EXPECT_EQ(back.GetValue(), 3.0);
    EXPECT_EQ(back.MinRatio(), 0.8);
    EXPECT_EQ(back.MaxRatio(), 1.25);
    utRandomValue untouched(7.0, 1.0, 2.0);
    untouched.ReadFromProfile(QStringLiteral("Texture"), QStringLiteral("Missing"));
    EXPECT_EQ(untouched.GetValue(), 7.0);
    EXPECT_EQ(untouched.MaxRatio(), 2.0);
    // An empty section or key reads nothing and leaves the value as it was.
    untouched.ReadFromProfile(QString(), QStringLiteral("Stroke"));
    untouched.ReadFromProfile(QStringLiteral("Texture"), QString());
    EXPECT_EQ(untouched.GetValue(), 7.0);
}

TEST(utRandomValue, KeepsItselfInParameters) {
    utParameterObject record;
    const utRandomValue v(2.0, 0.5, 4.0);
    v.WriteParameters(&record, QStringLiteral("Stepover"));
    // The parts are stored under the given name plus a suffix, here "_MinRatio".
    EXPECT_EQ(record.GetDouble(QStringLiteral("Stepover_MinRatio"), 0.0, false), 0.5);
    utRandomValue back;
    back.ReadParameters(&record, QStringLiteral("Stepover"));
    EXPECT_EQ(back.GetValue(), 2.0);
    EXPECT_EQ(back.MaxRatio(), 4.0);

    utParameterObject empty;
    utRandomValue defaults(5.0, 1.0, 1.5);
    defaults.ReadParameters(&empty, QStringLiteral("Angle"));
    EXPECT_EQ(defaults.GetValue(), 5.0);
    EXPECT_TRUE(empty.ParameterExists(QStringLiteral("Angle_MaxRatio"), UTP_DOUBLE))
        << "missing keys are added";
    // Neither a null record nor an empty name does anything: the count stays at the three entries
    // that the first read added.
    defaults.ReadParameters(nullptr, QStringLiteral("Angle"));
    defaults.WriteParameters(&empty, QString());
    EXPECT_EQ(empty.m_parameters.GetCount(), 3);
}

} // namespace utRandomValueTest
