/*
 * Fits whole curves and checks properties of the result, not exact coordinates. A test makes a
 * curve, usually copies its input points, and runs fit, which builds the band and leaves the
 * elements in the curve's m_elems. The helpers then check that the elements join end to end and
 * that curve and input stay within the tolerance of each other in both directions. Curves that are
 * fitted together go through the stages by hand, because their bands must be resolved against each
 * other before boundaries and nodes are built. The remaining tests cover failed fits, unknown
 * kinds and rounded corners.
 */
#include "offset/apx/Approximator.h"
#include "offset/apx/ApxContext.h"
#include "offset/apx/OverlapGrid.h"

#include "ApxElemSampler.h"
#include "ApxTestCurves.h"

#include <gtest/gtest.h>

#include <string>

namespace ApproximatorTest {

using namespace apx;
using namespace apxtest;

namespace {

// A whole fit of one curve in library coordinates: band, nodes, arc polygons and approximation.
bool fit(ApxCurve& c, int kind, int strategy = ApproximatorBase::kDoublingBisection, int candidates = 5) {
    // Two percent of the band's full width: offsets of 0.001 and -0.001 give 0.00004.
    c.m_fitTolerance = 0.02 * (c.m_dl - c.m_dr);
    // Splines get a band narrowed by the fit tolerance on both sides, and this has to happen
    // before the band is built. Offsets of 0.002 and -0.002 shrink to 0.00192 and -0.00192.
    if (kind == kKindSpline) {
        c.m_dl -= c.m_fitTolerance;
        c.m_dr += c.m_fitTolerance;
    }
    if (!buildBand(c))
        return false;
    if (kind == kKindEll || kind == kKindBiEll)
        c.polygonizeArcs();
    return c.approximate(strategy, true, kind, candidates, false);
}

// Stops at the end marker, so a closed curve's first point is not repeated and its closing edge
// has to be added by the caller.
std::vector<Vec2> inputOf(const ApxCurve& c) {
    std::vector<Vec2> pts;
    for (const ApxPoint* p = c.points().first(); !p->isEnd(); p = p->next)
        pts.push_back(p->pos);
    return pts;
}

// Polylines cut into short runs with their bounding boxes, so distance queries visit only nearby runs.
struct Runs {
    struct Run {
        std::vector<Vec2> pts;
        // The box starts inside out, so the first point sets both corners; a run without points
        // keeps it and is skipped by each distance query.
        Vec2 lo{1e300, 1e300}, hi{-1e300, -1e300};
    };
    std::vector<Run> runs;

