// Offsets of awkward input: micro loops, tiny arcs at a notch, shared edges, large coordinates.
// Distances are checked against the exact sides of the source outline.
#include "offset/zdOffsetCreator.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "offset/OffsetGeometryCheck.h"
#include "offset/ops/zdContourGroupOffsetting.h"
#include "offset/zdVoronoiDiagram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <vector>

namespace zdOffsetCreatorFaultsTest {

using namespace offsettest;

namespace {

constexpr double kTol = 0.01; // creator tolerance, mm

std::unique_ptr<zdContour> Polygon(const std::vector<gePoint2>& pts) {
    auto c = std::make_unique<zdContour>(0, 0.001);
    for (size_t i = 0; i < pts.size(); ++i)
        c->AddLine(pts[i], pts[(i + 1) % pts.size()]);
    return c;
}

// The offset lies inside the outline at the distance, in closed rings, and nothing else.
void ExpectClosedAtDistance(const zdContourGroup& source, const zdContourGroup& result, double distance,
                            double tol) {
    const std::vector<Side> sides = SidesOf(source);
    for (const zdContour* c : result.Contours()) {
        EXPECT_TRUE(c->IsClosed()) << "an open piece of " << c->Count() << " spans";
        EXPECT_FALSE(c->IsSinglePoint());
    }
    const Departure d = DepartureOf(sides, result, distance);
    EXPECT_LE(d.nearer, tol) << "at " << d.worstNear.x << ", " << d.worstNear.y;
    EXPECT_LE(d.further, tol);
}

} // namespace

TEST(zdOffsetCreator, MicroLoopAtACornerIsCleanedAway) {
    // After (10, 0) the outline steps to a point a hair outside and back up: a loop smaller than
    // the tolerance that crosses the bottom side.
    for (double loop : {1e-5, 1e-7, 3e-5}) {
        SCOPED_TRACE(loop);
        zdContourGroup g;
        g.AddTail(Polygon({{0, 0}, {10, 0}, {10 - loop, -loop}, {10, 10}, {0, 10}}).release());
        zdVoronoiDiagram d(&g,
                           zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(), .keepArcs = true});
        ASSERT_FALSE(d.IsFailed());
        EXPECT_NEAR(d.GetMaxRadius(), 5.0, kTol);
        zdOffsetCreator creator(true, kTol);
        auto r = creator.CreateOffset(1.0, false, &d);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->Count(), 1);
        ExpectClosedAtDistance(g, *r, 1.0, kTol);
        EXPECT_NEAR(std::fabs(r->GetHead()->GetSignedArea()), 64.0, 1e-3);
    }
}

namespace {

std::unique_ptr<zdContour> Outline(const std::vector<std::array<double, 5>>& spans) {
    auto c = std::make_unique<zdContour>(0, 0.001);
    for (const auto& s : spans) {
        const gePoint2 a(s[0], s[1]), b(s[2], s[3]);
        if (s[4] == 0.0)
            c->AddLine(a, b);
        else
            c->AddArc(a, b, s[4]);
    }
    return c;
}

// Passes at step, 2 step, ...: every ring closed and at its own pass's distance; returns the
// deepest pass found.
int ExpectPassesAtTheirDistances(const zdContourGroup& source, const zdContourGroup& result, double step,
                                 double tol) {
    const std::vector<Side> sides = SidesOf(source);
    int deepest = 0;
    for (const zdContour* c : result.Contours()) {
        EXPECT_TRUE(c->IsClosed());
        zdContourGroup ring(false);
        ring.AddTail(const_cast<zdContour*>(c));
        const std::vector<Sample> samples = SamplesOf(ring, 1);
        if (samples.empty())
            continue;
        const int pass = std::max(1, int(std::lround(DistanceToSides(sides, samples[0].p) / step)));
        deepest = std::max(deepest, pass);
        SCOPED_TRACE(pass);
        const Departure d = DepartureOf(sides, ring, pass * step);
        EXPECT_LE(d.nearer, tol) << "at " << d.worstNear.x << ", " << d.worstNear.y;
        EXPECT_LE(d.further, tol);
    }
    return deepest;
}

} // namespace

