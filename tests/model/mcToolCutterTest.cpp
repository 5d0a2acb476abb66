// The cutter against a real height grid.
#include "machining/mcToolCutter.h"
#include "CutterTestTools.h"
#include "machining/mcBandedToolCutter.h"
#include "machining/mcToolCutterRows.h"
#include "util/zdProgress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>

namespace mcToolCutterTest {

using namespace CutterTestTools;
constexpr float kNo = utFloatGrid::kNoHeight;
// A grid given this brings its tiles up to date on one thread whatever its size.
constexpr size_t kOneThreadOnly = std::numeric_limits<size_t>::max();

// ---- single stamps and segments --------------------------------------------------------------------

// The cell of a coordinate is its floor, clamped to +-2^30 (NaN to the low end): whole numbers,
// both zeros, fractions either side of zero and the neighbours of whole numbers, in and at the
// clamp.
TEST(mcToolCutter, FloorToCellIsTheClampedFloor) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr int kClamp = 1 << 30;
    const double wholes[] = {0.0,   1.0,    -1.0,    2.0,          -2.0,         17.0,
                             -17.0, 6000.0, -6000.0, 1073741823.0, -1073741823.0};
    for (double w : wholes) {
        for (double u :
             {w, std::nextafter(w, -kInf), std::nextafter(w, kInf), w + 0.5, w - 0.5, w + 0.999999}) {
            SCOPED_TRACE(u);
            EXPECT_EQ(FloorToCell(u), int(std::floor(u)));
        }
    }
    struct Case {
        double u;
        int cell;
    };
    const Case clamped[] = {
        {-0.0, 0},
        {-1e-300, -1},
        {1e-300, 0},
        {double(kClamp), kClamp},
        {-double(kClamp), -kClamp},
        {1e12, kClamp},
        {-1e12, -kClamp},
        {kInf, kClamp},
        {-kInf, -kClamp},
        {std::numeric_limits<double>::quiet_NaN(), -kClamp},
    };
    for (const Case& c : clamped) {
        SCOPED_TRACE(c.u);
        EXPECT_EQ(FloorToCell(c.u), c.cell);
    }
}

// A form tool's sampled surface never stands above its drawn profile (the lowest of it where it
// has several heights), finely from the axis to the rim: steps, a ledge's edge and a steep wall at
// the rim lie between the samples.  The chord of two samples stood above such a corner by up to
// the step's height, and the tool rested that much too low on a sample there.
TEST(mcToolCutter, ASampledProfileNeverStandsAboveItsCorners) {
    const struct {
        const char* name;
        std::vector<gePoint2> profile;
    } tools[] = {
        {"step", {{0.3013, 0.3}, {0.3013, 1.2}, {2.0, 1.4}, {3.0, 2.5}}},
        {"ledge", {{0.8011, 0.8}, {1.6007, 0.9}, {1.6007, 1.8}, {3.0, 2.0}}},
        {"wall at the rim", {{1.5, 0.1}, {2.5, 0.6}, {2.9537, 1.36}, {3.0, 4.88}}},
    };
    cmMeshModel grid = FlatGrid(40, 40, 0.25f, 0.0f);
    for (const auto& kind : tools) {
        const std::unique_ptr<mcFormTool> tool = FormTool(kind.profile, 6.0);
        mcToolCutter cutter(*tool);
        ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f)) << kind.name;
        std::vector<gePoint2> points{{0.0, 0.0}};
        points.insert(points.end(), kind.profile.begin(), kind.profile.end());
        double worst = -1e300, worstAt = 0.0;
        for (int s = 0; s <= 30000; ++s) {
            const double d = 3.0 * s / 30000;
            double lowest = 1e300;
            for (size_t k = 1; k < points.size(); ++k) {
                const gePoint2 &a = points[k - 1], &b = points[k];
                if (d >= a.x && d <= b.x)
                    lowest = std::min(lowest, b.x > a.x ? a.y + (b.y - a.y) * (d - a.x) / (b.x - a.x)
                                                        : std::min(a.y, b.y));
            }
            const double above = cutter.SurfaceHeight(float(d * d)) - lowest;
            if (above > worst)
                worst = above, worstAt = d;
        }
        EXPECT_LT(worst, 1e-4) << kind.name << " at " << worstAt;
    }
}

// The lowest the surface comes from a squared distance outwards stands above no height
// SurfaceHeight gives there or farther out (finely from the axis to past the rim), for every tool
// kind and the form tools whose undersides fall again (a ridge, a dip), and lies within a
// thousandth of a millimetre of the lowest of them, so that it still bounds the drop's cells
// closely.  The height at the distance alone stands above a ridge's surface beyond its crest.
TEST(mcToolCutter, SurfaceLowestFromBoundsTheSurfaceFartherOut) {
    std::vector<ToolKind> kinds = EveryToolKind();
    for (ToolKind& kind : FormToolKinds())
        kinds.push_back(std::move(kind));
    cmMeshModel grid = FlatGrid(40, 40, 0.2f, 0.0f);
    constexpr int kSteps = 40000;
    for (const ToolKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::unique_ptr<mcTool> tool = kind.make();
        mcToolCutter cutter(*tool);
        ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
        const double reach2 = 1.05 * double(cutter.GetToolRadius()) * cutter.GetToolRadius();
        std::vector<float> d2(kSteps + 1), lowest(kSteps + 2, std::numeric_limits<float>::infinity());
        for (int k = 0; k <= kSteps; ++k)
            d2[size_t(k)] = float(reach2 * k / kSteps);
        for (int k = kSteps; k >= 0; --k)
            lowest[size_t(k)] = std::min(cutter.SurfaceHeight(d2[size_t(k)]), lowest[size_t(k) + 1]);
        int above = 0, loose = 0;
        float firstAbove = 0.0f;
        for (int k = 0; k <= kSteps; ++k) {
            const float bound = cutter.SurfaceLowestFrom(d2[size_t(k)]);
            if (bound > lowest[size_t(k)] && above++ == 0)
                firstAbove = d2[size_t(k)];
            loose += bound < lowest[size_t(k)] - 1e-3f;
        }
        EXPECT_EQ(above, 0) << "first at squared distance " << firstAbove;
        EXPECT_EQ(loose, 0);
    }
}

TEST(mcToolCutter, TipAtTheTopCutsNothing) {
    cmMeshModel grid = FlatGrid(20, 20, 1.0f, 0.0f);
    mcEndMillTool tool(MMData(6));
    mcToolCutter cutter(tool);
    ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
    EXPECT_EQ(cutter.CutAtPoint({10.0f, 10.0f, 0.0f}, 0.0f), 0.0f);
    EXPECT_EQ(CountBelow(grid, 0.0f), 0);
}

TEST(mcToolCutter, VBitOneMillimetreDeepCutsWithRadiusOne) {
    cmMeshModel grid = FlatGrid(40, 40, 0.25f, 0.0f);
    mcVBitTool tool(90.0, MMData(12));
    mcToolCutter cutter(tool);
    ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
    EXPECT_NEAR(cutter.CutAtPoint({5.0f, 5.0f, -1.0f}, 0.0f), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(grid.At(20, 20), -1.0f);    // the tip
    EXPECT_NEAR(grid.At(22, 20), -0.5f, 1e-6f); // half a millimetre out: half as deep
    EXPECT_EQ(grid.At(24, 20), 0.0f);           // one millimetre out: the rim
    EXPECT_EQ(grid.At(23, 23), 0.0f);           // beyond the cutting radius
}

// A stamp of a closed-form underside cuts out to where the underside rises to the top: a cell
// within that reach lies below the top after the cut.  The reach was read from the profile's
// radius table, whose chords inside a ball fell up to 0.02 mm short at a shallow depth and left a
// sliver standing.
TEST(mcToolCutter, AClosedFormStampReachesWhereItsUndersideRisesToTheTop) {
    constexpr float kDelta = 2e-4f;
    for (const ToolKind& kind : EveryToolKindAndBalls({1.0, 12.7})) {
        const std::unique_ptr<mcTool> tool = kind.make();
        mcToolCutter cutter(*tool);
        cmMeshModel grid = FlatGrid(80, 80, 0.25f, 0.0f);
        ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f)) << kind.name;
        if (cutter.GetShapeKind() == mcToolCutter::ShapeKind::Sampled)
            continue;
        const float radius = cutter.GetToolRadius();
        const float full = cutter.SurfaceHeight(radius * radius);
        for (const float depth : {0.002f, 0.01f, 0.05f, 0.2f, 0.7f, 1.5f, 3.0f, 7.0f}) {
            SCOPED_TRACE(kind.name + " at " + std::to_string(depth));
            const float r = cutter.CutAtPoint({10.0f, 10.0f, -depth}, 0.0f);
            ASSERT_LE(r, radius);
            if (!(depth < full)) {
                EXPECT_FLOAT_EQ(r, radius);
                continue;
            }
            EXPECT_GE(cutter.SurfaceHeight((r + kDelta) * (r + kDelta)), depth) << "reach " << r;
            const float inside = std::max(r - kDelta, 0.0f);
            EXPECT_LE(cutter.SurfaceHeight(inside * inside), depth) << "reach " << r;
        }
    }
}

