// The simulation grid the model manager keeps for the toolpath simulation, and the copy of its
// heights a preview compares against.
#include "cmComponentFixtures.h"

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

} // namespace TolvaneModelManagerSimulationTest
