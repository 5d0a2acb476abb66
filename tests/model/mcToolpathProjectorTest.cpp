// Draping toolpaths and point chains over a height grid, and the outputs that gather moves.
#include "machining/mcToolpathProjector.h"
#include "CutterTestTools.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpanType.h"
#include "machining/mcContourGroupToolpath.h"
#include "machining/mcDiamondDragTool.h"
#include "machining/mcDropAccelerator.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcGravixToContours.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPocketGenerator.h"
#include "machining/mcToolCutter.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathPosData.h"
#include "machining/mcToolpathProjectorPostProcessor.h"
#include "machining/mcVBitTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>

namespace mcToolpathProjectorTest {

using namespace CutterTestTools;

std::vector<gePoint3> Points(const zdContour& c) {
    std::vector<gePoint3> out;
    zdSpanPosition pos = c.GetHeadPosition();
    while (const zdSpan* span = c.GetNext(pos)) {
        if (out.empty())
            out.push_back(span->StartPoint3D());
        out.push_back(span->EndPoint3D());
    }
    return out;
}

struct Projection {
    cmMeshModel grid;
    mcBallNoseTool tool{MMData(6)};
    mcToolpathProjector projector;
    explicit Projection(cmMeshModel g, mcProjectorSetup setup = {}) : grid(std::move(g)) {
        EXPECT_TRUE(projector.Initialise(&tool, &grid, setup));
    }
};

TEST(mcToolpathProjector, MovesAreSampledAboutOneCellApart) {
    struct Case {
        const char* name;
        gePoint3 to;
        long long samples; // after the first point's
    };
    for (const Case& c : {Case{"2.6 long: three samples", {4.6, 5, 0}, 3},
                          Case{"2.4 long: two", {4.4, 5, 0}, 2}, Case{"a plunge: one", {2, 5, -1}, 1}}) {
        SCOPED_TRACE(c.name);
        Projection p(FlatGrid(10, 10, 1.0f, 0.0f));
        const gePoint3 chain[2] = {{2, 5, 0}, c.to};
        ASSERT_TRUE(p.projector.ProjectPoints(chain, 2, {false, 0.01, 20.0}));
        EXPECT_EQ(p.projector.GetSampleCount(), 1 + c.samples);
    }
}

TEST(mcToolpathProjector, DrapedZIsSurfacePlusDepthOffsetRaisedToTheFloor) {
    struct Case {
        const char* name;
        double depth, offset, floorZ, z;
    };
    for (const Case& c : {Case{"at the surface", 0, 0, -100, 3}, Case{"one below", -1, 0, -100, 2},
                          Case{"offset", -1, 0.5, -100, 2.5}, Case{"floor", -2, 0, 1.5, 1.5}}) {
        SCOPED_TRACE(c.name);
        Projection p(FlatGrid(10, 10, 1.0f, 3.0f));
        const gePoint3 chain[2] = {{2, 5, c.depth}, {7, 5, c.depth}};
        const auto draped = p.projector.ProjectPoints(chain, 2, {false, 0.01, 20.0, c.offset, c.floorZ});
        ASSERT_TRUE(draped);
        const std::vector<gePoint3> pts = Points(*draped);
        ASSERT_EQ(pts.size(), 2u) << "a level run thins to its ends";
        for (const gePoint3& q : pts)
            EXPECT_NEAR(q.z, c.z, 1e-6);
    }
}

// A chain sloping into the floor, or up out of it, meets it where its depth reaches it, even
// between two samples: moving straight from the last sample above the floor to the first on it
// left the tool up to a quarter of its drop over a cell above where it should rest.  Where the
// surface steps between the two samples, the point where the chain meets the floor is looked for
// again beside the first one found (once, it stopped a fifth of a cell short).  Where it steps down
// into a pit just past where the chain meets the floor, the looks crept towards that point from the
// sample above and left the tool 0.04 above the floor over the pit, four times the tolerance.
// Where the chain slopes in gently, the looks stopped at a sample as far above the floor as the
// tolerance, and the thinning, free to move the chain by the tolerance again, took a chord over
// both that floated 0.012 above the floor.
TEST(mcToolpathProjector, ASlopeIntoTheFloorMeetsItBetweenSamples) {
    struct Case {
        const char* name;
        double fromDepth, toDepth, floorZ;
        float step = 0.0f; // the surface rises (or falls) by this from x 6 on
    };
    // The surface at 3; over 8 cells the depth changes by 4, half a unit a cell.
    for (const Case& c :
         {Case{"down into it midway between samples", 0, -4, 0.75}, Case{"up out of it", -4, 0, 0.75},
          Case{"down, near a sample", 0, -4, 0.95}, Case{"at a sample", 0, -4, 1.0},
          Case{"down, the surface stepping up where it is on the floor", 0, -4, 0.75, 0.2f},
          Case{"down, the surface stepping down into a pit just past where it meets it", 0, -4, 0.55, -2.0f},
          Case{"down gently, the sample above it within the tolerance of it", 0, -0.1, 2.95416}}) {
        SCOPED_TRACE(c.name);
        cmMeshModel grid = FlatGrid(10, 10, 1.0f, 3.0f);
        for (int j = 0; j < 10; ++j)
            for (int i = 6; i < 10; ++i)
                grid.SetHeight(i, j, 3.0f + c.step);
        Projection p(std::move(grid));
        const gePoint3 chain[2] = {{1, 5, c.fromDepth}, {9, 5, c.toDepth}};
        const auto draped = p.projector.ProjectPoints(chain, 2, {false, 0.01, 20.0, 0.0, c.floorZ});
        ASSERT_TRUE(draped);
        const std::vector<gePoint3> pts = Points(*draped);
        ASSERT_GE(pts.size(), 2u);
        double above = 0.0, below = 0.0;
        for (size_t k = 1; k < pts.size(); ++k)
            for (int i = 0; i <= 100; ++i) {
                const gePoint3 q = pts[k - 1] + (pts[k] - pts[k - 1]) * (i / 100.0);
                const double depth = c.fromDepth + (c.toDepth - c.fromDepth) * (q.x - 1) / 8;
                const double surface = 3.0 + (std::floor(q.x) >= 6 ? c.step : 0.0f);
                const double rest = std::max(c.floorZ, surface + depth);
                above = std::max(above, q.z - rest), below = std::max(below, rest - q.z);
            }
        EXPECT_LE(above, 0.01) << "above where the tool should rest";
        EXPECT_LE(below, 0.01) << "below it";
    }
}

TEST(mcToolpathProjector, LeavingTheModelLiftsAndComesBackDown) {
    Projection p(FlatGrid(10, 10, 1.0f, 0.0f));
    const gePoint3 chain[4] = {{2, 3, 0}, {15, 3, 0}, {15, 7, 0}, {2, 7, 0}};
    const auto draped = p.projector.ProjectPoints(chain, 4, {false, 0.01, 20.0});
    ASSERT_TRUE(draped);
    const std::vector<gePoint3> pts = Points(*draped);
    // Out along y 3 at the surface, up over the last cell (x 9: the grid's columns end at 10), down
    // again where the path comes back over it.
    ASSERT_EQ(pts.size(), 6u);
    EXPECT_EQ(pts[0], gePoint3(2, 3, 0));
    EXPECT_EQ(pts[1], gePoint3(9, 3, 0));
    EXPECT_EQ(pts[2], gePoint3(9, 3, 20));
    EXPECT_EQ(pts[3], gePoint3(9, 7, 20));
    EXPECT_EQ(pts[4], gePoint3(9, 7, 0));
    EXPECT_EQ(pts[5], gePoint3(2, 7, 0));
}

// A toolpath's chain comes straight back down from a lift, or steps down between passes, as a plunge
// line (the moves cut it at the plunge rate); the rise and the way across at the lift height stay
// plain lines, as does a slope and every span of a drape that does not ask for plunges.  A move
// given as a plunge (a ramp's sloping leg) drapes to plunge lines wherever it lies on the model, and
// the thinning keeps the point where a plunge gives way to a cut, even in line.
TEST(mcToolpathProjector, StraightDescentsAndPlungeMovesArePlungeLines) {
    using T = zdSpanType;
    struct Case {
        const char* name;
        std::vector<gePoint3> chain;
        bool plungeStraightDown;
        std::vector<T> moves; // per point, the kind of the move into it; none: no kinds given
        double floorZ;
        std::vector<T> spans;
    };
    constexpr double kNoFloor = -1e30;
    const std::vector<Case> cases = {
        {"off the model and back",
         {{2, 3, 0}, {15, 3, 0}, {15, 7, 0}, {2, 7, 0}},
         true,
         {},
         kNoFloor,
         {T::NormalLine, T::NormalLine, T::NormalLine, T::PlungeLine, T::NormalLine}},
        {"the same without plunges",
         {{2, 3, 0}, {15, 3, 0}, {15, 7, 0}, {2, 7, 0}},
         false,
         {},
         kNoFloor,
         {T::NormalLine, T::NormalLine, T::NormalLine, T::NormalLine, T::NormalLine}},
        // The lift over the model's edge is thinned away: the chain's first point, a hair off the
        // edge, is the lift the descent starts from.
        {"starting a hair off the model's edge",
         {{-3e-9, 5, 0}, {4e-10, 5, 0}, {5, 5, 0}},
         true,
         {},
         kNoFloor,
         {T::PlungeLine, T::NormalLine}},
        {"down between two passes, then a slope",
         {{2, 3, -1}, {6, 3, -1}, {6, 3, -2}, {8, 3, -3}},
         true,
         {},
         kNoFloor,
         {T::NormalLine, T::PlungeLine, T::NormalLine}},
        {"a ramp, then the cut",
         {{2, 5, 0}, {6, 5, -1}, {9, 5, -1}},
         true,
         {T::PlungeLine, T::PlungeLine, T::NormalLine},
         kNoFloor,
         {T::PlungeLine, T::NormalLine}},
        {"a ramp back along at the level, then the cut",
         {{2, 5, 0}, {6, 5, -1}, {2, 5, -1}, {2, 8, -1}},
         true,
         {T::PlungeLine, T::PlungeLine, T::PlungeLine, T::NormalLine},
         kNoFloor,
         {T::PlungeLine, T::PlungeLine, T::NormalLine}},
        {"a plunge and a cut in line",
         {{2, 5, -1}, {5, 5, -1}, {9, 5, -1}},
         true,
         {T::PlungeLine, T::PlungeLine, T::NormalLine},
         kNoFloor,
         {T::PlungeLine, T::NormalLine}},
        {"a cut and a plunge in line",
         {{2, 5, -1}, {5, 5, -1}, {9, 5, -1}},
         true,
         {T::PlungeLine, T::NormalLine, T::PlungeLine},
         kNoFloor,
         {T::NormalLine, T::PlungeLine}},
        // Off the model the ramp rises to the lift height and crosses it as plain lines.
        {"a ramp running off the model and back",
         {{4, 3, 0}, {15, 3, -1}, {15, 7, -1}, {4, 7, -2}},
         true,
         {T::PlungeLine, T::PlungeLine, T::PlungeLine, T::PlungeLine},
         kNoFloor,
         {T::PlungeLine, T::NormalLine, T::NormalLine, T::PlungeLine, T::PlungeLine}},
        // The return from the lift and the step down below it go straight down in line: one plunge.
        {"back onto the model's edge straight above a step down",
         {{15, 5, -1}, {9, 5, -1}, {9, 5, -2}, {5, 5, -2}},
         true,
         {T::PlungeLine, T::NormalLine, T::PlungeLine, T::NormalLine},
         kNoFloor,
         {T::PlungeLine, T::NormalLine}},
        // On the floor the step down has no length: the cut runs on across it in one line.
        {"a step down onto the floor",
         {{2, 5, -1}, {6, 5, -1}, {6, 5, -2}, {9, 5, -2}},
         true,
         {T::PlungeLine, T::NormalLine, T::PlungeLine, T::NormalLine},
         -1.0,
         {T::NormalLine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Projection p(FlatGrid(10, 10, 1.0f, 0.0f));
        mcDrapeOptions options{false, 0.01, 20.0};
        options.floorZ = c.floorZ;
        options.plungeStraightDown = c.plungeStraightDown;
        const auto draped = p.projector.ProjectPoints(c.chain.data(), int(c.chain.size()), options,
                                                      c.moves.empty() ? nullptr : c.moves.data());
        ASSERT_TRUE(draped);
        std::vector<T> spans;
        for (zdSpanPosition pos = draped->GetHeadPosition(); pos;)
            spans.push_back(draped->GetNext(pos)->Type());
        EXPECT_EQ(spans, c.spans);
    }
}

// Every width the thinning measures at, so that each row checks them all alike.
constexpr mcThinningLanes kEveryLanes[] = {mcThinningLanes::One, mcThinningLanes::Two, mcThinningLanes::Four};

// A turn of `degrees` after a 0.001 span, then another such span: far within the tolerance.
std::vector<gePoint3> Turn(double degrees) {
    const double r = degrees * M_PI / 180;
    return {{0, 0, 0}, {0.001, 0, 0}, {0.001 + 0.001 * std::cos(r), 0.001 * std::sin(r), 0}};
}

// Points along X from 0 to `last`, the inner point `straying` 0.0095 aside, then an end that tips
// the chord 0.008 the other way: only the straying point ends up beyond 0.01 of the final chord.
std::vector<gePoint3> RunStrayingAt(int last, int straying) {
    std::vector<gePoint3> run;
    for (int k = 0; k < last; ++k)
        run.emplace_back(k, k == straying ? 0.0095 : 0.0, 0);
    run.emplace_back(last, -0.008, 0);
    return run;
}

TEST(mcToolpathProjector, ThinningDropsStraightRunsAndKeepsCorners) {
    struct Case {
        std::string name;
        std::vector<gePoint3> in;
        size_t kept;
        double tolerance = 0.01;
    };
    std::vector<Case> cases = {
        {"three in line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 2},
        {"within the tolerance", {{0, 0, 0}, {1, 0.005, 0}, {2, 0, 0}}, 2},
        {"beyond it", {{0, 0, 0}, {1, 0.05, 0}, {2, 0, 0}}, 3},
        {"a 90 degree corner", {{0, 0, 0}, {0.001, 0, 0}, {0.001, 0.001, 0}}, 3},
        {"a 44 degree turn is a corner", Turn(44), 3},
        {"a 40 degree turn is not", Turn(40), 2},
        {"a 160 degree turn is a corner", Turn(160), 3},
        // Longer runs, where the middles are measured several at a time.
        {"a rise beyond it amid a run", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0.015}, {3, 0, 0}, {4, 0, 0}}, 3},
        {"a step aside beyond it amid a run", {{0, 0, 0}, {1, 0, 0}, {2, 0.015, 0}, {3, 0, 0}, {4, 0, 0}}, 3},
        // Exactly 0.5 off the chord (every product exact) fits; a hair further does not.
        {"every middle exactly at the tolerance",
         {{0, 0, 0}, {1, 0.5, 0}, {2, 0.5, 0}, {3, 0.5, 0}, {4, 0.5, 0}, {5, 0.5, 0}, {6, 0, 0}},
         2,
         0.5},
        {"one middle a hair beyond it",
         {{0, 0, 0}, {1, 0.5, 0}, {2, 0.5, 0}, {3, 0.5 + 0x1p-40, 0}, {4, 0.5, 0}, {5, 0.5, 0}, {6, 0, 0}},
         3,
         0.5},
        {"repeated points", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 0, 0}}, 2},
        // Spans of 1e-5 or less never turn, so the run may come back to its start: a chord of no
        // length, measured from its end.
        {"a chord of no length with a middle beyond the tolerance",
         {{0, 0, 0}, {3e-6, 0, 0}, {6e-6, 0, 0}, {3e-6, 0, 0}, {0, 0, 0}},
         3,
         4e-6},
        {"a chord of no length with its middles within it",
         {{0, 0, 0}, {2e-6, 0, 0}, {3e-6, 0, 0}, {2e-6, 0, 0}, {0, 0, 0}},
         2,
         4e-6},
        // Spans of 1e-5 or less never turn either, so a middle may lie past the chord's ends.
        {"a middle past the chord's end",
         {{0, 0, 0}, {0.5, 0, 0}, {1.00002, 0, 0}, {1.000015, 0, 0}},
         3,
         4e-6},
        {"a middle behind the chord's start", {{0, 0, 0}, {-5e-6, 0, 0}, {1, 0, 0}}, 3, 4e-6},
        {"a lift: up, across, down", {{0, 0, 0}, {1, 0, 0}, {1, 0, 20}, {2, 0, 20}, {2, 0, 0}, {3, 0, 0}}, 6},
    };
    // The one point beyond the tolerance first, in the middle and last of runs of every length
    // up to twelve: at each place among the points measured together, and in a last short group.
    for (int last = 2; last <= 12; ++last)
        for (const int straying : {1, last / 2, last - 1})
            cases.push_back({"straying " + std::to_string(straying) + " of " + std::to_string(last),
                             RunStrayingAt(last, straying), 3});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const mcThinningLanes lanes : kEveryLanes)
            EXPECT_EQ(SimplifyPointChain(c.in, c.tolerance, lanes).size(), c.kept) << int(lanes);
    }
}

