/*
 * Checks a single elliptical arc fitted between two nodes. The end conditions decide whether it is
 * valid, straight or curved, and curved results are verified by putting the nodes into the ellipse
 * equation and comparing tangents. With offsets set, the arc judges input segments against its
 * limits; hit tests work on the bare arc. The last test builds a transition that ends part way
 * along a neighbouring arc.
 */
#include "offset/apx/ApxEll.h"
#include "offset/apx/ApxSeg.h"

#include "ApxElemTestNodes.h"

#include <gtest/gtest.h>

namespace ApxEllTest {

using namespace apx;
using apxtest::node;
using apxtest::polar;

namespace {

// x^2/a^2 + y^2/b^2 of p in the ellipse's frame: 1 on the ellipse.
double ellipseLevel(const ApxEll& e, Vec2 p) {
    const Vec2 d = p - e.centre();
    const double x = dot(d, e.axis());
    // The cross product with the unit axis gives the coordinate along the second axis, so no
    // rotation is needed.
    const double y = cross(e.axis(), d);
    const double a = e.firstDiameter() / 2.0;
    const double b = e.secondDiameter() / 2.0;
    return x * x / (a * a) + y * y / (b * b);
}

// The ellipse's tangent at p (on it), up to sign.
Vec2 ellipseTangent(const ApxEll& e, Vec2 p) {
    const Vec2 d = p - e.centre();
    const double x = dot(d, e.axis());
    const double y = cross(e.axis(), d);
    const double a = e.firstDiameter() / 2.0;
    const double b = e.secondDiameter() / 2.0;
    // The gradient of the level function, without its common factor 2, is normal to the ellipse; a
    // quarter turn makes it the tangent.
    const Vec2 gradient = (x / (a * a)) * e.axis() + (y / (b * b)) * perp(e.axis());
    return normalised(perp(gradient));
}

} // namespace

TEST(ApxEll, EndConditionsDecideTheShape) {
    struct {
        const char* name;
        Vec2 p0, t0, p1, t1;
        bool valid, straight;
    } const cases[] = {
        {"StraightAhead", {0, 0}, {1, 0}, {3, 0}, {1, 0}, true, true},
        {"StraightBehind", {0, 0}, {1, 0}, {-3, 0}, {1, 0}, false, false},
        {"SShape", {0, 0}, {1, 1}, {4, 0}, {1, 1}, false, false},
        {"HalfStraight", {0, 0}, {1, 0}, {4, 0}, {1, 1}, false, false},
        {"CShape", {0, 0}, {1, 0}, {3, 2}, {0, 1}, true, false},
        {"CoincidentEnds", {1, 1}, {1, 0}, {1, 1}, {0, 1}, false, false},
    };
    // An elliptical arc bends one way only. SShape would need a change of bend, and HalfStraight
    // would have to leave along its own chord and still curve, so both are refused. StraightBehind
    // is neither valid nor reported as straight.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ApxEll e(node(c.p0, c.t0), node(c.p1, c.t1), 0.0);
        EXPECT_EQ(e.isValid(false), c.valid);
        EXPECT_EQ(e.straight(), c.straight);
        EXPECT_EQ(e.kind(), kKindEll);
    }
}

TEST(ApxEll, CurvedArcsRunThroughBothNodesAlongTheirDirections) {
    struct {
        const char* name;
        Vec2 p0, t0, p1, t1;
    } const cases[] = {
        {"QuarterCircle", {1, 0}, {0, 1}, {0, 1}, {-1, 0}},
        {"Stretched", {0, 0}, {1, 0}, {3, 2}, {0, 1}},
        {"Wide", {0, 0}, {1, -0.1}, {5, 1}, {-0.3, 1}},
        {"Clockwise", {0, 0}, {1, 0}, {3, -1}, {0.2, -1}},
        {"NearlyOpposite", {0, 0}, {1, 0.3}, {0, 2}, {-1, 0.25}},
    };
    for (double x : {0.0, 0.5, -0.5, 1.0}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " x=" + std::to_string(x));
            ApxEll e(node(c.p0, c.t0), node(c.p1, c.t1), x);
            // A failure here ends the whole test, since the diameters and centre read below need a
            // valid curved arc.
            ASSERT_TRUE(e.isValid(false));
            ASSERT_FALSE(e.straight());
            EXPECT_NEAR(ellipseLevel(e, c.p0), 1.0, 1e-9);
            EXPECT_NEAR(ellipseLevel(e, c.p1), 1.0, 1e-9);
            // The cross product of two unit vectors is 0 when they are parallel or opposite, which
            // suits a tangent known only up to its sign.
            EXPECT_NEAR(std::abs(cross(ellipseTangent(e, c.p0), normalised(c.t0))), 0.0, 1e-9);
            EXPECT_NEAR(std::abs(cross(ellipseTangent(e, c.p1), normalised(c.t1))), 0.0, 1e-9);
            // The arc turns towards the side of the start direction on which the end point lies;
            // left of it means anticlockwise.
            EXPECT_EQ(e.anticlockwise(), orient(c.p0, c.p0 + c.t0, c.p1) == 1);
        }
    }
}

