/*
 * Builds offset bands around small sampled curves and checks the pieces, boundaries and middle
 * lines that come out. Most tests call build(); others call computeVoronoi() first and then
 * buildPieces(), computeMiddleLines() or piecesAtOffset() to look at one stage. Results are read
 * back from the curves themselves, which the band reaches through raw pointers, so each curve is
 * declared before its band and outlives it. Whether a point is in a band is decided by an even-odd
 * count over the upper and lower boundaries together.
 */
#include "offset/apx/VoronoiBand.h"

#include "VoronoiTestShapes.h"

#include "offset/apx/ApxCurve.h"
#include "offset/apx/ApxElem.h"
#include "offset/zdVoronoiFatal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace VoronoiBandTest {

using apx::ApxCurve;
using apx::Vec2;
using apx::VoronoiBand;

namespace {

struct BandCase {
    const char* name;
    std::vector<Vec2> points;
    // Signed offsets from the curve, dl above dr in each row. With opposite signs the curve runs
    // inside its band; with equal signs the band lies wholly to one side of it.
    double dl;
    double dr;
};

std::vector<BandCase> bandCases() {
    // The sine circle's radius runs from 0.35 - 0.06 = 0.29 to 0.41, so its samples stay inside
    // the unit square around (0.5, 0.5).
    return {{"circle", vtest::wavyCircle(64, 0.4, 0.0, 0), 0.02, -0.02},
            {"sine circle", vtest::wavyCircle(120, 0.35, 0.06, 6), 0.015, -0.015},
            {"one-sided circle", vtest::wavyCircle(64, 0.4, 0.0, 0), 0.03, 0.01},
            {"square", vtest::rectangle(0.1, 0.1, 0.9, 0.9), 0.02, -0.02}};
}

} // namespace

TEST(VoronoiBand, SampledCurvesLieInsideTheirBand) {
    for (const BandCase& c : bandCases()) {
        SCOPED_TRACE(c.name);
        auto curve = vtest::closedCurve(c.points);
        curve->m_dl = c.dl;
        curve->m_dr = c.dr;
        VoronoiBand band({curve.get()}, c.dl, c.dr, true);
        ASSERT_TRUE(band.build()) << band.failure();
        ASSERT_TRUE(curve->m_anodes);
        EXPECT_GE(curve->m_anodes->size(), 4u);
        EXPECT_FALSE(curve->m_upper.empty());
        EXPECT_FALSE(curve->m_lower.empty());
        // False for the one-sided circle only: with offsets 0.03 and 0.01 both boundaries pass on
        // the same side of the curve, so a sample must give an even count of crossings.
        const bool containsCurve = c.dl > 0.0 && c.dr < 0.0;
        for (const apx::ApxPoint* p = curve->points().first(); p != curve->points().end(); p = p->next)
            EXPECT_EQ(vtest::betweenBoundaries(*curve, p->pos), containsCurve) << p->pos.x << " " << p->pos.y;
        // Middle nodes must be inside in each case, also where the curve itself is not.
        for (const apx::ApxNode& n : *curve->m_anodes) {
            EXPECT_TRUE(vtest::betweenBoundaries(*curve, n.pos)) << n.pos.x << " " << n.pos.y;
            EXPECT_NEAR(n.dir.length(), 1.0, 1e-9);
        }
    }
}

TEST(VoronoiBand, ZeroUpperOffsetTakesTheInputSegmentsAsUpperPieces) {
    auto curve = vtest::closedCurve(vtest::rectangle(0.1, 0.1, 0.9, 0.9));
    VoronoiBand band({curve.get()}, 0.0, -0.02, true);
    band.computeVoronoi();
    ASSERT_TRUE(band.buildPieces());
    std::vector<apx::VoronoiBandPiece> upper;
    // Upper pieces come first in the list and lastUpperPiece() is the last of them, not one past
    // it, so the piece is copied before the comparison.
    for (auto it = band.pieces().begin(); it != band.pieces().end(); ++it) {
        upper.push_back(*it);
        if (it == band.lastUpperPiece())
            break;
    }
    ASSERT_EQ(upper.size(), 4u);
    const std::vector<Vec2> corners = vtest::rectangle(0.1, 0.1, 0.9, 0.9);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(upper[i].kind, apx::VoronoiBandPiece::Line);
        // Curve numbers in pieces start at 1, so the only curve is 1 and not 0; -1 says that no
        // second curve takes part.
        EXPECT_EQ(upper[i].curve1, 1);
        EXPECT_EQ(upper[i].curve2, -1);
        EXPECT_NEAR(apx::distance(upper[i].start, corners[i]), 0.0, 1e-7);
        // The pieces follow the input order and close up: for i = 3 the end is corner (3 + 1) % 4
        // = 0.
        EXPECT_NEAR(apx::distance(upper[i].end, corners[(i + 1) % 4]), 0.0, 1e-7);
    }
    // What follows the upper pieces belongs to the lower side, which has a real offset of -0.02.
    EXPECT_GT(band.pieces().size(), upper.size());
}