TEST(zdOffsetCreator, TinyArcAtANotchApexGivesOneClosedRing) {
    // The notch points into the region; its apex is an arc with a 0.013 chord, bulging into the
    // part.  Offset past its radius it vanishes: no circle about its centre, no open pieces.
    zdContourGroup g;
    g.AddTail(Outline({{4.32792169, 5.24371458, -4.5746763, 2.8854118, 0},
                       {-4.5746763, 2.8854118, -8.80900601, -4.36347535, -0.0793553144},
                       {-8.80900601, -4.36347535, -2.46981438, -3.38704873, 0},
                       {-2.46981438, -3.38704873, -2.39223046, -2.42718888, 0},
                       {-2.39223046, -2.42718888, -2.3794794, -2.42522484, 0.0305017929},
                       {-2.3794794, -2.42522484, -2.01664972, -3.31724771, 0},
                       {-2.01664972, -3.31724771, 4.32254191, -2.34082109, 0},
                       {4.32254191, -2.34082109, 4.32792169, 5.24371458, -0.106134543}})
                  .release());
    zdVoronoiDiagram d(&g, zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(), .keepArcs = true});
    ASSERT_FALSE(d.IsFailed());
    for (double distance : {0.160728649, 0.0877, 0.05, 0.2}) {
        SCOPED_TRACE(distance);
        zdOffsetCreator creator(true, kTol);
        auto r = creator.CreateOffset(distance, false, &d);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Count(), 1);
        ExpectClosedAtDistance(g, *r, distance, kTol);
    }
}

// A square with a V notch down from its top side whose apex is an arc with a 0.041 chord (six
// vertices).  Arcs shorter than the tolerance bulging either way: the offsets are one closed ring
// at the distance, never a circle about the arc's centre, and the passes exist.
TEST(zdOffsetCreator, TinyArcAtTheApexOfAVNotchKeepsOneRingAndPasses) {
    struct Row {
        const char* name;
        double bulge;
    };
    const Row rows[] = {
        {"clockwise", -0.0765}, {"anticlockwise", 0.0765}, {"nearly flat", -0.005}, {"half turn", -0.9}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        zdContourGroup g;
        g.AddTail(Outline({{0, 0, 10, 0, 0},
                           {10, 0, 10, 10, 0},
                           {10, 10, 5.0205, 4, 0},
                           {5.0205, 4, 4.9795, 4, row.bulge},
                           {4.9795, 4, 0, 10, 0},
                           {0, 10, 0, 0, 0}})
                      .release());
        zdVoronoiDiagram d(&g,
                           zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(), .keepArcs = true});
        ASSERT_FALSE(d.IsFailed());
        for (double distance : {0.0877, 0.02, 0.05, 0.2}) {
            SCOPED_TRACE(distance);
            zdOffsetCreator creator(true, kTol);
            auto r = creator.CreateOffset(distance, false, &d);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->Count(), 1);
            ExpectClosedAtDistance(g, *r, distance, kTol);
            auto passes = creator.CreateOffsets(distance, 1.0, 0.0, 2, 0.0, false, false, &d);
            ASSERT_TRUE(passes);
            EXPECT_FALSE(creator.WasCutShort());
            // The neck below the apex is 4 wide: two passes keep one ring each.
            EXPECT_EQ(passes->Count(), 2);
            for (const zdContour* c : passes->Contours())
                EXPECT_TRUE(c->IsClosed());
        }
    }
}

