// The simulation grid over the job's material block: the cell and border of a known block, and
// a block without width or height refused instead of divided by.
#include "DocumentTestSupport.h"

#include "app/document/TolvaneJobModelGrid.h"
#include "app/document/TolvaneSimulation.h"
#include "geometry/geBox3.h"

#include <gtest/gtest.h>

namespace TolvaneSimulationGridTest {

using namespace doctest;

namespace {
class SimulationGrid : public DocumentTest {};
} // namespace

TEST_F(SimulationGrid, AHalfMetreBlockAtStandardQualityHasItsKnownCellsAndBorder) {
    mcMaterialBlock block;
    block.Setup(true, 500, 250, 10, BLC, gePoint2(0, 0), Z_TOP);
    const TolvaneSimulationGrid grid = TolvaneSimulation::ComputeGrid(block, true, 0, 0);
    EXPECT_NEAR(grid.cellSize, 0.35355, 1e-5);
    EXPECT_EQ(grid.border, 3);
}

// The simulation takes a host's count from the same smallest count as the job's other grids: a
// host asking for the fewest cells gets them in every grid, and one count fewer gets the quality's.
TEST_F(SimulationGrid, ACountAskedTakesEffectFromTheSmallestCountAskedOn) {
    mcMaterialBlock block;
    block.Setup(true, 100, 50, 10, BLC, gePoint2(0, 0), Z_TOP);
    const struct {
        int asked;
        int nx, ny;
    } cases[] = {
        {kSmallestCellCountAsked, 141, 71}, {kSmallestCellCountAsked - 1, 1414, 707}, {0, 1414, 707}};
    for (const auto& c : cases) {
        const TolvaneSimulationGrid grid = TolvaneSimulation::ComputeGrid(block, false, c.asked, 0);
        const JobModelGrid model = GetJobModelGridSize(block, {.cellCount = c.asked});
        EXPECT_EQ(grid.nx, c.nx) << c.asked;
        EXPECT_EQ(grid.ny, c.ny) << c.asked;
        EXPECT_EQ(model.nx, c.nx) << c.asked;
        EXPECT_EQ(model.ny, c.ny) << c.asked;
    }
}

TEST_F(SimulationGrid, ABlockWithoutWidthOrHeightGivesNoGrid) {
    for (const auto& [width, height] : {std::pair{500.0, 0.0}, std::pair{0.0, 250.0}}) {
        mcMaterialBlock block;
        block.Setup(true, width, height, 10, BLC, gePoint2(0, 0), Z_TOP);
        GetAppMaterialBlock() = block;
        geBox3 box;
        int nx = -1, ny = -1;
        EXPECT_FALSE(document->GetSimulationGrid(box, nx, ny, true, 0)) << width << " x " << height;
        EXPECT_EQ(nx, 0);
        EXPECT_EQ(ny, 0);
    }
}

} // namespace TolvaneSimulationGridTest
