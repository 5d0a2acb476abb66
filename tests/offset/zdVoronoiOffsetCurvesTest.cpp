/*
 * Checks offset loops built from a kernel's Voronoi diagram against squares and rectangles whose
 * offsets can be worked out by hand. Each test feeds a closed polygon to the kernel and runs
 * ComputeVD before asking for curves, because Compute throws without a diagram. Distances go in as
 * world lengths times GetScale, and the resulting points come back through KernelToWorld before
 * they are measured.
 */
#include "offset/zdVoronoiOffsetCurves.h"
#include "offset/zdVoronoiFatal.h"
#include "offset/zdVoronoiKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace zdVoronoiOffsetCurvesTest {

namespace {

using Polygon = std::vector<std::pair<double, double>>;

// Keeps the index of the first point so that the last segment closes onto that same point instead
// of adding a duplicate. The polygon must not be empty, since its first entry is read unchecked.
void AddClosed(zdVoronoiKernel& k, const Polygon& poly) {
    const int first = k.AddPoint(poly[0].first, poly[0].second);
    int last = first;
    for (size_t i = 1; i < poly.size(); ++i)
        last = k.AddSegmentTo(poly[i].first, poly[i].second);
    k.AddClosingSegment(last, first);
}

// World distance from a point to the square's outline.
double DistanceToSquare(double x, double y, double size) {
    // Positive only beyond the left or right side: with size 10, x = -2 and x = 12 both give 2,
    // and any x from 0 to 10 gives 0.
    const double dx = std::max({-x, 0.0, x - size});
    const double dy = std::max({-y, 0.0, y - size});
    if (dx > 0.0 || dy > 0.0)
        return std::hypot(dx, dy);
    return std::min({x, y, size - x, size - y});
}

// Shoelace sum over the element starts, positive for an anticlockwise loop. Arcs count as their
// chords, so for a loop with arcs the size is only approximate but the sign still tells the
// direction.
double SignedArea(const zdVoronoiKernel& k, const zdVoronoiOffsetCurves::Curve& c) {
    double area = 0.0;
    for (size_t i = 0; i < c.size(); ++i) {
        const gePoint2 p = k.KernelToWorld(c[i].x, c[i].y);
        const gePoint2 q = k.KernelToWorld(c[(i + 1) % c.size()].x, c[(i + 1) % c.size()].y);
        area += p.x * q.y - q.x * p.y;
    }
    return area / 2;
}

} // namespace

TEST(zdVoronoiOffsetCurves, SquareInsideIsOneAnticlockwiseLoopOfLines) {
    zdVoronoiKernel k;
    AddClosed(k, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    ASSERT_TRUE(k.ComputeVD());
    zdVoronoiOffsetCurves off;
    off.Compute(k, 1.0 * k.GetScale(), true);
    ASSERT_EQ(off.Curves().size(), 1u);
    const auto& c = off.Curves()[0];
    ASSERT_EQ(c.size(), 4u);
    for (const zdOffsetElement& el : c) {
        EXPECT_EQ(el.siteType, zdSiteType::Segment);
        const gePoint2 p = k.KernelToWorld(el.x, el.y);
        EXPECT_NEAR(DistanceToSquare(p.x, p.y, 10), 1.0, 1e-6);
        EXPECT_TRUE(p.x > 0 && p.x < 10 && p.y > 0 && p.y < 10);
    }
    // Moving each side in by 1 leaves an 8 by 8 square, and the positive sign confirms the
    // anticlockwise run.
    EXPECT_NEAR(SignedArea(k, c), 64.0, 1e-5);
}

TEST(zdVoronoiOffsetCurves, SquareOutsideRunsClockwiseWithCornerArcs) {
    zdVoronoiKernel k;
    AddClosed(k, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    ASSERT_TRUE(k.ComputeVD());
    zdVoronoiOffsetCurves off;
    off.Compute(k, 2.0 * k.GetScale(), false);
    ASSERT_EQ(off.Curves().size(), 1u);
    const auto& c = off.Curves()[0];
    // Four sides plus one arc about each of the four corners.
    ASSERT_EQ(c.size(), 8u);
    int arcs = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const gePoint2 p = k.KernelToWorld(c[i].x, c[i].y);
        EXPECT_NEAR(DistanceToSquare(p.x, p.y, 10), 2.0, 1e-6);
        if (c[i].siteType == zdSiteType::Point) {
            ++arcs;
            // Around a corner, the element's next start lies on the same circle.
            const VPoint& s = k.Points()[c[i].site];
            const auto& n = c[(i + 1) % c.size()];
            EXPECT_NEAR(std::hypot(n.x - s.x, n.y - s.y), 2.0 * k.GetScale(), 1e-9);
        }
    }
    EXPECT_EQ(arcs, 4);
    EXPECT_LT(SignedArea(k, c), 0.0);
}

TEST(zdVoronoiOffsetCurves, OffsetWiderThanTheShapeGivesNothingInside) {
    zdVoronoiKernel k;
    AddClosed(k, {{0, 0}, {10, 0}, {10, 4}, {0, 4}});
    ASSERT_TRUE(k.ComputeVD());
    zdVoronoiOffsetCurves off;
    // The rectangle is 4 high, so no inner point is more than 2 from its outline: 2.5 leaves
    // nothing, while 1.5 leaves a loop 7 by 1. Reusing the object also shows that an empty result
    // does not spoil the next one.
    off.Compute(k, 2.5 * k.GetScale(), true);
    EXPECT_TRUE(off.Curves().empty());
    off.Compute(k, 1.5 * k.GetScale(), true);
    EXPECT_EQ(off.Curves().size(), 1u);
}

TEST(zdVoronoiOffsetCurves, OffsettingWithoutADiagramIsFatal) {
    zdVoronoiKernel k;
    AddClosed(k, {{0, 0}, {10, 0}, {10, 10}});
    zdVoronoiOffsetCurves off;
    EXPECT_THROW(off.Compute(k, 0.1, true), zdVoronoiFatal);
    ASSERT_TRUE(k.ComputeVD());
    // A diagram that was computed and then released must be refused just like one never computed.
    k.Release();
    EXPECT_THROW(off.Compute(k, 0.1, true), zdVoronoiFatal);
}

} // namespace zdVoronoiOffsetCurvesTest