TEST(ApxEll, HalfEllipseStretchesWithTheShapeParameter) {
    struct {
        // The expected values follow 2 * (1 + 0.9 x): 0.2, 2 and 3.8. The second diameter stays at
        // 2, the distance between the ends, so x = 0 gives a circle.
        double x, firstDiameter;
    } const cases[] = {{-1.0, 0.2}, {0.0, 2.0}, {1.0, 3.8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        ApxEll e(node({0, 0}, {0, 1}), node({2, 0}, {0, -1}), c.x);
        ASSERT_TRUE(e.isValid(false));
        EXPECT_EQ(e.centre(), Vec2(1, 0));
        EXPECT_NEAR(e.secondDiameter(), 2.0, 1e-12);
        EXPECT_NEAR(e.firstDiameter(), c.firstDiameter, 1e-12);
        EXPECT_FALSE(e.anticlockwise());
    }
}

TEST(ApxEll, CurvedArcMeasuresInputPointsAgainstItsLimits) {
    ApxEll e(node({1, 0}, {0, 1}), node({0, 1}, {-1, 0}), 0.0); // unit quarter circle
    e.setOffsets(0.1, -0.1);
    // Both limits are drawn in by 1e-10, so a point exactly at the set offset is already outside.
    EXPECT_NEAR(e.upperLimit(), 0.1 - 1e-10, 1e-15);
    EXPECT_NEAR(e.lowerLimit(), -0.1 + 1e-10, 1e-15);
    EXPECT_TRUE(e.keepsSegment(polar(0.95, 30), polar(1.05, 60)));
    // On this anticlockwise arc left is towards the centre, so radius 0.8 has offset +0.2, above
    // the upper limit of about 0.1.
    EXPECT_FALSE(e.keepsSegment(polar(0.95, 30), polar(0.8, 60))); // inside by 0.2
    EXPECT_FALSE(e.keepsSegment(polar(1.2, 30), polar(0.95, 60))); // outside by 0.2
    // Inner side, beside the arc's angular range: not measured.
    EXPECT_TRUE(e.keepsSegment(polar(0.95, 60), {-0.3, -0.3}));
    // Outer side beyond the range is measured (from the nearer end).
    EXPECT_FALSE(e.keepsSegment(polar(0.95, 60), {-1, 2}));
}

TEST(ApxEll, StraightArcUsesStraightCopies) {
    ApxEll e(node({0, 0}, {1, 0}), node({4, 0}, {1, 0}), 0.0);
    ASSERT_TRUE(e.straight());
    e.setOffsets(0.5, -0.5);
    EXPECT_TRUE(e.keepsSegment({1, 0.4}, {3, -0.4}));
    // The copies run along y = 0.5 and y = -0.5, so the end at -0.6 is over the lower one.
    EXPECT_FALSE(e.keepsSegment({1, 0.4}, {3, -0.6}));
    EXPECT_TRUE(e.hitsPiece(BandPiece::makeLine(nullptr, {2, -1}, {2, 1})));
    // Both ends lie above the arc at y = 1; only the inner vertex (2, -1) brings the polyline
    // across it.
    EXPECT_TRUE(e.hitsPiece(BandPiece::makePolyline(nullptr, {1, 1}, {3, 1}, {{2, -1}})));
    // This half circle passes through (0, 0) and meets the line y = 0 only there, at the arc's own
    // start, which is not a hit.
    EXPECT_FALSE(e.hitsPiece(BandPiece::makeArc(nullptr, {1, 1}, {1, -1}, {1, 0}, true)));
}

TEST(ApxEll, CurvedArcHitsLinesAndPolylines) {
    ApxEll e(node({1, 0}, {0, 1}), node({0, 1}, {-1, 0}), 0.0);
    EXPECT_TRUE(e.hitsPiece(BandPiece::makeLine(nullptr, {0, 0}, {1, 1})));
    // The point (0.5, 0.5) is only 0.71 from the centre, so the line stops before the unit circle.
    EXPECT_FALSE(e.hitsPiece(BandPiece::makeLine(nullptr, {0, 0}, {0.5, 0.5})));
    EXPECT_FALSE(e.hitsPiece(BandPiece::makeLine(nullptr, {0, 0}, {-1, -1}))); // beyond the arc's range
    // Both ends lie inside the circle, so the hit comes from the detour through (2, 2).
    EXPECT_TRUE(e.hitsPiece(BandPiece::makePolyline(nullptr, {0.2, 0.2}, {0.3, 0.1}, {{2, 2}})));
    // The point lies exactly on the arc, yet a piece without extent does not count as a hit.
    EXPECT_FALSE(e.hitsPiece(BandPiece::makePoint(nullptr, {1, 0})));
}

TEST(ApxEll, TransitionSplitsTheArcAtItsCorner) {
    ApxSeg s(node({-4, 0}, {1, 0}), node({0, 0}, {1, 0}), 0.0);
    // Leaves the corner straight up, turning right: a quarter of the circle about (1, 0).
    ApxEll n(node({0, 0}, {0, 1}), node({1, 1}, {1, 0}), 0.0);
    ASSERT_TRUE(n.isValid(false));
    auto t = ApxEll::buildTransition(s, n, 0.25, true);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->kind(), kKindEll);
    EXPECT_TRUE(t->isValid(false));
    EXPECT_NEAR(t->startPos().y, 0.0, 1e-12);
    // The chord from (0, 0) to (1, 1) is sqrt(2) long, so the transition starts 0.25 * 1.414 =
    // 0.354 before the corner.
    EXPECT_NEAR(t->startPos().x, -0.25 * std::sqrt(2.0), 1e-9); // x times the neighbour's chord
    EXPECT_NEAR(distance(t->endPos(), {1, 0}), 1.0, 1e-9);
    // The end has to lie on the neighbour's circle and run along it too, or the shortened
    // neighbour would continue with a kink.
    EXPECT_NEAR(std::abs(cross(t->endNode().dir, normalised(perp(t->endPos() - Vec2(1, 0))))), 0.0, 1e-9);
    // Two segments: only with the segment first.
    ApxSeg n2(node({0, 0}, {0, 1}), node({0, 4}, {0, 1}), 0.0);
    EXPECT_TRUE(ApxEll::buildTransition(s, n2, 0.5, true));
    EXPECT_FALSE(ApxEll::buildTransition(s, n2, 0.5, false));
}

} // namespace ApxEllTest