TEST(mcToolCutter, GridWithoutHeightsIsNotPrepared) {
    cmMeshModel grid(10, 10, 10.0, 10.0);
    mcBallNoseTool tool(MMData(6));
    mcToolCutter cutter(tool);
    EXPECT_FALSE(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
    EXPECT_FALSE(cutter.IsPrepared());
    EXPECT_EQ(cutter.CutAtPoint({5.0f, 5.0f, -1.0f}, 0.0f), 0.0f);
}

struct SegmentCase {
    const char* name;
    mcCutPoint from, to;
    bool cutStart;
    std::vector<int> cutColumns; // row 0 points lowered to -1
};

// An end mill of radius 0.4 cells lowers only the grid point under each stamp.
TEST(mcToolCutter, SegmentsAreStampedAtTheirDivisionPoints) {
    const SegmentCase cases[] = {
        {"ten cells: nine inner points and the end",
         {0, 0, -1},
         {10, 0, -1},
         false,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"ten cells with the start", {0, 0, -1}, {10, 0, -1}, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"vertical plunge: the end only", {4, 0, -0.5f}, {4, 0, -1}, false, {4}},
        {"vertical plunge with the start", {4, 0, -0.5f}, {4, 0, -1}, true, {4}},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        cmMeshModel grid = FlatGrid(16, 4, 1.0f, 0.0f);
        mcEndMillTool tool(MMData(0.8));
        mcToolCutter cutter(tool);
        ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
        const double length = std::hypot(double(c.to.x - c.from.x), double(c.to.y - c.from.y));
        EXPECT_NEAR(cutter.CutSegment(c.from, c.to, c.cutStart, 0.0f, length), 0.4f, 1e-5f);
        std::vector<int> cut;
        for (int i = 0; i < grid.GetNX(); ++i)
            if (grid.At(i, 0) < 0.0f)
                cut.push_back(i);
        EXPECT_EQ(cut, c.cutColumns);
        EXPECT_EQ(CountBelow(grid, 0.0f), int(c.cutColumns.size()));
    }
}

TEST(mcToolCutter, PlungeLeavesTheSameAsOneStampAtItsEnd) {
    for (const ToolKind& kind : EveryToolKind()) {
        SCOPED_TRACE(kind.name);
        auto tool = kind.make();
        cmMeshModel plunged = FlatGrid(30, 30, 0.5f, 0.0f), stamped = FlatGrid(30, 30, 0.5f, 0.0f);
        mcToolCutter a(*tool), b(*tool);
        ASSERT_TRUE(a.PrepareCutting(plunged, nullptr, true, 0.0f));
        ASSERT_TRUE(b.PrepareCutting(stamped, nullptr, true, 0.0f));
        a.CutSegment({7.5f, 7.5f, 5.0f}, {7.5f, 7.5f, -1.5f}, true, 0.0f, 0.0);
        b.CutAtPoint({7.5f, 7.5f, -1.5f}, 0.0f);
        EXPECT_TRUE(SameHeights(plunged, stamped));
        EXPECT_GT(CountBelow(plunged, 0.0f), 0);
    }
}

TEST(mcToolCutter, DropOntoMeshRestsOnTheHighestPointUnderTheTool) {
    struct Case {
        const char* name;
        float cell; // 0.25: a window search; 1.0: ring samples (6 mm is under 8 cells)
    };
    for (const Case& c : {Case{"window search", 0.25f}, Case{"ring samples", 1.0f}}) {
        SCOPED_TRACE(c.name);
        cmMeshModel grid = FlatGrid(int(40 / c.cell), int(40 / c.cell), c.cell, 0.0f);
        // A block 2 high from 1 to 3 mm beside the axis of a 6 mm end mill held over (20, 20).
        for (int j = int(19 / c.cell); j <= int(21 / c.cell); ++j)
            for (int i = int(21 / c.cell); i <= int(23 / c.cell); ++i)
                grid.SetHeight(i, j, 2.0f);
        mcEndMillTool tool(MMData(6));
        mcToolCutter cutter(tool);
        ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 5.0f));
        EXPECT_NEAR(cutter.DropOntoMesh({20.0f, 20.0f, 0.0f}, false), 2.0f, 0.05f);
        EXPECT_NEAR(cutter.DropOntoMesh({5.0f, 5.0f, 0.0f}, false), 0.0f, 1e-6f);
        EXPECT_EQ(cutter.DropOntoMesh({-10.0f, 5.0f, 0.0f}, false), kNo);
        EXPECT_EQ(cutter.DropOntoMesh({-10.0f, 5.0f, 0.0f}, true), 5.0f);
    }
}

// A needle one sample wide just inside the radius rests the tool on it wherever the axis stands:
// on the +X and +Y sides the needle lies a whole cell more than the radius's whole cells from the
// cell the axis is floored to, and between the points of a small tool's rings.
TEST(mcToolCutter, DropOntoMeshRestsOnANeedleAtTheToolsEdge) {
    struct Case {
        const char* name;
        float cell;
        double diameter; // 6.1 over 0.25 cells: a radius of 12.2 cells; 6 over 1.0: ring samples
        double reach;    // the axis's distance from the needle
    };
    for (const Case& c : {Case{"window search", 0.25f, 6.1, 3.04}, Case{"ring samples", 1.0f, 6.0, 2.75}}) {
        SCOPED_TRACE(c.name);
        cmMeshModel grid = FlatGrid(int(40 / c.cell), int(40 / c.cell), c.cell, 0.0f);
        grid.SetHeight(int(25 / c.cell), int(20 / c.cell), 10.0f); // the needle at (25, 20)
        mcEndMillTool tool(MMData(c.diameter));
        mcToolCutter cutter(tool);
        ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
        for (int k = 0; k < 72; ++k) {
            const double a = k * 5.0 * M_PI / 180.0;
            const mcCutPoint axis{float(25 - c.reach * std::cos(a)), float(20 - c.reach * std::sin(a)), 0.0f};
            EXPECT_NEAR(cutter.DropOntoMesh(axis, false), 10.0f, 1e-4f) << "axis at " << k * 5 << " degrees";
        }
    }
}

// ---- the radiused end mill's corner --------------------------------------------------------------

// The exact underside of a radiused end mill of radius r and corner c at distance d: flat out to
// r - c, then the quarter circle (a torus about the axis), the corner's height beyond the rim.
double CornerHeight(double r, double c, double d) {
    const double t = std::clamp(d - (r - c), 0.0, c);
    return c - std::sqrt(c * c - t * t);
}

// What float arithmetic may put between the cutter's corner and the exact one near the rim, where
// the tangent turns vertical: the root's argument (c - t)(c + t) carries the rounding of the
// distance's root, a few units of r * 2^-24, times 2c.
double CornerRounding(double r, double c) {
    return std::sqrt(8.0 * std::ldexp(1.0, -24) * r * c) + 1e-6 * (1.0 + c);
}

mcToolData InchData(double diameter) {
    mcToolData data = MMData(diameter * 25.4);
    data.InMM = false;
    data.ToolDia = diameter;
    return data;
}

// Compares the cutter's underside with `exact` (grid units) at 200,001 distances out to 1.02 of
// its radius r, as the cutter is given them (the root of a float square): within `allowed`
// everywhere, exactly 0 nearer the axis than `flatTo`, and the height at the rim `rimHeight` (to a
// millionth of r or of that height) beyond it.
template <class Exact>
void ExpectSurfaceIsExact(const mcToolCutter& cutter, const Exact& exact, double allowed, double flatTo,
                          double rimHeight) {
    const double r = cutter.GetToolRadius();
    double worst = 0.0, worstAt = 0.0;
    constexpr int kSteps = 200000;
    for (int k = 0; k <= kSteps; ++k) {
        const float d2 = float(std::pow(1.02 * r * k / kSteps, 2));
        const double d = std::sqrt(double(d2)); // the distance the cutter is given
        const double got = cutter.SurfaceHeight(d2);
        if (d < flatTo * (1.0 - 1e-6)) {
            ASSERT_EQ(got, 0.0) << "on the flat at " << d;
        }
        if (d > r * (1.0 + 1e-6)) {
            ASSERT_NEAR(got, rimHeight, 1e-6 * std::max(r, rimHeight)) << "beyond the rim at " << d;
        }
        const double error = std::fabs(got - exact(d));
        if (error > worst)
            worst = error, worstAt = d;
    }
    EXPECT_LE(worst, allowed) << "at " << worstAt << " of radius " << r;
}

// The surface the cutter cuts and rests with is the corner's torus at every distance up to the
// rim and past it, in the grid's unit whatever the tool's: sampled from the profile, it lay up
// to a tenth of a millimetre above the corner near the rim.  Exactly 0 on the flat and the
// corner's height beyond the rim; a corner as large as the radius is the ball, none a flat end.
TEST(mcToolCutter, RadiusedEndMillSurfaceIsTheExactCorner) {
    struct Case {
        const char* name;
        mcToolData data;
        double corner; // in the tool's unit
        bool gridInMM;
        double toGrid; // the tool's unit in the grid's
    };
    const Case cases[] = {
        {"6 mm, corner 2", MMData(6), 2.0, true, 1.0},
        {"6 mm, corner 1", MMData(6), 1.0, true, 1.0},
        {"12 mm, corner 0.5", MMData(12), 0.5, true, 1.0},
        {"1.5 mm, corner 0.7", MMData(1.5), 0.7, true, 1.0},
        {"6 mm, corner 3 (a ball)", MMData(6), 3.0, true, 1.0},
        {"6 mm, corner 0 (flat)", MMData(6), 0.0, true, 1.0},
        {"1/4 inch, corner 1/16, in mm", InchData(0.25), 0.0625, true, 25.4},
        {"6 mm, corner 2, in inches", MMData(6), 2.0, false, 1.0 / 25.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mcRadiusedEndMillTool tool(c.corner, c.data);
        cmMeshModel grid = FlatGrid(20, 20, 0.5f, 0.0f);
        mcToolCutter cutter(tool);
        ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, c.gridInMM, 0.0f));
        const double r = cutter.GetToolRadius(), corner = double(float(c.corner * c.toGrid));
        ExpectSurfaceIsExact(
            cutter, [&](double d) { return CornerHeight(r, corner, d); }, CornerRounding(r, corner),
            r - corner, corner);
    }
}

// Drops the tool round a needle `needle` high at (20, 20) at each of `distances` from it, from 12
// directions, and beside a wall `wall` high from x = 30 on: it rests on each by the needle's or
// the wall's height less `exact` (the tool's true underside at the distance) within `allowed`.
// The grid is 0.25 mm cells, so that a 6 mm tool takes a window search.
template <class Exact>
void ExpectDropsRestOnTheTrueUnderside(const mcTool& tool, float needle, float wall, const Exact& exact,
                                       double allowed, std::initializer_list<double> distances) {
    cmMeshModel grid = FlatGrid(200, 160, 0.25f, 0.0f);
    grid.SetHeight(80, 80, needle);
    for (int j = 0; j < 160; ++j)
        for (int i = 120; i < 200; ++i)
            grid.SetHeight(i, j, wall);
    mcToolCutter cutter(tool);
    ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
    ASSERT_FALSE(cutter.UsesRingSamples());
    for (const double d : distances) {
        SCOPED_TRACE(d);
        for (int k = 0; k < 12; ++k) {
            const double a = k * M_PI / 6.0;
            const mcCutPoint axis{float(20.0 - d * std::cos(a)), float(20.0 - d * std::sin(a)), 0.0f};
            const double at = std::hypot(20.0 - axis.x, 20.0 - axis.y);
            EXPECT_NEAR(cutter.DropOntoMesh(axis, false), needle - exact(at), allowed)
                << "needle, axis at " << k * 30 << " degrees";
        }
        const mcCutPoint beside{float(30.0 - d), 20.0f, 0.0f};
        EXPECT_NEAR(cutter.DropOntoMesh(beside, false), wall - exact(30.0 - beside.x), allowed) << "wall";
    }
}