    void add(std::vector<Vec2> pts) {
        Run r;
        for (const Vec2& p : pts) {
            r.lo = {std::min(r.lo.x, p.x), std::min(r.lo.y, p.y)};
            r.hi = {std::max(r.hi.x, p.x), std::max(r.hi.y, p.y)};
        }
        // Moved only after the loop above has read the points for the box.
        r.pts = std::move(pts);
        runs.push_back(std::move(r));
    }
    // Distance from p to the runs, or more than reach when none lies within reach.
    double distance(const Vec2& p, double reach) const {
        // The starting value exceeds any reach, so a point with no run nearby fails the check
        // clearly. For a reach of 0.002 it is 1.004, which is a marker and not a measured
        // distance.
        double best = 2.0 * reach + 1.0;
        for (const Run& r : runs) {
            // A run whose box is farther away than reach along either axis cannot hold an edge
            // within reach, so skipping it never hides a close one.
            if (p.x < r.lo.x - reach || p.x > r.hi.x + reach || p.y < r.lo.y - reach || p.y > r.hi.y + reach)
                continue;
            best = std::min(best, edgeDistance(r.pts, p, false));
        }
        return best;
    }
};

// Every input point lies within tol of the fitted curve and every fitted point within tol of the
// input polyline.
void expectWithinBand(const ApxCurve& c, const std::vector<Vec2>& input, double tol) {
    // A fatal assertion leaves just this helper, not the test that called it; here it keeps the
    // loops below from reading a missing list.
    ASSERT_TRUE(c.m_elems && !c.m_elems->empty());
    Runs fitted;
    for (const auto& e : *c.m_elems) {
        std::vector<Vec2> pts;
        sampleElement(*e, pts, 256);
        fitted.add(std::move(pts));
    }
    Runs given;
    // Runs start 32 points apart but hold up to 33, so neighbours share a point and no edge is
    // lost between them. With 1000 points the last run starts at 992 and holds 8.
    for (std::size_t i = 0; i + 1 < input.size(); i += 32)
        given.add(std::vector<Vec2>(input.begin() + i, input.begin() + std::min(input.size(), i + 33)));
    if (c.m_closed)
        given.add({input.back(), input.front()});
    double worstIn = 0.0;
    for (const Vec2& p : input)
        worstIn = std::max(worstIn, fitted.distance(p, tol));
    // The second direction is needed because a fit may pass close to all input points and still
    // swing away between them.
    double worstOut = 0.0;
    for (const Runs::Run& r : fitted.runs)
        for (const Vec2& p : r.pts)
            worstOut = std::max(worstOut, given.distance(p, tol));
    EXPECT_LE(worstIn, tol * 1.001) << "input point off the fit";
    EXPECT_LE(worstOut, tol * 1.001) << "fit off the input";
}

// Each element starts where its predecessor ends; a closed chain ends where it starts.
void expectChained(const ApxCurve& c) {
    ASSERT_TRUE(c.m_elems);
    const ApxElem* prev = nullptr;
    for (const auto& e : *c.m_elems) {
        if (prev) {
            EXPECT_LT(distance(prev->endPos(), e->startPos()), 1e-12);
        }
        prev = e.get();
    }
    // An empty list leaves prev null and passes, so tests that need elements have to check the
    // count themselves.
    if (c.m_closed && prev) {
        EXPECT_LT(distance(prev->endPos(), c.m_elems->front()->startPos()), 1e-12);
    }
}

// The kind indexes the table directly and must lie between 0 and 5.
const char* kindName(int kind) {
    static const char* const names[] = {"", "segment", "biarc", "elliptic arc", "spline", "bi-ellipse"};
    return names[kind];
}

} // namespace

// Five candidates are spaced 0.5 apart over -1 to 1, zero first and then in pairs of opposite
// sign; a lone candidate gets zero.
TEST(Approximator, ShapeParametersAlternateOutwardsFromZero) {
    const double expected[] = {0.0, 0.5, -0.5, 1.0, -1.0};
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(ApproximatorBase::shapeParameter(i, 5), expected[i]);
    EXPECT_DOUBLE_EQ(ApproximatorBase::shapeParameter(0, 1), 0.0);
}

// An even request is raised to the next odd number, 4 to 5 and 0 to 1, which leaves room for zero
// plus pairs of opposite sign. Segments have no shape to vary and ignore the request.
TEST(Approximator, CandidateCountIsOddAndOneForSegments) {
    auto c = makeCurve(sinePoints(20), false, 0.01, -0.01);
    EXPECT_EQ(Approximator<ApxSeg>(*c, 5, false, 0.0).candidateCount(), 1);
    EXPECT_EQ(Approximator<ApxBiarc>(*c, 4, false, 0.0).candidateCount(), 5);
    EXPECT_EQ(Approximator<ApxEll>(*c, 3, false, 0.0).candidateCount(), 3);
    EXPECT_EQ(Approximator<ApxSpline>(*c, 0, false, 0.0).candidateCount(), 1);
}

// The polygon's edges leave the circle of radius 0.4 by about 0.000002, far less than the
// tolerance, so the input is as good as a true circle and a few arcs must do.
TEST(Approximator, CircleOfAThousandPointsFitsWithAHandfulOfArcs) {
    const double tol = 0.001;
    auto c = makeCurve(circlePoints(1000, 0.4), true, tol, -tol);
    const std::vector<Vec2> input = inputOf(*c);
    ASSERT_TRUE(fit(*c, kKindBiarc));
    expectChained(*c);
    EXPECT_LE(c->m_elems->size(), 6u);
    for (const auto& e : *c->m_elems)
        EXPECT_EQ(e->kind(), kKindBiarc);
    expectWithinBand(*c, input, tol);
}

// The curve name is compared with "sine" alone; any other text selects the spiral.
struct WaveCase {
    const char* curve;
    int kind;
};

class ApproximatorWave : public testing::TestWithParam<WaveCase> {};

TEST_P(ApproximatorWave, FitsWithinTheBandWithFarFewerElementsThanPoints) {
    const WaveCase& wc = GetParam();
    const double tol = 0.002;
    auto c =
        makeCurve(std::string(wc.curve) == "sine" ? sinePoints(2000) : spiralPoints(2000), false, tol, -tol);
    const std::vector<Vec2> input = inputOf(*c);
    ASSERT_TRUE(fit(*c, wc.kind));
    expectChained(*c);
    // With 2000 input points this allows at most 249 elements.
    EXPECT_LT(c->m_elems->size() * 8, input.size()) << c->m_elems->size() << " elements";
    expectWithinBand(*c, input, tol);
}

INSTANTIATE_TEST_SUITE_P(SineAndSpiral, ApproximatorWave,
                         testing::Values(WaveCase{"sine", kKindSeg}, WaveCase{"sine", kKindBiarc},
                                         WaveCase{"sine", kKindEll}, WaveCase{"sine", kKindSpline},
                                         WaveCase{"sine", kKindBiEll}, WaveCase{"spiral", kKindSeg},
                                         WaveCase{"spiral", kKindBiarc}, WaveCase{"spiral", kKindEll},
                                         WaveCase{"spiral", kKindSpline}, WaveCase{"spiral", kKindBiEll}),
                         [](const testing::TestParamInfo<WaveCase>& info) {
                             // Test names may hold just letters, digits and underscores and must
                             // be unique, which curve plus kind number ensures.
                             return std::string(info.param.curve) + "_kind" + std::to_string(info.param.kind);
                         });

TEST(Approximator, EveryStrategyCoversTheWholeChain) {
    for (int strategy :
         {ApproximatorBase::kGreedy, ApproximatorBase::kDoubling, ApproximatorBase::kDoublingBisection}) {
        SCOPED_TRACE(strategy);
        auto c = makeCurve(sinePoints(300), false, 0.003, -0.003);
        const std::vector<Vec2> input = inputOf(*c);
        ASSERT_TRUE(fit(*c, kKindBiarc, strategy));
        expectChained(*c);
        // The chain check alone would miss a search that stops early, so both ends are compared
        // with the outermost nodes.
        EXPECT_LT(distance(c->m_elems->front()->startPos(), c->m_anodes->front().pos), 1e-15);
        EXPECT_LT(distance(c->m_elems->back()->endPos(), c->m_anodes->back().pos), 1e-15);
        expectWithinBand(*c, input, 0.003);
    }
}

TEST(Approximator, ClosedChainEndsAtItsFirstNode) {
    auto c = makeCurve(circlePoints(40, 0.3), true, 0.002, -0.002);
    ASSERT_TRUE(fit(*c, kKindSeg));
    expectChained(*c);
    // Compared exactly: the closing end has to be the first node's own position, not one computed
    // anew.
    EXPECT_EQ(c->m_elems->back()->endPos(), c->m_anodes->front().pos);
}

TEST(Approximator, TooNarrowBandsFallBackToPlainSegments) {
    // A band far narrower than the sampling's curvature admits no element over two nodes: the
    // fallback bridges every step, so the chain is still complete.
    auto c = makeCurve(circlePoints(12, 0.4), true, 1e-9, -1e-9);
    ASSERT_TRUE(fit(*c, kKindBiarc));
    expectChained(*c);
    // A closed chain has as many steps as nodes, since the last node links back to the first.
    EXPECT_EQ(c->m_elems->size(), c->m_anodes->size());
}

TEST(Approximator, CurvesFittedTogetherDoNotOverlap) {
    // Two concentric circles 0.004 apart with bands of 0.003 each: the overlap resolution splits the
    // space between them, and the fits stay apart.
    auto inner = makeCurve(circlePoints(400, 0.300), true, 0.003, -0.003);
    auto outer = makeCurve(circlePoints(400, 0.304), true, 0.003, -0.003);
    // Both curves finish each stage before either goes on, because the resolution needs both
    // bands. The inner band reaches out to 0.303 and the outer one in to 0.301, so they overlap
    // around the middle radius 0.302.
    for (ApxCurve* c : {inner.get(), outer.get()})
        ASSERT_TRUE(c->buildToleranceParts());
    for (ApxCurve* c : {inner.get(), outer.get()})
        c->clipAtTriangles();
    ASSERT_TRUE(OverlapGrid::resolveCurves({inner.get(), outer.get()}));
    for (ApxCurve* c : {inner.get(), outer.get()}) {
        c->buildBoundaries(false);
        c->buildNodes(true);
        c->smoothNodes();
        c->m_fitTolerance = 0.02 * (c->m_dl - c->m_dr);
        ASSERT_TRUE(c->approximate(ApproximatorBase::kDoublingBisection, true, kKindBiarc, 5, false));
    }
    const std::vector<Vec2> a = sampleCurve(*inner, 16);
    const std::vector<Vec2> b = sampleCurve(*outer, 16);
    for (std::size_t i = 0; i + 1 < a.size(); ++i)
        for (std::size_t j = 0; j + 1 < b.size(); ++j)
            ASSERT_FALSE(segmentsIntersect(a[i], a[i + 1], b[j], b[j + 1]))
                << "fits cross at " << i << ", " << j;
    // Each fit stays on its own side of the middle circle.
    for (const Vec2& p : a)
        EXPECT_LT(distance(p, {0.5, 0.5}), 0.302);
    for (const Vec2& p : b)
        EXPECT_GT(distance(p, {0.5, 0.5}), 0.302);
}

// The first fit has to succeed so that there are old elements for the failed one to discard. Equal
// offsets then break the condition m_dr < m_dl, and the context turns that into a false result
// with a text naming the condition and the place.
TEST(Approximator, FailedFitReportsFailureAndLeavesNoElementsBehind) {
    ApxContext ctx;
    auto c = makeCurve(sinePoints(200), false, 0.003, -0.003);
    ASSERT_TRUE(fit(*c, kKindBiarc));
    ASSERT_TRUE(c->m_elems && !c->m_elems->empty());
    // A band whose offsets crossed: the internal check fails, the run reports it, nothing aborts.
    c->m_dr = c->m_dl;
    EXPECT_FALSE(ctx.runChecked([&] { return c->approximate(2, true, kKindBiarc, 5, false); }));
    EXPECT_NE(ctx.failure().find("m_dr < m_dl"), std::string::npos) << ctx.failure();
    EXPECT_NE(ctx.failure().find("curve_approximate"), std::string::npos) << ctx.failure();
    EXPECT_FALSE(c->m_elems) << "the earlier result must not survive a failed fit";

    // The next fit starts clean and reports exactly its own elements.
    auto next = makeCurve(circlePoints(200, 0.3), true, 0.002, -0.002);
    // Runs in the same context, which must be usable again after a failure.
    EXPECT_TRUE(ctx.runChecked([&] { return fit(*next, kKindBiarc); }));
    expectChained(*next);
    EXPECT_LE(next->m_elems->size(), 6u);
}

// For a kind that cannot be fitted, the return value follows what earlier runs left: false before
// any fit, true once the segment fit has succeeded.
TEST(Approximator, UnknownKindKeepsTheResultState) {
    auto c = makeCurve(sinePoints(50), false, 0.003, -0.003);
    ASSERT_TRUE(buildBand(*c));
    EXPECT_FALSE(c->approximate(2, true, 9, 5, false));
    ASSERT_TRUE(c->approximate(2, true, kKindSeg, 1, false));
    EXPECT_TRUE(c->approximate(2, true, 0, 5, false));
}

TEST(Approximator, CornerTransitionsRoundSegmentCorners) {
    // A square of four corner points fits with four segments; transitions of each kind then round
    // its corners within the band.
    const std::vector<Vec2> square = {{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}};
    for (int kind : {kKindBiarc, kKindEll, kKindSpline, kKindBiEll}) {
        SCOPED_TRACE(kindName(kind));
        auto c = makeCurve(square, true, 0.02, -0.02);
        const std::vector<Vec2> input = inputOf(*c);
        ASSERT_TRUE(fit(*c, kKindSeg));
        ASSERT_EQ(c->m_elems->size(), 4u);
        // The curve was fitted as segments, and with that kind no transitions are inserted, so the
        // kind is switched by hand first.
        c->m_kind = kind;
        c->insertTransitions(true);
        expectChained(*c);
        ASSERT_EQ(c->m_elems->size(), 8u);
        int transitions = 0;
        for (const auto& e : *c->m_elems)
            transitions += e->kind() != kKindSeg;
        // Four segments plus one transition per corner make eight; counting kinds shows that the
        // segments themselves were kept.
        EXPECT_EQ(transitions, 4);
        expectWithinBand(*c, input, 0.02);
    }
}

TEST(Approximator, SegmentCurvesGetNoTransitions) {
    auto c = makeCurve({{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}}, true, 0.02, -0.02);
    ASSERT_TRUE(fit(*c, kKindSeg));
    c->insertTransitions(true);
    EXPECT_EQ(c->m_elems->size(), 4u);
}

} // namespace ApproximatorTest
