/*
 * Feeds point streams to a merger that replaces nearly straight runs with single segments within a
 * tolerance. Points go in through AddPoint until it returns false; TakeSegment then hands out the
 * finished segment and keeps its end as the first point of the next one. The refused point is not
 * stored, so the caller must add it again. Beyond fixed examples, a second implementation of the
 * rule runs beside the merger on a noisy curve, and the two must agree on each point.
 */
#include "geometry/utLineMerger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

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
    // Stepping back from 10 to 5 stays exactly on the line, so distance alone would not refuse it;
    // the direction has to be checked as well.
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
    // The one point left is the old end (10, 0, 0). The corner's far point was refused and has to
    // be offered again below.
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
    // Set to valid values so that the failed TakeSegment must visibly invalidate both.
    gePoint3 start(1, 2, 3), end(4, 5, 6);
    EXPECT_FALSE(merger.TakeSegment(&start, &end));
    EXPECT_TRUE(start.IsInvalid());
    EXPECT_TRUE(end.IsInvalid());
    ASSERT_TRUE(merger.AddPoint({0, 0, 0}));
    ASSERT_TRUE(merger.AddPoint({0.001, 0, 0})); // within the tolerance of the start: ignored
    EXPECT_EQ(merger.PointCount(), 1);
    EXPECT_FALSE(merger.TakeSegment(&start, &end));
}

// The merger's rule written out plainly, with the arc tangents of its cone test.
class ReferenceMerger {
public:
    explicit ReferenceMerger(double tolerance) : m_tolerance(tolerance), m_allowance(tolerance) {}
    bool AddPoint(const gePoint3& p) {
        if (m_count == 0) {
            m_start = p;
            m_count = 1;
            return true;
        }
        if (m_count == 1) {
            // Reported as taken, but neither the count nor the end changes, so a segment cannot
            // begin with a piece shorter than the tolerance.
            if (p.IsCoincident(m_start, m_tolerance))
                return true;
            m_end = p;
            m_count = 2;
            return true;
        }
        // Must come before the direction test: a repeat that lies 1e-9 behind the end would make
        // the dot product negative and end the segment for nothing.
        if (p.IsCoincident(m_end, 1e-8)) {
            m_end = p;
            return true;
        }
        // The product is negative when p lies inside the sphere that has the start and end as its
        // diameter, which is the case when the path doubles back.
        if (Dot(p - m_start, p - m_end) < 0)
            return false;
        const geVector3 line = m_end - m_start;
        const double t = Dot(p - m_start, line) / Dot(line, line);
        const gePoint3 foot = m_start + line * t;
        const double d = Length(p - foot), L = Length(p - m_start), A = Length(foot - m_start);
        // Compares the angle by which p leaves the line with the angle the remaining allowance
        // spans at that distance.
        if (std::atan2(d, A) > std::atan2(m_allowance, L))
            return false;
        // The sideways error just accepted is used up. With the line along x and p = (20, 0.005),
        // an allowance of 0.01 falls to about 0.005. As A is at most L, it does not grow again
        // until Restart.
        m_allowance = std::min(m_allowance / L * A - d, m_tolerance);
        m_end = p;
        ++m_count;
        return true;
    }
    void Restart() {
        // Copied first, because the assignment below resets m_end along with the count and the
        // allowance.
        const gePoint3 end = m_end;
        *this = ReferenceMerger(m_tolerance);
        AddPoint(end);
    }

private:
    static double Length(const geVector3& v) { return std::sqrt(Dot(v, v)); }
    double m_tolerance;
    gePoint3 m_start, m_end;
    int m_count = 0;
    double m_allowance;
};

TEST(utLineMerger, AcceptsAsThePlainRuleOverANoisyStream) {
    utLineMerger merger(kToleranceMm);
    ReferenceMerger reference(kToleranceMm);
    uint32_t state = 7;
    auto noise = [&state] {
        // A fixed seed and wrapping 32-bit arithmetic repeat the same numbers in each run. The
        // upper 24 bits are scaled to at least -0.5 and below 0.5, so the noise stays within half
        // the tolerance.
        state = state * 1664525u + 1013904223u;
        return (double(state >> 8) / double(1u << 24) - 0.5) * kToleranceMm;
    };
    int segments = 0;
    for (int i = 0; i < 20000; ++i) {
        const gePoint3 p(i * 0.05 + noise(), 0.3 * std::sin(i * 0.002) + noise(), noise());
        const bool taken = merger.AddPoint(p);
        ASSERT_EQ(taken, reference.AddPoint(p)) << i;
        if (!taken) {
            gePoint3 start, end;
            ASSERT_TRUE(merger.TakeSegment(&start, &end));
            reference.Restart();
            ++segments;
            // Both have restarted from the old end, so the refused point is offered to both again,
            // as a real caller would do.
            ASSERT_EQ(merger.AddPoint(p), reference.AddPoint(p)) << i;
        }
    }
    // Makes sure the stream really ended segments, so that the restart was compared too.
    EXPECT_GT(segments, 10);
}

} // namespace utLineMergerTest