// At 4.78 the offset about the corner before a tiny arc ends past the start of the arc's own offset:
// that piece runs backwards, and joined by a line it made a spur 0.034 too near the outline.
TEST(zdOffsetCreator, NearlyVanishedRegionHasNoSpur) {
    zdContourGroup g;
    g.AddTail(Outline({{6.21411063, 1.03653806, 1.48545001, 5.39288647, -0.110443017},
                       {1.48545001, 5.39288647, -3.05357561, 9.40022731, 0},
                       {-3.05357561, 9.40022731, -8.1944692, 3.91263686, 0},
                       {-8.1944692, 3.91263686, -7.50287548, -1.15667979, 0},
                       {-7.50287548, -1.15667979, -4.07964881, -5.28265519, 0},
                       {-4.07964881, -5.28265519, 2.95361231, -7.20001802, 0.226422357},
                       {2.95361231, -7.20001802, 4.88841123, -2.61670292, 0.209537726},
                       {4.88841123, -2.61670292, 5.32291354, -1.41934125, 0},
                       {5.32291354, -1.41934125, 5.03366647, -0.618718584, 0},
                       {5.03366647, -0.618718584, 5.04422408, -0.589624892, -0.257361437},
                       {5.04422408, -0.589624892, 5.77960832, -0.160823614, 0},
                       {5.77960832, -0.160823614, 6.21411063, 1.03653806, 0}})
                  .release());
    zdVoronoiDiagram d(&g, zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(), .keepArcs = true});
    ASSERT_FALSE(d.IsFailed());
    for (int k = 1; k <= 8; ++k) {
        const double distance = 0.683340922 * k;
        SCOPED_TRACE(distance);
        zdOffsetCreator creator(true, kTol);
        auto r = creator.CreateOffset(distance, false, &d);
        ASSERT_TRUE(r);
        ExpectClosedAtDistance(g, *r, distance, kTol);
    }
}

// A notch into the region ends in a tiny arc whose far end is a corner with the next side.  At
// 4.62 the corner's circle touches the arc's offset from inside only past the point where the next
// side's offset crosses the arc's: the arc's offset ran on to that touching point, 0.094 too near
// the next side, and came back by a line.
TEST(zdOffsetCreator, OffsetPastATinyArcsCornerStopsAtTheNextSide) {
    zdContourGroup g;
    g.AddTail(Outline({{5.075590823, 1.423670305, 6.40355893, 7.007949786, 0.1291003337},
                       {6.40355893, 7.007949786, -3.306946072, 8.365112764, 0},
                       {-3.306946072, 8.365112764, -3.49085305, 3.044981987, 0},
                       {-3.49085305, 3.044981987, -6.031504283, -0.567896387, 0.1979947941},
                       {-6.031504283, -0.567896387, -4.994619449, -6.313921756, 0.2105144521},
                       {-4.994619449, -6.313921756, -3.319002343, -6.112929647, 0},
                       {-3.319002343, -6.112929647, -2.582688667, -5.369352196, 0},
                       {-2.582688667, -5.369352196, -2.560833018, -5.366730587, -0.2959916795},
                       {-2.560833018, -5.366730587, -1.669551749, -5.915076239, 0},
                       {-1.669551749, -5.915076239, 0.006065357249, -5.714084129, 0},
                       {0.006065357249, -5.714084129, 8.557750144, -3.2180436, 0.1658513193},
                       {8.557750144, -3.2180436, 5.075590823, 1.423670305, 0.1076626572}})
                  .release());
    zdVoronoiDiagram d(&g, zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(), .keepArcs = true});
    ASSERT_FALSE(d.IsFailed());
    for (double distance : {2.31165, 4.6233, 4.5, 4.7}) {
        SCOPED_TRACE(distance);
        zdOffsetCreator creator(true, kTol);
        auto r = creator.CreateOffset(distance, false, &d);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Count(), 1);
        ExpectClosedAtDistance(g, *r, distance, kTol);
    }
}

