/*
 * Pins down the results of the plane and space intersection helpers on shapes whose answers can be
 * worked out by hand. Besides the coordinates, the tests fix how a miss is reported: by a zero
 * radius, a false or zero return, or an output point made invalid. Output points are often given
 * valid values beforehand, so that a helper which forgets to reset them is caught.
 */
#include "geometry/utIntersect.h"
#include "geometry/zdArcSpan.h"

#include <gtest/gtest.h>

#include <cmath>

namespace utIntersectTest {

TEST(utIntersect, AngleBetween) {
    // The arguments are a first point, the vertex and a second point, and the angle runs
    // counterclockwise from first to second. Swapping the two points therefore turns 90 degrees
    // into 270. A point lying on the vertex has no direction and gives 0.
    EXPECT_DOUBLE_EQ(utAngleBetween(1, 0, 0, 0, 0, 1), kGePi / 2);
    EXPECT_DOUBLE_EQ(utAngleBetween(0, 1, 0, 0, 1, 0), 3 * kGePi / 2);
    EXPECT_EQ(utAngleBetween(0, 0, 0, 0, 1, 0), 0.0);
    EXPECT_DOUBLE_EQ(utAngleBetween(3, 2, 2, 2, 1, 2), kGePi);
}

TEST(utIntersect, CircleFrom3Points) {
    gePoint2 c(-9, -9);
    EXPECT_DOUBLE_EQ(utCircleFrom3Points({0, 0}, {2, 0}, {1, 1}, &c), 1.0);
    EXPECT_EQ(c, gePoint2(1, 0));
    gePoint2 untouched(-9, -9);
    // Collinear points have no circle: the radius is 0 and the centre argument keeps its old
    // value.
    EXPECT_EQ(utCircleFrom3Points({0, 0}, {1, 1}, {2, 2}, &untouched), 0.0);
    EXPECT_EQ(untouched, gePoint2(-9, -9));
}

TEST(utIntersect, Segments) {
    struct Case {
        const char* name;
        gePoint2 a1, a2, b1, b2;
        bool asLines;
        bool hit;
        gePoint2 at;
    };
    const Case cases[] = {
        {"crossing diagonals", {0, 0}, {2, 2}, {0, 2}, {2, 0}, false, true, {1, 1}},
        {"apart as segments", {0, 0}, {1, 1}, {2, 0}, {3, -1}, false, false, {}},
        {"the same as lines", {0, 0}, {1, 1}, {2, 0}, {3, -1}, true, true, {1, 1}},
        {"parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, true, false, {}},
        {"a segment shorter than 1e-8", {0, 0}, {1e-9, 0}, {0, -1}, {0, 1}, true, false, {}},
        {"meeting at an end within the widening", {0, 0}, {1, 0}, {1, -1}, {1, 1}, false, true, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a valid point, so a miss passes only if the function makes it invalid itself.
        // In the second and third cases the carrying lines meet at (1, 1), which lies before the
        // start of the second segment, so the point counts only when asLines is set.
        gePoint2 out(5, 5);
        utIntersectSegments(&out, c.a1, c.a2, c.b1, c.b2, c.asLines);
        EXPECT_EQ(!out.IsInvalid(), c.hit);
        if (c.hit) {
            EXPECT_NEAR(out.x, c.at.x, 1e-12);
            EXPECT_NEAR(out.y, c.at.y, 1e-12);
        }
    }
}

TEST(utIntersect, Circles) {
    double x1, y1, x2, y2;
    // The circles touch at one point, which is reported as two equal results.
    ASSERT_TRUE(utIntersectCircles(0, 0, 1, 2, 0, 1, &x1, &y1, &x2, &y2));
    EXPECT_EQ(x1, 1.0);
    EXPECT_EQ(y1, 0.0);
    EXPECT_EQ(x2, 1.0);
    EXPECT_EQ(y2, 0.0);
    EXPECT_FALSE(utIntersectCircles(0, 0, 1, 2.5, 0, 1, &x1, &y1, &x2, &y2));
    EXPECT_FALSE(utIntersectCircles(0, 0, 1, 0, 0, 2, &x1, &y1, &x2, &y2));
    EXPECT_FALSE(utIntersectCircles(0, 0, 1, 0.2, 0, 3, &x1, &y1, &x2, &y2)); // nested
    ASSERT_TRUE(utIntersectCircles(0, 0, 1, 1, 0, 1, &x1, &y1, &x2, &y2));
    // The centres are 1 apart and the radii equal, so the crossings lie halfway at x = 0.5 with y
    // = ±sqrt(1 - 0.25). The positive y comes first.
    EXPECT_DOUBLE_EQ(x1, 0.5);
    EXPECT_DOUBLE_EQ(y1, std::sqrt(0.75));
    EXPECT_DOUBLE_EQ(y2, -std::sqrt(0.75));
}

TEST(utIntersect, LineSphere) {
    gePoint3 a, b;
    ASSERT_EQ(utIntersectLineSphere({-5, 0, 0}, {5, 0, 0}, {0, 0, 0}, 1, &a, &b), 2);
    // Checking distance and inequality leaves open which crossing is returned first.
    EXPECT_DOUBLE_EQ(std::hypot(a.x, a.y, a.z), 1.0);
    EXPECT_DOUBLE_EQ(std::hypot(b.x, b.y, b.z), 1.0);
    EXPECT_NE(a, b);
    ASSERT_EQ(utIntersectLineSphere({-5, 1, 0}, {5, 1, 0}, {0, 0, 0}, 1, &a, &b), 1);
    EXPECT_EQ(a, gePoint3(0, 1, 0));
    EXPECT_TRUE(b.IsInvalid());
    EXPECT_EQ(utIntersectLineSphere({-5, 2, 0}, {5, 2, 0}, {0, 0, 0}, 1, &a, &b), 0);
    EXPECT_TRUE(a.IsInvalid());
}

TEST(utIntersect, ArcCircle) {
    const zdArcSpan arc({1, 0, 0}, {-1, 0, 0}, 1.0); // through (0, 1)
    gePoint3 a, b, c;
    ASSERT_EQ(utIntersectArcCircle(arc, {0, 1, 0}, 1, &a, &b, &c), 2);
    EXPECT_NEAR(a.x, 0.8660254037844386, 1e-15);
    EXPECT_NEAR(a.y, 0.5, 1e-15);
    EXPECT_NEAR(b.x, -0.8660254037844386, 1e-15);
    EXPECT_NEAR(b.y, 0.5, 1e-15);
    EXPECT_EQ(c, gePoint3(0, 0, 0));
    // The full circle of the arc would be crossed at y = -0.5, but this arc covers just the upper
    // half, so nothing is found.
    EXPECT_EQ(utIntersectArcCircle(arc, {0, -1, 0}, 1, &a, &b, &c), 0);
    EXPECT_TRUE(a.IsInvalid());
    // One of the two crossings lies outside the arc's sector.
    const zdArcSpan quarter({1, 0, 0}, {0, 1, 0}, kZdQuarterCircleBulge);
    ASSERT_EQ(utIntersectArcCircle(quarter, {1, 1, 0}, 1, &a, &b, &c), 2); // both ends lie on it
    ASSERT_EQ(utIntersectArcCircle(quarter, {1, 0, 0}, 1, &a, &b, &c), 1);
    EXPECT_NEAR(a.x, 0.5, 1e-12);
    EXPECT_NEAR(a.y, std::sqrt(0.75), 1e-12);
    EXPECT_TRUE(b.IsInvalid());
}

} // namespace utIntersectTest
