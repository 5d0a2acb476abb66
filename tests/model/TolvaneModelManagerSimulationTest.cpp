// The simulation grid the model manager keeps for the toolpath simulation, and the copy of its
// heights a preview compares against.
#include "cmComponentFixtures.h"

#include "geometry/z3dDrawableList.h"
#include "model/rlfDrawableRelief.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace TolvaneModelManagerSimulationTest {

using namespace cmComponentFixtures;

TEST(TolvaneModelManagerSimulation, CreateMakesAFlatGridAndRefusesAnEmptyOne) {
    FixedGridHost host;
    TolvaneModelManager manager(&host);
    EXPECT_FALSE(manager.SaveSimulationCopy()) << "no simulation yet";
    ASSERT_TRUE(manager.CreateSimulation(40, 20, 80.0, 40.0, -2.0, -1.0, -18.0));
    const cmMeshModel* grid = manager.GetSimulationModel();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetNX(), 40);
    EXPECT_EQ(grid->GetNY(), 20);
    EXPECT_FLOAT_EQ(grid->GetOriginX(), -2.0f);
    EXPECT_FLOAT_EQ(grid->GetOriginY(), -1.0f);
    EXPECT_FLOAT_EQ(grid->GetOriginZ(), -18.0f);
    EXPECT_FLOAT_EQ(grid->GetCellX(), 2.0f);
    EXPECT_TRUE(std::all_of(grid->Heights(), grid->Heights() + 800, [](float h) { return h == 0.0f; }));
    EXPECT_TRUE(host.sink.reports.empty());

    for (const auto& [nx, ny] : {std::pair{0, 20}, {40, -1}}) {
        ASSERT_TRUE(manager.CreateSimulation(40, 20, 80.0, 40.0, 0.0, 0.0, 0.0));
        ASSERT_TRUE(manager.SaveSimulationCopy());
        EXPECT_FALSE(manager.CreateSimulation(nx, ny, 80.0, 40.0, 0.0, 0.0, 0.0)) << nx << " x " << ny;
        EXPECT_EQ(manager.GetSimulationModel(), nullptr) << "the old grid is gone too";
        EXPECT_EQ(manager.GetSimulationCopy(), nullptr);
    }
    ASSERT_EQ(host.sink.reports.size(), 2u);
    EXPECT_EQ(host.sink.reports[0].text, QString::fromLatin1(kSimulationModelErrorText));
}

// The copy holds the heights of its moment; a copy of the same cells is refilled in place, a grid
// of other cells gets a new one; DeleteSimulation drops both.
TEST(TolvaneModelManagerSimulation, TheCopyKeepsTheHeightsOfItsMoment) {
    FixedGridHost host;
    TolvaneModelManager manager(&host);
    ASSERT_TRUE(manager.CreateSimulation(10, 10, 10.0, 10.0, 0.0, 0.0, 0.0));
    cmMeshModel& grid = *manager.GetSimulationModel();
    grid.SetHeight(3, 4, 7.0f);
    ASSERT_TRUE(manager.SaveSimulationCopy());
    const cmMeshModel* copy = manager.GetSimulationCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->At(3, 4), 7.0f);
    grid.SetHeight(3, 4, 2.0f);
    EXPECT_FLOAT_EQ(copy->At(3, 4), 7.0f) << "a copy, not the grid";
    ASSERT_TRUE(manager.SaveSimulationCopy());
    EXPECT_EQ(manager.GetSimulationCopy(), copy) << "refilled in place";
    EXPECT_FLOAT_EQ(copy->At(3, 4), 2.0f);

    ASSERT_TRUE(manager.CreateSimulation(12, 10, 12.0, 10.0, 0.0, 0.0, 0.0));
    EXPECT_EQ(manager.GetSimulationCopy(), nullptr) << "a new grid starts without a copy";
    ASSERT_TRUE(manager.SaveSimulationCopy());
    EXPECT_EQ(manager.GetSimulationCopy()->GetNX(), 12);
    manager.DeleteSimulation();
    EXPECT_EQ(manager.GetSimulationModel(), nullptr);
    EXPECT_EQ(manager.GetSimulationCopy(), nullptr);
    EXPECT_FALSE(manager.SaveSimulationCopy());
}

namespace {
// A job with a material block whose drawables go to a list of its own.
class JobHost : public FixedGridHost {
public:
    bool GetMaterialLevels(double& top, double& thickness) override {
        top = materialTop;
        thickness = materialThickness;
        return materialThickness > 0.0;
    }
    z3dDrawableList* DrawableList() override { return &list; }

    double materialTop = 0.0;
    double materialThickness = 0.0;
    z3dDrawableList list;
};

// What shows the simulation grid (the document's surface in the program).
class SimulationStandIn : public z3dDrawable {
public:
    bool Draw(z3dGraphicsView*) override { return true; }
    bool CalculateBounds() override { return false; }
};
} // namespace

