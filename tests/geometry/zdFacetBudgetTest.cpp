// A contour's facets are counted and bounded before it is facetted: many arcs at an absurdly fine
// tolerance are facetted coarser, with a message, instead of into millions of points.
#include "geometry/zdFacetBudget.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

TEST(zdFacetBudget, EveryWalkOfTheContourKeepsToTheBudget) {
    const auto row = RowOfArcs(300);
    const zdContour& contour = *row;
    const double absurd = 1e-12;
    std::vector<gePoint2> points;
    RecordingSink sink;
    const int made = contour.GetPolygon(points, absurd, &sink);
    ASSERT_GT(made, 0);
    EXPECT_LE(int64_t(made - 1), kMaxContourFacets) << "3.3 million points before the budget";
    EXPECT_TRUE(sink.Has("FacettingCoarsened"));

    // Each walk with a sink tells it; walks without one stay within the budget all the same.
    RecordingSink again;
    int64_t walked = 0;
    ASSERT_TRUE(contour.PolygonizeWith(
        [&](const gePoint3&, zdPointPosition, const zdSpan*, zdSpanType) { return ++walked > 0; }, false,
        absurd, &again));
    EXPECT_EQ(walked - 1, int64_t(made - 1) + 303 - 1) << "one First point per span";
    EXPECT_TRUE(again.Has("FacettingCoarsened"));
    EXPECT_EQ(contour.GetPolygon(points, absurd), made);

    // The ends-only walk facets nothing and is left alone.
    RecordingSink endsOnly;
    walked = 0;
    ASSERT_TRUE(contour.PolygonizeWith(
        [&](const gePoint3&, zdPointPosition, const zdSpan*, zdSpanType) { return ++walked > 0; }, true,
        absurd, &endsOnly));
    EXPECT_EQ(walked, 2 * 303);
    EXPECT_TRUE(endsOnly.reports.empty());
}

TEST(zdFacetBudget, BeziersNeverCountAsPastTheirShare) {
    // Curves of every build (flat, tight, looped, tiny) at tolerances from coarse to absurd: each
    // stays within its share of the limit without being halved to find out.
    const struct {
        const char* what;
        gePoint2 c1, c2, end;
    } curves[] = {{"gentle", {3, 2}, {7, 2}, {10, 0}},
                  {"s-bend", {0, 10}, {10, -10}, {10, 0}},
                  {"looped", {15, 10}, {-5, 10}, {10, 0}},
                  {"nearly flat", {3, 1e-6}, {7, -1e-6}, {10, 0}},
                  {"tiny", {0.003, 0.002}, {0.007, 0.002}, {0.01, 0}}};
    for (const auto& c : curves) {
        for (const double tol : {1.0, 0.03, 0.001, 1e-6, 1e-12}) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(tol));
            zdContour contour(-1, 0.001);
            for (int i = 0; i < 3; ++i) {
                const geVector2 shift(20.0 * i, 0);
                contour.AddBezier(gePoint2(0, 0) + shift, c.end + shift, c.c1 + shift, c.c2 + shift);
                contour.AddLine(c.end + shift, gePoint2(20.0 * (i + 1), 0));
            }
            EXPECT_LE(zdCountContourFacets(contour, tol), zdContourFacetLimit(contour, tol));
            RecordingSink sink;
            EXPECT_FALSE(zdPlanContourFacets(contour, tol, &sink).coarsened);
            EXPECT_TRUE(sink.reports.empty());
        }
    }
}

TEST(zdFacetBudget, NoArcCountsAsPastItsShare) {
    // Half, small and nearly whole circles, tiny and huge, at tolerances from coarser than the
    // arc to absurd: an arc alone never passes its limit, and never takes the most facets an
    // arc is counted as before it is asked.
    const double bulges[] = {1e-6, 0.2, 1.0, 50.0, 1e6};
    const double chords[] = {1e-6, 2.0, 2e8};
    const double tolerances[] = {1e3, 0.2, 1e-3, 1e-9, 1e-300};
    for (const double bulge : bulges) {
        for (const double chord : chords) {
            for (const double tol : tolerances) {
                SCOPED_TRACE(testing::Message()
                             << "bulge " << bulge << ", chord " << chord << ", at " << tol);
                zdContour contour(-1, 0.001);
                ASSERT_TRUE(contour.AddArc(gePoint2(0, 0), gePoint2(chord, 0), bulge));
                const auto* arc = static_cast<const zdArcSpan*>(contour.GetFirstSpan());
                EXPECT_LE(arc->PolygonFacets(tol), zdArcSpan::kMostPolygonFacets);
                EXPECT_LE(zdCountContourFacets(contour, tol), zdContourFacetLimit(contour, tol));
            }
        }
    }
}

TEST(zdFacetBudget, SensibleTolerancesAreUsedAsAsked) {
    const struct {
        int arcs;
        double tol;
    } cases[] = {{300, 0.001}, {1, 1e-6}, {20, 0.01}, {0, 0.2}, {0, 0.25}, {0, 0.001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.arcs << " arcs at " << c.tol);
        // No arcs: a circle of radius 1 mm, whose facets are kept short by the largest step.
        const auto row = c.arcs > 0 ? RowOfArcs(c.arcs) : zdContour::CreateCircle(0, 0, 1.0, 0.001, 0.0);
        ASSERT_TRUE(row);
        const zdContour& contour = *row;
        RecordingSink sink;
        const zdFacetPlan plan = zdPlanContourFacets(contour, c.tol, &sink);
        EXPECT_FALSE(plan.coarsened);
        EXPECT_EQ(plan.toleranceMm, c.tol);
        EXPECT_TRUE(sink.reports.empty());
    }
}

} // namespace zdFacetBudgetTest