namespace {

using Spans = std::vector<std::array<double, 5>>;

// An outline about 1 mm across with two islands of arcs.  At twice 0.0591 the region between the
// outer arc from (0.2246, -0.2438) and the right island is a sliver: the arc's offset piece there
// runs backwards (its neighbours' curves cross first) and ends its path of the medial axis, and
// the piece that must take up its start lies on a later path.
const Spans kSliverOuter = {
    {0.47921453994453167, 0.085599430056642986, 0.16484974972990663, 0.21033126743527464, 0},
    {0.16484974972990663, 0.21033126743527464, 0.1289755252018655, 0.32732388097823534, 0},
    {0.1289755252018655, 0.32732388097823534, -0.154296915741019, 0.47431364899267647, 0},
    {-0.154296915741019, 0.47431364899267647, -0.21438379397737709, 0.24268139016348955,
     -0.033382832166429011},
    {-0.21438379397737709, 0.24268139016348955, -0.35616763475789204, 0.089974947603947836, 0},
    {-0.35616763475789204, 0.089974947603947836, -0.4000486388637372, -0.070927600298417437, 0},
    {-0.4000486388637372, -0.070927600298417437, -0.20043714115219588, -0.21776819754926074,
     0.21725971725568993},
    {-0.20043714115219588, -0.21776819754926074, -0.1104418194661053, -0.35555755802934952,
     -0.043401474541060109},
    {-0.1104418194661053, -0.35555755802934952, 0.1235549275348999, -0.46016201897509668,
     0.028805216096933817},
    {0.1235549275348999, -0.46016201897509668, 0.22463580864607105, -0.24379191641896117, 0},
    {0.22463580864607105, -0.24379191641896117, 0.33748127381001464, -0.064055214878989117,
     0.23817463746083117},
    {0.33748127381001464, -0.064055214878989117, 0.47921453994453167, 0.085599430056642986, 0}};
const Spans kSliverLeftIsland = {
    {-0.055144387634588392, 0.028222627596908603, -0.075963527817704157, -0.0079795729908144538, 0},
    {-0.075963527817704157, -0.0079795729908144538, -0.086120605004804618, -0.035362787830494576,
     0.24106103456669095},
    {-0.086120605004804618, -0.035362787830494576, -0.12170215553739278, -0.045714829788981802,
     -0.35874360962092477},
    {-0.12170215553739278, -0.045714829788981802, -0.16861535225139879, -0.030036038936200285,
     0.02843518336316031},
    {-0.16861535225139879, -0.030036038936200285, -0.15519078179287502, -0.0011908814489542674,
     -0.11857498775844144},
    {-0.15519078179287502, -0.0011908814489542674, -0.17646006227758984, 0.042231165747456681,
     0.27828415275125984},
    {-0.17646006227758984, 0.042231165747456681, -0.10280959108295702, 0.058761340796326424,
     0.028739153738107037},
    {-0.10280959108295702, 0.058761340796326424, -0.086421595166783771, 0.029969861420819845,
     -0.15671274764927756},
    {-0.086421595166783771, 0.029969861420819845, -0.055144387634588392, 0.028222627596908603, 0}};
const Spans kSliverRightIsland = {
    {0.18338029481396034, 0.032446057009844424, 0.17215355250218045, -0.0012633117099820014,
     -0.16121979705731981},
    {0.17215355250218045, -0.0012633117099820014, 0.14468909170578365, -0.02318637870921017,
     0.23972726427442467},
    {0.14468909170578365, -0.02318637870921017, 0.096205266942046092, -0.041322432303035041,
     -0.06869405579791954},
    {0.096205266942046092, -0.041322432303035041, 0.075358376491010182, -0.0066424857127082544,
     -0.24151354355577037},
    {0.075358376491010182, -0.0066424857127082544, 0.03698198852853981, 0.0017280606466071047,
     -0.040943412550083713},
    {0.03698198852853981, 0.0017280606466071047, 0.065453698818625061, 0.053142817523381569, 0},
    {0.065453698818625061, 0.053142817523381569, 0.11865625838313093, 0.076342119189911462,
     -0.20899892243857199},
    {0.11865625838313093, 0.076342119189911462, 0.14535911586212899, 0.066191635822480777,
     0.38917885820038939},
    {0.14535911586212899, 0.066191635822480777, 0.18338029481396034, 0.032446057009844424,
     0.2673710634282111}};

// The spans turned by quarter turns about the origin, or mirrored in the y axis (run backwards to
// keep the region on their left), and scaled.
Spans Placed(const Spans& spans, int quarterTurns, bool mirrored, double scale) {
    Spans out;
    if (mirrored) {
        // Mirroring and running backwards each flip an arc's turn: the bulge stays.
        for (auto s = spans.rbegin(); s != spans.rend(); ++s)
            out.push_back({-(*s)[2] * scale, (*s)[3] * scale, -(*s)[0] * scale, (*s)[1] * scale, (*s)[4]});
        return out;
    }
    for (auto s : spans) {
        for (int q = 0; q < quarterTurns; ++q)
            s = {-s[1], s[0], -s[3], s[2], s[4]};
        out.push_back({s[0] * scale, s[1] * scale, s[2] * scale, s[3] * scale, s[4]});
    }
    return out;
}

// The ways the outlines of a recorded fault are placed: turned, mirrored and in inches.
struct Placement {
    const char* name;
    int quarterTurns;
    bool mirrored;
    bool inMM;
};
constexpr Placement kPlacements[] = {{"as drawn", 0, false, true},  {"quarter turn", 1, false, true},
                                     {"half turn", 2, false, true}, {"three quarters", 3, false, true},
                                     {"mirrored", 0, true, true},   {"in inches", 0, false, false}};

// The outlines placed so and scaled (`unit` times `scale`), as one owning group.
std::unique_ptr<zdContourGroup> PlacedGroup(std::initializer_list<const Spans*> outlines,
                                            const Placement& placement, double scale) {
    const double unit = placement.inMM ? scale : scale / 25.4;
    auto g = std::make_unique<zdContourGroup>(true);
    for (const Spans* spans : outlines)
        g->AddTail(Outline(Placed(*spans, placement.quarterTurns, placement.mirrored, unit)).release());
    return g;
}

} // namespace

