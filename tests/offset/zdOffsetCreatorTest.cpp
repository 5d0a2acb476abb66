// Offsets of awkward input: micro loops, tiny arcs at a notch, shared edges, large coordinates.
// Distances are checked against the exact sides of the source outline.
#include "offset/zdOffsetCreator.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "offset/OffsetGeometryCheck.h"
#include "offset/zdVoronoiDiagram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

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