// A needle, or a wall's top edge, under the corner holds the tool up by its height less the
// corner's torus at its distance from the axis, close to the rim as well: with the corner's
// surface above the torus there the tool went down past both.
TEST(mcToolCutter, DropOntoMeshRestsOnTheCornerAtItsTrueHeight) {
    // 6 mm with a 2 mm corner.
    ExpectDropsRestOnTheTrueUnderside(mcRadiusedEndMillTool(2.0, MMData(6)), 5.0f, 4.0f,
                                      [](double at) { return CornerHeight(3.0, 2.0, at); },
                                      1e-5 + CornerRounding(3.0, 2.0),
                                      {0.5, 1.0, 1.5, 2.0, 2.5, 2.8, 2.9, 2.95, 2.99, 2.997, 2.9995});
}

// ---- the tapered ball nose -----------------------------------------------------------------------

// The exact underside of a tapered ball nose of radius r, tip radius `tip` and cone half-angle
// `half` (radians) at distance d: the sphere out to where its tangent is the cone's flank, then
// the cone, the height at the radius beyond it.
double TaperedBallHeight(double r, double tip, double half, double d) {
    const double joint = tip * std::cos(half), slope = 1.0 / std::tan(half);
    const double at = std::min(d, r);
    if (at <= joint)
        return tip - std::sqrt(std::max(0.0, tip * tip - at * at));
    return tip * (1.0 - std::sin(half)) + (at - joint) * slope;
}

// What float arithmetic may put between the cutter's underside and the exact one: the distance's
// root, the tool's float slope and tip each round by a few units of 2^-24, the distance's times
// the flank's slope, and the sphere's root near the joint by the tip over the cone's sine.
double TaperedBallRounding(double r, double tip, double half) {
    return 16.0 * std::ldexp(1.0, -24) * (1.0 + tip / std::sin(half) + 2.0 * r / std::tan(half));
}

// The surface the cutter cuts and rests with is the tapered ball's sphere and cone at every
// distance up to the radius and past it, in the grid's unit whatever the tool's: sampled from the
// profile, the sphere's facets and their ends snapped to the table stood up to 0.03 mm above it
// where the two meet.  Exactly 0 on the axis; no tip leaves the cone alone.
TEST(mcToolCutter, TaperedBallSurfaceIsTheExactSphereAndCone) {
    struct Case {
        const char* name;
        mcToolData data;
        double angle; // included, degrees
        double tip;   // in the tool's unit
        bool gridInMM;
        double toGrid; // the tool's unit in the grid's
    };
    const Case cases[] = {
        {"6 mm, 20 deg, tip 0.5", MMData(6), 20.0, 0.5, true, 1.0},
        {"6 mm, 10 deg, tip 0.25", MMData(6), 10.0, 0.25, true, 1.0},
        {"3 mm, 30 deg, tip 0.1", MMData(3), 30.0, 0.1, true, 1.0},
        {"12 mm, 90 deg, tip 1.5", MMData(12), 90.0, 1.5, true, 1.0},
        {"6 mm, 5 deg, tip 1 (a steep flank)", MMData(6), 5.0, 1.0, true, 1.0},
        {"6 mm, 150 deg, tip 2 (a flat one)", MMData(6), 150.0, 2.0, true, 1.0},
        {"6 mm, 20 deg, tip 3 (as wide as the tool)", MMData(6), 20.0, 3.0, true, 1.0},
        {"6 mm, 60 deg, tip 0 (a cone)", MMData(6), 60.0, 0.0, true, 1.0},
        {"1/8 inch, 20 deg, tip 1/64, in mm", InchData(0.125), 20.0, 0.015625, true, 25.4},
        {"6 mm, 20 deg, tip 0.5, in inches", MMData(6), 20.0, 0.5, false, 1.0 / 25.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mcRadiusedEngravingTool tool(c.angle, c.tip, c.data);
        cmMeshModel grid = FlatGrid(20, 20, 0.5f, 0.0f);
        mcToolCutter cutter(tool);
        ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, c.gridInMM, 0.0f));
        const double r = cutter.GetToolRadius(), tip = c.tip * c.toGrid;
        const double half = c.angle * 0.5 * M_PI / 180.0;
        ASSERT_EQ(cutter.SurfaceHeight(0.0f), 0.0f);
        ExpectSurfaceIsExact(
            cutter, [&](double d) { return TaperedBallHeight(r, tip, half, d); },
            TaperedBallRounding(r, tip, half), 0.0, TaperedBallHeight(r, tip, half, r));
    }
}

// A needle, or a wall's top edge, under a tapered ball nose holds the tool up by its height less
// the underside at its distance from the axis, on the sphere, where it meets the cone and up the
// cone: with the sampled sphere's facets above it the tool went down past both.
TEST(mcToolCutter, DropOntoMeshRestsOnTheTaperedBallAtItsTrueHeight) {
    // 6 mm, 20 degrees, tip 0.5 (the joint 0.492 from the axis).
    const double half = 10.0 * M_PI / 180.0;
    ExpectDropsRestOnTheTrueUnderside(
        mcRadiusedEngravingTool(20.0, 0.5, MMData(6)), 20.0f, 18.0f,
        [half](double at) { return TaperedBallHeight(3.0, 0.5, half, at); },
        1e-5 + TaperedBallRounding(3.0, 0.5, half),
        {0.1, 0.25, 0.35, 0.42, 0.46, 0.48, 0.49, 0.495, 0.5, 0.52, 0.6, 1.0, 2.0, 2.9, 2.99});
}

// ---- a shallow grid ------------------------------------------------------------------------------

// A grid whose heights span less than a large tool's underside rises within a cell of its axis: the
// search for samples under the tool shrinks to where the underside stays below the span.
struct ShallowCase {
    const char* name;
    std::function<std::unique_ptr<mcTool>()> make;
    std::function<double(double)> height; // the exact underside at a distance from the axis
};
std::vector<ShallowCase> ShallowCases() {
    const double half = 30.0 * M_PI / 180.0;
    return {{"ball nose 8", [] { return std::make_unique<mcBallNoseTool>(MMData(8)); },
             [](double d) { return 4.0 - std::sqrt(16.0 - d * d); }},
            {"tapered ball 8, 60 deg, tip 3.5",
             [] { return std::make_unique<mcRadiusedEngravingTool>(60.0, 3.5, MMData(8)); },
             [half](double d) { return TaperedBallHeight(4.0, 3.5, half, d); }}};
}

// Searched under a cell, the drop still rests on the sample beside the axis: it used to read only
// the grid under the axis and four points a radius away, and went down through the sample.
TEST(mcToolCutter, DropOntoAShallowGridRestsOnTheSampleBesideTheAxis) {
    for (const ShallowCase& c : ShallowCases()) {
        SCOPED_TRACE(c.name);
        // 1 mm cells: the tools are 8 cells across, wide enough to search without rings.
        cmMeshModel grid = FlatGrid(40, 40, 1.0f, 0.0f);
        grid.SetHeight(20, 20, 0.1f);
        const std::unique_ptr<mcTool> tool = c.make();
        mcToolCutter cutter(*tool);
        ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
        ASSERT_LT(std::sqrt(cutter.GetSearchRadiusSquared()), 1.0);
        const double d = 0.35 * std::sqrt(2.0);
        EXPECT_NEAR(cutter.DropOntoMesh({20.35f, 20.35f, 0.0f}, false), 0.1 - c.height(d), 2e-6);
    }
}

// The search reaches as far as the underside stays below the span: the profile's table, its
// chords inside the curved underside, fell short of it by 0.02 mm, and a drop just inside the
// reach missed the sample that holds the tool up.
TEST(mcToolCutter, DropOntoAShallowGridSearchesAsFarAsTheUndersideReaches) {
    for (const ShallowCase& c : ShallowCases()) {
        SCOPED_TRACE(c.name);
        cmMeshModel grid = FlatGrid(160, 160, 0.25f, 0.0f);
        grid.SetHeight(80, 80, 0.1f); // at (20, 20)
        const std::unique_ptr<mcTool> tool = c.make();
        mcToolCutter cutter(*tool);
        ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
        // Where the underside rises to the span, by halving on the exact one.
        double lo = 0.0, hi = 4.0;
        for (int k = 0; k < 60; ++k)
            (c.height(0.5 * (lo + hi)) >= 0.1 ? hi : lo) = 0.5 * (lo + hi);
        EXPECT_GE(std::sqrt(cutter.GetSearchRadiusSquared()), lo);
        EXPECT_LE(std::sqrt(cutter.GetSearchRadiusSquared()), lo * (1.0 + 1e-4));
        for (double inside : {0.002, 0.01, 0.03}) {
            const double d = lo - inside;
            EXPECT_NEAR(cutter.DropOntoMesh({float(20.0 - d), 20.0f, 0.0f}, false), 0.1 - c.height(d), 2e-6)
                << inside << " inside the reach";
        }
    }
}

// ---- the engraving tool --------------------------------------------------------------------------

// The exact underside of an engraving tool of radius r, flat tip radius `flat` and cone half-angle
// `half` (radians) at distance d: flat out to the tip's edge, then the cone, the height at the
// radius beyond it.
double EngravingHeight(double r, double flat, double half, double d) {
    return std::clamp(d - flat, 0.0, std::max(r - flat, 0.0)) / std::tan(half);
}

// What float arithmetic may put between the cutter's underside and the exact one: the distance's
// root, the tool's float slope and the tip's edge each round by a few units of 2^-24, times the
// flank's slope.
double EngravingRounding(double r, double half) {
    return 16.0 * std::ldexp(1.0, -24) * (1.0 + 2.0 * r / std::tan(half));
}