// The uncut grid starts at the job material's top, measured from the grid's origin, and keeps the
// material's top and thickness; without a block it stays at 0.
TEST(TolvaneModelManagerSimulation, TheGridStartsAtTheJobMaterialsTop) {
    struct Case {
        const char* job;
        double top, thickness, originZ;
        float height;
    };
    for (const Case& c :
         {Case{"Z zero on top", 0.0, 18.0, -18.0, 18.0f}, Case{"on the table", 18.0, 18.0, 0.0, 18.0f},
          Case{"in the middle", 9.0, 18.0, -9.0, 18.0f}, Case{"origin on top", 0.0, 18.0, 0.0, 0.0f},
          Case{"no block", 0.0, 0.0, -18.0, 0.0f}}) {
        SCOPED_TRACE(c.job);
        JobHost host;
        host.materialTop = c.top;
        host.materialThickness = c.thickness;
        TolvaneModelManager manager(&host);
        ASSERT_TRUE(manager.CreateSimulation(20, 10, 40.0, 20.0, 0.0, 0.0, c.originZ));
        const cmMeshModel& grid = *manager.GetSimulationModel();
        EXPECT_TRUE(
            std::all_of(grid.Heights(), grid.Heights() + 200, [&](float h) { return h == c.height; }));
        EXPECT_FLOAT_EQ(grid.GetMaterialTop(), float(c.top));
        EXPECT_FLOAT_EQ(grid.GetMaterialThickness(), float(c.thickness));
    }
}

// The composite and the simulation hide each other: a simulation shown while the composite shows
// is hidden, every rebuild of the composite hides the simulation again, and either can be brought
// forward in the other's place.
TEST(TolvaneModelManagerSimulation, TheCompositeAndTheSimulationHideEachOther) {
    JobHost host;
    TolvaneModelManager manager(&host);
    SimulationStandIn first, second;
    host.list.Add(&first, true, false);
    host.list.Add(&second, true, false);
    const auto shown = [&](const z3dDrawable& simulation) {
        const rlfDrawableRelief* composite = manager.GetCompositeModel();
        return std::pair{composite && composite->IsVisible(), simulation.IsVisible()};
    };
    ASSERT_TRUE(manager.CreateSimulation(10, 10, 10.0, 10.0, 0.0, 0.0, 0.0));
    manager.AttachSimulationDrawable(&first, nullptr);
    EXPECT_EQ(shown(first), std::pair(false, true)) << "no composite yet";
    EXPECT_FALSE(manager.ShowCompositeModel());

    ASSERT_TRUE(manager.UpdateCompositeModel(false, false));
    EXPECT_EQ(shown(first), std::pair(true, false)) << "the rebuild hides the simulation";
    ASSERT_TRUE(manager.ShowSimulationModel());
    EXPECT_EQ(shown(first), std::pair(false, true));
    ASSERT_TRUE(manager.UpdateCompositeModel(false, false));
    EXPECT_EQ(shown(first), std::pair(true, false));

    // A new simulation made while the composite shows starts hidden, and shown when it does not.
    ASSERT_TRUE(manager.CreateSimulation(10, 10, 10.0, 10.0, 0.0, 0.0, 0.0));
    EXPECT_EQ(manager.GetSimulationDrawable(), nullptr) << "the old grid's drawable is let go";
    manager.AttachSimulationDrawable(&second, nullptr);
    EXPECT_EQ(shown(second), std::pair(true, false));
    ASSERT_TRUE(manager.ShowSimulationModel());
    ASSERT_TRUE(manager.CreateSimulation(10, 10, 10.0, 10.0, 0.0, 0.0, 0.0));
    first.SetVisible(true, false);  // built afresh
    second.SetVisible(true, false); // drawn over it (the cutter's outline)
    manager.AttachSimulationDrawable(&first, &second);
    EXPECT_EQ(shown(first), std::pair(false, true));
    ASSERT_TRUE(manager.ShowCompositeModel());
    EXPECT_EQ(shown(first), std::pair(true, false));
    EXPECT_FALSE(second.IsVisible()) << "hidden with the simulation";
    ASSERT_TRUE(manager.ShowSimulationModel());
    EXPECT_FALSE(second.IsVisible()) << "shown by its owner only";
    second.SetVisible(true, false);
    ASSERT_TRUE(manager.UpdateCompositeModel(false, false));
    EXPECT_FALSE(second.IsVisible()) << "a rebuild hides it too";

    manager.DeleteSimulation();
    EXPECT_EQ(manager.GetSimulationDrawable(), nullptr);
    EXPECT_FALSE(manager.ShowSimulationModel());
    host.list.Remove(&first);
    host.list.Remove(&second);
}

} // namespace TolvaneModelManagerSimulationTest
