#include "offset/apx/ApxPredicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace ApxPredicatesTest {

using namespace apx;

TEST(ApxPredicates, OrientUsesAnAbsoluteToleranceOnTheDeterminant) {
    EXPECT_EQ(orient({0, 0}, {1, 0}, {0.5, 1e-13}), 0);
    EXPECT_EQ(orient({0, 0}, {100, 0}, {0.5, 1e-13}), 1);
    EXPECT_EQ(orient({0, 0}, {1, 0}, {0.5, 1}), 1);
    EXPECT_EQ(orient({0, 0}, {1, 0}, {0.5, -1}), -1);
    EXPECT_EQ(orient({0, 0}, {1, 0}, {0.5, 0.1}, 0.5), 0);
    EXPECT_EQ(perp(Vec2{1, 0}), (Vec2{0, 1}));
}

TEST(ApxPredicates, Solve2x2Statuses) {
    const double unique[4] = {2, 1, 1, 3};
    ApxSolve2 s = solve2x2(unique, {5, 10});
    EXPECT_EQ(s.status, 1);
    EXPECT_NEAR(s.x.x, 1.0, 1e-12);
    EXPECT_NEAR(s.x.y, 3.0, 1e-12);

    const double zero[4] = {0, 0, 0, 0};
    s = solve2x2(zero, {0, 0});
    EXPECT_EQ(s.status, 2);
    EXPECT_EQ(s.x, (Vec2{0, 0}));
    EXPECT_EQ(solve2x2(zero, {1, 0}).status, 0);

    const double singular[4] = {1, 2, 2, 4};
    s = solve2x2(singular, {3, 6});
    EXPECT_EQ(s.status, 2);
    EXPECT_NEAR(s.x.x + 2 * s.x.y, 3.0, 1e-12);
    EXPECT_EQ(solve2x2(singular, {3, 7}).status, 0);

    const double secondColumnOnly[4] = {0, 1, 0, 2};
    EXPECT_EQ(solve2x2(secondColumnOnly, {1, 2}).status, 2);
}

TEST(ApxPredicates, IntersectLines) {
    ApxSolve2 s = intersectLines({0, 0}, {1, 1}, {2, 0}, {-1, 1});
    ASSERT_EQ(s.status, 1);
    EXPECT_NEAR(s.x.x, 1.0, 1e-12);
    EXPECT_NEAR(s.x.y, 1.0, 1e-12);
    EXPECT_EQ(intersectLines({0, 0}, {1, 0}, {0, 1}, {2, 0}).status, 0); // parallel
    EXPECT_EQ(intersectLines({0, 0}, {1, 0}, {3, 0}, {2, 0}).status, 2); // same line
}