// A chain wandering from (5, 5, 1) in steps of 0.1 (3 now and then), its heading bending by up to
// `bendLimit` a step for 500 steps at a time and jumping now and then, its height by up to
// `rise` a step; a few points repeated.
std::vector<gePoint3> WanderingChain(unsigned seed, int count, double bendLimit, double rise) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<gePoint3> chain;
    gePoint3 at(5, 5, 1);
    double heading = 0.0, bend = 0.0;
    for (int k = 0; k < count; ++k) {
        chain.push_back(at);
        if (k % 500 == 0)
            bend = (unit(random) - 0.5) * bendLimit;
        if (unit(random) < 0.03)
            continue; // a repeated point
        heading += bend + (unit(random) < 0.02 ? unit(random) * 2 : 0.0);
        const double step = unit(random) < 0.01 ? 3.0 : 0.1;
        at = gePoint3(at.x + step * std::cos(heading), at.y + step * std::sin(heading),
                      at.z + (unit(random) - 0.5) * rise);
    }
    return chain;
}

// Every width keeps the very same points of long chains: straight and curved stretches, wiggles
// about the tolerance, repeated points and jumps.  The one-at-a-time width measures every run
// point by point; the others skip that while a bound proves the run fits, so the nearly straight
// chains, whose runs grow long and end where the bends add up to the tolerance, check the bound.
TEST(mcToolpathProjector, ThinningKeepsTheSamePointsAtEveryWidth) {
    struct Case {
        const char* name;
        std::vector<gePoint3> chain;
        size_t fewest, most; // points kept, with the one-at-a-time width
    };
    const Case cases[] = {
        {"wandering", WanderingChain(11, 20000, 0.1, 0.02), 500, 10000},
        {"nearly straight, gently bending", WanderingChain(12, 20000, 2e-4, 2e-5), 100, 2000},
        {"nearly straight, wiggling about the tolerance", WanderingChain(13, 20000, 2e-5, 0.02), 2000, 19000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<gePoint3> one = SimplifyPointChain(c.chain, 0.01, mcThinningLanes::One);
        EXPECT_GT(one.size(), c.fewest);
        EXPECT_LT(one.size(), c.most);
        for (const mcThinningLanes lanes : kEveryLanes) {
            const std::vector<gePoint3> kept = SimplifyPointChain(c.chain, 0.01, lanes);
            ASSERT_EQ(kept.size(), one.size()) << int(lanes);
            EXPECT_EQ(std::memcmp(kept.data(), one.data(), one.size() * sizeof(gePoint3)), 0) << int(lanes);
        }
    }
}

// A hemisphere of radius 20 about (25, 25) on a 0.25 mm grid.
cmMeshModel Dome() {
    cmMeshModel grid = FlatGrid(200, 200, 0.25f, 0.0f);
    for (int j = 0; j < 200; ++j)
        for (int i = 0; i < 200; ++i) {
            const double d2 = std::pow(i * 0.25 - 25, 2) + std::pow(j * 0.25 - 25, 2);
            grid.SetHeight(i, j, float(d2 < 400 ? std::sqrt(400 - d2) : 0.0));
        }
    return grid;
}

TEST(mcToolpathProjector, TheToolShapeNeverDipsIntoAHemisphere) {
    // A 6 mm ball nose draped across the dome's top.
    Projection p(Dome());
    const gePoint2 chain[2] = {{2, 23}, {48, 23}};
    const auto draped = p.projector.ProjectPoints2D(chain, 2, {true, 0.01, 30.0});
    ASSERT_TRUE(draped);
    int checked = 0;
    for (const gePoint3& q : Points(*draped)) {
        // The ball's centre, 3 above the tip, rests 23 from the sphere's centre.
        if (std::hypot(q.x - 25, q.y - 25) < 18) {
            EXPECT_GT(std::hypot(std::hypot(q.x - 25, q.y - 25), q.z + 3), 23 - 0.05) << q.x;
            EXPECT_LT(std::hypot(std::hypot(q.x - 25, q.y - 25), q.z + 3), 23 + 0.2) << q.x;
            ++checked;
        }
    }
    EXPECT_GT(checked, 5);
}

// Between its draped points the tool moves straight; rolling over the hemisphere's rim the height
// at which it rests bulges above such a chord.  Across each move (the dip times the cosine of the
// move's slope) nothing may lie below the resting height by much more than the tolerance.
TEST(mcToolpathProjector, MovesOverAnEdgeStayOnTheToolsRestingHeight) {
    Projection p(Dome());
    mcToolCutter cutter(p.tool);
    ASSERT_TRUE(cutter.PrepareCutting(p.grid, nullptr, true, 0.0f));
    double worst = 0.0;
    for (double y = 0.6; y < 49.0; y += 4.1) {
        const gePoint2 chain[2] = {{0.3, y}, {49.6, y + 0.4}};
        const auto draped = p.projector.ProjectPoints2D(chain, 2, {true, 0.01, 30.0});
        ASSERT_TRUE(draped);
        const std::vector<gePoint3> points = Points(*draped);
        for (size_t k = 1; k < points.size(); ++k) {
            const gePoint3 &a = points[k - 1], &b = points[k];
            const double run = std::hypot(b.x - a.x, b.y - a.y);
            if (a.z > 29.0 || b.z > 29.0 || run <= 0.0)
                continue; // lifts
            const double cosine = run / std::hypot(run, b.z - a.z);
            for (int s = 1; s < 20; ++s) {
                const double t = s / 20.0, z = a.z + t * (b.z - a.z);
                const mcCutPoint q{float(a.x + t * (b.x - a.x)), float(a.y + t * (b.y - a.y)), 0.0f};
                worst = std::max(worst, (cutter.DropOntoMesh(q, false) - z) * cosine);
            }
        }
    }
    EXPECT_LT(worst, 0.025);
}

// A straight move between two drops cuts through what enters the tool's footprint between them:
// a needle one sample wide that a flat end mill's rim reaches only after the first drop, and a
// slope steeper than a 60-degree V-bit's flank, where the bit rests on the farthest sample uphill
// it reaches and its true height climbs in a sawtooth while the drops (at the samples) lie on one
// straight line.  Every move of the drape stays above the tool's resting height (the cutter's own
// search, finely along the move) to within the tolerance.
TEST(mcToolpathProjector, StraightMovesStayAboveWhatEntersTheToolBetweenDrops) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<mcTool>()> tool;
        std::function<cmMeshModel()> grid;
        gePoint2 from, to;
    };
    const std::vector<Case> cases = {
        {"end mill 6 over a needle its rim reaches between drops",
         [] { return std::make_unique<mcEndMillTool>(MMData(6)); },
         [] {
             cmMeshModel g = FlatGrid(40, 40, 0.5f, 0.0f);
             g.SetHeight(20, 20, 2.0f); // at (10, 10)
             return g;
         },
         {0.0, 12.9},
         {19.5, 12.9}},
        {"60-degree V-bit up a slope of 3.17",
         [] { return std::make_unique<mcVBitTool>(60.0, MMData(6)); },
         [] {
             cmMeshModel g = FlatGrid(60, 20, 0.4f, 0.0f);
             for (int j = 0; j < 20; ++j)
                 for (int i = 0; i < 60; ++i)
                     g.SetHeight(i, j, float(3.17 * 0.4 * i));
             return g;
         },
         {4.0, 4.0},
         {18.0, 4.0}},
    };
    const double tolerance = 0.01;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cmMeshModel grid = c.grid();
        const std::unique_ptr<mcTool> tool = c.tool();
        mcToolpathProjector projector;
        ASSERT_TRUE(projector.Initialise(tool.get(), &grid, {}));
        mcToolCutter cutter(*tool);
        ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
        const gePoint2 chain[2] = {c.from, c.to};
        const auto draped = projector.ProjectPoints2D(chain, 2, {true, tolerance, 300.0});
        ASSERT_TRUE(draped);
        const std::vector<gePoint3> points = Points(*draped);
        double worst = 0.0;
        for (size_t k = 1; k < points.size(); ++k) {
            const gePoint3 &a = points[k - 1], &b = points[k];
            for (int s = 0; s <= 400; ++s) {
                const double t = s / 400.0, z = a.z + t * (b.z - a.z);
                const mcCutPoint q{float(a.x + t * (b.x - a.x)), float(a.y + t * (b.y - a.y)), 0.0f};
                worst = std::max(worst, cutter.DropOntoMesh(q, false) - z);
            }
        }
        EXPECT_LT(worst, 1.5 * tolerance);
    }
}

