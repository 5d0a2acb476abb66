/*
 * Exercises the cubic Bezier element through its control points, its flattened polyline, and the
 * distance, band and hit queries. Expected values come from a separate Bezier evaluation or from
 * splines whose tangents follow the chord, where distances can be worked out by hand. The last
 * test joins a segment to a spline and checks that the shortened spline keeps its shape.
 */
#include "offset/apx/ApxSpline.h"
#include "offset/apx/ApxSeg.h"

#include "ApxElemTestNodes.h"

#include <gtest/gtest.h>

namespace ApxSplineTest {

using namespace apx;
using apxtest::node;

namespace {

// Plain Bernstein form, kept apart from ApxSpline so that the tests do not check the class against
// itself.
Vec2 bezier(Vec2 p0, Vec2 b1, Vec2 b2, Vec2 p1, double t) {
    const double s = 1.0 - t;
    return (s * s * s) * p0 + (3 * s * s * t) * b1 + (3 * s * t * t) * b2 + (t * t * t) * p1;
}

// Clamping t keeps the nearest point on each edge. Neighbouring vertices must differ, since t
// divides by the squared edge length, and fewer than two vertices give 1e300, which fails any
// tolerance check.
double distanceToPolyline(const std::vector<Vec2>& poly, Vec2 p) {
    double best = 1e300;
    for (size_t i = 0; i + 1 < poly.size(); ++i) {
        const Vec2 d = poly[i + 1] - poly[i];
        const double t = std::clamp(dot(p - poly[i], d) / dot(d, d), 0.0, 1.0);
        best = std::min(best, distance(poly[i] + t * d, p));
    }
    return best;
}

} // namespace

// The rows fit handle lengths of (1 + 0.9x) / 3 and (1 - 0.9x) / 3 of the chord. For the chord of
// 6, x = 1 gives 3.8 and 0.2, so neither handle shrinks to nothing at the extremes.
TEST(ApxSpline, HandlesFollowTheShapeParameter) {
    struct {
        double x, first, second;
    } const cases[] = {
        {0.0, 1.0 / 3.0, 1.0 / 3.0}, {1.0, 1.9 / 3.0, 0.1 / 3.0}, {-1.0, 0.1 / 3.0, 1.9 / 3.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        ApxSpline s(node({0, 0}, {0, 1}), node({6, 0}, {0, -1}), c.x, 0.01);
        ASSERT_TRUE(s.isValid(false));
        EXPECT_NEAR(distance(s.firstControl(), {0, 0}), 6 * c.first, 1e-12);
        EXPECT_NEAR(distance(s.secondControl(), {6, 0}), 6 * c.second, 1e-12);
        EXPECT_EQ(s.kind(), kKindSpline);
    }
    // Coincident ends leave a chord of zero length to scale the handles by, so the element is
    // invalid and has no polyline.
    ApxSpline closed(node({1, 1}, {1, 0}), node({1, 1}, {0, 1}), 0.0, 0.01);
    EXPECT_FALSE(closed.isValid(false));
    EXPECT_TRUE(closed.polyline().empty());
}

TEST(ApxSpline, FlattenedPolylineStaysWithinTheTolerance) {
    for (double tol : {0.1, 0.01, 0.001}) {
        SCOPED_TRACE(tol);
        ApxSpline s(node({0, 0}, {1, 1}), node({5, 0}, {1, -2}), 0.5, tol);
        const auto& poly = s.polyline();
        ASSERT_GE(poly.size(), 2u);
        // The ends are compared exactly, not within a tolerance, so that neighbouring elements
        // meet without a gap.
        EXPECT_EQ(poly.front(), Vec2(0, 0));
        EXPECT_EQ(poly.back(), Vec2(5, 0));
        for (int i = 0; i <= 200; ++i) {
            const Vec2 p = bezier({0, 0}, s.firstControl(), s.secondControl(), {5, 0}, i / 200.0);
            EXPECT_LT(distanceToPolyline(poly, p), 1.5 * tol);
        }
    }
}

TEST(ApxSpline, FlatteningEndsForTinyPolygonsAndZeroTolerance) {
    // The whole curve is about 7e-9 across, so it stays a single chord although the tolerance of
    // 1e-20 is far smaller.
    ApxSpline tiny(node({0, 0}, {1, 0}), node({5e-9, 5e-9}, {0, 1}), 0.0, 1e-20);
    EXPECT_EQ(tiny.polyline().size(), 2u);
    // No polygon is ever flat at tolerance 0: the depth limit ends the halving.
    ApxSpline exact(node({0, 0}, {1, 1}), node({1, 0}, {1, -1}), 0.0, 0.0);
    // Each level of halving doubles the chords, giving 2^depth chords and one more point than
    // that.
    EXPECT_EQ(exact.polyline().size(), (1u << ApxSpline::kMaxFlattenDepth) + 1u);
}

// Both tangents lie along the chord, so the curve is the x axis from 0 to 3. Beyond its ends the
// distance is taken to the end point: (4, -1) is sqrt(2) from (3, 0), and negative because it lies
// to the right of travel.
TEST(ApxSpline, SignedDistanceIsPositiveOnTheLeft) {
    ApxSpline s(node({0, 0}, {1, 0}), node({3, 0}, {1, 0}), 0.0, 0.01);
    struct {
        const char* name;
        Vec2 p;
        double d;
    } const cases[] = {
        {"Above", {1, 0.5}, 0.5},
        {"Below", {2, -0.25}, -0.25},
        {"BeforeStartRight", {-1, -1}, -std::sqrt(2.0)},
        {"OnTheCurve", {1.5, 0}, 0.0},
        {"PastEndBelow", {4, -1}, -std::sqrt(2.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(s.signedDistance(c.p), c.d, 1e-12);
    }
}

TEST(ApxSpline, KeepsSegmentsWithinItsLimits) {
    ApxSpline s(node({0, 0}, {1, 0}), node({3, 0}, {1, 0}), 0.0, 0.01);
    s.setOffsets(1.0, -1.0);
    EXPECT_TRUE(s.keepsSegment({1, 0.5}, {2, -0.5}));
    EXPECT_FALSE(s.keepsSegment({1, 0.5}, {2, 1.5}));
    EXPECT_FALSE(s.keepsSegment({1, -1.2}, {2, 0}));

    // A quarter turn to the left: a point on its inner side beside its range is not measured.
    ApxSpline q(node({1, 0}, {0, 1}), node({0, 1}, {-1, 0}), 0.0, 0.001);
    q.setOffsets(0.01, -0.01);
    // Each point is passed twice, as a segment of zero length. The first is far outside the
    // offsets of 0.01 but beside the range of the curve, so it is kept; (0.1, 0.1) faces the curve
    // from about 0.8 away and is rejected.
    EXPECT_TRUE(q.keepsSegment({-0.5, -0.5}, {-0.5, -0.5}));
    EXPECT_FALSE(q.keepsSegment({0.1, 0.1}, {0.1, 0.1}));
}

// Unlike ApxSeg, the spline also tests polylines. The arc and the polyline each pass from below
// the curve to above it, while the point is ignored even though it is the curve's own start.
TEST(ApxSpline, HitsEveryPieceKindButPoints) {
    ApxSpline s(node({0, 0}, {1, 1}), node({4, 0}, {1, -1}), 0.0, 0.01);
    EXPECT_TRUE(s.hitsPiece(BandPiece::makeLine(nullptr, {2, 0}, {2, 3})));
    EXPECT_FALSE(s.hitsPiece(BandPiece::makeLine(nullptr, {2, 2}, {2, 3})));
    EXPECT_TRUE(s.hitsPiece(BandPiece::makeArc(nullptr, {3, 0}, {1, 0}, {2, 0}, true)));
    EXPECT_TRUE(s.hitsPiece(BandPiece::makePolyline(nullptr, {1, -1}, {3, 3}, {{1.5, 3}})));
    EXPECT_FALSE(s.hitsPiece(BandPiece::makePoint(nullptr, {0, 0})));
}

TEST(ApxSpline, TransitionSplitsTheNeighbourAndHandsBackItsControls) {
    ApxSeg seg(node({-4, 0}, {1, 0}), node({0, 0}, {1, 0}), 0.0);
    ApxSpline n(node({0, 0}, {0, 1}), node({3, 3}, {1, 0}), 0.0, 0.001);
    // The shorter neighbour sets the length taken from both: 0.25 * 4 = 1. The segment is
    // therefore cut at (-1, 0), and the spline at parameter 1 / sqrt(18), about 0.236.
    const auto t = ApxSpline::buildTransition(seg, n, 0.25, true, 0.001);
    ASSERT_TRUE(t.element);
    ASSERT_TRUE(t.hasControls);
    // Chord of the spline sqrt(18) > 4: a quarter of the segment, 4 x 0.25 / sqrt(18) of the spline.
    const double tN = 0.25 * 4.0 / std::sqrt(18.0);
    const Vec2 split = bezier({0, 0}, n.firstControl(), n.secondControl(), {3, 3}, tN);
    EXPECT_NEAR(distance(t.element->endPos(), split), 0.0, 1e-12);
    EXPECT_EQ(t.element->startPos(), Vec2(-1, 0));
    // The rest of the neighbour, from the split with the returned controls, is the same curve.
    for (double u : {0.25, 0.5, 0.75}) {
        const Vec2 rest = bezier(split, t.c1, t.c2, {3, 3}, u);
        // Parameter u on the remaining part corresponds to tN + u * (1 - tN) on the whole curve,
        // so equal points show that the split did not alter the shape.
        const Vec2 same = bezier({0, 0}, n.firstControl(), n.secondControl(), {3, 3}, tN + u * (1 - tN));
        EXPECT_NEAR(distance(rest, same), 0.0, 1e-12);
    }
    ApxSpline curved(node({0, 0}, {0, 1}), node({3, 3}, {1, 0}), 0.0, 0.001);
    // Shows how a caller applies the result: move the start to the end of the transition, then
    // install the returned controls in place of handles derived from the shape parameter.
    curved.setStartNode(t.element->endNode());
    curved.setControls(t.c1, t.c2);
    EXPECT_EQ(curved.polyline().front(), t.element->endPos());

    // Segment neighbours only with the segment first.
    ApxSeg n2(node({0, 0}, {0, 1}), node({0, 4}, {0, 1}), 0.0);
    EXPECT_TRUE(ApxSpline::buildTransition(seg, n2, 0.5, true, 0.001).element);
    EXPECT_FALSE(ApxSpline::buildTransition(seg, n2, 0.5, false, 0.001).element);
}

} // namespace ApxSplineTest