TEST(ApxPredicates, SegmentsIntersectTable) {
    struct Row {
        const char* name;
        Vec2 a, b, c, d;
        bool hit;
    } rows[] = {
        {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
        {"touching at an end point", {0, 0}, {1, 0}, {1, 0}, {1, 5}, true},
        {"T touching inside", {0, 0}, {2, 0}, {1, 0}, {1, 3}, true},
        {"apart, parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false},
        {"collinear overlapping", {0, 0}, {2, 0}, {1, 0}, {3, 0}, true},
        {"collinear apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, false},
        {"line through, segment beside", {0, 0}, {1, 0}, {2, -1}, {2, 1}, false},
        {"near miss 1e-9", {0, 0}, {1, 0}, {0.5, 1e-9}, {0.5, 1}, false},
        {"a point on the other", {0.5, 0}, {0.5, 0}, {0, 0}, {1, 0}, true},
        {"two distinct points", {0, 0}, {0, 0}, {1, 0}, {1, 0}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(segmentsIntersect(r.a, r.b, r.c, r.d), r.hit);
        EXPECT_EQ(segmentsIntersect(r.c, r.d, r.a, r.b), r.hit);
    }
    EXPECT_TRUE(projectsOntoSegment({0, 0}, {1, 0}, {1, 5}));
    EXPECT_FALSE(projectsOntoSegment({0, 0}, {1, 0}, {1.0001, 5}));
}

TEST(ApxPredicates, InArcRange) {
    const ApxArc quarter{{0, 0}, {1, 0}, {0, 1}, true};
    EXPECT_TRUE(inArcRange({1, 0}, quarter));
    EXPECT_TRUE(inArcRange({0, 1}, quarter));
    EXPECT_TRUE(inArcRange({1, 1}, quarter));
    EXPECT_FALSE(inArcRange({-1, -1}, quarter));
    EXPECT_FALSE(inArcRange({1, -0.1}, quarter));
    const ApxArc cwThreeQuarters{{0, 0}, {1, 0}, {0, 1}, false};
    EXPECT_TRUE(inArcRange({-1, -1}, cwThreeQuarters));
    EXPECT_FALSE(inArcRange({1, 1}, cwThreeQuarters));
    EXPECT_TRUE(inArcRange({0, 1}, cwThreeQuarters));
    // The half-turn flag stated by the caller.
    EXPECT_FALSE(inArcRange({-1, -1}, quarter, ArcSpan::LessThanHalf));
    const ApxArc otherQuarter{{0, 0}, {0, 1}, {-1, 0}, true};
    EXPECT_TRUE(arcsOverlapOnCircle(quarter, otherQuarter)); // they share (0, 1)
    EXPECT_FALSE(arcsOverlapOnCircle(quarter, ApxArc{{0, 0}, {-1, 0}, {0, -1}, true}));
}

TEST(ApxPredicates, NearlyAligned) {
    EXPECT_TRUE(nearlyAligned({1, 1}, {1, 1}, {-5, 7}, true)); // b on a: anything goes
    EXPECT_TRUE(nearlyAligned({0, 0}, {1, 0}, {2, 0.01}, true));
    EXPECT_FALSE(nearlyAligned({0, 0}, {1, 0}, {2, 0.01}, false)); // wrong side
    EXPECT_TRUE(nearlyAligned({0, 0}, {1, 0}, {2, 0}, false));
    EXPECT_FALSE(nearlyAligned({0, 0}, {1, 0}, {-2, 0}, true));  // behind a
    EXPECT_FALSE(nearlyAligned({0, 0}, {1, 0}, {1, 0.5}, true)); // too far off the line
}

TEST(ApxPredicates, LineArcIntersections) {
    const ApxArc upper{{0, 0}, {1, 0}, {-1, 0}, true}; // upper half circle
    ApxLineArcHits h = lineArcIntersections({-2, 0.5}, {1, 0}, upper);
    ASSERT_EQ(h.count, 2);
    EXPECT_NEAR(h.point[0].x, -std::sqrt(0.75), 1e-12);
    EXPECT_NEAR(h.point[1].x, std::sqrt(0.75), 1e-12);
    EXPECT_LT(h.t[0], h.t[1]);
    h = lineArcIntersections({-2, -0.5}, {1, 0}, upper);
    EXPECT_EQ(h.count, 0); // the lower half is not part of the arc
    h = lineArcIntersections({-2, 1}, {1, 0}, upper);
    ASSERT_EQ(h.count, 1); // tangent
    EXPECT_NEAR(h.point[0].x, 0.0, 1e-12);
    EXPECT_EQ(lineArcIntersections({-2, 2}, {1, 0}, upper).count, 0);
}

TEST(ApxPredicates, SegmentCrossesArcAndArcsIntersect) {
    const ApxArc upper{{0, 0}, {1, 0}, {-1, 0}, true};
    EXPECT_TRUE(segmentCrossesArc({0, 0}, {0, 2}, upper));
    EXPECT_FALSE(segmentCrossesArc({0, 0}, {0, -2}, upper));
    EXPECT_FALSE(segmentCrossesArc({0, 0}, {0, 0.5}, upper)); // stops short
    EXPECT_FALSE(segmentCrossesArc({-2, 1}, {2, 1}, upper));  // tangent only

    EXPECT_TRUE(arcsIntersect(upper, ApxArc{{1, 0}, {2, 0}, {0, 0}, true}));
    EXPECT_FALSE(arcsIntersect(upper, ApxArc{{1, 0}, {0, 0}, {2, 0}, true}));  // lower half of the second
    EXPECT_TRUE(arcsIntersect(upper, ApxArc{{0, 0}, {0, 1}, {0, -1}, true}));  // concentric, overlapping
    EXPECT_FALSE(arcsIntersect(upper, ApxArc{{0, 0}, {0, 2}, {0, -2}, true})); // concentric, other radius
    EXPECT_FALSE(arcsIntersect(upper, ApxArc{{5, 0}, {6, 0}, {4, 0}, true}));  // far apart
}

TEST(ApxPredicates, SegmentCrossesEllipseArc) {
    const ApxEllipse el{{0, 0}, {1, 0}, 4.0, 2.0}; // semi-axes 2 and 1
    // Upper half of the ellipse, anticlockwise from (2, 0) to (-2, 0).
    const Vec2 s{2, 0}, e{-2, 0};
    EXPECT_TRUE(segmentCrossesEllipseArc({0, 0}, {0, 3}, el, s, e, true));      // one end inside
    EXPECT_FALSE(segmentCrossesEllipseArc({0, 0}, {0, -3}, el, s, e, true));    // crosses the other half
    EXPECT_FALSE(segmentCrossesEllipseArc({0, 0}, {0.5, 0.2}, el, s, e, true)); // both inside
    EXPECT_TRUE(segmentCrossesEllipseArc({-3, 0.5}, {3, 0.5}, el, s, e, true)); // along the axis
    EXPECT_TRUE(segmentCrossesEllipseArc({1, -3}, {1, 3}, el, s, e, true));     // across the axis
    EXPECT_TRUE(segmentCrossesEllipseArc({-3, -1}, {3, 2}, el, s, e, true));    // general line
    EXPECT_FALSE(segmentCrossesEllipseArc({-3, 3}, {3, 3}, el, s, e, true));    // misses
    // A rotated ellipse: the frame follows its axis.
    const ApxEllipse tilted{{0, 0}, {0, 1}, 4.0, 2.0};
    EXPECT_TRUE(segmentCrossesEllipseArc({0, 0}, {0, 3}, tilted, {0, 2}, {0, -2}, true));
}

TEST(ApxPredicates, EllipseDistanceOfACircleArc) {
    // A circle of radius 1 as an ellipse; the arc is its upper half, anticlockwise.
    const ApxEllipse circle{{0, 0}, {1, 0}, 2.0, 2.0};
    const Vec2 s{1, 0}, e{-1, 0};
    const Vec2 ts{0, 1}, te{0, -1};
    EXPECT_NEAR(std::fabs(ellipseDistance({0, 2}, circle, s, ts, e, te, true)), 1.0, 1e-9);
    EXPECT_NEAR(std::fabs(ellipseDistance({0, 0.5}, circle, s, ts, e, te, true)), 0.5, 1e-9);
    // Inside and outside get opposite signs.
    const double out = ellipseDistance({0, 2}, circle, s, ts, e, te, true);
    const double in = ellipseDistance({0, 0.5}, circle, s, ts, e, te, true);
    EXPECT_LT(out * in, 0.0);
    // Below the chord the nearest arc points are its ends.
    EXPECT_NEAR(std::fabs(ellipseDistance({1, -1}, circle, s, ts, e, te, true)), 1.0, 1e-9);
    // A true ellipse: the nearest point to (0, 3) is the top (0, 1).
    const ApxEllipse el{{0, 0}, {1, 0}, 4.0, 2.0};
    EXPECT_NEAR(std::fabs(ellipseDistance({0, 3}, el, {2, 0}, {0, 1}, {-2, 0}, {0, -1}, true)), 2.0, 1e-9);
    // A point on the axis beyond the far vertex, where the half-angle substitution has no root.
    EXPECT_NEAR(std::fabs(ellipseDistance({-3, 0}, el, {2, 0}, {0, 1}, {-2, 0}, {0, -1}, true)), 1.0, 1e-9);
}

} // namespace ApxPredicatesTest
