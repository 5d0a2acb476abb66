// The document's material simulation: the grid over the block, toolpaths cut into it for every
// Z origin, the working counter, and the surfaces it puts into the 3D drawable list.
#include "DocumentTestSupport.h"
#include "app/document/job/AppJob.h"

#include "app/document/SimulationDisplaySettings.h"
#include "app/document/TolvaneSimulation.h"
#include "app/document/TolvaneSimulationPlayer.h"
#include "geometry/z3dDrawableList.h"
#include "machining/mcCompositeToolpath.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWriter.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "model/TolvaneModelManager.h"

#include <algorithm>

namespace TolvaneSimulationTest {

using doctest::DocumentTest;

namespace {

// Cuts toolpaths into the document's material block and measures the heights that result. The
// helpers build an end mill, a clearance position and a move list, which together make a groove
// toolpath whose Z values come from the block itself. A test sets the block, adds the toolpath to
// the program's manager and then has the document simulate or play it; a toolpath built before the
// block changes would hold the wrong heights. The height grid belongs to the model manager and is
// shared with the simulation and its drawable surface, so resetting the simulation ends all three.
struct Move {
    int32_t kind;
    double x, y, z;
};

std::unique_ptr<mcEndMillTool> EndMill(double diameter) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = diameter;
    data.Stepdown = 2.0;
    data.Stepover = diameter / 4.0;
    data.FeedRate = 1000.0;
    data.PlungeRate = 300.0;
    return std::make_unique<mcEndMillTool>(data);
}

mcToolpathPosData Position(double safeZ) {
    mcToolpathPosData position{utJobContext::FromApp()};
    position.InMM = true;
    position.HomeZ = float(safeZ);
    return position;
}

// Turns a list of target points into move data: the tool starts at X0 Y0 at the safe height, and
// each line begins where the last one ended.
std::unique_ptr<mcToolpath> MakeToolpath(double diameter, const std::vector<Move>& moves, double safeZ) {
    auto toolpath = std::make_unique<mcToolpath>(QStringLiteral("Profile 1"), EndMill(diameter),
                                                 Position(safeZ), nullptr);
    mcMoveBlock block;
    QString error;
    // Build calls back with the writer and fills the block; on failure the message shows up in the
    // test's output.
    EXPECT_TRUE(mcMoveWriter::Build(
        [&](mcMoveWriter& w) {
            gePoint3 at(0.0, 0.0, safeZ);
            w.WritePoint(kMoveStart, at);
            for (const Move& m : moves) {
                const gePoint3 to(m.x, m.y, m.z);
                w.WriteLine(m.kind, at, to);
                // Without this step each line would start at the first point again and cut across
                // the block.
                at = to;
            }
            w.WritePoint(kMoveEnd, at);
        },
        block, &error))
        << error.toStdString();
    EXPECT_TRUE(toolpath->SetMoveData(std::move(block)));
    return toolpath;
}

// A 6 mm end mill along y = 150 from x = 100 to 300, 3 mm below the top of the block.
std::unique_ptr<mcToolpath> GrooveToolpath(const mcMaterialBlock& block, double y = 150) {
    // Going through the block's own depth conversion keeps the groove 3 mm deep wherever Z zero
    // lies. With Z zero on top the two values are 0 and -3.
    const double top = block.CalcAbsoluteZFromDepth(0.0);
    const double cut = block.CalcAbsoluteZFromDepth(3.0);
    // The rapid stays 5 mm above the block and the retract rises through the hole already cut, so
    // the plunge and the feed alone remove material.
    return MakeToolpath(6.0,
                        {{kMoveRapid, 100, y, top + 5},
                         {kMovePlunge, 100, y, cut},
                         {kMoveFeed, 300, y, cut},
                         {kMoveRetract, 300, y, top + 5}},
                        top + 5);
}

class SimulationTest : public DocumentTest {
protected:
    // The manager outlives the test, so toolpaths left in it would be cut in the next one.
    ~SimulationTest() override { GetAppToolpathManager().DeleteAllToolpaths(); }
    void SetBlock(int zOrigin) {
        GetAppMaterialBlock().Setup(true, 400, 300, 18, BLC, gePoint2(0, 0), zOrigin);
    }
};

bool InGlobalList(const z3dDrawable* drawable) {
    return z3dDrawableList::GetGlobal().Contains(drawable);
}

} // namespace