TEST(VoronoiBand, CurvesCloserThanTheBandAreCutApartAlongTheirVoronoiEdge) {
    // Two squares 0.02 apart with a band of 0.03 on either side: the regions meet between them.
    auto a = vtest::closedCurve(vtest::rectangle(0.1, 0.3, 0.49, 0.7));
    auto b = vtest::closedCurve(vtest::rectangle(0.51, 0.3, 0.9, 0.7));
    VoronoiBand band({a.get(), b.get()}, 0.03, -0.03, true);
    band.computeVoronoi();
    ASSERT_TRUE(band.buildPieces());
    int shared = 0;
    for (const apx::VoronoiBandPiece& p : band.pieces()) {
        // A piece with two different curve numbers is a cut between the squares; pieces with one
        // curve carry -1 and are passed over.
        if (p.curve1 > 0 && p.curve2 > 0 && p.curve1 != p.curve2) {
            ++shared;
            // On the bisector of the gap.
            EXPECT_NEAR(p.start.x, 0.5, 1e-6);
            EXPECT_NEAR(p.end.x, 0.5, 1e-6);
        }
    }
    // Without this the test would pass if no cut had been made, as the checks in the loop would
    // not run.
    EXPECT_GT(shared, 0);
    ASSERT_TRUE(band.computeMiddleLines());
    for (ApxCurve* c : {a.get(), b.get()}) {
        ASSERT_TRUE(c->m_anodes);
        // Neither band crosses the bisector into the other curve's side.
        const bool left = c == a.get();
        // The comparison is strict, so a node exactly on x = 0.5 fails for either curve.
        for (const apx::ApxNode& n : *c->m_anodes)
            EXPECT_TRUE(left ? n.pos.x < 0.5 : n.pos.x > 0.5) << n.pos.x;
    }
}

TEST(VoronoiBand, RingOfUnflaggedNodesEndsTheWalksOnce) {
    // A frame and its island, 0.1 apart, with an offset of 0.2: every node of the ring between them
    // lies within the offset, so the walks from the inner nodes meet a cycle of nodes.
    auto outer = vtest::closedCurve(vtest::rectangle(0.1, 0.1, 0.9, 0.9));
    // Listed clockwise, against the anticlockwise frame, so that the left side of both faces the
    // gap.
    auto island = vtest::closedCurve({{0.2, 0.2}, {0.2, 0.8}, {0.8, 0.8}, {0.8, 0.2}});
    for (bool fill : {true, false}) {
        VoronoiBand band({outer.get(), island.get()}, 0.2, -0.2, fill);
        band.build(); // its result does not matter: it must come back
        // The clearance in the ring is 0.05 along the sides and about 0.059 at the corners, far
        // below 0.2. The diagram is computed again here because the walks are now called directly,
        // whatever build() left behind.
        band.computeVoronoi();
        EXPECT_TRUE(band.piecesAtOffset(0.2));
        EXPECT_TRUE(band.piecesAtOffset(-0.2));
    }
}

TEST(VoronoiBand, BoundaryCollectionAroundAnIslandEndsAndBothCurvesGetBands) {
    // Between the frame's and the island's upper pieces lies a ring of edges whose sites are all on
    // the upper side: the boundary collection meets a cycle there.
    auto outer = vtest::closedCurve(vtest::rectangle(0.1, 0.1, 0.9, 0.9));
    auto island = vtest::closedCurve({{0.3, 0.3}, {0.3, 0.7}, {0.7, 0.7}, {0.7, 0.3}});
    // The gap of 0.2 is much wider than the two offsets of 0.02, so the bands do not touch and
    // each curve keeps a whole one.
    VoronoiBand band({outer.get(), island.get()}, 0.02, -0.02, true);
    ASSERT_TRUE(band.build()) << band.failure();
    for (ApxCurve* c : {outer.get(), island.get()}) {
        ASSERT_TRUE(c->m_anodes);
        for (const apx::ApxPoint* p = c->points().first(); p != c->points().end(); p = p->next)
            EXPECT_TRUE(vtest::betweenBoundaries(*c, p->pos));
    }
}