// The surface the cutter cuts and rests with is the flat tip and the cone at every distance up to
// the radius and past it, in the grid's unit whatever the tool's: sampled from the profile, the
// table's chord across the tip's edge and the profile's samples up the flank stood up to 0.01 mm
// above the true cone.  Exactly 0 on the flat.
TEST(mcToolCutter, EngravingSurfaceIsTheExactFlatAndCone) {
    struct Case {
        const char* name;
        mcToolData data;
        double angle;   // included, degrees
        double flatDia; // in the tool's unit
        bool gridInMM;
        double toGrid; // the tool's unit in the grid's
    };
    const Case cases[] = {
        {"6 mm, 30 deg, tip 1", MMData(6), 30.0, 1.0, true, 1.0},
        {"6 mm, 90 deg, tip 0.5", MMData(6), 90.0, 0.5, true, 1.0},
        {"3 mm, 60 deg, tip 0.2", MMData(3), 60.0, 0.2, true, 1.0},
        {"12 mm, 120 deg, tip 2.3", MMData(12), 120.0, 2.3, true, 1.0},
        {"6 mm, 10 deg, tip 0.3 (a steep flank)", MMData(6), 10.0, 0.3, true, 1.0},
        {"6 mm, 90 deg, tip 0 (a cone)", MMData(6), 90.0, 0.0, true, 1.0},
        {"6 mm, 90 deg, tip 6 (as wide as the tool)", MMData(6), 90.0, 6.0, true, 1.0},
        {"1/4 inch, 30 deg, tip 1/32, in mm", InchData(0.25), 30.0, 0.03125, true, 25.4},
        {"6 mm, 30 deg, tip 1, in inches", MMData(6), 30.0, 1.0, false, 1.0 / 25.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mcEngravingTool tool(c.angle, c.flatDia, c.data);
        cmMeshModel grid = FlatGrid(20, 20, 0.5f, 0.0f);
        mcToolCutter cutter(tool);
        ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, c.gridInMM, 0.0f));
        const double r = cutter.GetToolRadius(), flat = std::min(c.flatDia * 0.5 * c.toGrid, r);
        const double half = c.angle * 0.5 * M_PI / 180.0;
        ExpectSurfaceIsExact(
            cutter, [&](double d) { return EngravingHeight(r, flat, half, d); }, EngravingRounding(r, half),
            flat, EngravingHeight(r, flat, half, r));
    }
}

// A needle, or a wall's top edge, under an engraving tool holds the tool up by its height less
// the underside at its distance from the axis, on the flat, at the tip's edge and up the cone:
// with the sampled chord across the edge above it the tool went down past both.
TEST(mcToolCutter, DropOntoMeshRestsOnTheEngravingToolAtItsTrueHeight) {
    // 6 mm, 30 degrees, a 1 mm tip (its edge 0.5 from the axis, between two samples of the table).
    const double half = 15.0 * M_PI / 180.0;
    ExpectDropsRestOnTheTrueUnderside(
        mcEngravingTool(30.0, 1.0, MMData(6)), 20.0f, 18.0f,
        [half](double at) { return EngravingHeight(3.0, 0.5, half, at); },
        1e-5 + EngravingRounding(3.0, half),
        {0.1, 0.3, 0.45, 0.49, 0.499, 0.4995, 0.5, 0.5005, 0.501, 0.51, 0.6, 1.0, 2.0, 2.9, 2.99});
}

TEST(mcToolCutter, OutlinesTakeTurns) {
    mcBallNoseTool tool(MMData(6));
    mcToolCutter cutter(tool);
    const std::vector<gePoint3>* seen[4];
    for (auto*& s : seen)
        s = &cutter.GetOutline(true, true);
    EXPECT_EQ(seen[0], seen[3]);
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
    EXPECT_NE(seen[0], seen[2]);
    EXPECT_FALSE(seen[0]->empty());
    EXPECT_EQ(&cutter.GetOutline(true, false), seen[0]);
    // Asked in inches, the millimetre outline is scaled once.
    const double firstX = (*seen[1])[1].x;
    mcToolCutter fresh(tool);
    fresh.GetOutline(true, true);
    const auto& second = fresh.GetOutline(false, true);
    EXPECT_NEAR(second[1].x, firstX / 25.4, 1e-9);
}

// ---- the fast sweep against the stamp-per-step oracle --------------------------------------------

// The straight move as the stamps it stands for: at the start when asked and below the top, at
// every inner division point one step apart, and at the end.
void NaiveSegment(mcToolCutter& cutter, const mcCutPoint& a, const mcCutPoint& b, bool cutStart, float top) {
    const double length = std::hypot(double(b.x - a.x), double(b.y - a.y));
    const long n = std::max(1L, long(std::floor(length / cutter.GetStep() + 0.5)));
    const float nf = float(n);
    const float dx = (b.x - a.x) / nf, dy = (b.y - a.y) / nf, dz = (b.z - a.z) / nf;
    if (cutStart && top > a.z)
        cutter.CutAtPoint(a, top);
    for (long k = 1; k < n; ++k) {
        const float kf = float(k);
        cutter.CutAtPoint({a.x + kf * dx, a.y + kf * dy, a.z + kf * dz}, top);
    }
    cutter.CutAtPoint(b, top);
}

TEST(mcToolCutter, SweepEqualsTheStampOracleOnRandomMoves) {
#ifdef __SANITIZE_ADDRESS__
    constexpr int kMovesPerKind = 40;
#else
    constexpr int kMovesPerKind = 150;
#endif
    std::mt19937 random(24);
    std::uniform_real_distribution<float> x(-4.0f, 34.0f), y(-4.0f, 29.0f), z(-3.0f, 0.5f);
    std::uniform_int_distribution<int> shape(0, 3);
    for (const ToolKind& kind : EveryToolKind()) {
        SCOPED_TRACE(kind.name);
        auto tool = kind.make();
        cmMeshModel fast = FlatGrid(60, 50, 0.5f, 0.0f);
        // Some relief and some holes, so that undefined and raised cells are met too.
        for (int j = 0; j < 50; ++j)
            for (int i = 0; i < 60; ++i)
                fast.SetHeight(
                    i, j, (i * 7 + j * 3) % 23 == 0 ? kNo : 0.2f * std::sin(0.3f * i) * std::cos(0.2f * j));
        cmMeshModel naive = std::move(*fast.Clone(true));
        mcToolCutter a(*tool), b(*tool);
        ASSERT_TRUE(a.PrepareCutting(fast, nullptr, true, 0.0f));
        ASSERT_TRUE(b.PrepareCutting(naive, nullptr, true, 0.0f));
        for (int m = 0; m < kMovesPerKind; ++m) {
            mcCutPoint from{x(random), y(random), z(random)};
            mcCutPoint to{x(random), y(random), z(random)};
            switch (shape(random)) {
            case 0: // level
                to.z = from.z;
                break;
            case 1: // short and level
                to = {from.x + 0.3f * (to.x - from.x) / 10, from.y + 0.3f * (to.y - from.y) / 10, from.z};
                break;
            case 2: // along a grid line
                to.y = from.y = std::round(from.y);
                break;
            default:
                break;
            }
            const bool cutStart = m % 3 != 0;
            const double length = std::hypot(double(to.x - from.x), double(to.y - from.y));
            a.CutSegment(from, to, cutStart, 0.5f, length);
            NaiveSegment(b, from, to, cutStart, 0.5f);
            ASSERT_TRUE(SameHeights(fast, naive)) << "move " << m;
        }
        EXPECT_GT(CountBelow(fast, -0.5f), 0);
    }
}

// Chains of short moves over a fine grid, as a draped roughing pass gives them: the tool spans
// dozens of cells and each move only a few, rising, falling, level, straight down, with and
// without its start stamp, some stamps above the material.  Most cells lie under a move's lowest
// stamp (cut to its height in one run) and the rest go through the stamps' own tests; the result
// is the stamp oracle's, bit for bit.
TEST(mcToolCutter, ChainsOfShortMovesEqualTheStampOracle) {
    struct Case {
        const char* name;
        float stepMin, stepMax; // horizontal length of a move (mm)
        float rise;             // largest change of Z along a move (mm)
    };
    const Case cases[] = {
        {"a fraction of a cell", 0.005f, 0.04f, 0.02f},
        {"a few cells", 0.05f, 0.6f, 0.3f},
        {"steep", 0.05f, 0.3f, 1.5f},
    };
    for (const Case& c : cases)
        for (const ToolKind& kind : EveryToolKind()) {
            SCOPED_TRACE(std::string(c.name) + ", " + kind.name);
            auto tool = kind.make();
            cmMeshModel fast = FlatGrid(160, 120, 0.1f, 0.0f);
            for (int j = 0; j < 120; ++j)
                for (int i = 0; i < 160; ++i)
                    fast.SetHeight(i, j,
                                   (i * 5 + j * 11) % 37 == 0 ? kNo : -0.3f * std::sin(0.07f * (i + j)));
            cmMeshModel naive = std::move(*fast.Clone(true));
            mcToolCutter a(*tool), b(*tool);
            ASSERT_TRUE(a.PrepareCutting(fast, nullptr, true, 0.0f));
            ASSERT_TRUE(b.PrepareCutting(naive, nullptr, true, 0.0f));
            std::mt19937 random(11);
            std::uniform_real_distribution<float> step(c.stepMin, c.stepMax), turn(-0.6f, 0.6f),
                rise(-c.rise, c.rise);
            std::uniform_int_distribution<int> shape(0, 5);
            mcCutPoint at{2.0f, 3.0f, -0.5f};
            float heading = 0.3f;
            for (int m = 0; m < 160; ++m) {
                heading += turn(random);
                const float length = step(random);
                mcCutPoint to{at.x + length * std::cos(heading), at.y + length * std::sin(heading),
                              std::clamp(at.z + rise(random), -2.5f, 0.4f)};
                switch (shape(random)) {
                case 0: // level
                    to.z = at.z;
                    break;
                case 1: // straight down or up
                    to.x = at.x;
                    to.y = at.y;
                    break;
                default:
                    break;
                }
                // Back towards the middle when the chain nears the grid's edge.
                if (to.x < 1.0f || to.x > 15.0f || to.y < 1.0f || to.y > 11.0f)
                    heading += 3.1f;
                const bool cutStart = m % 4 == 0;
                const double horizontal = std::hypot(double(to.x - at.x), double(to.y - at.y));
                a.CutSegment(at, to, cutStart, 0.5f, horizontal);
                NaiveSegment(b, at, to, cutStart, 0.5f);
                ASSERT_TRUE(SameHeights(fast, naive)) << "move " << m;
                at = to;
            }
            EXPECT_GT(CountBelow(fast, -0.4f), 0); // below the relief: something was cut
        }
}