TEST_F(SimulationTest, GridCoversTheBlockWithSquareCellsAndATaperBorder) {
    // 400 x 300 x 18 at a million cells: cell 400 / sqrt(1e6 * 4 / 3) = 0.34641; border
    // floor(tan 2 deg * 18 / 0.34641 + 0.5) + 2 = 4; nx 8 + 1155, ny 8 + 866.
    geBox3 box;
    int nx = 0, ny = 0;
    ASSERT_TRUE(document->GetSimulationGrid(box, nx, ny, true, 0));
    EXPECT_EQ(nx, 1163);
    EXPECT_EQ(ny, 874);
    constexpr double kCell = 0.346410161513775;
    EXPECT_NEAR(box.min.x, -4 * kCell, 1e-9);
    // The box reaches four cells past the block on each side: 300 + 4 x 0.34641 is about 301.386.
    EXPECT_NEAR(box.max.y, 300 + 4 * kCell, 1e-9);
    EXPECT_DOUBLE_EQ(box.min.z, -18.0);

    // 120000 cells on 400 x 300 make cells of side 1, and without a border the counts are the
    // block's own size.
    ASSERT_TRUE(document->GetSimulationGrid(box, nx, ny, false, 120000)) << "an explicit cell count wins";
    EXPECT_EQ(nx, 400);
    EXPECT_EQ(ny, 300);
    EXPECT_DOUBLE_EQ(box.min.x, 0.0);

    // A block that was never set up gives no grid, and the counts of the last good call are put
    // back to 0.
    GetAppMaterialBlock() = mcMaterialBlock();
    EXPECT_FALSE(document->GetSimulationGrid(box, nx, ny, true, 0));
    EXPECT_EQ(nx, 0);
    EXPECT_EQ(ny, 0);
}

TEST_F(SimulationTest, ProfileCutsItsGrooveBelowTheTopForEveryZOrigin) {
    for (int zOrigin : {Z_TOP, Z_CENTRE, Z_BOTTOM}) {
        SCOPED_TRACE(zOrigin);
        SetBlock(zOrigin);
        GetAppToolpathManager().DeleteAllToolpaths();
        ASSERT_TRUE(GetAppToolpathManager().AddToolpath(GrooveToolpath(GetAppMaterialBlock())));
        ASSERT_TRUE(document->SimulateToolpath());
        EXPECT_EQ(AppWorkingCount(), 0) << "the working counter is balanced";
        ASSERT_TRUE(document->HasSimulation());
        const cmMeshModel& grid = document->GetSimulation()->Model();
        const double top = GetAppMaterialBlock().CalcAbsoluteZFromDepth(0.0);
        // Grid heights are measured from the grid's origin, so the origin is added to compare with
        // the block's absolute Z.
        const auto absolute = [&](double x, double y) { return grid.GetHeightAt(x, y) + grid.GetOriginZ(); };
        EXPECT_NEAR(absolute(200, 150), top - 3.0, 1e-3) << "groove floor";
        // The tool's radius is 3, so 1.5 beside the centre line is cut and 5 beside it, checked
        // next, is not.
        EXPECT_NEAR(absolute(200, 151.5), top - 3.0, 1e-3) << "inside the tool's radius";
        EXPECT_NEAR(absolute(200, 155), top, 1e-3) << "beside the groove";
        EXPECT_NEAR(absolute(50, 50), top, 1e-3) << "untouched block";
        EXPECT_NEAR(absolute(90, 150), top, 1e-3) << "the rapid above the block cuts nothing";
        EXPECT_NEAR(absolute(0.2, 150), top, 1e-3) << "the block reaches its edge";
        // Just outside the block the cells belong to the taper border, which is filled down to the
        // block's bottom.
        EXPECT_NEAR(absolute(-0.5, 150), GetAppMaterialBlock().GetBox().min.z, 1e-3)
            << "the border is at the bottom";
        EXPECT_TRUE(hooks.boxes.empty());
        document->ResetSimulation();
    }
}

