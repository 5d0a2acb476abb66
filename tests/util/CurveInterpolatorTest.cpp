#include "util/utCurveInterpolator.h"

#include "platform/Archive.h"
#include "support/ByteFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace CurveInterpolatorTest {

namespace {

struct Point {
    double x, y;
};

// A chain of straight segments, reported the way a bulge polyline facets its straight records:
// every segment its start at position 0 and its end at position 2.
utCurveFacetter Polyline(std::vector<Point> points) {
    return [points](double, const utCurvePointSink& sink) {
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            if (!sink(points[i].x, points[i].y, 0) || !sink(points[i + 1].x, points[i + 1].y, 2))
                return false;
        }
        return points.size() >= 2;
    };
}

// The profile of a ball nose of radius r: a quarter circle from the tip (0, 0) to (r, r),
// facetted so that its chords stay within half the tolerance, as arcs are.
utCurveFacetter QuarterCircle(double r) {
    return [r](double tol, const utCurvePointSink& sink) {
        const double step = 2.0 * std::acos(1.0 - tol / (2.0 * r));
        const int n = std::max(2, int(std::ceil((M_PI / 2.0) / step)));
        for (int i = 0; i <= n; ++i) {
            const double t = (M_PI / 2.0) * i / n;
            if (!sink(r * std::sin(t), r - r * std::cos(t), i == 0 ? 0 : i == n ? 2 : 1))
                return false;
        }
        return true;
    };
}

// Version 1, length 2, step 0.5, four entries 0, 1, 4, 9.
const QByteArray kFixture =
    Bytes({0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x3F, 0x04, 0x00, 0x00, 0x00,
           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0x10, 0x41});

} // namespace

TEST(utCurveInterpolator, StraightProfileAlongXGivesTheDocumentedTable) {
    const utCurveInterpolator table(Polyline({{0, 0}, {10, 5}}), false, 0.5, true);
    ASSERT_TRUE(table.HasTable());
    EXPECT_EQ(table.GetCount(), 100); // 4 x 20 = 80, raised to 100
    // The entries stand from 0 to the far end: entry k at 10k / 99, holding 5k / 99.
    EXPECT_EQ(table.GetStep(), float(10.0 / 99.0));
    EXPECT_EQ(table.GetLength(), 10.0f);
    for (int k = 0; k < 100; ++k)
        EXPECT_NEAR(table.GetValues()[k], 5.0 * k / 99.0, 1e-5) << k;
    for (int k = 100; k < 103; ++k)
        EXPECT_EQ(table.GetValues()[k], table.GetValues()[99]);
    // The line itself anywhere along it: with its end put on the last entry, one step short of
    // it, the table read 2.0202 here.
    for (float x : {0.0f, 0.05f, 4.0f, 7.77f, 9.95f, 10.0f})
        EXPECT_NEAR(table.GetValue(x), 0.5f * x, 1e-5) << x;
}

TEST(utCurveInterpolator, StraightProfileAlongYGivesTheDocumentedTable) {
    const utCurveInterpolator table(Polyline({{0, 0}, {10, 5}}), true, 0.5, false);
    ASSERT_TRUE(table.HasTable());
    EXPECT_EQ(table.GetLength(), 5.0f);
    EXPECT_EQ(table.GetCount(), 100);
    EXPECT_EQ(table.GetStep(), float(5.0 / 99.0));
    for (int k = 0; k < 100; ++k)
        EXPECT_NEAR(table.GetValues()[k], 10.0 * k / 99.0, 1e-5) << k;
    for (float y : {0.0f, 2.0f, 4.99f, 5.0f})
        EXPECT_NEAR(table.GetValue(y), 2.0f * y, 1e-5) << y;
}

TEST(utCurveInterpolator, AlongYTheProfileMustStartAtHeightZero) {
    const utCurveInterpolator table(Polyline({{0, 0.5}, {10, 5}}), true, 0.5, false);
    EXPECT_FALSE(table.HasTable());
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.GetValue(1.0f), 0.0f);
}

TEST(utCurveInterpolator, VerticalProfileAlongXHasOneEntry) {
    for (bool lower : {true, false}) {
        const utCurveInterpolator table(Polyline({{0, 0}, {0, 3}}), false, 0.1, lower);
        ASSERT_TRUE(table.HasTable());
        EXPECT_EQ(table.GetCount(), 1);
        EXPECT_EQ(table.GetLength(), 1e-6f);
        EXPECT_EQ(table.GetStep(), 1e-6f);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(table.GetValues()[k], lower ? 0.0f : 3.0f);
        EXPECT_EQ(table.GetValue(0.0f), lower ? 0.0f : 3.0f);
    }
    // Along y a degenerate length gives nothing, and so does a single point along x.
    EXPECT_FALSE(utCurveInterpolator(Polyline({{0, 0}, {3, 0}}), true, 0.1, true).HasTable());
    EXPECT_FALSE(utCurveInterpolator(Polyline({{0, 2}, {0, 2}}), false, 0.1, true).HasTable());
}

