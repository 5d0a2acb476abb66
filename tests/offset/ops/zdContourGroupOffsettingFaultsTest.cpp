// The group offset through its options: the caller's tolerance bounds the error on both sides,
// arcs stay arcs, a null result always says why.
#include "offset/ops/zdContourGroupOffsetting.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "offset/OffsetGeometryCheck.h"
#include "util/utAppServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace zdContourGroupOffsettingFaultsTest {

using namespace offsettest;

namespace {

constexpr double kTolMM = 0.01;

std::unique_ptr<zdContourGroup> PolygonGroup(const std::vector<gePoint2>& pts, double tol = 0.001) {
    auto g = std::make_unique<zdContourGroup>(true);
    auto c = std::make_unique<zdContour>(0, tol);
    for (size_t i = 0; i < pts.size(); ++i)
        c->AddLine(pts[i], pts[(i + 1) % pts.size()]);
    g->AddTail(c.release());
    return g;
}

zdGroupOffsetOptions Options(double distance, double tol = kTolMM) {
    zdGroupOffsetOptions o;
    o.distance = distance;
    o.tolerance = tol;
    o.inMM = true;
    return o;
}

// Every point of the result (exact arcs) and every facet point at the contours' own tolerance lies
// within tol of |distance|, and never nearer.
void ExpectAtDistance(const zdContourGroup& source, const zdContourGroup& result, double distance,
                      double tol) {
    const std::vector<Side> sides = SidesOf(source);
    const Departure exact = DepartureOf(sides, result, std::fabs(distance));
    EXPECT_LE(exact.nearer, tol) << "near " << exact.worstNear.x << ", " << exact.worstNear.y;
    EXPECT_LE(exact.further, tol);
    for (const zdContour* c : result.Contours()) {
        EXPECT_TRUE(c->IsClosed());
        EXPECT_LE(c->Tolerance(), tol) << "later facetting would use a looser tolerance";
        std::vector<gePoint2> facets;
        const int n = c->GetPolygon(facets, c->Tolerance());
        for (int i = 0; i < n; ++i)
            EXPECT_GE(DistanceToSides(sides, facets[i]), std::fabs(distance) - tol)
                << "facet point " << facets[i].x << ", " << facets[i].y;
    }
}

} // namespace

TEST(zdContourGroupOffsetting, FilletAboutAReflexVertexKeepsTheDistance) {
    // A 50 x 30 rectangle whose top dips to a reflex vertex, offset inwards by a 6 mm cutter's
    // radius: the fillet about the vertex is an arc (its sagitta 0.04 mm), not a chord or a corner.
    for (double dip : {4.589, 4.0, 2.0, 8.0}) {
        SCOPED_TRACE(dip);
        auto g = PolygonGroup({{0, 0}, {50, 0}, {50, 30}, {25, 30 - dip}, {0, 30}});
        zdContourGroupOffsetting ops(*g);
        zdGroupOffsetResult r = ops.OffsetWithOptions(Options(-3.0));
        ASSERT_TRUE(r.contours) << r.Reason();
        EXPECT_EQ(r.status, zdGroupOffsetStatus::Done);
        ASSERT_EQ(r.contours->Count(), 1);
        ExpectAtDistance(*g, *r.contours, 3.0, kTolMM);
        // A loose tolerance may cost facets, never the side of the arc.
        zdGroupOffsetResult loose = ops.OffsetWithOptions(Options(-3.0, 0.1));
        ASSERT_TRUE(loose.contours) << loose.Reason();
        EXPECT_LE(DepartureOf(SidesOf(*g), *loose.contours, 3.0).nearer, 1e-6);
    }
}

TEST(zdContourGroupOffsetting, ShallowArcSideOffsetOutwardsStaysOutside) {
    // A 2.68 x 5 block whose bottom is a shallow outward arc (radius about 20, sweep 7.7 degrees),
    // offset outwards by 0.03: the offset arc's sagitta is below the old 0.05 mm tolerance.
    for (double tol : {0.01, 0.001, 0.05}) {
        SCOPED_TRACE(tol);
        auto g = std::make_unique<zdContourGroup>(true);
        auto c = std::make_unique<zdContour>(0, 0.001);
        const double bulge = -std::tan(7.7 * std::numbers::pi / 180.0 / 4.0);
        c->AddArc(gePoint2(0, 0), gePoint2(2.68, 0), bulge); // clockwise: bulges down, outwards
        c->AddLine(gePoint2(2.68, 0), gePoint2(2.68, 5));
        c->AddLine(gePoint2(2.68, 5), gePoint2(0, 5));
        c->AddLine(gePoint2(0, 5), gePoint2(0, 0));
        g->AddTail(c.release());
        zdContourGroupOffsetting ops(*g);
        zdGroupOffsetResult r = ops.OffsetWithOptions(Options(0.03, tol));
        ASSERT_TRUE(r.contours) << r.Reason();
        ASSERT_EQ(r.contours->Count(), 1);
        ExpectAtDistance(*g, *r.contours, 0.03, tol);
        EXPECT_LE(DepartureOf(SidesOf(*g), *r.contours, 0.03).nearer, 1e-6);
    }
}