// Where the axis crosses a void (the cells by an undefined sample) between two drops, no drop
// there finds a surface: the tool is lifted over the void rather than moved straight across it.
// A needle leaves the rim while the axis crosses the void's corner: the move from the drop resting
// on it down to the next went straight into it, 2.5 deep.  Either way along, every move stays above
// the tool's resting height on the samples (the void as the floor) within the tolerance.  The tool
// spans more than eight cells, so that it rests on the samples alone (no rings between them).
TEST(mcToolpathProjector, AMoveWhoseAxisCrossesAVoidBetweenDropsStaysAboveTheSamples) {
    struct Case {
        const char* name;
        gePoint2 from, to;
    };
    // The void: x and y 9.75 to 10.25, which the axis crosses from x 10.2 to 10.25 only (0.4 to
    // 0.6 of the way), between drops at the ends; the needle at (8, 8) leaves the rim (radius
    // 2.846) halfway.
    const gePoint2 a(10.1, 9.65), b(10.35, 9.9);
    for (const Case& c : {Case{"off the needle", a, b}, Case{"onto the needle", b, a}}) {
        SCOPED_TRACE(c.name);
        cmMeshModel grid = FlatGrid(96, 80, 0.25f, 0.0f);
        grid.SetHeight(32, 32, 5.0f);
        grid.SetHeight(40, 40, utFloatGrid::kNoHeight);
        const mcEndMillTool tool(MMData(2 * 2.846));
        mcToolpathProjector projector;
        ASSERT_TRUE(projector.Initialise(&tool, &grid, {}));
        mcToolCutter cutter(tool);
        ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
        const double tolerance = 0.01;
        const gePoint2 chain[2] = {c.from, c.to};
        const auto draped = projector.ProjectPoints2D(chain, 2, {true, tolerance, 300.0});
        ASSERT_TRUE(draped);
        const std::vector<gePoint3> points = Points(*draped);
        double worst = -1e30;
        for (size_t k = 1; k < points.size(); ++k) {
            const gePoint3 &p = points[k - 1], &q = points[k];
            for (int s = 0; s <= 400; ++s) {
                const double t = s / 400.0, z = p.z + t * (q.z - p.z);
                const mcCutPoint at{float(p.x + t * (q.x - p.x)), float(p.y + t * (q.y - p.y)), 0.0f};
                worst = std::max(worst, cutter.DropOntoMesh(at, true) - z);
            }
        }
        EXPECT_LT(worst, 1.5 * tolerance);
        // It starts on the needle (or ends there) and ends on the floor (or starts there).
        EXPECT_NEAR((c.from == a ? points.front() : points.back()).z, 5.0, 1e-4);
        EXPECT_NEAR((c.from == a ? points.back() : points.front()).z, 0.0, 1e-4);
    }
}

// A flat end mill going down a cone rests on the sample nearest the apex until that one leaves
// its rim, then drops onto the next: a sawtooth whose drops lie near one line, so that a move
// spans many teeth and is cut deepest where a sample leaves the rim.  The drop there may leave the
// sample out by the rounding of its float distances; the check of the move, counting it, then
// found its worst at the start of the half that follows, where no drop lifts the tool, and left
// the rest of that half's teeth cut.  Chains down the cone at many offsets and angles: every move
// stays above the tool's resting height along it to within the tolerance.
TEST(mcToolpathProjector, MovesDownAConeStayAboveEachSampleLeavingTheRim) {
    const double tolerance = 0.01;
    cmMeshModel grid = FlatGrid(120, 120, 0.4f, 0.0f);
    for (int j = 0; j < 120; ++j)
        for (int i = 0; i < 120; ++i)
            grid.SetHeight(i, j, float(-0.28 * std::hypot(0.4 * i - 20.3, 0.4 * j - 20.1)));
    mcEndMillTool tool(MMData(9.9));
    mcToolpathProjector projector;
    ASSERT_TRUE(projector.Initialise(&tool, &grid, {}));
    // The tool's resting height, measured by one a micrometre narrower: a sample at the rim is
    // seen by float arithmetic on one side or the other of it.
    mcEndMillTool narrower(MMData(9.9 - 2e-3));
    mcToolCutter cutter(narrower);
    ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
    mcDropAccelerator resting;
    ASSERT_TRUE(resting.Prepare(cutter, grid));
    for (int k = 0; k < 48; ++k) {
        const double angle = 0.1 * k, off = 0.37 * (k % 11) - 1.9;
        const double c = std::cos(angle), s = std::sin(angle);
        const gePoint2 chain[2] = {{20.3 - off * s, 20.1 + off * c},
                                   {20.3 + 25 * c - off * s, 20.1 + 25 * s + off * c}};
        const auto draped = projector.ProjectPoints2D(chain, 2, {true, tolerance, 300.0});
        ASSERT_TRUE(draped);
        const std::vector<gePoint3> points = Points(*draped);
        double worst = 0.0;
        for (size_t m = 1; m < points.size(); ++m) {
            const gePoint3 &a = points[m - 1], &b = points[m];
            for (int q = 0; q <= 400; ++q) {
                const double t = q / 400.0, z = a.z + t * (b.z - a.z);
                const mcCutPoint p{float(a.x + t * (b.x - a.x)), float(a.y + t * (b.y - a.y)), 0.0f};
                worst = std::max(worst, resting.Drop(p, false) - z);
            }
        }
        EXPECT_LT(worst, tolerance) << "chain " << k;
    }
}

