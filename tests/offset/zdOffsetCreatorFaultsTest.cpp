// Offsets of awkward input: micro loops, tiny arcs at a notch, shared edges, large coordinates.
// Distances are checked against the exact sides of the source outline.
#include "offset/zdOffsetCreator.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "offset/OffsetGeometryCheck.h"
#include "offset/zdVoronoiDiagram.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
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
        zdVoronoiDiagram d(&g, true, true, true, true, true, false, nullptr);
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
    zdVoronoiDiagram d(&g, true, true, true, true, true, false, nullptr);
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
        zdVoronoiDiagram d(&g, true, true, true, true, true, false, nullptr);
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
    zdVoronoiDiagram d(&g, true, true, true, true, true, false, nullptr);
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
    zdVoronoiDiagram d(&g, true, true, true, true, true, false, nullptr);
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

} // namespace zdOffsetCreatorFaultsTest
