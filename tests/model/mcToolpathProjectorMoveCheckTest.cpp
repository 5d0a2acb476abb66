// The drape's check of a straight move, with every bound that prunes it, against a plain search: each
// grid sample's excess over the move, finely along it, from the cutter's own surface height.
#include "CutterTestTools.h"
#include "machining/mcToolCutter.h"
#include "machining/mcToolpathProjector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace mcToolpathProjectorMoveCheckTest {

using namespace CutterTestTools;

constexpr int kCells = 72;
constexpr float kCell = 0.25f;
constexpr float kOriginX = 3.0f, kOriginY = -2.0f, kOriginZ = 0.5f;
// How much shallower (mm) the check may answer than the plain search: its golden-section search
// ends within about 1e-6 of a sample's stretch (2.4e-7 seen here).
constexpr double kShallower = 2e-6;

// Surfaces of kCells x kCells samples: a smooth relief, needles on a floor, a relief with void
// samples (alone and in patches) and terraces of random boxes.
cmMeshModel Surface(const std::string& kind, unsigned seed) {
    cmMeshModel grid = FlatGrid(kCells, kCells, kCell, 0.0f);
    grid.SetOrigin(kOriginX, kOriginY, kOriginZ);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double fx = 0.2 + unit(random), fy = 0.2 + unit(random), phase = 6.0 * unit(random);
    const auto relief = [&](int i, int j) {
        const double x = kCell * i, y = kCell * j;
        return float(1.5 + std::sin(fx * x + phase) * std::cos(fy * y) + 0.4 * std::sin(2.3 * fx * y - x));
    };
    if (kind == "relief" || kind == "holes") {
        for (int j = 0; j < kCells; ++j)
            for (int i = 0; i < kCells; ++i)
                grid.SetHeight(i, j, relief(i, j));
    }
    if (kind == "holes") {
        for (int k = 0; k < 60; ++k)
            grid.SetHeight(int(random() % kCells), int(random() % kCells), utFloatGrid::kNoHeight);
        for (int k = 0; k < 4; ++k) {
            const int i0 = int(random() % (kCells - 8)), j0 = int(random() % (kCells - 8));
            for (int j = j0; j < j0 + 6; ++j)
                for (int i = i0; i < i0 + 6; ++i)
                    grid.SetHeight(i, j, utFloatGrid::kNoHeight);
        }
    }
    if (kind == "spikes") {
        for (int k = 0; k < 40; ++k)
            grid.SetHeight(int(random() % kCells), int(random() % kCells), float(0.5 + 4.0 * unit(random)));
    }
    if (kind == "terraces") {
        std::vector<float> heights(size_t(kCells * kCells), 0.0f);
        for (int box = 0; box < 16; ++box) {
            const int i0 = int(random() % kCells), j0 = int(random() % kCells);
            const int i1 = std::min(kCells, i0 + 3 + int(random() % 16)),
                      j1 = std::min(kCells, j0 + 3 + int(random() % 16));
            const float top = float(0.25 * int(random() % 14));
            for (int j = j0; j < j1; ++j)
                for (int i = i0; i < i1; ++i)
                    heights[size_t(j * kCells + i)] = std::max(heights[size_t(j * kCells + i)], top);
        }
        for (int j = 0; j < kCells; ++j)
            for (int i = 0; i < kCells; ++i)
                grid.SetHeight(i, j, heights[size_t(j * kCells + i)]);
    }
    return grid;
}

