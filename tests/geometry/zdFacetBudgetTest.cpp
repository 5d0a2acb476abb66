// A contour's facets are counted and bounded before it is facetted: many arcs at an absurdly fine
// tolerance are facetted coarser, with a message, instead of into millions of points.
#include "geometry/zdFacetBudget.h"
#include "geometry/zdContour.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <memory>

namespace zdFacetBudgetTest {

// `arcs` half circles of radius 10 mm in a row, joined by lines into one closed contour.
std::unique_ptr<zdContour> RowOfArcs(int arcs) {
    auto row = std::make_unique<zdContour>(-1, 0.001);
    zdContour& contour = *row;
    for (int i = 0; i < arcs; ++i)
        contour.AddArc(gePoint2(20.0 * i, 0), gePoint2(20.0 * i + 20.0, 0), 1.0);
    contour.AddLine(gePoint2(20.0 * arcs, 0), gePoint2(20.0 * arcs, -30));
    contour.AddLine(gePoint2(20.0 * arcs, -30), gePoint2(0, -30));
    contour.AddLine(gePoint2(0, -30), gePoint2(0, 0));
    return row;
}

TEST(zdFacetBudget, CountsWhatPolygonizeMakes) {
    const auto row = RowOfArcs(7);
    const zdContour& contour = *row;
    for (const double tol : {0.1, 0.01, 0.0001}) {
        SCOPED_TRACE(tol);
        std::vector<gePoint2> points;
        const int made = contour.GetPolygon(points, tol);
        ASSERT_GT(made, 0);
        EXPECT_EQ(zdCountContourFacets(contour, tol), int64_t(made - 1));
    }
}

TEST(zdFacetBudget, ManyArcsAtAnAbsurdToleranceAreCoarsenedWithAMessage) {
    const auto row = RowOfArcs(300);
    const zdContour& contour = *row;
    const double absurd = 1e-12;
    ASSERT_GT(zdCountContourFacets(contour, absurd), kMaxContourFacets) << "each arc alone is bounded";
    RecordingSink sink;
    const zdFacetPlan plan = zdPlanContourFacets(contour, absurd, &sink);
    EXPECT_TRUE(plan.coarsened);
    EXPECT_GT(plan.toleranceMm, absurd);
    EXPECT_LE(plan.facets, zdContourFacetLimit(contour, plan.toleranceMm));
    EXPECT_EQ(plan.facets, zdCountContourFacets(contour, plan.toleranceMm));
    ASSERT_TRUE(sink.Has("FacettingCoarsened"));
    EXPECT_EQ(sink.reports.size(), 1u);

    // The polygonised copy follows the plan instead of making millions of points.
    const auto copy = contour.CreatePolygonizedCopy(absurd, 0.0);
    ASSERT_TRUE(copy);
    EXPECT_LE(int64_t(copy->Count()), kMaxContourFacets);
}

TEST(zdFacetBudget, SensibleTolerancesAreUsedAsAsked) {
    const struct {
        int arcs;
        double tol;
    } cases[] = {{300, 0.001}, {1, 1e-6}, {20, 0.01}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tol);
        const auto row = RowOfArcs(c.arcs);
        const zdContour& contour = *row;
        RecordingSink sink;
        const zdFacetPlan plan = zdPlanContourFacets(contour, c.tol, &sink);
        EXPECT_FALSE(plan.coarsened);
        EXPECT_EQ(plan.toleranceMm, c.tol);
        EXPECT_TRUE(sink.reports.empty());
    }
}

} // namespace zdFacetBudgetTest