TEST_F(SimulationTest, NewJobStartsWithItsUncutMaterial) {
    ASSERT_TRUE(document->HasSimulation());
    const cmMeshModel& grid = document->GetSimulation()->Model();
    EXPECT_NEAR(grid.GetHeightAt(200, 150) + grid.GetOriginZ(), 0.0, 1e-4) << "the top, Z zero on top";
    EXPECT_EQ(AppWorkingCount(), 0);
}

TEST_F(SimulationTest, TheUncutMaterialStandsAtItsTopInsideABorderAtItsBottom) {
    struct Case {
        const char* name;
        double width, height, thickness;
    } cases[] = {{"the job's block", 400, 300, 18},
                 {"a thick narrow block, a wide border", 20, 300, 200},
                 {"a thin block, the narrowest border", 300, 300, 0.5}};
    // At a million cells, the second block has cells of 0.07746, and floor(tan 2 deg * 200 /
    // 0.07746 + 0.5) + 2 makes a border of 92. The third has cells of 0.3 and rounds the taper to
    // 0, which leaves the fixed 2.
    for (const Case& c : cases) {
        GetAppMaterialBlock().Setup(true, c.width, c.height, c.thickness, BLC, gePoint2(0, 0), Z_TOP);
        ASSERT_TRUE(document->SimulateToolpath()) << c.name;
        const cmMeshModel& model = document->GetSimulation()->Model();
        // The same quality as the document used is asked for, since the cell size follows from it
        // and the counts must match.
        const TolvaneSimulationGrid grid =
            TolvaneSimulation::ComputeGrid(GetAppMaterialBlock(), true, 0, GetAppShadingSettings().quality);
        ASSERT_EQ(model.GetNX(), grid.nx) << c.name;
        ASSERT_EQ(model.GetNY(), grid.ny) << c.name;
        ASSERT_GT(grid.border, 0) << c.name;
        const float top = float(c.thickness); // measured from the grid's origin at the block's bottom
        // Mismatches are counted and checked once, so a wrong grid gives one message and not one
        // for each of its cells.
        int wrong = 0;
        for (int j = 0; j < grid.ny; ++j)
            for (int i = 0; i < grid.nx; ++i) {
                const bool onBorder = i < grid.border || i >= grid.nx - grid.border || j < grid.border ||
                                      j >= grid.ny - grid.border;
                // Heights lie row by row, so cell (i, j) is at j * nx + i; the comparison adds 1
                // when the height is not exactly the expected one.
                wrong += model.Heights()[size_t(j) * size_t(grid.nx) + size_t(i)] != (onBorder ? 0.0f : top);
            }
        EXPECT_EQ(wrong, 0) << c.name << ": border " << grid.border << " of " << grid.nx << " x " << grid.ny;
    }
}

TEST_F(SimulationTest, SurfaceIsShownWhileTheSimulationExists) {
    ASSERT_TRUE(GetAppToolpathManager().AddToolpath(GrooveToolpath(GetAppMaterialBlock())));
    ASSERT_TRUE(document->SimulateToolpath());
    const z3dDrawable* surface = &document->GetSimulation()->Surface();
    EXPECT_TRUE(InGlobalList(surface));
    EXPECT_TRUE(surface->IsVisible());
    document->ResetSimulation();
    EXPECT_FALSE(document->HasSimulation());
    // The surface's pointer is dead after the reset, so the list is searched for a surface of any
    // kind instead.
    const auto& drawables = z3dDrawableList::GetGlobal().GetDrawables();
    EXPECT_EQ(
        std::count_if(drawables.begin(), drawables.end(), [](z3dDrawable* d) { return d->IsSurface(); }), 0);
}

