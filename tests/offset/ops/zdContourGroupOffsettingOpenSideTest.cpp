// One-sided offsets of open polylines (OffsetOpenAndClosed): each keeps its side of the band round
// the polyline, open pieces and the closed rings of pockets the polyline closes off alike.
#include "offset/ops/zdContourGroupOffsetting.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "offset/OffsetGeometryCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace zdContourGroupOffsettingOpenSideTest {

using namespace offsettest;

namespace {

constexpr double kTol = 0.01; // mm

std::unique_ptr<zdContourGroup> Polyline(const std::vector<gePoint2>& pts) {
    auto c = std::make_unique<zdContour>(0, 0.001);
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        c->AddLine(pts[i], pts[i + 1]);
    auto g = std::make_unique<zdContourGroup>(true);
    g->AddTail(c.release());
    return g;
}

zdGroupOffsetResult OneSide(zdContourGroup& g, double distance) {
    zdGroupOffsetOptions o;
    o.distance = distance;
    o.tolerance = kTol;
    return zdContourGroupOffsetting(g).OffsetOpenAndClosed(o);
}

int ClosedCount(const zdContourGroup& g) {
    int n = 0;
    for (const zdContour* c : g.Contours())
        n += c->IsClosed() ? 1 : 0;
    return n;
}

} // namespace

TEST(zdContourGroupOffsettingOpenSide, PocketClosedOffByThePolylineKeepsItsRingOnItsSide) {
    // The polyline runs round the square (0..10, 0..10) anticlockwise, crossing its own start: the
    // square is a pocket on its left.
    const std::vector<gePoint2> path = {{-10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, -10}};
    for (double d : {-1.0, 1.0}) {
        SCOPED_TRACE(d);
        auto g = Polyline(path);
        const zdGroupOffsetResult r = OneSide(*g, d);
        ASSERT_TRUE(r.contours) << r.Reason();
        EXPECT_EQ(ClosedCount(*r.contours), d < 0 ? 1 : 0) << "the pocket's ring lies left of the polyline";
        const Departure dep = DepartureOf(SidesOf(*g), *r.contours, 1.0);
        EXPECT_LE(dep.nearer, kTol);
        EXPECT_LE(dep.further, kTol);
    }
}

} // namespace zdContourGroupOffsettingOpenSideTest