TEST(utCurveInterpolator, EnvelopesWhereTheCurvePassesAPositionTwice) {
    // Out along the diagonal, back along the top in fine facets (as an arc is facetted): along x
    // the lower envelope is the diagonal, the upper one the top line.
    const utCurveFacetter curve = [](double, const utCurvePointSink& sink) {
        sink(0, 0, 0);
        sink(10, 10, 2);
        sink(10, 10, 0);
        for (int i = 1; i <= 1000; ++i)
            sink(10.0 - i * 0.01, 10, i == 1000 ? 2 : 1);
        return true;
    };
    const utCurveInterpolator lower(curve, false, 0.1, true);
    const utCurveInterpolator upper(curve, false, 0.1, false);
    ASSERT_TRUE(lower.HasTable());
    ASSERT_TRUE(upper.HasTable());
    EXPECT_EQ(lower.GetCount(), 400);
    for (float x : {0.5f, 2.5f, 5.0f, 7.5f, 9.5f}) {
        EXPECT_NEAR(lower.GetValue(x), x, 0.05) << x;
        EXPECT_NEAR(upper.GetValue(x), 10.0f, 1e-5) << x;
    }
}

// Between two entries a table reads the chord of their values: a vertical step between them, its
// envelope on the entry past it too, keeps a lower envelope at or below the curve up to the step
// and an upper one at or beyond it; with the step's far side on the next entry, the chord leaned
// across the step and a form tool's height read 0.2 mm above its foot just short of the step.
TEST(utCurveInterpolator, AVerticalStepHoldsItsEnvelopeOnTheEntriesEitherSide) {
    // Up a step at x = 1.01, between the entries at 40 x 3 / 119 and 41 x 3 / 119.
    const utCurveInterpolator lower(Polyline({{0, 0}, {1.01, 0}, {1.01, 1}, {3, 1}}), false, 0.1, true);
    ASSERT_TRUE(lower.HasTable());
    ASSERT_EQ(lower.GetCount(), 120);
    for (int k = 0; k <= 3000; ++k) {
        const float x = float(k * 0.001);
        EXPECT_LE(lower.GetValue(x), (x < 1.01f ? 0.0 : 1.0) + 1e-5) << x;
    }
    // A ledge at y = 0.505 out to x = 2, along y: its radius from the entry below it on.
    const utCurveInterpolator upper(Polyline({{0, 0}, {1, 0.505}, {2, 0.505}, {2, 3}}), true, 0.1, false);
    ASSERT_TRUE(upper.HasTable());
    for (int k = 0; k <= 3000; ++k) {
        const float y = float(k * 0.001);
        EXPECT_GE(upper.GetValue(y), (y < 0.505f ? y / 0.505 : 2.0) - 1e-5) << y;
    }
}

TEST(utCurveInterpolator, ALongBackwardStepMarksOnlyItsEnds) {
    // A backward step is written at the entries of its two ends only, whatever its length.
    const utCurveInterpolator upper(Polyline({{0, 0}, {10, 10}, {0, 10}}), false, 0.1, false);
    EXPECT_NEAR(upper.GetValues()[0], 10.0f, 1e-5);
    EXPECT_NEAR(upper.GetValues()[399], 10.0f, 1e-5);
    EXPECT_NEAR(upper.GetValue(5.0f), 5.0f, 0.05);
}

TEST(utCurveInterpolator, BallNoseProfileFollowsTheCircle) {
    const double r = 3.0, tol = 0.01;
    const utCurveInterpolator height(QuarterCircle(r), false, tol, true);
    const utCurveInterpolator radius(QuarterCircle(r), true, tol, false);
    ASSERT_TRUE(height.HasTable());
    ASSERT_TRUE(radius.HasTable());
    EXPECT_EQ(height.GetCount(), 1200);
    for (double x = 0.0; x <= 2.9; x += 0.1)
        EXPECT_NEAR(height.GetValue(float(x)), r - std::sqrt(r * r - x * x), tol) << x;
    for (double z = 0.1; z <= 3.0; z += 0.1)
        EXPECT_NEAR(radius.GetValue(float(z)), std::sqrt(r * r - (r - z) * (r - z)), 0.06) << z;
}

TEST(utCurveInterpolator, SegmentStartsAreTakenFromThePreviousEnd) {
    // The second segment claims to start at (5, 5); only its end counts, joined to (5, 0).
    const utCurveFacetter curve = [](double, const utCurvePointSink& sink) {
        sink(0, 0, 0);
        sink(5, 0, 2);
        sink(5, 5, 0);
        sink(10, 0, 2);
        return true;
    };
    const utCurveInterpolator upper(curve, false, 0.5, false);
    float lo = -1, hi = -1;
    upper.GetRange(lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 0.0f);
}