// A piece skipped for running backwards at the end of its path leaves its start to a piece on a
// later path: the ring closes there instead of staying open by the piece's length (0.011 here).
TEST(zdOffsetCreator, SkippedPieceAtTheEndOfAPathKeepsTheRingClosed) {
    constexpr double kDistanceMM = 0.059118624532385068;
    for (const Placement& row : kPlacements) {
        SCOPED_TRACE(row.name);
        const double unit = row.inMM ? 1.0 : 1.0 / 25.4;
        const auto placed = PlacedGroup({&kSliverOuter, &kSliverLeftIsland, &kSliverRightIsland}, row, 1.0);
        zdContourGroup& g = *placed;
        zdVoronoiDiagram d(
            &g, zdVoronoiDiagram::Options{.job = utJobContext::InUnits(row.inMM), .keepArcs = true});
        ASSERT_FALSE(d.IsFailed());
        const double distance = kDistanceMM * unit, tol = kTol * unit;
        for (int k : {1, 2}) {
            SCOPED_TRACE(k);
            zdOffsetCreator creator(row.inMM, tol);
            auto r = creator.CreateOffset(k * distance, false, &d);
            ASSERT_TRUE(r);
            ExpectClosedAtDistance(g, *r, k * distance, tol);
        }
        zdOffsetCreator creator(row.inMM, tol);
        auto passes = creator.CreateOffsets(distance, distance, 0.0, 0, 0.0, false, false, &d);
        ASSERT_TRUE(passes);
        EXPECT_FALSE(creator.WasCutShort());
        for (const zdContour* c : passes->Contours())
            EXPECT_TRUE(c->IsClosed()) << "an open piece of " << c->Count() << " spans";
    }
}

