/*
 * Samples contours into point outlines and checks the point counts, the inside test and the
 * crossing test on them. An outline has to be built from a contour before it can answer anything;
 * a failed Build or a Clear leaves it empty. The spacing given to Build matters to the crossing
 * test, which judges by sampled points on both sides of the other outline.
 */
#include "geometry/zdSampledPolygon.h"
#include "ContourTreeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zdSampledPolygonTest {

using namespace treetest;

TEST(zdSampledPolygon, BuildsFacetPointsAndDensifiesToTheSpacing) {
    auto square = Rect(0, 0, 10, 10);
    zdSampledPolygon plain;
    ASSERT_TRUE(plain.Build(square.get(), 0.0, 0.0));
    // The four corners, with the start repeated to close the outline.
    EXPECT_EQ(plain.Count(), 5);
    // A tolerance of zero makes Build take the contour's own.
    EXPECT_EQ(plain.Tolerance(), square->Tolerance());
    EXPECT_EQ(plain.Box(), geBox2(gePoint2(0, 0), gePoint2(10, 10)));

    zdSampledPolygon dense;
    ASSERT_TRUE(dense.Build(square.get(), 0.01, 2.5));
    // Each side of 10 is cut into 10 / 2.5 = 4 steps, so 16 points and the repeated start.
    EXPECT_EQ(dense.Count(), 17);
    for (int i = 1; i < dense.Count(); ++i)
        EXPECT_LE((dense.Points()[size_t(i)] - dense.Points()[size_t(i - 1)]).Length(), 2.5 + 1e-12);

    dense.Clear();
    EXPECT_TRUE(dense.IsEmpty());
    EXPECT_TRUE(dense.Box().IsInvalid());
}

TEST(zdSampledPolygon, DensifyingHasAPointBudget) {
    auto square = Rect(0, 0, 1000, 1000);
    zdSampledPolygon outline;
    // A perimeter of 4000 at this spacing would ask for 4e12 points; the budget has to stop that.
    // The margin of 5 below equals the square's own facet points.
    ASSERT_TRUE(outline.Build(square.get(), 0.01, 1e-9));
    EXPECT_LE(outline.Count(), kZdSampledPolygonMaxPoints + 5);
}

TEST(zdSampledPolygon, NothingToSampleGivesAnEmptyOutline) {
    zdSampledPolygon outline;
    EXPECT_FALSE(outline.Build(nullptr, 0.1, 0.0));
    zdContour empty(kTol);
    EXPECT_FALSE(outline.Build(&empty, 0.1, 0.0));
    zdContour point(kTol);
    point.AppendPoint(1, 1);
    // A single point has no span to sample, so it fails like a contour without points.
    EXPECT_FALSE(outline.Build(&point, 0.1, 0.0));
    EXPECT_TRUE(outline.IsEmpty());
    EXPECT_FALSE(outline.IsPointInside(gePoint2(1, 1)));
}

TEST(zdSampledPolygon, InsideTest) {
    auto circle = Circle(0, 0, 5);
    zdSampledPolygon outline;
    ASSERT_TRUE(outline.Build(circle.get(), 0.001, 0.0));
    // The diagonal rows straddle the radius of 5: (3.5, 3.5) is 4.95 from the centre and (3.6,
    // 3.6) is 5.09. The last row is a default-constructed point, which must not be taken for the
    // origin.
    struct Row {
        gePoint2 p;
        bool inside;
    } rows[] = {
        {{0, 0}, true},      {{4.99, 0}, true}, {{5.01, 0}, false}, {{3.5, 3.5}, true},
        {{3.6, 3.6}, false}, {{100, 0}, false}, {{}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(outline.IsPointInside(row.p), row.inside) << row.p.x << "," << row.p.y;
}

TEST(zdSampledPolygon, CrossingNeedsPointsOnBothSides) {
    auto big = Rect(0, 0, 10, 10);
    auto inside = Rect(2, 2, 4, 4);
    auto overlapping = Rect(8, 2, 14, 6);
    auto apart = Rect(20, 20, 30, 30);
    const auto outline = [](const zdContour* c, double spacing) {
        zdSampledPolygon o;
        EXPECT_TRUE(o.Build(c, 0.001, spacing));
        return o;
    };
    const zdSampledPolygon bigO = outline(big.get(), 0.5);
    // All its points lie inside the big square, and being contained is not crossing.
    EXPECT_FALSE(outline(inside.get(), 0.5).CrossesPolygon(bigO));
    // It spans x from 8 to 14, so it has points on either side of the big square's edge at x = 10.
    EXPECT_TRUE(outline(overlapping.get(), 0.5).CrossesPolygon(bigO));
    EXPECT_FALSE(outline(apart.get(), 0.5).CrossesPolygon(bigO));
    // Without inner points the overlapping square's corners all lie outside or on the edge.
    EXPECT_TRUE(bigO.CrossesPolygon(outline(overlapping.get(), 0.5)));

    zdContour line(kTol);
    ASSERT_TRUE(line.AddLine(gePoint2(0, 0), gePoint2(5, 5)));
    zdSampledPolygon two;
    ASSERT_TRUE(two.Build(&line, 0.001, 0.0));
    // An open line of two points encloses no area, so neither direction reports a crossing,
    // although it runs from a corner of the big square to its centre.
    EXPECT_EQ(two.Count(), 2);
    EXPECT_FALSE(two.CrossesPolygon(bigO));
    EXPECT_FALSE(bigO.CrossesPolygon(two));
}

} // namespace zdSampledPolygonTest
