// The simulation output and mcToolpath::Simulate against a real height grid.
#include "machining/mcSimulationPostProcessor.h"
#include "CutterTestTools.h"
#include "app/document/job/AppJob.h"
#include "machining/mcDicedPanelManager.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWriter.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcToolpathOutputInfo.h"
#include "machining/mcToolpathProgressMonitor.h"
#include "support/RecordingSink.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utProgressBar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace mcSimulationPostProcessorTest {

using namespace CutterTestTools;

// A straight move to a point in millimetres; it starts wherever the move before it ended.
struct Move {
    int32_t kind;
    double x, y, z;
};

// The manager of the simulated toolpaths: the job's block (the application's) places their
// heights.  It owns none of them.
mcToolpathManager& JobManager() {
    // Shared by the toolpaths of these tests. JobMaterial assigns new values into the
    // application's block, so the pointer set here still finds the current block after a test
    // changes it.
    static mcToolpathManager manager(nullptr);
    manager.SetMaterialBlock(&GetAppMaterialBlock());
    return manager;
}

// A toolpath of straight moves from home (0, 0, 20) with the given tool, in the job.
std::unique_ptr<mcToolpath> MakeToolpath(std::unique_ptr<mcTool> tool, const std::vector<Move>& moves) {
    mcToolpathPosData position{utJobContext::FromApp()};
    // The millimetre flag and the home position have to agree with the moves below, which start at
    // (0, 0, 20).
    position.InMM = true;
    position.HomeX = position.HomeY = 0.0f;
    position.HomeZ = 20.0f;
    auto toolpath =
        std::make_unique<mcToolpath>(QStringLiteral("Simulated"), std::move(tool), position, nullptr);
    toolpath->SetManager(&JobManager());
    // Leaves the toolpath without move data, which the test of a refused run relies on.
    if (moves.empty())
        return toolpath;
    mcMoveBlock block;
    QString error;
    const bool built = mcMoveWriter::Build(
        [&](mcMoveWriter& w) {
            // Holds the end of the last move. The writer takes both ends of a line, so this must
            // move on after each one or the path would have gaps.
            gePoint3 at(0.0, 0.0, 20.0);
            w.WritePoint(kMoveStart, at);
            for (const Move& m : moves) {
                const gePoint3 to(m.x, m.y, m.z);
                w.WriteLine(m.kind, at, to);
                at = to;
            }
            w.WritePoint(kMoveEnd, at);
        },
        block, &error);
    EXPECT_TRUE(built) << error.toStdString();
    EXPECT_TRUE(toolpath->SetMoveData(std::move(block)));
    return toolpath;
}

// Puts the job's material block for a test and restores the empty block afterwards.
class JobMaterial {
public:
    // With the BLC origin and no offset, block coordinates start at (0, 0), the same as the grids,
    // so a grid index times the cell size is a job position. EXPECT is used because ASSERT cannot
    // return from a constructor.
    JobMaterial(double width, double height, double thickness, int zOrigin) {
        EXPECT_TRUE(
            GetAppMaterialBlock().Setup(true, width, height, thickness, BLC, gePoint2(0, 0), zOrigin));
    }
    // The block belongs to the application and outlives the test, so leaving it set would change
    // the tests that follow.
    ~JobMaterial() { GetAppMaterialBlock() = mcMaterialBlock(); }
};

// Records the working count at every report and cancels from a given report on.
class RecordingProgress : public utProgressBar {
public:
    // Counted from 0, and a negative value never cancels. With 1 the first report goes on, because
    // one entry is not more than 1, and the second one cancels.
    int cancelAtReport = -1;
    std::vector<int> workingCounts;
    // The count is stored before the question is asked, so the cancelling report is recorded too.
    bool SetPercent(int) override {
        workingCounts.push_back(AppWorkingCount());
        return !IsCancelled();
    }
    bool Step() override { return !IsCancelled(); }
    // Since the list never gets shorter, a cancelled run stays cancelled for later questions.
    bool IsCancelled() override { return cancelAtReport >= 0 && int(workingCounts.size()) > cancelAtReport; }
    bool SetText(const QString&, bool) override { return true; }
};