// Drapes `tool` (6 mm) along lines passing a needle `needle` high at (20, 20) at each of `offsets`
// from it, and returns, per line, the deepest any point of its moves (at the drops and between
// them) comes below the needle less `underside` (the tool's true underside at the distance), over
// the points within `within` of the axis.  Below -1: the needle was never under the tool.
template <class Underside>
std::vector<double> DeepestUnderANeedle(const mcTool& tool, double needle, double tolerance, double within,
                                        const Underside& underside, std::initializer_list<double> offsets) {
    cmMeshModel grid = FlatGrid(160, 160, 0.25f, 0.0f);
    grid.SetHeight(80, 80, float(needle)); // at (20, 20)
    mcToolpathProjector projector;
    std::vector<double> deepest;
    if (!projector.Initialise(&tool, &grid, {}))
        return deepest;
    for (const double off : offsets) {
        const gePoint2 chain[2] = {{12.0, 20.0 + off}, {28.0, 20.0 + off}};
        const auto draped = projector.ProjectPoints2D(chain, 2, {true, tolerance, 300.0});
        double worst = -1e300;
        const std::vector<gePoint3> points = draped ? Points(*draped) : std::vector<gePoint3>{};
        for (size_t k = 1; k < points.size(); ++k) {
            const gePoint3 &a = points[k - 1], &b = points[k];
            for (int s = 0; s <= 400; ++s) {
                const double t = s / 400.0;
                const double d = std::hypot(a.x + t * (b.x - a.x) - 20.0, a.y + t * (b.y - a.y) - 20.0);
                if (d <= within)
                    worst = std::max(worst, needle - underside(d) - (a.z + t * (b.z - a.z)));
            }
        }
        deepest.push_back(worst);
    }
    return deepest;
}

// A radiused end mill draped past a needle that only its corner reaches, nearer and nearer the
// rim: every point of its moves, at the drops and between them, stays above the needle less the
// corner's exact torus at its distance, to within the tolerance.  The corner's sampled surface
// lay up to a tenth of a millimetre above the torus near the rim, and the tool went that much
// down.  Measured with the tool eroded by a micrometre (corner and radius a micrometre less, the
// tip as much higher): where the side turns vertical at the rim, a sample there is seen by float
// arithmetic on one side or the other of it.
TEST(mcToolpathProjector, ARadiusedEndMillRestsOnANeedleByItsTrueCorner) {
    const double radius = 3.0, corner = 2.0, tolerance = 0.01, eroded = 1e-3;
    const auto erodedHeight = [&](double d) {
        const double c = corner - eroded, t = std::clamp(d - (radius - corner), 0.0, c);
        return eroded + c - std::sqrt(c * c - t * t);
    };
    const std::initializer_list<double> offsets = {1.5, 2.5, 2.9, 2.97, 2.99, 2.997};
    const std::vector<double> deepest =
        DeepestUnderANeedle(mcRadiusedEndMillTool(corner, MMData(2 * radius)), 5.0, tolerance,
                            radius - eroded, erodedHeight, offsets);
    ASSERT_EQ(deepest.size(), offsets.size());
    for (size_t k = 0; k < deepest.size(); ++k) {
        EXPECT_GT(deepest[k], -1.0) << "line " << k; // the needle was under the tool
        EXPECT_LT(deepest[k], tolerance) << "line " << k;
    }
}

// How far the moves of a draped chain go below where `cutter` rests (on a grid of 0.25 mm cells,
// within 2.99 mm of its axis), finely along each move: raises `worst` and sets `worstAt` there.
void DeepestBelowTheRest(const std::vector<gePoint3>& points, const mcToolCutter& cutter, double& worst,
                         gePoint2& worstAt) {
    for (size_t k = 1; k < points.size(); ++k) {
        const gePoint3 &a = points[k - 1], &b = points[k];
        for (int s = 0; s <= 200; ++s) {
            const double t = s / 200.0, z = a.z + t * (b.z - a.z);
            const mcCutPoint q{float(a.x + t * (b.x - a.x)), float(a.y + t * (b.y - a.y)), 0.0f};
            mcCellWindow window;
            const double under =
                cutter.GetCellWindow(int(q.x / 0.25f), int(q.y / 0.25f), cutter.GetSearchCells(), window)
                    ? cutter.GetLowestTouch(q.x, q.y, utFloatGrid::kNoHeight, window, 2.99 * 2.99) - z
                    : -1e300;
            if (under > worst)
                worst = under, worstAt = gePoint2(q.x, q.y);
        }
    }
}

// Where a sample stands on the rim of the tool's footprint, the drop (in float) and the check of a
// move (in double) may disagree on whether the tool covers it: the check must not find its deepest
// cut on such a sample, where no drop lifts the tool, and so pass over a real cut elsewhere on the
// same move.  Terraces far from the origin (coordinates of 1,000 mm round to 6e-5 mm in float),
// crossed by lines at many angles: a drape refines towards the rim's crossings of their edges.
// Every move stays above the resting height of the tool narrowed by the tolerance (the cutter's
// own search, finely along the move).  The tools span more than eight cells: a smaller one touches
// the grid between its samples by rings, which the drape's move check does not.
TEST(mcToolpathProjector, ASampleOnTheFootprintsRimHidesNoCutOnTheMove) {
    const double tolerance = 0.002;
    const float cell = 0.5f, x0 = 1000.0f, y0 = 1000.0f;
    cmMeshModel grid = FlatGrid(80, 80, cell, 0.0f);
    grid.SetOrigin(x0, y0, 0.0f);
    std::vector<float> heights(80 * 80, 0.0f);
    std::mt19937 random(7);
    for (int box = 0; box < 14; ++box) {
        const int i0 = int(random() % 70), j0 = int(random() % 70);
        const int i1 = i0 + 2 + int(random() % 12), j1 = j0 + 2 + int(random() % 12);
        const float top = float(random() % 1000) / 250.0f;
        for (int j = j0; j < std::min(j1, 80); ++j)
            for (int i = i0; i < std::min(i1, 80); ++i)
                heights[size_t(j) * 80 + size_t(i)] = std::max(heights[size_t(j) * 80 + size_t(i)], top);
    }
    for (int j = 0; j < 80; ++j)
        for (int i = 0; i < 80; ++i)
            grid.SetHeight(i, j, heights[size_t(j) * 80 + size_t(i)]);
    {}
    for (const double diameter : {6.0, 10.0}) {
        const mcEndMillTool tool(MMData(diameter));
        mcToolpathProjector projector;
        ASSERT_TRUE(projector.Initialise(&tool, &grid, {}));
        // The check's tool is narrower by the tolerance all round: a cut deeper than the tolerance
        // in any direction, not a hair's nick of a wall that a steep move passes.
        const mcEndMillTool narrower(MMData(diameter - 2.0 * tolerance));
        mcToolCutter cutter(narrower);
        ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
        double worst = 0.0;
        gePoint2 worstAt;
        for (int line = 0; line < 60; ++line) {
            const double angle = line * 0.37, cx = x0 + 20.0, cy = y0 + 20.0;
            const double dx = 19.0 * std::cos(angle), dy = 19.0 * std::sin(angle);
            const double shift = (line % 7 - 3) * 2.3;
            const gePoint2 chain[2] = {
                {cx - dx - shift * std::sin(angle), cy - dy + shift * std::cos(angle)},
                {cx + dx - shift * std::sin(angle), cy + dy + shift * std::cos(angle)}};
            const auto draped = projector.ProjectPoints2D(chain, 2, {true, tolerance, 300.0});
            ASSERT_TRUE(draped);
            DeepestBelowTheRest(Points(*draped), cutter, worst, worstAt);
        }
        EXPECT_LT(worst, 1.5 * tolerance)
            << "end mill " << diameter << " at " << worstAt.x << ", " << worstAt.y;
    }
}

// A tapered ball nose draped past a needle at distances from the sphere through the joint to the
// cone: every point of its moves, at the drops and between them, stays above the needle less the
// exact sphere-and-cone underside at its distance (to within the tolerance).  The sampled sphere
// stood up to 0.03 mm above the true one where it meets the cone, and the tool went that much down.
// The last hundredth of a millimetre inside the rim is left out: there the tool's rest steps up by
// the cone's full height, which a move between two drops a few micrometres apart only approaches.
TEST(mcToolpathProjector, ATaperedBallRestsOnANeedleByItsTrueShape) {
    const double radius = 3.0, tip = 0.5, half = 10.0 * M_PI / 180.0, tolerance = 0.01;
    const auto edgeHeight = [&](double d) {
        const double joint = tip * std::cos(half);
        if (d <= joint)
            return tip - std::sqrt(tip * tip - d * d);
        return tip * (1.0 - std::sin(half)) + (std::min(d, radius) - joint) / std::tan(half);
    };
    const std::initializer_list<double> offsets = {0.2, 0.4, 0.47, 0.49, 0.5, 0.53, 0.7, 1.5, 2.9};
    const std::vector<double> deepest =
        DeepestUnderANeedle(mcRadiusedEngravingTool(20.0, tip, MMData(2 * radius)), 20.0, tolerance,
                            radius - 0.01, edgeHeight, offsets);
    ASSERT_EQ(deepest.size(), offsets.size());
    for (size_t k = 0; k < deepest.size(); ++k) {
        EXPECT_GT(deepest[k], -1.0) << "line " << k; // the needle was under the tool
        EXPECT_LT(deepest[k], tolerance + 1e-4) << "line " << k;
    }
}

