/*
 * Pins down how an arc between two end points behaves when its shape is held as a bulge: the arc's
 * height over half its chord, limited to 1 either way, so that a half circle is the largest arc.
 * Positive bulges run anticlockwise, and on a chord travelled in +X they lie below it. Each test
 * builds its own arcs, so their order doesn't matter. The facet tests send an arc through
 * RecordFacets, which returns the points handed over by the walk along with its result, and the
 * last test measures such polylines against the true circle.
 */
#include "geometry/zdArcSpan.h"
#include "SpanTestSupport.h"
#include "geometry/gePointFunctions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zdArcSpanTest {

namespace {
// The tolerance is absolute and applies to x and y separately, so callers working through longer
// calculations pass a wider one.
void ExpectNear(const gePoint2& a, const gePoint2& b, double tol = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}
void ExpectNear(const geVector2& a, const geVector2& b, double tol = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

// A quarter arc of radius 10 about the origin from (10, 0) to (0, 10), anticlockwise.
zdArcSpan QuarterArc() {
    // A quarter circle's bulge is the tangent of a quarter of its angle, tan(22.5 degrees), about
    // 0.4142.
    return zdArcSpan({10, 0, 0}, {0, 10, 0}, kZdQuarterCircleBulge);
}
} // namespace

TEST(zdArcSpan, BulgeIsClampedOnEveryPath) {
    EXPECT_EQ(zdArcSpan({0, 0, 0}, {2, 0, 0}, 2.0).Bulge(), 1.0);
    EXPECT_EQ(zdArcSpan({0, 0, 0}, {2, 0, 0}, -3.0).Bulge(), -1.0);
    zdArcSpan arc({0, 0, 0}, {2, 0, 0}, 0.5);
    arc.SetBulge(2.0);
    EXPECT_EQ(arc.Bulge(), 1.0);
    arc.SetBulge(-7.0);
    EXPECT_EQ(arc.Bulge(), -1.0);
    // Comparisons with NaN are false, so limiting to the range -1 to 1 can't be relied on to catch
    // it. It must end as 0, a straight span, before it can spread into radius and centre.
    arc.SetBulge(std::nan(""));
    EXPECT_EQ(arc.Bulge(), 0.0);
    EXPECT_EQ(arc.Type(), zdSpanType::Arc);
    EXPECT_EQ(zdArcSpan({0, 0, 0}, {2, 0, 0}, 0.5, zdSpanType::LeadInArc).Type(), zdSpanType::LeadInArc);
}

TEST(zdArcSpan, HalfCircleGeometry) {
    // The ends lie at z = 3 to show that the centre and the mid point take their height from the
    // arc. Half the chord is 1, so a bulge of 1 gives a height of 1 and a mid point at (1, -1).
    const zdArcSpan arc({0, 0, 3}, {2, 0, 3}, 1.0);
    gePoint3 centre;
    EXPECT_DOUBLE_EQ(arc.RadiusAndCentre(&centre), 1.0);
    EXPECT_EQ(centre, gePoint3(1, 0, 3));
    EXPECT_EQ(arc.ArcMidPoint(), gePoint3(1, -1, 3));
    double r = 0;
    // The angle is four times the arc tangent of the bulge: 4 * atan(1) = pi.
    EXPECT_DOUBLE_EQ(arc.CalculateArcAngleInRadians(&r, &centre), kGePi);
    EXPECT_EQ(r, 1.0);
    ExpectNear(arc.StartVector(true), {0, -1});
    ExpectNear(arc.EndVector(true), {0, 1});
    EXPECT_TRUE(arc.IsAntiClockwise());
    EXPECT_TRUE(arc.IsCCW());
    EXPECT_FALSE(arc.IsCW());
    EXPECT_EQ(arc.GetControlPointPosition(0), gePoint2(1, -1));
    // The arc's mid point is its one control point; another index gives an invalid point rather
    // than a failure.
    EXPECT_TRUE(arc.GetControlPointPosition(1).IsInvalid());
}

TEST(zdArcSpan, TangentsFollowTheDirectionOfTravel) {
    const zdArcSpan ccw = QuarterArc();
    ExpectNear(ccw.StartVector(true), {0, 1});
    ExpectNear(ccw.EndVector(true), {-1, 0});
    EXPECT_NEAR(ccw.StartVector(false).Length(), 10.0, 1e-9); // unnormalised: the radius
    zdArcSpan cw = QuarterArc();
    // Travel now runs from (0, 10) to (10, 0), so both tangents are the earlier ones turned round,
    // with start and end exchanged.
    cw.Reverse();
    ExpectNear(cw.StartVector(true), {1, 0});
    ExpectNear(cw.EndVector(true), {0, -1});
}

TEST(zdArcSpan, ZeroBulgeIsAChord) {
    const zdArcSpan arc({0, 0, 0}, {4, 0, 0}, 0.0);
    gePoint3 centre;
    // A straight span has no circle, so the radius is 0 and the centre is the chord's mid point.
    // The angle below still comes back as pi: callers must test the radius, not the angle, to
    // recognise this case.
    EXPECT_EQ(arc.RadiusAndCentre(&centre), 0.0);
    EXPECT_EQ(centre, gePoint3(2, 0, 0));
    double r = -1;
    EXPECT_EQ(arc.CalculateArcAngleInRadians(&r, nullptr), kGePi);
    EXPECT_EQ(r, 0.0);
    // A bulge of 0 counts as clockwise, since only a positive one is anticlockwise.
    EXPECT_TRUE(arc.IsClockwise());
    EXPECT_EQ(arc.StartVector(false), geVector2(4, 0));
    const FacetRecord f = RecordFacets(arc, 0.01);
    EXPECT_EQ(f.points.size(), 2u);
    EXPECT_DOUBLE_EQ(arc.GetLength(0.01), 4.0);
}

TEST(zdArcSpan, PointAtParameter) {
    const zdArcSpan arc = QuarterArc();
    EXPECT_EQ(arc.PointAtParameter(0.5, 0.0), arc.ArcMidPoint().XY());
    // Parameters outside 0 to 1 are held at the ends, so -1 gives the start and 2 the end.
    EXPECT_EQ(arc.PointAtParameter(-1, 0.0), gePoint2(10, 0));
    EXPECT_EQ(arc.PointAtParameter(2, 0.0), gePoint2(0, 10));
    ExpectNear(arc.PointAtParameter(0.5, 0.0), {10 * std::sqrt(0.5), 10 * std::sqrt(0.5)});
    // Every rational point lies on the circle, and the 3D form carries the start's z.
    const zdArcSpan lifted({10, 0, 4}, {0, 10, 9}, kZdQuarterCircleBulge);
    for (double t = 0.05; t < 1.0; t += 0.05) {
        EXPECT_NEAR(arc.PointAtParameter(t, 0.0).x * arc.PointAtParameter(t, 0.0).x +
                        arc.PointAtParameter(t, 0.0).y * arc.PointAtParameter(t, 0.0).y,
                    100.0, 1e-9);
        EXPECT_EQ(lifted.PointAtParameter3D(t).z, 4.0);
    }
    // At the end itself the stored point comes back with its own z of 9, so the height jumps there
    // from the 4 carried along the arc.
    EXPECT_EQ(lifted.PointAtParameter3D(1.0), gePoint3(0, 10, 9));
}

TEST(zdArcSpan, ReverseNegatesAndTransformKeepsTheBulge) {
    zdArcSpan arc({0, 0, 0}, {2, 0, 0}, 0.5);
    arc.Reverse();
    // The ends change places and the bulge changes sign together, which leaves the same curve
    // travelled the other way.
    EXPECT_EQ(arc.Bulge(), -0.5);
    EXPECT_EQ(arc.StartPoint3D(), gePoint3(2, 0, 0));
    arc.Reverse();
    EXPECT_TRUE(arc.Transform(ScalingMatrix2D(geVector2(-1, 1))));
    EXPECT_EQ(arc.Bulge(), 0.5);
    EXPECT_EQ(arc.EndPoint3D(), gePoint3(-2, 0, 0));
}

TEST(zdArcSpan, FacetsOfAQuarterArc) {
    const zdArcSpan arc = QuarterArc();
    const FacetRecord fine = RecordFacets(arc, 0.01);
    EXPECT_TRUE(fine.result);
    // A facet of angle a strays by r * (1 - cos(a / 2)). For r = 10 and 0.01 the largest a is
    // about 0.0895, and a quarter circle's 1.5708 divided by that is 17.6, rounded up to 18 facets
    // with 19 points.
    ASSERT_EQ(fine.points.size(), 19u); // n = 18
    EXPECT_EQ(fine.points.front().position, zdPointPosition::First);
    EXPECT_EQ(fine.points[1].position, zdPointPosition::Inner);
    EXPECT_EQ(fine.points.back().position, zdPointPosition::Last);
    EXPECT_EQ(fine.points.back().point, gePoint3(0, 10, 0));
    for (const RecordedPoint& p : fine.points)
        EXPECT_EQ(p.pieceCode, zdSpanType::NormalLine);
    // Facets at even steps of angle: every one strays at most the tolerance.  (Even steps of the
    // rational parameter crowded them toward the ends, and the middle ones strayed beyond it.)
    for (size_t i = 1; i < fine.points.size(); ++i) {
        // A chord between two points of the circle strays farthest at its middle, so testing that
        // one point covers the whole facet.
        const gePoint2 m = MidPoint(fine.points[i - 1].point.XY(), fine.points[i].point.XY());
        EXPECT_LE(10.0 - std::hypot(m.x, m.y), 0.01 + 1e-12);
        EXPECT_NEAR(std::hypot(fine.points[i].point.x, fine.points[i].point.y), 10.0, 1e-12);
    }
    // The whole arc rises only 10 * (1 - cos(45 degrees)), about 2.93, above its chord. That is
    // within 20, so the two ends are enough.
    EXPECT_EQ(RecordFacets(arc, 20).points.size(), 2u);
    // A tolerance of 0 can't be met by any number of facets, so the walk reports failure and hands
    // over no points.
    const FacetRecord none = RecordFacets(arc, 0);
    EXPECT_FALSE(none.result);
    EXPECT_TRUE(none.points.empty());
    // Length follows the facets: a little shorter than the true arc.
    const double length = arc.GetLength(0.01);
    // The 18 chords add up to about 15.703, against 5 * pi = 15.708 for the arc.
    EXPECT_LT(length, 5 * kGePi);
    EXPECT_GT(length, 5 * kGePi - 0.01);
}

// A tolerance absurdly fine beside the arc's size (a stored or typed 1e-12 mm on a metre-wide
// circle) gave a million facets per arc; it is coarsened to a millionth of a micron per
// millimetre of arc height before facetting.
TEST(zdArcSpan, FacetsAreBoundedByTheArcsSizeWhateverTheTolerance) {
    // The constructor limits the bulge of 1000 to 1, so the second arc is a half circle on a chord
    // of about 1.005. The facet count grows with one over the square root of the tolerance: a
    // tolerance a hundred times finer means ten times the facets.
    const struct {
        const char* name;
        zdArcSpan arc;
        double tol;
    } cases[] = {
        {"half circle of 500 mm", zdArcSpan({-500, 0, 0}, {500, 0, 0}, 1.0), 1e-12},
        {"nearly whole circle", zdArcSpan({500, 0, 0}, {499.9, 1, 0}, 1000.0), 1e-15},
        {"small arc", zdArcSpan({0, 0, 0}, {1, 0, 0}, 0.1), 1e-20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FacetRecord f = RecordFacets(c.arc, c.tol);
        EXPECT_TRUE(f.result);
        EXPECT_LT(f.points.size(), 25000u);
        EXPECT_GT(f.points.size(), 1000u);
        // Shows that the coarser limit took effect here, and not the tolerance passed in.
        EXPECT_GT(c.arc.FinestFacetTolerance(), c.tol);
    }
    // A sensible tolerance is used as it is.
    const zdArcSpan circleHalf({-500, 0, 0}, {500, 0, 0}, 1.0);
    EXPECT_LT(circleHalf.FinestFacetTolerance(), 1e-4);
    // The limit lies below 0.0001, so 0.001 passes through unchanged, and a tiny change to it
    // leaves the number of facets as it was.
    EXPECT_EQ(RecordFacets(circleHalf, 0.001).points.size(),
              RecordFacets(circleHalf, 0.001 + 1e-15).points.size());
}

TEST(zdArcSpan, EndsOnlyWalkPassesTheArcKind) {
    const zdArcSpan arc({10, 0, 0}, {0, 10, 0}, kZdQuarterCircleBulge, zdSpanType::LeadOutArc);
    // With the ends-only flag the walk hands over the two ends marked with the arc's own kind,
    // where facets are marked as NormalLine.
    const FacetRecord f = RecordFacets(arc, 0.01, true);
    ASSERT_EQ(f.points.size(), 2u);
    EXPECT_EQ(f.points[0].pieceCode, zdSpanType::LeadOutArc);
    EXPECT_EQ(f.points[1].position, zdPointPosition::Last);
    // The fourth argument limits how many points are recorded. Stopping the walk early makes its
    // result false, and below it cuts the 19 points of the full walk to 3.
    EXPECT_FALSE(RecordFacets(arc, 0.01, true, 1).result);
    EXPECT_EQ(RecordFacets(arc, 0.01, false, 3).points.size(), 3u);
}

// A nearly straight arc gave a zero facet step, and the walk never ended.
TEST(zdArcSpan, NearlyStraightArcFacetsToItsEnds) {
    struct Case {
        const char* name;
        double bulge, tol;
    };
    // On a chord of 10 the arc's height is 5 * bulge. The third case gives 5 * 0.0002 = 0.001,
    // equal to its tolerance and still a single chord. The last gives 5e-9 against 1e-12, so it
    // needs facets although its radius is about 2.5e9.
    const Case cases[] = {
        {"bulge 1e-13", 1e-13, 0.001},
        {"negative bulge", -1e-13, 0.001},
        {"sagitta just within the tolerance", 0.0002, 0.001},
        {"tolerance tiny beside the radius", 1e-9, 1e-12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const zdArcSpan arc({0, 0, 0}, {10, 0, 0}, c.bulge);
        const FacetRecord f = RecordFacets(arc, c.tol);
        EXPECT_TRUE(f.result);
        if (std::fabs(5.0 * c.bulge) <= c.tol) {
            ASSERT_EQ(f.points.size(), 2u);
        } else {
            EXPECT_GT(f.points.size(), 2u);
        }
        EXPECT_EQ(f.points.back().point, gePoint3(10, 0, 0));
    }
}

TEST(zdArcSpan, SplitKeepsTheCurveAndTheKind) {
    const zdArcSpan arc({10, 0, 2}, {0, 10, 5}, kZdQuarterCircleBulge, zdSpanType::OvercutArc);
    std::unique_ptr<zdSpan> first, second;
    // Both parts keep the radius, centre and kind, and their angles add up to the whole. The
    // dividing point is taken at the start's z, so the first part is level at 2 and the second
    // climbs to 5.
    ASSERT_TRUE(arc.SplitAtParameter(0.3, first, second));
    auto* a = dynamic_cast<zdArcSpan*>(first.get());
    auto* b = dynamic_cast<zdArcSpan*>(second.get());
    // The checks below use both pointers, so the test has to stop here if either part is missing
    // or of another kind.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Type(), zdSpanType::OvercutArc);
    EXPECT_EQ(a->EndPoint3D(), b->StartPoint3D());
    EXPECT_EQ(a->EndPoint3D().z, 2.0);
    EXPECT_EQ(b->EndPoint3D(), gePoint3(0, 10, 5));
    gePoint3 ca, cb;
    EXPECT_NEAR(a->RadiusAndCentre(&ca), 10.0, 1e-9);
    EXPECT_NEAR(b->RadiusAndCentre(&cb), 10.0, 1e-9);
    ExpectNear(ca.XY(), {0, 0}, 1e-9);
    ExpectNear(cb.XY(), {0, 0}, 1e-9);
    EXPECT_NEAR(a->CalculateArcAngleInRadians(nullptr, nullptr) +
                    b->CalculateArcAngleInRadians(nullptr, nullptr),
                kGePi / 2, 1e-12);
    // Splitting at an end makes no division: the result is false, the first part is null and the
    // second holds the whole arc.
    EXPECT_FALSE(arc.SplitAtParameter(0.0, first, second));
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(dynamic_cast<zdArcSpan*>(second.get())->Bulge(), kZdQuarterCircleBulge);
}

TEST(zdArcSpan, ClosestPointNearTheCentreAndOutsideTheSector) {
    // Radius 5 about the origin: the half circle from (5, 0) through (0, 5) to (-5, 0).
    const zdArcSpan arc({5, 0, 0}, {-5, 0, 0}, 1.0);
    struct Case {
        const char* name;
        gePoint2 p;
        double t, distSq;
        gePoint2 closest;
    };
    // A point outside the sector goes to the nearer end, and a tie goes to the end of travel: (0,
    // -3) is 25 + 9 = 34 from both, so t is 1. From (6, -1) the start is nearer, at 1 + 1 = 2. The
    // point (0, 8) lies in the sector, 8 - 5 = 3 from the circle, hence 9.
    const Case cases[] = {
        {"1e-8 from the centre inside the sector", {0, 1e-8}, 0.5, 25.0, {0, 5}},
        {"the centre itself lies on the sector's edges", {0, 0}, 1.0, 25.0, {-5, 0}},
        {"outside, equidistant from both ends", {0, -3}, 1.0, 34.0, {-5, 0}},
        {"outside, nearer the start", {6, -1}, 0.0, 2.0, {5, 0}},
        {"outside the circle, above the middle", {0, 8}, 0.5, 9.0, {0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double t = -1;
        gePoint2 q;
        EXPECT_NEAR(arc.ClosestDistSq(c.p, &t, &q, 0.01), c.distSq, 1e-12);
        EXPECT_NEAR(t, c.t, 1e-9);
        ExpectNear(q, c.closest, 1e-9);
    }
}

TEST(zdArcSpan, ClosestPointMatchesDenseSampling) {
    const zdArcSpan arcs[] = {QuarterArc(), zdArcSpan({3, 1, 0}, {-2, 4, 0}, -0.7),
                              zdArcSpan({0, 0, 0}, {1, 0, 0}, 1.0)};
    const gePoint2 probes[] = {{0, 0}, {7, 7}, {-3, 2}, {20, -4}, {0.5, -0.2}, {0.5, 0.7}, {2, 9}};
    for (const zdArcSpan& arc : arcs) {
        for (const gePoint2& p : probes) {
            // The running minimum needs a start value larger than any squared distance met below.
            double best = kGeUnset;
            for (int i = 0; i <= 20000; ++i)
                best = std::min(best, (arc.PointAtParameter(i / 20000.0, 0.0) - p).LengthSq());
            double t = -1;
            gePoint2 q;
            const double d = arc.ClosestDistSq(p, &t, &q, 0.01);
            // Samples can miss the true closest point but never beat it, so the exact answer may
            // not be larger than the best sample. The second check limits how far it may fall
            // below.
            EXPECT_LE(d, best + 1e-9);
            EXPECT_NEAR(d, best, 1e-4 * (1 + best));
            // The parameter leads back to the closest point.
            ExpectNear(arc.PointAtParameter(t, 0.0), q, 1e-12);
        }
    }
}

TEST(zdArcSpan, FlatArcClosestPointIsTheChords) {
    const zdArcSpan arc({0, 0, 0}, {10, 0, 0}, 1e-6); // sagitta 5e-6, squared below 1e-9
    double t = -1;
    gePoint2 q;
    // The arc dips about 4.8e-6 below the chord at x = 4, which would change the squared distance
    // by about 3e-5. An exact 9 therefore shows that the chord was used.
    EXPECT_DOUBLE_EQ(arc.ClosestDistSq({4, 3}, &t, &q, 0.01), 9.0);
    EXPECT_DOUBLE_EQ(t, 0.4);
    EXPECT_EQ(q, gePoint2(4, 0));
}

TEST(zdArcSpan, MoveControlPoint) {
    struct Case {
        const char* name;
        gePoint2 p;
        double bulge;
    };
    // Chord from (0, 0) to (2, 0); anticlockwise arcs bulge below the chord.
    const Case cases[] = {
        {"far below: half circle toward it", {1, -30}, 1.0},
        {"far above: clockwise half circle", {1, 30}, -1.0},
        {"on the chord", {1.5, 0}, 0.0},
        {"on the circle below", {1, -1}, 1.0},
        {"a quarter arc above", {1, kZdQuarterCircleBulge}, -kZdQuarterCircleBulge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zdArcSpan arc({0, 0, 0}, {2, 0, 0}, 0.3);
        EXPECT_TRUE(arc.MoveControlPoint(0, c.p));
        EXPECT_NEAR(arc.Bulge(), c.bulge, 1e-12);
    }
    zdArcSpan arc({0, 0, 0}, {2, 0, 0}, 0.3);
    // An unknown control point is refused and must leave the bulge untouched.
    EXPECT_FALSE(arc.MoveControlPoint(1, {1, 1}));
    EXPECT_EQ(arc.Bulge(), 0.3);
    // The constructor through a point on the arc.
    const zdArcSpan through({10, 0, 0}, {0, 10, 0}, gePoint2(10 * std::sqrt(0.5), 10 * std::sqrt(0.5)));
    EXPECT_NEAR(through.Bulge(), kZdQuarterCircleBulge, 1e-12);
}

TEST(zdArcSpan, BulgeFromCentre) {
    const zdArcSpan ccw({10, 0, 0}, {0, 10, 0}, gePoint3(0, 0, 0), true);
    EXPECT_NEAR(ccw.Bulge(), kZdQuarterCircleBulge, 1e-12);
    // The arc is always the short one away from the centre; the flag only picks a half circle.
    const zdArcSpan flagIgnored({10, 0, 0}, {0, 10, 0}, gePoint3(0, 0, 0), false);
    EXPECT_NEAR(flagIgnored.Bulge(), kZdQuarterCircleBulge, 1e-12);
    // A centre on the chord, here within 1e-10, leaves both half circles possible, so the flag
    // decides: false gives clockwise, -1, and true gives 1.
    const zdArcSpan half({0, 0, 0}, {2, 0, 0}, gePoint3(1, 1e-10, 0), false);
    EXPECT_EQ(half.Bulge(), -1.0);
    const zdArcSpan halfCcw({0, 0, 0}, {2, 0, 0}, gePoint3(1, 0, 0), true);
    EXPECT_EQ(halfCcw.Bulge(), 1.0);
}

TEST(zdArcSpan, FreeBulgeFunctions) {
    const gePoint3 s(0, 0, 0), e(2, 0, 0);
    // A radius of practically zero gives a straight span, whatever the centre.
    EXPECT_EQ(ArcBulgeFromRadiusAndCentre(s, e, 1e-30, {1, 5, 0}), 0.0);
    // With the centre on the chord the radius's sign picks the direction. Its size doesn't count
    // here: 2 is passed although half the chord is 1.
    EXPECT_EQ(ArcBulgeFromRadiusAndCentre(s, e, -2, {1, 0, 0}), -1.0);
    EXPECT_EQ(ArcBulgeFromRadiusAndCentre(s, e, 2, {1, 0, 0}), 1.0);
    EXPECT_NEAR(ArcBulgeFromRadiusAndCentre({10, 0, 0}, {0, 10, 0}, 10, {0, 0, 0}), kZdQuarterCircleBulge,
                1e-12);
    EXPECT_EQ(BulgeFromMidPoint(s, e, {1, -1, 0}), 1.0);
    // This form is not limited, so 3 above a half chord of 1 gives -3, while ArcBulgeFromMidPoint
    // holds the same point at -1.
    EXPECT_EQ(BulgeFromMidPoint(s, e, {1, 3, 0}), -3.0);
    EXPECT_EQ(ArcBulgeFromMidPoint(s, e, {1, 3, 0}), -1.0);
    EXPECT_EQ(BulgeFromMidPoint(s, s, {1, 3, 0}), 0.0);
    // Ends 1e-10 apart count as one point, and a chord without length has no direction in which to
    // set off the mid point.
    EXPECT_TRUE(ArcMidPointFromBulge(s, {0, 0, 1e-10}, 1.0).IsInvalid());
    EXPECT_EQ(ArcMidPointFromBulge(s, e, 1.0), gePoint3(1, -1, 0));
    gePoint3 c;
    EXPECT_DOUBLE_EQ(RadiusAndCentreFromBulge(s, e, -1.0, &c), 1.0);
    EXPECT_EQ(c, gePoint3(1, 0, 0));
    // Coinciding ends give radius 0 and the shared point as centre, so the output is set in this
    // case too.
    EXPECT_EQ(RadiusAndCentreFromBulge(s, s, 0.5, &c), 0.0);
    EXPECT_EQ(c, s);
}

TEST(zdArcSpan, SnapPointsAndSector) {
    const zdArcSpan arc = QuarterArc();
    EXPECT_EQ(arc.GetNumSnapPoints(), 2);
    EXPECT_EQ(arc.NumberOfControlPoints(), 1);
    zdSnapPoint snap;
    arc.GetSnapPoint(0, 0.01, snap);
    EXPECT_EQ(snap.kind, zdSnapMidPoint);
    EXPECT_EQ(snap.position, arc.ArcMidPoint().XY());
    arc.GetSnapPoint(1, 0.01, snap);
    EXPECT_EQ(snap.kind, zdSnapArcCentre);
    ExpectNear(snap.position, {0, 0}, 1e-12);
    // A value that no snap point has: finding it again after asking for index 2 proves that an
    // index out of range leaves the output alone.
    snap.kind = 99;
    arc.GetSnapPoint(2, 0.01, snap);
    EXPECT_EQ(snap.kind, 99);

    const gePoint3 c(0, 0, 0);
    EXPECT_TRUE(arc.IsInArcSector({7, 7, 0}, c));
    EXPECT_FALSE(arc.IsInArcSector({-7, 7, 0}, c));
    zdArcSpan cw = arc;
    cw.Reverse();
    // Reversing changes the direction but not the area swept, so the same point has to stay
    // inside.
    EXPECT_TRUE(cw.IsInArcSector({7, 7, 0}, c));
    EXPECT_FALSE(cw.IsInArcSector({7, -7, 0}, c));
    const zdSpan& asSpan = arc;
    // Asked through the base class, so this checks that the call reaches the arc's own version.
    EXPECT_EQ(asSpan.GetControlPointPosition(0), arc.ArcMidPoint().XY());
}

// Halving toward the nearer end of the range left the half holding the point where the rational
// parameter runs unevenly, and gave 0.375, whose point lies 0.015 from the closest point.
TEST(zdArcSpan, ParameterOfTheClosestPointOnAnUnevenArc) {
    const zdArcSpan arc({3, 1, 0}, {-2, 4, 0}, -0.7);
    double t = -1;
    gePoint2 q;
    arc.ClosestDistSq({0.5, 0.7}, &t, &q, 0.01);
    // The tolerance is far smaller than the gap of about 0.0018 between this value and 0.375.
    EXPECT_NEAR(t, 0.376835, 1e-6);
    ExpectNear(arc.PointAtParameter(t, 0.0), q, 1e-12);
}

namespace {
struct FacetCase {
    const char* name;
    gePoint3 start, end;
    double bulge;
    double tol;
};

// The cases vary what strains the facetting. The shallow arc has a radius of 20 * 1.0025 / 0.1 =
// 200.5. The small one rises just 0.146 above its chord, less than its tolerance of 0.2, so the
// chord alone is close enough on the inside.
const FacetCase kFacetCases[] = {
    {"half circle r 26 at 0.06 (a circle of radius 20 round a 12 mm cutter)",
     {26, 0, -1},
     {-26, 0, -1},
     1.0,
     0.06},
    {"quarter clockwise r 10", {0, 10, 0}, {10, 0, 0}, -kZdQuarterCircleBulge, 0.01},
    {"shallow r 200", {0, 0, 0}, {40, 0, 0}, 0.05, 0.001},
    {"small r 0.5 at a coarse tolerance", {0.5, 0, 0}, {0, 0.5, 0}, kZdQuarterCircleBulge, 0.2},
    {"large coordinates", {1e5 + 30, 1e5, 0}, {1e5, 1e5 + 30, 0}, kZdQuarterCircleBulge, 0.01},
};

// The farthest any point of the polyline start, points..., end lies from the circle, inward
// (negative) and outward (positive), sampled along every facet.
std::pair<double, double> Stray(const zdArcSpan& arc, const std::vector<gePoint2>& inner) {
    gePoint3 centre;
    const double r = arc.RadiusAndCentre(&centre);
    // The caller passes just the points between the ends, so the ends are added here; without them
    // the first and last facets would go unmeasured.
    std::vector<gePoint2> all{arc.StartPoint2D()};
    all.insert(all.end(), inner.begin(), inner.end());
    all.push_back(arc.EndPoint2D());
    // Both start at 0, so a polyline lying wholly inside the circle reports an outward stray of 0
    // rather than a negative one.
    double in = 0.0, out = 0.0;
    for (size_t i = 1; i < all.size(); ++i) {
        // The 33 samples of a facet include its two ends and its middle, so both a vertex off the
        // circle and the deepest point of a chord are caught.
        for (int k = 0; k <= 32; ++k) {
            const double t = k / 32.0;
            const gePoint2 q(all[i - 1].x + t * (all[i].x - all[i - 1].x),
                             all[i - 1].y + t * (all[i].y - all[i - 1].y));
            const double d = std::hypot(q.x - centre.x, q.y - centre.y) - r;
            in = std::min(in, d);
            out = std::max(out, d);
        }
    }
    return {in, out};
}
} // namespace

TEST(zdArcSpan, FacetsStayWithinTheToleranceOnTheAskedSide) {
    for (const FacetCase& c : kFacetCases) {
        SCOPED_TRACE(c.name);
        const zdArcSpan arc(c.start, c.end, c.bulge);
        // Rounding grows with the coordinates, so the allowance does too: near 1e5 it is about
        // 1.4e-4, still small beside that case's tolerance of 0.01.
        const double slack = 1e-9 * (1.0 + std::hypot(c.start.x, c.start.y));
        std::vector<gePoint2> walk;
        // Stray adds the ends itself, so just the inner points are kept.
        for (const RecordedPoint& p : RecordFacets(arc, c.tol).points)
            if (p.position == zdPointPosition::Inner)
                walk.push_back(p.point.XY());
        const auto [walkIn, walkOut] = Stray(arc, walk);
        EXPECT_GE(walkIn, -c.tol - slack);
        // The walk's points lie on the circle and the chords between them inside it, so nothing
        // may stand out beyond rounding.
        EXPECT_LE(walkOut, slack);

        const auto [in, inOut] = Stray(arc, arc.FacetPoints(c.tol, zdFacetSide::Inside));
        EXPECT_GE(in, -c.tol - slack);
        EXPECT_LE(inOut, slack);

        const std::vector<gePoint2> outside = arc.FacetPoints(c.tol, zdFacetSide::Outside);
        // The bare chord lies inside the circle, so an outside polyline needs at least one point
        // between the ends, even where the tolerance would accept the chord.
        EXPECT_FALSE(outside.empty());
        const auto [outIn, out] = Stray(arc, outside);
        // The limits are mirrored here: no part may dip inside the circle, and the tolerance
        // applies outwards.
        EXPECT_GE(outIn, -slack);
        EXPECT_LE(out, c.tol + slack);
    }
}

} // namespace zdArcSpanTest
