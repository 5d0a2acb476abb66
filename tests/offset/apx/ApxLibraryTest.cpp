/*
 * Feeds synthetic point sets to ApxLibrary and judges the fitted curves by geometry, not by exact
 * elements. In each test the parameters are set first, then points are fed, then apxRun hands its
 * result to a RecordingOutput, whose samples are measured against the input. Closeness is checked
 * in two directions in the tolerance tests, because an output could pass near all inputs and still
 * swing away between them. The remaining tests cover refused runs, cleaning of degenerate input,
 * fixed end points and corners.
 */
#include "offset/apx/ApxLibrary.h"
#include "offset/apx/ApxElem.h"

#include "RecordingOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace ApxLibraryTest {

using namespace apx;
using namespace apxtest;

namespace {

// Points run anticlockwise from angle 0, and the first is not repeated at the end, so callers feed
// the result as a closed curve. The concentric circle test writes the default centre (100, 50)
// into its radius checks; change both together.
std::vector<Pt> circle(int n, double r, Pt c = {100, 50}) {
    std::vector<Pt> v;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        v.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return v;
}

// Two full periods of amplitude 10 over x from 0 to 50. Dividing by n - 1 puts the last point
// exactly at x = 50, so n must be at least 2.
std::vector<Pt> sine(int n) {
    std::vector<Pt> v;
    for (int i = 0; i < n; ++i) {
        const double x = 50.0 * i / (n - 1);
        v.push_back({x, 10 * std::sin(2 * std::numbers::pi * x / 25)});
    }
    return v;
}

// Two turns with the radius growing linearly from 2 to 10: halfway, a = 2 pi gives r = 2 + 8 / 2 =
// 6. Curvature therefore changes steadily along the curve. Needs n of at least 2.
std::vector<Pt> spiral(int n) {
    std::vector<Pt> v;
    for (int i = 0; i < n; ++i) {
        const double a = 4 * std::numbers::pi * i / (n - 1);
        const double r = 2 + 8 * a / (4 * std::numbers::pi);
        v.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return v;
}

// Leaves the curve pending in lib, so several feeds before one apxRun are fitted together. Tests
// that fix the ends call apxSetEndFlags after the feed.
void feed(ApxLibrary& lib, const std::vector<Pt>& pts, bool closed) {
    lib.apxBeginCurve(closed);
    for (const Pt& p : pts)
        lib.apxAddPoint(p.x, p.y);
}

// Every input point lies within tol of the output (the output curve closed when the input is).
double worstInputDistance(const RecordedCurve& c, const std::vector<Pt>& input) {
    double worst = 0;
    for (const Pt& p : input)
        worst = std::fmax(worst, polyDistance(c.samples, p));
    return worst;
}

// The reverse check, from output samples to the input polyline. The input is taken by value so
// that the closing edge can be appended; without it, samples along that edge would be measured to
// its end points instead. A closed input must not be empty, since front() is read.
double worstOutputDistance(const RecordedCurve& c, std::vector<Pt> input, bool closed) {
    if (closed)
        input.push_back(input.front());
    double worst = 0;
    for (const Pt& p : c.samples)
        worst = std::fmax(worst, polyDistance(input, p));
    return worst;
}

} // namespace

// The chords of this 1000-gon leave the circle by about 20 * (pi / 1000)^2 / 2 = 0.0001, far below
// the tolerance of 0.01, so a few arcs can satisfy both distance checks. The factor 1.001 leaves
// room for rounding.
TEST(ApxLibrary, CircleOfAThousandPointsFitsWithAHandfulOfArcs) {
    ApxLibrary lib;
    lib.apxSetParameters(kKindBiarc, 0.01, -0.01, false, true, false);
    const auto pts = circle(1000, 20);
    feed(lib, pts, true);
    RecordingOutput out;
    ASSERT_TRUE(lib.apxRun(out)) << lib.failure();
    ASSERT_EQ(out.curves.size(), 1u);
    EXPECT_LE(out.curves[0].elements, 8);
    EXPECT_LE(worstInputDistance(out.curves[0], pts), 0.01 * 1.001);
    EXPECT_LE(worstOutputDistance(out.curves[0], pts, true), 0.01 * 1.001);
    EXPECT_EQ(out.outputs, 1);
    EXPECT_EQ(out.endedOutputs, 1);
    EXPECT_FALSE(lib.hasCurves()) << "a run frees its curves";
}

// The name becomes the suffix of the generated test, so it must be unique and made of characters
// that GoogleTest accepts in test names.
struct BandCase {
    const char* name;
    int kind;
    bool spiralShape;
};

class ApxLibraryBand : public ::testing::TestWithParam<BandCase> {};

// With 800 points the element limit is 800 / 8 = 100, which a fit that merely joins the input
// points would break. The curves are open, so worstOutputDistance adds no closing edge.
TEST_P(ApxLibraryBand, FitsWithinTheBandWithFarFewerElements) {
    const BandCase& bc = GetParam();
    const auto pts = bc.spiralShape ? spiral(800) : sine(800);
    const double tol = 0.02;
    ApxLibrary lib;
    lib.apxSetParameters(bc.kind, tol, -tol, false, true, false);
    feed(lib, pts, false);
    RecordingOutput out;
    ASSERT_TRUE(lib.apxRun(out)) << lib.failure();
    ASSERT_EQ(out.curves.size(), 1u);
    const RecordedCurve& c = out.curves[0];
    EXPECT_LT(c.elements, int(pts.size()) / 8);
    EXPECT_LE(worstInputDistance(c, pts), tol * 1.001);
    EXPECT_LE(worstOutputDistance(c, pts, false), tol * 1.001);
    EXPECT_EQ(c.declared, c.elements);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ApxLibraryBand,
                         ::testing::Values(BandCase{"SineSegments", kKindSeg, false},
                                           BandCase{"SineBiarcs", kKindBiarc, false},
                                           BandCase{"SineSplines", kKindSpline, false},
                                           BandCase{"SpiralSegments", kKindSeg, true},
                                           BandCase{"SpiralBiarcs", kKindBiarc, true},
                                           BandCase{"SpiralSplines", kKindSpline, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The parameter goes in as the last argument of apxSetParameters, so the same overlap checks run
// for both sources of the band.
class ApxLibraryTogether : public ::testing::TestWithParam<bool> {};

// Untouched, the inner band would reach out to 30.3 and the outer one in to 30.1, overlapping by
// 0.2. A correct split keeps the fits on their own sides of the middle radius, 30.2.
TEST_P(ApxLibraryTogether, SeveralCurvesFittedTogetherDoNotOverlap) {
    // Two concentric circles 0.4 apart, each with a band of 0.3: the bands must be split.
    const auto inner = circle(400, 30.0);
    const auto outer = circle(400, 30.4);
    ApxLibrary lib;
    lib.apxSetParameters(kKindBiarc, 0.3, -0.3, false, true, GetParam());
    feed(lib, inner, true);
    feed(lib, outer, true);
    RecordingOutput out;
    ASSERT_TRUE(lib.apxRun(out)) << lib.failure();
    ASSERT_EQ(out.curves.size(), 2u);
    // Relies on curves being reported in the order they were fed: inner first, then outer.
    const auto& a = out.curves[0].samples;
    const auto& b = out.curves[1].samples;
    for (std::size_t i = 0; i + 1 < a.size(); ++i)
        for (std::size_t j = 0; j + 1 < b.size(); ++j)
            ASSERT_FALSE(segmentsCross(a[i], a[i + 1], b[j], b[j + 1])) << i << ", " << j;
    // The crossing test alone would also pass if the curves had changed places without touching,
    // so each one is held to its side of 30.2 as well.
    for (const Pt& p : a)
        EXPECT_LT(std::hypot(p.x - 100, p.y - 50), 30.2);
    for (const Pt& p : b)
        EXPECT_GT(std::hypot(p.x - 100, p.y - 50), 30.2);
}

INSTANTIATE_TEST_SUITE_P(BandSource, ApxLibraryTogether, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "VoronoiBand" : "ToleranceParts"; });

// One recorder serves all four refused runs, so a single check of out.outputs at the end covers
// them together. Each case sets its parameters and feeds a curve again, because a refused run must
// drop what was pending.
TEST(ApxLibrary, RefusedRunsReportNothingAndLeaveNoGhostCurves) {
    ApxLibrary lib;
    RecordingOutput out;
    // +tol equal to -tol.
    lib.apxSetParameters(kKindBiarc, 0.1, 0.1, false, true, false);
    feed(lib, circle(50, 10), true);
    EXPECT_FALSE(lib.apxRun(out));
    // An end flag with a band on one side only.
    lib.apxSetParameters(kKindBiarc, 0.1, 0.0, false, true, false);
    feed(lib, sine(50), false);
    lib.apxSetEndFlags(true, true);
    EXPECT_FALSE(lib.apxRun(out));
    // All points coincident: no extent to scale by, refused without NaN.
    lib.apxSetParameters(kKindBiarc, 0.1, -0.1, false, true, false);
    feed(lib, std::vector<Pt>(20, Pt{3, 4}), true);
    EXPECT_FALSE(lib.apxRun(out));
    EXPECT_FALSE(lib.failure().empty());
    // Too narrow a Voronoi band.
    lib.apxSetParameters(kKindBiarc, 1e-9, -1e-9, false, true, true);
    feed(lib, circle(50, 10), true);
    EXPECT_FALSE(lib.apxRun(out));
    EXPECT_EQ(out.outputs, 0) << "nothing reaches the handler of a failed run";
    EXPECT_FALSE(lib.hasCurves());

    // The next fit reports its own curve only.
    lib.apxSetParameters(kKindBiarc, 0.01, -0.01, false, true, false);
    feed(lib, circle(200, 10), true);
    ASSERT_TRUE(lib.apxRun(out)) << lib.failure();
    // A count above 1 would mean that a curve from one of the refused runs had survived into this
    // one.
    EXPECT_EQ(out.declaredCurves, 1);
    EXPECT_EQ(out.curves.size(), 1u);
    // The run has already released its curves, so both calls find nothing left to free and must
    // still be harmless.
    lib.apxFree();
    lib.apxFree();
}

// Two curves go in and one comes out. The declared count must be 1 too, so it has to be taken
// after cleaning, not from the number of curves fed.
TEST(ApxLibrary, CleaningDropsSpikesAndCoincidentCurves) {
    ApxLibrary lib;
    lib.apxSetParameters(kKindSeg, 0.01, -0.01, false, true, false);
    // Out and straight back: the tip is a reversal and goes, leaving one straight segment.
    feed(lib, {{0, 0}, {10, 0}, {5, 0}}, false);
    // Two coincident points: removed, the handler gets no curve for it.
    feed(lib, {{4, 4}, {4, 4}}, false);
    RecordingOutput out;
    ASSERT_TRUE(lib.apxRun(out)) << lib.failure();
    ASSERT_EQ(out.curves.size(), 1u);
    EXPECT_EQ(out.curves[0].elements, 1);
    EXPECT_EQ(out.declaredCurves, 1);
}

// The height of this input is zero, so scaling by it would divide by zero; the scale has to come
// from the length of 100. The offset of 1000 in x also shows that the result is mapped back to
// input coordinates.
TEST(ApxLibrary, HorizontalLineNormalisesByItsLength) {
    ApxLibrary lib;
    lib.apxSetParameters(kKindBiarc, 0.001, -0.001, false, true, false);
    std::vector<Pt> pts;
    for (int i = 0; i <= 100; ++i)
        pts.push_back({1000.0 + i, 7.0});
    feed(lib, pts, false);
    RecordingOutput out;
    ASSERT_TRUE(lib.apxRun(out)) << lib.failure();
    ASSERT_EQ(out.curves.size(), 1u);
    const auto& s = out.curves[0].samples;
    ASSERT_GE(s.size(), 2u);
    EXPECT_NEAR(s.front().x, 1000.0, 1e-6);
    EXPECT_NEAR(s.back().x, 1100.0, 1e-6);
    for (const Pt& p : s)
        EXPECT_NEAR(p.y, 7.0, 0.001);
}

// The ends are checked to 1e-6 while the band allows 0.05, so a fit that is merely inside the band
// does not pass.
TEST(ApxLibrary, FixedEndsStayOnTheEndPoints) {
    ApxLibrary lib;
    lib.apxSetParameters(kKindBiarc, 0.05, -0.05, false, true, false);
    const auto pts = sine(300);
    feed(lib, pts, false);
    lib.apxSetEndFlags(true, true);
    RecordingOutput out;
    ASSERT_TRUE(lib.apxRun(out)) << lib.failure();
    ASSERT_EQ(out.curves.size(), 1u);
    const auto& s = out.curves[0].samples;
    EXPECT_NEAR(s.front().x, pts.front().x, 1e-6);
    EXPECT_NEAR(s.front().y, pts.front().y, 1e-6);
    EXPECT_NEAR(s.back().x, pts.back().x, 1e-6);
    EXPECT_NEAR(s.back().y, pts.back().y, 1e-6);
}

TEST(ApxLibrary, CornerTransitionsKeepTheFitInTheBand) {
    ApxLibrary lib;
    lib.apxSetParameters(kKindBiarc, 0.05, -0.05, true, true, false);
    // Each side stops one step of 0.25 short of its far corner, which the next side supplies as
    // its first point. The 160 points thus contain no duplicates, and the closed feed adds the
    // last edge.
    std::vector<Pt> square;
    for (int i = 0; i < 40; ++i)
        square.push_back({double(i) / 4, 0});
    for (int i = 0; i < 40; ++i)
        square.push_back({10, double(i) / 4});
    for (int i = 0; i < 40; ++i)
        square.push_back({10 - double(i) / 4, 10});
    for (int i = 0; i < 40; ++i)
        square.push_back({0, 10 - double(i) / 4});
    feed(lib, square, true);
    RecordingOutput out;
    ASSERT_TRUE(lib.apxRun(out)) << lib.failure();
    ASSERT_EQ(out.curves.size(), 1u);
    // The corners are input points themselves, so a transition may cut a corner by no more than
    // the tolerance.
    EXPECT_LE(worstInputDistance(out.curves[0], square), 0.05 * 1.001);
}

} // namespace ApxLibraryTest