// An engraving tool draped past a needle at distances from the flat tip through its edge up the
// cone: every point of its moves, at the drops and between them, stays above the needle less the
// exact flat-and-cone underside at its distance (to within the tolerance).  Sampled, the flank
// stood up to 0.01 mm above the true cone and the tool went that much down.  The last hundredth
// of a millimetre inside the rim is left out, as for the tapered ball nose.
TEST(mcToolpathProjector, AnEngravingToolRestsOnANeedleByItsTrueShape) {
    const double radius = 3.0, flat = 0.5, slope = 1.0 / std::tan(15.0 * M_PI / 180.0), tolerance = 0.01;
    const auto edgeHeight = [&](double d) { return std::clamp(d - flat, 0.0, radius - flat) * slope; };
    const std::initializer_list<double> offsets = {0.2, 0.45, 0.49, 0.5, 0.51, 0.7, 1.5, 2.5, 2.9};
    const std::vector<double> deepest =
        DeepestUnderANeedle(mcEngravingTool(30.0, 2 * flat, MMData(2 * radius)), 20.0, tolerance,
                            radius - 0.01, edgeHeight, offsets);
    ASSERT_EQ(deepest.size(), offsets.size());
    for (size_t k = 0; k < deepest.size(); ++k) {
        EXPECT_GT(deepest[k], -1.0) << "line " << k; // the needle was under the tool
        EXPECT_LT(deepest[k], tolerance + 1e-4) << "line " << k;
    }
}

// Form tools whose surface does not rise ever faster away from the axis, draped past a needle and
// along and across the edge of a plateau, at many angles and offsets: every point of their moves
// stays above where the tool rests on the samples (the cutter's own search, finely along each
// move), to within the tolerance.  A cove is steep at the tip and flat at the rim; a step has a
// narrow tip below a shoulder, a ledge a shoulder halfway out.  A move's check took each sample's
// excess over it to have one peak along the move, and passed over a sample that a shoulder or the
// narrow tip cuts.  The last hundredth of a millimetre inside the rim is left out: there the rest
// steps up by the rim's full height, which a move between two drops only approaches.
TEST(mcToolpathProjector, FormToolsOfCovesAndStepsRestOnNeedlesAndEdges) {
    const double tolerance = 0.01;
    std::vector<gePoint2> cove;
    for (int k = 1; k <= 12; ++k) {
        const double a = M_PI / 2 * k / 12;
        cove.emplace_back(3.0 * (1.0 - std::cos(a)), 1.5 * std::sin(a));
    }
    const struct {
        const char* name;
        std::vector<gePoint2> profile;
    } tools[] = {
        {"cove", cove},
        {"step", {{0.3, 0.3}, {0.3, 1.2}, {2.0, 1.4}, {3.0, 2.5}}},
        {"ledge", {{0.8, 0.8}, {1.6, 0.9}, {1.6, 1.8}, {3.0, 2.0}}},
    };
    cmMeshModel grid = FlatGrid(120, 120, 0.25f, 0.0f);
    for (int j = 0; j < 120; ++j)
        for (int i = 64; i < 120; ++i)
            grid.SetHeight(i, j, 2.0f); // the plateau, its edge at x = 16
    grid.SetHeight(32, 60, 3.0f);       // the needle at (8, 15)
    for (const auto& kind : tools) {
        const std::unique_ptr<mcFormTool> tool = FormTool(kind.profile, 6.0);
        mcToolCutter cutter(*tool);
        ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f)) << kind.name;
        EXPECT_FALSE(cutter.SurfaceRisesEverFaster()) << kind.name;
        mcToolpathProjector projector;
        ASSERT_TRUE(projector.Initialise(tool.get(), &grid, {})) << kind.name;
        double worst = -1e300;
        gePoint2 worstAt;
        for (int line = 0; line < 40; ++line) {
            const double angle = line * 0.41, shift = (line % 9 - 4) * 0.37;
            const double cx = line % 2 ? 8.0 : 16.0, cy = 15.0, dx = 7.0 * std::cos(angle),
                         dy = 7.0 * std::sin(angle);
            const gePoint2 chain[2] = {
                {cx - dx - shift * std::sin(angle), cy - dy + shift * std::cos(angle)},
                {cx + dx - shift * std::sin(angle), cy + dy + shift * std::cos(angle)}};
            const auto draped = projector.ProjectPoints2D(chain, 2, {true, tolerance, 300.0});
            ASSERT_TRUE(draped) << kind.name;
            DeepestBelowTheRest(Points(*draped), cutter, worst, worstAt);
        }
        EXPECT_LT(worst, tolerance * 1.01) << kind.name << " at " << worstAt.x << ", " << worstAt.y;
    }
}

// Every drop table runs with the widest lanes the processor has and with four: the two answer alike.
class mcDropAcceleratorLanes : public ::testing::TestWithParam<mcDropAccelerator::Lanes> {};

INSTANTIATE_TEST_SUITE_P(, mcDropAcceleratorLanes,
                         ::testing::Values(mcDropAccelerator::Lanes::Widest, mcDropAccelerator::Lanes::Four),
                         [](const auto& info) {
                             return info.param == mcDropAccelerator::Lanes::Widest ? "WidestLanes"
                                                                                   : "FourLanes";
                         });

// More of the undersides the cutter has in closed form, each bounded by its own surface: radiused
// end mills from a sliver of a corner to one as large as the radius (a ball), tapered ball noses
// narrow and without a tip (a cone), engraving tools with a wide flat and with none.
std::vector<ToolKind> ExactUndersides() {
    return {
        {"radiused end mill 4.6, corner 0.3",
         [] { return std::make_unique<mcRadiusedEndMillTool>(0.3, MMData(4.6)); }},
        {"radiused end mill 6, corner 2.9",
         [] { return std::make_unique<mcRadiusedEndMillTool>(2.9, MMData(6)); }},
        {"radiused end mill 6, corner 3",
         [] { return std::make_unique<mcRadiusedEndMillTool>(3.0, MMData(6)); }},
        {"tapered ball 30, tip 0.4",
         [] { return std::make_unique<mcRadiusedEngravingTool>(30.0, 0.4, MMData(6)); }},
        {"tapered ball 60, no tip",
         [] { return std::make_unique<mcRadiusedEngravingTool>(60.0, 0.0, MMData(4.6)); }},
        {"engraving 60, flat 3", [] { return std::make_unique<mcEngravingTool>(60.0, 3.0, MMData(6)); }},
        {"engraving 30, no flat", [] { return std::make_unique<mcEngravingTool>(30.0, 0.0, MMData(4.6)); }},
    };
}

// Every tool kind, balls of the given diameters, the exact undersides above and form tools, whose
// sampled undersides may fall again farther out (a ridge, a dip): a table that bounds the surface
// by its height at the nearest distance alone lets the drop pass over the cell the ridge rests on.
std::vector<ToolKind> DropToolKinds(std::initializer_list<double> balls) {
    std::vector<ToolKind> kinds = EveryToolKindAndBalls(balls);
    for (ToolKind& kind : ExactUndersides())
        kinds.push_back(std::move(kind));
    for (ToolKind& kind : FormToolKinds())
        kinds.push_back(std::move(kind));
    return kinds;
}

// The tiled drop answers exactly what the cutter's full search answers, for every tool kind, on
// a rough surface with holes, on and off the grid.  Balls of other sizes too: along a line a ball's
// rows are tested in groups, four groups at a time, and these leave partial groups and fours.
TEST_P(mcDropAcceleratorLanes, DropsWhereTheCuttersOwnSearchDrops) {
    cmMeshModel grid = FlatGrid(90, 70, 0.2f, 0.0f);
    grid.SetOrigin(1.0f, -2.0f, -5.0f);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> height(0.0f, 4.0f);
    for (int j = 0; j < 70; ++j)
        for (int i = 0; i < 90; ++i)
            grid.SetHeight(i, j, (i * 7 + j * 3) % 41 == 0 ? utFloatGrid::kNoHeight : height(random));
    std::uniform_real_distribution<float> x(-1.0f, 20.0f), y(-4.0f, 13.0f);
    const std::vector<ToolKind> kinds = DropToolKinds({3.0, 4.6, 10.4});
    for (const ToolKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::unique_ptr<mcTool> tool = kind.make();
        mcToolCutter cutter(*tool);
        ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, -5.0f));
        mcDropAccelerator drop;
        drop.Prepare(cutter, grid, GetParam());
        // Scattered points, then a walk a quarter cell a step, where each drop starts from the
        // last one's contact, then walks along lines of constant Y (where the drops share their
        // columns): from the middle back past the first edge, then forwards in jumps past the
        // other, on rows, between them and near the edges, along X and along Y.
        std::vector<mcCutPoint> points;
        for (int k = 0; k < 300; ++k)
            points.push_back({x(random), y(random), 0.0f});
        for (int k = 0; k < 100; ++k)
            points.push_back({-1.0f + 0.05f * float(k), 0.03f * float(k), 0.0f});
        for (const float line : {-2.0f, -1.93f, 0.0f, 3.4f, 6.17f, 11.8f, 12.1f})
            for (int k = 0; k < 80; ++k)
                points.push_back(
                    {k < 40 ? 9.5f - 0.27f * float(k) : -1.3f + 0.55f * float(k - 40), line, 0.0f});
        // The same along lines of constant X.
        for (const float line : {1.0f, 1.07f, 4.4f, 10.13f, 18.8f, 19.1f})
            for (int k = 0; k < 60; ++k)
                points.push_back(
                    {line, k < 30 ? 5.5f - 0.27f * float(k) : -3.1f + 0.55f * float(k - 30), 0.0f});
        for (const mcCutPoint& p : points)
            for (bool outside : {false, true})
                ASSERT_EQ(drop.Drop(p, outside), cutter.DropOntoMesh(p, outside)) << p.x << ", " << p.y;
    }
}

