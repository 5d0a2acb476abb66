// The polygon offset behind plain group offsets: never nearer the outline than the distance, at
// most half the tolerance further, and arcs where the offset follows a circle (a source arc's
// offset or the round corner about a convex vertex), as lines and arcs only.
#include "offset/ops/zdPolygonGroupOffset.h"

#include "OpsTestShapes.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpan.h"
#include "offset/OffsetGeometryCheck.h"
#include "util/zdProgress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace zdPolygonGroupOffsetTest {

using namespace offsettest;

namespace {

std::unique_ptr<zdContourGroup> Circle(double r) {
    auto g = std::make_unique<zdContourGroup>(true);
    g->AddTail(zdContour::CreateCircle(0, 0, r, 0.001, 0.0).release());
    return g;
}

// A square of `size` with its lower left corner at `corner`.
std::unique_ptr<zdContourGroup> Square(double size, double corner = 0.0) {
    auto g = std::make_unique<zdContourGroup>(true);
    auto c = std::make_unique<zdContour>(0, 0.001);
    const double a = corner, b = corner + size;
    c->AddLine(gePoint2(a, a), gePoint2(b, a));
    c->AddLine(gePoint2(b, a), gePoint2(b, b));
    c->AddLine(gePoint2(b, b), gePoint2(a, b));
    c->AddLine(gePoint2(a, b), gePoint2(a, a));
    g->AddTail(c.release());
    return g;
}

// A square of `size` about the origin with a circular hole of `radius` (clockwise: the region on
// its left).
std::unique_ptr<zdContourGroup> SquareWithHole(double size, double radius) {
    auto g = Square(size, -size / 2);
    auto hole = zdContour::CreateCircle(0, 0, radius, 0.001, 0.0);
    hole->Reverse();
    g->AddTail(hole.release());
    return g;
}

struct Case {
    const char* name;
    std::function<std::unique_ptr<zdContourGroup>()> outline; // oriented: region on the left
    double distance;                                          // signed, positive outwards
    double tolerance;
    int rings;
    int arcs; // at least this many arc spans
};

const Case kCases[] = {
    {"CircleOutwards", [] { return Circle(5.0); }, 1.5, 0.01, 1, 4},
    {"CircleInwards", [] { return Circle(5.0); }, -1.5, 0.01, 1, 4},
    {"CircleInwardsLooseTolerance", [] { return Circle(5.0); }, -1.5, 0.5, 1, 4},
    {"SquareOutwardsRoundsItsCorners", [] { return Square(10.0); }, 2.0, 0.01, 1, 4},
    {"SquareInwardsKeepsItsCorners", [] { return Square(10.0); }, -2.0, 0.01, 1, 0},
    {"LetterWithIslandInwards", [] { return opstest::letterWithIsland(); }, -0.5, 0.01, 2, 2},
    {"LetterWithIslandOutwards", [] { return opstest::letterWithIsland(); }, 0.5, 0.01, 1, 2},
    {"LetterWithIslandInches", [] { return opstest::letterWithIsland(); }, -0.5, 0.01 / 25.4, 2, 2},
    // Offsets of many facet lengths towards an arc's centre: the facets' offsets join directly.
    {"LargeCircleInwardsNearItsCentre", [] { return Circle(1000.0); }, -850.0, 0.01, 1, 4},
    {"HoleShrinksNearItsCentre", [] { return SquareWithHole(4000.0, 1000.0); }, 850.0, 0.01, 2, 8},
};

class PolygonOffset : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(PolygonOffset, StaysOnTheFarSideWithinHalfTheTolerance) {
    const Case& c = GetParam();
    std::unique_ptr<zdContourGroup> outline = c.outline();
    if (c.rings == 2 && outline->GetTail()->IsAntiClockwise())
        outline->GetTail()->Reverse(); // the island turns clockwise: the region on its left
    zdPolygonGroupOffset offset(*outline, c.tolerance);
    ASSERT_TRUE(offset.IsReady());
    const zdPolygonGroupOffset::Result r = offset.Offset(c.distance);
    ASSERT_EQ(r.status, zdPolygonGroupOffset::Status::Done);
    ASSERT_TRUE(r.contours);
    EXPECT_EQ(r.contours->Count(), c.rings);
    int arcs = 0;
    for (const zdContour* ring : r.contours->Contours()) {
        EXPECT_TRUE(ring->IsClosed());
        ring->ForEachSpan([&](const zdSpan& s) {
            EXPECT_TRUE(s.Type() == zdSpanType::Arc || s.Type() == zdSpanType::NormalLine);
            arcs += s.Type() == zdSpanType::Arc;
        });
    }
    EXPECT_GE(arcs, c.arcs);
    const Departure d = DepartureOf(SidesOf(*outline), *r.contours, std::fabs(c.distance), 16);
    EXPECT_LE(d.nearer, 1e-6 + 0.01 * c.tolerance) << "at " << d.worstNear.x << ", " << d.worstNear.y;
    EXPECT_LE(d.further, 0.5 * c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, PolygonOffset, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// An arc's 2,200 facets offset past its centre would send that many spikes crossing each other
// through Clipper's sweep: refused, for the diagrams to take; short of it, affordable.
TEST(zdPolygonGroupOffset, ArcOffsetPastItsCentreIsRefused) {
    auto circle = Circle(1000.0);
    zdPolygonGroupOffset offset(*circle, 0.01);
    EXPECT_TRUE(offset.Affords(-850.0, 1));
    EXPECT_TRUE(offset.Affords(850.0, 1)) << "outwards the facets' joins are round";
    EXPECT_FALSE(offset.Affords(-999.0, 1));
    EXPECT_EQ(offset.Offset(-999.0).status, zdPolygonGroupOffset::Status::TooLarge);
    EXPECT_FALSE(offset.Affords(-999.0, 0)) << "no count is below one";
}

// Cancel (here a worker's flag) stops the offset between its clusters and rings; the same offset
// without it makes its rings.
TEST(zdPolygonGroupOffset, CancelStopsTheOffset) {
    auto square = Square(2.0);
    zdPolygonGroupOffset offset(*square, 0.01);
    std::atomic<bool> cancel{true};
    std::thread worker([&] {
        const zdProgress::WorkerScope scope(cancel);
        const zdPolygonGroupOffset::Result r = offset.Offset(0.5);
        EXPECT_EQ(r.status, zdPolygonGroupOffset::Status::Cancelled);
        EXPECT_EQ(r.contours, nullptr);
        cancel = false;
        EXPECT_EQ(offset.Offset(0.5).status, zdPolygonGroupOffset::Status::Done);
    });
    worker.join();
}

TEST(zdPolygonGroupOffset, NothingLeftAndBadInputSaySo) {
    auto square = Square(2.0);
    zdPolygonGroupOffset offset(*square, 0.01);
    EXPECT_EQ(offset.Offset(-1.5).status, zdPolygonGroupOffset::Status::Empty);
    EXPECT_EQ(offset.Offset(-1.5).contours, nullptr);
    zdPolygonGroupOffset bad(*square, 0.0);
    EXPECT_FALSE(bad.IsReady());
    EXPECT_EQ(bad.Offset(1.0).status, zdPolygonGroupOffset::Status::Failed);
    zdContourGroup open(true);
    auto line = std::make_unique<zdContour>(0, 0.001);
    line->AddLine(gePoint2(0, 0), gePoint2(1, 0));
    open.AddTail(line.release());
    EXPECT_FALSE(zdPolygonGroupOffset(open, 0.01).IsReady());
}

} // namespace zdPolygonGroupOffsetTest
