#include "geometry/utLineMerger.h"

#include <gtest/gtest.h>

#include <cmath>

namespace utLineMergerTest {

constexpr double kToleranceMm = 0.01;

TEST(utLineMerger, CollinearPointsMakeOneSegment) {
    utLineMerger merger(kToleranceMm);
    for (int i = 0; i <= 1000; ++i)
        ASSERT_TRUE(merger.AddPoint({i * 0.5, i * 0.25, -i * 0.1})) << i;
    gePoint3 start, end;
    ASSERT_TRUE(merger.TakeSegment(&start, &end));
    EXPECT_EQ(start, gePoint3(0, 0, 0));
    EXPECT_EQ(end, gePoint3(500, 250, -100));
}

TEST(utLineMerger, DoublingBackEndsTheSegment) {
    utLineMerger merger(kToleranceMm);
    ASSERT_TRUE(merger.AddPoint({0, 0, 0}));
    ASSERT_TRUE(merger.AddPoint({10, 0, 0}));
    EXPECT_FALSE(merger.AddPoint({5, 0, 0}));
    gePoint3 start, end;
    ASSERT_TRUE(merger.TakeSegment(&start, &end));
    EXPECT_EQ(end, gePoint3(10, 0, 0));
}

TEST(utLineMerger, NextSegmentStartsAtTheOldEnd) {
    utLineMerger merger(kToleranceMm);
    ASSERT_TRUE(merger.AddPoint({0, 0, 0}));
    ASSERT_TRUE(merger.AddPoint({10, 0, 0}));
    ASSERT_FALSE(merger.AddPoint({10, 10, 0})); // a right-angle turn
    gePoint3 start, end;
    ASSERT_TRUE(merger.TakeSegment(&start, &end));
    EXPECT_EQ(merger.PointCount(), 1);
    ASSERT_TRUE(merger.AddPoint({10, 10, 0}));
    ASSERT_TRUE(merger.TakeSegment(&start, &end));
    EXPECT_EQ(start, gePoint3(10, 0, 0));
    EXPECT_EQ(end, gePoint3(10, 10, 0));
}

TEST(utLineMerger, GentleArcIsTakenUntilTheToleranceIsSpent) {
    utLineMerger merger(kToleranceMm);
    const double radiusMm = 100.0;
    int taken = 0;
    for (int i = 0; i < 1000; ++i) {
        const double angle = i * 0.001; // radians
        if (!merger.AddPoint({radiusMm * std::sin(angle), radiusMm * (1 - std::cos(angle)), 0}))
            break;
        ++taken;
    }
    // The sagitta of a chord of length c on radius r is c^2 / 8r: 0.01 mm allows a chord of
    // about 2.8 mm, i.e. some 28 points at 0.1 mm apart.
    EXPECT_GT(taken, 10);
    EXPECT_LT(taken, 40);
}

TEST(utLineMerger, RefusesUnsetPointsAndShortSegments) {
    utLineMerger merger(kToleranceMm);
    EXPECT_FALSE(merger.AddPoint(gePoint3()));
    gePoint3 start(1, 2, 3), end(4, 5, 6);
    EXPECT_FALSE(merger.TakeSegment(&start, &end));
    EXPECT_TRUE(start.IsInvalid());
    EXPECT_TRUE(end.IsInvalid());
    ASSERT_TRUE(merger.AddPoint({0, 0, 0}));
    ASSERT_TRUE(merger.AddPoint({0.001, 0, 0})); // within the tolerance of the start: ignored
    EXPECT_EQ(merger.PointCount(), 1);
    EXPECT_FALSE(merger.TakeSegment(&start, &end));
}

} // namespace utLineMergerTest