// Segments over a grid of cells longer in Y, or (turned) in X; see the test below.
void DropsAlongSlantedSegments(bool turned, mcDropAccelerator::Lanes lanes) {
    const int nx = turned ? 50 : 70, ny = turned ? 70 : 50;
    cmMeshModel grid(nx, ny, nx * (turned ? 0.3 : 0.2), ny * (turned ? 0.2 : 0.3));
    grid.SetOrigin(-1.5f, 2.0f, -5.0f);
    std::mt19937 random(turned ? 13 : 11);
    std::uniform_real_distribution<float> height(0.0f, 4.0f);
    std::bernoulli_distribution spike(1.0 / 200);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            grid.SetHeight(i, j,
                           (i * 5 + j * 3) % 37 == 0 ? utFloatGrid::kNoHeight
                           : spike(random)           ? 9.0f
                                                     : height(random));
    std::uniform_real_distribution<double> x(-3.0, 14.0), y(0.0, 19.0), turn(0.0, 2.0 * M_PI);
    const std::vector<ToolKind> kinds = DropToolKinds({2.2, 4.6});
    // Angles at random, and those where buckets line up with the grid or nearly so.
    std::vector<double> angles = {0.0,         M_PI / 4,         M_PI / 2, 3 * M_PI / 4,
                                  M_PI + 1e-4, -M_PI / 4 - 1e-6, 1.2,      -2.9};
    for (int k = 0; k < 8; ++k)
        angles.push_back(turn(random));
    for (const ToolKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::unique_ptr<mcTool> tool = kind.make();
        mcToolCutter cutter(*tool);
        ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, -5.0f));
        mcDropAccelerator drop;
        drop.Prepare(cutter, grid, lanes);
        for (const double angle : angles) {
            const double x0 = x(random), y0 = y(random),
                         length = 4.0 + 14.0 * std::fabs(std::sin(3.0 * angle));
            const double x1 = x0 + length * std::cos(angle), y1 = y0 + length * std::sin(angle);
            drop.ExpectSegment(x0, y0, x1, y1);
            const int n = int(length / 0.13);
            for (int s = 0; s <= 2 * n + 7; ++s) {
                // Forwards and back past both ends, then a hair off the segment.
                const int k = s <= n ? s : std::abs(2 * n + 1 - s);
                const double t = double(std::min(k, n)) / n * 1.2 - 0.1;
                const double off = s > 2 * n + 1 ? 1e-3 * (s - 2 * n - 1) : 0.0;
                const mcCutPoint p{float(x0 + t * (x1 - x0) - off), float(y0 + t * (y1 - y0) + off), 0.0f};
                for (bool outside : {false, true})
                    ASSERT_EQ(drop.Drop(p, outside), cutter.DropOntoMesh(p, outside))
                        << angle << ": " << p.x << ", " << p.y;
            }
        }
        // A segment too long for its buckets to be kept keeps to the tiles.
        drop.ExpectSegment(-1e5, 2.0 - 1e5, 1e5, 2.0 + 1e5);
        for (int k = 0; k < 40; ++k) {
            const mcCutPoint p{0.3f * float(k), 2.0f + 0.3f * float(k), 0.0f};
            ASSERT_EQ(drop.Drop(p, false), cutter.DropOntoMesh(p, false)) << p.x << ", " << p.y;
        }
    }
}

// Along segments the caller names, at any angle, a ball's drops share buckets of cells along them:
// random segments over a rough grid with holes and oblong cells, sampled as a path
// samples them, forwards and back (then drops just off each segment, a segment named but left, and
// one too long to keep buckets for), answer exactly what the cutter's full search answers, for
// every tool kind and balls of other sizes.  Rare tall spikes make the tool rest on its rim too.
// Cells longer in Y and longer in X, so that buckets along either axis are read wholly inside the
// grid and across its edges.
TEST_P(mcDropAcceleratorLanes, DropsAlongSlantedSegmentsWhereTheCuttersOwnSearchDrops) {
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "cells longer in X" : "cells longer in Y");
        DropsAlongSlantedSegments(turned, GetParam());
    }
}

// At 45 degrees over square cells a ball's drops share the grid's anti-diagonals, those of either
// parity with their own rows: segments through cell centres, between them and a quarter cell over,
// at 45 and 135 degrees either way, across the grid's corners and edges and corner to corner, a hair
// off the diagonal (counted as on it) and further off (not), each sampled forwards and back past
// both ends, then drops off it by less than a float rounding of their coordinates and by more,
// answer exactly what the cutter's full search answers, on a rough grid with holes and spikes.
TEST_P(mcDropAcceleratorLanes, DropsAlongDiagonalSegmentsWhereTheCuttersOwnSearchDrops) {
    cmMeshModel grid = FlatGrid(80, 60, 0.2f, 0.0f);
    grid.SetOrigin(-1.5f, 2.0f, -5.0f);
    std::mt19937 random(17);
    std::uniform_real_distribution<float> height(0.0f, 4.0f);
    std::bernoulli_distribution spike(1.0 / 150);
    for (int j = 0; j < 60; ++j)
        for (int i = 0; i < 80; ++i)
            grid.SetHeight(i, j,
                           (i * 5 + j * 3) % 37 == 0 ? utFloatGrid::kNoHeight
                           : spike(random)           ? 9.0f
                                                     : height(random));
    struct Segment {
        const char* name;
        double x0, y0, x1, y1;
    };
    const double over = std::nextafter(11.0, 12.0);
    const Segment segments[] = {
        {"45 degrees through cell centres", 0.5, 3.0, 8.5, 11.0},
        {"45 degrees between cells", 0.6, 3.0, 8.6, 11.0},
        {"45 degrees a quarter cell over", 0.55, 3.0, 8.55, 11.0},
        {"225 degrees", 9.7, 12.1, 1.7, 4.1},
        {"135 degrees", 12.0, 3.1, 4.0, 11.1},
        {"315 degrees between cells", 2.1, 12.0, 10.1, 4.0},
        {"across the lower left corner", -3.0, 0.5, 3.0, 6.5},
        {"across the top edge", 4.0, 11.0, 9.0, 16.0},
        {"across the right edge at 135 degrees", 16.0, 4.0, 10.0, 10.0},
        {"corner to corner", -1.5, 2.0, 10.3, 13.8},
        {"45 degrees from the bottom edge far right", 6.5, 2.1, 13.5, 9.1},
        {"135 degrees from the bottom edge far left", 6.3, 2.1, -0.7, 9.1},
        {"an ulp off 45 degrees", 0.5, 3.0, 8.5, over},
        {"1e-9 off 45 degrees", 0.5, 3.0, 8.5, 11.0 + 1e-9},
        {"1e-4 off 135 degrees", 12.0, 3.1, 4.0, 11.1 + 1e-4},
    };
    const std::vector<ToolKind> kinds = DropToolKinds({2.2, 4.6, 7.8});
    for (const ToolKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::unique_ptr<mcTool> tool = kind.make();
        mcToolCutter cutter(*tool);
        ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, -5.0f));
        mcDropAccelerator drop;
        drop.Prepare(cutter, grid, GetParam());
        for (const Segment& segment : segments) {
            SCOPED_TRACE(segment.name);
            const double x0 = segment.x0, y0 = segment.y0, x1 = segment.x1, y1 = segment.y1;
            drop.ExpectSegment(x0, y0, x1, y1);
            const int n = int(std::hypot(x1 - x0, y1 - y0) / 0.11);
            // Across: (-dy, dx) over the length.
            const double ax = -(y1 - y0) / std::hypot(x1 - x0, y1 - y0),
                         ay = (x1 - x0) / std::hypot(x1 - x0, y1 - y0);
            for (int s = 0; s <= 2 * n + 7; ++s) {
                // Forwards and back past both ends, then off it, alternately either side.
                const int k = s <= n ? s : std::abs(2 * n + 1 - s);
                const double t = double(std::min(k, n)) / n * 1.3 - 0.15;
                const double off =
                    s <= 2 * n + 1 ? 0.0 : (s % 2 == 0 ? 1.0 : -1.0) * (s < 2 * n + 5 ? 2e-6 : 1e-3);
                const mcCutPoint p{float(x0 + t * (x1 - x0) + off * ax), float(y0 + t * (y1 - y0) + off * ay),
                                   0.0f};
                for (bool outside : {false, true})
                    ASSERT_EQ(drop.Drop(p, outside), cutter.DropOntoMesh(p, outside)) << p.x << ", " << p.y;
            }
        }
    }
}