TEST(zdContourGroupOffsetting, InchJobsTakeTheToleranceInInches) {
    auto g = PolygonGroup({{0, 0}, {2, 0}, {2, 1.2}, {1, 1.2 - 0.18}, {0, 1.2}}, 0.0001);
    zdGroupOffsetOptions o = Options(-0.125, 0.0004);
    o.inMM = false;
    zdContourGroupOffsetting ops(*g);
    zdGroupOffsetResult r = ops.OffsetWithOptions(o);
    ASSERT_TRUE(r.contours) << r.Reason();
    ExpectAtDistance(*g, *r.contours, 0.125, 0.0004);
}

TEST(zdContourGroupOffsetting, NullResultsSayWhy) {
    struct Case {
        const char* name;
        double distance;
        double tolerance;
        bool empty;
        zdGroupOffsetStatus status;
    };
    const Case cases[] = {
        {"nothing left", -6.0, kTolMM, false, zdGroupOffsetStatus::ZeroSize},
        {"empty group", -1.0, kTolMM, true, zdGroupOffsetStatus::EmptySource},
        {"zero tolerance", -1.0, 0.0, false, zdGroupOffsetStatus::BadTolerance},
        {"NaN tolerance", -1.0, std::nan(""), false, zdGroupOffsetStatus::BadTolerance},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = c.empty ? std::make_unique<zdContourGroup>(true)
                         : PolygonGroup({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
        zdContourGroupOffsetting ops(*g);
        zdGroupOffsetResult r = ops.OffsetWithOptions(Options(c.distance, c.tolerance));
        EXPECT_FALSE(r.contours);
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(std::string(r.Reason()).empty());
    }
}

TEST(zdContourGroupOffsetting, FollowTheAxisHoldsTheClearanceWithinTheCallersTolerance) {
    // A V-carve path through the group offset: depth = clearance within the tolerance, also beside
    // arcs, where the clearance bends.
    auto g = std::make_unique<zdContourGroup>(true);
    auto c = std::make_unique<zdContour>(0, 0.001);
    const std::vector<gePoint2> pts = {{0, 0},   {4, 0},  {5, 3}, {6, 0},  {10, 0},
                                       {10, 10}, {6, 10}, {5, 7}, {4, 10}, {0, 10}};
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i == 4)
            c->AddArc(pts[i], pts[i + 1], 0.3);
        else
            c->AddLine(pts[i], pts[(i + 1) % pts.size()]);
    }
    g->AddTail(c.release());
    const std::vector<Side> sides = SidesOf(*g);
    for (double tol : {0.01, 0.002}) {
        SCOPED_TRACE(tol);
        zdGroupOffsetOptions o = Options(-4.0, tol);
        o.followAxis = true;
        zdContourGroupOffsetting ops(*g);
        zdGroupOffsetResult r = ops.OffsetWithOptions(o);
        ASSERT_TRUE(r.contours) << r.Reason();
        double worst = 0.0;
        for (const Sample& s : SamplesOf(*r.contours, 8)) {
            const double clearance = std::min(DistanceToSides(sides, s.p), 4.0);
            if (s.z > -1e-9 || s.z < -4.0 - tol)
                continue; // the lifted surface runs and the ring at the distance
            worst = std::max(worst, std::fabs(-s.z - clearance));
        }
        EXPECT_LE(worst, tol);
    }
}

TEST(zdContourGroupOffsetting, OpenVectorsTakeTheJobsUnitsNotTheProcessFlag) {
    // An open vector offset to one side: the job's units and tolerance decide, whatever
    // the process-wide flag says.
    struct Case {
        const char* name;
        bool jobInMM;
        bool flagInMM;
        double distance;
        double tolerance;
    };
    const Case cases[] = {
        {"inch job, flag in mm", false, true, 0.125, kZdGroupOffsetToleranceInch},
        {"mm job, flag in inches", true, false, 3.0, kZdGroupOffsetToleranceMM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetAppInMM(c.flagInMM);
        const double length = c.distance * 16.0;
        zdContourGroup g(true);
        auto open = std::make_unique<zdContour>(0, c.tolerance / 10.0);
        open->AddLine(gePoint2(0, 0), gePoint2(length, 0));
        open->AddLine(gePoint2(length, 0), gePoint2(length, length / 2.0));
        g.AddTail(open.release());
        zdGroupOffsetOptions o = Options(c.distance, c.tolerance);
        o.inMM = c.jobInMM;
        zdGroupOffsetResult r = zdContourGroupOffsetting(g).OffsetOpenAndClosed(o);
        ASSERT_TRUE(r.contours) << r.Reason();
        const std::vector<Side> sides = SidesOf(g);
        for (const zdContour* piece : r.contours->Contours())
            EXPECT_LE(piece->Tolerance(), c.tolerance) << "the offset kept the process flag's tolerance";
        for (const Sample& s : SamplesOf(*r.contours, 8))
            EXPECT_NEAR(DistanceToSides(sides, s.p), c.distance, c.tolerance);
    }
    SetAppInMM(true);
}

} // namespace zdContourGroupOffsettingFaultsTest