// The bands a job is split into cover every row once, at least the minimum height each (by
// default the widest cut's width), and
// narrower where the moves crowd; cut on three threads they leave what one cutter leaves, for
// every tool kind, moves spread over the grid or crowded into a strip of it, and bands down to
// one row (every move then reaches many of them).
TEST(mcToolCutter, CuttersOverDisjointRowBandsEqualOneCutter) {
    struct Case {
        const char* name;
        float yLow, yHigh; // where the moves' ends lie (mm; the grid spans 0 .. 25)
        int minBandRows;   // 0: the widest cut's reach across
    };
    const Case cases[] = {
        {"spread, bands of the widest cut's width", -4.0f, 29.0f, 0},
        {"spread, bands of one row", -4.0f, 29.0f, 1},
        {"crowded into a strip, bands of one row", 4.0f, 7.0f, 1},
        {"crowded into a strip, bands of three rows", 4.0f, 7.0f, 3},
    };
    constexpr int kRows = 50;
    for (const Case& c : cases)
        for (const ToolKind& kind : EveryToolKind()) {
            SCOPED_TRACE(std::string(c.name) + ", " + kind.name);
            std::mt19937 random(7);
            std::uniform_real_distribution<float> x(-4.0f, 34.0f), y(c.yLow, c.yHigh), z(-3.0f, 0.5f);
            auto tool = kind.make();
            std::vector<mcCutMove> moves;
            for (int m = 0; m < 40; ++m) {
                mcCutMove move{
                    {x(random), y(random), z(random)}, {x(random), y(random), z(random)}, m % 2 == 0};
                if (m % 3 == 0)
                    move.to.z = move.from.z;
                moves.push_back(move);
            }
            cmMeshModel single = FlatGrid(60, kRows, 0.5f, 0.0f);
            cmMeshModel banded = FlatGrid(60, kRows, 0.5f, 0.0f);
            mcToolCutter one(*tool);
            ASSERT_TRUE(one.PrepareCutting(single, nullptr, true, 0.0f));
            for (const mcCutMove& m : moves)
                one.CutMove(m.from, m.to, m.cutStart, 0.5f);
            mcBandedToolCutter many(*tool, 3);
            ASSERT_TRUE(many.PrepareCutting(banded, utJobContext::Millimetres()));
            many.SetMinSweptCellsForBands(0.0); // split even this small job
            many.SetMinBandRows(c.minBandRows);
            ASSERT_EQ(many.ChooseBandCount(moves, 0.5f), 3);
            const std::vector<mcBandedToolCutter::RowBand> bands = many.PlanRowBands(moves, 0.5f);
            float widestCut = 0.0f; // the moves' cuts across at their deepest, in mm
            for (const mcCutMove& m : moves)
                widestCut = std::max(widestCut, 2.0f * one.GetCutReach(std::min(m.from.z, m.to.z), 0.5f));
            const int minRows = c.minBandRows > 0 ? c.minBandRows : int(widestCut / 0.5f);
            ASSERT_FALSE(bands.empty());
            EXPECT_LE(int(bands.size()), 3 * mcBandedToolCutter::kBandsPerThread);
            EXPECT_EQ(bands.back().lastRow, kRows - 1);
            int narrowest = kRows, widest = 0;
            for (size_t b = 0; b < bands.size(); ++b) {
                const int height = bands[b].lastRow - bands[b].firstRow + 1;
                EXPECT_GE(height, std::min(minRows, kRows)) << "band " << b;
                EXPECT_EQ(bands[b].firstRow, b > 0 ? bands[b - 1].lastRow + 1 : 0) << "band " << b;
                narrowest = std::min(narrowest, height);
                widest = std::max(widest, height);
            }
            if (c.minBandRows == 1) { // shares of the work: narrow bands where the moves crowd
                EXPECT_GE(widest, (c.yHigh - c.yLow < 10.0f ? 4 : 1) * narrowest);
            }
            many.CutMoves(moves, 0.5f);
            EXPECT_TRUE(SameHeights(single, banded));
            EXPECT_GT(CountBelow(single, -0.5f), 0);
        }
}

// A sheet cut all over to one depth by an end mill's raster, twice (the second pass deeper), on
// 1 to 4 threads: every thread count leaves the same heights, bit for bit, and the same kept
// tiles.  The flat cuts bound every tile's highest, so the grid's range, exact, needs one tile
// read again, not the whole sheet.
TEST(mcBandedToolCutter, ARasterCutAllOverNeedsOneTileReadForTheRangeOnAnyThreadCount) {
    constexpr int kNx = 150, kNy = 100; // the last column and row of tiles are partial
    constexpr float kCell = 0.5f;
    mcEndMillTool tool(MMData(6));
    auto raster = [](float depth) {
        std::vector<mcCutMove> moves;
        for (float y = -4.0f; y <= kNy * kCell + 4.0f; y += 2.0f)
            moves.push_back({{-10.0f, y, depth}, {kNx * kCell + 10.0f, y, depth}, true});
        return moves;
    };
    struct Tiles {
        std::vector<float> highs;
        int exact = 0;
    };
    auto keptTiles = [](const cmMeshModel& grid) {
        Tiles kept;
        const int across = (kNx + cmMeshModel::kRangeTileCells - 1) / cmMeshModel::kRangeTileCells;
        const int down = (kNy + cmMeshModel::kRangeTileCells - 1) / cmMeshModel::kRangeTileCells;
        for (int ty = 0; ty < down; ++ty)
            for (int tx = 0; tx < across; ++tx) {
                float low = 0.0f, high = 0.0f;
                bool exact = false;
                EXPECT_TRUE(grid.GetTileHeightBounds(tx, ty, low, high, exact)) << tx << ", " << ty;
                kept.highs.push_back(high);
                kept.exact += int(exact);
            }
        return kept;
    };
    std::unique_ptr<cmMeshModel> first;
    std::vector<float> firstHighs;
    for (int threads = 1; threads <= 4; ++threads) {
        SCOPED_TRACE(threads);
        auto grid = std::make_unique<cmMeshModel>(FlatGrid(kNx, kNy, kCell, 0.0f));
        grid->SetMinTilesForThreads(threads > 1 ? 1 : kOneThreadOnly);
        for (float depth : {-1.0f, -1.25f}) {
            SCOPED_TRACE(depth);
            mcBandedToolCutter bands(tool, threads);
            bands.SetMinSweptCellsForBands(0.0);
            ASSERT_TRUE(bands.PrepareCutting(*grid, utJobContext::Millimetres()));
            bands.CutMoves(raster(depth), 0.5f);
            float low = 0.0f, high = 0.0f;
            ASSERT_TRUE(grid->GetHeightRange(low, high));
            EXPECT_EQ(low, depth);
            EXPECT_EQ(high, depth);
            EXPECT_EQ(CountBelow(*grid, depth + 0.001f), int64_t(kNx) * kNy);
            const Tiles kept = keptTiles(*grid);
            EXPECT_EQ(kept.exact, 1);
            for (float bound : kept.highs)
                EXPECT_EQ(bound, depth);
        }
        if (!first) {
            first = std::move(grid);
            firstHighs = keptTiles(*first).highs;
        } else {
            EXPECT_TRUE(SameHeights(*first, *grid));
            EXPECT_EQ(keptTiles(*grid).highs, firstHighs);
        }
    }
}

// Every tool, random moves over a sheet in three rounds, cut on 1 to 4 threads, the tiles' ranges
// brought up to date before each round (the second after a full rescan) on one thread or on
// several: each thread count leaves the same heights and kept tiles, bit for bit, and the same
// range after every round.
TEST(mcBandedToolCutter, EveryThreadCountLeavesTheSameHeightsTilesAndRange) {
    constexpr int kNx = 200, kNy = 150; // 7 x 5 tiles, the last column and row partial
    constexpr float kCell = 0.5f;
    for (const ToolKind& kind : EveryToolKind()) {
        SCOPED_TRACE(kind.name);
        auto tool = kind.make();
        std::mt19937 random(11);
        std::uniform_real_distribution<float> x(-4.0f, kNx * kCell + 4.0f), y(-4.0f, kNy * kCell + 4.0f),
            z(-3.0f, 0.5f);
        std::vector<std::vector<mcCutMove>> rounds(3);
        for (std::vector<mcCutMove>& moves : rounds)
            for (int m = 0; m < 40; ++m) {
                mcCutMove move{
                    {x(random), y(random), z(random)}, {x(random), y(random), z(random)}, m % 2 == 0};
                if (m % 3 == 0)
                    move.to.z = move.from.z;
                moves.push_back(move);
            }
        std::unique_ptr<cmMeshModel> first;
        std::vector<std::pair<float, float>> firstRanges;
        std::vector<std::vector<uint32_t>> firstTiles;
        for (int threads = 1; threads <= 4; ++threads) {
            SCOPED_TRACE(threads);
            auto grid = std::make_unique<cmMeshModel>(FlatGrid(kNx, kNy, kCell, 0.0f));
            grid->SetMinTilesForThreads(threads > 1 ? 1 : kOneThreadOnly);
            std::vector<std::pair<float, float>> ranges;
            std::vector<std::vector<uint32_t>> tiles;
            for (size_t r = 0; r < rounds.size(); ++r) {
                if (r == 1)
                    grid->InvalidateHeightRange();
                mcBandedToolCutter bands(*tool, threads);
                bands.SetMinSweptCellsForBands(0.0);
                bands.SetMinBandRows(1);
                ASSERT_TRUE(bands.PrepareCutting(*grid, utJobContext::Millimetres()));
                tiles.push_back(KeptTileBits(*grid));
                ASSERT_FALSE(tiles.back().empty());
                bands.CutMoves(rounds[r], 0.5f);
                float low = 0.0f, high = 0.0f;
                ASSERT_TRUE(grid->GetHeightRange(low, high));
                ranges.emplace_back(low, high);
                tiles.push_back(KeptTileBits(*grid));
            }
            EXPECT_GT(CountBelow(*grid, -0.5f), 0);
            if (!first) {
                first = std::move(grid);
                firstRanges = ranges;
                firstTiles = tiles;
            } else {
                EXPECT_TRUE(SameHeights(*first, *grid));
                EXPECT_EQ(ranges, firstRanges);
                EXPECT_EQ(tiles, firstTiles);
            }
        }
    }
}

