// Rings whose two ends run past each other: at a joint of two nearly tangent arcs that turns
// concave while the arcs' chords turn convex, and at an island's joint offset by a tiny distance,
// the walk ended a ring on one offset curve and began it on the other.  The ring is cut where
// the two cross, through both entry points.
#include "offset/OffsetGeometryCheck.h"
#include "offset/OffsetPropertyShapes.h"
#include "offset/ops/zdContourGroupOffsetting.h"
#include "offset/zdCrossedRingEnds.h"
#include "offset/zdOffsetCreator.h"
#include "offset/zdVoronoiDiagram.h"

#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace zdOffsetCrossedEndsTest {

using namespace offsettest;

namespace {

constexpr double kMMPerInch = 25.4;

// Two parts 0.3 mm across (a generated outline at 0.05 of its size): the left one's arcs meet at
// (-0.181, -0.038) turning 3.6 degrees concave, with chords that turn convex.
const std::vector<std::vector<RawSide>> kNearTangentArcs = {
    {{{2.48317902301266, 0.36560262250896142}, {1.3166394331447253, 2.0669026126516141}, 0.29877096439928624},
     {{1.3166394331447253, 2.0669026126516141},
      {-0.51383879957682932, 2.9952368546989976},
      0.10363697146559264},
     {{-0.51383879957682932, 2.9952368546989976},
      {-3.2834635619177774, 0.94095662276938141},
      0.047410192853257316},
     {{-3.2834635619177774, 0.94095662276938141},
      {-3.6175248063323591, -0.7546240105123635},
      0.10777982680777098},
     {{-3.6175248063323591, -0.7546240105123635},
      {-2.3874962178115453, -3.1684192267143123},
      0.26263110875447576},
     {{-2.3874962178115453, -3.1684192267143123}, {0.34699443755827292, -2.4462136305894839}, 0},
     {{0.34699443755827292, -2.4462136305894839}, {2.4601509193947795, -1.7715669826074916}, 0},
     {{2.4601509193947795, -1.7715669826074916},
      {2.48317902301266, 0.36560262250896142},
      -0.10361917486328767}},
    {{{2.6454466305474753, -2.7925685850956068}, {4.5021688557931991, -2.7925685850956068}, 0},
     {{4.5021688557931991, -2.7925685850956068},
      {4.5021688557931991, 2.7925685850956068},
      0.10765259013559461},
     {{4.5021688557931991, 2.7925685850956068}, {2.6454466305474753, 2.7925685850956068}, 0},
     {{2.6454466305474753, 2.7925685850956068}, {2.6454466305474753, -2.7925685850956068}, 0}}};

// An outline with an island, offset in passes of 0.0027 inch at 0.05 of its size.
const std::vector<std::vector<RawSide>> kIslandOutline = {
    {{{7.0007184025834661, 3.7179696847861345},
      {3.8264468046947755, 3.3663567855384997},
      -0.16576066206430085},
     {{3.8264468046947755, 3.3663567855384997},
      {-0.90900267471451635, 9.6765053295175889},
      -0.031649513763645998},
     {{-0.90900267471451635, 9.6765053295175889}, {-4.215759810353684, 5.5252553097446233}, 0},
     {{-4.215759810353684, 5.5252553097446233}, {-8.5786918798609584, 2.7716886371835234}, 0},
     {{-8.5786918798609584, 2.7716886371835234},
      {-6.4746651557762132, -3.6053634595157011},
      -0.23221700582518956},
     {{-6.4746651557762132, -3.6053634595157011}, {-1.1655815020042937, -8.7328057144306239}, 0},
     {{-1.1655815020042937, -8.7328057144306239},
      {4.3722379979138797, -6.1056617573930243},
      0.19254363271471842},
     {{4.3722379979138797, -6.1056617573930243}, {7.5163538743815819, -4.1582995855240377}, 0},
     {{7.5163538743815819, -4.1582995855240377}, {7.0007184025834661, 3.7179696847861345}, 0}},
    {{{0.57607360292900633, -0.40603874746963176}, {1.0058689415739328, -0.64955319849131576}, 0},
     {{1.0058689415739328, -0.64955319849131576}, {0.41785724935813373, -1.6562943456640336}, 0},
     {{0.41785724935813373, -1.6562943456640336}, {-0.060002406589298979, -1.6351998397766423}, 0},
     {{-0.060002406589298979, -1.6351998397766423}, {-0.3196839116817492, -0.70400648737439775}, 0},
     {{-0.3196839116817492, -0.70400648737439775},
      {-1.2949682718567805, 0.00062789737108143173},
      -0.32675715869476629},
     {{-1.2949682718567805, 0.00062789737108143173},
      {-1.0685204765952436, 0.42818928408559881},
      0.098595967240795168},
     {{-1.0685204765952436, 0.42818928408559881}, {-0.08925141080689275, 0.16196427169697708}, 0},
     {{-0.08925141080689275, 0.16196427169697708}, {0.53342089557741557, 0.98893362376357019}, 0},
     {{0.53342089557741557, 0.98893362376357019}, {0.57607360292900633, -0.40603874746963176}, 0}}};

std::unique_ptr<zdContourGroup> Outline(const std::vector<std::vector<RawSide>>& raw, double scale,
                                        double contourTol) {
    GeneratedOutline o;
    o.contours = raw;
    return GroupOf(o, scale, contourTol);
}

// Every ring closed and within tol of `distance` (passes: of the nearest pass) from the outline.
void ExpectClosedAtDistance(const zdContourGroup& source, const zdContourGroup& result, double distance,
                            double tol, double stepover = 0.0) {
    const std::vector<Side> sides = SidesOf(source);
    for (const zdContour* ring : result.Contours()) {
        EXPECT_TRUE(ring->IsClosed())
            << "a ring from " << ring->StartPoint2D().x << ", " << ring->StartPoint2D().y << " to "
            << ring->EndPoint2D().x << ", " << ring->EndPoint2D().y;
        zdContourGroup one(false);
        one.AddTail(const_cast<zdContour*>(ring));
        double at = distance;
        if (stepover > 0.0) {
            const std::vector<Sample> first = SamplesOf(one, 1);
            ASSERT_FALSE(first.empty());
            const double k = std::round((DistanceToSides(sides, first[0].p) - distance) / stepover);
            at = distance + std::max(0.0, k) * stepover;
        }
        const Departure d = DepartureOf(sides, one, at);
        EXPECT_LE(d.nearer, tol) << "near " << d.worstNear.x << ", " << d.worstNear.y;
        EXPECT_LE(d.further, tol);
    }
}

} // namespace