// Every cutter shape: closed forms that rise ever faster (their corners tiny to as large as the
// radius) and form tools that do not.
std::vector<ToolKind> MoveCheckTools() {
    std::vector<gePoint2> cove;
    for (int k = 1; k <= 12; ++k) {
        const double a = M_PI / 2 * k / 12;
        cove.emplace_back(3.0 * (1.0 - std::cos(a)), 1.5 * std::sin(a));
    }
    return {
        {"ball nose 6", [] { return std::make_unique<mcBallNoseTool>(MMData(6)); }},
        {"end mill 6", [] { return std::make_unique<mcEndMillTool>(MMData(6)); }},
        {"v-bit 90", [] { return std::make_unique<mcVBitTool>(90.0, MMData(6)); }},
        {"v-bit 30", [] { return std::make_unique<mcVBitTool>(30.0, MMData(5)); }},
        {"radiused end mill 6, corner 0.02",
         [] { return std::make_unique<mcRadiusedEndMillTool>(0.02, MMData(6)); }},
        {"radiused end mill 6, corner 1",
         [] { return std::make_unique<mcRadiusedEndMillTool>(1.0, MMData(6)); }},
        {"radiused end mill 5, corner 2.45",
         [] { return std::make_unique<mcRadiusedEndMillTool>(2.45, MMData(5)); }},
        {"tapered ball 30, tip 0.4",
         [] { return std::make_unique<mcRadiusedEngravingTool>(30.0, 0.4, MMData(6)); }},
        {"tapered ball 90, tip 1",
         [] { return std::make_unique<mcRadiusedEngravingTool>(90.0, 1.0, MMData(5)); }},
        {"engraving 60, flat 1", [] { return std::make_unique<mcEngravingTool>(60.0, 1.0, MMData(6)); }},
        {"engraving 30, no flat", [] { return std::make_unique<mcEngravingTool>(30.0, 0.0, MMData(4.6)); }},
        {"form cove", [cove] { return FormTool(cove, 6.0); }},
        {"form step",
         [] {
             return FormTool({{0.3, 0.3}, {0.3, 1.2}, {2.0, 1.4}, {3.0, 2.5}}, 6.0);
         }},
    };
}

// One sample's excess over the tip `t` (0 to 1) along the move, and whether it lies within
// sqrt(reach2) of the axis there.
bool SampleExcess(const cmMeshModel& grid, const mcToolCutter& cutter, double reach2, const gePoint3& from,
                  const gePoint3& to, int i, int j, double t, double& excess) {
    const float h = grid.At(i, j);
    if (h == utFloatGrid::kNoHeight)
        return false;
    const double x = from.x + t * (to.x - from.x), y = from.y + t * (to.y - from.y),
                 z = from.z + t * (to.z - from.z);
    const double dx = double(kOriginX) + i * double(kCell) - x, dy = double(kOriginY) + j * double(kCell) - y;
    const double d2 = dx * dx + dy * dy;
    if (d2 > reach2)
        return false;
    excess = double(h) + kOriginZ - cutter.SurfaceHeight(float(d2)) - z;
    return true;
}

// The plain search: the greatest excess of a defined sample within sqrt(reach2) of the axis over
// the tip, for every sample at `steps` + 1 places evenly from `from` to `to` and at its own places
// where the tool's surface is likeliest lowest or roughest: the foot of the sample on the move and
// the ends of the stretch the tool covers it.  Where (0 to 1 along) in `at`.
double PlainDeepest(const cmMeshModel& grid, const mcToolCutter& cutter, double reach2, const gePoint3& from,
                    const gePoint3& to, int steps, double& at) {
    double worst = -1e300;
    const auto take = [&](int i, int j, double t) {
        double excess = 0.0;
        if (SampleExcess(grid, cutter, reach2, from, to, i, j, t, excess) && excess > worst)
            worst = excess, at = t;
    };
    // The samples within `reach` of the segment from `p` to `q` (0 to 1 along), with `visit`.
    const double reach = std::sqrt(reach2);
    const auto near = [&](double p, double q, const auto& visit) {
        const double x0 = from.x + p * (to.x - from.x), x1 = from.x + q * (to.x - from.x);
        const double y0 = from.y + p * (to.y - from.y), y1 = from.y + q * (to.y - from.y);
        const int i0 = std::max(0, int(std::floor((std::min(x0, x1) - reach - kOriginX) / kCell)));
        const int i1 = std::min(kCells - 1, int(std::ceil((std::max(x0, x1) + reach - kOriginX) / kCell)));
        const int j0 = std::max(0, int(std::floor((std::min(y0, y1) - reach - kOriginY) / kCell)));
        const int j1 = std::min(kCells - 1, int(std::ceil((std::max(y0, y1) + reach - kOriginY) / kCell)));
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i)
                visit(i, j);
    };
    for (int k = 0; k <= steps; ++k) {
        const double t = steps > 0 ? double(k) / steps : 0.0;
        near(t, t, [&](int i, int j) { take(i, j, t); });
    }
    const double length = std::hypot(to.x - from.x, to.y - from.y);
    if (length > 0.0) {
        const double ux = (to.x - from.x) / length, uy = (to.y - from.y) / length;
        near(0.0, 1.0, [&](int i, int j) {
            const double px = double(kOriginX) + i * double(kCell) - from.x,
                         py = double(kOriginY) + j * double(kCell) - from.y;
            const double s = px * ux + py * uy, e = px * uy - py * ux;
            const double half = std::sqrt(std::max(0.0, reach2 - e * e));
            for (const double u : {0.0, -half, half})
                take(i, j, std::clamp((s + u) / length, 0.0, 1.0));
        });
    }
    return worst;
}