// A V-bit or ball nose part-way down cuts narrower than the tool: the bands replay each move only
// where its cut (at its deepest point) reaches.  On a fine grid, where the cut spans tens of rows,
// each move alone (level, sloping along the row, across the rows deepest at either end, a short
// plunge) cut in bands of a row or two leaves what one cutter leaves, its cut's edge rows too.
TEST(mcBandedToolCutter, BandsFollowTheCutsWidthPartWayDown) {
    struct Tool {
        const char* name;
        std::function<std::unique_ptr<mcTool>()> make;
    };
    const Tool tools[] = {
        {"v-bit 90", [] { return std::make_unique<mcVBitTool>(90.0, MMData(12)); }},
        {"v-bit 60", [] { return std::make_unique<mcVBitTool>(60.0, MMData(6)); }},
        {"ball nose 6", [] { return std::make_unique<mcBallNoseTool>(MMData(6)); }},
    };
    struct Move {
        const char* name;
        mcCutMove move;
    };
    const Move moves[] = {
        {"level", {{2.0f, 4.03f, -2.5f}, {18.0f, 4.03f, -2.5f}, true}},
        {"sloping along the row", {{2.0f, 4.06f, -0.5f}, {18.0f, 4.06f, -2.8f}, true}},
        {"deepest at the top", {{3.0f, 3.0f, -1.0f}, {17.0f, 5.07f, -2.6f}, true}},
        {"deepest at the bottom", {{3.0f, 3.0f, -2.7f}, {17.0f, 5.01f, -0.8f}, true}},
        {"short plunge", {{10.0f, 4.0f, -0.5f}, {10.05f, 4.04f, -2.9f}, true}},
    };
    // 0.1 mm cells, 8 mm across the moves: 16 threads' 64 bands over 80 rows.
    constexpr int kNx = 200, kNy = 80, kThreads = 16;
    constexpr float kCell = 0.1f;
    for (const Tool& t : tools)
        for (const Move& m : moves) {
            SCOPED_TRACE(std::string(t.name) + ", " + m.name);
            auto tool = t.make();
            cmMeshModel single = FlatGrid(kNx, kNy, kCell, 0.0f);
            cmMeshModel banded = FlatGrid(kNx, kNy, kCell, 0.0f);
            mcToolCutter one(*tool);
            ASSERT_TRUE(one.PrepareCutting(single, nullptr, true, 0.0f));
            one.CutMove(m.move.from, m.move.to, m.move.cutStart, 0.0f);
            mcBandedToolCutter many(*tool, kThreads);
            ASSERT_TRUE(many.PrepareCutting(banded, utJobContext::Millimetres()));
            many.SetMinSweptCellsForBands(0.0);
            many.SetMinBandRows(1);
            const std::vector<mcCutMove> alone = {m.move};
            EXPECT_LT(many.EstimateSweptCells(alone, 0.0f), many.EstimateSweptCells(alone, 1e6f))
                << "the estimate follows the cut's width";
            many.CutMoves(alone, 0.0f);
            EXPECT_TRUE(SameHeights(single, banded));
            EXPECT_GT(CountBelow(single, -2.0f), 0);
        }
}

// `moves` cut below 0.5 by one cutter into `single` and by `many` into `banded` (the grid it was
// prepared on) leave the same heights, and reach below -0.5.
void ExpectBandsCutAsOneCutter(const mcTool& tool, const std::vector<mcCutMove>& moves,
                               mcBandedToolCutter& many, cmMeshModel& single, const cmMeshModel& banded) {
    mcToolCutter one(tool);
    ASSERT_TRUE(one.PrepareCutting(single, nullptr, true, 0.0f));
    for (const mcCutMove& m : moves)
        one.CutMove(m.from, m.to, m.cutStart, 0.5f);
    many.CutMoves(moves, 0.5f);
    EXPECT_TRUE(SameHeights(single, banded));
    EXPECT_GT(CountBelow(single, -0.5f), 0);
}

// The threads take the bands in order, the largest share of the work first and ever smaller ones
// after, so that they finish together: over a raster of even work per row the bands shrink from
// the first to the last, and the banded cut still leaves what one cutter leaves.
TEST(mcBandedToolCutter, BandsShrinkInTheOrderTheThreadsTakeThem) {
    constexpr int kColumns = 40, kRows = 400, kThreads = 4;
    mcEndMillTool tool(MMData(1));
    std::vector<mcCutMove> moves;
    for (int k = 0; k < kRows; ++k) {
        const float y = 0.25f + 0.5f * float(k);
        moves.push_back({{-2.0f, y, -1.0f}, {22.0f, y, -1.0f}, true});
    }
    cmMeshModel single = FlatGrid(kColumns, kRows, 0.5f, 0.0f);
    cmMeshModel banded = FlatGrid(kColumns, kRows, 0.5f, 0.0f);
    mcBandedToolCutter many(tool, kThreads);
    ASSERT_TRUE(many.PrepareCutting(banded, utJobContext::Millimetres()));
    many.SetMinSweptCellsForBands(0.0);
    many.SetMinBandRows(1);
    const std::vector<mcBandedToolCutter::RowBand> bands = many.PlanRowBands(moves, 0.5f);
    ASSERT_EQ(int(bands.size()), kThreads * mcBandedToolCutter::kBandsPerThread);
    std::vector<int> heights;
    for (size_t b = 0; b < bands.size(); ++b) {
        EXPECT_EQ(bands[b].firstRow, b > 0 ? bands[b - 1].lastRow + 1 : 0) << "band " << b;
        heights.push_back(bands[b].lastRow - bands[b].firstRow + 1);
    }
    EXPECT_EQ(bands.back().lastRow, kRows - 1);
    // Whole rows round each share (and the raster's last rows hold less work): a row or two of slack.
    for (size_t b = 1; b < heights.size(); ++b)
        EXPECT_LE(heights[b], heights[b - 1] + 2) << "band " << b;
    EXPECT_GE(heights.front(), 4 * heights.back());
    ExpectBandsCutAsOneCutter(tool, moves, many, single, banded);
}

// A cut part-way down narrower than the tool (a V-bit, a ball nose) holds its bands to the cut's
// width, not the tool's: over a raster of even work per row the plan makes every band it wants,
// each at least the cut's width, the later ones narrower than the tool, and the banded cut leaves
// what one cutter leaves.  Held to the tool's width, the last bands took more than their share
// and the plan ran out of rows before its last bands.
TEST(mcBandedToolCutter, BandsAreHeldToTheCutsWidthNotTheTools) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<mcTool>()> make;
        float depth;
    };
    const Case cases[] = {
        {"v-bit 90, 12 mm, 1 mm deep", [] { return std::make_unique<mcVBitTool>(90.0, MMData(12)); }, -1.0f},
        {"ball nose 12 mm, 0.1 mm deep", [] { return std::make_unique<mcBallNoseTool>(MMData(12)); }, -0.1f},
    };
    constexpr int kColumns = 100, kRows = 4000, kThreads = 4;
    constexpr float kCell = 0.1f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tool = c.make();
        std::vector<mcCutMove> moves;
        for (float y = 1.0f; y < kRows * kCell - 1.0f; y += 0.5f)
            moves.push_back({{-2.0f, y, c.depth}, {kColumns * kCell + 2.0f, y, c.depth}, true});
        cmMeshModel single = FlatGrid(kColumns, kRows, kCell, 0.0f);
        cmMeshModel banded = FlatGrid(kColumns, kRows, kCell, 0.0f);
        mcToolCutter one(*tool);
        ASSERT_TRUE(one.PrepareCutting(single, nullptr, true, 0.0f));
        const int cutRows = int(2.0f * one.GetCutReach(c.depth, 0.0f) / kCell);
        const int toolRows = int(2.0f * one.GetToolRadius() / kCell);
        ASSERT_LT(2 * cutRows, toolRows) << "the cut is narrower than the tool";
        mcBandedToolCutter many(*tool, kThreads);
        ASSERT_TRUE(many.PrepareCutting(banded, utJobContext::Millimetres()));
        many.SetMinSweptCellsForBands(0.0);
        const std::vector<mcBandedToolCutter::RowBand> bands = many.PlanRowBands(moves, 0.0f);
        ASSERT_EQ(int(bands.size()), kThreads * mcBandedToolCutter::kBandsPerThread);
        int narrowest = kRows;
        for (size_t b = 0; b < bands.size(); ++b) {
            const int height = bands[b].lastRow - bands[b].firstRow + 1;
            EXPECT_GE(height, cutRows) << "band " << b;
            EXPECT_EQ(bands[b].firstRow, b > 0 ? bands[b - 1].lastRow + 1 : 0) << "band " << b;
            narrowest = std::min(narrowest, height);
        }
        EXPECT_EQ(bands.back().lastRow, kRows - 1);
        EXPECT_LT(narrowest, toolRows);
        for (const mcCutMove& m : moves)
            one.CutMove(m.from, m.to, m.cutStart, 0.0f);
        ASSERT_EQ(many.ChooseBandCount(moves, 0.0f), kThreads);
        many.CutMoves(moves, 0.0f);
        EXPECT_TRUE(SameHeights(single, banded));
        EXPECT_GT(CountBelow(single, c.depth * 0.9f), 0);
    }
}