TEST(utCurveInterpolator, EntriesBeforeTheCurveStayUnsetAndTheTailTakesTheLastValue) {
    // Starts at x = 2 and steps back at its end: the first entries are never reached, and the
    // entries after the last one reached take its value.
    const utCurveInterpolator table(Polyline({{2, 1}, {8, 4}, {10, 4}, {9.5, 4.5}}), false, 0.5, true);
    ASSERT_TRUE(table.HasTable());
    EXPECT_EQ(table.GetValues()[0], utCurveInterpolator::kUnset);
    EXPECT_EQ(table.GetValues()[10], utCurveInterpolator::kUnset);
    const float last = table.GetValues()[table.GetCount() - 1];
    EXPECT_NEAR(last, 4.0f, 1e-5);
    EXPECT_EQ(table.GetValues()[table.GetCount() + 2], last);
}

TEST(utCurveInterpolator, MissingBadOrOversizedInputLeavesNoTable) {
    EXPECT_FALSE(utCurveInterpolator(utCurveFacetter(), false, 0.1, true).HasTable());
    EXPECT_FALSE(utCurveInterpolator(Polyline({}), false, 0.1, true).HasTable());
    EXPECT_FALSE(utCurveInterpolator(Polyline({{0, 0}, {10, 5}}), false, 0.0, true).HasTable());
    EXPECT_FALSE(utCurveInterpolator(Polyline({{0, 0}, {10, 5}}), false, -1.0, true).HasTable());
    EXPECT_FALSE(utCurveInterpolator(Polyline({{0, 0}, {10, 5}}), false, NAN, true).HasTable());
    // A curve the facetting gives up on.
    const utCurveFacetter broken = [](double, const utCurvePointSink& sink) {
        sink(0, 0, 0);
        sink(5, 5, 2);
        return false;
    };
    EXPECT_FALSE(utCurveInterpolator(broken, false, 0.1, true).HasTable());
    // 4e9 entries would be needed: refused instead of allocated.
    EXPECT_FALSE(utCurveInterpolator(Polyline({{0, 0}, {1e6, 1}}), false, 1e-3, true).HasTable());
    // Coordinates far outside the table are clamped to it, never used as indices.
    const utCurveInterpolator wild(Polyline({{-1e300, 0}, {10, 5}, {1e300, NAN}}), false, 0.5, true);
    EXPECT_FALSE(wild.HasTable()); // the length is not finite
    const utCurveInterpolator far(Polyline({{-1e30, 1}, {0, 0}, {10, 5}}), false, 0.5, true);
    ASSERT_TRUE(far.HasTable());
    EXPECT_EQ(far.GetCount(), 100);
}

TEST(utCurveInterpolator, GetValueOutsideTheTableAnswersTheNearestEnd) {
    const utCurveInterpolator table(Polyline({{0, 0}, {10, 5}}), false, 0.5, true);
    EXPECT_EQ(table.GetValue(-3.0f), table.GetValues()[0]);
    EXPECT_EQ(table.GetValue(10.2f), table.GetValues()[99]); // length + 2 steps
    EXPECT_EQ(table.GetValue(1e30f), table.GetValues()[99]);
    EXPECT_EQ(table.GetValue(NAN), table.GetValues()[0]);
}

TEST(utCurveInterpolator, RangeScaleAndClone) {
    utCurveInterpolator table(Polyline({{0, 1}, {10, 5}}), false, 0.5, true);
    float lo = -1, hi = -1;
    table.GetRange(lo, hi);
    EXPECT_FLOAT_EQ(lo, 1.0f);
    EXPECT_FLOAT_EQ(hi, 5.0f);
    const auto copy = table.Clone();
    ASSERT_NE(copy, nullptr);
    table.Scale(25.4);
    EXPECT_FLOAT_EQ(table.GetLength(), 254.0f);
    EXPECT_FLOAT_EQ(table.GetStep(), float(254.0 / 99.0));
    table.GetRange(lo, hi);
    EXPECT_FLOAT_EQ(lo, 25.4f);
    EXPECT_FLOAT_EQ(hi, 127.0f);
    EXPECT_FLOAT_EQ(table.GetValues()[102], 127.0f); // the repeated entries are scaled too
    // The clone was taken before scaling and is independent of the original.
    EXPECT_EQ(copy->GetCount(), 100);
    EXPECT_EQ(copy->GetLength(), 10.0f);
    EXPECT_FLOAT_EQ(copy->GetValues()[102], 5.0f);

    utCurveInterpolator empty;
    empty.GetRange(lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 0.0f);
    EXPECT_FALSE(empty.Clone()->HasTable());
}