// Distance from (x, y) to the segment a-b.
double SegmentDistance(double x, double y, double ax, double ay, double bx, double by) {
    // The clamp keeps the nearest point on the segment: for (70, 20) and a segment from (20, 20)
    // to (60, 20), t is 1.25, held at 1, and the distance is 10. The two ends must differ, or the
    // division is by zero.
    const double vx = bx - ax, vy = by - ay;
    const double t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    return std::hypot(x - ax - t * vx, y - ay - t * vy);
}

TEST(mcSimulationPostProcessor, ProfileLeavesAGrooveOfTheToolWidth) {
    const JobMaterial job(100, 80, 10, Z_TOP);
    constexpr float kCell = 0.25f;
    constexpr double kDepth = 2.0, kToolRadius = 3.0;
    // 400 by 320 cells of 0.25 mm cover the 100 by 80 mm block.
    cmMeshModel grid = FlatGrid(400, 320, kCell, 0.0f);
    // The first corner is repeated at the end to close the path, which gives four sides from five
    // points.
    const double square[5][2] = {{20, 20}, {60, 20}, {60, 50}, {20, 50}, {20, 20}};
    std::vector<Move> moves = {{kMoveRapid, 20, 20, 5}, {kMovePlunge, 20, 20, -kDepth}};
    // Starts at 1 because the plunge already stands on corner 0.
    for (int k = 1; k < 5; ++k)
        moves.push_back({kMoveFeed, square[k][0], square[k][1], -kDepth});
    moves.push_back({kMoveRetract, 20, 20, 5});
    moves.push_back({kMoveRapid, 0, 0, 20});
    auto toolpath = MakeToolpath(std::make_unique<mcEndMillTool>(MMData(2 * kToolRadius)), moves);
    ASSERT_TRUE(toolpath->Simulate(grid, mcSimulationOptions{}));

    int inGroove = 0;
    for (int j = 0; j < grid.GetNY(); ++j)
        for (int i = 0; i < grid.GetNX(); ++i) {
            const double x = i * kCell, y = j * kCell;
            // Starts larger than any distance on the block and falls to that of the nearest side,
            // since the groove is the union of the four cuts.
            double d = 1e9;
            for (int k = 0; k < 4; ++k)
                d = std::min(
                    d, SegmentDistance(x, y, square[k][0], square[k][1], square[k + 1][0], square[k + 1][1]));
            // Within a cell of the groove's edge the stamps' steps decide; elsewhere it is exact.
            if (d < kToolRadius - kCell) {
                // With Z zero on the block's top, a cut of 2 mm leaves exactly -2 under the flat
                // end of the tool.
                ASSERT_FLOAT_EQ(grid.At(i, j), -kDepth) << i << "," << j;
                ++inGroove;
            } else if (d > kToolRadius + kCell) {
                ASSERT_EQ(grid.At(i, j), 0.0f) << i << "," << j;
            }
        }
    // Without this the test would pass even if no grid point fell inside the groove.
    EXPECT_GT(inGroove, 0);
}