// Inches.  The last side is an arc of radius 2.076 (70 chords in the diagram) about a centre in the
// region, ending at a corner with the first side.  Near the centre the cell of the arc's end chord
// reaches past the arc's end by about a chord's length; at 2.0669 the arc's offset circle (radius
// 0.0093) is smaller than that, and the piece of the offset past the arc's end ran about the arc's
// centre instead of about its end: 0.0014 further than the distance, beside the next side's offset.
TEST(zdOffsetCreator, OffsetNearALargeArcsCentreRunsAboutTheArcsEnd) {
    constexpr double kTolInch = kTol / 25.4;
    constexpr double kStep = 0.295276; // inches; the seventh pass lies at 2.0669
    constexpr int kDeepPass = 7;
    zdContourGroup g;
    g.AddTail(Outline({{1.755861, 0.977813, 1.911487, 2.513117, 0.265665},
                       {1.911487, 2.513117, -1.823184, 2.868887, 0},
                       {-1.823184, 2.868887, -1.784674, 1.681577, -0.264792},
                       {-1.784674, 1.681577, -2.476888, -1.219881, 0},
                       {-2.476888, -1.219881, -2.326166, -3.019883, 0.068056},
                       {-2.326166, -3.019883, 1.647321, -2.473923, 0.230683},
                       {1.647321, -2.473923, 2.176292, -0.704328, 0},
                       {2.176292, -0.704328, 1.755861, 0.977813, 0.218778}})
                  .release());
    {
        SCOPED_TRACE("creator");
        zdVoronoiDiagram d(&g, zdVoronoiDiagram::Options{.job = utJobContext::Inches(), .keepArcs = true});
        ASSERT_FALSE(d.IsFailed());
        zdOffsetCreator creator(false, kTolInch);
        auto one = creator.CreateOffset(kDeepPass * kStep, false, &d);
        ASSERT_TRUE(one);
        ExpectClosedAtDistance(g, *one, kDeepPass * kStep, kTolInch);
        auto passes = creator.CreateOffsets(kStep, kStep, 0.0, 0, 0.0, false, false, &d);
        ASSERT_TRUE(passes);
        EXPECT_EQ(ExpectPassesAtTheirDistances(g, *passes, kStep, kTolInch), kDeepPass);
    }
    {
        SCOPED_TRACE("group");
        zdGroupOffsetOptions o;
        o.inMM = false;
        o.tolerance = kTolInch;
        o.distance = -kStep;
        o.stepover = kStep;
        zdContourGroupOffsetting ops(g);
        const zdGroupOffsetResult r = ops.OffsetWithOptions(o);
        ASSERT_EQ(r.status, zdGroupOffsetStatus::Done) << r.Reason();
        EXPECT_EQ(ExpectPassesAtTheirDistances(g, *r.contours, kStep, kTolInch), kDeepPass);
    }
}

// An outline about 0.5 mm across (the spans in twentieths of a millimetre) with two islands whose
// corners (-1.519, 0.097) and (1.222, -0.067) make a neck of clearance 0.06865 mm.  The right
// corner ends an arc bulging into the region: the arc's offset circle only touches the corner's
// circle, at the arc's end normal, which lies past the point where the walk crosses the neck's
// axis.  The corner's piece between the two runs backwards and is skipped.
namespace {

const Spans kNeckOuter = {{4.988, 0.653, -1.164, 6.264, 0},
                          {-1.164, 6.264, -5.017, -1.625, 0},
                          {-5.017, -1.625, 3.95, -3.196, 0},
                          {3.95, -3.196, 4.988, 0.653, 0}};
const Spans kNeckLeftIsland = {
    {-1.519, 0.097, -2.978, 0.379, 0}, {-2.978, 0.379, -1.777, 1.44, 0}, {-1.777, 1.44, -1.519, 0.097, 0}};
const Spans kNeckRightIsland = {{3.366, 0.478, 1.502, -0.649, 0},
                                {1.502, -0.649, 1.222, -0.067, -0.241},
                                {1.222, -0.067, 3.366, 0.478, 0}};

} // namespace

// Offset 0.0004 past the neck's clearance, the region parts at the neck, and the axis crossings on
// its two sides lie 0.015 apart: a ring above the neck and one below it (and a third below the
// right island).  The contour on the arc's side ended short of its crossing, within the tolerance
// of the other one, and ran on through the neck: the two were one piece, open by 0.015.
TEST(zdOffsetCreator, SkippedPieceBeforeANeckEndsItsRingAtTheNeck) {
    constexpr double kDistanceMM = 0.06905;
    for (const Placement& row : kPlacements) {
        SCOPED_TRACE(row.name);
        const double unit = row.inMM ? 1.0 : 1.0 / 25.4;
        const auto placed = PlacedGroup({&kNeckOuter, &kNeckLeftIsland, &kNeckRightIsland}, row, 0.05);
        zdContourGroup& g = *placed;
        zdVoronoiDiagram d(
            &g, zdVoronoiDiagram::Options{.job = utJobContext::InUnits(row.inMM), .keepArcs = true});
        ASSERT_FALSE(d.IsFailed());
        const double distance = kDistanceMM * unit, tol = kTol * unit;
        zdOffsetCreator creator(row.inMM, tol);
        auto r = creator.CreateOffset(distance, false, &d);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Count(), 3);
        ExpectClosedAtDistance(g, *r, distance, tol);
        // The third pass lies at the distance.
        auto passes = creator.CreateOffsets(distance / 3, distance / 3, 0.0, 0, 0.0, false, false, &d);
        ASSERT_TRUE(passes);
        EXPECT_FALSE(creator.WasCutShort());
        EXPECT_GE(ExpectPassesAtTheirDistances(g, *passes, distance / 3, tol), 3);
    }
}