TEST(utCurveInterpolatorArchive, ReadsAndWritesTheFixtureByteForByte) {
    utCurveInterpolator table;
    Archive in(kFixture, Archive::Mode::Load);
    table.Serialize(in);
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(table.GetLength(), 2.0f);
    EXPECT_EQ(table.GetStep(), 0.5f);
    ASSERT_EQ(table.GetCount(), 4);
    EXPECT_EQ(table.GetValue(0.75f), 2.5f);
    EXPECT_EQ(table.GetValues()[6], 9.0f); // the repeated entries are rebuilt
    EXPECT_EQ(table.GetValue(2.4f), 9.0f);

    QByteArray out;
    Archive store(out, Archive::Mode::Store);
    table.Serialize(store);
    EXPECT_EQ(out, kFixture);
}

TEST(utCurveInterpolatorArchive, RoundTripKeepsTheTableAndReplacesAnOldOne) {
    const utCurveInterpolator table(Polyline({{0, 0}, {10, 5}}), false, 0.5, true);
    QByteArray bytes;
    Archive store(bytes, Archive::Mode::Store);
    const_cast<utCurveInterpolator&>(table).Serialize(store);
    EXPECT_EQ(bytes.size(), 16 + 4 * 100);

    utCurveInterpolator copy(Polyline({{0, 0}, {3, 9}}), false, 0.01, true);
    Archive load(bytes, Archive::Mode::Load);
    copy.Serialize(load);
    EXPECT_EQ(copy.GetLength(), table.GetLength());
    EXPECT_EQ(copy.GetStep(), table.GetStep());
    ASSERT_EQ(copy.GetCount(), table.GetCount());
    for (int k = 0; k < 103; ++k)
        EXPECT_EQ(copy.GetValues()[k], table.GetValues()[k]) << k;
}

TEST(utCurveInterpolatorArchive, AsAnObjectReference) {
    utCurveInterpolator table(Polyline({{0, 0}, {10, 5}}), false, 0.5, true);
    QByteArray bytes;
    {
        Archive store(bytes, Archive::Mode::Store);
        store.WriteObject(&table);
        store.WriteObject(nullptr); // the tools write a null object in its place
    }
    EXPECT_TRUE(bytes.contains("utCurveInterpolator"));
    Archive load(bytes, Archive::Mode::Load);
    std::unique_ptr<utCurveInterpolator> read(load.ReadObject<utCurveInterpolator>());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetCount(), 100);
    EXPECT_EQ(load.ReadObject<utCurveInterpolator>(), nullptr);
}

TEST(utCurveInterpolatorArchive, VersionsOtherThanOneAreRefused) {
    for (int version : {0, 2, -1}) {
        QByteArray bytes = kFixture;
        bytes[0] = char(version & 0xFF);
        bytes[1] = bytes[2] = bytes[3] = char(version < 0 ? 0xFF : 0);
        utCurveInterpolator table;
        Archive load(bytes, Archive::Mode::Load);
        try {
            table.Serialize(load);
            ADD_FAILURE() << "version " << version << " was read";
        } catch (const WrongVersionError& e) {
            EXPECT_STREQ(e.what(), "utCurveInterpolator::Serialize - wrong version");
        }
    }
}

TEST(utCurveInterpolatorArchive, CountOfZeroOrLessReadsAsEmpty) {
    for (int count : {0, -5}) {
        QByteArray bytes = kFixture.left(12);
        for (int i = 0; i < 4; ++i)
            bytes.append(char((count >> (8 * i)) & 0xFF));
        utCurveInterpolator table(Polyline({{0, 0}, {10, 5}}), false, 0.5, true);
        Archive load(bytes, Archive::Mode::Load);
        table.Serialize(load);
        EXPECT_FALSE(table.HasTable());
        EXPECT_EQ(table.GetCount(), 0);
    }
}

TEST(utCurveInterpolatorArchive, EveryTruncationAndAHugeCountThrowArchiveError) {
    for (qsizetype n = 0; n < kFixture.size(); ++n) {
        utCurveInterpolator table;
        Archive load(kFixture.left(n), Archive::Mode::Load);
        EXPECT_THROW(table.Serialize(load), ArchiveError) << n << " bytes";
        EXPECT_FALSE(table.HasTable());
    }
    QByteArray huge = kFixture;
    huge[12] = huge[13] = huge[14] = char(0xFF);
    huge[15] = char(0x7F);
    utCurveInterpolator table;
    Archive load(huge, Archive::Mode::Load);
    EXPECT_THROW(table.Serialize(load), ArchiveError);
}

} // namespace CurveInterpolatorTest