// Two tiles side by side, a groove in each: with tiling on only the active tile's groove is cut,
// in the job's place; with it off both are.
TEST(mcSimulationPostProcessor, TiledJobSimulatesTheActiveTileOnly) {
    const JobMaterial job(100, 80, 10, Z_TOP);
    // A 100 mm block in 50 mm tiles without borders makes two, meeting at x = 50; index 1 is the
    // right-hand one.
    mcDicedPanelManager tiles(GetAppMaterialBlock(), 50, 80, 0, mcDicedBorders(0, 0, 0, 0));
    ASSERT_EQ(tiles.GetPanelCount(), 2);
    ASSERT_TRUE(tiles.SetActivePanel(1));
    // One groove runs from x = 10 to 40 and the other from 60 to 90, both at y = 40. They stay
    // clear of the shared edge even with the tool's radius of 3, so each belongs to one tile.
    const std::vector<Move> moves = {
        {kMoveRapid, 10, 40, 5},   {kMovePlunge, 10, 40, -2}, {kMoveFeed, 40, 40, -2},
        {kMoveRetract, 40, 40, 5}, {kMoveRapid, 60, 40, 5},   {kMovePlunge, 60, 40, -2},
        {kMoveFeed, 90, 40, -2},   {kMoveRetract, 90, 40, 5}, {kMoveRapid, 0, 0, 20}};
    struct Case {
        const char* name;
        bool tileToolpaths;
        float firstGroove;
        float secondGroove;
    };
    // A height of 0 means the groove was left out, -2 that it was cut.
    const Case cases[] = {{"tiling on", true, 0.0f, -2.0f}, {"tiling off", false, -2.0f, -2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tiles.SetTileToolpaths(c.tileToolpaths);
        // Made anew for each case, because cuts stay in the grid and would carry over.
        cmMeshModel grid = FlatGrid(100, 80, 1.0f, 0.0f);
        auto toolpath = MakeToolpath(std::make_unique<mcEndMillTool>(MMData(6)), moves);
        mcSimulationOptions options;
        options.tiling = &tiles;
        ASSERT_TRUE(toolpath->Simulate(grid, options));
        // x = 25 and x = 75 are the middles of the two grooves. The point at y = 10 is away from
        // both and must stay untouched.
        EXPECT_EQ(grid.At(25, 40), c.firstGroove);
        EXPECT_EQ(grid.At(75, 40), c.secondGroove);
        EXPECT_EQ(grid.At(75, 10), 0.0f);
    }
    // The tile is taken out again: it passes nothing on after the run.
    EXPECT_FALSE(tiles.GetPanel(1)->BeginOutput(nullptr, nullptr, nullptr));
}

// Masking the preview to a tile: with tiling on and two tiles only the active tile's points keep
// their heights (the first tile's when none is active); off, or one tile, nothing is masked.
TEST(mcSimulationPostProcessor, MaskOutsideActivePanelKeepsTheActiveTileOnly) {
    const JobMaterial job(100, 80, 10, Z_TOP);
    struct Case {
        const char* name;
        double tileWidth; // mm
        bool tileToolpaths;
        int active;
        bool masked;
        float at25, at75; // the heights left at x = 25 and x = 75
    };
    // Masked points lose their height altogether, which is different from a height of 0 at the
    // block's top.
    constexpr float kNo = utFloatGrid::kNoHeight;
    // An active index of -1 stands for no active tile. One tile of 100 mm fills the block, so
    // there is nothing outside it to mask.
    const Case cases[] = {{"second active", 50, true, 1, true, kNo, 0.0f},
                          {"none active: the first", 50, true, -1, true, 0.0f, kNo},
                          {"tiling off", 50, false, 1, false, 0.0f, 0.0f},
                          {"one tile", 100, true, 0, false, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mcDicedPanelManager tiles(GetAppMaterialBlock(), c.tileWidth, 80, 0, mcDicedBorders(0, 0, 0, 0));
        tiles.SetTileToolpaths(c.tileToolpaths);
        ASSERT_TRUE(tiles.SetActivePanel(c.active));
        cmMeshModel grid = FlatGrid(100, 80, 1.0f, 0.0f);
        // The return value says whether the mask was applied, so a caller can tell an untouched
        // grid from a masked one.
        EXPECT_EQ(tiles.MaskOutsideActivePanel(grid), c.masked);
        EXPECT_EQ(grid.At(25, 40), c.at25);
        EXPECT_EQ(grid.At(75, 40), c.at75);
        // Checked for each case: x = 50 is the edge of both tiles and keeps its height whichever
        // of them is active.
        EXPECT_EQ(grid.At(50, 40), 0.0f) << "the tiles' shared edge belongs to both";
    }
}

// Without animation the run is cut by bands of rows on several threads: the same heights as one.
TEST(mcSimulationPostProcessor, RunOnSeveralThreadsEqualsOneThread) {
    const JobMaterial job(60, 50, 10, Z_TOP);
    std::vector<Move> moves = {{kMoveRapid, 5, 5, 5}, {kMovePlunge, 5, 5, -1}};
    // x swings between 5 and 55 while y climbs 1 mm a move to 44 and the depth varies from 1 to
    // 1.3 mm. Cuts therefore overlap each other and reach over the borders between bands, where
    // threads could disagree.
    for (int k = 0; k < 40; ++k)
        moves.push_back({kMoveFeed, 5 + 50 * std::abs(std::sin(0.7 * k)), 5.0 + k, -1.0 - 0.05 * (k % 7)});
    moves.push_back({kMoveRetract, 5, 44, 5});
    // Different tool shapes leave different surfaces, so equality is asked for with each of them.
    for (const ToolKind& kind : EveryToolKind()) {
        SCOPED_TRACE(kind.name);
        cmMeshModel one = FlatGrid(240, 200, 0.25f, 0.0f), several = FlatGrid(240, 200, 0.25f, 0.0f);
        mcSimulationOptions options;
        options.cuttingThreads = 1;
        ASSERT_TRUE(MakeToolpath(kind.make(), moves)->Simulate(one, options));
        // The second run gets a fresh grid, tool and toolpath, so the thread count is the one
        // thing that differs.
        options.cuttingThreads = 3;
        ASSERT_TRUE(MakeToolpath(kind.make(), moves)->Simulate(several, options));
        EXPECT_TRUE(SameHeights(one, several));
        // Two grids that nobody cut would be equal as well, so this makes sure that material was
        // removed.
        EXPECT_GT(CountBelow(one, -0.5f), 0);
    }
}

TEST(mcSimulationPostProcessor, RapidAboveTheMaterialCutsNothing) {
    const JobMaterial job(100, 80, 10, Z_TOP);
    cmMeshModel grid = FlatGrid(100, 80, 1.0f, 0.0f);
    // The ball's tip passes 0.5 mm and 1 mm above the block's top at 0, so even the feed must
    // leave the grid alone.
    auto toolpath =
        MakeToolpath(std::make_unique<mcBallNoseTool>(MMData(6)),
                     {{kMoveRapid, 50, 40, 0.5}, {kMoveRapid, 90, 70, 0.5}, {kMoveFeed, 95, 75, 1.0}});
    ASSERT_TRUE(toolpath->Simulate(grid, mcSimulationOptions{}));
    float low = 0, high = 0;
    // The range covers the whole grid, so a stray cut anywhere would show as a low value under 0.
    ASSERT_TRUE(grid.ComputeHeightRange(low, high));
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(high, 0.0f);
}

// A toolpath outside a manager has no job block: the run says so through the caller's sink and
// cuts nothing; in the job it cuts.
TEST(mcSimulationPostProcessor, AToolpathOutsideAJobSaysWhyItCannotBeSimulated) {
    const JobMaterial job(100, 80, 10, Z_TOP);
    const std::vector<Move> groove = {
        {kMoveRapid, 50, 40, 5}, {kMovePlunge, 50, 40, -2}, {kMoveFeed, 60, 40, -2}};
    // Both runs use the same groove and block and differ only in the manager, so the refusal can
    // come from nothing else.
    for (const bool inJob : {false, true}) {
        SCOPED_TRACE(inJob);
        cmMeshModel grid = FlatGrid(100, 80, 1.0f, 0.0f);
        auto toolpath = MakeToolpath(std::make_unique<mcEndMillTool>(MMData(6)), groove);
        // MakeToolpath has put the toolpath in the job's manager, and this takes it out again.
        if (!inJob)
            toolpath->SetManager(nullptr);
        RecordingSink sink;
        mcSimulationOptions options;
        options.diagnostics = &sink;
        EXPECT_EQ(toolpath->Simulate(grid, options), inJob);
        EXPECT_EQ(sink.Has("SimulateNoJob"), !inJob);
        // x = 55 is the middle of the groove from 50 to 60. Its height must still be 0 after a
        // refused run.
        EXPECT_EQ(grid.At(55, 40), inJob ? -2.0f : 0.0f);
    }
}

// The block's top for each Z origin, with the grid standing on the block's surface.
TEST(mcSimulationPostProcessor, TopComesFromTheMaterialBlockForEveryZOrigin) {
    struct Case {
        const char* name;
        int zOrigin;
        float surface;
    };
    // For a block 10 mm thick the surface is at 0 with the zero on top, at 10 / 2 = 5 with it in
    // the centre and at 10 with it at the bottom.
    const Case cases[] = {{"top", Z_TOP, 0.0f}, {"centre", Z_CENTRE, 5.0f}, {"bottom", Z_BOTTOM, 10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JobMaterial job(40, 40, 10, c.zOrigin);
        cmMeshModel grid = FlatGrid(40, 40, 1.0f, c.surface);
        auto toolpath = MakeToolpath(std::make_unique<mcEndMillTool>(MMData(4)), {{kMoveFeed, 1, 1, 1}});
        // Here the output is driven by hand instead of through Simulate, so its steps have to come
        // in order: fill the info, BeginOutput, the moves, EndOutput. The toolpath's own move is
        // not run.
        mcSimulationPostProcessor output(*toolpath, grid, nullptr, mcSimulationOptions{});
        mcToolpathOutputInfo info;
        ASSERT_TRUE(info.SetFromToolpath(*toolpath, utJobContext::FromApp(), GetAppMaterialBlock()));
        ASSERT_TRUE(output.BeginOutput(&info, toolpath.get(), nullptr));
        // The top is worked out in BeginOutput from the block described by the info, so it can be
        // asked for from here on.
        EXPECT_EQ(output.GetTop(), c.surface);
        // A rapid a millimetre above the surface does not enter it: no distance, no cut.
        mcToolpathMove rapid{mcMoveKind::rapid, 10, 10, c.surface + 1.0};
        ASSERT_TRUE(output.OutputMove(&rapid, false));
        // The second rapid crosses 20 mm sideways at the same height, a real travel that still
        // adds no cutting distance.
        rapid.x = 30;
        ASSERT_TRUE(output.OutputMove(&rapid, false));
        EXPECT_EQ(output.GetDistance(), 0.0);
        // A feed a millimetre below it cuts one millimetre deep.
        mcToolpathMove feed{mcMoveKind::feed, 30, 30, c.surface - 1.0};
        // Goes from 1 mm above the surface at y = 10 down to 1 mm below it at y = 30. The full
        // depth is reached at the end, which is why (30, 30) is the point checked.
        ASSERT_TRUE(output.OutputMove(&feed, false));
        EXPECT_GT(output.GetDistance(), 0.0);
        ASSERT_TRUE(output.EndOutput());
        EXPECT_FLOAT_EQ(grid.At(30, 30), c.surface - 1.0f);
        // The tool's radius is 2 mm, so x = 5 is far from the cut at x = 30.
        EXPECT_EQ(grid.At(5, 30), c.surface);
    }
}

TEST(mcSimulationPostProcessor, ArcsAreRefused) {
    cmMeshModel grid = FlatGrid(10, 10, 1.0f, 0.0f);
    auto toolpath = MakeToolpath(std::make_unique<mcEndMillTool>(MMData(2)), {{kMoveFeed, 5, 5, -1}});
    mcSimulationPostProcessor output(*toolpath, grid, nullptr, mcSimulationOptions{});
    mcToolpathOutputInfo info;
    ASSERT_TRUE(output.BeginOutput(&info, toolpath.get(), nullptr));
    mcToolpathMove arc{mcMoveKind::cwArc, 5, 5, -1};
    // The arc is turned down by the return value, and SupportsFeature lets a caller find that out
    // before sending one.
    EXPECT_FALSE(output.OutputMove(&arc, false));
    EXPECT_FALSE(output.SupportsFeature(kFeatureArcs));
}

TEST(mcSimulationPostProcessor, WorkingCounterIsRaisedForTheRunAndRestored) {
    const JobMaterial job(100, 80, 10, Z_TOP);
    const std::vector<Move> moves = {{kMoveRapid, 10, 10, 5},
                                     {kMovePlunge, 10, 10, -1},
                                     {kMoveFeed, 90, 10, -1},
                                     {kMoveFeed, 90, 70, -1},
                                     {kMoveRetract, 90, 70, 5}};
    struct Case {
        const char* name;
        int cancelAtReport;
        bool expected;
    };
    // The cancelled run gets through its first report and is stopped at the second, so Simulate
    // has begun its work and must return false.
    const Case cases[] = {{"completed", -1, true}, {"cancelled", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter is shared by the application; starting from anything but 0 would make the
        // later comparisons meaningless.
        ASSERT_EQ(AppWorkingCount(), 0);
        cmMeshModel grid = FlatGrid(100, 80, 1.0f, 0.0f);
        auto toolpath = MakeToolpath(std::make_unique<mcEndMillTool>(MMData(6)), moves);
        RecordingProgress progress;
        progress.cancelAtReport = c.cancelAtReport;
        mcSimulationOptions options;
        options.progress = &progress;
        EXPECT_EQ(toolpath->Simulate(grid, options), c.expected);
        // With no reports the loop below would check nothing and pass.
        ASSERT_FALSE(progress.workingCounts.empty());
        for (int count : progress.workingCounts)
            EXPECT_GT(count, 0);
        // The counter must return to 0 after a cancelled run as well, or the application would go
        // on counting as busy.
        EXPECT_EQ(AppWorkingCount(), 0);
    }
    // Refused before it starts: no moves.
    cmMeshModel grid = FlatGrid(10, 10, 1.0f, 0.0f);
    // A refusal must leave the counter balanced too.
    EXPECT_FALSE(
        MakeToolpath(std::make_unique<mcEndMillTool>(MMData(6)), {})->Simulate(grid, mcSimulationOptions{}));
    EXPECT_EQ(AppWorkingCount(), 0);
}

TEST(mcSimulationPostProcessor, AnimationRedrawsAtItsCadenceOnly) {
    const JobMaterial job(100, 80, 10, Z_TOP);
    cmMeshModel grid = FlatGrid(100, 80, 1.0f, 0.0f);
    std::vector<Move> moves = {{kMoveRapid, 10, 10, 5}, {kMovePlunge, 10, 10, -1}};
    // Twenty long cuts across the block, with y jumping between 10 and 70 and x going from 10 to
    // 86.
    for (int k = 0; k < 20; ++k)
        moves.push_back({kMoveFeed, 10.0 + 4 * k, k % 2 ? 70.0 : 10.0, -1});
    auto toolpath = MakeToolpath(std::make_unique<mcBallNoseTool>(MMData(6)), moves);
    uint32_t now = 0;
    mcSimulationOptions options;
    options.animate = true;
    // Every question for the time moves the clock on by 30 ms.
    options.ticks = [&now] { return now += 30; };
    mcSimulationPostProcessor output(*toolpath, grid, nullptr, options);
    mcToolpathOutputInfo info;
    ASSERT_TRUE(info.SetFromToolpath(*toolpath, utJobContext::FromApp(), GetAppMaterialBlock()));
    ASSERT_TRUE(output.BeginOutput(&info, toolpath.get(), nullptr));
    mcToolpathMove move;
    for (const Move& m : moves) {
        // The output takes mcMoveKind while the list holds the record kinds. No retract is in this
        // list, so whatever is neither rapid nor plunge is a feed.
        move.kind = m.kind == kMoveRapid    ? mcMoveKind::rapid
                    : m.kind == kMovePlunge ? mcMoveKind::plunge
                                            : mcMoveKind::feed;
        move.x = m.x, move.y = m.y, move.z = m.z;
        ASSERT_TRUE(output.OutputMove(&move, false));
    }
    // Looked up after the moves and before EndOutput, while the run is still open.
    const mcToolpathProgressMonitor* monitor = output.GetMonitor();
    ASSERT_NE(monitor, nullptr);
    // Together with the next check this brackets the cadence: some redraws happen, but fewer than
    // the twenty feeds.
    EXPECT_GT(monitor->GetRedrawCount(), 0);
    EXPECT_LT(monitor->GetRedrawCount(), 20); // not one per cut
    // A redraw must name the area it refreshes, so the last region has to be a real one.
    EXPECT_FALSE(monitor->GetLastRedrawRegion().IsInvalid());
    EXPECT_TRUE(output.EndOutput());
}

} // namespace mcSimulationPostProcessorTest