// A ball resting on its rim on a spike from a diagonal segment: the spike lies just beyond reach
// across the segment but within it from drops a hair off the segment towards it, or straight ahead
// at the reach along it.  Each drop follows one resting on another spike, so that the search starts
// far from the first and only the bounds can find it; each answers exactly what the cutter's own
// search answers.
// A ball as large as 18.4 mm has more groups of rows across than one vector of lanes holds.
void DropsOnASpikeAtTheRim(double diameter, mcDropAccelerator::Lanes lanes) {
    cmMeshModel grid = FlatGrid(160, 160, 0.2f, 0.0f);
    grid.SetOrigin(0.0f, 0.0f, -5.0f);
    // Tall enough that resting on one at the rim lifts the tool above -3; the second out of the
    // reach of drops near the first, 20 anti-diagonals along and 8 diagonals across per step apart.
    const float tall = float(diameter / 2 + 2.7);
    const int apart = int(std::ceil(diameter / 4.6));
    grid.SetHeight(60, 60, tall);
    grid.SetHeight(60 + 6 * apart, 60 + 14 * apart, tall);
    const double cell = double(0.2f), root2 = std::sqrt(2.0);
    const mcBallNoseTool tool(MMData(diameter));
    mcToolCutter cutter(tool);
    ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, -5.0f));
    mcDropAccelerator drop;
    drop.Prepare(cutter, grid, lanes);
    const double reach = std::sqrt(cutter.GetSearchRadiusSquared());
    // Along (1, 1) and across (-1, 1), from the first spike.
    const double spike = 60 * cell;
    const auto at = [&](double along, double across) {
        return mcCutPoint{float(spike + (along - across) / root2), float(spike + (along + across) / root2),
                          0.0f};
    };
    struct Case {
        const char* name;
        double across;         // the segment's, from the spike
        double from, to, step; // along, the drops near the spike
        double off;            // the drops', towards the spike
    };
    const Case cases[] = {
        {"beyond reach across, drops towards it", reach + 2.8e-6, -0.01, 0.01, 1e-4, 4.3e-6},
        {"beyond reach across on the other side, drops towards it", -reach - 2.8e-6, -0.01, 0.01, 1e-4,
         -4.3e-6},
        {"at the reach along", 0.0, -reach - 2e-6, -reach + 2e-6, 2e-8, 0.0},
    };
    int resting = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Long enough for the drops to share the anti-diagonals.
        const double from = -5.0 - reach, to = 5.5 + reach;
        drop.ExpectSegment(spike + (from - c.across) / root2, spike + (from + c.across) / root2,
                           spike + (to - c.across) / root2, spike + (to + c.across) / root2);
        for (double along = c.from; along <= c.to; along += c.step) {
            // Right over the other spike.
            const mcCutPoint other = at(20 * apart * cell / root2, 8 * apart * cell / root2);
            ASSERT_EQ(drop.Drop(other, false), cutter.DropOntoMesh(other, false));
            const mcCutPoint p = at(along, c.across - c.off);
            ASSERT_EQ(drop.Drop(p, false), cutter.DropOntoMesh(p, false)) << along;
            resting += cutter.DropOntoMesh(p, false) > -3.0f ? 1 : 0;
        }
        // Some of the drops reach the spike, some do not.
        EXPECT_GT(resting, 0);
        EXPECT_LT(resting, int((c.to - c.from) / c.step));
        resting = 0;
    }
}

TEST_P(mcDropAcceleratorLanes, DropsOnASpikeAtTheRimFromADiagonalSegment) {
    for (const double diameter : {4.6, 18.4}) {
        SCOPED_TRACE(diameter);
        DropsOnASpikeAtTheRim(diameter, GetParam());
    }
}

// On smooth steep relief the tool rests on a flank far across and along its path, so that a drop
// starting from the last contact's cell must still find a touch elsewhere, and a bound a hair too
// high on any part of the tool's surface loses the touch there.  Paths along X and Y, forwards and
// back, and slanted ones, each sampled as a path is (about a cell a sample, one drop each, so that
// along a line every drop after the first shares its columns), answer exactly what the cutter's own
// search answers, for every tool kind and the exact undersides.
TEST_P(mcDropAcceleratorLanes, DropsOnSteepSmoothReliefWhereTheCuttersOwnSearchDrops) {
    cmMeshModel grid = FlatGrid(120, 100, 0.1f, 0.0f);
    grid.SetOrigin(0.5f, -1.0f, -20.0f);
    for (int j = 0; j < 100; ++j)
        for (int i = 0; i < 120; ++i)
            grid.SetHeight(i, j, float(8.0 + 3.0 * std::sin(i * 0.09) + 3.0 * std::cos(j * 0.13 + 0.4)));
    struct Path {
        const char* name;
        double x0, y0, x1, y1;
    };
    const Path paths[] = {
        {"along X", 0.6, 2.03, 12.4, 2.03},      {"along X, back", 12.4, 5.55, 0.6, 5.55},
        {"along Y", 3.07, -0.9, 3.07, 8.9},      {"along Y, back", 9.71, 8.9, 9.71, -0.9},
        {"at 45 degrees", 0.6, -0.9, 10.4, 8.9}, {"at 45 degrees, back", 12.4, 8.9, 2.6, -0.9},
        {"shallow", 0.6, 1.0, 12.4, 4.2},        {"steep, back", 5.3, 8.9, 2.1, -0.9},
    };
    for (const ToolKind& kind : DropToolKinds({2.0, 4.6})) {
        SCOPED_TRACE(kind.name);
        const std::unique_ptr<mcTool> tool = kind.make();
        mcToolCutter cutter(*tool);
        ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, -5.0f));
        mcDropAccelerator drop;
        drop.Prepare(cutter, grid, GetParam());
        for (const Path& path : paths) {
            SCOPED_TRACE(path.name);
            drop.ExpectSegment(path.x0, path.y0, path.x1, path.y1);
            const int n = int(std::hypot(path.x1 - path.x0, path.y1 - path.y0) / 0.1);
            for (int s = 0; s <= n; ++s) {
                const double t = double(s) / n;
                const mcCutPoint p{float(path.x0 + t * (path.x1 - path.x0)),
                                   float(path.y0 + t * (path.y1 - path.y0)), 0.0f};
                ASSERT_EQ(drop.Drop(p, false), cutter.DropOntoMesh(p, false)) << p.x << ", " << p.y;
            }
        }
    }
}

TEST(mcToolpathProjector, WithoutGridOrToolNothingIsProjected) {
    mcToolpathProjector projector;
    mcBallNoseTool tool(MMData(6));
    cmMeshModel empty;
    EXPECT_FALSE(projector.Initialise(&tool, &empty, {}));
    const gePoint3 chain[2] = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_FALSE(projector.ProjectPoints(chain, 2, {}));
}

// A model whose every height is undefined (components placed wholly off it, all void) gives the
// tool no cutter to rest on: the projector is still ready, drapes with the tool's shape give
// nothing and no sample has a surface.
TEST(mcToolpathProjector, AModelWithoutAHeightDrapesNothingWithTheToolsShape) {
    cmMeshModel grid = FlatGrid(10, 10, 1.0f, 0.0f);
    grid.FillHeights(utFloatGrid::kNoHeight);
    mcToolpathProjector projector;
    mcBallNoseTool tool(MMData(6));
    ASSERT_TRUE(projector.Initialise(&tool, &grid, {}));
    const gePoint3 chain[2] = {{2, 5, 0}, {8, 5, 0}};
    EXPECT_FALSE(projector.ProjectPoints(chain, 2, {true, 0.01, 20.0}));
    EXPECT_EQ(projector.HeightAt({5, 5}, true), mcToolpathProjector::kNoSurface);
    EXPECT_EQ(projector.HeightAt({5, 5}, false), mcToolpathProjector::kNoSurface);
}

mcToolpathMove Move(mcMoveKind kind, double x, double y, double z) {
    mcToolpathMove m;
    m.kind = kind;
    m.x = x;
    m.y = y;
    m.z = z;
    return m;
}

TEST(mcContourOutputs, RapidsOnlyGiveNothing) {
    mcGravixToContours outline(0.01);
    ASSERT_TRUE(outline.BeginOutput(nullptr, nullptr, nullptr));
    const mcToolpathMove rapid = Move(mcMoveKind::rapid, 10, 10, 5);
    EXPECT_TRUE(outline.OutputMove(&rapid, false));
    EXPECT_TRUE(outline.EndOutput());
    EXPECT_TRUE(outline.TakeContours()->IsEmpty());
}

TEST(mcContourOutputs, CuttingMovesGiveTheirBoundingRectangle) {
    mcGravixToContours outline(0.01);
    ASSERT_TRUE(outline.BeginOutput(nullptr, nullptr, nullptr));
    for (const mcToolpathMove& m : {Move(mcMoveKind::rapid, -50, -50, 5), Move(mcMoveKind::plunge, 10, 5, -1),
                                    Move(mcMoveKind::feed, 60, 12, -1), Move(mcMoveKind::feed, 30, 25, -1),
                                    Move(mcMoveKind::retract, 30, 25, 5), Move(mcMoveKind::rapid, 99, 99, 5)})
        ASSERT_TRUE(outline.OutputMove(&m, false));
    const mcToolpathMove arc = Move(mcMoveKind::cwArc, 0, 0, 0);
    EXPECT_FALSE(outline.OutputMove(&arc, false));
    ASSERT_TRUE(outline.EndOutput());
    const auto group = outline.TakeContours();
    ASSERT_EQ(group->Count(), 1);
    EXPECT_EQ(Points(*group->GetHead()),
              (std::vector<gePoint3>{{10, 5, 0}, {60, 5, 0}, {60, 25, 0}, {10, 25, 0}, {10, 5, 0}}));
}