// Where the last share lies on fewer rows than the minimum band height, the band before it ends
// early, leaving the last band that height: every band the plan wants is made, and the last one
// is the smallest, not the last two shares in one.  A raster across every row (even work per
// row) on 400 rows, bands at least 4 rows: the last share is about 3 rows, the one before 6.
TEST(mcBandedToolCutter, ALastShareUnderTheMinimumHeightKeepsItsOwnBand) {
    constexpr int kColumns = 40, kRows = 400, kThreads = 4, kMinRows = 4;
    mcEndMillTool tool(MMData(1));
    std::vector<mcCutMove> moves;
    for (int k = 0; k < kColumns; ++k) {
        const float x = 0.25f + 0.5f * float(k);
        moves.push_back({{x, -2.0f, -1.0f}, {x, kRows * 0.5f + 2.0f, -1.0f}, true});
    }
    cmMeshModel single = FlatGrid(kColumns, kRows, 0.5f, 0.0f);
    cmMeshModel banded = FlatGrid(kColumns, kRows, 0.5f, 0.0f);
    mcBandedToolCutter many(tool, kThreads);
    ASSERT_TRUE(many.PrepareCutting(banded, utJobContext::Millimetres()));
    many.SetMinSweptCellsForBands(0.0);
    many.SetMinBandRows(kMinRows);
    const std::vector<mcBandedToolCutter::RowBand> bands = many.PlanRowBands(moves, 0.5f);
    ASSERT_EQ(int(bands.size()), kThreads * mcBandedToolCutter::kBandsPerThread);
    for (size_t b = 0; b < bands.size(); ++b) {
        EXPECT_EQ(bands[b].firstRow, b > 0 ? bands[b - 1].lastRow + 1 : 0) << "band " << b;
        EXPECT_GE(bands[b].lastRow - bands[b].firstRow + 1, kMinRows) << "band " << b;
    }
    EXPECT_EQ(bands.back().lastRow, kRows - 1);
    EXPECT_EQ(bands.back().lastRow - bands.back().firstRow + 1, kMinRows);
    ExpectBandsCutAsOneCutter(tool, moves, many, single, banded);
}

// A long batch cut in bands: Cancel, whether the caller's hook answers it or a background run's
// flag carries it, stops every band between its moves, well before the batch's end (four hundred
// passes over a sheet, each deeper; the last is never reached), and the cut says it was stopped.
// Cancel is first seen at the caller's first poll, a poll period after the start, so each band
// must take many poll periods to cut whole: an optimised build cuts forty such passes in one.
TEST(mcBandedToolCutter, CancelStopsTheBandsBetweenTheirMoves) {
    constexpr int kCells = 1000, kPasses = 400;
    constexpr float kCell = 0.1f, kPassDepth = 0.1f;
    mcEndMillTool tool(MMData(6));
    std::vector<mcCutMove> moves;
    for (int pass = 1; pass <= kPasses; ++pass) {
        const float z = -kPassDepth * float(pass);
        for (float y = 0.0f; y <= kCells * kCell; y += 1.0f)
            moves.push_back({{-4.0f, y, z}, {kCells * kCell + 4.0f, y, z}, true});
    }
    using Clock = std::chrono::steady_clock;
    struct Case {
        const char* name;
        bool backgroundRun; // else the caller's hook
    };
    for (const Case& c : {Case{"the caller's hook", false}, Case{"a background run's Cancel", true}}) {
        SCOPED_TRACE(c.name);
        cmMeshModel grid = FlatGrid(kCells, kCells, kCell, 0.0f);
        mcBandedToolCutter bands(tool, 4);
        bands.SetMinSweptCellsForBands(0.0);
        ASSERT_TRUE(bands.PrepareCutting(grid, utJobContext::Millimetres()));
        std::optional<Clock::time_point> pressed;
        auto press = [&] {
            if (!pressed)
                pressed = Clock::now();
            return false;
        };
        bool cut = true;
        if (c.backgroundRun) {
            std::atomic<bool> cancel{true};
            const zdProgress::WorkerScope scope(cancel);
            pressed = Clock::now();
            cut = bands.CutMoves(moves, 0.5f);
        } else {
            cut = bands.CutMoves(moves, 0.5f, press);
        }
        ASSERT_TRUE(pressed);
        const double seconds = std::chrono::duration<double>(Clock::now() - *pressed).count();
        std::printf("[ cancel   ] %s: the bands stopped %.3f s after the press\n", c.name, seconds);
        EXPECT_FALSE(cut);
        EXPECT_LT(seconds, 2.0);
        EXPECT_EQ(CountBelow(grid, -kPassDepth * (float(kPasses) - 0.5f)), 0) << "the last pass was cut";
    }
}

// Each move counts its length plus its cut's width, times that width (on 0.5 mm cells): the
// tool's diameter for an end mill at any depth, the width at the move's deepest point for a V-bit
// (twice the depth for 90 degrees), nothing for a move above the top.
TEST(mcBandedToolCutter, EstimatesTheSweptCellsOfItsMoves) {
    // Moves of 10 and 5 mm.
    const mcCutPoint a{1.0f, 1.0f, 0.0f}, b{7.0f, 9.0f, 0.0f}, c{10.0f, 13.0f, 0.0f};
    auto at = [](mcCutPoint p, float z) {
        p.z = z;
        return p;
    };
    struct Case {
        const char* name;
        bool vBit; // a 90 degree V-bit 12 mm across, else a 6 mm end mill
        float z1, z2, z3;
        double cells;
    };
    const Case cases[] = {
        {"end mill", false, -1.0f, -1.0f, -1.0f, (16.0 * 6.0 + 11.0 * 6.0) / 0.25},
        {"end mill just below the top", false, 0.4f, 0.4f, 0.4f, (16.0 * 6.0 + 11.0 * 6.0) / 0.25},
        {"V-bit 1.5 mm down", true, -1.0f, -1.0f, -1.0f, (13.0 * 3.0 + 8.0 * 3.0) / 0.25},
        {"V-bit sloping to 1.5 and 2.5 mm down", true, 0.0f, -1.0f, -2.0f, (13.0 * 3.0 + 10.0 * 5.0) / 0.25},
        {"V-bit below the tool's full width", true, -7.0f, -7.0f, -7.0f, (22.0 * 12.0 + 17.0 * 12.0) / 0.25},
        {"V-bit above the top", true, 1.0f, 1.0f, 1.0f, 10.0 * 0.0 + 5.0 * 0.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        cmMeshModel grid = FlatGrid(60, 50, 0.5f, 0.0f);
        mcEndMillTool endMill(MMData(6));
        mcVBitTool vBit(90.0, MMData(12));
        mcBandedToolCutter cutter(k.vBit ? static_cast<const mcTool&>(vBit) : endMill, 4);
        ASSERT_TRUE(cutter.PrepareCutting(grid, utJobContext::Millimetres()));
        const std::vector<mcCutMove> moves = {{at(a, k.z1), at(b, k.z2), true},
                                              {at(b, k.z2), at(c, k.z3), false}};
        EXPECT_NEAR(cutter.EstimateSweptCells(moves, 0.5f), k.cells, 1e-3);
    }
}

// Small jobs run on one thread (the split costs more than it saves), large ones on every band;
// either way the grid ends as one cutter leaves it, and a small job leaves the bands in place.
TEST(mcBandedToolCutter, SplitsOnlyJobsLargeEnough) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> x(-4.0f, 34.0f), y(-4.0f, 29.0f), z(-3.0f, 0.5f);
    mcBallNoseTool tool(MMData(6));
    std::vector<mcCutMove> moves;
    for (int m = 0; m < 30; ++m)
        moves.push_back({{x(random), y(random), z(random)}, {x(random), y(random), z(random)}, true});
    cmMeshModel single = FlatGrid(60, 50, 0.5f, 0.0f);
    cmMeshModel banded = FlatGrid(60, 50, 0.5f, 0.0f);
    mcToolCutter one(tool);
    ASSERT_TRUE(one.PrepareCutting(single, nullptr, true, 0.0f));
    mcBandedToolCutter many(tool, 4);
    ASSERT_TRUE(many.PrepareCutting(banded, utJobContext::Millimetres()));
    const double estimate = many.EstimateSweptCells(moves, 0.5f);
    ASSERT_GT(estimate, 0.0);
    ASSERT_LT(estimate, mcBandedToolCutter::kMinSweptCellsForBands);
    EXPECT_EQ(many.ChooseBandCount(moves, 0.5f), 1);
    const std::vector<mcCutMove> first(moves.begin(), moves.begin() + 15),
        rest(moves.begin() + 15, moves.end());
    for (const mcCutMove& m : first)
        one.CutMove(m.from, m.to, m.cutStart, 0.5f);
    many.CutMoves(first, 0.5f);
    EXPECT_TRUE(SameHeights(single, banded));
    many.SetMinSweptCellsForBands(many.EstimateSweptCells(rest, 0.5f));
    EXPECT_EQ(many.ChooseBandCount(rest, 0.5f), 4);
    for (const mcCutMove& m : rest)
        one.CutMove(m.from, m.to, m.cutStart, 0.5f);
    many.CutMoves(rest, 0.5f);
    EXPECT_TRUE(SameHeights(single, banded));
    EXPECT_GT(CountBelow(single, -0.5f), 0);
}