TEST(zdOffsetCrossedEnds, NearTangentConcaveArcJointClosesTheOutwardRing) {
    auto group = Outline(kNearTangentArcs, 0.05, 0.001);
    zdGroupOffsetOptions o;
    o.distance = 0.84809233107950643;
    o.tolerance = 0.01;
    o.inMM = true;
    zdGroupOffsetResult r = zdContourGroupOffsetting(*group).OffsetWithOptions(o);
    ASSERT_EQ(r.status, zdGroupOffsetStatus::Done) << r.Reason();
    ASSERT_TRUE(r.contours);
    EXPECT_EQ(r.contours->Count(), 1);
    ExpectClosedAtDistance(*group, *r.contours, o.distance, o.tolerance);
}

TEST(zdOffsetCrossedEnds, IslandPassesAtATinyDistanceCloseEveryRing) {
    const double unit = 1.0 / kMMPerInch, tol = 0.01 * unit, d = 0.002673974013315181;
    auto group = Outline(kIslandOutline, 0.05 * unit, 0.001 * unit);
    zdVoronoiDiagram diagram(
        group.get(), zdVoronoiDiagram::Options{.job = utJobContext::InUnits(false), .keepArcs = true});
    ASSERT_FALSE(diagram.IsFailed());
    zdOffsetCreator creator(false, tol);
    std::unique_ptr<zdContourGroup> passes = creator.CreateOffsets(d, d, 0.0, 0, 0.0, false, false, &diagram);
    ASSERT_TRUE(passes);
    EXPECT_FALSE(creator.WasCutShort());
    ExpectClosedAtDistance(*group, *passes, d, tol, d);
}