namespace {

// A circle of four quarter arcs, its joints at the left, bottom, right and top.
std::unique_ptr<zdContour> QuarterArcCircle(const gePoint2& centre, double radius) {
    auto c = std::make_unique<zdContour>(0, 0.001);
    const double bulge = std::tan(std::numbers::pi / 8);
    const gePoint2 top(centre.x, centre.y + radius), left(centre.x - radius, centre.y);
    const gePoint2 bottom(centre.x, centre.y - radius), right(centre.x + radius, centre.y);
    c->AddArc(top, left, bulge);
    c->AddArc(left, bottom, bulge);
    c->AddArc(bottom, right, bulge);
    c->AddArc(right, top, bulge);
    return c;
}

} // namespace

// A round island of quarter arcs beside a square one, the distance from the round island's left
// joint along its radius falling short of the square island's side by `shortBy`: the square
// island's cell cuts across the thin cell the chords give the joint.  The offset point on the
// joint's radius was taken for where the arcs' pieces meet, though it lies nearer the square island
// than the distance: the ring round the round island ran from the crossing with the square island's
// offset down to it and a V-bit's last pass at the full depth cut into the square island's wall.
// With the round island above the square one and below it (the walk meets the cut side of the
// thin cell from either end), plain offsets and offsets that follow the axis (every point at least
// its depth from the outline).
TEST(zdOffsetCreator, JointOfArcsCutAcrossByAnotherSiteKeepsItsDistance) {
    constexpr double kDistance = 5.4, kRadius = 2.5;
    for (double shortBy : {0.02, 0.05, 0.1})
        for (double side : {1.0, -1.0})
            for (bool followAxis : {false, true}) {
                SCOPED_TRACE(testing::Message() << "short by " << shortBy << ", side " << side
                                                << (followAxis ? ", follows the axis" : ""));
                // The square island's near side lies at y = 30; the joint at x = 25.4 looks at x = 20.
                zdContourGroup g;
                g.AddTail(Polygon({{0, 0}, {60, 0}, {60, 60}, {0, 60}}).release());
                const double far = 30 - side * 10;
                g.AddTail(Polygon({{10, std::min(far, 30.0)},
                                   {30, std::min(far, 30.0)},
                                   {30, std::max(far, 30.0)},
                                   {10, std::max(far, 30.0)}})
                              .release());
                g.AddTail(
                    QuarterArcCircle({20 + kDistance + kRadius, 30 + side * (kDistance - shortBy)}, kRadius)
                        .release());
                zdVoronoiDiagram d(&g, zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(),
                                                                 .orient = true,
                                                                 .keepArcs = true});
                ASSERT_FALSE(d.IsFailed());
                zdOffsetCreator creator(true, kTol);
                auto r = creator.CreateOffset(kDistance, followAxis, &d);
                ASSERT_TRUE(r);
                const std::vector<Side> sides = SidesOf(g);
                double worst = 0.0;
                gePoint2 at;
                for (const Sample& s : SamplesOf(*r, 8)) {
                    const double nearer = (followAxis ? -s.z : kDistance) - DistanceToSides(sides, s.p);
                    if (nearer > worst) {
                        worst = nearer;
                        at = s.p;
                    }
                }
                EXPECT_LE(worst, kTol) << "at " << at.x << ", " << at.y;
            }
}

} // namespace zdOffsetCreatorFaultsTest