TEST(VoronoiBand, KernelFatalErrorEndsTheBuildAsAFailureAndReleasesTheKernel) {
    struct Case {
        const char* name;
        std::vector<Vec2> second;
        bool throwOnRestart;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"coordinates the kernel cannot take", {{0.2, 0.2}, {0.4, nan}, {0.3, 0.4}}, false},
        // Crossing curves need the kernel's repair, whose restart hook gives up.
        {"repair stopped by the time limit", {{0.05, 0.5}, {0.95, 0.5}, {0.5, 0.95}}, true},
    };
    // The first curve is good in both cases; only the second one brings the kernel down.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = vtest::closedCurve(vtest::rectangle(0.1, 0.1, 0.9, 0.9));
        auto b = vtest::closedCurve(c.second);
        VoronoiBand band({a.get(), b.get()}, 0.02, -0.02, true);
        if (c.throwOnRestart)
            band.kernel().SetTimeLimitHook([](int) { throw zdVoronoiFatal("time limit"); });
        // Starts as true so that a build that throws, and so never assigns it, fails the next
        // check as well.
        bool ok = true;
        EXPECT_NO_THROW(ok = band.build());
        EXPECT_FALSE(ok);
        EXPECT_FALSE(band.failure().empty());
        // A failed build leaves no half-made diagram: the kernel is marked out of date, its nodes
        // are gone, and the good curve has no middle line either.
        EXPECT_FALSE(band.kernel().IsUpToDate());
        EXPECT_TRUE(band.kernel().Nodes().empty());
        EXPECT_FALSE(a->m_anodes);
    }
}

TEST(VoronoiBand, BandNarrowerThanTheLimitIsRefused) {
    auto curve = vtest::closedCurve(vtest::rectangle(0.1, 0.1, 0.9, 0.9));
    VoronoiBand band({curve.get()}, 1e-6, -1e-6, true);
    // The whole width is 1e-6 + 1e-6 = 2e-6. Refusal is a plain false, with no nodes left on the
    // curve.
    EXPECT_FALSE(band.build());
    EXPECT_FALSE(curve->m_anodes);
}

TEST(VoronoiBand, BuildsOnSeparateThreadsDoNotMeet) {
    // Captures nothing and keeps curve, band and kernel local, so two runs could only meet through
    // state shared inside the library. A failed build reports 0 nodes.
    auto run = [](std::vector<Vec2> pts, size_t& nodes) {
        auto curve = vtest::closedCurve(pts);
        VoronoiBand band({curve.get()}, 0.02, -0.02, true);
        nodes = band.build() && curve->m_anodes ? curve->m_anodes->size() : 0;
    };
    const auto circle = vtest::wavyCircle(64, 0.4, 0.0, 0);
    const auto wavy = vtest::wavyCircle(120, 0.35, 0.06, 6);
    size_t alone1 = 0, alone2 = 0, together1 = 0, together2 = 0;
    run(circle, alone1);
    run(wavy, alone2);
    // std::thread copies its arguments, so the counter needs std::ref; each thread writes its own
    // one, and both are joined before the counters are read.
    std::thread t1(run, circle, std::ref(together1));
    std::thread t2(run, wavy, std::ref(together2));
    t1.join();
    t2.join();
    EXPECT_GT(alone1, 0u);
    EXPECT_EQ(together1, alone1);
    EXPECT_EQ(together2, alone2);
}

TEST(VoronoiBand, AnchoredSegmentFitStaysInTheBand) {
    auto curve = vtest::closedCurve(vtest::wavyCircle(120, 0.35, 0.06, 6));
    curve->m_dl = 0.01;
    curve->m_dr = -0.01;
    VoronoiBand band({curve.get()}, curve->m_dl, curve->m_dr, true);
    ASSERT_TRUE(band.build()) << band.failure();
    ASSERT_TRUE(curve->approximate(2, false, 1, 1, true));
    ASSERT_TRUE(curve->m_elems);
    EXPECT_FALSE(curve->m_elems->empty());
    // The closed curve has 120 samples and thus 120 sides, so the fit must have merged some of
    // them.
    EXPECT_LT(curve->m_elems->size(), 120u);
    for (const auto& e : *curve->m_elems) {
        EXPECT_TRUE(vtest::betweenBoundaries(*curve, e->startPos()));
        // Both ends can lie in the band while the chord between them cuts across a wave; the
        // midpoint catches that.
        EXPECT_TRUE(vtest::betweenBoundaries(*curve, 0.5 * (e->startPos() + e->endPos())));
    }
}

TEST(VoronoiBand, OpenCurveGetsNoStartEdgeAndNoMiddleLine) {
    // The one-side offsets of an open curve do not close around its ends, so no pieces and no edge
    // separating upper from lower pieces exist for it.
    auto curve = std::make_unique<ApxCurve>(false);
    // Dividing by 49 puts the last of the 50 points at x = 1, one full sine period with both ends
    // at y = 0.5.
    for (int i = 0; i < 50; ++i) {
        const double x = i / 49.0;
        curve->addPoint({x, 0.5 + 0.3 * std::sin(2.0 * std::numbers::pi * x)});
    }
    VoronoiBand band({curve.get()}, 0.02, -0.02, true);
    band.build();
    EXPECT_EQ(curve->m_startEdge, -1);
    EXPECT_FALSE(curve->m_anodes);
}

} // namespace VoronoiBandTest