// The grid the simulation cuts is the model manager's: remade with each simulation, dropped with
// it, never left to a simulation that is gone.
TEST_F(SimulationTest, TheGridIsTheModelManagersAndGoesWithTheSimulation) {
    TolvaneModelManager& models = document->GetModelManager();
    ASSERT_TRUE(GetAppToolpathManager().AddToolpath(GrooveToolpath(GetAppMaterialBlock())));
    ASSERT_TRUE(document->SimulateToolpath());
    ASSERT_NE(models.GetSimulationModel(), nullptr);
    EXPECT_EQ(models.GetSimulationModel(), &document->GetSimulation()->Model());
    EXPECT_EQ(models.GetSimulationModel(), document->GetSimulation()->Surface().GetGrid());
    // Heights count from the bottom of the 18 mm block, so the 3 mm groove stands at 15, under the
    // limit of 16.
    EXPECT_LT(models.GetSimulationModel()->GetHeightAt(200, 150), 18.0f - 2.0f)
        << "cut in the manager's grid";
    ASSERT_TRUE(models.SaveSimulationCopy());
    ASSERT_TRUE(document->MakeUncutSimulation());
    EXPECT_EQ(models.GetSimulationModel(), &document->GetSimulation()->Model());
    EXPECT_EQ(models.GetSimulationCopy(), nullptr) << "a new grid, no copy of the old one";
    EXPECT_NEAR(models.GetSimulationModel()->GetHeightAt(200, 150), 18.0, 1e-4);
    document->ResetSimulation();
    EXPECT_EQ(models.GetSimulationModel(), nullptr);
}

TEST_F(SimulationTest, SurfaceTakesTheShadingColourOfItsFillMode) {
    SimulationDisplaySettings& shading = GetAppShadingSettings();
    // The settings are shared by the whole program, so they are put back after the last mode.
    const SimulationDisplaySettings saved = shading;
    shading.materialColour = 0x00112233;
    shading.globalFillColour = 0x00445566;
    // Mode 1 alone takes the global fill colour; in modes 0 and 2 the surface has the material's.
    for (const auto& [mode, colour] : {std::pair{0, 0x00112233u}, {1, 0x00445566u}, {2, 0x00112233u}}) {
        shading.fillMode = mode;
        ASSERT_TRUE(document->SimulateToolpath());
        EXPECT_EQ(document->GetSimulation()->Surface().GetColour(), colour) << "fill mode " << mode;
    }
    shading = saved;
}

TEST_F(SimulationTest, EmptyBlockSaysSoAndKeepsNoSimulation) {
    GetAppMaterialBlock() = mcMaterialBlock();
    EXPECT_FALSE(document->SimulateToolpath());
    EXPECT_FALSE(document->HasSimulation());
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text, QStringLiteral("TolvaneCadDoc::SimulateToolpath error"));
}

TEST_F(SimulationTest, MaterialBlockIsInTheViewListHiddenUntilShown) {
    // Takes the simulation's surface out of the list, which leaves the block's own two drawables
    // for the index checks below.
    document->ResetSimulation();
    const auto& drawables = z3dDrawableList::GetGlobal().GetDrawables();
    ASSERT_EQ(drawables.size(), 2u) << "the flat box and the cylinder of rotary jobs";
    EXPECT_FALSE(document->IsMaterialBlockVisible());
    EXPECT_FALSE(drawables[0]->IsVisible());
    EXPECT_FALSE(drawables[1]->IsVisible());
    document->ShowMaterialBlock(true, true);
    EXPECT_TRUE(document->IsMaterialBlockVisible());
    EXPECT_TRUE(drawables[0]->IsVisible()) << "flat without wrapping";
    EXPECT_FALSE(drawables[1]->IsVisible());
    EXPECT_NEAR(drawables[0]->GetBounds().max.x, 400.0, 1e-9);
    document.reset();
    EXPECT_TRUE(drawables.empty()) << "the document takes its drawables with it";
}