// The plain search at one place along the move.
double PlainDeepestAt(const cmMeshModel& grid, const mcToolCutter& cutter, double reach2,
                      const gePoint3& from, const gePoint3& to, double t) {
    const gePoint3 p(from.x + t * (to.x - from.x), from.y + t * (to.y - from.y),
                     from.z + t * (to.z - from.z));
    double unused = 0.0;
    return PlainDeepest(grid, cutter, reach2, p, p, 0, unused);
}

// Random straight moves of the tip over the grid, flat, sloped and steep, short and long, most
// from where the tool rests (the drape's drops) and a little below it.
std::vector<std::pair<gePoint3, gePoint3>> RandomMoves(const mcToolpathProjector& projector, unsigned seed,
                                                       int count) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::pair<gePoint3, gePoint3>> moves;
    const double size = kCells * double(kCell);
    while (int(moves.size()) < count) {
        const int kind = int(moves.size()) % 6;
        const double length =
            kind == 5 ? 0.02 + 0.2 * unit(random) : (kind % 2 ? 0.5 : 4.0) + 6.0 * unit(random);
        const double angle = 2.0 * M_PI * unit(random);
        const gePoint2 a(kOriginX + 1.0 + (size - 2.0) * unit(random),
                         kOriginY + 1.0 + (size - 2.0) * unit(random));
        const gePoint2 b(a.x + length * std::cos(angle), a.y + length * std::sin(angle));
        const float restA = projector.HeightAt(a, true), restB = projector.HeightAt(b, true);
        if (restA == mcToolpathProjector::kNoSurface || restB == mcToolpathProjector::kNoSurface)
            continue;
        const double za = restA + kOriginZ - (kind == 4 ? 0.3 * unit(random) : 0.0);
        double zb = restB + kOriginZ; // from drop to drop
        if (kind == 1 || kind == 4)
            zb = za; // flat
        else if (kind == 2)
            zb = za + (unit(random) - 0.5) * 0.8 * length; // sloped
        else if (kind == 3)
            zb = za + (unit(random) < 0.5 ? -1.0 : 1.0) * (2.0 + 6.0 * unit(random)) * length; // steep
        moves.emplace_back(gePoint3(a.x, a.y, za), gePoint3(b.x, b.y, zb));
    }
    return moves;
}

// For every cutter shape, surface and move, from no worst so far, from the drape's tolerance (the
// lift it decides) and from just short of the plain answer (where every bound that prunes must hold
// at the deepest sample itself): the check answers at least the plain search finely along the move
// (within a hair of its own search's resolution: never less safe), and where it finds a cut deeper
// than its start, the plain search at the place it names finds that cut (it is exact: no deeper
// than a real sample).  A plane of the radiused end mill's torus bound lowered by a thousandth of a
// millimetre, or the tapered ball's and engraving tool's cone bound lowered as much, fails it.
TEST(mcToolpathProjectorMoveCheck, AnswersAsThePlainSearchForEveryShape) {
    const double tolerance = 0.01;
    // How much deeper than the plain search at the place it names: the rounding of that place.
    const double deeper = 1e-9;
    const char* const surfaces[] = {"relief", "spikes", "holes", "terraces"};
    int compared = 0, cuts = 0;
    for (const ToolKind& kind : MoveCheckTools()) {
        const std::unique_ptr<mcTool> tool = kind.make();
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(kind.name + " on " + surfaces[s]);
            cmMeshModel grid = Surface(surfaces[s], 11u + unsigned(s));
            mcToolpathProjector projector;
            ASSERT_TRUE(projector.Initialise(tool.get(), &grid, {}));
            mcToolCutter cutter(*tool);
            ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
            const double radius2 = cutter.GetSearchRadiusSquared();
            // The check reaches a hair short of the drops' rim; the plain search that it must
            // match, a little more short of it.
            const double inner2 = radius2 * (1.0 - 1e-5);
            for (const auto& [a, b] : RandomMoves(projector, 101u * unsigned(s) + 7u, 36)) {
                const double length = std::hypot(b.x - a.x, b.y - a.y);
                const int steps = std::max(8, int(length / (kCell / 16.0)));
                double plainAt = 0.0;
                const double plain = PlainDeepest(grid, cutter, inner2, a, b, steps, plainAt);
                for (const double start : {-1e9, tolerance, plain - 4.0 * kShallower}) {
                    double at = -1.0;
                    const double answer = projector.DeepestCutAlongMove(a, b, start, tolerance, at);
                    ++compared;
                    const std::string move = "move (" + std::to_string(a.x) + ", " + std::to_string(a.y) +
                                             ", " + std::to_string(a.z) + ") to (" + std::to_string(b.x) +
                                             ", " + std::to_string(b.y) + ", " + std::to_string(b.z) +
                                             ") from " + std::to_string(start);
                    EXPECT_GE(answer, std::max(start, plain - kShallower))
                        << move << ": plain " << plain << " at " << plainAt;
                    if (answer > start) {
                        ++cuts;
                        // Along the move, to the rounding of its share.
                        ASSERT_GE(at, -1e-12) << move;
                        ASSERT_LE(at, 1.0 + 1e-12) << move;
                        EXPECT_LE(answer, PlainDeepestAt(grid, cutter, radius2, a, b, at) + deeper)
                            << move << " at " << at;
                    } else {
                        EXPECT_EQ(answer, start) << move;
                    }
                }
            }
        }
    }
    // Most moves cut: the comparison is not of empty answers.
    EXPECT_GT(cuts, compared / 2);
}

