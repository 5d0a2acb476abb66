/*
 * Fits curves to contour groups with zdContourGroupFitting and compares the result with the input
 * by distance, span count, span type, closure and orientation. Most tests go through Fit, whose
 * options choose the element kind, the tolerances and whether contours are fitted one at a time;
 * one calls FitContour directly after setting the library's parameters itself. The distance checks
 * allow one percent above the tolerance. The last tests cover failed fits, empty groups and bad
 * arguments.
 */
#include "offset/ops/zdContourGroupFitting.h"

#include "OpsTestShapes.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpan.h"
#include "util/utUiHooks.h"

#include <gtest/gtest.h>

namespace zdContourGroupFittingTest {

using namespace opstest;

namespace {

// Sums the spans over the group's contours, so that a fit can be measured against its input; an
// empty group gives 0.
int spanCount(const zdContourGroup& g) {
    int n = 0;
    for (const zdContour* c : g.Contours())
        n += c->Count();
    return n;
}

// Stops at the first span of the wanted type, so true means at least one such span, not that the
// whole group is of that type.
bool hasKind(const zdContourGroup& g, zdSpanType kind) {
    for (const zdContour* c : g.Contours())
        for (zdSpanPosition pos = c->GetHeadPosition(); pos;)
            if (c->GetNext(pos)->Type() == kind)
                return true;
    return false;
}

// One element kind to ask Fit for, with the span type that must then turn up in the result.
struct FitCase {
    const char* name;
    int kind;
    zdSpanType expected;
};

class FitCurvesKinds : public ::testing::TestWithParam<FitCase> {};

} // namespace

TEST_P(FitCurvesKinds, JaggedOutlineFitsWithinTheBandWithFewElements) {
    zdContourGroup g(true);
    g.AddTail(jaggedCircle(40).release());
    // Counted before fitting, as the size the result has to beat.
    const int input = spanCount(g);
    zdContourGroupFitting fitting(g);
    const double tol = 0.75;
    auto fitted = fitting.Fit({.kind = GetParam().kind, .toleranceLeft = tol, .toleranceRight = tol}).group;
    ASSERT_TRUE(fitted);
    ASSERT_EQ(fitted->Count(), 1);
    EXPECT_TRUE(fitted->GetHead()->IsClosed());
    // Staying within tolerance is not enough, since a copy of the input would do that too; the fit
    // must also use fewer than half the spans.
    EXPECT_LT(spanCount(*fitted), input / 2);
    EXPECT_TRUE(hasKind(*fitted, GetParam().expected));
    // The limit is 0.75 * 1.01 = 0.7575.
    EXPECT_LE(worstDistance(g, *fitted), tol * 1.01);
    EXPECT_EQ(fitting.FailedFits(), 0);
}

// The name of each case becomes the test's suffix, so it must stay unique and made of characters
// that gtest accepts.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FitCurvesKinds,
    ::testing::Values(FitCase{"Beziers", zdContourGroupFitting::kFitBeziers, zdSpanType::Bezier},
                      FitCase{"Lines", zdContourGroupFitting::kFitLines, zdSpanType::NormalLine},
                      FitCase{"Arcs", zdContourGroupFitting::kFitArcs, zdSpanType::Arc}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(zdContourGroupFitting, LetterWithIslandFitsBothContoursApart) {
    // The same expectations hold with the band built either way, and the streamed flag tells which
    // run failed.
    for (bool voronoi : {false, true}) {
        auto g = letterWithIsland();
        zdContourGroupFitting fitting(*g);
        auto fitted = fitting
                          .Fit({.kind = zdContourGroupFitting::kFitArcs,
                                .toleranceLeft = 0.05,
                                .toleranceRight = 0.05,
                                .voronoiBand = voronoi})
                          .group;
        ASSERT_TRUE(fitted);
        ASSERT_EQ(fitted->Count(), 2) << voronoi;
        EXPECT_LE(worstDistance(*g, *fitted), 0.05 * 1.01) << voronoi;
        // Outer anticlockwise and the hole clockwise, as the orientation pass left them.
        EXPECT_GT(fitted->GetHead()->GetSignedArea(), 0) << voronoi;
        // A clockwise contour has negative signed area, so the signs tell the outline from the
        // hole; this relies on the outline being at the head and the hole at the tail.
        EXPECT_LT(fitted->GetTail()->GetSignedArea(), 0) << voronoi;
    }
}

TEST(zdContourGroupFitting, BothTolerancesZeroUseTheFirstContoursTolerance) {
    zdContourGroup g(true);
    g.AddTail(jaggedCircle(40, 0.75).release());
    zdContourGroupFitting fitting(g);
    // No tolerance is given here, so the 0.75 that bounds the result below has to come from the
    // contour itself.
    auto fitted = fitting.Fit({.kind = zdContourGroupFitting::kFitArcs}).group;
    ASSERT_TRUE(fitted);
    EXPECT_LE(worstDistance(g, *fitted), 0.75 * 1.01);
    EXPECT_LT(spanCount(*fitted), spanCount(g) / 2);
}

TEST(zdContourGroupFitting, PerContourSplitsAtCornersAndKeepsStraightSpans) {
    auto g = letterWithIsland();
    zdContourGroupFitting fitting(*g);
    auto fitted = fitting
                      .Fit({.kind = zdContourGroupFitting::kFitArcs,
                            .toleranceLeft = 0.01,
                            .toleranceRight = 0.01,
                            .transitions = true,
                            .skipOrient = true,
                            .perContour = true,
                            .cornerAngleDegrees = 30,
                            .cornerMinLength = 0.1})
                      .group;
    ASSERT_TRUE(fitted);
    ASSERT_EQ(fitted->Count(), 2);
    EXPECT_EQ(fitting.FailedFits(), 0);
    for (const zdContour* c : fitted->Contours())
        EXPECT_TRUE(c->IsClosed());
    // Checked in both argument orders, so that neither a stray piece of the fit nor a part of the
    // input left uncovered goes unnoticed.
    EXPECT_LE(worstDistance(*g, *fitted), 0.01 * 1.01);
    EXPECT_LE(worstDistance(*fitted, *g), 0.01 * 1.01);
    // The stem stays one straight span from (0, 10) to (0, 0).
    bool stem = false;
    const zdContour* outer = fitted->GetHead();
    for (zdSpanPosition pos = outer->GetHeadPosition(); pos;) {
        const zdSpan* s = outer->GetNext(pos);
        // Both ends must lie on x = 0 and be more than 9.99 apart in y. A stem cut into two spans
        // of 5 would fail, because each span is tested alone.
        stem = stem ||
               (s->IsStraight() && std::fabs(s->StartPoint().x) < 1e-6 && std::fabs(s->EndPoint().x) < 1e-6 &&
                std::fabs(s->StartPoint().y - s->EndPoint().y) > 9.99);
    }
    EXPECT_TRUE(stem);
}

TEST(zdContourGroupFitting, FailedFitReportsFailureAndFallsBackToTheInput) {
    zdContourGroup g(true);
    auto dot = std::make_unique<zdContour>(0.01);
    // A single point and no line gives the fitter nothing to fit, which forces the failure.
    dot->AppendPoint(3, 4);
    // After release() dot is null, so the contour is reached through the group from here on.
    g.AddTail(dot.release());
    zdContourGroupFitting fitting(g);
    // FitContour takes no options, so the parameters are set on the library before the call.
    fitting.Library().apxSetParameters(2, 0.1, -0.1, false, true, false);
    auto fitted = fitting.FitContour(g.GetHead(), 0.05);
    // A failed fit still returns a contour, here the single point again; only FailedFits tells it
    // from a success.
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitting.FailedFits(), 1);
    EXPECT_TRUE(fitted->IsSinglePoint());
    EXPECT_FALSE(fitting.Library().hasCurves()) << "no curve of the failed fit is left for the next";

    // The next fit of a real contour is not disturbed by the failed one.
    zdContourGroup h(true);
    h.AddTail(jaggedCircle(20).release());
    zdContourGroupFitting next(h);
    next.Library().apxSetParameters(2, 0.75, -0.75, false, true, false);
    auto ok = next.FitContour(h.GetHead(), 0.1);
    ASSERT_TRUE(ok);
    EXPECT_EQ(next.FailedFits(), 0);
    EXPECT_LT(ok->Count(), h.GetHead()->Count() / 2);
}

TEST(zdContourGroupFitting, FitReportsNoFailureAndEmptyGroupGivesNull) {
    zdContourGroup g(true);
    g.AddTail(jaggedCircle(40).release());
    zdContourGroupFitting fitting(g);
    const zdContourGroupFitting::FitResult fit = fitting.Fit({.kind = zdContourGroupFitting::kFitArcs,
                                                              .toleranceLeft = 0.75,
                                                              .toleranceRight = 0.75,
                                                              .perContour = true});
    ASSERT_TRUE(fit.group);
    EXPECT_LT(spanCount(*fit.group), spanCount(g) / 2);
    EXPECT_LE(worstDistance(g, *fit.group), 0.75 * 1.01);
    // The result carries its own failure count, so a caller need not ask the fitting object.
    EXPECT_EQ(fit.failedFits, 0);
    zdContourGroup empty(true);
    // Null here means there was nothing to fit, unlike a failed contour, which falls back to its
    // input.
    EXPECT_FALSE(zdContourGroupFitting(empty).Fit({}).group);
}

TEST(zdContourGroupFitting, EmptyGroupAndBadArgumentsGiveNull) {
    zdContourGroup g(true);
    zdContourGroupFitting fitting(g);
    EXPECT_FALSE(fitting.Fit({.kind = 3, .toleranceLeft = 0.1, .toleranceRight = 0.1}).group);
    EXPECT_FALSE(fitting.FitContourSplitAtCorners(nullptr, 0.1, 30, 0));
    auto c = letterD(1, 0.01);
    // The contour is real this time; the angle of 0, against 30 in the call above, is what must be
    // refused.
    EXPECT_FALSE(fitting.FitContourSplitAtCorners(c.get(), 0.1, 0, 0));
}

} // namespace zdContourGroupFittingTest
