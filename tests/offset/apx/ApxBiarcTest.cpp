/*
 * Checks how a biarc, a pair of circular arcs joined smoothly, is built between two nodes that
 * each give a position and a direction. A table of end conditions drives the shape choice, and
 * each curved result goes through one tangency helper that recomputes distances and tangents from
 * the reported centres, radii and joint. Later tests set offsets on a built biarc before asking
 * about its parallel copies or whether it keeps an input segment; hit tests need no offsets. The
 * last group builds transitions that round the corner between two neighbouring elements.
 */
#include "offset/apx/ApxBiarc.h"
#include "offset/apx/ApxSeg.h"

#include "ApxElemTestNodes.h"

#include <gtest/gtest.h>

namespace ApxBiarcTest {

using namespace apx;
using apxtest::circleTangent;
using apxtest::node;

namespace {

constexpr double kEps = 1e-9;

void expectNear(Vec2 a, Vec2 b, double eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

// Every biarc must run through both nodes tangent to their directions and join its arcs smoothly.
void expectTangentBiarc(const ApxBiarc& b, Vec2 p0, Vec2 t0, Vec2 p1, Vec2 t1) {
    // The case table holds directions such as (1, 1) that are not of unit length, while
    // circleTangent returns unit vectors. Without this step the comparison by coordinates would
    // fail on length alone.
    t0 = normalised(t0);
    t1 = normalised(t1);
    // One circle carries the whole curve here, so both nodes are checked against the first centre
    // and there is no joint to test.
    if (b.shape() == ApxBiarc::kSingleArc) {
        EXPECT_NEAR(distance(b.firstCentre(), p0), b.firstRadius(), kEps);
        EXPECT_NEAR(distance(b.firstCentre(), p1), b.firstRadius(), kEps);
        expectNear(circleTangent(b.firstCentre(), p0, b.firstAnticlockwise()), t0);
        expectNear(circleTangent(b.firstCentre(), p1, b.firstAnticlockwise()), t1);
        return;
    }
    // A failed ASSERT leaves only this helper, not the calling test, so the table loop goes on
    // with its next case.
    ASSERT_TRUE(b.hasTwoArcs());
    EXPECT_NEAR(distance(b.firstCentre(), p0), b.firstRadius(), kEps);
    EXPECT_NEAR(distance(b.firstCentre(), b.joint()), b.firstRadius(), kEps);
    EXPECT_NEAR(distance(b.secondCentre(), b.joint()), b.secondRadius(), kEps);
    EXPECT_NEAR(distance(b.secondCentre(), p1), b.secondRadius(), kEps);
    expectNear(circleTangent(b.firstCentre(), p0, b.firstAnticlockwise()), t0);
    expectNear(circleTangent(b.secondCentre(), p1, b.secondAnticlockwise()), t1);
    // The tangents are compared in the direction of travel. Two circles that merely touch at the
    // joint but are run through in opposite senses would form a cusp and give opposite vectors,
    // which this rejects.
    expectNear(circleTangent(b.firstCentre(), b.joint(), b.firstAnticlockwise()),
               circleTangent(b.secondCentre(), b.joint(), b.secondAnticlockwise()));
}

struct BiarcCase {
    const char* name;
    Vec2 p0, t0, p1, t1;
    // Shape parameter handed to the constructor; it shifts the joint and leaves the end conditions
    // as they are.
    double x;
    int shape;
};

// Measure the chord and the end direction as angles from the start direction. MidRegion has its
// chord at 14 degrees, between 0 and the turn of 90; LowRegion has it at -7, below 0; HighRegion
// has it at 76, beyond the turn of 45. QuarterCircle has 45 against 90: a chord at exactly half
// the turn means that one circle fits both ends. Clockwise cases follow the same scheme mirrored.
const BiarcCase kBiarcCases[] = {
    {"StraightAhead", {0, 0}, {1, 0}, {5, 0}, {1, 0}, 0.0, ApxBiarc::kStraight},
    {"StraightBehind", {0, 0}, {1, 0}, {-5, 0}, {1, 0}, 0.0, ApxBiarc::kNone},
    {"CoincidentEnds", {1, 1}, {1, 0}, {1, 1}, {0, 1}, 0.0, ApxBiarc::kNone},
    {"ParallelOffset", {0, 0}, {1, 0}, {4, 2}, {1, 0}, 0.0, ApxBiarc::kParallel},
    {"QuarterCircle", {0, 0}, {1, 0}, {1, 1}, {0, 1}, 0.0, ApxBiarc::kSingleArc},
    {"HalfCircle", {0, 0}, {1, 0}, {0, 2}, {-1, 0}, 0.0, ApxBiarc::kSingleArc},
    {"MidRegion", {0, 0}, {1, 0}, {4, 1}, {0, 1}, 0.0, ApxBiarc::kMidArc},
    {"MidRegionPositiveX", {0, 0}, {1, 0}, {4, 1}, {0, 1}, 1.0, ApxBiarc::kMidArc},
    {"MidRegionNegativeX", {0, 0}, {1, 0}, {4, 1}, {0, 1}, -1.0, ApxBiarc::kMidArc},
    {"LowRegion", {0, 0}, {1, 0}, {4, -0.5}, {0, 1}, 0.0, ApxBiarc::kLowArc},
    {"HighRegion", {0, 0}, {1, 0}, {1, 4}, {1, 1}, 0.0, ApxBiarc::kHighArc},
    {"ClockwiseMid", {0, 0}, {1, 0}, {4, -1}, {0, -1}, 0.5, ApxBiarc::kMidArc},
    {"SShape", {0, 0}, {1, 0}, {4, 1}, {1, -0.3}, 0.0, ApxBiarc::kLowArc},
    {"RotatedAndMoved", {3, -2}, {0.6, 0.8}, {1, 3}, {-1, 0.2}, 0.5, ApxBiarc::kMidArc},
};

} // namespace

TEST(ApxBiarc, ShapesFollowTheEndConditions) {
    for (const BiarcCase& c : kBiarcCases) {
        SCOPED_TRACE(c.name);
        ApxBiarc b(node(c.p0, c.t0), node(c.p1, c.t1), c.x);
        EXPECT_EQ(b.shape(), c.shape);
        // A straight or single-arc result still counts as valid; only kNone, where the end lies
        // behind the start or on top of it, does not.
        EXPECT_EQ(b.isValid(false), c.shape != ApxBiarc::kNone);
        EXPECT_EQ(b.kind(), kKindBiarc);
        // Relies on the order of the shape constants: kNone and kStraight must not compare greater
        // than kStraight, and the shapes with arcs must. A new shape without arcs placed above it
        // would be sent to the tangency helper and fail there.
        if (c.shape > ApxBiarc::kStraight)
            expectTangentBiarc(b, c.p0, c.t0, c.p1, c.t1);
    }
}

TEST(ApxBiarc, ParallelDirectionsGiveEqualArcsMeetingAtTheMidpoint) {
    // Chord (4, 2): radius l / (4 |h|) with l = sqrt(20) and the local height 2 / l gives 2.5.
    ApxBiarc b(node({0, 0}, {1, 0}), node({4, 2}, {1, 0}), 0.0);
    ASSERT_EQ(b.shape(), ApxBiarc::kParallel);
    EXPECT_NEAR(b.firstRadius(), 2.5, kEps);
    EXPECT_NEAR(b.secondRadius(), 2.5, kEps);
    expectNear(b.joint(), {2, 1});
    // The path first bends left about (0, 2.5), then right about (4, -0.5). Both centres are 2.5
    // from the joint (2, 1), and the opposite senses bring the direction back to +x.
    EXPECT_TRUE(b.firstAnticlockwise());
    EXPECT_FALSE(b.secondAnticlockwise());
}

TEST(ApxBiarc, SingleArcsHaveTheCircleRadius) {
    ApxBiarc quarter(node({0, 0}, {1, 0}), node({1, 1}, {0, 1}), 0.0);
    EXPECT_NEAR(quarter.firstRadius(), 1.0, kEps);
    // Going along +x and turning left puts the centre straight above the start, one radius away.
    expectNear(quarter.firstCentre(), {0, 1});
    ApxBiarc half(node({0, 0}, {1, 0}), node({0, 2}, {-1, 0}), 0.0);
    EXPECT_NEAR(half.firstRadius(), 1.0, kEps); // half the chord
    EXPECT_TRUE(half.firstAnticlockwise());
}

// Both biarcs start at the origin along +x, so the second is the first reflected in the x axis.
// Reflection keeps radii and x coordinates, negates y and swaps the sense of both arcs. The same
// shape parameter must therefore give mirrored results without a change of sign.
TEST(ApxBiarc, ClockwiseBiarcMirrorsTheAnticlockwiseOne) {
    ApxBiarc up(node({0, 0}, {1, 0}), node({4, 1}, {0, 1}), 0.3);
    ApxBiarc down(node({0, 0}, {1, 0}), node({4, -1}, {0, -1}), 0.3);
    ASSERT_EQ(up.shape(), down.shape());
    EXPECT_NEAR(up.firstRadius(), down.firstRadius(), kEps);
    EXPECT_NEAR(up.secondRadius(), down.secondRadius(), kEps);
    expectNear(up.firstCentre(), {down.firstCentre().x, -down.firstCentre().y});
    expectNear(up.joint(), {down.joint().x, -down.joint().y});
    EXPECT_NE(up.firstAnticlockwise(), down.firstAnticlockwise());
    EXPECT_NE(up.secondAnticlockwise(), down.secondAnticlockwise());
}

TEST(ApxBiarc, ShapeParameterMovesTheJointAngle) {
    // End (4, 1), end direction straight up: chord angle alpha = atan(1/4), turn theta = 90 degrees.
    const double alpha = std::atan2(1.0, 4.0);
    const double theta = 3.141592653589793 / 2.0;
    // gamma is the direction of travel at the joint. With alpha at about 14.04 degrees, x = 0
    // gives 14.04, x = 1 gives 18.25 and x = -1 gives 18.25 - 27 = -8.75, so a negative x can make
    // the first arc turn clockwise although the whole path turns left.
    struct {
        double x;
        double gamma;
    } const cases[] = {{0.0, alpha}, {1.0, 1.3 * alpha}, {-1.0, 1.3 * alpha - 0.3 * theta}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        ApxBiarc b(node({0, 0}, {1, 0}), node({4, 1}, {0, 1}), c.x);
        ASSERT_EQ(b.shape(), ApxBiarc::kMidArc);
        const Vec2 tj = circleTangent(b.firstCentre(), b.joint(), b.firstAnticlockwise());
        // The start direction is +x, so the absolute angle of the joint tangent is already the
        // angle from the start direction.
        EXPECT_NEAR(std::atan2(tj.y, tj.x), c.gamma, 1e-9);
    }
}

TEST(ApxBiarc, OffsetCopiesDisappearWhenTheirRadiusVanishes) {
    // Anticlockwise arc of radius 5: the copy at +5 (towards the centre) has no radius left.
    ApxBiarc ccw({0, 5}, node({0, 0}, {1, 0}), node({5, 5}, {0, 1}), true);
    // The first offset places the upper copy and the second the lower one. Positive values lie to
    // the left of the direction of travel, which is towards the centre on an anticlockwise arc and
    // away from it on a clockwise one.
    ccw.setOffsets(5.0, -1.0);
    EXPECT_FALSE(ccw.copyValid(0));
    EXPECT_TRUE(ccw.copyValid(1));
    // The lower copy lies outside the arc with radius 5 + 1 = 6, so its start is one unit below
    // the origin.
    expectNear(ccw.lowerStart(), {0, -1});
    // The clockwise arc gets radius 10 at +5.
    ApxBiarc cw({0, -5}, node({0, 0}, {1, 0}), node({5, -5}, {0, -1}), false);
    cw.setOffsets(5.0, -1.0);
    EXPECT_TRUE(cw.copyValid(0));
    expectNear(cw.upperStart(), {0, 5});
    EXPECT_NEAR(distance(cw.upperEnd(), {0, -5}), 10.0, kEps);
}

TEST(ApxBiarc, TwoArcCopiesShareTheirJoint) {
    ApxBiarc b(node({0, 0}, {1, 0}), node({4, 1}, {0, 1}), 0.0);
    b.setOffsets(0.2, -0.2);
    // Two arcs with an upper and a lower copy each make four copies to check.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(b.copyValid(i));
    EXPECT_NEAR(distance(b.upperStart(), {0, 0}), 0.2, kEps);
    EXPECT_NEAR(distance(b.upperJoint(), b.joint()), 0.2, kEps);
    // The joint direction at x = 0 lies between the start and end directions, so both arcs turn
    // left and the upper copy shortens both radii by 0.2. The arcs share their normal at the
    // joint, which is why one displaced point lies on both copies.
    EXPECT_NEAR(distance(b.upperJoint(), b.firstCentre()), b.firstRadius() - 0.2, kEps);
    EXPECT_NEAR(distance(b.upperJoint(), b.secondCentre()), b.secondRadius() - 0.2, kEps);
    EXPECT_NEAR(distance(b.lowerEnd(), {4, 1}), 0.2, kEps);
}

TEST(ApxBiarc, KeepsSegmentsBetweenItsCopies) {
    ApxBiarc b(node({0, 0}, {1, 0}), node({1, 1}, {0, 1}), 0.0); // quarter circle about (0, 1)
    b.setOffsets(0.1, -0.1);
    const Vec2 c{0, 1};
    // The copies have radii 0.9 and 1.1, and the arc covers the angles from -90 to 0 degrees about
    // c. Radii 1.05 and 0.95 lie between the copies.
    EXPECT_TRUE(b.keepsSegment(c + apxtest::polar(1.05, -80), c + apxtest::polar(0.95, -70)));
    // The second point at radius 0.8 has crossed the inner copy; in the next check the first point
    // at 1.2 lies beyond the outer one. One end outside is enough to refuse the segment.
    EXPECT_FALSE(b.keepsSegment(c + apxtest::polar(1.05, -80), c + apxtest::polar(0.8, -30)));
    EXPECT_FALSE(b.keepsSegment(c + apxtest::polar(1.2, -60), c + apxtest::polar(1.0, -30)));
}

TEST(ApxBiarc, HitsLineAndArcPieces) {
    ApxBiarc b(node({0, 0}, {1, 0}), node({4, 1}, {0, 1}), 0.0);
    EXPECT_TRUE(b.hitsPiece(BandPiece::makeLine(nullptr, {2, -1}, {2, 3})));
    EXPECT_FALSE(b.hitsPiece(BandPiece::makeLine(nullptr, {-1, 1}, {-1, 3})));
    // Run anticlockwise, this half circle goes over the top through (2, 1) and crosses the biarc.
    // The same end points run clockwise, as in the next check, stay at y = -0.5 or below and miss
    // it, so the sense of a piece matters.
    EXPECT_TRUE(b.hitsPiece(BandPiece::makeArc(nullptr, {3.5, -0.5}, {0.5, -0.5}, {2, -0.5}, true)));
    EXPECT_FALSE(b.hitsPiece(BandPiece::makeArc(nullptr, {3.5, -0.5}, {0.5, -0.5}, {2, -0.5}, false)));
    EXPECT_FALSE(b.hitsPiece(BandPiece::makeArc(nullptr, {10.5, 0}, {9.5, 0}, {10, 0}, true)));
    EXPECT_FALSE(b.hitsPiece(BandPiece::makePoint(nullptr, {2, 0})));
    ApxBiarc none(node({0, 0}, {1, 0}), node({-5, 0}, {1, 0}), 0.0);
    // The piece crosses the straight line between the two nodes at (-2, 0), yet a biarc without a
    // shape has no curve to hit.
    EXPECT_FALSE(none.hitsPiece(BandPiece::makeLine(nullptr, {-2, -1}, {-2, 1})));
}

TEST(ApxBiarc, TransitionBetweenTwoSegmentsStartsTheSameDistanceEitherSide) {
    ApxSeg s(node({0, 0}, {1, 0}), node({10, 0}, {1, 0}), 0.0);
    ApxSeg n(node({10, 0}, {0, 1}), node({10, 4}, {0, 1}), 0.0);
    auto t = ApxBiarc::buildTransition(s, n, 0.5, true);
    ASSERT_TRUE(t);
    // The setback is 0.5 times the shorter segment: 0.5 * min(10, 4) = 2. Equal setbacks on both
    // sides of the corner are what let a single arc fit.
    expectNear(t->startPos(), {8, 0});
    expectNear(t->endPos(), {10, 2});
    const auto& b = dynamic_cast<const ApxBiarc&>(*t);
    EXPECT_EQ(b.shape(), ApxBiarc::kSingleArc);
    expectTangentBiarc(b, {8, 0}, {1, 0}, {10, 2}, {0, 1});
    // The flag gives the order along the path: true means that the first argument comes first. For
    // this pair the other order yields no transition.
    EXPECT_FALSE(ApxBiarc::buildTransition(s, n, 0.5, false));
}

TEST(ApxBiarc, FilletBetweenASegmentAndAnArc) {
    // The segment runs along +x to the origin; the arc leaves it straight up, clockwise about (5, 0).
    ApxSeg s(node({-10, 0}, {1, 0}), node({0, 0}, {1, 0}), 0.0);
    ApxBiarc arc({5, 0}, node({0, 0}, {0, 1}), node({5, 5}, {1, 0}), false);
    auto t = ApxBiarc::buildTransition(s, arc, 0.5, true);
    ASSERT_TRUE(t);
    const auto& f = dynamic_cast<const ApxBiarc&>(*t);
    EXPECT_EQ(f.shape(), ApxBiarc::kSingleArc);
    // The fillet's centre is 2.5 above the segment and 5 + 2.5 = 7.5 from (5, 0), which puts it at
    // x = 5 - sqrt(7.5^2 - 2.5^2), about -2.07. The fillet thus leaves the segment at (-2.07, 0)
    // and meets the arc near (0.29, 1.67).
    EXPECT_NEAR(f.firstRadius(), 2.5, kEps); // half the arc's radius, shorter than the segment
    EXPECT_NEAR(f.startPos().y, 0.0, kEps);  // on the segment
    EXPECT_LT(f.startPos().x, 0.0);
    EXPECT_NEAR(distance(f.endPos(), {5, 0}), 5.0, kEps); // on the arc
    EXPECT_NEAR(distance(f.firstCentre(), f.endPos()), 2.5, kEps);
    expectNear(circleTangent(f.firstCentre(), f.startPos(), f.firstAnticlockwise()), {1, 0});
    expectNear(circleTangent(f.firstCentre(), f.endPos(), f.firstAnticlockwise()),
               circleTangent({5, 0}, f.endPos(), false));

    // The mirrored order: the arc comes first and ends where the segment starts.
    ApxBiarc arc2({5, 0}, node({5, 5}, {-1, 0}), node({0, 0}, {0, -1}), true);
    ApxSeg s2(node({0, 0}, {-1, 0}), node({-10, 0}, {-1, 0}), 0.0);
    // The segment stays the first argument although it comes second along the path; the false flag
    // says so. The fillet then starts on the arc and ends on the segment.
    auto t2 = ApxBiarc::buildTransition(s2, arc2, 0.5, false);
    ASSERT_TRUE(t2);
    const auto& f2 = dynamic_cast<const ApxBiarc&>(*t2);
    EXPECT_NEAR(distance(f2.startPos(), {5, 0}), 5.0, kEps);
    EXPECT_NEAR(f2.endPos().y, 0.0, kEps);
    expectNear(circleTangent(f2.firstCentre(), f2.endPos(), f2.firstAnticlockwise()), {-1, 0});
}

TEST(ApxBiarc, NoFilletForSmoothCornersOrTooShortSegments) {
    ApxSeg s(node({-10, 0}, {1, 0}), node({0, 0}, {1, 0}), 0.0);
    ApxBiarc smooth({0, 5}, node({0, 0}, {1, 0}), node({5, 5}, {0, 1}), true);
    // Segment and arc both run along +x where they meet, so there is no corner to round and the
    // result is null.
    EXPECT_FALSE(ApxBiarc::buildTransition(s, smooth, 0.5, true));
    // A segment of no length gives a fillet of no radius.
    ApxSeg dot(node({0, 0}, {1, 0}), node({0, 0}, {1, 0}), 0.0);
    ApxBiarc arc({5, 0}, node({0, 0}, {0, 1}), node({5, 5}, {1, 0}), false);
    EXPECT_FALSE(ApxBiarc::buildTransition(dot, arc, 0.5, true));
}

} // namespace ApxBiarcTest
