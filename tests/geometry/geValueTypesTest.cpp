/*
 * Fixes the small conventions of the points, vectors, line functions and boxes that calling code
 * depends on: which comparisons are strict, what degenerate input returns and when output
 * arguments are written. The unset marker links the types: a point with an unset coordinate is
 * invalid, a default box is invalid until something is merged into it, and merging an unset box
 * changes nothing. Inputs are chosen so that many results are exact and can be compared with plain
 * equality. Several tests change one object step by step, so the order of their lines matters.
 */
#include "geometry/geBox2.h"
#include "geometry/geBox3.h"
#include "geometry/gePointFunctions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace geValueTypesTest {

TEST(gePoint2, DefaultIsUnsetAndAnyUnsetCoordinateMakesItInvalid) {
    EXPECT_TRUE(gePoint2().IsInvalid());
    EXPECT_TRUE(gePoint2(1.0, kGeUnset).IsInvalid());
    EXPECT_TRUE(gePoint2(kGeUnset, 1.0).IsInvalid());
    EXPECT_FALSE(gePoint2(1.0, 2.0).IsInvalid());
    EXPECT_TRUE(gePoint3(1.0, 2.0, kGeUnset).IsInvalid());
    EXPECT_TRUE(geVector2(1.0, kGeUnset).IsInvalid());
    // Only x marks a 3D vector unset.
    EXPECT_FALSE(geVector3(1.0, kGeUnset, 3.0).IsInvalid());
    geVector3 v(1, 2, 3);
    // Only x is overwritten. The old y survives, so a plausible y says nothing about whether the
    // vector is set.
    v.SetInvalid();
    EXPECT_TRUE(v.IsInvalid());
    EXPECT_EQ(v.y, 2.0);
}

TEST(gePoint2, CoincidenceIsStrict) {
    const gePoint2 a(0, 0);
    EXPECT_TRUE(a.IsCoincident({0.5, 0}, 1.0));
    // A distance equal to the tolerance does not count as coincident, so a tolerance of 0 would
    // match nothing.
    EXPECT_FALSE(a.IsCoincident({1.0, 0}, 1.0));
    EXPECT_FALSE(gePoint3(0, 0, 0).IsCoincident({0, 0, 1}, 1.0));
    EXPECT_TRUE(gePoint3(0, 0, 0).IsCoincident({0, 0, 0.999}, 1.0));
}

TEST(gePoint3, FromPoint2IsHomogeneous) {
    const gePoint3 p(gePoint2(3, 4));
    // The missing z becomes 1, not 0, which suits multiplication by a 3x3 matrix. A point meant to
    // lie at some height has to pass it explicitly.
    EXPECT_EQ(p, gePoint3(3, 4, 1));
    EXPECT_EQ(gePoint3(gePoint2(3, 4), 7.0), gePoint3(3, 4, 7));
}

TEST(geVector2, LengthNormalCrossAndDot) {
    geVector2 v(3, 4);
    EXPECT_EQ(v.Length(), 5.0);
    EXPECT_EQ(v.LengthSq(), 25.0);
    // The normal is the vector turned a quarter turn clockwise, to its right, with the length
    // kept.
    EXPECT_EQ(v.NormalTo(), geVector2(4, -3));
    // The cross product of two plane vectors has only a z part: 3 * 0 - 4 * 1 = -4.
    EXPECT_EQ(v.Cross({1, 0}), geVector3(0, 0, -4));
    EXPECT_EQ(Dot(v, geVector2(1, 1)), 7.0);
    // Normalizes in place, so the checks against the 3-4-5 lengths have to come before it.
    v.Normalize();
    EXPECT_DOUBLE_EQ(v.x, 0.6);
    EXPECT_DOUBLE_EQ(v.y, 0.8);
    EXPECT_EQ(geVector2(2, 4) / 2.0, geVector2(1, 2));
    EXPECT_EQ(-geVector2(2, 4), geVector2(-2, -4));
    EXPECT_EQ(Cross(geVector3(1, 0, 0), geVector3(0, 1, 0)), geVector3(0, 0, 1));
    EXPECT_EQ(geVector3(1, 2, 3).Dot({4, 5, 6}), 32.0);
}