// Played, the simulation starts uncut and cuts the groove a few moves a step, in order, until it
// looks as the whole run leaves it; a changed toolpath ends the run.
TEST_F(SimulationTest, APlayedSimulationCutsStepByStepToTheWholeRunsResult) {
    SetBlock(Z_TOP);
    const double top = GetAppMaterialBlock().CalcAbsoluteZFromDepth(0.0);
    mcToolpath* groove = GrooveToolpath(GetAppMaterialBlock()).release();
    ASSERT_TRUE(GetAppToolpathManager().AddToolpath(std::unique_ptr<mcToolpath>(groove)));
    TolvaneSimulationPlayer* player = document->PlaySimulation();
    ASSERT_NE(player, nullptr);
    const cmMeshModel& grid = document->GetSimulation()->Model();
    const auto absolute = [&](double x, double y) { return grid.GetHeightAt(x, y) + grid.GetOriginZ(); };
    EXPECT_NEAR(absolute(200, 150), top, 1e-3) << "uncut before the first step";
    EXPECT_FALSE(player->AtEnd());

    // Advance takes the number of moves to cut and returns false once the run is over, which ends
    // the loop below.
    ASSERT_TRUE(player->Advance(2)); // the rapid and the plunge
    EXPECT_NEAR(absolute(200, 150), top, 1e-3) << "the feed is still to come";
    EXPECT_GE(player->MovesCut(), 2);
    player->Advance(1); // the feed
    EXPECT_NEAR(absolute(200, 150), top - 3.0, 1e-3) << "the feed's groove";
    int steps = 1;
    // The limit of 100 keeps a player that does not finish from hanging the test.
    while (player->Advance(1) && steps < 100)
        ++steps;
    EXPECT_TRUE(player->AtEnd());
    EXPECT_LT(steps, 10);
    EXPECT_NEAR(absolute(200, 150), top - 3.0, 1e-3) << "the groove as the whole run cuts it";
    EXPECT_NEAR(absolute(200, 155), top, 1e-3);
    EXPECT_EQ(AppWorkingCount(), 0) << "playing leaves the program free";

    player = document->PlaySimulation();
    ASSERT_NE(player, nullptr);
    // Deleting the toolpaths ends the run, so the player's pointer is not used after this.
    GetAppToolpathManager().DeleteAllToolpaths();
    ASSERT_NE(document->GetSimulation(), nullptr) << "the material stays as far as it was cut";
    EXPECT_TRUE(hooks.boxes.empty());
}

// A composite plays member after member, a move at a time, with one cursor.
TEST_F(SimulationTest, APlayedCompositeCutsItsMembersMoveByMove) {
    SetBlock(Z_TOP);
    const double top = GetAppMaterialBlock().CalcAbsoluteZFromDepth(0.0);
    auto composite = std::make_unique<mcCompositeToolpath>(QStringLiteral("Pocket 1"), EndMill(6.0),
                                                           Position(top + 5), nullptr);
    // The grooves are 50 apart and the tool is 6 wide, so neither reaches the other's test point.
    ASSERT_TRUE(composite->AddToolpath(GrooveToolpath(GetAppMaterialBlock(), 150)));
    ASSERT_TRUE(composite->AddToolpath(GrooveToolpath(GetAppMaterialBlock(), 200)));
    ASSERT_TRUE(GetAppToolpathManager().AddToolpath(std::move(composite)));
    TolvaneSimulationPlayer* player = document->PlaySimulation();
    ASSERT_NE(player, nullptr);
    const cmMeshModel& grid = document->GetSimulation()->Model();
    const auto absolute = [&](double x, double y) { return grid.GetHeightAt(x, y) + grid.GetOriginZ(); };
    ASSERT_TRUE(player->Advance(3)); // the first member's rapid, plunge and feed
    EXPECT_NEAR(absolute(200, 150), top - 3.0, 1e-3) << "the first member's groove";
    EXPECT_NEAR(absolute(200, 200), top, 1e-3) << "the second member is still to come";
    int steps = 0;
    while (player->Advance(1) && steps < 100)
        ++steps;
    EXPECT_TRUE(player->AtEnd());
    // After three of its moves the first member has its retract left, and the second brings four
    // more; a member cut in one go would leave fewer steps.
    EXPECT_GE(steps, 3) << "the second member went move by move too";
    EXPECT_NEAR(absolute(200, 200), top - 3.0, 1e-3);
}

} // namespace TolvaneSimulationTest