// Long level moves of a ball nose, V-bits, a radiused end mill, a tapered ball nose and an
// engraving tool, cut as bands: every cell lies on the tool's surface at its distance from the
// move (the swept surface), computed here from the shapes themselves.
TEST(mcToolCutter, LevelBandsFollowTheSweptSurfaceOnRandomMoves) {
    struct Shape {
        const char* name;
        std::function<std::unique_ptr<mcTool>()> make;
        std::function<double(double)> height; // surface above the tip at distance d; < 0 beyond
    };
    const Shape shapes[] = {
        {"ball nose 6", [] { return std::make_unique<mcBallNoseTool>(MMData(6)); },
         [](double d) { return d <= 3.0 ? 3.0 - std::sqrt(9.0 - d * d) : -1.0; }},
        {"v-bit 90", [] { return std::make_unique<mcVBitTool>(90.0, MMData(12)); },
         [](double d) { return d <= 6.0 ? d : -1.0; }},
        {"v-bit 60", [] { return std::make_unique<mcVBitTool>(60.0, MMData(6)); },
         [](double d) { return d <= 3.0 ? d * std::sqrt(3.0) : -1.0; }},
        {"radiused end mill 6, corner 2",
         [] { return std::make_unique<mcRadiusedEndMillTool>(2.0, MMData(6)); },
         [](double d) { return d <= 3.0 ? CornerHeight(3.0, 2.0, d) : -1.0; }},
        {"tapered ball nose 6, 20 degrees, tip 0.5",
         [] { return std::make_unique<mcRadiusedEngravingTool>(20.0, 0.5, MMData(6)); },
         [](double d) { return d <= 3.0 ? TaperedBallHeight(3.0, 0.5, 10.0 * M_PI / 180.0, d) : -1.0; }},
        {"engraving 6, 30 degrees, tip 1",
         [] { return std::make_unique<mcEngravingTool>(30.0, 1.0, MMData(6)); },
         [](double d) { return d <= 3.0 ? EngravingHeight(3.0, 0.5, 15.0 * M_PI / 180.0, d) : -1.0; }},
    };
    std::mt19937 random(11);
    std::uniform_real_distribution<float> x(-2.0f, 22.0f), y(-2.0f, 17.0f), z(-2.5f, -0.2f);
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        auto tool = shape.make();
        for (int m = 0; m < 12; ++m) {
            cmMeshModel grid = FlatGrid(80, 60, 0.25f, 0.0f);
            mcToolCutter cutter(*tool);
            ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
            const float depth = z(random);
            const mcCutPoint a{x(random), y(random), depth}, b{x(random), y(random), depth};
            // The cutting radius the tool's profile gives at this depth; the end stamps cut within
            // their window of round(r / cell) cells.
            const double r = cutter.CutMove(a, b, true, 0.0f);
            const int window = int(r / 0.25 + 0.5);
            for (int j = 0; j < grid.GetNY(); ++j)
                for (int i = 0; i < grid.GetNX(); ++i) {
                    const double px = i * 0.25, py = j * 0.25, vx = b.x - a.x, vy = b.y - a.y;
                    const double t =
                        std::clamp(((px - a.x) * vx + (py - a.y) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
                    const double d = std::hypot(px - a.x - t * vx, py - a.y - t * vy);
                    const double h = shape.height(d);
                    const double expected = h < 0.0 ? 0.0 : std::min(0.0, depth + h);
                    const mcCutPoint& end = t < 0.5 ? a : b;
                    const bool outsideEndWindow =
                        (t == 0.0 || t == 1.0) && (std::abs(i - int(std::floor(end.x / 0.25))) > window ||
                                                   std::abs(j - int(std::floor(end.y / 0.25))) > window);
                    if (grid.At(i, j) == 0.0f && (d >= r - 1e-4 || outsideEndWindow))
                        continue;
                    ASSERT_NEAR(grid.At(i, j), expected, 1e-4) << "move " << m << " cell " << i << "," << j;
                }
        }
    }
}

TEST(mcToolCutter, BandOfALongLevelMoveLiesOnTheSweptSurface) {
    // A ball nose along X at depth 2: across the groove the depth follows the ball's section.
    cmMeshModel grid = FlatGrid(100, 40, 0.25f, 0.0f);
    mcBallNoseTool tool(MMData(6));
    mcToolCutter cutter(tool);
    ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
    EXPECT_GT(cutter.CutMove({2.0f, 5.0f, -2.0f}, {22.0f, 5.0f, -2.0f}, true, 0.0f), 0.0f);
    for (int j = 0; j < grid.GetNY(); ++j) {
        const double e = std::abs(j * 0.25 - 5.0);
        const double expected = e * e <= 3.0 * 3.0 ? std::min(0.0, -2.0 + 3.0 - std::sqrt(9.0 - e * e)) : 0.0;
        SCOPED_TRACE(j);
        EXPECT_NEAR(grid.At(48, j), expected, 1e-4);
    }
}

// Radiused end mills from a sliver of a corner to one nearly as large as the radius, besides the
// kinds every test has.
std::vector<ToolKind> WithRadiusedEndMills(std::vector<ToolKind> kinds) {
    kinds.push_back({"radiused end mill 4.6, corner 0.3",
                     [] { return std::make_unique<mcRadiusedEndMillTool>(0.3, MMData(4.6)); }});
    kinds.push_back({"radiused end mill 6, corner 2.9",
                     [] { return std::make_unique<mcRadiusedEndMillTool>(2.9, MMData(6)); }});
    kinds.push_back({"radiused end mill 25, corner 0.01",
                     [] { return std::make_unique<mcRadiusedEndMillTool>(0.01, MMData(25)); }});
    return kinds;
}

// The bounds on the tilted underside hold every float value SurfaceHeight gives, right up to the
// rim and beyond it, and come within their margin of the greatest for the ball, the cone (V-bits)
// and the flat end (the end mill), within the cone's lowering more for the engraving tool and the
// tapered ball nose, and within twice the ball's for the radiused end mill's torus (a few of
// Newton's steps find its top); other shapes have none.
TEST(mcToolCutter, TiltedUndersideBoundsEverySurfaceHeight) {
    const std::vector<ToolKind> kinds = WithRadiusedEndMills(EveryToolKindAndBalls({0.5, 3.175, 25.0}));
    const double slopes[] = {0.0, 0.3, -1.7, 5.0, -40.0};
    for (const ToolKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::unique_ptr<mcTool> tool = kind.make();
        cmMeshModel grid = FlatGrid(20, 20, 0.5f, 0.0f);
        mcToolCutter cutter(*tool);
        ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
        const double radius = cutter.GetToolRadius(), reach2 = cutter.GetSearchRadiusSquared();
        // The engraving tool's and the tapered ball nose's bounds are a cone's, lowered to pass
        // under the flat or the sphere: they come within that height of the greatest (mm; the
        // flat's radius of 0.25 times the slope of 1, and the sphere's radius of 1 on a cone at 45
        // degrees, its tangent from where they meet down to the axis).
        const double lowered = kind.name == "engraving"            ? 0.25
                               : kind.name == "radiused engraving" ? std::sqrt(2.0) - 1.0
                                                                   : 0.0;
        const bool torus = kind.name.rfind("radiused end mill", 0) == 0;
        const bool bounded = kind.name.rfind("ball", 0) == 0 || kind.name.rfind("v-bit", 0) == 0 ||
                             kind.name == "end mill 6" || lowered > 0.0 || torus;
        for (const double slope : slopes) {
            const mcTiltedUnderside tilt = cutter.TiltedUnderside(slope);
            for (int k = 0; k <= 42; ++k) {
                const double e = std::sqrt(reach2) * k / 41.0, e2 = e * e;
                const double half = std::sqrt(std::max(0.0, reach2 - e2));
                const auto g = [&](double u) {
                    return -double(cutter.SurfaceHeight(float(u * u + e2))) - u * slope;
                };
                // The greatest of 4001 samples, and `finer` the greatest of as many more between the
                // best one's neighbours: a steep tilt's top on a small corner is too sharp for the
                // first alone.
                const auto greatest = [&](double lo, double hi, double* finer = nullptr) {
                    double best = -std::numeric_limits<double>::infinity();
                    int at = 0;
                    for (int n = 0; n <= 4000; ++n)
                        if (const double v = g(lo + (hi - lo) * n / 4000.0); v > best)
                            best = v, at = n;
                    if (finer) {
                        *finer = best;
                        const double from = lo + (hi - lo) * std::max(at - 1, 0) / 4000.0;
                        const double to = lo + (hi - lo) * std::min(at + 1, 4000) / 4000.0;
                        for (int n = 0; n <= 4000; ++n)
                            *finer = std::max(*finer, g(from + (to - from) * n / 4000.0));
                    }
                    return best;
                };
                const double stretches[][2] = {{-half, half}, {-half, 0.3 * half}, {0.2 * half, 0.9 * half}};
                for (const auto& stretch : stretches) {
                    SCOPED_TRACE(::testing::Message() << "slope " << slope << " e " << e << " stretch "
                                                      << stretch[0] << ".." << stretch[1]);
                    double finest = 0.0;
                    const double most = greatest(stretch[0], stretch[1], &finest);
                    const double bound = tilt.Highest(e2, stretch[0], stretch[1]);
                    EXPECT_GE(bound, finest);
                    if (torus) {
                        EXPECT_LE(bound - finest, 4e-3 * radius);
                    } else if (bounded) {
                        EXPECT_LE(bound - most, 2e-3 * radius + lowered);
                    } else {
                        EXPECT_EQ(bound, std::numeric_limits<double>::infinity());
                    }
                }
                // Also over a reach wider than the ball, where the underside beyond the rim counts.
                for (const double wide : {1.0, 2.25}) {
                    const double far = std::sqrt(std::max(0.0, wide * reach2 - e2));
                    const double whole = greatest(-far, far);
                    EXPECT_FALSE(tilt.StaysUnder(e2, wide * reach2, std::nextafter(whole, -1e300)));
                }
                if (!bounded) {
                    EXPECT_FALSE(tilt.StaysUnder(e2, reach2, 1e300));
                }
            }
        }
    }
}

#if defined(__GNUC__)
// The four-lane test answers as StaysUnder lane by lane, right at the limit where StaysUnder turns
// (found by bisection to adjacent doubles) and a unit in the last place either side of it, for
// every shape with bounds and tilts both ways.
TEST(mcToolCutter, TiltedUndersideFourLanesAnswerAsOne) {
    const std::vector<ToolKind> kinds = WithRadiusedEndMills(EveryToolKindAndBalls({0.5, 25.0}));
    std::mt19937 random(17);
    for (const ToolKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::unique_ptr<mcTool> tool = kind.make();
        cmMeshModel grid = FlatGrid(20, 20, 0.5f, 0.0f);
        mcToolCutter cutter(*tool);
        ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
        const double reach2 = cutter.GetSearchRadiusSquared();
        std::uniform_real_distribution<double> share(0.0, 1.2);
        for (const double slope : {0.0, 0.3, -1.7, 5.0, -40.0}) {
            const mcTiltedUnderside tilt = cutter.TiltedUnderside(slope);
            for (int n = 0; n < 200; ++n) {
                mcTiltedUnderside::Four e2{}, limit{};
                for (int k = 0; k < 4; ++k) {
                    e2[k] = share(random) * reach2;
                    double lo = -1e4, hi = 1e4;
                    if (!tilt.StaysUnder(e2[k], reach2, hi) || tilt.StaysUnder(e2[k], reach2, lo)) {
                        limit[k] = share(random) - 0.6;
                        continue;
                    }
                    for (int step = 0; step < 200 && std::nextafter(lo, hi) < hi; ++step) {
                        const double middle = 0.5 * (lo + hi);
                        (tilt.StaysUnder(e2[k], reach2, middle) ? hi : lo) = middle;
                    }
                    limit[k] = (n % 3 == 0 ? lo : n % 3 == 1 ? hi : std::nextafter(hi, 1e300));
                }
                unsigned one = 0;
                for (int k = 0; k < 4; ++k)
                    one |= unsigned(tilt.StaysUnder(e2[k], reach2, limit[k])) << k;
                ASSERT_EQ(tilt.StaysUnderFour(e2, reach2, limit), one) << "slope " << slope;
            }
        }
    }
}
#endif

} // namespace mcToolCutterTest
