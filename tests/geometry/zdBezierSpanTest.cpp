/*
 * Checks a cubic Bezier span and the utBezier functions that work on four bare points. A span is
 * built from its two ends followed by its two controls, and the constructor repairs unusable
 * controls, so later results rest on the repaired ones. Faceting is observed through RecordFacets,
 * while splitting, reversing and the nearest-point search are compared with PointAtParameter on
 * the same curve. The curve lives in x and y, and z follows separate rules taken from the ends.
 * Out-of-range parameters and indexes have defined results that are pinned here too.
 */
#include "geometry/zdBezierSpan.h"
#include "SpanTestSupport.h"
#include "geometry/utBezier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zdBezierSpanTest {

namespace {
// The tolerance is absolute and applies to each axis on its own, so the default suits coordinates
// around 10 and would be too strict for very large ones.
void ExpectNear(const gePoint2& a, const gePoint2& b, double tol = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

// An S-shaped curve from (0, 0) to (10, 0).
zdBezierSpan SCurve(double z = 0.0) {
    // The controls pull to opposite sides of the chord, so the curve crosses it at t = 0.5, where
    // y = (3 * 6 - 3 * 6) / 8 = 0.
    return zdBezierSpan({0, 0, z}, {10, 0, z}, {3, 6}, {7, -6});
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

// The repair depends on what is wrong. On a chord of length 10 a control that is not finite moves
// to 30% or 70% of the chord (3 or 7), while one lying on its own end is pushed 1% of the chord
// inwards (0.1 or 9.9). Default-constructed controls get the 1% result. A closed span has no chord
// to move along, so there its controls settle on the ends.
TEST(zdBezierSpan, ControlPointRepair) {
    struct Case {
        const char* name;
        gePoint3 start, end;
        gePoint2 c1, c2;
        gePoint2 expect1, expect2;
    };
    const Case cases[] = {
        {"not-a-number first control", {0, 0, 0}, {10, 0, 0}, {kNaN, 0}, {5, 5}, {3, 0}, {5, 5}},
        {"infinite second control", {0, 0, 0}, {10, 0, 0}, {5, 5}, {0, kInf}, {5, 5}, {7, 0}},
        {"second control on the end", {0, 0, 0}, {10, 0, 0}, {5, 5}, {10, 0}, {5, 5}, {9.9, 0}},
        {"first control on the start", {0, 0, 0}, {10, 0, 0}, {0, 0}, {5, 5}, {0.1, 0}, {5, 5}},
        {"unset controls", {0, 0, 0}, {10, 0, 0}, {}, {}, {0.1, 0}, {9.9, 0}},
        {"closed: infinite controls go to the ends",
         {1, 1, 0},
         {1, 1, 0},
         {kInf, 0},
         {kNaN, 0},
         {1, 1},
         {1, 1}},
        {"closed: controls on the ends stay", {1, 1, 0}, {1, 1, 0}, {1, 1}, {1, 1}, {1, 1}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const zdBezierSpan span(c.start, c.end, c.c1, c.c2);
        ExpectNear(span.Control1(), c.expect1);
        ExpectNear(span.Control2(), c.expect2);
        EXPECT_EQ(span.Type(), zdSpanType::Bezier);
    }
}

// Controls on the chord leave nothing to subdivide. The length is measured in x and y: with the
// rise from z = 1 to z = 2 it would be about 10.05 instead of 10.
TEST(zdBezierSpan, StraightCurveFacetsToItsEnds) {
    const zdBezierSpan span({0, 0, 1}, {10, 0, 2}, {3, 0}, {7, 0});
    const FacetRecord f = RecordFacets(span, 0.001);
    EXPECT_TRUE(f.result);
    ASSERT_EQ(f.points.size(), 2u);
    EXPECT_EQ(f.points[0].point, gePoint3(0, 0, 1));
    EXPECT_EQ(f.points[1].point, gePoint3(10, 0, 2));
    EXPECT_EQ(f.points[1].position, zdPointPosition::Last);
    EXPECT_DOUBLE_EQ(span.GetLength(0.001), 10.0);
}

// The controls stray at most 0.0009 from the chord, well under the tolerance of 0.01, so the start
// and the end suffice. A tolerance of zero is refused before any point is reported.
TEST(zdBezierSpan, TinyCurveReportsItsEndsOnly) {
    const zdBezierSpan span({0, 0, 0}, {0.001, 0, 0}, {0.0005, 0.0009}, {0.0002, -0.0009});
    const FacetRecord f = RecordFacets(span, 0.01);
    ASSERT_EQ(f.points.size(), 2u);
    EXPECT_EQ(f.points[1].position, zdPointPosition::Last);
    EXPECT_FALSE(RecordFacets(span, 0.0).result);
    EXPECT_TRUE(RecordFacets(span, 0.0).points.empty());
}

// Heights are not interpolated: the first point has the start's z and each later one already has
// the end's.
TEST(zdBezierSpan, FacetsStayWithinTheToleranceAndTakeTheEndsZ) {
    const zdBezierSpan span({0, 0, 1}, {10, 0, 4}, {3, 6}, {7, -6});
    for (double tol : {0.1, 0.01, 0.001}) {
        SCOPED_TRACE(tol);
        const FacetRecord f = RecordFacets(span, tol, true); // endsOnly makes no difference
        ASSERT_GT(f.points.size(), 2u);
        // The limit is 1024 pieces plus the starting point.
        EXPECT_LE(f.points.size(), 1025u);
        EXPECT_EQ(f.points.front().point.z, 1.0);
        for (size_t i = 1; i < f.points.size(); ++i) {
            EXPECT_EQ(f.points[i].point.z, 4.0);
            EXPECT_EQ(f.points[i].position,
                      i + 1 == f.points.size() ? zdPointPosition::Last : zdPointPosition::Inner);
        }
        // Every curve point lies near the polyline.
        for (int k = 0; k <= 200; ++k) {
            const gePoint2 q = span.PointAtParameter(k / 200.0, 0.0);
            // kGeUnset serves as a starting value larger than any real squared distance here.
            double best = kGeUnset;
            for (size_t i = 1; i < f.points.size(); ++i) {
                const gePoint2 a = f.points[i - 1].point.XY();
                const gePoint2 b = f.points[i].point.XY();
                const geVector2 ab = b - a;
                // Clamping t to 0..1 measures to the segment and not to its endless line. The
                // division needs neighbouring facet points to differ in x or y.
                const double t = std::clamp(Dot(q - a, ab) / ab.LengthSq(), 0.0, 1.0);
                best = std::min(best, (a + ab * t - q).LengthSq());
            }
            EXPECT_LE(std::sqrt(best), tol * 1.01);
        }
    }
    EXPECT_FALSE(RecordFacets(span, 0.01, false, 3).result);
}

// At this size the tolerance would ask for far more than 1024 pieces, so the cap wins and the
// polyline is coarser than requested.
TEST(zdBezierSpan, FacetCountIsCapped) {
    const zdBezierSpan span({0, 0, 0}, {1e6, 0, 0}, {0, 1e6}, {1e6, 1e6});
    EXPECT_EQ(RecordFacets(span, 1e-9).points.size(), 1025u);
}

// Both halves lie flat at the start's z, even the second one, whose end was at z = 5 on the whole
// curve.
TEST(zdBezierSpan, SplitReproducesTheCurve) {
    const zdBezierSpan span({0, 0, 2}, {10, 0, 5}, {3, 6}, {7, -6});
    std::unique_ptr<zdSpan> first, second;
    ASSERT_TRUE(span.SplitAtParameter(0.5, first, second));
    for (const auto* half : {first.get(), second.get()}) {
        EXPECT_EQ(half->StartPoint3D().z, 2.0);
        EXPECT_EQ(half->EndPoint3D().z, 2.0);
        EXPECT_EQ(half->Type(), zdSpanType::Bezier);
    }
    for (int k = 0; k <= 10; ++k) {
        const double t = k / 10.0;
        // Each half runs over its own 0..1, so t = 0.4 is 0.2 on the whole curve for the first
        // half and 0.7 for the second.
        ExpectNear(first->PointAtParameter(t, 0.0), span.PointAtParameter(t / 2, 0.0));
        ExpectNear(second->PointAtParameter(t, 0.0), span.PointAtParameter(0.5 + t / 2, 0.0));
    }
    // A parameter outside the open range 0..1 returns false yet still fills the outputs: the side
    // that would be empty becomes null and the other one is set, here keeping the end's own z of
    // 5. The value 1 itself counts as outside.
    EXPECT_FALSE(span.SplitAtParameter(-1, first, second));
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second->EndPoint3D(), gePoint3(10, 0, 5));
    EXPECT_FALSE(span.SplitAtParameter(1, first, second));
    EXPECT_EQ(second, nullptr);
    ASSERT_NE(first, nullptr);
}

TEST(zdBezierSpan, ClosestPoint) {
    const zdBezierSpan span = SCurve();
    const gePoint2 onCurve = span.PointAtParameter(0.3, 0.0);
    double t = -1;
    gePoint2 q;
    EXPECT_NEAR(span.ClosestDistSq(onCurve, &t, &q, 0.0), 0.0, 1e-16);
    EXPECT_NEAR(t, 0.3, 1e-9);
    // Beyond an end the end itself is nearest: 5 * 5 + 1 * 1 = 26 from (10, 0), and below 3 * 3 +
    // 4 * 4 = 25 from (0, 0). The comparisons are exact, and the point output may be null.
    EXPECT_EQ(span.ClosestDistSq({15, 1}, &t, &q, 0.0), 26.0);
    EXPECT_EQ(t, 1.0);
    EXPECT_EQ(q, gePoint2(10, 0));
    EXPECT_EQ(span.ClosestDistSq({-3, -4}, &t, nullptr, 0.0), 25.0);
    EXPECT_EQ(t, 0.0);
    // Against dense sampling from points all around.
    for (const gePoint2 p :
         {gePoint2(5, 0), gePoint2(2, 5), gePoint2(8, -2), gePoint2(5, 10), gePoint2(-1, 3)}) {
        double best = kGeUnset;
        for (int i = 0; i <= 20000; ++i)
            best = std::min(best, (span.PointAtParameter(i / 20000.0, 0.0) - p).LengthSq());
        const double d = span.ClosestDistSq(p, &t, &q, 0.0);
        // Sampling can miss the true minimum but cannot go below it, so the answer may be smaller
        // than the best sample and not noticeably larger.
        EXPECT_LE(d, best + 1e-9);
        EXPECT_NEAR(d, best, 1e-6 * (1 + best));
        ExpectNear(span.PointAtParameter(t, 0.0), q);
    }
}

TEST(zdBezierSpan, ControlPointsAndVectors) {
    zdBezierSpan span = SCurve();
    EXPECT_EQ(span.NumberOfControlPoints(), 2);
    EXPECT_EQ(span.GetControlPointPosition(0), gePoint2(3, 6));
    // Reading with index 5 yields the second control, whereas moving is strict and refuses index
    // 2.
    EXPECT_EQ(span.GetControlPointPosition(5), gePoint2(7, -6));
    EXPECT_FALSE(span.MoveControlPoint(2, {1, 1}));
    EXPECT_TRUE(span.MoveControlPoint(1, {10, 0}));
    EXPECT_EQ(span.Control2(), gePoint2(9.9, 0)); // repaired off the end
    // The unnormalized vector is control minus start, without the factor 3 of the true derivative.
    EXPECT_EQ(span.StartVector(false), geVector2(3, 6));
    ExpectNear(gePoint2(span.EndVector(true).x, span.EndVector(true).y), {1, 0});
    // With the first control on the start the direction has zero length, and the result falls back
    // to the x axis.
    const zdBezierSpan loop({1, 1, 0}, {1, 1, 0}, {1, 1}, {3, 3});
    EXPECT_EQ(loop.StartVector(true), geVector2(1, 0));
    EXPECT_EQ(span.GetNumSnapPoints(), 1);
    zdSnapPoint snap;
    span.GetSnapPoint(0, 0.01, snap);
    EXPECT_EQ(snap.kind, zdSnapMidPoint);
    EXPECT_EQ(snap.position, span.PointAtParameter(0.5, 0.0));
}

TEST(zdBezierSpan, ReverseTransformAndClone) {
    zdBezierSpan span = SCurve(1.0);
    const gePoint2 at03 = span.PointAtParameter(0.3, 0.0);
    // Reversing swaps the ends and the controls, so the point at 0.3 is found at 1 - 0.3 = 0.7
    // afterwards.
    span.Reverse();
    EXPECT_EQ(span.StartPoint3D(), gePoint3(10, 0, 1));
    EXPECT_EQ(span.Control1(), gePoint2(7, -6));
    ExpectNear(span.PointAtParameter(0.7, 0.0), at03);
    span.Transform(TranslationMatrix2D({1, 2}));
    EXPECT_EQ(span.Control1(), gePoint2(8, -4));
    EXPECT_EQ(span.StartPoint3D(), gePoint3(11, 2, 1));
    const auto copy = span.Clone();
    const auto* b = dynamic_cast<const zdBezierSpan*>(copy.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Control2(), span.Control2());
    EXPECT_EQ(b->EndPoint3D(), span.EndPoint3D());
}

TEST(utBezier, PointAtSplitAndNearest) {
    const gePoint2 v[4] = {{0, 0}, {0, 4}, {4, 4}, {4, 0}};
    gePoint2 p;
    // The weights at 0.5 are 1, 3, 3, 1 over 8: x = (3 * 4 + 4) / 8 = 2 and y = (3 * 4 + 3 * 4) /
    // 8 = 3. A parameter of 7 is clamped to 1 and gives the last point.
    utBezierPointAt(p, 0.5, v);
    EXPECT_EQ(p, gePoint2(2, 3));
    utBezierPointAt(p, 7.0, v);
    EXPECT_EQ(p, gePoint2(4, 0));
    gePoint2 l[4], r[4];
    EXPECT_TRUE(utBezierSplit(v, 0.25, l, r));
    EXPECT_EQ(l[0], v[0]);
    EXPECT_EQ(r[3], v[3]);
    utBezierPointAt(p, 0.25, v);
    // The joint is compared exactly, so splitting and evaluating must agree to the last bit here.
    EXPECT_EQ(l[3], p);
    EXPECT_EQ(r[0], p);
    double t = -1;
    utBezierNearestPoint(p, {2, 10}, v, &t);
    EXPECT_NEAR(t, 0.5, 1e-12);
    EXPECT_NEAR(p.y, 3.0, 1e-12);
    // A degenerate curve (all points equal) has no roots to find.
    const gePoint2 dot[4] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
    utBezierNearestPoint(p, {5, 5}, dot, &t);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(p, gePoint2(1, 1));
}

} // namespace zdBezierSpanTest