// The projecting output: a chain runs from plunge to retract, each chain draped on its own at its
// moves' depths (or at the surface), off the model lifted to the toolpath's safe Z; rapids join
// nothing, and what no retract ends is never draped.
TEST(mcToolpathProjectorPostProcessor, DrapesEachChainFromPlungeToRetract) {
    using K = mcMoveKind;
    struct Case {
        const char* name;
        bool atSurface;
        std::vector<mcToolpathMove> moves;
        std::vector<std::vector<gePoint3>> draped; // Z_SAFE: the toolpath's safe Z
    };
    constexpr double Z_SAFE = 1e9;
    const std::vector<Case> cases = {
        {"rapids only: nothing", false, {Move(K::rapid, 2, 2, 5), Move(K::rapid, 8, 8, 5)}, {}},
        {"one chain at its depth below the surface",
         false,
         {Move(K::rapid, 2, 2, 5), Move(K::plunge, 2, 2, -1), Move(K::feed, 7, 2, -1),
          Move(K::feed, 7, 6, -1), Move(K::retract, 7, 6, 5)},
         {{{2, 2, 2}, {7, 2, 2}, {7, 6, 2}}}},
        {"two chains; the unfinished third is dropped",
         false,
         {Move(K::plunge, 2, 2, -1), Move(K::feed, 7, 2, -1), Move(K::retract, 7, 2, 5),
          Move(K::rapid, 2, 6, 5), Move(K::plunge, 2, 6, -2), Move(K::feed, 7, 6, -2),
          Move(K::retract, 7, 6, 5), Move(K::plunge, 5, 5, -1), Move(K::feed, 6, 5, -1)},
         {{{2, 2, 2}, {7, 2, 2}}, {{2, 6, 1}, {7, 6, 1}}}},
        {"at the surface the depths are ignored",
         true,
         {Move(K::plunge, 2, 2, -1), Move(K::feed, 7, 2, -4), Move(K::retract, 7, 2, 5)},
         {{{2, 2, 3}, {7, 2, 3}}}},
        {"off the model the chain is lifted to the safe Z",
         false,
         {Move(K::plunge, 2, 3, 0), Move(K::feed, 15, 3, 0), Move(K::retract, 15, 3, 5)},
         {{{2, 3, 3}, {9, 3, 3}, {9, 3, Z_SAFE}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Projection p(FlatGrid(10, 10, 1.0f, 3.0f));
        mcMaterialBlock block;
        block.Setup(true, 10, 10, 10, BLC, gePoint2(0, 0), Z_TOP);
        const mcContourGroupToolpath toolpath;
        const double safeZ = toolpath.GetPosData().GetSafeZ(block);
        EXPECT_GT(safeZ, 3.0);
        mcToolpathProjectorPostProcessor post(toolpath, &p.projector, {false, c.atSurface, 0.01}, block);
        ASSERT_TRUE(post.BeginOutput(nullptr, nullptr, nullptr));
        for (const mcToolpathMove& m : c.moves)
            ASSERT_TRUE(post.OutputMove(&m, false));
        EXPECT_EQ(post.EndOutput(), !c.draped.empty());
        const std::unique_ptr<zdContourGroup> group = post.TakeContours();
        if (c.draped.empty()) {
            EXPECT_FALSE(group);
            continue;
        }
        ASSERT_TRUE(group);
        std::vector<std::vector<gePoint3>> made;
        for (zdContourPosition pos = group->GetHeadPosition(); pos;)
            made.push_back(Points(*group->GetNext(pos)));
        std::vector<std::vector<gePoint3>> expected = c.draped;
        for (auto& chain : expected)
            for (gePoint3& q : chain)
                if (q.z == Z_SAFE)
                    q.z = safeZ;
        EXPECT_EQ(made, expected);
    }
}

// A toolpath's projection tells its progress along the feed length and stops at the next sample
// once its reporter says cancel: past a fifth, nothing more is reported and nothing projected.
TEST(mcToolpathProjector, AToolpathReportsItsProgressAndStopsWhenCancelled) {
    zdContourGroup squares;
    for (int k = 0; k < 100; ++k) {
        auto square = std::make_unique<zdContour>(0.001);
        const double x = 2 + 9 * (k % 10), y = 2 + 9 * (k / 10);
        square->AppendPoint(x, y);
        for (const gePoint3& q :
             {gePoint3(x + 6, y, 0), gePoint3(x + 6, y + 6, 0), gePoint3(x, y + 6, 0), gePoint3(x, y, 0)})
            square->LineTo(q);
        squares.AddTail(std::move(square));
    }
    mcMaterialBlock block;
    block.Setup(true, 100, 100, 10, BLC, gePoint2(0, 0), Z_TOP);
    const mcEndMillTool mill(MMData(3));
    const std::unique_ptr<mcContourGroupToolpath> flat =
        CreateSingleDepthToolpath(squares, QStringLiteral("Squares"), mill, 1.0, nullptr,
                                  mcToolpathPosData(utJobContext::Millimetres()), false, block);
    ASSERT_TRUE(flat);
    struct Case {
        const char* name;
        int cancelPast; // percent; 100: never
        bool projected;
    };
    for (const Case& c : {Case{"left alone", 100, true}, Case{"cancelled past a fifth", 20, false}}) {
        SCOPED_TRACE(c.name);
        std::vector<int> reported;
        mcProjectorSetup setup;
        setup.progress = [&](int percent) {
            reported.push_back(percent);
            return percent <= c.cancelPast;
        };
        Projection p(FlatGrid(1000, 1000, 0.1f, 3.0f), setup);
        const std::unique_ptr<mcContourGroupToolpath> draped =
            p.projector.ProjectToolpath(*flat, 0.01, false, block);
        EXPECT_EQ(bool(draped), c.projected);
        EXPECT_EQ(p.projector.WasCancelled(), !c.projected);
        ASSERT_FALSE(reported.empty()) << "no progress was told";
        EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
        EXPECT_GE(reported.back(), c.projected ? 95 : 21);
        if (!c.projected) {
            EXPECT_LE(reported.back(), 22) << "went on after the cancel";
        }
    }
}

// One move of forty thousand samples over ridges a cell wide: its drape reports every so many
// samples, not only at the move's end, so Cancel is looked at inside it; left alone, the reports
// change nothing drawn.
TEST(mcToolpathProjector, ALongMoveReportsBetweenItsSamples) {
    constexpr int kCells = 40000;
    auto ridges = [] {
        cmMeshModel grid = FlatGrid(kCells, 4, 0.01f, 1.0f);
        for (int j = 0; j < 4; ++j)
            for (int i = 1; i < kCells; i += 2)
                grid.SetHeight(i, j, 1.5f);
        return grid;
    };
    zdContourGroup line;
    auto move = std::make_unique<zdContour>(0.001);
    move->AppendPoint(0.005, 0.02);
    move->LineTo(gePoint3(kCells * 0.01 - 0.005, 0.02, 0));
    line.AddTail(std::move(move));
    const mcDrapeOptions options{false, 0.01, 20.0};
    Projection quiet(ridges());
    const std::unique_ptr<zdContourGroup> unreported = quiet.projector.ProjectContourGroup(line, options);
    ASSERT_TRUE(unreported);
    const long long samples = quiet.projector.GetSampleCount();
    ASSERT_GE(samples, kCells - 2);
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled at the first report" : "left alone");
        std::vector<long long> samplesAtReports;
        mcProjectorSetup setup;
        mcToolpathProjector* projector = nullptr;
        setup.progress = [&](int) {
            samplesAtReports.push_back(projector->GetSampleCount());
            return !cancel;
        };
        Projection p(ridges(), setup);
        projector = &p.projector;
        const std::unique_ptr<zdContourGroup> draped = p.projector.ProjectContourGroup(line, options);
        ASSERT_FALSE(samplesAtReports.empty());
        EXPECT_LE(samplesAtReports.front(), 1 + mcToolpathProjector::kSamplesBetweenReports);
        if (cancel) {
            EXPECT_FALSE(draped);
            EXPECT_TRUE(p.projector.WasCancelled());
            EXPECT_EQ(samplesAtReports.size(), 1u);
            EXPECT_LE(p.projector.GetSampleCount(), 1 + mcToolpathProjector::kSamplesBetweenReports);
        } else {
            ASSERT_TRUE(draped);
            EXPECT_GE(samplesAtReports.size(), size_t(samples / mcToolpathProjector::kSamplesBetweenReports));
            ASSERT_EQ(draped->Count(), unreported->Count());
            EXPECT_EQ(Points(*draped->GetHead()), Points(*unreported->GetHead()));
        }
    }
}

TEST(mcToolpathProjectorPostProcessor, RefusesArcsAndWorksOnlyWithAProjector) {
    mcMaterialBlock block;
    block.Setup(true, 10, 10, 10, BLC, gePoint2(0, 0), Z_TOP);
    const mcContourGroupToolpath toolpath;
    mcToolpathProjectorPostProcessor none(toolpath, nullptr, {}, block);
    EXPECT_FALSE(none.BeginOutput(nullptr, nullptr, nullptr));
    const mcToolpathMove feed = Move(mcMoveKind::feed, 1, 1, -1);
    EXPECT_FALSE(none.OutputMove(&feed, false)) << "no group to gather into";
    Projection p(FlatGrid(10, 10, 1.0f, 3.0f));
    mcToolpathProjectorPostProcessor post(toolpath, &p.projector, {}, block);
    ASSERT_TRUE(post.BeginOutput(nullptr, nullptr, nullptr));
    for (mcMoveKind arc : {mcMoveKind::cwArc, mcMoveKind::ccwArc}) {
        const mcToolpathMove m = Move(arc, 5, 5, -1);
        EXPECT_FALSE(post.OutputMove(&m, false));
    }
}

// The outline of a diamond-drag toolpath sets the diamond-drag option; of any other, or of a
// toolpath without a tool, not; the rectangle is the same either way.
TEST(mcContourOutputs, TheOutlineOfADiamondDragToolpathSetsTheDiamondDragOption) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 3.0;
    data.Stepdown = 0.5;
    struct Case {
        const char* name;
        std::unique_ptr<mcTool> tool;
        bool diamondDrag;
    };
    Case cases[3];
    cases[0] = {"diamond drag", std::make_unique<mcDiamondDragTool>(0.1, 90.0, data), true};
    cases[1] = {"end mill", std::make_unique<mcEndMillTool>(data), false};
    cases[2] = {"no tool", nullptr, false};
    std::vector<geBox2> rectangles;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        mcToolpath toolpath;
        if (c.tool) {
            ASSERT_TRUE(toolpath.SetTool(c.tool.get()));
        }
        const std::unique_ptr<mcGravixToContours> outline = mcGravixToContours::ForToolpath(toolpath, 0.01);
        EXPECT_EQ(outline->IsDiamondDrag(), c.diamondDrag);
        ASSERT_TRUE(outline->BeginOutput(nullptr, &toolpath, nullptr));
        for (const mcToolpathMove& m :
             {Move(mcMoveKind::plunge, 10, 5, -1), Move(mcMoveKind::feed, 60, 25, -1)})
            ASSERT_TRUE(outline->OutputMove(&m, false));
        ASSERT_TRUE(outline->EndOutput());
        const auto group = outline->TakeContours();
        ASSERT_EQ(group->Count(), 1);
        geBox2 box;
        group->ExtendBoundingBox2D(box);
        rectangles.push_back(box);
    }
    EXPECT_EQ(rectangles[0], rectangles[1]);
    EXPECT_EQ(rectangles[0], rectangles[2]);
}

} // namespace mcToolpathProjectorTest