TEST(gePointFunctions, InterpolationAndDistances) {
    EXPECT_EQ(ParameterPoint({0, 0}, {10, 20}, 0.25), gePoint2(2.5, 5));
    EXPECT_EQ(MidPoint(gePoint2(0, 0), gePoint2(2, 4)), gePoint2(1, 2));
    EXPECT_EQ(MidPoint(gePoint3(0, 0, 0), gePoint3(2, 4, 6)), gePoint3(1, 2, 3));
    // The result is the squared distance, 9 + 16, so a caller has to compare it with a squared
    // tolerance.
    EXPECT_EQ(DistBetweenPointsSq(gePoint2(0, 0), gePoint2(3, 4)), 25.0);
    EXPECT_EQ(DistBetweenPointsSq(gePoint3(0, 0, 0), gePoint3(1, 2, 2)), 9.0);
}

TEST(gePointFunctions, SideOfPointOnLine) {
    struct Case {
        const char* name;
        gePoint2 p;
        int side;
    };
    // All cases use the line from (0, 0) to (1, 0), whose left side is positive y. The line is
    // taken as endless, and a tiny offset is treated as zero so that rounding does not pick a
    // side.
    const Case cases[] = {
        {"left", {0.5, 1}, 1},
        {"right", {0.5, -1}, -1},
        {"on", {0.5, 0}, 0},
        {"1e-15 off counts as on", {0.5, 1e-15}, 0},
        {"beyond the end still has a side", {2, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SideOfPointOnLine(c.p, {0, 0}, {1, 0}), c.side);
        EXPECT_EQ(PointIsLeftOfLine(c.p, {0, 0}, {1, 0}), c.side == 1);
        EXPECT_EQ(PointIsRightOfLine(c.p, {0, 0}, {1, 0}), c.side == -1);
    }
}

TEST(gePointFunctions, ClosestParameterClampsAndUnboundedFootDoesNot) {
    // The foot of the perpendicular lies at x -5, before the start, so the parameter is held at 0;
    // the next point would give 1.5 and is held at 1.
    EXPECT_EQ(ClosestParameterOnLine({-5, 3}, {0, 0}, {10, 0}), 0.0);
    EXPECT_EQ(ClosestParameterOnLine({15, 3}, {0, 0}, {10, 0}), 1.0);
    EXPECT_EQ(ClosestParameterOnLine({4, 3}, {0, 0}, {10, 0}), 0.4);
    double t = -1;
    // The vector runs from the point to its foot. Held to the segment, the foot is (10, 0), and
    // (10, 0) - (15, 3) = (-5, -3).
    EXPECT_EQ(PointOntoLineVector({15, 3}, {0, 0}, {10, 0}, false, &t), geVector2(-5, -3));
    EXPECT_EQ(t, 1.0);
    EXPECT_EQ(PointOntoLineVector({15, 3}, {0, 0}, {10, 0}, true, &t), geVector2(0, -3));
    EXPECT_EQ(t, 1.5);
    // With both line points equal there is no direction to project on, so the foot is that point,
    // the parameter 0 and the vector (1 - 15, 1 - 3).
    EXPECT_EQ(PointOntoLineVector({15, 3}, {1, 1}, {1, 1}, true, &t), geVector2(-14, -2));
    EXPECT_EQ(t, 0.0);
}

TEST(gePointFunctions, AngleCCWBetweenMeasuresFromTheReversedFirstVector) {
    EXPECT_DOUBLE_EQ(AngleCCWBetween({1, 0}, {1, 0}), kGePi);
    EXPECT_EQ(AngleCCWBetween({1, 0}, {-1, 0}), 0.0);
    // The first vector reversed points at 180 degrees; turning anticlockwise from there to 90
    // degrees takes 270.
    EXPECT_DOUBLE_EQ(AngleCCWBetween({1, 0}, {0, 1}), 3 * kGePi / 2);
    // A zero vector also gives 0, the same answer as for exactly opposite vectors, so a caller
    // cannot tell the two apart by the result.
    EXPECT_EQ(AngleCCWBetween({0, 0}, {0, 1}), 0.0);
}

TEST(gePointFunctions, ClosestPointsIn3D) {
    const gePoint3 a(0, 0, 0), b(10, 0, 0);
    EXPECT_EQ(ClosestPointOnSegment(a, b, {-3, 2, 0}), a);
    EXPECT_EQ(ClosestPointOnSegment(a, b, {13, 2, 0}), b);
    EXPECT_EQ(ClosestPointOnSegment(a, b, {4, 2, 5}), gePoint3(4, 0, 0));
    // The line form does not stop at b: x 13 is kept where the segment form above returned x 10.
    EXPECT_EQ(ClosestPointOnLine(a, b, {13, 2, 0}), gePoint3(13, 0, 0));
    // Equal points define no line, and the result is an unset point that callers have to test for.
    EXPECT_TRUE(ClosestPointOnLine(a, a, {13, 2, 0}).IsInvalid());
}

TEST(geBox2, MergeAndMeasures) {
    geBox2 box;
    EXPECT_TRUE(box.IsInvalid());
    // An unset box measures 0, so a zero length alone does not show whether the box holds
    // anything.
    EXPECT_EQ(box.XLength(), 0.0);
    EXPECT_EQ(box.Centre(), gePoint2(kGeUnset, kGeUnset));
    box.Merge(gePoint2(3, 4));
    EXPECT_EQ(box.min, gePoint2(3, 4));
    EXPECT_EQ(box.max, gePoint2(3, 4));
    // This point is lower in x and higher in y, so it moves one side of each corner: the box
    // becomes (-1, 4) to (3, 10).
    box.Merge(-1, 10);
    EXPECT_EQ(box.BLC(), gePoint2(-1, 4));
    EXPECT_EQ(box.TRC(), gePoint2(3, 10));
    EXPECT_EQ(box.BRC(), gePoint2(3, 4));
    EXPECT_EQ(box.TLC(), gePoint2(-1, 10));
    EXPECT_EQ(box.XLength(), 4.0);
    EXPECT_EQ(box.YLength(), 6.0);
    EXPECT_EQ(box.MaxLength(), 6.0);
    EXPECT_EQ(box.MinLength(), 4.0);
    EXPECT_EQ(box.Center(), gePoint2(1, 7));
    geBox2 other;
    box.Merge(other);
    EXPECT_EQ(box.XLength(), 4.0);
    // The constructor sorts each axis by itself, so any two opposite corners describe the same
    // box.
    EXPECT_EQ(geBox2(gePoint2(5, 1), gePoint2(2, 3)), geBox2(gePoint2(2, 1), gePoint2(5, 3)));
    geBox2 empty;
    // Expanding an unset box must leave it unset, or the marker values would turn into a seemingly
    // real extent.
    empty.Expand(1.0);
    EXPECT_TRUE(empty.IsInvalid());
    box.Expand(1.0);
    EXPECT_EQ(box.min, gePoint2(-2, 3));
    EXPECT_TRUE(box != geBox2());
}

TEST(geBox2, PointAndBoxInsideTests) {
    const geBox2 box(gePoint2(0, 0), gePoint2(1, 1));
    EXPECT_FALSE(box.IsInside(gePoint2(1, 0.5), 0.0));
    EXPECT_TRUE(box.IsInsideOrOn(gePoint2(1, 0.5), 0.0));
    // A positive tolerance widens the box for the test: x 1 is not inside 0 to 1 but is inside
    // once 0.1 is allowed.
    EXPECT_TRUE(box.IsInside(gePoint2(1, 0.5), 0.1));
    // Unlike the strict point test, the box test accepts shared edges.
    EXPECT_TRUE(box.IsInside(geBox2(gePoint2(0, 0), gePoint2(1, 0.5))));
    EXPECT_FALSE(box.IsInside(geBox2(gePoint2(0, 0), gePoint2(1.5, 0.5))));
}

TEST(geBox2, BoxesTouchingAlongAnEdge) {
    const geBox2 a(gePoint2(0, 0), gePoint2(1, 1));
    const geBox2 b(gePoint2(1, 0), gePoint2(2, 1));
    EXPECT_TRUE(a.Intersects(b, true, 0.0));
    EXPECT_FALSE(a.Intersects(b, false, 0.0));
    // With touching excluded, the tolerance alone turns the shared edge at x 1 into an overlap.
    EXPECT_TRUE(a.Intersects(b, false, 0.01));
    const geBox2 far(gePoint2(3, 0), gePoint2(4, 1));
    EXPECT_FALSE(a.Intersects(far, true, 0.5));
}

TEST(geBox2, SegmentClipping) {
    const geBox2 box(gePoint2(0, 0), gePoint2(1, 1));
    struct Case {
        const char* name;
        gePoint2 p1, p2;
        bool crosses;
        gePoint2 first, last;
    };
    // The result tells whether the segment meets the boundary, not whether it lies in the box: a
    // segment wholly inside gives false, just like one outside. The two points follow the
    // segment's direction, and a start inside the box is itself the first point.
    const Case cases[] = {
        {"through", {-1, 0.5}, {2, 0.5}, true, {0, 0.5}, {1, 0.5}},
        {"wholly inside", {0.2, 0.2}, {0.8, 0.8}, false, {}, {}},
        {"vertical outside", {2, -1}, {2, 2}, false, {}, {}},
        {"leaving", {0.5, 0.5}, {0.5, 3}, true, {0.5, 0.5}, {0.5, 1}},
        {"reversed direction", {2, 0.5}, {-1, 0.5}, true, {1, 0.5}, {0, 0.5}},
        {"points together", {0.5, 0.5}, {0.5, 0.5}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The odd starting values reveal any write to the outputs when nothing is crossed.
        gePoint2 first(-7, -7), last(-7, -7);
        EXPECT_EQ(box.Intersects(c.p1, c.p2, first, last), c.crosses);
        if (c.crosses) {
            EXPECT_NEAR(first.x, c.first.x, 1e-15);
            EXPECT_NEAR(first.y, c.first.y, 1e-15);
            EXPECT_NEAR(last.x, c.last.x, 1e-15);
            EXPECT_NEAR(last.y, c.last.y, 1e-15);
        } else {
            EXPECT_EQ(first, gePoint2(-7, -7)); // untouched
        }
    }
}

TEST(geBox3, MergeCornersAndBox2) {
    geBox3 box;
    geBox2 flat(gePoint2(1, 1), gePoint2(2, 2));
    // The target starts as a valid box, so this shows that an unset box overwrites it instead of
    // leaving old extents behind.
    box.GetBox2(flat);
    EXPECT_TRUE(flat.IsInvalid());
    box.Merge(gePoint3(0, 0, 0));
    box.Merge(gePoint3(2, 3, 4));
    EXPECT_EQ(box.MaxLength(), 4.0);
    EXPECT_EQ(box.MinLength(), 2.0);
    EXPECT_EQ(box.TLC(), gePoint3(0, 3, 4));
    box.GetBox2(flat);
    EXPECT_EQ(flat, geBox2(gePoint2(0, 0), gePoint2(2, 3)));
    gePoint3 c[8];
    // The corners go anticlockwise around the lower face from the minimum, then around the upper
    // face in the same order, so corner i + 4 lies above corner i.
    box.GetCorners(c);
    EXPECT_EQ(c[0], gePoint3(0, 0, 0));
    EXPECT_EQ(c[1], gePoint3(2, 0, 0));
    EXPECT_EQ(c[2], gePoint3(2, 3, 0));
    EXPECT_EQ(c[3], gePoint3(0, 3, 0));
    EXPECT_EQ(c[4], gePoint3(0, 0, 4));
    EXPECT_EQ(c[6], gePoint3(2, 3, 4));
    EXPECT_TRUE(box.IsInside(gePoint3(1, 1, 1), 0.0));
    EXPECT_FALSE(box.IsInside(gePoint3(1, 1, 4), 0.0));
    EXPECT_TRUE(box.IsInsideOrOn(gePoint3(1, 1, 4), 0.0));
    EXPECT_TRUE(box.Intersects(geBox3(gePoint3(2, 0, 0), gePoint3(3, 1, 1)), true, 0.0));
    EXPECT_FALSE(box.Intersects(geBox3(gePoint3(2, 0, 0), gePoint3(3, 1, 1)), false, 0.0));
    gePoint3 first, last;
    // The second argument is a direction, not an end point: the segment runs from z -1 to z 9,
    // entering at z 0 and leaving at z 4.
    EXPECT_TRUE(box.Intersects(gePoint3(1, 1, -1), geVector3(0, 0, 10), first, last));
    EXPECT_EQ(first, gePoint3(1, 1, 0));
    EXPECT_EQ(last, gePoint3(1, 1, 4));
}

} // namespace geValueTypesTest