// The cut itself: pieces whose first and last spans cross are cut there and closed, arcs keeping
// their circles; ends that only come near each other stay open.
TEST(zdOffsetCrossedEnds, CutsWhereTheEndSpansCross) {
    auto on = [](double degrees) {
        const double a = degrees * std::numbers::pi / 180.0;
        return gePoint2(std::cos(a), std::sin(a));
    };
    auto bulge = [](double degrees) { return std::tan(degrees * std::numbers::pi / 180.0 / 4.0); };
    // A unit circle's arcs from -110 degrees round to 180, then a line that crosses the first arc
    // at about -100.4 degrees.
    zdContour arcs(0, 0.001);
    ASSERT_TRUE(arcs.AddArc(on(-110), on(0), bulge(110)));
    ASSERT_TRUE(arcs.AddArc(on(0), on(90), bulge(90)));
    ASSERT_TRUE(arcs.AddArc(on(90), on(180), bulge(90)));
    ASSERT_TRUE(arcs.AddLine(on(180), gePoint2(0.0, -1.2)));
    ASSERT_FALSE(arcs.IsClosed());
    ASSERT_TRUE(zdCloseCrossedRingEnds(arcs));
    EXPECT_TRUE(arcs.IsClosed());
    EXPECT_EQ(arcs.Count(), 4);
    const auto* first = dynamic_cast<const zdArcSpan*>(arcs.GetFirstSpan());
    ASSERT_NE(first, nullptr);
    gePoint3 centre;
    EXPECT_NEAR(first->RadiusAndCentre(&centre), 1.0, 1e-12);
    EXPECT_NEAR(centre.x, 0.0, 1e-12);
    EXPECT_NEAR(centre.y, 0.0, 1e-12);
    EXPECT_NEAR(std::hypot(arcs.StartPoint2D().x, arcs.StartPoint2D().y), 1.0, 1e-12);
    EXPECT_NEAR(arcs.StartPoint2D().x, -1.0 + 2.0 / 2.44, 1e-9);

    // A square whose last side runs down past its first.
    zdContour lines(0, 0.001);
    ASSERT_TRUE(lines.AddLine(gePoint2(-0.1, 0.0), gePoint2(1.0, 0.0)));
    ASSERT_TRUE(lines.AddLine(gePoint2(1.0, 0.0), gePoint2(1.0, 1.0)));
    ASSERT_TRUE(lines.AddLine(gePoint2(1.0, 1.0), gePoint2(0.0, 1.0)));
    ASSERT_TRUE(lines.AddLine(gePoint2(0.0, 1.0), gePoint2(0.0, -0.1)));
    ASSERT_TRUE(zdCloseCrossedRingEnds(lines));
    EXPECT_TRUE(lines.IsClosed());
    EXPECT_EQ(lines.StartPoint2D(), gePoint2(0.0, 0.0));

    // The same square with a gap at its corner: nothing crosses, the piece stays open.
    zdContour gap(0, 0.001);
    ASSERT_TRUE(gap.AddLine(gePoint2(0.1, 0.0), gePoint2(1.0, 0.0)));
    ASSERT_TRUE(gap.AddLine(gePoint2(1.0, 0.0), gePoint2(1.0, 1.0)));
    ASSERT_TRUE(gap.AddLine(gePoint2(1.0, 1.0), gePoint2(0.0, 1.0)));
    ASSERT_TRUE(gap.AddLine(gePoint2(0.0, 1.0), gePoint2(0.0, 0.1)));
    EXPECT_FALSE(zdCloseCrossedRingEnds(gap));
    EXPECT_FALSE(gap.IsClosed());
    EXPECT_EQ(gap.StartPoint2D(), gePoint2(0.1, 0.0));
}

} // namespace zdOffsetCrossedEndsTest