// Moves past a lone needle at every offset from it, finely, out to the rim: where the bounds are
// tightest (a plane of the torus's touches the tool's sweep above the needle; the rim, where float
// rounding moves the surface most).  Started just short of the plain answer, the check still finds
// the needle's cut.  The torus's or the ball's bound without its margin for that rounding fails it.
TEST(mcToolpathProjectorMoveCheck, FindsANeedlePassedAtEveryOffset) {
    const double tolerance = 0.01;
    cmMeshModel grid = FlatGrid(kCells, kCells, kCell, -20.0f);
    grid.SetOrigin(kOriginX, kOriginY, kOriginZ);
    const int needle = kCells / 2;
    grid.SetHeight(needle, needle, 0.0f);
    const double nx = kOriginX + needle * double(kCell), ny = kOriginY + needle * double(kCell);
    for (const ToolKind& kind : MoveCheckTools()) {
        SCOPED_TRACE(kind.name);
        const std::unique_ptr<mcTool> tool = kind.make();
        mcToolpathProjector projector;
        ASSERT_TRUE(projector.Initialise(tool.get(), &grid, {}));
        mcToolCutter cutter(*tool);
        ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
        const double reach = std::sqrt(cutter.GetSearchRadiusSquared() * (1.0 - 1e-5));
        std::vector<double> offsets;
        for (int k = 0; k < 200; ++k)
            offsets.push_back(reach * k / 200.0);
        for (int k = 0; k < 40; ++k)
            offsets.push_back(reach * (1.0 - std::pow(10.0, -2.0 - 0.1 * k)));
        for (const double slope : {0.0, 0.37, -2.5}) {
            for (const double e : offsets) {
                const gePoint3 a(nx - 4.0, ny + e, -5.0), b(nx + 3.0, ny + e, -5.0 + 7.0 * slope);
                // The needle's excess finely along the move, at its foot and where it leaves the
                // reach: the floor, 20 below, never competes.
                double plain = -1e300;
                const double half = std::sqrt(std::max(0.0, reach * reach - e * e));
                std::vector<double> places = {4.0 / 7.0, (4.0 - half) / 7.0, (4.0 + half) / 7.0};
                for (int k = 0; k <= 448; ++k)
                    places.push_back(k / 448.0);
                for (const double t : places) {
                    double excess = 0.0;
                    if (SampleExcess(grid, cutter, reach * reach, a, b, needle, needle, t, excess))
                        plain = std::max(plain, excess);
                }
                double at = -1.0;
                const double start = plain - 4.0 * kShallower;
                const double answer = projector.DeepestCutAlongMove(a, b, start, tolerance, at);
                EXPECT_GE(answer, plain - kShallower) << "offset " << e << ", slope " << slope;
            }
        }
    }
}

} // namespace mcToolpathProjectorMoveCheckTest
